// The main window's commands: the declared table turned into menus, toolbars and actions, the
// command state by browser tab, the routers that send generic commands to the workspace that
// owns the current item, Run, Reconnect, help and the about box.

#include "ide/shell/aboutform.h"
#include "ide/shell/commandtable.h"
#include "ide/shell/launcher.h"
#include "ide/shell/mainform.h"
#include "ide/shell/outputpane.h"
#include "ide/shell/statuspanels.h"
#include "ide/workbench/filtercontrol.h"

#include "core/errors.h"
#include "core/finally.h"
#include "core/gui/guihelpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/vregistry.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/interchange/project.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace mainformcommands_p {
namespace {

// Turns the image number of a declared command into one of the style's standard icons, so 6 gives
// the play picture. Numbers above 7 fall to the default; a negative number does not get here,
// because buildCommands tests for it first.
QStyle::StandardPixmap toolbarPicture(int image)
{
    switch (image) {
    case 0: return QStyle::SP_DialogSaveButton;
    case 1: return QStyle::SP_DirOpenIcon;
    case 2: return QStyle::SP_DialogApplyButton;
    case 3: return QStyle::SP_FileIcon;
    case 4: return QStyle::SP_TrashIcon;
    case 5: return QStyle::SP_FileDialogInfoView;
    case 6: return QStyle::SP_MediaPlay;
    case 7: return QStyle::SP_DriveFDIcon;
    default: return QStyle::SP_CustomBase;
    }
}

} // namespace
} // namespace mainformcommands_p

// ---- Building ---------------------------------------------------------------------------------------

void TMainForm::buildCommands()
{
    // Menus come before commands, because each command with a menu looks it up in FMenus. A
    // submenu's parent must stand earlier in the table than the submenu: the lookup result is used
    // at once, and a missing parent would be a null pointer.
    for (const TMenuDecl &decl : MenuTable()) {
        const QString name = QString::fromLatin1(decl.name);
        QMenu *menu = nullptr;
        const QString caption = QString::fromLatin1(decl.caption);
        // The test reads the first character, so "no parent" is written as an empty string, not as
        // a null pointer. Such a menu goes on the menu bar. The shortcut and menu fields of the
        // commands below follow the same convention.
        if (*decl.parent)
            menu = FMenus.value(QString::fromLatin1(decl.parent))->addMenu(caption);
        else
            menu = menuBar()->addMenu(caption);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        menu->menuAction()->setStatusTip(LongHint(QString::fromLatin1(decl.hint)));
        // eventFilter reads this property when F1 is pressed while a submenu's entry is
        // highlighted in its parent menu, since the highlighted action is then this menuAction.
        menu->menuAction()->setProperty("helpContext", decl.helpContext);
        menu->setToolTipsVisible(false);
        // An open menu takes the key presses itself, so the F1 shortcut made at the end of this
        // method does not serve it. The filter answers F1 there instead.
        menu->installEventFilter(this);
        FMenus.insert(name, menu);
    }
    for (const TCommandDecl &decl : CommandTable()) {
        const QString name = QString::fromLatin1(decl.name);
        auto *action = new QAction(QString::fromLatin1(decl.caption), this);
        action->setObjectName(name);
        if (*decl.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(decl.shortcut)));
        const QString hint = QString::fromLatin1(decl.hint);
        action->setStatusTip(LongHint(hint));
        // An action without a tooltip of its own shows its caption, so a hint with no short part
        // leaves that default in place.
        if (!ShortHint(hint).isEmpty())
            action->setToolTip(ShortHint(hint));
        action->setProperty("hint", hint);
        action->setProperty("helpContext", decl.helpContext);
        action->setCheckable(decl.flags & cfCheckable);
        action->setVisible(!(decl.flags & cfHidden));
        // A negative image number means the command has no icon.
        if (decl.image >= 0)
            action->setIcon(style()->standardIcon(mainformcommands_p::toolbarPicture(decl.image)));
        if (*decl.menu) {
            QMenu *menu = FMenus.value(QString::fromLatin1(decl.menu));
            // The line goes in before the action, so the flag separates a command from the ones
            // above it. For a command without a menu the flag has no effect.
            if (decl.flags & cfSeparator)
                menu->addSeparator();
            menu->addAction(action);
        } else {
            addAction(action); // tool buttons' short cuts work without a menu
        }
        // Only the handler's name is bound here; the function is looked up each time the command
        // fires. Workspaces can therefore register after the menus are built, and an editor sheet
        // can put its own handler in front of the general one.
        const QString handler = CommandHandlerName(decl);
        connect(action, &QAction::triggered, this, [this, handler] { runHandler(handler); });
        FActions.insert(name, action);
    }

    // The shell's own handlers; services add theirs by the same names.
    const struct {
        const char *name;
        void (TMainForm::*method)();
    } own[] = {
        {"miCopyClick", &TMainForm::miCopyClick},
        {"miCutClick", &TMainForm::miCutClick},
        {"miPasteClick", &TMainForm::miPasteClick},
        {"miApplyChangesClick", &TMainForm::miApplyChangesClick},
        {"tbSaveAllClick", &TMainForm::tbSaveAllClick},
        {"miSaveAsClick", &TMainForm::miSaveAsClick},
        {"tbRunClick", &TMainForm::tbRunClick},
        {"miEventLogClick", &TMainForm::miEventLogClick},
        {"miReconnectClick", &TMainForm::miReconnectClick},
        {"miExitClick", &TMainForm::miExitClick},
        {"miAboutClick", &TMainForm::miAboutClick},
        {"miContentsClick", &TMainForm::miContentsClick},
        {"miOutputWindowClick", &TMainForm::miOutputWindowClick},
        {"miMainToolbarClick", &TMainForm::miMainToolbarClick},
        {"miComponentPaletteToolbarClick", &TMainForm::miComponentPaletteToolbarClick},
        {"Navigation1Click", &TMainForm::Navigation1Click},
        {"tbSaveClick", &TMainForm::tbSaveClick},
        {"tbCompileClick", &TMainForm::tbCompileClick},
        {"tbDeleteClick", &TMainForm::tbDeleteClick},
        {"tbNewClick", &TMainForm::tbNewClick},
        {"miRefreshClassClick", &TMainForm::miRefreshClassClick},
        {"miRefreshAllClick", &TMainForm::miRefreshAllClick},
    };
    // The member pointer is copied into the lambda, because the table is local to this method and
    // gone by the time a command fires.
    for (const auto &entry : own)
        FHandlers.insert(QString::fromLatin1(entry.name), [this, method = entry.method] { (this->*method)(); });
    const struct {
        const char *name;
        TBrowserTab tab;
    } views[] = {{"Project1Click", TBrowserTab::Project},
                 {"Classes1Click", TBrowserTab::Classes},
                 {"Routines1Click", TBrowserTab::Routines},
                 {"Globals1Click", TBrowserTab::Globals},
                 {"CSPfiles1Click", TBrowserTab::CSP}};
    // These handlers only switch the browser tab. Which View command is ticked is worked out from
    // the tab in UpdateCommandState.
    for (const auto &view : views)
        FHandlers.insert(QString::fromLatin1(view.name), [this, tab = view.tab] { SetCurrentBrowserTab(tab); });

    // Help outside the menus: only the focused widget's own helpContext counts, not that of its
    // parents. With no focus or no such property the context is 0, which opens the contents page.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] {
        const QWidget *focus = QApplication::focusWidget();
        OpenHelpContext(focus ? focus->property("helpContext").toInt() : 0);
    });
}

// Needs buildCommands to have run, since the main toolbar's buttons are the same actions as the
// menu entries and so share their enabled and checked state. The navigation toolbar holds widgets
// of its own, which SetNavigationEnabled and UpdateCommandState control.
void TMainForm::buildToolbars()
{
    tlbMain = new QToolBar(QStringLiteral("Main"), this);
    tlbMain->setObjectName(QStringLiteral("tlbMain"));
    tlbMain->setIconSize(QSize(20, 20));
    for (const QString &item : MainToolbarItems()) {
        if (item == QLatin1String("-"))
            tlbMain->addSeparator();
        else
            tlbMain->addAction(Command(item));
    }
    // Closing the toolbar is unticking View > Toolbars > Main.
    connect(tlbMain, &QToolBar::visibilityChanged, this, [this](bool visible) {
        // The signal also comes when the whole window is hidden or minimised, which must not count
        // as closing the toolbar. The tick is tested because miMainToolbarClick hides the bar with
        // the tick already off; without that test the command would fire again and turn it back
        // on. trigger() unticks the command and runs that handler, which stores the setting.
        if (!visible && isVisible() && !isMinimized() && Command(QStringLiteral("miMainToolbar"))->isChecked())
            Command(QStringLiteral("miMainToolbar"))->trigger();
    });
    addToolBar(Qt::TopToolBarArea, tlbMain);

    tlbNavigation = new QToolBar(QStringLiteral("Navigation"), this);
    tlbNavigation->setObjectName(QStringLiteral("tlbNavigation"));
    cbLabelsList = new QComboBox(tlbNavigation);
    cbLabelsList->setObjectName(QStringLiteral("cbLabelsList"));
    cbLabelsList->setEditable(true);
    cbLabelsList->setFixedWidth(161);
    cbLabelsList->setToolTip(QStringLiteral("Go to"));
    cbLabelsList->setMaxVisibleItems(8);
    tbViewOther = new QToolButton(tlbNavigation);
    tbViewOther->setObjectName(QStringLiteral("tbViewOther"));
    tbViewOther->setToolTip(QStringLiteral("View 'Other'"));
    tbViewOther->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btJumpNextBrance = new QToolButton(tlbNavigation);
    btJumpNextBrance->setObjectName(QStringLiteral("btJumpNextBrance"));
    btJumpNextBrance->setToolTip(QStringLiteral("Jump to matching brace/parenthesis"));
    btJumpNextBrance->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    tlbNavigation->addWidget(cbLabelsList);
    tlbNavigation->addWidget(tbViewOther);
    tlbNavigation->addWidget(btJumpNextBrance);
    addToolBar(Qt::TopToolBarArea, tlbNavigation);
}

// The single way from a command name to its code. A handler registered for the sheet shown wins
// over the general one: on tsDesign, "tbNewClick" is first looked up as "tsDesign/tbNewClick",
// then as plain "tbNewClick". A name found in neither table does nothing, and the routers below
// count on that for items without a command.
void TMainForm::runHandler(const QString &handlerName)
{
    const auto page = FPageHandlers.constFind(CurrentEditorSheet() + QLatin1Char('/') + handlerName);
    // The second test asks whether the stored function is set. Calling an empty std::function
    // throws, so an empty page entry falls through to the general handler.
    if (page != FPageHandlers.cend() && *page) {
        (*page)();
        return;
    }
    const auto handler = FHandlers.constFind(handlerName);
    if (handler != FHandlers.cend() && *handler)
        (*handler)();
}

// ---- Command state ----------------------------------------------------------------------------------

void TMainForm::DisableAllCommands()
{
    // The list may name commands that have no action, hence the null test here and in the loops
    // below.
    for (const QString &name : DisabledByDefaultCommands()) {
        if (QAction *action = Command(name))
            action->setEnabled(false);
    }
}

// Works in three passes, the later overruling the earlier: everything off by default, then the
// managed commands as the context allows, then those the class workspace rules out. A command that
// is off by default and not among the managed ones stays off until other code enables it.
void TMainForm::UpdateCommandState()
{
    DisableAllCommands();
    TCommandContext context;
    context.tab = CurrentBrowserTab();
    // This asks whether the Design tab is offered at all, not whether it is the current one.
    context.designTabVisible = PC->isTabVisible(PC->indexOf(EditorSheet(QStringLiteral("tsDesign"))));
    context.projectOpen = FProject->CurrentProject() != nullptr;
    const QSet<QString> enabled = EnabledCommands(context);
    for (const QString &name : ManagedCommands()) {
        if (QAction *action = Command(name))
            action->setEnabled(enabled.contains(name));
    }
    // This pass can only take away: a command that the context enabled but the class workspace
    // lists here ends up disabled.
    for (const QString &name : FClasses->DisabledClassCommands()) {
        if (QAction *action = Command(name))
            action->setEnabled(false);
    }
    // Whether the navigation toolbar shows depends on its tick alone; whether its controls work
    // depends on the Routines tab.
    const bool navigation = Command(QStringLiteral("Navigation1"))->isChecked();
    tlbNavigation->setVisible(navigation);
    SetNavigationEnabled(context.tab == TBrowserTab::Routines);
    const QString ticked = ViewCommandOf(context.tab);
    // All five are set on each pass, so the earlier tick goes off as the new one comes on, and at
    // most one stays ticked.
    for (const char *view : {"Project1", "Classes1", "Routines1", "Globals1", "CSPfiles1"})
        Command(QString::fromLatin1(view))->setChecked(ticked == QLatin1String(view));
}

// The label list and the 'Other' button follow the browser tab; btJumpNextBrance is left as it is.
void TMainForm::SetNavigationEnabled(bool enabled)
{
    cbLabelsList->setEnabled(enabled);
    tbViewOther->setEnabled(enabled);
}

// Brings the palette, the Class menu, the commands and the output pane in line with the browser
// tab and editor sheet shown. It runs when either changes, and it recognises a sheet change by
// comparing with FLastSheet, so it may be called again without one.
void TMainForm::UpdatePageState()
{
    const QString sheet = CurrentEditorSheet();
    const bool design = sheet == QLatin1String("tsDesign");
    // Both conditions are needed: the palette has no use off the Design sheet, and there it still
    // obeys its View command.
    tlbPallete->setVisible(design && Command(QStringLiteral("miComponentPaletteToolbar"))->isChecked());
    const bool classes = CurrentBrowserTab() == TBrowserTab::Classes;
    QAction *classMenu = FMenus.value(QStringLiteral("mmiClass"))->menuAction();
    classMenu->setVisible(classes);
    classMenu->setEnabled(classes);
    UpdateCommandState();
    if (design) {
        // This happens on each call made while Design is shown, so switching browser tabs there
        // puts the pane away again.
        ShowOutputWindow(false);
    } else {
        // Leaving the Design page brings the pane back that the page put away.
        if (FLastSheet == QLatin1String("tsDesign"))
            ShowOutputWindow(true);
        else if (QAction *tick = Command(QStringLiteral("miOutputWindow")))
            tick->setChecked(OutputPaneHeight() > 0);
        // Skipped on the Design sheet, where the class pages' undo state is not the one on show.
        FClasses->UpdateUndoState();
    }
    // Stored last, because the branch above needs the sheet that was left. Going from tsDesign to
    // another sheet brings the pane back once; the next call finds the new name here and only
    // brings the tick in line with the pane's height.
    FLastSheet = sheet;
}

void TMainForm::browserTabChanged()
{
    UpdatePageState();
    // Another tab has another current object: its read-only state shows.
    FLifecycle->UpdateLockState();
}

void TMainForm::editorSheetChanged()
{
    // Must be read before UpdatePageState, which overwrites FLastSheet with the sheet now shown.
    const QString previous = FLastSheet;
    // The class workspace hears of the change first, because UpdatePageState then asks it which
    // commands to disable.
    FClasses->EditorPageChanged();
    // Blanked before the observers run, so text that one of them puts in this panel stays.
    STB->SetPanelText(6, QString());
    UpdatePageState();
    const QString current = CurrentEditorSheet();
    // The observers run in the order they were added, when the frame is already up to date.
    // serverChanged calls this method without a change of sheet, so both names can be equal and an
    // observer must cope with that.
    for (const auto &observer : std::as_const(FSheetObservers))
        observer(previous, current);
}

// ---- View -------------------------------------------------------------------------------------------

void TMainForm::miOutputWindowClick()
{
    // The tick has already changed with the click.
    ShowOutputWindow(Command(QStringLiteral("miOutputWindow"))->isChecked());
}

// The tick has changed by the time this runs, so it is the wanted state. Hiding the bar makes it
// report the change, and the handler in buildToolbars ignores that because the tick is already
// off.
void TMainForm::miMainToolbarClick()
{
    const bool visible = Command(QStringLiteral("miMainToolbar"))->isChecked();
    tlbMain->setVisible(visible);
    FDM.VR->Set(QStringLiteral("Main"), visible ? 1 : 0, QStringLiteral("Toolbars"));
}

// On any sheet but Design only the setting is stored; the tick takes effect when UpdatePageState
// next runs with Design shown.
void TMainForm::miComponentPaletteToolbarClick()
{
    const bool visible = Command(QStringLiteral("miComponentPaletteToolbar"))->isChecked();
    if (CurrentEditorSheet() == QLatin1String("tsDesign"))
        tlbPallete->setVisible(visible);
    FDM.VR->Set(QStringLiteral("Palette"), visible ? 1 : 0, QStringLiteral("Toolbars"));
}

// Applies the same two rules as UpdateCommandState, so the toolbar answers the click without
// waiting for the next state update.
void TMainForm::Navigation1Click()
{
    tlbNavigation->setVisible(Command(QStringLiteral("Navigation1"))->isChecked());
    SetNavigationEnabled(CurrentBrowserTab() == TBrowserTab::Routines);
}

// ---- Clipboard --------------------------------------------------------------------------------------

void TMainForm::miCopyClick()
{
    clipboardCommand(caCopy);
}

void TMainForm::miCutClick()
{
    clipboardCommand(caCut);
}

void TMainForm::miPasteClick()
{
    clipboardCommand(caPaste);
}

// Tries ever more general receivers, and the first that fits ends the search: the design surface,
// a handler registered for the focused widget, the known text widgets, any widget with a matching
// method, an item view for Copy, and last a simulated key press.
void TMainForm::clipboardCommand(TClipboardAction action)
{
    // The design surface has a clipboard of its own for the whole page.
    if (CurrentEditorSheet() == QLatin1String("tsDesign")) {
        // The design surface gets the command whichever widget has the focus. Only if it
        // registered no target does the search go on with the focused control.
        if (const auto design = clipboardTargetOf(EditorSheet(QStringLiteral("tsDesign")))) {
            design(action);
            return;
        }
    }
    // With nothing focused there is no receiver, and the command quietly does nothing.
    QWidget *focus = FocusedControl();
    if (!focus)
        return;
    if (const auto target = clipboardTargetOf(focus)) {
        target(action);
        return;
    }
    // The same word serves as the method name for all the text widgets below, which are called by
    // name through Qt's meta-object system.
    const char *slot = action == caCopy ? "copy" : action == caCut ? "cut" : "paste";
    if (auto *edit = qobject_cast<QLineEdit *>(focus)) {
        QMetaObject::invokeMethod(edit, slot);
        return;
    }
    // QTextEdit and QPlainTextEdit share no base class that declares these slots, so both are
    // tested and the call goes by name.
    if (qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus)) {
        QMetaObject::invokeMethod(focus, slot);
        return;
    }
    // A code editor (or any other text widget) that offers the three operations itself.
    if (focus->metaObject()->indexOfMethod(slot + QByteArrayLiteral("()")) >= 0) {
        // The test above needs the full signature, such as "copy()", while invokeMethod takes the
        // bare name.
        QMetaObject::invokeMethod(focus, slot);
        return;
    }
    // Item views are handled here for Copy only; Cut and Paste on a list or tree go on to the key
    // press below.
    if (action == caCopy && qobject_cast<QAbstractItemView *>(focus)) {
        TOutputPane::CopyToClipboard(focus);
        return;
    }
    // Anything else gets the key press a user would give it.
    const QKeySequence::StandardKey key = action == caCopy  ? QKeySequence::Copy
                                          : action == caCut ? QKeySequence::Cut
                                                            : QKeySequence::Paste;
    // Takes the platform's binding for the operation; it can be empty, and then nothing is sent.
    // If there are several, the first is used.
    const QKeySequence sequence(key);
    if (!sequence.isEmpty()) {
        // sendEvent delivers before it returns and does not take the event over, so the event can
        // live on the stack. Posting it instead would need one made with new.
        QKeyEvent press(QEvent::KeyPress, sequence[0].key(), sequence[0].keyboardModifiers());
        QCoreApplication::sendEvent(focus, &press);
    }
}

// ---- Apply, Save All, Save As -------------------------------------------------------------------------

void TMainForm::miApplyChangesClick()
{
    // Goes by the editor sheet shown, while tbSaveClick goes by the browser tab. On sheets other
    // than the two source views, pending class page edits are applied to their class, and nothing
    // happens if there are none.
    const QString sheet = CurrentEditorSheet();
    if (sheet == QLatin1String("tsCSPsView"))
        FSources->SaveCSPToServer();
    else if (sheet == QLatin1String("tsRoutinesView"))
        FSources->SaveRoutineToServer();
    else if (FClasses->PagesModified())
        FClasses->ApplyNodePages();
}

// Saves in a fixed order: page edits into their class, the project, each changed class, then the
// routine and CSP tabs.
void TMainForm::tbSaveAllClick()
{
    const QVariant node = FClasses->SelectedNode();
    // The class loop below moves the tree's selection, so the node selected at the start is
    // selected again on the way out. The node's pages are reloaded first, but only when the
    // Classes tab is the one shown.
    TFinally reselect([this, node] {
        if (CurrentBrowserTab() == TBrowserTab::Classes)
            FClasses->ReloadSelectedNode();
        FClasses->SelectNode(node);
    });
    // Must come before the loop that tests Modified, or edits still waiting in the pages would
    // miss this save.
    if (FClasses->PagesModified())
        FClasses->ApplyNodePages();
    if (FProject->CurrentProject()) {
        FProject->SaveProject();
        Command(QStringLiteral("miProjectExport"))->setEnabled(true);
    }
    for (TCacheClass *cls : FClasses->CachedClasses()) {
        // Null entries, system classes and unchanged classes are passed over.
        if (!cls || cls->System || !cls->Modified)
            continue;
        // A class the tree does not show (a filter hides it) is saved all the same.
        FClasses->SelectClassNode(*cls);
        FClasses->SaveServerClass(*cls);
    }
    FSources->SaveModifiedRoutineTabs();
    FSources->SaveModifiedCSPTabs();
}

void TMainForm::miSaveAsClick()
{
    // The three source tabs share one call and pass the tab along so the workspace can tell them
    // apart; the Object Inspector has nothing to save under another name.
    switch (CurrentBrowserTab()) {
    case TBrowserTab::Classes: FClasses->SaveClassAs(); break;
    case TBrowserTab::Project: FProject->SaveProjectAs(); break;
    case TBrowserTab::Routines:
    case TBrowserTab::CSP:
    case TBrowserTab::Globals: FSources->SaveAs(CurrentBrowserTab()); break;
    case TBrowserTab::ObjectInspector: break;
    }
}

// ---- Save, Compile, Delete, New, Refresh ----------------------------------------------------------------

namespace mainformcommands_p {
namespace {

// The handler that deletes or adds an item of the selected project node's kind; "" for none.
QString projectDeleteHandler(int kind)
{
    // Kinds that are deleted alike share a handler: 8 and 9 both give "sbDeleteImageClick". A kind
    // not listed, such as 1, gives an empty name, for which the shell registers no handler, so
    // Delete does nothing there.
    switch (kind) {
    case 7: case 12: case 14: case 16: case 18: return QStringLiteral("pmiDeleteProjectItemClick");
    case 8: case 9: return QStringLiteral("sbDeleteImageClick");
    case 10: return QStringLiteral("sbDeleteLocaleClick");
    default: return QString();
    }
}

QString projectNewHandler(int kind)
{
    // More kinds can be added to than deleted: 3 offers a new class here but has no delete
    // handler. The two tables may also differ for one kind: 10 adds a string here, while deleting
    // on it removes a locale.
    switch (kind) {
    case 1: case 3: case 7: return QStringLiteral("pmiAddClassClick");
    case 4: case 5: case 8: case 9: return QStringLiteral("sbNewImageClick");
    case 6: return QStringLiteral("sbNewLocaleClick");
    case 10: return QStringLiteral("sbNewStringClick");
    case 11: case 12: return QStringLiteral("pmiAddIncludeClick");
    case 13: case 14: return QStringLiteral("pmiAddRoutineClick");
    case 15: case 16: return QStringLiteral("pmiAddCSPClick");
    case 17: case 18: return QStringLiteral("pmiAddGlobalClick");
    default: return QString();
    }
}

// The member command of an explorer node's kind: the class itself, a member, its folder or its
// "Inherited" placeholder.
QString classNewHandler(int kind)
{
    // The member kinds come in three runs in the same order, 2 to 5, 7 to 10 and 11 to 14, so
    // property is 2, 7 and 11, and method is 3, 8 and 12. A kind outside them, such as 6, creates
    // nothing.
    switch (kind) {
    case 1: return QStringLiteral("miNewClassClick");
    case 2: case 7: case 11: return QStringLiteral("miNewPropertyClick");
    case 3: case 8: case 12: return QStringLiteral("miNewMethodClick");
    case 4: case 9: case 13: return QStringLiteral("miNewParameterClick");
    case 5: case 10: case 14: return QStringLiteral("miNewQueryClick");
    default: return QString();
    }
}

} // namespace
} // namespace mainformcommands_p

void TMainForm::tbSaveClick()
{
    // Tabs without a case of their own, Globals and the Object Inspector among them, save the
    // current class.
    switch (CurrentBrowserTab()) {
    case TBrowserTab::Routines:
        FSources->SaveRoutineToServer();
        SetStatusText(QStringLiteral("Ready"));
        break;
    case TBrowserTab::CSP:
        FSources->SaveCSPToServer();
        SetStatusText(QStringLiteral("Ready"));
        break;
    case TBrowserTab::Project:
        if (TKorvelProject *project = FProject->CurrentProject()) {
            // An unchanged project is not written again, but its export command is enabled either
            // way. Without an open project the whole case does nothing.
            if (project->Modified)
                FProject->SaveProject();
            Command(QStringLiteral("miProjectExport"))->setEnabled(true);
        }
        break;
    default: FClasses->SaveCurrentClass(); break;
    }
}

void TMainForm::tbCompileClick()
{
    // Globals, CSP and the Object Inspector fall to the default, so Compile acts on the current
    // class there.
    switch (CurrentBrowserTab()) {
    case TBrowserTab::Project: FProject->CompileProjectClasses(); break;
    case TBrowserTab::Routines: FSources->CompileCurrentRoutine(); break;
    default: FClasses->CompileCurrentClass(); break;
    }
}

void TMainForm::tbDeleteClick()
{
    // On the Design sheet Delete removes the designer's selected components and nothing else.
    if (CurrentEditorSheet() == QLatin1String("tsDesign")) {
        // Leaves before the switch, so Delete on the Design sheet cannot reach the item selected
        // in the browser. Going through runHandler lets the designer supply this as a page
        // handler.
        runHandler(QStringLiteral("FormDesignerDeleteSelection"));
        return;
    }
    switch (CurrentBrowserTab()) {
    // The selected node's kind picks the handler: kind 10 runs "sbDeleteLocaleClick", and a kind
    // without one runs nothing.
    case TBrowserTab::Project: runHandler(mainformcommands_p::projectDeleteHandler(FProject->SelectedNodeKind())); break;
    case TBrowserTab::Routines: runHandler(QStringLiteral("miRoutineDeleteClick")); break;
    case TBrowserTab::Globals: runHandler(QStringLiteral("Delete2Click")); break;
    case TBrowserTab::CSP: runHandler(QStringLiteral("mmiCSPDeleteClick")); break;
    default: FClasses->DeleteSelectedNode(); break;
    }
}

void TMainForm::tbNewClick()
{
    // There is no New for globals. Classes and the Object Inspector share the default, where the
    // kind of the selected class node decides what is created.
    switch (CurrentBrowserTab()) {
    case TBrowserTab::Routines: runHandler(QStringLiteral("miNewRoutineClick")); break;
    case TBrowserTab::CSP: runHandler(QStringLiteral("mmiNewCSPClick")); break;
    case TBrowserTab::Project: runHandler(mainformcommands_p::projectNewHandler(FProject->SelectedNodeKind())); break;
    case TBrowserTab::Globals: break;
    default: runHandler(mainformcommands_p::classNewHandler(FClasses->SelectedNodeKind())); break;
    }
}

void TMainForm::miRefreshClassClick()
{
    switch (CurrentBrowserTab()) {
    case TBrowserTab::Classes: FClasses->RefreshCurrentClass(); break;
    case TBrowserTab::Project: FProject->RefreshProject(); break;
    case TBrowserTab::Globals:
    case TBrowserTab::Routines:
    case TBrowserTab::CSP: FSources->Refresh(CurrentBrowserTab()); break;
    case TBrowserTab::ObjectInspector: break;
    }
}

void TMainForm::miRefreshAllClick()
{
    // Unlike miRefreshClassClick, this does nothing on the Project tab.
    switch (CurrentBrowserTab()) {
    case TBrowserTab::Classes: FClasses->RefreshAllClasses(); break;
    case TBrowserTab::Globals:
    case TBrowserTab::Routines:
    case TBrowserTab::CSP: FSources->RefreshAll(CurrentBrowserTab()); break;
    default: break;
    }
}

// ---- Run --------------------------------------------------------------------------------------------

void TMainForm::clearEventLogForRun()
{
    if (FDM.VR->Get(QStringLiteral("ClearEventLog")).toBool())
        ClearOutput(otEventLog);
}

void TMainForm::launchEngine(bool project, const QString &name)
{
    // Values are read from the connection at each launch, so a program started after Reconnect
    // gets the new server. The password is not among the arguments but is handed to LaunchProgram
    // separately. The project flag tells whether the name is a project or a class.
    const TLaunchValues values = launchValuesOf(*FDM.CC);
    LaunchProgram(QStringLiteral("krvrt"), EngineArguments(project, name, values), FDM.CC->Authorization()->Password(),
                  FProgramFolder);
}

void TMainForm::tbRunClick()
{
    // Edits still in the pages go into their class first, so what is compiled and run includes
    // them.
    if (FClasses->PagesModified())
        FClasses->ApplyNodePages();
    if (CurrentBrowserTab() == TBrowserTab::Project) {
        // The mode outlasts this click: Run pressed later on the Classes tab starts the project
        // again, even with a form class selected, as long as a project is open.
        FRunProjectMode = true;
        clearEventLogForRun();
        RunProject();
        return;
    }
    // Once the project is closed the mode has nothing to run, so Run goes back to the current
    // class.
    if (FRunProjectMode && !FProject->CurrentProject())
        FRunProjectMode = false;
    const QString current = FClasses->CurrentClassName();
    // A class that is not a form cannot be started by itself, so the project runs instead; with
    // none open, RunProject raises its "No active project!" error.
    if (FRunProjectMode || !FClasses->IsFormClass(current)) {
        clearEventLogForRun();
        RunProject();
        return;
    }
    // Compiles only when needed. If that fails, the method stops here, with the event log left as
    // it was and nothing launched.
    if (!FClasses->CurrentClassCompiled() && !FClasses->CompileCurrentClass())
        return;
    clearEventLogForRun();
    launchEngine(false, current);
}

// Needs an open project with a main form and raises a user error otherwise, before anything is
// compiled.
void TMainForm::RunProject()
{
    TKorvelProject *project = FProject->CurrentProject();
    if (!project)
        throw EDravexUserError(QStringLiteral("No active project!"));
    if (project->MainForm.isEmpty())
        throw EDravexUserError(QStringLiteral("Can not run project %1 - main form not defined!").arg(project->Name));
    // A failed compilation skips the launch but not the reload below, so the selected class node
    // is refreshed in both cases.
    if (FProject->CompileProjectClasses())
        launchEngine(true, project->Name);
    if (CurrentBrowserTab() == TBrowserTab::Classes)
        FClasses->ReloadSelectedNode();
}

void TMainForm::miEventLogClick()
{
    // The viewer gets the password the way the engine does, on its standard input.
    LaunchProgram(QStringLiteral("krvelog"), EventLogArguments(launchValuesOf(*FDM.CC)),
                  FDM.CC->Authorization()->Password(), FProgramFolder);
}

// ---- Reconnect --------------------------------------------------------------------------------------

void TMainForm::miReconnectClick()
{
    // Goes round again only when ReconnectServer returns false, so the user can correct the
    // values; every other outcome leaves the method.
    for (;;) {
        TConnectValues values;
        // Cancel, or no dialog set, leaves the connection alone and only works out the class mode
        // again.
        if (!FAskConnection || !FAskConnection(values)) {
            FClassMode = FProject->CheckProjectClassInstalled();
            return;
        }
        try {
            // Pending page edits go into their class first, so the question below covers them.
            if (FClasses->PagesModified())
                FClasses->ApplyNodePages();
            if (FProject->CurrentProject())
                FProject->CloseProject();
            // Each step runs only if the one before agreed, so after a refusal at the classes the
            // routine and CSP tabs are not asked to close. The return below comes before
            // ReconnectServer, so a refusal keeps the present connection.
            bool go = FClasses->AskSaveClasses();
            go = go && FSources->CloseAllRoutineTabs();
            go = go && FSources->CloseAllCSPTabs();
            if (!go)
                return;
            // Cleared only when all the questions above have been answered in favour of going on.
            FSources->ClearGlobalViewer();
            if (!FDM.ReconnectServer(values))
                continue;
            serverChanged();
            return;
        } catch (const KorvelError &e) {
            // The connection is whatever the failed step left; File > Reconnect... stays at hand.
            userPrompts()->message(QStringLiteral("Reconnecting failed: %1").arg(e.message()), mtError, mbOK, QString());
            // The failed attempt may already have closed the project, and the commands depend on
            // whether one is open.
            UpdateCommandState();
            return;
        }
    }
}

// Brings everything that depends on the server up to date after a successful reconnect. The order
// matters: the version and the lifecycle first, then the class workspace, then the filters and the
// lists that use them.
void TMainForm::serverChanged()
{
    FDM.CacheServerVersion();
    FLifecycle->ServerChanged();
    FClassMode = FProject->CheckProjectClassInstalled();
    FClasses->ServerChanged();
    // Must precede the three loads below, which read their filter text from these bars.
    InitBrowserFilters();
    FSources->LoadRoutineList(FilterBar(TBrowserTab::Routines)->Filter());
    FSources->LoadGlobalsList(FilterBar(TBrowserTab::Globals)->Filter());
    FSources->LoadCSPTree(FilterBar(TBrowserTab::CSP)->Filter());
    // The sheet has not changed, but this runs the whole page update and tells the observers, so
    // pages and commands match the new server.
    editorSheetChanged();
    // The title holds the address and namespace, so it has to be built again after the connection
    // has changed.
    setWindowTitle(WindowTitle());
    QGuiApplication::setApplicationDisplayName(WindowTitle());
}

void TMainForm::miExitClick()
{
    // Goes through closeEvent like the window's own close button, so leaving can still be refused.
    close();
}

// ---- Help, hints, about -------------------------------------------------------------------------------

void TMainForm::OpenHelpContext(int context)
{
    // Context 120 looks for Documentation/120.htm. Zero, a negative number or a missing page leads
    // to the contents page.
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/Documentation"));
    const QString topic = folder.filePath(QStringLiteral("%1.htm").arg(context));
    if (context > 0 && QFileInfo::exists(topic))
        ShellOpen(topic);
    else
        miContentsClick();
}

void TMainForm::miContentsClick()
{
    const QString contents =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Documentation/korvel_index_eng.htm"));
    // The last stop for help requests: if this page is missing too, the user gets a line in the
    // status bar rather than an error.
    if (QFileInfo::exists(contents))
        ShellOpen(contents);
    else
        SetStatusText(QStringLiteral("No help is installed beside the program."));
}

void TMainForm::miAboutClick()
{
    // exec() is modal and returns when the box is closed, so the form can live on the stack.
    TAboutForm about(this);
    about.exec();
}

void TMainForm::showHint(const QString &hint)
{
    SetStatusText(LongHint(hint));
}

bool TMainForm::event(QEvent *event)
{
    // Hints reach panel 0 rather than replacing the panels with a message.
    if (event->type() == QEvent::StatusTip) {
        showHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// Handles F1 in the menus that buildCommands registered; all else goes to the base class.
// Returning true keeps the key from the menu.
bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            // With no entry highlighted there is no topic to open, so the key goes on to the menu.
            if (QAction *action = menu->activeAction()) {
                OpenHelpContext(action->property("helpContext").toInt());
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
