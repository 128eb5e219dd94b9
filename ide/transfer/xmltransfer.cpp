// XML import of classes, routines, globals, CSP pages and projects, and the four writers of
// export documents.

#include "ide/transfer/transferservice.h"

#include "core/errors.h"
#include "core/finally.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "ide/classeditor/classworkspace.h"
#include "ide/classeditor/hourglass.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/cachecsp.h"
#include "ide/interchange/xmlclass.h"
#include "ide/interchange/xmldocument.h"
#include "ide/interchange/xmlitems.h"
#include "ide/workbench/filtercontrol.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QWidget>

namespace xmltransfer_p {
namespace {

enum Writer { wClasses, wGlobals, wRoutines, wCSP };

QDomDocument readFile(const QString &fileName)
{
    THourglass hourglass;
    return LoadExportDocument(fileName);
}

QString itemName(const QDomElement &element)
{
    if (element.tagName() == QLatin1String("Global"))
        return GlobalNameFromXML(element);
    return element.attribute(QStringLiteral("name"));
}

// Routines, globals and CSP pages: each element goes to its importer as it is.
struct ItemImporter {
    const char *tag;
    int kind;
    const char *progress;
    const char *what;
    bool (*import)(TMConnect *, const QDomElement &, QStringList *);
    bool needsName;
};

const ItemImporter itemImporters[] = {
    {"Routine", ikRoutine, "Importing Routine: %1", "routine", ImportRoutineXML, true},
    {"Global", ikGlobal, "Importing Global: %1", "global", ImportGlobalXML, true},
    {"CSP", ikCSP, "Importing CSP page: %1", "CSP page", ImportCSPXML, false},
};

const ItemImporter *importerOf(const QString &tag)
{
    for (const ItemImporter &importer : itemImporters) {
        if (tag == QLatin1String(importer.tag))
            return &importer;
    }
    return nullptr;
}

int itemKind(const QString &tag)
{
    if (tag == QLatin1String("Routine"))
        return ikRoutine;
    if (tag == QLatin1String("CSP"))
        return ikCSP;
    if (tag == QLatin1String("Global"))
        return ikGlobal;
    if (tag == QLatin1String("Class"))
        return ikClass;
    if (tag == QLatin1String("Project"))
        return ikProject;
    return -1;
}

} // namespace
} // namespace xmltransfer_p

void TTransferService::miImportXMLClick()
{
    const QStringList files = Choices.OpenFiles(QStringLiteral("Import from XML file"),
                                                QStringLiteral("XML (*.xml)|*.xml|All files (*.*)|*.*"), eximPath());
    ImportFromXML(files);
}

void TTransferService::ImportFromXML(const QStringList &files)
{
    using namespace xmltransfer_p;
    IOutputServices &output = FWorkbench.Output();
    IStatusServices &status = FWorkbench.Status();
    TClassTree *tree = FClasses.ClassTree;
    bool treeSuspended = false;
    int failed = 0;
    bool cancelled = false;
    TFinally finish([&] {
        tree->SortClassTree();
        if (treeSuspended)
            tree->EndUpdate();
        status.ProgressOff();
        status.SetStatusText(QStringLiteral("Ready"));
    });
    if (files.isEmpty()) {
        OutputMessage(QStringLiteral("Import has been canceled"));
        return;
    }
    output.ShowOutputWindow(true);
    output.ShowOutputTab(otMessages);
    output.ClearOutput(otImport);
    status.ProgressOn();
    OutputMessage(QStringLiteral("Importing from XML"));
    TImportCDLForm &list = *FImportCDLForm;
    list.setWindowTitle(QStringLiteral("Import XML"));
    list.Clear();

    // First pass: what the files hold.
    for (const QString &fileName : files) {
        QDomDocument document;
        try {
            document = readFile(fileName);
        } catch (const EDravexUserError &) {
            MessageDlgCentered(QStringLiteral("Invalid XML file format"), mtError, mbOK);
            OutputMessage(QStringLiteral("Import failed"));
            return;
        }
        const QDomElement root = document.documentElement();
        if (root.tagName() != QLatin1String("Export"))
            continue;
        for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const int kind = itemKind(child.tagName());
            if (kind >= 0)
                list.AddItem(itemName(child), kind, fileName);
        }
    }
    const bool listShown = list.RowCount() >= 2;
    if (listShown && showModal(list) != mrOk) {
        OutputMessage(QStringLiteral("Import has been canceled"));
        return;
    }

    tree->BeginUpdate();
    treeSuspended = true;
    int answer = mrNo;
    for (const QString &fileName : files) {
        if (answer == mrCancel)
            break;
        try {
            if (!importXMLFile(fileName, listShown, answer, cancelled))
                ++failed;
        } catch (const std::exception &error) {
            ++failed;
            MessageDlgCentered(QString::fromUtf8(error.what()), mtError, mbOK, FWorkbench.MainWindow()->windowTitle());
        }
    }
    if (cancelled || answer == mrCancel)
        OutputMessage(QStringLiteral("Import has been canceled"));
    else if (failed > 0)
        OutputMessage(QStringLiteral("Import finished with errors: %1 item(s) failed").arg(failed));
    else
        OutputMessage(QStringLiteral("Import complete"));

    switch (FWorkbench.CurrentBrowserTab()) {
    case TBrowserTab::CSP:
        if (TFilterControl *bar = FWorkbench.FilterBar(TBrowserTab::CSP); bar && bar->Active())
            FWorkbench.SourceWorkspace().RefreshAll(TBrowserTab::CSP);
        break;
    case TBrowserTab::Globals:
    case TBrowserTab::Routines: FWorkbench.SourceWorkspace().Refresh(FWorkbench.CurrentBrowserTab()); break;
    default: break;
    }
}

// One file of the second pass. False when an item failed (the rest of the file is then not
// imported); cancelled is set when the developer cancelled at a question.
bool TTransferService::importXMLFile(const QString &fileName, bool listShown, int &answer, bool &cancelled)
{
    using namespace xmltransfer_p;
    const QDomDocument document = readFile(fileName);
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("Export"))
        return true;
    TMConnect *connection = &FWorkbench.Server().Connection();
    QStringList log;
    auto taken = [&](const QString &name, int kind) {
        return !listShown || FImportCDLForm->IsSelected(name, kind, fileName);
    };
    auto failedItem = [&](const QString &what, const QString &name) {
        forwardLog(log, 0);
        log.clear();
        OutputMessage(QStringLiteral("Import of %1 \"%2\" failed").arg(what, name));
        return false;
    };
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        const QString name = itemName(child);
        log.clear();
        if (const ItemImporter *importer = importerOf(tag)) {
            if ((importer->needsName && name.isEmpty()) || !taken(name, importer->kind))
                continue;
            OutputMessage(QString::fromLatin1(importer->progress).arg(name));
            if (!importer->import(connection, child, &log))
                return failedItem(QString::fromLatin1(importer->what), name);
        } else if (tag == QLatin1String("Class")) {
            if (!taken(name, ikClass))
                continue;
            OutputMessage(QStringLiteral("Importing Class: %1").arg(name));
            if (const TCacheClass *existing = FClasses.FindClass(name)) {
                if (answer != mrOk)
                    answer = askOverwrite(
                        QStringLiteral("Class '%1' already exists. Overwrite it?").arg(existing->ClassName()));
                if (answer == mrCancel) {
                    cancelled = true;
                    return true;
                }
                // No keeps the class and ends this file, as the developer expects from the
                // order of the file.
                if (answer != mrYes && answer != mrOk)
                    return true;
            }
            auto cls = std::make_unique<TCacheClass>();
            cls->Connection = connection;
            cls->Loaded = false;
            if (!ImportClassXML(child, *cls, &log))
                return failedItem(QStringLiteral("class"), name);
            // What the save stores for a class that names none.
            if (cls->SoapBindingStyle.isEmpty())
                cls->SoapBindingStyle = QStringLiteral("document");
            if (cls->SoapBodyUse.isEmpty())
                cls->SoapBodyUse = QStringLiteral("literal");
            FClasses.PutImportedClass(std::move(cls));
        } else if (tag == QLatin1String("Project")) {
            if (listShown && !FImportCDLForm->IsSelected(name, ikProject, fileName))
                continue;
            if (RunProjectImportWizard)
                RunProjectImportWizard(fileName);
            else
                OutputMessage(QStringLiteral("Project \"%1\" skipped: no project import is available").arg(name));
        } else if (tag != QLatin1String("Checksum")) {
            ReportUnknownTag(child, &log);
        }
        forwardLog(log, 0);
    }
    return true;
}

// ---- Writers -------------------------------------------------------------------------------------------

bool TTransferService::writeXML(int kind, const QString &fileName, const QStringList &names)
{
    using namespace xmltransfer_p;
    if (names.isEmpty())
        return true;
    static const ExportDocumentKind kinds[] = {ExportDocumentKind::Classes, ExportDocumentKind::Globals,
                                               ExportDocumentKind::Items, ExportDocumentKind::Items};
    static const char *const elements[] = {"Class", "Global", "Routine", "CSP"};
    static const char *const progress[] = {"Exporting Class: %1", "Exporting Global: %1", "Exporting Routine: %1",
                                           "Exporting CSP file: %1"};
    TMConnect *connection = &FWorkbench.Server().Connection();
    try {
        QDomDocument document = NewExportDocument(kinds[kind]);
        for (const QString &name : names) {
            TCacheClass *cls = kind == wClasses ? loadedClass(name) : nullptr;
            QDomElement element = AppendItemElement(document, QString::fromLatin1(elements[kind]));
            OutputMessage(QString::fromLatin1(progress[kind]).arg(name));
            bool done = true;
            switch (kind) {
            case wClasses: done = ExportClassXML(element, *cls, FWorkbench.Server().ServerVersion()); break;
            case wGlobals: done = ExportGlobalXML(connection, element, name); break;
            case wRoutines: done = ExportRoutineXML(connection, element, name); break;
            default: {
                const QString serverFile = TCacheCSP::GetFileNameByUrl(connection, name);
                done = !serverFile.isEmpty() && ExportCSPXML(connection, element, name, serverFile);
                break;
            }
            }
            if (!done)
                throw EDravexUserError(QStringLiteral("\"%1\" could not be exported.").arg(name));
        }
        // The whole document is made before the file is touched.
        SaveExportDocument(document, fileName);
        return true;
    } catch (const std::exception &error) {
        MessageDlgCentered(QString::fromUtf8(error.what()), mtError, mbOK);
        return false;
    }
}

bool TTransferService::XMLExportClasses(const QString &fileName, const QStringList &names)
{
    return writeXML(xmltransfer_p::wClasses, fileName, names);
}

bool TTransferService::XMLExportGlobals(const QString &fileName, const QStringList &names)
{
    return writeXML(xmltransfer_p::wGlobals, fileName, names);
}

bool TTransferService::XMLExportRoutines(const QString &fileName, const QStringList &names)
{
    return writeXML(xmltransfer_p::wRoutines, fileName, names);
}

bool TTransferService::XMLExportCSP(const QString &fileName, const QStringList &names)
{
    return writeXML(xmltransfer_p::wCSP, fileName, names);
}
