/*
 * Keeps the routine list, the editor tabs, the server store and the lock life cycle in step.
 * Opening runs through OpenRoutineTab and LoadRoutineText, which puts read events around the
 * store's read. The first edit reaches editorChanged, which fires oePostModify and notes the
 * accepted change in the tab's sheet tag; SaveRoutineToServer writes between two save events and
 * resets the tag. Tabs are found by name, and their indexes shift when one closes. Rename, delete
 * and save-as change the server first and adjust tabs, list and project only after it succeeded.
 */
#include "ide/sources/routineworkspace.h"

#include "ide/sources/codeeditor.h"
#include "ide/sources/newnamequery.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"
#include "ide/classmodel/cacheroutine.h"
#include "ide/interchange/project.h"
#include "ide/picker/cachedialog.h"
#include "ide/workbench/filtercontrol.h"

#include <QApplication>
#include <QDateTime>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>

namespace routineworkspace_p {
namespace {


QString changedQuestion(const QString &name)
{
    return QStringLiteral("Routine '%1' was changed. Do\r\nyou want to save changes?").arg(name);
}

// The list's images by kind: a letter badge per kind, darker while modified.
QIcon kindIcon(quint8 kind, bool modified)
{
    // Indexed by the kind number itself, so the order of the letters must follow the kind
    // constants. The range check below keeps other kinds from reaching the table and gives them an
    // empty icon.
    static const char *const letters[] = {"", "", "I", "T", "M", "B"};
    if (kind < okInclude || kind > okBasic)
        return QIcon();
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(modified ? QColor(0xC0, 0x40, 0x20) : QColor(0x40, 0x70, 0xB0));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(letters[kind]));
    return QIcon(pixmap);
}

// A name without an extension, such as a new "Noname1", counts as ObjectScript; NewRoutine sets
// Basic itself where it is wanted.
TCodeEditor::TLanguage languageOf(const QString &name)
{
    return name.endsWith(QLatin1String(".BAS"), Qt::CaseInsensitive) ? TCodeEditor::lgBasic : TCodeEditor::lgObjectScript;
}

} // namespace
} // namespace routineworkspace_p

// The store gets a function for the server version, not a number, so each write or delete asks for
// the version in force at that moment.
TRoutineWorkspace::TRoutineWorkspace(IWorkbench &workbench, TObjectLifecycle &lifecycle, QObject *parent)
    : QObject(parent), TSourceTabs(new QTabWidget()), FWorkbench(workbench), FLifecycle(lifecycle),
      FStore(workbench.Server().Connection(), [&workbench] { return workbench.Server().ServerVersion(); }, &lifecycle)
{
    FList = new QListWidget();
    FList->setObjectName(QStringLiteral("RoutinesListView"));
    FOwnedList = FList;
    // LoadRoutineList sorts the names itself before adding them; an item added later stays at the
    // end until the next load.
    FList->setSortingEnabled(false);
    FTabs = Tabs();
    FTabs->setObjectName(QStringLiteral("RoutinesControl"));
    FOwnedTabs = FTabs;
    FTabs->setDocumentMode(true);
    connect(FTabs, &QTabWidget::currentChanged, this, [this] { currentTabChanged(); });
    connect(FList, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        if (item)
            OpenRoutineTab(item->text(), true);
    });
    // The name goes in as the suggestion and is changed only when the dialog is accepted.
    // SaveRoutineToServer calls this member as a replaceable function and treats an empty one as a
    // cancelled dialog.
    AskSaveName = [this](QString &name) {
        TCacheSaveDialog dialog(FWorkbench.MainWindow());
        dialog.SetCacheConnect(&FWorkbench.Server().Connection());
        dialog.SetFilter(QStringLiteral("Macro routines (*.MAC)|*.MAC|Intermediate routines (*.INT)|*.INT|"
                                        "Basic routines (*.BAS)|*.BAS|Include  files (*.INC)|*.INC"));
        dialog.SetFilterIndex(1);
        dialog.SetFileName(name);
        if (!dialog.Execute())
            return false;
        name = dialog.FileName();
        return true;
    };
}

TRoutineWorkspace::~TRoutineWorkspace()
{
    // The widgets live in the main window's pages once placed; alone they go with this object.
    if (FOwnedList && !FOwnedList->parent())
        delete FOwnedList.data();
    if (FOwnedTabs && !FOwnedTabs->parent())
        delete FOwnedTabs.data();
}

// ---- The list ------------------------------------------------------------------------------------

void TRoutineWorkspace::ListRoutinesByMask(const QString &mask, QStringList &names)
{
    TMConnect &c = FWorkbench.Server().Connection();
    // "A*.MAC" splits into the name mask "A*" and the extension ".MAC". An extension that matches
    // none of the four, as in "*.*", or a mask without a dot walks all four kinds.
    const qsizetype dot = mask.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : mask.mid(dot);
    const QString nameMask = dot < 0 ? mask : mask.left(dot);
    struct Walk {
        const char *global;
        const char *extension;
    };
    QList<Walk> walks;
    if (extension == QLatin1String(".INC"))
        walks = {{"rINC", ".INC"}};
    else if (extension == QLatin1String(".INT"))
        walks = {{"ROUTINE", ".INT"}};
    else if (extension == QLatin1String(".MAC"))
        walks = {{"rMAC", ".MAC"}};
    else if (extension.compare(QLatin1String(".BAS"), Qt::CaseInsensitive) == 0)
        walks = {{"ROUTINE", ".BAS"}};
    else
        walks = {{"rINC", ".INC"}, {"rMAC", ".MAC"}, {"ROUTINE", ".INT"}, {"ROUTINE", ".BAS"}};
    for (const Walk &walk : walks) {
        const QByteArray global = QByteArray("^") + walk.global;
        const bool routineGlobal = qstrcmp(walk.global, "ROUTINE") == 0;
        QString name;
        while (true) {
            // $O answers the subscript after the given one; starting from "" it gives the first
            // name, and "" again after the last. The name advances before the filters below, so
            // their continue statements move on to the next routine.
            name = fromServer(c.Eval("$O(" + global + "(\"" + toServer(DoubleQuotes(name)) + "\"))"));
            if (name.isEmpty())
                break;
            if (!WildcardMatch(name, nameMask, true))
                continue;
            if (routineGlobal) {
                // .INT and .BAS share this global, so both walks see the same names and LANG
                // decides between them. A missing LANG reads as empty and counts as .INT. The .BAS
                // walk skips what is not Basic, the .INT walk skips what is.
                const bool basic = c.Eval("$G(" + global + "(\"" + toServer(DoubleQuotes(name)) + "\",\"LANG\"))") == "9";
                if (basic != (qstrcmp(walk.extension, ".BAS") == 0))
                    continue;
            }
            names.append(name + QLatin1String(walk.extension));
        }
    }
}

QListWidgetItem *TRoutineWorkspace::AddRoutineListItem(const QString &name)
{
    // Giving the list to the constructor appends the item and makes the list its owner.
    auto *item = new QListWidgetItem(routineworkspace_p::kindIcon(RoutineObjectKind(name), false), name, FList);
    return item;
}

QListWidgetItem *TRoutineWorkspace::FindListItem(const QString &name) const
{
    for (int i = 0; i < FList->count(); ++i) {
        // Case is ignored, so with names that differ only in case the first one in list order is
        // found.
        if (FList->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            return FList->item(i);
    }
    return nullptr;
}

void TRoutineWorkspace::LoadRoutineList(const QString &filter)
{
    // The filter is kept because SaveRoutineToServer later tests new names against it.
    FFilter = filter.isEmpty() ? QStringLiteral("*.*") : filter;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back on every way out, also when a server call throws.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    FList->setUpdatesEnabled(false);
    FList->clear();
    QStringList names;
    for (const QString &mask : FFilter.split(QLatin1Char(';'))) {
        if (!mask.isEmpty())
            ListRoutinesByMask(mask, names);
    }
    // Overlapping masks such as "A*.MAC;*.MAC" deliver the same name twice.
    names.removeDuplicates();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &name : std::as_const(names))
        AddRoutineListItem(name);
    FList->setUpdatesEnabled(true);
    TFilterControl *bar = FWorkbench.FilterBar(TBrowserTab::Routines);
    // An empty list is reported only while the filter bar is active; an empty result without it
    // stays silent.
    if (names.isEmpty() && bar && bar->Active()) {
        InfoMessage(QStringLiteral("No routines found for current filter expression."));
        bar->SetActive(false);
    }
}

// ---- Tabs ------------------------------------------------------------------------------------------

bool TRoutineWorkspace::LoadRoutineText(const QString &name, QStringList &lines)
{
    const quint8 kind = RoutineObjectKind(name);
    // A refused read answers false and leaves lines as they were. An invalid name throws instead,
    // so callers have two kinds of failure to handle.
    if (!FLifecycle.FireObjectEvent(oePreRead, name, kind))
        return false;
    if (!TRoutineStore::IsValidRoutineName(name))
        throw EDravexUserError(QStringLiteral("Unknown routine extension: %1").arg(name));
    lines += FStore.ReadRoutine(name);
    FLifecycle.FireObjectEvent(oePostRead, name, kind);
    if (FLifecycle.CheckProtect(name, kind)) {
        InfoMessage(QStringLiteral("Routine \"%1\" is mapped from another namespace.\r\nIt will be opened in Read Only mode.")
                        .arg(name));
        // The number 1 marks a routine that is protected on the server; OpenRoutineReadOnly enters
        // 2 for one opened just to be looked at.
        FLifecycle.AddLockItem(name, kind, 1);
    }
    return true;
}

TCodeEditor *TRoutineWorkspace::createTab(const QString &name)
{
    auto *editor = new TCodeEditor();
    editor->SetLanguage(routineworkspace_p::languageOf(name));
    SetSheetTag(editor, 0);
    // The signal is connected before there is any text, which is why OpenRoutineTab puts a
    // TQuietChanges guard around its loading.
    connect(editor, &QsciScintilla::textChanged, this, [this, editor] { editorChanged(editor); });
    connect(editor, &TCodeEditor::CtrlEnterPressed, this, [this] { IncludeJump(); });
    connect(editor, &TCodeEditor::FocusEntered, this, [this] { FLifecycle.CheckServerTimeStamps(); });
    // Adding and selecting the tab can run currentTabChanged at once, while the editor is still
    // empty.
    const int index = FTabs->addTab(editor, name);
    FTabs->setCurrentIndex(index);
    return editor;
}

// The load flag matters only for a new tab. A tab that is already open is read from the server
// again either way.
TCodeEditor *TRoutineWorkspace::OpenRoutineTab(const QString &name, bool load)
{
    const int existing = TabIndexOf(name);
    TCodeEditor *editor = nullptr;
    if (existing >= 0) {
        // Must come before the question below, because SaveRoutineToServer saves whichever tab is
        // current.
        FTabs->setCurrentIndex(existing);
        editor = TabEditor(existing);
        if (editor->isModified()) {
            const TModalResult answer = MessageDlgCentered(routineworkspace_p::changedQuestion(name), mtInformation,
                                                           mbYesNoCancel);
            // Cancel and a save that did not happen both return with the edits still in the
            // editor. No falls through, and the edits are replaced by the server's text.
            if (answer == mrCancel)
                return editor;
            if (answer == mrYes && !SaveRoutineToServer())
                return editor;
        }
        editor->SetLanguage(routineworkspace_p::languageOf(name));
        SetModifiedMark(existing, false);
        SetSheetTag(editor, 0);
        QStringList lines;
        // While this guard lives, editorChanged stops before its life-cycle part, so the loaded
        // text is not taken for a user's edit and no oePostModify is fired.
        const TCodeEditor::TQuietChanges quiet(editor);
        LoadRoutineText(name, lines);
        editor->SetLines(lines);
        return editor;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    editor = createTab(name);
    if (load) {
        QStringList lines;
        {
            const TCodeEditor::TQuietChanges quiet(editor);
            editor->SetLines({});
            LoadRoutineText(name, lines);
            editor->SetLines(lines);
        }
        StoreTimeStamp(name, RoutineObjectKind(name), FLifecycle.ObjectTimeStamp(name));
    } else {
        // With the flag set, closing the tab asks about saving even if nothing was typed.
        editor->setModified(true);
    }
    // The update made when the tab was selected came before the text was read; LoadRoutineText may
    // have added a lock entry since.
    FLifecycle.UpdateLockState();
    FWorkbench.UpdatePageState();
    editor->setFocus();
    return editor;
}

TCodeEditor *TRoutineWorkspace::OpenRoutineReadOnly(const QString &name)
{
    TCodeEditor *editor = OpenRoutineTab(name, true);
    const quint8 kind = RoutineObjectKind(name);
    // Opened to be looked at, not locked by someone else: the entry's number tells the two apart.
    if (editor && kind != okUnknown && TabIndexOf(name) == FTabs->currentIndex()) {
        FLifecycle.AddLockItem(name, kind, 2);
        // OpenRoutineTab refreshed the lock state before this entry existed, so it is refreshed
        // once more.
        FLifecycle.UpdateLockState();
    }
    return editor;
}

int TRoutineWorkspace::NextNonameNumber(const QStringList &captions)
{
    // The captions "Noname1" and "Noname4" give 5: gaps are not filled. "Noname7.MAC" does not
    // count, because "7.MAC" is no number. The modified mark is stripped first so that it cannot
    // spoil the conversion.
    int highest = 0;
    for (const QString &caption : captions) {
        if (!caption.startsWith(QLatin1String("Noname")))
            continue;
        bool ok = false;
        const int n = StripModifiedMark(caption).mid(6).toInt(&ok);
        if (ok)
            highest = qMax(highest, n);
    }
    return highest + 1;
}

QString TRoutineWorkspace::NewRoutine(bool basic)
{
    QStringList captions;
    for (int i = 0; i < FTabs->count(); ++i)
        captions.append(FTabs->tabText(i));
    const QString name = QStringLiteral("Noname%1").arg(NextNonameNumber(captions));
    TCodeEditor *editor = OpenRoutineTab(name, false);
    // editorChanged ignores names without a known kind, so the mark has to be set here.
    SetModifiedMark(FTabs->currentIndex(), true);
    // This must follow OpenRoutineTab, which chose the language from a name that has no extension
    // yet.
    if (basic)
        editor->SetLanguage(TCodeEditor::lgBasic);
    return name;
}

void TRoutineWorkspace::setListImage(const QString &name, bool modified)
{
    if (QListWidgetItem *item = FindListItem(name))
        item->setIcon(routineworkspace_p::kindIcon(RoutineObjectKind(name), modified));
}

// Runs for each text change of a tab's editor. The tag is 0 while no change has been accepted and
// 1 once oePostModify was, so the event is not fired for every keystroke.
void TRoutineWorkspace::editorChanged(TCodeEditor *editor)
{
    const int index = FTabs->indexOf(editor);
    if (index < 0)
        return;
    // Sent before the quiet check, since freshly loaded text changes the labels as well.
    Q_EMIT LabelsMayHaveChanged();
    if (editor->IsQuiet())
        return;
    const QString name = TabName(index);
    const quint8 kind = RoutineObjectKind(name);
    if (kind == okUnknown)
        return;
    int tag = SheetTag(editor);
    // If the event is refused the tag stays 0, and the next change asks again. Once it is 1,
    // undoing back to the saved text makes the editor unmodified and returns the tag to 0; the
    // edit after that fires the event anew.
    if (tag == 0) {
        if (FLifecycle.FireObjectEvent(oePostModify, name, kind))
            tag = 1;
    } else if (!editor->isModified()) {
        tag = 0;
    }
    SetSheetTag(editor, tag);
    SetModifiedMark(index, tag == 1);
    setListImage(name, tag == 1);
}

// Works on the current tab. False means nothing was written: no editor, a cancelled or unusable
// name, or a refused oePreSave. Server errors pass through as exceptions.
bool TRoutineWorkspace::SaveRoutineToServer()
{
    const int index = FTabs->currentIndex();
    TCodeEditor *editor = TabEditor(index);
    if (!editor)
        return false;
    QString name = TabName(index);
    quint8 kind = RoutineObjectKind(name);
    if (kind == okUnknown) {
        QString chosen = name;
        if (!AskSaveName || !AskSaveName(chosen))
            return false;
        if (chosen.trimmed().isEmpty()) {
            InfoMessage(QStringLiteral("No Files Selected"));
            return false;
        }
        const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
        // "test.mac" becomes "test.MAC". SplitRoutineName compares extensions by case, so only
        // that part is raised; the bare name keeps its spelling.
        name = dot < 0 ? chosen : chosen.left(dot) + chosen.mid(dot).toUpper();
        kind = RoutineObjectKind(name);
        // A name without one of the four kinds cannot be stored.
        if (!TRoutineStore::IsValidRoutineName(name)) {
            InfoMessage(QStringLiteral("\"%1\" is not a valid routine name.").arg(name));
            return false;
        }
    }
    if (!FLifecycle.FireObjectEvent(oePreSave, name, kind))
        return false;
    // If this throws, the steps below do not run, and the editor stays modified with its text
    // intact.
    FStore.WriteRoutine(name, editor->Lines());
    FLifecycle.FireObjectEvent(oePostSave, name, kind);
    editor->setModified(false);

    if (FindListItem(name)) {
        setListImage(name, false);
    } else {
        // A routine that is new to the list appears only if the current filter would show it. The
        // break keeps it from being added once per matching mask.
        for (const QString &mask : FFilter.split(QLatin1Char(';'))) {
            if (!mask.isEmpty() && WildcardMatch(name, mask, true)) {
                QListWidgetItem *item = AddRoutineListItem(name);
                FList->setCurrentItem(item);
                FList->scrollToItem(item);
                break;
            }
        }
    }
    // A tab that began as "Noname1" learns its kind only from the name chosen above.
    editor->SetLanguage(kind == okBasic ? TCodeEditor::lgBasic : TCodeEditor::lgObjectScript);
    FTabs->setTabText(index, name);
    SetSheetTag(editor, 0);
    StoreTimeStamp(name, RoutineObjectKind(name), FLifecycle.ObjectTimeStamp(name));
    return true;
}

void TRoutineWorkspace::SaveModifiedRoutineTabs()
{
    // Each modified tab is made current first because the save acts on the current one. A save
    // that is cancelled or refused leaves its tab modified, and the loop goes on to the next.
    for (int i = 0; i < FTabs->count(); ++i) {
        if (TabEditor(i)->isModified()) {
            FTabs->setCurrentIndex(i);
            SaveRoutineToServer();
        }
    }
}

// Callers that close a tab because its routine was replaced, renamed over or deleted pass false,
// so no oePostClose is fired for it.
void TRoutineWorkspace::closeTab(int index, bool fireClose)
{
    // Read first, since the caption is gone once the tab is removed.
    const QString name = TabName(index);
    TCodeEditor *editor = TabEditor(index);
    FTabs->removeTab(index);
    // removeTab only takes the page out of the widget; the editor itself must be deleted
    // separately.
    delete editor;
    if (fireClose)
        FLifecycle.FireObjectEvent(oePostClose, name, RoutineObjectKind(name));
    FWorkbench.UpdatePageState();
    if (TCodeEditor *active = ActiveRoutineEditor())
        active->setFocus();
    FLifecycle.RefreshReadOnlyPanel();
}

bool TRoutineWorkspace::CloseActiveTab()
{
    const int index = FTabs->currentIndex();
    TCodeEditor *editor = TabEditor(index);
    if (!editor)
        return false;
    const QString name = TabName(index);
    if (editor->isModified()) {
        const TModalResult answer = MessageDlgCentered(routineworkspace_p::changedQuestion(name), mtConfirmation,
                                                       mbYesNoCancel);
        if (answer == mrCancel)
            return false;
        if (answer == mrYes) {
            if (!SaveRoutineToServer())
                return false;
        } else if (RoutineObjectKind(name) != okUnknown && TabModified(index)) {
            // The lock taken at the first change belongs to this tab: No lets it go.
            FLifecycle.UnlockOnServer(name, RoutineObjectKind(name));
        }
    }
    // The save may have given the tab a new name; closeTab reads it again, so the close event
    // carries the saved name and not "Noname1".
    closeTab(FTabs->currentIndex(), true);
    return true;
}

bool TRoutineWorkspace::CloseAllTabs()
{
    return CloseAllWith([this] { return CloseActiveTab(); });
}

// Asks for each modified tab without closing it. Cancel stops at once, but tabs already answered
// keep their outcome, saved or unmarked.
bool TRoutineWorkspace::AskSaveRoutines()
{
    for (int i = 0; i < FTabs->count(); ++i) {
        TCodeEditor *editor = TabEditor(i);
        if (!editor->isModified())
            continue;
        FTabs->setCurrentIndex(i);
        const TModalResult answer = MessageDlgCentered(routineworkspace_p::changedQuestion(TabName(i)), mtInformation,
                                                       mbYesNoCancel);
        if (answer == mrCancel)
            return false;
        // No clears the editor's modified flag, so closing the tab afterwards does not ask a
        // second time.
        if (answer == mrYes)
            SaveRoutineToServer();
        else
            editor->setModified(false);
    }
    return true;
}

void TRoutineWorkspace::CompileCurrentRoutine()
{
    // An open tab goes before the list's selection; the list is used only when no tab is open.
    // Include files are not compiled.
    QString name;
    if (FTabs->currentIndex() >= 0)
        name = TabName(FTabs->currentIndex());
    else if (FList->currentItem())
        name = FList->currentItem()->text();
    if (name.isEmpty() || name.endsWith(QLatin1String(".INC")))
        return;
    // The compiler is given only the name, so unsaved text must reach the server first.
    if (TCodeEditor *editor = ActiveRoutineEditor(); editor && editor->isModified()) {
        if (!SaveRoutineToServer()) {
            FWorkbench.Status().SetStatusText(QStringLiteral("Ready"));
            return;
        }
        // Saving a new routine is what gives it its real name.
        name = TabName(FTabs->currentIndex());
    }
    if (!TRoutineStore::IsValidRoutineName(name))
        return;
    FWorkbench.Status().SetStatusText(QStringLiteral("Compile routine..."));
    IOutputServices &out = FWorkbench.Output();
    out.ShowOutputWindow(true);
    out.ShowOutputTab(otMessages);
    out.ClearOutput(otMessages);
    out.AddMessage(QStringLiteral("Compiling %1 - on %2")
                       .arg(name, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    QStringList errors;
    TCacheRoutine::Compile(&FWorkbench.Server().Connection(), name, &errors);
    for (const QString &line : std::as_const(errors))
        out.AddMessage(line);
    out.AddMessage(QStringLiteral("Compile Finished"));
    FWorkbench.Status().SetStatusText(QStringLiteral("Ready"));
}

// ---- Navigation -------------------------------------------------------------------------------------

QString TRoutineWorkspace::LabelOf(const QString &line)
{
    // Takes the leading run of letters, digits and "%": "Start(x) ;go" gives "Start". A line that
    // begins with a blank gives an empty label, which is how ordinary code lines drop out.
    qsizetype i = 0;
    while (i < line.size() && (line.at(i).isLetterOrNumber() || line.at(i) == QLatin1Char('%')))
        ++i;
    return line.left(i);
}

// Labels keep the order of the lines, and repeated ones stay in the list.
QStringList TRoutineWorkspace::CollectLabels(const QStringList &lines)
{
    QStringList labels;
    for (const QString &line : lines) {
        const QString label = LabelOf(line);
        if (!label.isEmpty())
            labels.append(label);
    }
    return labels;
}

bool TRoutineWorkspace::JumpToLabel(const QString &text)
{
    TCodeEditor *editor = ActiveRoutineEditor();
    if (!editor)
        return false;
    // "Loop+3" means three lines below the label: found at index 10, it shows index 13. With
    // "Loop+x" the conversion fails and the label's own line is shown.
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    const QString label = LabelOf(plus < 0 ? text : text.left(plus));
    bool ok = false;
    const int offset = plus < 0 ? 0 : text.mid(plus + 1).trimmed().toInt(&ok);
    if (label.isEmpty())
        return false;
    const QStringList lines = editor->Lines();
    for (int i = 0; i < lines.size(); ++i) {
        // The comparison respects case, and the first matching line wins.
        if (LabelOf(lines.at(i)) == label) {
            editor->ShowLine(i + (ok ? offset : 0));
            // The focus is set a little later, after the current event is done. With the editor as
            // context, the call is dropped if the tab is closed in the meantime.
            QTimer::singleShot(50, editor, [editor] { editor->setFocus(); });
            return true;
        }
    }
    return false;
}

bool TRoutineWorkspace::IncludeJump()
{
    TCodeEditor *editor = ActiveRoutineEditor();
    if (!editor)
        return false;
    int line = 0;
    int index = 0;
    editor->getCursorPosition(&line, &index);
    // Only a caret on an #include line leads anywhere, in whatever case the directive is written.
    if (!editor->text(line).trimmed().toLower().startsWith(QLatin1String("#include")))
        return false;
    QString name = editor->WordAtCaret();
    // The caret may stand on the directive itself, which names no routine.
    if (name.isEmpty() || name.compare(QLatin1String("#include"), Qt::CaseInsensitive) == 0)
        return false;
    // "MyDefs" becomes "MyDefs.INC"; a word that already has a dot is taken as it is.
    if (!name.contains(QLatin1Char('.')))
        name += QStringLiteral(".INC");
    // Only a valid routine name is asked about (RoutineExists checks it).
    if (!TRoutineStore::RoutineExists(FWorkbench.Server().Connection(), name))
        return false;
    // The current filter may hide the include file, so it is added to the list to be selectable.
    QListWidgetItem *item = FindListItem(name);
    if (!item)
        item = AddRoutineListItem(name);
    FList->setCurrentItem(item);
    OpenRoutineTab(name, true);
    return true;
}

bool TRoutineWorkspace::ParseMessageLine(const QStringList &messages, int selected, QString &routine, int &line)
{
    // A message may continue on indented lines, so the search climbs from the selection to the
    // nearest line that does not start with a blank. A selection past the end starts at the last
    // line; a negative one or an empty list ends in false.
    int i = qMin(selected, int(messages.size()) - 1);
    while (i >= 0 && messages.at(i).startsWith(QLatin1Char(' ')))
        --i;
    if (i < 0 || !messages.at(i).contains(QLatin1Char('(')))
        return false;
    const QString head = messages.at(i).section(QLatin1Char(')'), 0, 0);
    routine = head.section(QLatin1Char('('), 0, 0).trimmed();
    bool ok = false;
    line = head.section(QLatin1Char('('), 1, 1).trimmed().toInt(&ok);
    if (!ok)
        line = 0;
    return true;
}

bool TRoutineWorkspace::ViewSource(const QStringList &messages, int selected)
{
    QString routine;
    int line = 0;
    if (!ParseMessageLine(messages, selected, routine, line))
        return false;
    if (!TRoutineStore::IsValidRoutineName(routine))
        throw EDravexUserError(QStringLiteral("Unknown routine extension: %1").arg(routine));
    if (!TRoutineStore::RoutineExists(FWorkbench.Server().Connection(), routine)) {
        InfoMessage(QStringLiteral("Routine %1 does not exists.\r\nIf this code generated by class compiler, try to "
                                   "compile with \"Keep source code\" option.")
                        .arg(routine));
    }
    TCodeEditor *editor = OpenRoutineTab(routine, true);
    editor->ShowLine(qMax(0, line - 1));
    editor->setFocus();
    return true;
}

// ---- List commands -----------------------------------------------------------------------------------

void TRoutineWorkspace::RenameSelected()
{
    QListWidgetItem *item = FList->currentItem();
    if (!item)
        return;
    const QString old = item->text();
    const std::optional<QString> answer = QueryNewName(QStringLiteral("Save \"%1\" routine as").arg(old), QStringLiteral("New name"), old,
                                                       [](const QString &name) { return RoutineObjectKind(name) != okUnknown; });
    if (!answer)
        return;
    const QString renamed = *answer;
    int oldTab = TabIndexOf(old);
    QStringList lines;
    QString error;
    bool copied = false;
    try {
        // The text is read here so that the read events fire, and it is handed on so that the
        // store does not read it again.
        if (LoadRoutineText(old, lines))
            copied = FStore.CopyRoutine(old, renamed, true, error, &lines);
        else
            error = QStringLiteral("Routine \"%1\" could not be read.").arg(old);
    } catch (const KorvelError &e) {
        error = e.message();
    }
    if (!copied) {
        if (!error.isEmpty())
            userPrompts()->message(error, mtCustom, TMsgDlgButtons(mbOK), QString());
        return;
    }
    // The store refused an existing target, so a tab under the new name shows text that is not the
    // renamed routine's. Closing it shifts the tabs behind it, hence the second lookup.
    if (const int stale = TabIndexOf(renamed); stale >= 0) {
        closeTab(stale, false);
        oldTab = TabIndexOf(old);
    }
    if (oldTab >= 0) {
        FTabs->setTabText(oldTab, renamed);
        SetModifiedMark(oldTab, TabModified(oldTab));
        FTabs->setCurrentIndex(oldTab);
    }
    // Goes backwards because taking an item out moves the later ones up. The renamed item itself
    // is spared; it gets the new text below.
    for (int i = FList->count() - 1; i >= 0; --i) {
        if (FList->item(i) != item && FList->item(i)->text() == renamed)
            delete FList->takeItem(i);
    }
    item->setText(renamed);
    if (TKorvelProject *project = CurrentProject()) {
        // Removed before the old entry takes this name, or the project would hold it twice.
        project->RemoveRoutine(renamed);
        if (TRoutineItem *routineItem = project->FindRoutine(old)) {
            routineItem->Name = renamed;
            project->Modified = true;
        }
        if (project->PrePostRoutine == old)
            project->PrePostRoutine = renamed;
    }
}

void TRoutineWorkspace::DeleteSelected()
{
    QListWidgetItem *item = FList->currentItem();
    if (!item)
        return;
    // The item is deleted further down, so its name is copied now.
    const QString name = item->text();
    TKorvelProject *project = CurrentProject();
    if (project && project->PrePostRoutine == name
        && !ConfirmYesNo(QStringLiteral("Selected routine is pre-post routine of current project.\r\nDeleting will "
                                        "remove it from project and reset pre-post\r\nfield value. Proceed with delete?")))
        return;
    if (project && project->HookRoutine == name
        && !ConfirmYesNo(QStringLiteral("Selected routine is hook routine of current project.\r\nDeleting will remove "
                                        "it from project and reset hook\r\nfield value. Proceed with delete?")))
        return;
    if (!ConfirmYesNo(QStringLiteral("Are you sure you want to remove routine \"%1\"?").arg(name)))
        return;
    QString error;
    // On failure the list, the project and the tab stay as they are.
    if (!FStore.DeleteRoutine(name, error)) {
        userPrompts()->message(error, mtCustom, TMsgDlgButtons(mbOK), QString());
        return;
    }
    // takeItem ends the list's ownership, so the item has to be deleted here.
    delete FList->takeItem(FList->row(item));
    if (project) {
        if (project->RemoveRoutine(name) >= 0)
            project->Modified = true;
        if (project->PrePostRoutine == name)
            project->PrePostRoutine.clear();
        if (project->HookRoutine == name)
            project->HookRoutine.clear();
    }
    // The routine is gone, so its tab closes without asking about unsaved changes.
    if (const int tab = TabIndexOf(name); tab >= 0)
        closeTab(tab, false);
}

void TRoutineWorkspace::AddSelectedToProject()
{
    QListWidgetItem *item = FList->currentItem();
    if (!item || !CurrentProject())
        return;
    // Only the four kinds belong in a project's routines and includes.
    if (RoutineObjectKind(item->text()) == okUnknown)
        return;
    FWorkbench.ProjectWorkspace().AddSourceToProject(TProjectSourceKind::Routine, item->text(), QString());
}

bool TRoutineWorkspace::SaveActiveAs(const QString &chosen)
{
    const int index = FTabs->currentIndex();
    TCodeEditor *editor = TabEditor(index);
    if (!editor)
        return false;
    const QString source = TabName(index);
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    const QString target = dot < 0 ? chosen : chosen.left(dot) + chosen.mid(dot).toUpper();
    // CopyRoutine refuses equal names, so saving under the same name takes the ordinary way.
    if (target == source)
        return SaveRoutineToServer();
    if (!TRoutineStore::IsValidRoutineName(target)) {
        InfoMessage(QStringLiteral("\"%1\" is not a valid routine name.").arg(target));
        return false;
    }
    const quint8 kind = RoutineObjectKind(target);
    // The save dialog asked before an existing routine is written over.
    const bool replace = TRoutineStore::RoutineExists(FWorkbench.Server().Connection(), target);
    if (!FLifecycle.FireObjectEvent(oePreSave, target, kind))
        return false;
    // The copy gets the editor's text with its unsaved edits; the source on the server is left
    // alone.
    const QStringList lines = editor->Lines();
    QString error;
    const bool copied = FStore.CopyRoutine(source, target, false, error, &lines, replace);
    // Fired whether or not the copy succeeded, so each accepted oePreSave gets its counterpart.
    FLifecycle.FireObjectEvent(oePostSave, target, kind);
    if (!copied) {
        if (!error.isEmpty())
            userPrompts()->message(error, mtCustom, TMsgDlgButtons(mbOK), QString());
        return false;
    }
    // A tab still showing the target's earlier text goes now; otherwise OpenRoutineTab below would
    // find it and might ask about its changes.
    if (const int stale = TabIndexOf(target); stale >= 0)
        closeTab(stale, false);
    // Earlier entries go before the new one is added, so the name stands in the list once.
    for (int i = FList->count() - 1; i >= 0; --i) {
        if (FList->item(i)->text() == target)
            delete FList->takeItem(i);
    }
    QListWidgetItem *item = AddRoutineListItem(target);
    FList->setCurrentItem(item);
    FList->scrollToItem(item);
    OpenRoutineTab(target, true);
    return true;
}

// ---- Life cycle client -------------------------------------------------------------------------------

bool TRoutineWorkspace::CurrentObject(QString &name, quint8 &kind)
{
    name.clear();
    kind = okUnknown;
    // Both a selected list item and an open tab are needed; without them the answer is still true,
    // with an empty name and okUnknown.
    if (FList->currentItem() && FTabs->currentIndex() >= 0) {
        name = TabName(FTabs->currentIndex());
        kind = RoutineObjectKind(name);
    }
    return true;
}

// Replaces the tab's text with the server's without asking, so unsaved edits are lost. With the
// tag back at 0, the next edit fires oePostModify again.
void TRoutineWorkspace::ReloadObject(const QString &name, quint8)
{
    const int index = TabIndexOf(name);
    TCodeEditor *editor = TabEditor(index);
    if (!editor)
        return;
    QStringList lines;
    const TCodeEditor::TQuietChanges quiet(editor);
    editor->SetLines({});
    LoadRoutineText(name, lines);
    editor->SetLines(lines);
    SetSheetTag(editor, 0);
    SetModifiedMark(index, false);
}

// Also runs when a closing tab makes another one current or leaves none.
void TRoutineWorkspace::currentTabChanged()
{
    FLifecycle.UpdateLockState();
    FWorkbench.UpdatePageState();
    Q_EMIT LabelsMayHaveChanged();
}
