// Class and form definition files: the server's global export routine fills a transfer BLOB
// with a class's definition global (and, for a form class kept in the BLOB store, its design
// and report templates); the file is that BLOB's content, and importing hands it back.

#include "ide/transfer/transferservice.h"

#include "core/cachelist.h"
#include "core/errors.h"
#include "core/finally.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "core/vregistry.h"
#include "ide/classeditor/classworkspace.h"
#include "ide/classeditor/hourglass.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/designer/dfmanalyzer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace definitions_p {
namespace {

// Report templates are stored under this prefix, a dot and the report name, so report Sales is
// found as KRVReport.Sales. Export builds such names and import recognises them by the same
// prefix.
const QString reportPrefix = QStringLiteral("KRVReport");

// Builds a string literal for a server expression: a quote inside the text is doubled, so a"b
// becomes "a""b" and cannot end the literal early.
QByteArray quotedText(const QString &text)
{
    return '"' + toServer(DoubleQuotes(text)) + '"';
}

// A reference as the routine takes it: the text between quotes, its quotes doubled.
QByteArray referenceArgument(const QByteArray &reference)
{
    // For example ^BLOB("Demo.Form") is sent as "^BLOB(""Demo.Form"")", one string that the
    // routine reads as a reference.
    return '"' + doubleQuotes(reference) + '"';
}

// The entry by name holds the BLOB's number as its first subscript, while the content sits under
// ^BLOB(number). Callers chop the closing bracket to append a further subscript.
QByteArray nameEntry(const QString &name)
{
    return "^BLOB(" + quotedText(name) + ')';
}

QByteArray oddDef(const QString &className)
{
    return "^oddDEF(" + quotedText(className) + ')';
}

// Tells a number from any other reply; blank text is no number. The target is written even on
// failure, when it becomes 0, so a caller with another default must set it again.
bool numeric(const QByteArray &text, int *value)
{
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}

// Each part between dots must start with a letter and hold letters and digits only, with one
// optional percent sign in front. Demo.Person and %Lib.Item pass; 1Demo, Demo..A and an empty name
// do not.
bool isClassName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^%?[A-Za-z][A-Za-z0-9]*(\\.[A-Za-z][A-Za-z0-9]*)*$"));
    return pattern.match(name).hasMatch();
}

// The transfer BLOB of one export or one imported file; deleted however the command ends.
class TransferBlob {
public:
    explicit TransferBlob(TMConnect &connection) : FConnection(connection), FId(connection.CreateBlob("EXIMBLOB"))
    {
        // Throwing from the constructor means the destructor does not run, so no delete is sent
        // for a number that was never given.
        if (FId < 1)
            throw EDravexUserError(QStringLiteral("Cannot create the transfer BLOB."));
    }
    ~TransferBlob()
    {
        // An exception leaving a destructor would end the program, and this one may run while
        // another error is already on its way up.
        try {
            FConnection.DeleteBlob(FId);
        } catch (const std::exception &) {
            // The connection is gone; the server's BLOB goes with the namespace's clean-up.
        }
    }
    // A copy would delete the same BLOB a second time.
    TransferBlob(const TransferBlob &) = delete;
    TransferBlob &operator=(const TransferBlob &) = delete;
    int id() const { return FId; }

private:
    // Held by reference, so the connection must outlive this object.
    TMConnect &FConnection;
    int FId;
};

} // namespace
} // namespace definitions_p

// Only the Classes and Project tabs have a current class to offer. Any other tab gives an empty
// name, which the export command takes as nothing to do.
QString TTransferService::currentClassForExport()
{
    switch (FWorkbench.CurrentBrowserTab()) {
    case TBrowserTab::Classes: return FClasses.CurrentClassName();
    case TBrowserTab::Project: return FWorkbench.ProjectWorkspace().SelectedClassName();
    default: return QString();
    }
}

void TTransferService::miExportClassDefinitionClick()
{
    exportDefinitionCommand(false);
}

void TTransferService::miExportFormDefinitionClick()
{
    exportDefinitionCommand(true);
}

// Both menu commands end here and differ only in the flag, which picks the extension, the filter
// and later what is exported: class Demo.Main is suggested as Demo.Main.dff or Demo.Main.dcf. A
// cancelled dialog leaves the remembered path as it was.
void TTransferService::exportDefinitionCommand(bool form)
{
    const QString className = currentClassForExport();
    if (className.isEmpty())
        return;
    const QString extension = form ? QStringLiteral(".dff") : QStringLiteral(".dcf");
    int filterIndex = 1;
    const QString fileName = Choices.SaveFile(
        QStringLiteral("Save As"),
        form ? QStringLiteral("Dravex Form Files (*.dff)|*.dff") : QStringLiteral("Dravex Class Files (*.dcf)|*.dcf"),
        eximPath(), className + extension, filterIndex);
    if (fileName.isEmpty())
        return;
    setEximPath(fileName);
    if (PrepareExportFile(fileName))
        ExportDefinitionFile(fileName, className, form);
}

// Sends one reference to the export routine, which answers with a count. A reply that is no number
// or is below 1 is an error, so a missing node stops the export. Form export calls this several
// times on one BLOB to gather all its parts.
void TTransferService::addToBlob(int blob, const QByteArray &reference)
{
    using namespace definitions_p;
    int count = 0;
    if (!numeric(FWorkbench.Server().Connection().Eval("$$ExportToBLOB^%ZGLEXIM(" + QByteArray::number(blob) + ','
                                                       + referenceArgument(reference) + ')'),
                 &count)
        || count < 1)
        throw EDravexUserError(QStringLiteral("Error while exporting class!"));
}

bool TTransferService::ExportDefinitionFile(const QString &fileName, const QString &className, bool form)
{
    using namespace definitions_p;
    THourglass hourglass;
    TMConnect &connection = FWorkbench.Server().Connection();
    // Checked before the BLOB is made, because the name becomes part of expressions the server
    // evaluates.
    if (!isClassName(className))
        throw EDravexUserError(QStringLiteral("\"%1\" is not a valid class name.").arg(className));
    TransferBlob blob(connection);
    if (form)
        exportFormDefinitions(blob.id(), className);
    else
        addToBlob(blob.id(), oddDef(className));
    // The content is collected in memory first. Opening the target with Truncate empties it, so a
    // failed read must come before that to leave an existing file as it was.
    QBuffer bytes;
    bytes.open(QIODevice::ReadWrite);
    if (connection.ReadBlobPlain(blob.id(), &bytes) < 0)
        throw EDravexUserError(QStringLiteral("Error while exporting class!"));
    // The file is written only once the whole definition was read.
    QFile file(fileName);
    // Comparing the written count with the size catches a write that stopped short as well as one
    // that failed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes.data()) != bytes.data().size())
        throw EDravexUserError(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, file.errorString()));
    return true;
}

// Puts the class definition, the design's name entry and the design content into the BLOB, then
// the same pair for each report the design uses. The name entry has to travel along because import
// learns from it under which number the content was exported.
void TTransferService::exportFormDefinitions(int blob, const QString &className)
{
    using namespace definitions_p;
    TMConnect &connection = FWorkbench.Server().Connection();
    TCacheClass *cls = FClasses.FindClass(className);
    if (!cls)
        throw EDravexUserError(QStringLiteral("Class '%1' not found").arg(className));
    // The lookup above only proves the class is known; the design bytes read further down need it
    // loaded.
    cls = loadedClass(className);
    int designId = 0;
    // Chopping the bracket turns the entry into $o(^BLOB("Demo.Form","")), which yields the first
    // subscript, the design's number. No number means no stored design, and the export is refused.
    if (!numeric(connection.Eval("$o(" + nameEntry(className).chopped(1) + ",\"\"))"), &designId))
        throw EDravexUserError(QStringLiteral("%1 is not valid form class.").arg(className));
    addToBlob(blob, oddDef(className));
    addToBlob(blob, nameEntry(className));
    addToBlob(blob, "^BLOB(" + QByteArray::number(designId) + ')');

    QStringList reports;
    // A form without design bytes has no report list to read and is exported without templates.
    if (!cls->DesignBytes().isEmpty()) {
        const bool optimized =
            FWorkbench.Server().Settings().Get(QStringLiteral("GenerateOptimizedInitialization")).toBool();
        TDFMAnalyzer(cls->DesignBytes(), true, optimized).ListReportForms(reports);
    }
    for (const QString &report : std::as_const(reports)) {
        const QString templateName = reportPrefix + QLatin1Char('.') + report;
        int reportId = 0;
        // A report the design names but the store lacks ends the export here, before any file is
        // written, since the caller writes only after this method returns.
        if (!numeric(connection.Eval("$o(" + nameEntry(templateName).chopped(1) + ",\"\"))"), &reportId))
            throw EDravexUserError(QStringLiteral("Can't find data for '%1' report!").arg(report));
        addToBlob(blob, nameEntry(templateName));
        addToBlob(blob, "^BLOB(" + QByteArray::number(reportId) + ')');
    }
}

// The file goes unchanged into a transfer BLOB, the server lists the references it holds, and the
// names found there decide what is imported. The explorer is refreshed last, when all parts are in
// place.
void TTransferService::ImportDefinitionFile(const QString &fileName)
{
    using namespace definitions_p;
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension != QLatin1String("dcf") && extension != QLatin1String("dff"))
        throw EDravexUserError(QStringLiteral("\"%1\" is no class or form definition file.").arg(fileName));
    TMConnect &connection = FWorkbench.Server().Connection();
    IStatusServices &status = FWorkbench.Status();
    THourglass hourglass;
    // Restores the status text on every way out, including the exceptions below.
    TFinally ready([&status] { status.SetStatusText(QStringLiteral("Ready")); });
    status.SetStatusText(QStringLiteral("Importing class..."));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDravexUserError(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()));
    TransferBlob blob(connection);
    if (connection.WriteBlobBlocks(blob.id(), &file) < 0)
        throw EDravexUserError(QStringLiteral("Error while importing class!"));

    const TCacheList list(connection.Eval("$$ListBLOB^%ZGLEXIM(" + QByteArray::number(blob.id()) + ')'));
    QStringList classNames;
    QStringList reports;
    const QByteArray reportStart = "^BLOB(\"" + toServer(reportPrefix) + '.';
    // The pieces of a server list are counted from 1, hence the inclusive upper bound.
    for (int i = 1; i <= list.Count(); ++i) {
        const QByteArray reference = list.GetPiece(i);
        if (reference.contains("^oddDEF")) {
            // In ^oddDEF("Demo.Person") the opening pair is at 7 and the closing pair at 20, so 11
            // characters are taken from position 9. A reference lacking either pair adds no name.
            const qsizetype from = reference.indexOf("(\"");
            const qsizetype to = reference.lastIndexOf("\")");
            if (from >= 0 && to > from)
                classNames << fromServer(reference.mid(from + 2, to - from - 2));
        } else if (reference.startsWith(reportStart) && reference.endsWith("\")")) {
            // For ^BLOB("KRVReport.Sales") the start is 17 characters long and the whole 24,
            // leaving 5 for Sales once the closing quote and bracket are taken off. Numbered BLOB
            // entries match neither branch; they are reached later through their name entries.
            reports << fromServer(reference.mid(reportStart.size(), reference.size() - reportStart.size() - 2));
        }
    }
    if (classNames.isEmpty())
        throw EDravexUserError(QStringLiteral("\"%1\" holds no class definition.").arg(fileName));
    // Names from the file reach the server only once they are known to be names.
    for (const QString &name : std::as_const(classNames)) {
        if (!isClassName(name))
            throw EDravexUserError(QStringLiteral("\"%1\" is not a valid class name.").arg(name));
    }
    const bool form = extension == QLatin1String("dff");
    for (const QString &name : std::as_const(classNames)) {
        if (form)
            importFormDefinition(blob.id(), name);
        else
            importClassDefinition(blob.id(), name);
    }
    // Templates are taken only from form files, after the forms. A report name need not fit the
    // class name pattern; only a quote rules it out.
    if (form) {
        for (const QString &report : std::as_const(reports)) {
            if (report.contains(QLatin1Char('"')))
                throw EDravexUserError(QStringLiteral("\"%1\" is not a valid report name.").arg(report));
            importFormReport(blob.id(), report);
        }
    }
    // Comes after the form imports because they add names to FormClassNames, which decides here
    // whether the class is shown as a form.
    for (const QString &name : std::as_const(classNames))
        showImportedClass(name);
}

// Copies one definition global from the transfer BLOB. A failure is told in a dialog rather than
// thrown, so the caller goes on with the next name.
void TTransferService::importClassDefinition(int blob, const QString &className)
{
    using namespace definitions_p;
    int count = 0;
    // The definition global is replaced in one step: the old definition stays until the new one
    // is there.
    if (!numeric(FWorkbench.Server().Connection().Eval("$$ImportFromBLOB^%ZGLEXIM(" + QByteArray::number(blob) + ','
                                                       + referenceArgument(oddDef(className)) + ')'),
                 &count)
        || count < 1) {
        MessageDlgCentered(QStringLiteral("Error while importing class!"), mtInformation, mbOK);
        return;
    }
}

// A design's number differs between namespaces, so the content cannot go back under its exported
// number. If the file says 57 and the new BLOB is 203, the content of ^BLOB(57) in the file is
// written to ^BLOB(203) here.
void TTransferService::importFormDefinition(int blob, const QString &className)
{
    using namespace definitions_p;
    TMConnect &connection = FWorkbench.Server().Connection();
    const QByteArray id = QByteArray::number(blob);
    int count = 0;
    if (!numeric(connection.Eval("$$ImportFromBLOB^%ZGLEXIM(" + id + ',' + referenceArgument(oddDef(className)) + ')'), &count)
        || count < 1)
        throw EDravexUserError(QStringLiteral("Error while importing class!"));
    // Looked up before CreateBlob is called with the same name, so the number found belongs to the
    // design that was there before the import.
    int oldDesign = 0;
    const bool hadDesign = numeric(connection.Eval("$o(" + nameEntry(className).chopped(1) + ",\"\"))"), &oldDesign);
    // The new design BLOB is made and filled before the old one goes.
    const int newDesign = connection.CreateBlob(toServer(className));
    // Without the caret this is a variable of the server process. The file's name entry is read
    // into it, so the exported number can be learned without overwriting the namespace's own
    // entry.
    const QByteArray local = "BLOB(" + quotedText(className) + ')';
    int exported = -1;
    const bool entry = numeric(connection.Eval("$$ImportFromBLOB^%ZGLEXIM(" + id + ',' + referenceArgument(nameEntry(className))
                                               + ',' + referenceArgument(local) + ')'),
                               &count)
        && count >= 1;
    // A failed conversion leaves 0 in the variable, so the mark for no number is put back.
    if (entry && !numeric(connection.Eval("$o(" + local.chopped(1) + ",\"\"))"), &exported))
        exported = -1;
    // Done before the result is judged, so the variable does not stay behind in the server process
    // when the import fails.
    connection.KillLocal(local);
    if (!entry || newDesign < 1) {
        connection.DeleteBlob(newDesign);
        throw EDravexUserError(QStringLiteral("Error while importing class!"));
    }
    if (!numeric(connection.Eval("$$ImportFromBLOB^%ZGLEXIM(" + id + ',' + referenceArgument("^BLOB(" + QByteArray::number(exported) + ')')
                                 + ',' + referenceArgument("^BLOB(" + QByteArray::number(newDesign) + ')') + ')'),
                 &count)
        || count < 1) {
        connection.DeleteBlob(newDesign);
        MessageDlgCentered(QStringLiteral("Error while importing class!"), mtInformation, mbOK);
        return;
    }
    // Reached only when the new content has arrived; until then the old design stays. The
    // comparison keeps the BLOB just filled from being deleted should both numbers be the same.
    if (hadDesign && oldDesign != newDesign)
        connection.DeleteBlob(oldDesign);
    // The list must not hold a name twice when a form is imported again.
    if (!FClasses.Cache().FormClassNames.contains(className))
        FClasses.Cache().FormClassNames.append(className);
}

// Follows the same path as the form design: remember the old number, make a new BLOB, learn the
// exported number from a local copy of the name entry, then copy the content across. A failure
// throws, so later reports are not imported.
void TTransferService::importFormReport(int blob, const QString &reportName)
{
    using namespace definitions_p;
    TMConnect &connection = FWorkbench.Server().Connection();
    const QString templateName = reportPrefix + QLatin1Char('.') + reportName;
    const QByteArray id = QByteArray::number(blob);
    int oldTemplate = 0;
    const bool hadTemplate = numeric(connection.Eval("$o(" + nameEntry(templateName).chopped(1) + ",\"\"))"), &oldTemplate);
    const int newTemplate = connection.CreateBlob(toServer(templateName));
    const QByteArray local = "BLOB(" + quotedText(templateName) + ')';
    int count = 0;
    int exported = -1;
    // Each step runs only if the one before it succeeded. Thus exported is used below only when it
    // holds a number that was really read.
    bool done = newTemplate >= 1
        && numeric(connection.Eval("$$ImportFromBLOB^%ZGLEXIM(" + id + ',' + referenceArgument(nameEntry(templateName)) + ','
                                   + referenceArgument(local) + ')'),
                   &count)
        && count >= 1 && numeric(connection.Eval("$o(" + local.chopped(1) + ",\"\"))"), &exported);
    connection.KillLocal(local);
    done = done
        && numeric(connection.Eval("$$ImportFromBLOB^%ZGLEXIM(" + id + ',' + referenceArgument("^BLOB(" + QByteArray::number(exported) + ')')
                                   + ',' + referenceArgument("^BLOB(" + QByteArray::number(newTemplate) + ')') + ')'),
                   &count)
        && count >= 1;
    if (!done) {
        connection.DeleteBlob(newTemplate);
        throw EDravexUserError(QStringLiteral("Error while importing class!"));
    }
    // The old template goes last, once its successor is filled.
    if (hadTemplate && oldTemplate != newTemplate)
        connection.DeleteBlob(oldTemplate);
}

// The class as the server now has it: a cached class of that name is dropped (without touching
// the server, which holds the imported definition already) and read anew.
void TTransferService::showImportedClass(const QString &className)
{
    // Read before the cached class is deleted, and put back afterwards if the deletion took the
    // name out of the list. Without this an imported form would come back as a plain class.
    const bool form = FClasses.Cache().FormClassNames.contains(className);
    if (TCacheClass *old = FClasses.FindClass(className)) {
        old->ExistsOnServer = false;
        // The old pointer must not be used after this call.
        FClasses.DeleteClassByName(old->ClassName());
    }
    if (form && !FClasses.Cache().FormClassNames.contains(className))
        FClasses.Cache().FormClassNames.append(className);
    auto fresh = std::make_unique<TCacheClass>();
    fresh->SetClassName(className);
    fresh->ExistsOnServer = true;
    // The hook is optional and is called before the cache takes the class over.
    if (FClasses.Cache().PrepareClass)
        FClasses.Cache().PrepareClass(*fresh);
    TCacheClass *cls = FClasses.Cache().AddClassToCache(std::move(fresh));
    cls->IsForm = FClasses.Cache().FormClassNames.contains(className);
    FClasses.OpenServerClass(className, false);
    // Looked up again instead of trusting the pointer from before the load, and tested for null. A
    // class the explorer does not show gets no node.
    cls = FClasses.FindClass(className);
    if (cls && FClasses.IsClassVisible(*cls)) {
        TClassTreeNode *node = FClasses.ClassTree->AddClassTreeNode(nullptr, cls, NodeImage::Class, NodeKind::Class);
        FClasses.ClassTree->BuildClassNodeChildren(node);
        FClasses.ClassTree->SortClassTree();
    }
}
