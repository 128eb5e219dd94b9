// The transfer service's wiring, its choices and the helpers every command shares.

#include "ide/transfer/transferservice.h"

#include "core/errors.h"
#include "core/prompts.h"
#include "core/vregistry.h"
#include "ide/classeditor/classworkspace.h"
#include "ide/interchange/wizards/shellservices.h"
#include "ide/picker/cachedialog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace transferservice_p {
namespace {

// "Name (*.a)|*.a|Other (*.b;*.c)|*.b;*.c" as the name filters of a file dialog.
QStringList nameFilters(const QString &filter)
{
    // The parts alternate between a caption and its patterns. An empty filter splits into one
    // empty part and gives no name filters, and a last caption without patterns is skipped by the
    // loop condition.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Qt expects the patterns in parentheses, separated by spaces. The caption is cut at its
        // first parenthesis and the patterns are appended again, so "Other (*.b;*.c)" with
        // "*.b;*.c" becomes "Other (*.b *.c)".
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i).section(QLatin1Char('('), 0, 0).trimmed(),
                                                 patterns.simplified());
    }
    return filters;
}

} // namespace
} // namespace transferservice_p

TTransferService::TTransferService(IWorkbench &workbench, TClassWorkspace &classes, TSourceServices *sources,
                                   QObject *parent)
    : QObject(parent), FWorkbench(workbench), FClasses(classes), FSources(sources)
{
    using namespace transferservice_p;
    // The main window is the parent of the three dialogs and deletes them with itself. The members
    // are QPointers, which turn null when that happens.
    FImportCDLForm = new TImportCDLForm(workbench.MainWindow());
    FOverwriteForm = new TOverwriteForm(workbench.MainWindow());
    FExportClassFormatForm = new TExportClassFormatForm(workbench.MainWindow());

    QWidget *owner = workbench.MainWindow();
    // These are the default choices, and each can be replaced after construction. The lambdas keep
    // the main window's pointer by value, so the window has to exist whenever one of them runs.
    Choices.OpenFiles = [owner](const QString &title, const QString &filter, const QString &folder) {
        QFileDialog dialog(owner, title, folder);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilters(nameFilters(filter));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    };
    Choices.SaveFile = [owner](const QString &title, const QString &filter, const QString &folder,
                               const QString &name, int &filterIndex) {
        QFileDialog dialog(owner, title, folder);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The commands ask about existing files themselves.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        const QStringList filters = nameFilters(filter);
        dialog.setNameFilters(filters);
        // filterIndex counts from 1 and the list from 0: a proposed 2 selects filters.at(1). A
        // value out of range, such as 0, leaves the dialog's own first selection.
        if (filterIndex >= 1 && filterIndex <= filters.size())
            dialog.selectNameFilter(filters.at(filterIndex - 1));
        dialog.selectFile(name);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        // Turns the position back into a 1-based number; a filter that is not in the list gives -1
        // + 1 = 0. The cancel path returns earlier and leaves the caller's value unchanged.
        filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return dialog.selectedFiles().constFirst();
    };
    Choices.Folder = [owner](const QString &text, const QString &folder) {
        return QFileDialog::getExistingDirectory(owner, text, folder);
    };
    Choices.PickItems = [](TCustomCacheDialog &picker) { return picker.Execute(); };
    Choices.ShowModal = [](QDialog &dialog) { return dialog.exec(); };
}

TTransferService::~TTransferService() = default;

void TTransferService::Install()
{
    // Pairs each handler name with its method, so a new command needs one more row here and no
    // other wiring in this function.
    const std::pair<const char *, void (TTransferService::*)()> handlers[] = {
        {"miImportXMLClick", &TTransferService::miImportXMLClick},
        {"miImportClassDefinitionClick", &TTransferService::miImportClassDefinitionClick},
        {"miImportDFMClick", &TTransferService::miImportDFMClick},
        {"miExporttoXMLClick", &TTransferService::miExporttoXMLClick},
        {"miExportClassDefinitionClick", &TTransferService::miExportClassDefinitionClick},
        {"miExportFormDefinitionClick", &TTransferService::miExportFormDefinitionClick},
        {"mmiDeleteClassesClick", &TTransferService::mmiDeleteClassesClick},
        {"mmiDeleteGlobalsClick", &TTransferService::mmiDeleteGlobalsClick},
        {"mmiDeleteRoutinesClick", &TTransferService::mmiDeleteRoutinesClick},
        {"mmiDeleteCSPFilesClick", &TTransferService::mmiDeleteCSPFilesClick},
        {"miCompileClassesClick", &TTransferService::miCompileClassesClick},
        {"miCompileRoutinesClick", &TTransferService::miCompileRoutinesClick},
    };
    // The member pointer is copied into the lambda because the table is local and gone once
    // Install returns. The lambda also holds this service's pointer, so the service has to live
    // for as long as the workbench may call the handlers.
    for (const auto &[name, method] : handlers)
        FWorkbench.SetCommandHandler(QString::fromLatin1(name), [this, method = method] { (this->*method)(); });
    // The names registered here equal the object names the dialogs give themselves in their
    // constructors.
    FWorkbench.RegisterDialog(QStringLiteral("ImportCDLForm"), FImportCDLForm);
    FWorkbench.RegisterDialog(QStringLiteral("OverwriteForm"), FOverwriteForm);
    FWorkbench.RegisterDialog(QStringLiteral("ExportClassFormatForm"), FExportClassFormatForm);
}

QString TTransferService::eximPath() const
{
    return FWorkbench.Server().Settings().Get(QStringLiteral("EXIMPath")).toString();
}

void TTransferService::setEximPath(const QString &fileOrFolder)
{
    // An existing folder is stored as it is, anything else is treated as a file and its parent is
    // stored: "/data/out/a.xml" gives "/data/out". A folder that does not exist yet therefore also
    // counts as a file, and its parent is kept.
    const QFileInfo info(fileOrFolder);
    FWorkbench.Server().Settings().Set(QStringLiteral("EXIMPath"),
                                       info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

int TTransferService::showModal(QDialog &dialog)
{
    return Choices.ShowModal(dialog);
}

// One dialog serves all questions, so title and text are set before each showing. The answer is
// passed on as it is, with mrOk meaning yes to all, and the caller has to remember it for the
// remaining items.
int TTransferService::askOverwrite(const QString &message)
{
    FOverwriteForm->setWindowTitle(QStringLiteral("Korvel Studio"));
    FOverwriteForm->lblMessage->setText(message);
    return showModal(*FOverwriteForm);
}

bool TTransferService::pickItems(TCustomCacheDialog &picker)
{
    return Choices.PickItems(picker);
}

void TTransferService::OutputMessage(const QString &text)
{
    // As terminal output: scraps of two characters or less are noise, a leading line break goes.
    if (text.size() <= 2)
        return;
    QString line = text;
    // The length was tested before this cut, so "\r\nA" passes with three characters and is shown
    // as "A", while "OK" is dropped. Only one line break is removed; a second one stays in the
    // message.
    if (line.startsWith(QStringLiteral("\r\n")))
        line.remove(0, 2);
    FWorkbench.Output().AddMessage(line);
}

// Passes on the entries from the given index to the end: with 7 entries and from at 5, entries 5
// and 6 go out. An index at or past the end sends nothing, and OutputMessage still drops very
// short entries.
void TTransferService::forwardLog(const QStringList &log, qsizetype from)
{
    for (qsizetype i = from; i < log.size(); ++i)
        OutputMessage(log.at(i));
}

bool TTransferService::PrepareExportFile(const QString &fileName)
{
    return TProjectShellServices(&FWorkbench.Server().Connection()).PrepareExportFile(fileName);
}

QString TTransferService::SafeFileName(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar ch : name) {
        // Control characters and the separators and wildcards listed here are each replaced by one
        // underscore, so "a/b:c" becomes "a_b_c". Different names can give the same result, so the
        // item name can't be derived back from the file name.
        const bool bad = ch.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(ch);
        safe += bad ? QLatin1Char('_') : ch;
    }
    // Names made only of dots, or beginning with them, would name the folder, its parent or a
    // hidden file.
    if (safe.startsWith(QLatin1Char('.')))
        safe.replace(0, 1, QLatin1Char('_'));
    // Replacing characters keeps the length, so only an empty name arrives here empty.
    if (safe.isEmpty())
        safe = QStringLiteral("_");
    return safe;
}

// Returns a class that is loaded, fetching it from the server if needed. It throws instead of
// returning null, so callers can use the result without a check.
TCacheClass *TTransferService::loadedClass(const QString &name)
{
    TCacheClass *cls = FClasses.FindClass(name);
    if (!cls)
        throw EDravexUserError(QStringLiteral("Class '%1' not found").arg(name));
    if (!cls->Loaded)
        FClasses.OpenServerClass(cls->ClassName(), false);
    // Looked up again after the load, so the code does not depend on the earlier pointer still
    // being the workspace's object for that name. A load that left no loaded class ends in the
    // same error as an unknown name.
    cls = FClasses.FindClass(name);
    if (!cls || !cls->Loaded)
        throw EDravexUserError(QStringLiteral("Class '%1' not found").arg(name));
    return cls;
}
