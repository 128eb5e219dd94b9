// Import > External...: a form file written by another tool becomes a form class of this
// system, its design read into the class and the form code generated from it.

#include "ide/transfer/transferservice.h"

#include "core/classnames.h"
#include "core/errors.h"
#include "core/finally.h"
#include "core/prompts.h"
#include "core/vregistry.h"
#include "ide/classeditor/classworkspace.h"
#include "ide/classeditor/hourglass.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/designer/dfmanalyzer.h"

#include <QFile>
#include <QFileInfo>

namespace dfmimport_p {
namespace {

// A binary form resource starts with its signature, or with the resource header before it.
bool looksBinary(const QByteArray &bytes)
{
    return bytes.startsWith("TPF0") || (!bytes.isEmpty() && quint8(bytes.at(0)) == 0xFF);
}

} // namespace
} // namespace dfmimport_p

void TTransferService::miImportDFMClick()
{
    const QStringList files = Choices.OpenFiles(QStringLiteral("Open Import Form"),
                                                QStringLiteral("Delphi Forms Files *.dfm|*.dfm|Text Forms Files *.txt|*.txt"),
                                                QString());
    if (!files.isEmpty())
        ImportExternalForm(files.constFirst());
}

void TTransferService::ImportExternalForm(const QString &fileName)
{
    using namespace dfmimport_p;
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension != QLatin1String("dfm") && extension != QLatin1String("txt"))
        throw EDravexUserError(QStringLiteral("\"%1\" is no form file (.dfm or .txt).").arg(fileName));
    IStatusServices &status = FWorkbench.Status();
    THourglass hourglass;
    TFinally ready([&status] { status.SetStatusText(QStringLiteral("Ready")); });
    status.SetStatusText(QStringLiteral("Converting DFM definition..."));
    FWorkbench.Output().ShowOutputWindow(true);
    FWorkbench.Output().ShowOutputTab(otMessages);

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDravexUserError(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Most .dfm files are saved as text nowadays; the content says which reader they need.
    const bool text = extension == QLatin1String("txt") || !looksBinary(bytes);
    const bool optimized =
        FWorkbench.Server().Settings().Get(QStringLiteral("GenerateOptimizedInitialization")).toBool();
    // Reading the design refuses a file that is no form before anything is created.
    TDFMAnalyzer analyzer(bytes, text, optimized);
    const int version = FWorkbench.Server().ServerVersion();
    const QString name = ClassNameForServer(analyzer.GetFormClassName(), version);
    if (name.isEmpty())
        throw EDravexUserError(QStringLiteral("\"%1\" names no form class.").arg(fileName));

    if (FClasses.FindClass(name)) {
        QApplication::restoreOverrideCursor();
        const bool replace = ConfirmYesNo(QStringLiteral("Class with the same name is already exists. Override it?"),
                                          QStringLiteral("Korvel Studio"));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!replace)
            return;
    }
    auto cls = std::make_unique<TCacheClass>();
    cls->SetClassName(name);
    cls->Super = ClassNameForServer(QStringLiteral("%TMFormClass"), version);
    cls->Connection = &FWorkbench.Server().Connection();
    cls->Loaded = true;
    cls->IsForm = true;
    // The class keeps its design as design text, whichever form the file had.
    QString design = analyzer.Lines().join(QStringLiteral("\r\n"));
    if (!design.isEmpty())
        design += QStringLiteral("\r\n");
    cls->SetDesignBytes(design.toLatin1());
    EnsureDesignVersionProperty(*cls);
    analyzer.GenerateFormCode(*cls, true);
    // Saved at once: a class of the same name is replaced only once the new one is stored.
    TCacheClass *added = FClasses.PutImportedClass(std::move(cls));
    if (TClassTreeNode *node = FClasses.ClassTree->ClassNode(added->ClassName())) {
        FClasses.ClassTree->SortClassTree();
        FClasses.ClassTree->SelectNode(node);
    }
    OutputMessage(QStringLiteral("Form class \"%1\" made from \"%2\"").arg(added->ClassName(), QFileInfo(fileName).fileName()));
}
