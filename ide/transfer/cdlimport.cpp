// Classes from CDL files into the connected namespace, with the check list and the overwrite
// question; and the Import > Class Definition command that reads CDL, class and form definition
// files.

#include "ide/transfer/transferservice.h"

#include "core/classnames.h"
#include "core/errors.h"
#include "core/finally.h"
#include "core/prompts.h"
#include "core/storagedefs.h"
#include "ide/classeditor/classworkspace.h"
#include "ide/classeditor/hourglass.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/interchange/cdlparser.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace cdlimport_p {
namespace {

// What a class needs beyond what its CDL text says before it is saved.
void completeClass(TCacheClass &cls)
{
    // Exactly one storage definition makes the choice plain, so its name becomes the strategy even
    // if the text gave another. None clears the strategy, since a leftover name would point at
    // nothing. With two or more, the value the parser read is left alone.
    if (cls.Storages.Count() == 1)
        cls.StorageStrategy = cls.Storages[0]->Name;
    else if (cls.Storages.Count() == 0)
        cls.StorageStrategy.clear();
    // The two SOAP settings are filled only when empty, so a value given in the CDL text wins.
    if (cls.SoapBindingStyle.isEmpty())
        cls.SoapBindingStyle = QStringLiteral("document");
    if (cls.SoapBodyUse.isEmpty())
        cls.SoapBodyUse = QStringLiteral("literal");
    // The default is two quote characters, which is the server's literal for an empty string.
    // Calculated properties are passed over, and an expression that came with the file is kept.
    for (int i = 0; i < cls.Properties.Count(); ++i) {
        TCacheProperty *property = cls.Properties.GetItem(i);
        if (!property->Calculated && property->InitialExpression.isEmpty())
            property->InitialExpression = QStringLiteral("\"\"");
    }
}

} // namespace
} // namespace cdlimport_p

// The caller owns answer and passes the same variable for each file, so an mrOk given once
// silences the overwrite question for later files too, and mrCancel stops the whole run.
void TTransferService::ImportClassesFromCDL(const QString &fileName, int &answer)
{
    using namespace cdlimport_p;
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EDravexUserError(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()));

    IStatusServices &status = FWorkbench.Status();
    IOutputServices &output = FWorkbench.Output();
    TClassTree *tree = FClasses.ClassTree;
    THourglass hourglass;
    // From here the tree is locked and must be released on every path out. The earlier exits lie
    // above this line and so owe no EndUpdate.
    tree->BeginUpdate();
    QStringList warnings;
    int failed = 0;
    int tried = 0;
    // Runs on normal end, on the early return after the dialog and when parsing throws, so
    // warnings gathered before a failure are still printed. It refers to warnings, which must
    // therefore stay declared above it.
    TFinally finish([&] {
        tree->SortClassTree();
        tree->EndUpdate();
        status.ProgressOff();
        status.SetStatusText(QStringLiteral("Ready"));
        for (const QString &line : std::as_const(warnings))
            output.AddImportMessage(line);
        if (!warnings.isEmpty()) {
            output.ShowOutputWindow(true);
            output.ShowOutputTab(otImport);
        }
    });

    const int version = FWorkbench.Server().ServerVersion();
    TCDLParser parser(&file, version);
    parser.OnProgress = [this](void *, const QString &message, int progress, const QString &className) {
        FWorkbench.Server().ShowClassProgress(message, className, progress);
    };
    // Old import lines are cleared before parsing, while the new warnings are only collected in
    // the list and written by the guard above.
    output.ClearOutput(otImport);
    parser.Warnings = &warnings;
    parser.FileName = fileName;
    status.ProgressOn();
    parser.ParseCDL();

    // Ownership passes from the parser to this vector. Classes that are not handed on below are
    // freed when the method ends.
    std::vector<std::unique_ptr<TCacheClass>> classes = parser.TakeClasses();
    TImportCDLForm &list = *FImportCDLForm;
    list.Clear();
    for (const std::unique_ptr<TCacheClass> &cls : classes) {
        completeClass(*cls);
        // The name is brought into the server's form before it enters the list, because the loop
        // below compares against the list and looks up existing classes by this same spelling.
        cls->SetClassName(ClassNameForServer(cls->ClassName(), version));
        list.ClassNames.append(cls->ClassName());
    }
    // A file with a single class needs no check list; its name is already in ClassNames and passes
    // the filter below. Leaving the dialog without mrOk imports nothing from this file but does
    // not touch answer, so the next file is still offered.
    if (classes.size() >= 2) {
        list.setWindowTitle(QStringLiteral("Import classes"));
        status.SetStatusText(QString());
        QCoreApplication::processEvents();
        if (showModal(list) != mrOk)
            return;
    }

    TCacheClass *last = nullptr;
    for (std::unique_ptr<TCacheClass> &cls : classes) {
        if (answer == mrCancel)
            break;
        // Copied now because cls is empty after the move below, and the error message still needs
        // the name.
        const QString name = cls->ClassName();
        if (!list.ClassNames.contains(name))
            continue;
        const TCacheClass *existing = FClasses.FindClass(name);
        // An earlier mrYes or mrNo holds for one class only: each further existing class asks
        // again and overwrites answer. Only mrOk skips the question.
        if (existing && answer != mrOk)
            answer = askOverwrite(QStringLiteral("Class '%1' already exists. Overwrite it?").arg(name));
        if (answer == mrCancel)
            break;
        // For an existing class anything but mrYes or mrOk counts as a refusal. A new class passes
        // whatever was answered before, so an old mrNo does not block it.
        if (existing && answer != mrYes && answer != mrOk)
            continue;
        ++tried;
        try {
            // If this throws, last keeps the previous class that went in, so the tree still
            // selects the last one that succeeded.
            last = FClasses.PutImportedClass(std::move(cls));
        } catch (const std::exception &error) {
            // The class stays as it was on the server and in the explorer; the others still come.
            ++failed;
            OutputMessage(QStringLiteral("Class '%1' was not imported: %2").arg(name, QString::fromUtf8(error.what())));
        }
    }
    if (last) {
        if (TClassTreeNode *node = tree->ClassNode(last->ClassName()))
            tree->SelectNode(node);
    }
    // Only attempted classes are counted: of five classes with one declined and one failing, the
    // line says 1 of 4. The guard runs after this, so when there are also warnings the import tab
    // ends up in front.
    if (failed > 0) {
        output.ShowOutputWindow(true);
        output.ShowOutputTab(otMessages);
        OutputMessage(QStringLiteral("%1 of %2 classes failed to import from \"%3\"")
                          .arg(failed)
                          .arg(tried)
                          .arg(QFileInfo(fileName).fileName()));
    }
}

void TTransferService::miImportClassDefinitionClick()
{
    const QStringList files = Choices.OpenFiles(
        QStringLiteral("Open"),
        QStringLiteral("All import files (*.dcf,*.cdl)|*.dcf;*.cdl|Dravex Class Files (*.dcf)|*.dcf|CDL Files (*.cdl)|*.cdl"),
        eximPath());
    if (!files.isEmpty())
        ImportDefinitionFiles(files);
}

void TTransferService::ImportDefinitionFiles(const QStringList &files)
{
    // Zero means nothing has been answered yet. Declared outside the loop so the answer carries
    // over from file to file.
    int answer = 0;
    for (const QString &fileName : files) {
        setEximPath(fileName);
        const QString extension = QFileInfo(fileName).suffix().toLower();
        if (extension == QLatin1String("cdl")) {
            ImportClassesFromCDL(fileName, answer);
            if (answer == mrCancel)
                break;
            continue;
        }
        // Other extensions go here as well; ImportDefinitionFile refuses what is neither dcf nor
        // dff, and the refusal appears in this dialog.
        try {
            ImportDefinitionFile(fileName);
        } catch (const std::exception &error) {
            // The next file is still read.
            MessageDlgCentered(QString::fromUtf8(error.what()), mtError, mbOK, FWorkbench.MainWindow()->windowTitle());
        }
    }
    FClasses.ClassTree->SortClassTree();
}
