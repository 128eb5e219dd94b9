// The class pages: construction and installation, the apply cycle (fill, change, write back,
// overrides of inherited members), the keyword lists of the server version, the remembered
// texts that keep unchanged fields as they were, and the dialogs' view of the class cache.

#include "ide/classpages/classpages.h"

#include "ide/classeditor/duallistdialog.h"
#include "ide/classeditor/hourglass.h"

#include "core/errors.h"
#include "core/finally.h"
#include "core/prompts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace classpages_p {
namespace {

// The kind's "already exists" message.
QString clashMessage(int kind)
{
    // Queries have no case of their own and fall to the default, so a new member kind would get
    // the query message until it has a case here.
    switch (kind) {
    case NodeKind::Property: return QStringLiteral("Property with the same name already exists!");
    case NodeKind::Method: return QStringLiteral("Method with the same name already exists!");
    case NodeKind::Parameter: return QStringLiteral("Parameter with the same name already exists!");
    default: return QStringLiteral("Query with the same name already exists!");
    }
}

// Adds and does not remove, so it can run again on a filled list: items already there keep their
// position and their tick. The text is the item's identity, matched exactly by setCheck, check and
// checkChanged.
void addMissing(QListWidget *list, const QStringList &items)
{
    for (const QString &text : items) {
        if (list->findItems(text, Qt::MatchExactly).isEmpty()) {
            // Passing the list to the constructor already appends the item. Setting the flags and
            // the tick afterwards makes the list report item changes, which is why
            // FillKeywordLists runs with FFilling set.
            auto *item = new QListWidgetItem(text, list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
}

void fitToItems(QListWidget *list)
{
    // Fixes the height so that all rows show without scrolling. Five rows of 16 pixels with a
    // frame of 1 give 5 * 16 + 2 * 1 + 5 = 87. An empty list has no row to measure, so 16 stands
    // in, and the count of zero leaves just the frame and the margin.
    const int rowHeight = list->count() > 0 ? list->sizeHintForRow(0) : 16;
    list->setFixedHeight(list->count() * rowHeight + 2 * list->frameWidth() + 5);
}

// The class's own copy of an ancestor's member; its name is set by the page write.
template <typename T, typename Copy>
T *ownCopy(const T &ancestor, T *own, Copy copy)
{
    // The name is cleared after the copy, so no name brought over from the ancestor survives. The
    // returned pointer is the record passed in, which lets the caller store it straight in the
    // node.
    copy(ancestor, *own);
    own->Name.clear();
    return own;
}

} // namespace
} // namespace classpages_p

QString MemberClipboardFormat()
{
    return QStringLiteral("KorvelDeveloperClipboardFormat");
}

// Judges the part after the last dot; without a dot, lastIndexOf gives -1 and mid(0) takes the
// whole name. That part needs 1 to 127 characters, an ASCII letter or % first, then ASCII letters
// and digits. "User.%Doc1" passes on "%Doc1", "User.1Doc" fails on its digit, and "User." fails
// because nothing follows the dot.
bool IsValidClassName(const QString &name)
{
    const QString part = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    if (part.isEmpty() || part.size() >= 128)
        return false;
    const auto letter = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    };
    if (!letter(part.at(0)) && part.at(0) != QLatin1Char('%'))
        return false;
    for (qsizetype i = 1; i < part.size(); ++i) {
        const QChar c = part.at(i);
        if (!letter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    }
    return true;
}

// Tries the numbers 1 to 1000 in turn: with "Item%d" and Item1 taken, the result is "Item2". If
// all are taken the result is an empty string, which callers have to handle. The format is copied
// in each round because replace() changes the string it is called on.
QString FirstFreeName(const QString &format, const std::function<bool(const QString &)> &taken)
{
    for (int i = 1; i <= 1000; ++i) {
        const QString name = QString(format).replace(QStringLiteral("%d"), QString::number(i));
        if (!taken(name))
            return name;
    }
    return QString();
}

// Only stores the workspace, by reference, so the workspace must outlive the pages. The controls
// do not exist until Install has run.
TClassEditorPages::TClassEditorPages(TClassWorkspace &workspace, QObject *parent)
    : QObject(parent), FWorkspace(workspace)
{
    setObjectName(QStringLiteral("ClassEditorPages"));
}

TClassEditorPages::~TClassEditorPages()
{
    // Withdraws the registration only if it is still this object's own, so destroying old pages
    // does not unregister others that were installed since.
    if (&FWorkspace.EditorPages() == this)
        FWorkspace.SetEditorPages(nullptr);
}

// Builds the sheets first, then connects the commands, and registers with the workspace last, when
// the controls its calls need exist. ClassChecks is still without items afterwards;
// FillKeywordLists has to follow before a node is shown.
void TClassEditorPages::Install()
{
    IWorkbench &wb = Workbench();
    // Pairs each sheet name with the method that builds its content. The names are lookup keys for
    // the workbench, so they must match its sheets exactly.
    const struct {
        const char *sheet;
        QWidget *(TClassEditorPages::*build)();
    } sheets[] = {
        {"tsClass", &TClassEditorPages::buildClassBasic},
        {"ClassSQLSheet", &TClassEditorPages::buildClassSQL},
        {"shStorage", &TClassEditorPages::buildStorage},
        {"tsClassIndex", &TClassEditorPages::buildIndexSheet},
        {"tsClassForeignKeys", &TClassEditorPages::buildForeignKeySheet},
        {"tsProjections", &TClassEditorPages::buildProjectionSheet},
        {"tsProperty", &TClassEditorPages::buildPropertyBasic},
        {"PSQLSheet", &TClassEditorPages::buildPropertySQL},
        {"tsMethod", &TClassEditorPages::buildMethodBasic},
        {"tsMethodCode", &TClassEditorPages::buildMethodCode},
        {"tsParameter", &TClassEditorPages::buildParameter},
        {"tsQuery", &TClassEditorPages::buildQueryBasic},
        {"QTextSheet", &TClassEditorPages::buildQueryText},
    };
    for (const auto &sheet : sheets)
        wb.SetSheetWidget(QString::fromLatin1(sheet.sheet), (this->*sheet.build)());
    wb.SetSheetWidget(QStringLiteral("PropsSheet"), buildFolderList(PropsView, "PropsView", NodeKind::Property));
    wb.SetSheetWidget(QStringLiteral("MethodsSheet"), buildFolderList(MethodsView, "MethodsView", NodeKind::Method));
    wb.SetSheetWidget(QStringLiteral("b"), buildFolderList(ParamView, "ParamView", NodeKind::Parameter));
    wb.SetSheetWidget(QStringLiteral("QueriesSheet"), buildFolderList(QueryView, "QueryView", NodeKind::Query));

    // A command that cannot be carried out says why; nothing escapes into the event loop.
    const auto handler = [&wb](const char *name, std::function<void()> run) {
        // The stored function owns its command by move and holds no reference to the local lambda
        // around it, which is gone once Install returns. wb is used only while registering.
        wb.SetCommandHandler(QString::fromLatin1(name), [run = std::move(run)] {
            try {
                run();
            } catch (const KorvelError &e) {
                userPrompts()->message(e.message(), mtError, mbOK, QString());
            }
        });
    };
    handler("miNewPropertyClick", [this] { NewMemberCommand(NodeKind::Property); });
    handler("miNewMethodClick", [this] { NewMemberCommand(NodeKind::Method); });
    handler("miNewParameterClick", [this] { NewMemberCommand(NodeKind::Parameter); });
    handler("miNewQueryClick", [this] { NewMemberCommand(NodeKind::Query); });
    handler("mmiNewIndexClick",
            [this] { ClassMenuNew(QStringLiteral("tsClassIndex"), false, &TClassEditorPages::NewIndex); });
    handler("mmiNewForeignKeyClick",
            [this] { ClassMenuNew(QStringLiteral("tsClassForeignKeys"), true, &TClassEditorPages::NewForeignKey); });
    handler("mmiNewSQLTriggerClick",
            [this] { ClassMenuNew(QStringLiteral("ClassSQLSheet"), true, &TClassEditorPages::NewTrigger); });
    handler("mmiNewProjectionClick",
            [this] { ClassMenuNew(QStringLiteral("tsClass"), true, &TClassEditorPages::NewProjection); });
    handler("miNewQueryWizardClick", [this] { QueryWizard(); });
    handler("miUndoClick", [this] { Undo(); });
    wb.RegisterClipboardTarget(FWorkspace.ClassTree, [this](TClipboardAction action) { ClipboardCommand(action); });
    FWorkspace.SetEditorPages(this);
}

// Wraps a method without parameters as a button. The catch is needed because Qt does not support
// exceptions thrown out of a slot; a KorvelError becomes a message box instead. Having the pages
// as the connection's context ends the connection when they are destroyed.
QToolButton *TClassEditorPages::button(QWidget *parent, const char *name, const QString &caption,
                                       void (TClassEditorPages::*run)())
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(b, &QToolButton::clicked, this, [this, run] {
        try {
            (this->*run)();
        } catch (const KorvelError &e) {
            userPrompts()->message(e.message(), mtError, mbOK, QString());
        }
    });
    return b;
}

// Routes the change signal of each supported control type to ValueChanged. A control of another
// type is silently left unconnected; the factory's code editors are connected in newCodeEditor
// instead.
void TClassEditorPages::watch(QWidget *control)
{
    const auto changed = [this] { ValueChanged(); };
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        connect(edit, &QLineEdit::textChanged, this, changed);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        connect(memo, &QPlainTextEdit::textChanged, this, changed);
    else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // Both signals are connected because typing in an editable combo changes the text without
        // the index, and two entries with equal text change the index without the text. One pick
        // may call ValueChanged twice, which just sets the same flag again.
        connect(combo, &QComboBox::currentTextChanged, this, changed);
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
    } else if (auto *box = qobject_cast<QCheckBox *>(control))
        connect(box, &QCheckBox::toggled, this, changed);
    else if (auto *list = qobject_cast<QListWidget *>(control))
        connect(list, &QListWidget::itemChanged, this, changed);
}

QWidget *TClassEditorPages::newCodeEditor(const char *name, const QString &language)
{
    // The factory hands out plain QWidget pointers, so text and read-only state are reached
    // through the factory and not through the widget. The editor has no parent until a layout
    // takes it.
    ICodeEditorFactory &factory = Workbench().CodeEditors();
    QWidget *editor = factory.CreateCodeEditor(language, nullptr);
    editor->setObjectName(QString::fromLatin1(name));
    // The editor lives in the main window's sheet and may outlast the pages.
    factory.OnTextChanged(editor, [self = QPointer<TClassEditorPages>(this)] {
        if (self)
            self->ValueChanged();
    });
    // Membership in FEditors is what marks a widget as a code editor. Without this entry textOf
    // would return an empty string for it and setText would not fill it.
    FEditors.append(editor);
    return editor;
}

// ---- Remembered texts ----------------------------------------------------------------------------

QString TClassEditorPages::textOf(QWidget *control) const
{
    // Tries the known control types in turn, then the registered code editors. Null or an unknown
    // control gives an empty string rather than an error, so a new control type must be added both
    // here and in setText.
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        return memo->toPlainText();
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    if (FEditors.contains(control))
        return Workbench().CodeEditors().Text(control);
    return QString();
}

// Fills a control and remembers the result in one step, so changed() is false right afterwards.
// Calling a control's own setText instead would make the new value look like a user's edit.
void TClassEditorPages::setText(QWidget *control, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setText(text);
        edit->setCursorPosition(0);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
        memo->setPlainText(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // The match is exact and case-sensitive; a value not in the list gives -1, and a fixed
        // combo then shows nothing.
        const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (combo->isEditable()) {
            // The index goes first because selecting one also replaces the edit text. Set the
            // other way round, a value missing from the list would be wiped by index -1.
            combo->setCurrentIndex(index);
            combo->setEditText(text);
        } else {
            combo->setCurrentIndex(index);
        }
    } else if (FEditors.contains(control)) {
        Workbench().CodeEditors().SetText(control, text);
    }
    // Remembers what the control gives back, not the text passed in. If a fixed combo gets a value
    // it does not list, it shows and remembers an empty string; the two agree, the field counts as
    // unchanged and the model keeps its value.
    remember(control);
}

void TClassEditorPages::remember(QWidget *control)
{
    FShown.insert(control, textOf(control));
}

QString TClassEditorPages::shown(QWidget *control) const
{
    return FShown.value(control);
}

// Compares texts instead of tracking keystrokes, so an edit that is typed and then taken back
// counts as unchanged. A control that was never filled counts as changed, so its content is
// written rather than dropped.
bool TClassEditorPages::changed(QWidget *control) const
{
    return !FShown.contains(control) || textOf(control) != FShown.value(control);
}

bool TClassEditorPages::hasItem(QListWidget *list, const QString &item) const
{
    return !list->findItems(item, Qt::MatchExactly).isEmpty();
}

// A keyword the list does not offer on this server version is skipped and not remembered. Callers
// can therefore set keywords without first checking that they exist.
void TClassEditorPages::setCheck(QListWidget *list, const QString &item, bool on)
{
    const QList<QListWidgetItem *> found = list->findItems(item, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    found.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    FShownChecks[list].insert(item, on);
}

// The fallback is returned when the list lacks the item. Passing the model's present value keeps a
// keyword that this server version does not show.
bool TClassEditorPages::check(QListWidget *list, const QString &item, bool fallback) const
{
    const QList<QListWidgetItem *> found = list->findItems(item, Qt::MatchExactly);
    return found.isEmpty() ? fallback : found.first()->checkState() == Qt::Checked;
}

// A missing item counts as unchanged, since the user had no way to set it. An item that exists but
// was not remembered counts as changed, as in changed(). For example, Hidden remembered as true
// and now unticked compares true with false, so it is written.
bool TClassEditorPages::checkChanged(QListWidget *list, const QString &item) const
{
    const QList<QListWidgetItem *> found = list->findItems(item, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    const auto shownChecks = FShownChecks.value(list);
    return !shownChecks.contains(item) || shownChecks.value(item) != (found.first()->checkState() == Qt::Checked);
}

// ---- The cycle -----------------------------------------------------------------------------------

void TClassEditorPages::ValueChanged()
{
    // Filling a page fires the same signals as typing. FFilling covers these pages' own filling,
    // the workspace flag also covers saving and updates begun elsewhere; without them, merely
    // showing a node would mark it as modified.
    if (FFilling || FWorkspace.UpdatingPages())
        return;
    // Nothing reaches the model here. The edits stay in the controls until ApplyNodePages writes
    // them.
    FPagesModified = true;
    Workbench().Status().SetStatusText(QStringLiteral("Ready"));
}

// Both guards go up before a control is touched, and TFinally lowers them even if a load throws.
// The workspace flag gets its earlier value back because this method may run while it is already
// set. A null node just clears FShownNode; the controls keep what they show.
void TClassEditorPages::ShowNodeInPages(TClassTreeNode *node)
{
    THourglass wait;
    FFilling = true;
    const bool updating = FWorkspace.UpdatingPages();
    FWorkspace.SetUpdatingPages(true);
    TFinally done([this, updating] {
        FFilling = false;
        FWorkspace.SetUpdatingPages(updating);
    });
    FShownNode = node;
    if (!node)
        return;
    switch (node->Kind()) {
    case NodeKind::Class: loadClassPage(node); break;
    case NodeKind::Property: loadPropertyPage(node->Data); break;
    case NodeKind::Method: loadMethodPage(node->Data); break;
    case NodeKind::Parameter: loadParameterPage(node->Data); break;
    case NodeKind::Query: loadQueryPage(node->Data); break;
    default:
        if (NodeKind::isFolder(node->Kind()))
            showFolderList(node);
        break;
    }
    // Reset while the guards are still up, so the freshly filled pages start out unmodified. A
    // load that throws does not get here, and the flag then keeps its former value.
    FPagesModified = false;
}

// Combines the state set through SetReadOnly with the object's lock, which is asked for anew on
// each call because it can change while the pages are open.
bool TClassEditorPages::readOnlyNow()
{
    return FReadOnly || Workbench().ObjectLifecycle().IsCurrentObjectLocked();
}

// Writes the shown pages into the model in a fixed order: refuse what may not change, give an
// inherited member its own record, save, record undo, refresh the tree and refill the pages. A
// node that is null or has no class is ignored without a message.
void TClassEditorPages::ApplyNodePages(TClassTreeNode *node)
{
    if (!node || !node->Class())
        return;
    // The System test below reads the stored flag, not the tick on the page. Ticking System is
    // therefore still saved by this apply, and it is the next one that is refused.
    TCacheClass *cls = node->Class();
    // A class that may not be changed keeps its definition; the user learns why the edits were
    // not taken, and they stay on the pages.
    if (cls->System)
        throw EDravexUserError(
            QStringLiteral("Class \"%1\" is a system class; changes to it are not applied.").arg(cls->ClassName()));
    if (readOnlyNow())
        throw EDravexUserError(
            QStringLiteral("Class \"%1\" is read-only; changes to it are not applied.").arg(cls->ClassName()));
    IObjectLifecycle &lifecycle = Workbench().ObjectLifecycle();
    // Time stamp checking is on only for the duration of the apply; TFinally switches it off again
    // on each way out, including a refused name.
    lifecycle.SetCheckingTimeStamps(true);
    TFinally checking([&lifecycle] { lifecycle.SetCheckingTimeStamps(false); });

    const int kind = node->Kind();
    TClassNodeData &data = node->Data;
    if (kind == NodeKind::Class) {
        saveClassPage(node);
    } else if (NodeKind::isMember(kind)) {
        // An inherited member becomes the class's own: a copy of the ancestor's record that the
        // pages' edits then go into. The ancestor's record is never written.
        const bool overriding = data.Inherited;
        // From the end of this block on, data.Member points to the class's own record, so the save
        // and undo steps below need not tell an override from an own member when they fetch it.
        if (overriding) {
            const QString name = MemberName(data.Member);
            const QString edited = kind == NodeKind::Property  ? PNameEdit->text()
                                   : kind == NodeKind::Method  ? MNameEdit->text()
                                   : kind == NodeKind::Parameter ? ParamNameEdit->text()
                                                                 : QNameEdit->text();
            // Keeping the ancestor's name is what makes an override, so that case skips the test.
            // With an inherited "Name", leaving it overrides the member, while typing "Title"
            // requires that no "Title" is found.
            if (edited != name) {
                // A new name would be a new member, not an override; it is checked like one.
                bool clash = false;
                switch (kind) {
                case NodeKind::Property: clash = FWorkspace.Cache().FindProperty(*cls, edited); break;
                case NodeKind::Method: clash = FWorkspace.Cache().FindMethod(*cls, edited); break;
                case NodeKind::Parameter: clash = cls->FindParameter(edited); break;
                default: clash = cls->FindQuery(edited); break;
                }
                if (clash)
                    throw EDravexUserError(classpages_p::clashMessage(kind));
            }
            // The clash test has to come first, because each case adds a record to the class and a
            // refusal after that would leave it there without a name. The right side is evaluated
            // completely before data.Member is replaced, so the ancestor can still be read through
            // the node.
            switch (kind) {
            case NodeKind::Property:
                data.Member =
                    classpages_p::ownCopy(*NodeProperty(data), cls->AddProperty(QString()), CopyPropertyRecord);
                break;
            case NodeKind::Method:
                data.Member = classpages_p::ownCopy(*NodeMethod(data), cls->AddMethod(QString()), CopyMethodRecord);
                break;
            case NodeKind::Parameter:
                data.Member =
                    classpages_p::ownCopy(*NodeParameter(data), cls->AddParameter(QString()), CopyParameterRecord);
                break;
            default:
                data.Member = classpages_p::ownCopy(*NodeQuery(data), cls->AddQuery(QString()), CopyQueryRecord);
                break;
            }
            // The override starts as a copy of the ancestor's member, which the controls were
            // filled from: what the user did not touch stays as the ancestor has it.
        }
        // The override's one undo entry is its addition (written after the page write).
        FRecordUndo = !overriding;
        // Recording is switched on again even if a save throws; otherwise later edits would leave
        // no undo entries.
        TFinally recording([this] { FRecordUndo = true; });
        switch (kind) {
        case NodeKind::Property: savePropertyPage(*cls, *NodeProperty(data)); break;
        case NodeKind::Method: saveMethodPage(*cls, *NodeMethod(data)); break;
        case NodeKind::Parameter: saveParameterPage(*cls, *NodeParameter(data)); break;
        default: saveQueryPage(*cls, *NodeQuery(data)); break;
        }
        // Pushed after the save, so that the entry is made from the record with its final name and
        // values and not from the nameless copy.
        if (overriding) {
            switch (kind) {
            case NodeKind::Property: cls->Undo().Push(uaAdded, *NodeProperty(data)); break;
            case NodeKind::Method: cls->Undo().Push(uaAdded, *NodeMethod(data)); break;
            case NodeKind::Parameter: cls->Undo().Push(uaAdded, *NodeParameter(data)); break;
            default: cls->Undo().Push(uaAdded, *NodeQuery(data)); break;
            }
        }
        // Own members pass here too, with no change to their Inherited flag. For an override this
        // ends the special case: the next apply edits the record in place and records an ordinary
        // change.
        FWorkspace.ClassTree->SetNodeImage(node, NodeImage::Member);
        data.Inherited = false;
    }
    FWorkspace.SelectCurrentClass(node);
    FWorkspace.MarkClassModified(node->classNode(), true);
    // The caption is read from the node's data after the save, so a renamed member or class shows
    // its new name.
    node->setText(0, NodeName(data));
    // The refill below also renews the remembered texts. Without it the next apply would compare
    // with the texts from before this save and take saved fields for new edits.
    FPagesModified = false;
    // What the controls show now is what the model holds.
    ShowNodeInPages(node);
}

// Locks the text controls and code editors. Combos and check lists stay usable, and edits made
// there are turned away when ApplyNodePages checks readOnlyNow.
void TClassEditorPages::SetReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    for (QWidget *editor : std::as_const(FEditors))
        Workbench().CodeEditors().SetReadOnly(editor, readOnly);
    // A generic lambda because QLineEdit and QPlainTextEdit have no common base class with
    // setReadOnly. Null controls are skipped, so the method can run before the sheets are built.
    const auto apply = [readOnly](auto *control) {
        if (control)
            control->setReadOnly(readOnly);
    };
    // edTimeCreated and edTimeChanged are left out on purpose: they are always read-only, and
    // SetReadOnly(false) would open them for typing.
    for (QLineEdit *edit : {CNameEdit, SuperEdit, CodeIncEdit, GenIncEdit, CompileAfterEdit, edImport, edtTableName,
                            edtTableOwner, edtRecordName, edtClassSQLRoutinePrefix, PNameEdit, InitValueEdit,
                            edPropSequenceNumber, edtSQLFieldName, edtColumnNumber, edtSQLListDelimiter,
                            edtSQLComputeOnChange, MNameEdit, ParamsEdit, edtSQLName, edtGenerateAfter, edtPlaceAfter,
                            edClientName, edPublicList, edSequenceNumber, ParamNameEdit, ValueEdit,
                            edtParamConstraint, edParamSequenceNumber, QNameEdit, QParamsEdit, IDColumnEdit,
                            RowSpecEdit, SQLViewEdit, edtQuerySQLName})
        apply(edit);
    for (QPlainTextEdit *memo : {CDescriptionMemo, DescriptionMemo, MDescriptionMemo, ParamDMemo, QDescription})
        apply(memo);
}

// ---- Keyword lists --------------------------------------------------------------------------------

void TClassEditorPages::FillKeywordLists()
{
    // Needs the built sheets and has to run before a node is loaded, since setCheck passes over
    // items that are missing. Two version scales are used: apiVersion() is compared with numbers
    // such as 42 and 50, serverVersion() with numbers such as 3 and 5.
    const int api = apiVersion();
    const bool api42 = api >= 42;
    const bool major5 = serverVersion() >= 5;
    for (QWidget *panel : {Panel11, pnlLanguagePlace, Panel25, Panel19, Panel32, Panel20, Panel26, Panel15}) {
        if (panel)
            panel->setVisible(api42);
    }
    if (ProjectionGroup)
        ProjectionGroup->setFixedHeight(api42 ? 110 : 82);
    if (edtQuerySQLName)
        edtQuerySQLName->setVisible(api42);
    if (RelationshipGroup)
        RelationshipGroup->setVisible(serverVersion() > 3);

    // Clearing and filling combos and lists raises change signals; the guard keeps them from
    // marking the pages as modified.
    FFilling = true;
    TFinally done([this] { FFilling = false; });
    // The order is a contract with saveClassPage, which turns the index into flags. View comes
    // last so that its absence before API version 42 does not shift the others.
    rgClassType->clear();
    rgClassType->addItems({QStringLiteral("none"), QStringLiteral("serial"), QStringLiteral("persistent"),
                           QStringLiteral("datatype")});
    if (api42)
        rgClassType->addItem(QStringLiteral("view"));

    using classpages_p::addMissing;
    // The texts must equal those used when loading and saving, letter for letter. An item spelt
    // differently would appear in the list but would neither show nor store its keyword.
    addMissing(ClassChecks, {QStringLiteral("Abstract"), QStringLiteral("Datatype"), QStringLiteral("Final"),
                             QStringLiteral("System"), QStringLiteral("Hidden")});
    addMissing(ChracteristicsLB, {QStringLiteral("Private"), QStringLiteral("Calculated"), QStringLiteral("Required"),
                                  QStringLiteral("Final"), QStringLiteral("Multi Dimensional"),
                                  QStringLiteral("Transient")});
    addMissing(ChecksLB, {QStringLiteral("Private"), QStringLiteral("Final"), QStringLiteral("Class Method"),
                          QStringLiteral("SQL Stored Procedure")});
    if (api42) {
        addMissing(ClassChecks,
                   {QStringLiteral("Dynamic"), QStringLiteral("No Context"), QStringLiteral("Procedure Block")});
        addMissing(ChracteristicsLB, {QStringLiteral("Not Inheritable")});
        addMissing(ChecksLB, {QStringLiteral("Not For Property"), QStringLiteral("Not Inheritable"),
                              QStringLiteral("Web Method"), QStringLiteral("Abstract Method"),
                              QStringLiteral("Procedure Block"), QStringLiteral("Server Only")});
    }
    if (major5)
        addMissing(ChracteristicsLB, {QStringLiteral("ReadOnly")});
    // Unlike the check lists, this combo is emptied and rebuilt, so a mode that the server version
    // lacks does not linger from an earlier call.
    CodeModeCB->clear();
    CodeModeCB->addItems({QStringLiteral("code"), QStringLiteral("expression"), QStringLiteral("call"),
                          QStringLiteral("generator")});
    if (major5)
        CodeModeCB->addItem(QStringLiteral("objectgenerator"));
    // Comes after all additions, because the height is worked out from the number of items.
    for (QListWidget *list : {ClassChecks, ChracteristicsLB, ChecksLB})
        classpages_p::fitToItems(list);
}

// ---- The dialogs' view of the cache -----------------------------------------------------------------

TCacheClass *TClassEditorPages::FindClass(const QString &className)
{
    return FWorkspace.Cache().FindClass(className);
}

// This and the similar lists below differ only in the member type given to the cache's template;
// includeOwn is passed through unchanged.
QList<TCacheProperty *> TClassEditorPages::ListClassProperties(const QString &className, bool includeOwn)
{
    return FWorkspace.Cache().ListClassMembers<TCacheProperty>(className, includeOwn);
}

QList<TCacheQuery *> TClassEditorPages::ListClassQueries(const QString &className, bool includeOwn)
{
    return FWorkspace.Cache().ListClassMembers<TCacheQuery>(className, includeOwn);
}

QList<TCacheParameter *> TClassEditorPages::ListClassParameters(const QString &className, bool includeOwn)
{
    return FWorkspace.Cache().ListClassMembers<TCacheParameter>(className, includeOwn);
}

QList<TCacheIndex *> TClassEditorPages::ListClassIndices(const QString &className, bool includeOwn)
{
    return FWorkspace.Cache().ListClassMembers<TCacheIndex>(className, includeOwn);
}

QList<TForeignKey *> TClassEditorPages::ListClassForeignKeys(const QString &className, bool includeOwn)
{
    return FWorkspace.Cache().ListClassMembers<TForeignKey>(className, includeOwn);
}

QStringList TClassEditorPages::ClassNames()
{
    return FWorkspace.Cache().ClassNames();
}

// Returns the API version, not serverVersion(), so dialogs must compare it with numbers on the
// scale of 42 and 50.
int TClassEditorPages::ServerVersionNumber()
{
    return apiVersion();
}

// If OnDialog is set it replaces the modal loop: it receives the dialog and is expected to finish
// it with accept() or reject(). A new QDialog's result is Rejected, so a hook that does neither
// counts as cancelling.
bool TClassEditorPages::RunDialog(QDialog &dialog)
{
    if (OnDialog) {
        OnDialog(&dialog);
        return dialog.result() == QDialog::Accepted;
    }
    return dialog.exec() == QDialog::Accepted;
}

// The same hook as in RunDialog, but without it the dialog runs through its own Execute() instead
// of exec().
bool TClassEditorPages::RunDualList(TDualListDialog &dialog)
{
    if (OnDialog) {
        OnDialog(&dialog);
        return dialog.result() == QDialog::Accepted;
    }
    return dialog.Execute();
}

// Unlike ValueChanged, this does not look at the filling guards and marks the class in the
// workspace at once, without waiting for an apply. It must therefore not be called while pages are
// merely being filled.
void TClassEditorPages::classModified()
{
    FPagesModified = true;
    FWorkspace.MarkClassModified(currentClassNode(), true);
}
