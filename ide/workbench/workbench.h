#pragma once
// The seams between the development environment's main window (ide/shell) and the services that
// fill it: the class workspace, the source workspace (routines, CSP pages, globals), the project
// workspace and the designer. Those services live in their own libraries below the shell and
// include this header, never the shell; the shell implements the host side and wires them.
//
// What the shell offers a service (IWorkbench):
//   - IStatusServices: the status text (panel 0) and the progress gauge of long operations.
//   - IOutputServices: the output pane's Messages, Import and Event Log tabs.
//   - IServerServices: the one connection, the settings table, the class-query holder, the
//     cached server version, class progress and derived classes (the data module).
//   - the prompts (core/prompts.h) are process-wide already and not repeated here.
//
// How a service plugs in, without editing the main window:
//   - Browser tabs (left): BrowserPage(tab) is the empty place below the tab's filter bar;
//     SetBrowserWidget(tab, widget) puts the service's tree or list there. FilterBar(tab) is the
//     tab's filter bar (Classes, Globals, Routines, CSP).
//   - Editor sheets (right): every sheet the main window knows exists from the start as an empty
//     named place carrying its page kind (PageKind below); EditorSheet(name) gives it and
//     SetSheetWidget(name, widget) fills it. ShowEditorPages(kind) shows the sheets of one kind.
//   - Commands: every menu item and tool button is declared once in the shell's command table by
//     name (the menu item names such as "miNewMethod") with a handler name (such as
//     "tbSaveClick"). SetCommandHandler(handlerName, fn) connects a service's code to every
//     command that names that handler; Command(name) gives the QAction for ticks and state.
//     The generic commands (Save, Compile, Delete, New Item, Refresh, Refresh All) are routed by
//     the shell: on the Classes tab to the class workspace, elsewhere to the workspace of the tab
//     or to a handler a service connects: "miRoutineDeleteClick", "Delete2Click" (globals),
//     "mmiCSPDeleteClick", "miNewRoutineClick", "mmiNewCSPClick", the project tree's
//     "pmiDeleteProjectItemClick", "sbDeleteImageClick", "sbDeleteLocaleClick", "pmiAdd...Click",
//     "sbNew...Click", the member commands "miNewPropertyClick" ... "miNewQueryClick", and on the
//     Design sheet "FormDesignerDeleteSelection".
//   - Dialogs made once at start-up are found by name (Dialog), and a service's own long-lived
//     dialogs are registered the same way (RegisterDialog).
//   - Clipboard: RegisterClipboardTarget(widget, fn) makes Edit > Cut, Copy and Paste call fn
//     while that widget has the focus (the class tree's member clipboard, for example).
//   - The commands the shell routes itself (Save All, Apply Changes, Save As, Run, Reconnect,
//     closing the window) ask the workspaces below. Each has defaults that mean "nothing of that
//     kind is open", so the shell works before a workspace exists; a service overrides what it
//     owns and registers itself with SetClassWorkspace, SetSourceWorkspace, SetProjectWorkspace.
//   - A command that means something else while one editor sheet is shown (Undo and Delete act on
//     the form designer on the Design page) gets a page handler: SetPageCommandHandler.
//   - Services that follow the editor sheets (the designer leaves and enters its page) observe
//     their changes with AddEditorSheetObserver.
//   - The form designer registers itself with SetDesignWorkspace; the class workspace reaches it
//     through Design() to put a form class's design on the Design page and to save it back.
//   - Object life-cycle hooks (PreRead, PostModify, ...), locks and time stamps belong to the
//     object life-cycle service (IObjectLifecycle); it registers with SetObjectLifecycle, and
//     every service that opens, changes or saves server objects asks it through
//     ObjectLifecycle(). Until one registers, every step is allowed and nothing is locked.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QAction;
class QBuffer;
class QDialog;
class TMListQuery;
class QWidget;
class TCacheClass;
class TFilterControl;
class TKorvelProject;
class TMConnect;
class TMObjectHolder;
class TVRegistry;

// The tabs of the left-hand browser page control, in their order.
enum class TBrowserTab { Classes, ObjectInspector, Globals, Routines, Project, CSP };
constexpr int BrowserTabCount = 6;

// The page kinds that editor sheets carry in their tag: an explorer node of kind k shows the
// sheets of kind k - 1.
namespace PageKind {
constexpr int Class = 0;
constexpr int Property = 1;
constexpr int Method = 2;
constexpr int Parameter = 3;
constexpr int Query = 4;
constexpr int PropertiesFolder = 10;
constexpr int MethodsFolder = 11;
constexpr int ParametersFolder = 12;
constexpr int QueriesFolder = 13;
constexpr int ProjectOptions = 100;
constexpr int GlobalViewer = 200;
constexpr int Routines = 300;
constexpr int CSP = 400;
constexpr int Never = -1; // sheets no node ever shows (the DFM code)
constexpr int NoSheets = 999; // no sheet carries it: showing it hides every sheet
} // namespace PageKind

enum TOutputTab { otMessages, otImport, otEventLog };

enum TClipboardAction { caCopy, caCut, caPaste };

class IStatusServices {
public:
    virtual ~IStatusServices() = default;
    // Panel 0 of the status bar: short state texts of long commands.
    virtual void SetStatusText(const QString &text) = 0;
    // The gauge: switched on for a long operation, moved (0 to 100), switched off at its end.
    virtual void ProgressOn() = 0;
    virtual void SetProgress(int position) = 0;
    virtual void ProgressOff() = 0;
    // The other text panels by number: 5 the read-only mark of the current object ("RO" or
    // nothing), 7 the caret position ("line:column"); 6 is emptied on every sheet change.
    virtual void SetStatusPanelText(int panel, const QString &text) = 0;
    // What a double click on the read-only mark does (the object lock service toggles the lock).
    virtual void SetReadOnlyPanelHandler(std::function<void()> handler) = 0;
};

class IOutputServices {
public:
    virtual ~IOutputServices() = default;
    virtual void ShowOutputWindow(bool visible) = 0;
    virtual void ShowOutputTab(TOutputTab tab) = 0;
    // One line at the end of the Messages or Import tab; it becomes the selected line.
    virtual void AddMessage(const QString &line) = 0;
    virtual void AddImportMessage(const QString &line) = 0;
    // Server terminal output as it arrives, in pieces that may end anywhere (Messages tab).
    virtual void AppendTerminalOutput(const QString &text) = 0;
    // A row of the Event Log: time, application, message.
    virtual void AddEventLogRow(const QString &time, const QString &application, const QString &message) = 0;
    virtual void ClearOutput(TOutputTab tab) = 0;
};

class IServerServices {
public:
    virtual ~IServerServices() = default;
    virtual TMConnect &Connection() = 0;
    // The settings table of the development environment (names and subkeys as declared).
    virtual TVRegistry &Settings() = 0;
    // The class-query holder on the connection, and the list query its queries leave their
    // rows in.
    virtual TMObjectHolder &ClassQueries() = 0;
    virtual TMListQuery &ClassQueryRows() = 0;
    // The server's major version, asked once per connection.
    virtual int ServerVersion() = 0;
    // The progress handler every loaded or saved class gets: status text and gauge.
    virtual void ShowClassProgress(const QString &format, const QString &text, int percent) = 0;
    // The class itself and every class deriving from it, directly or not.
    virtual void CollectDerivedClasses(QStringList &list, const QString &className) = 0;
};

// The class explorer and the member pages, as the shell's commands need them.
class IClassWorkspace {
public:
    virtual ~IClassWorkspace() = default;
    // The member pages hold edits not yet written into the model.
    virtual bool PagesModified() { return false; }
    // Writes them into the model for the selected explorer node.
    virtual void ApplyNodePages() {}
    // Asks for every modified class whether to save it; false when the user chose Cancel.
    virtual bool AskSaveClasses() { return true; }
    // Every cached class, in cache order.
    virtual QList<TCacheClass *> CachedClasses() { return {}; }
    // Makes the class current through its explorer node; false when the tree shows no node for
    // it (a filter hides it).
    virtual bool SelectClassNode(TCacheClass &) { return false; }
    // Saves the class with its life-cycle events and lock; false when it was not saved.
    virtual bool SaveServerClass(TCacheClass &) { return false; }
    // The selected explorer node, to be selected again later; and reloading it into the pages.
    virtual QVariant SelectedNode() { return {}; }
    virtual void SelectNode(const QVariant &) {}
    virtual void ReloadSelectedNode() {}
    // The class being edited, whether a class is a form class, whether the current class was
    // compiled since its last change, and compiling it (true when the compile succeeded).
    virtual QString CurrentClassName() { return {}; }
    virtual bool IsFormClass(const QString &) { return false; }
    virtual bool CurrentClassCompiled() { return false; }
    virtual bool CompileCurrentClass() { return false; }
    // After connecting or reconnecting: forget what belonged to the old server, prepare the pages
    // for the server version, reload the class list and select its first node.
    virtual void ServerChanged() {}
    virtual QStringList CachedClassNames() { return {}; }
    // The class filter bar was switched or changed; the tree is filtered anew.
    virtual void ApplyClassTreeFilter(const QString &, bool) {}
    // The Undo command follows the current class's undo list.
    virtual void UpdateUndoState() {}
    // File > Save As... on the Classes tab (see SaveAsName).
    virtual void SaveClassAs() {}
    // The editor sheet shown is about to change (pending edits are applied here), and has
    // changed.
    virtual void EditorPageChanging() {}
    virtual void EditorPageChanged() {}

    // The class commands the shell routes when the Classes (or Object Inspector) tab is shown:
    // Save and Compile of the current class, Delete of the selected explorer node (after its
    // question), Refresh of the current class and Refresh All of the class list.
    virtual void SaveCurrentClass() {}
    virtual void DeleteSelectedNode() {}
    virtual void RefreshCurrentClass() {}
    virtual void RefreshAllClasses() {}
    // The kind of the selected explorer node (1 class, 2 to 5 members, 7 to 10 "Inherited",
    // 11 to 14 folders); 0 when none is selected. New Item picks its command by it.
    virtual int SelectedNodeKind() { return 0; }
    // The object life cycle's view of the class editor: the current class's editors become
    // read-only or editable, and a class changed on the server is read again.
    virtual void SetClassReadOnly(bool) {}
    virtual void ReloadClass(const QString &) {}
    // The time stamp a loaded class was read or saved with (horolog text); empty when unknown.
    virtual QString ClassTimeChanged(const QString &) { return {}; }
    virtual void SetClassTimeChanged(const QString &, const QString &) {}
    // Commands the class editor holds disabled whatever the browser tab allows (while a class
    // that cannot be read is selected, or the explorer is empty).
    virtual QStringList DisabledClassCommands() { return {}; }
};

// Routines, CSP pages and globals.
class ISourceWorkspace {
public:
    virtual ~ISourceWorkspace() = default;
    // Ask for every modified routine or CSP tab whether to save it; false on Cancel.
    virtual bool AskSaveRoutines() { return true; }
    virtual bool AskSaveCSPs() { return true; }
    // Close every routine or CSP tab; true when all were closed.
    virtual bool CloseAllRoutineTabs() { return true; }
    virtual bool CloseAllCSPTabs() { return true; }
    // Save the active routine or CSP tab; every modified one (Save All).
    virtual void SaveRoutineToServer() {}
    virtual void SaveCSPToServer() {}
    virtual void SaveModifiedRoutineTabs() {}
    virtual void SaveModifiedCSPTabs() {}
    virtual void ClearGlobalViewer() {}
    // Refill the routine list, the globals list and the CSP tree with the filter texts given.
    virtual void LoadRoutineList(const QString &) {}
    virtual void LoadGlobalsList(const QString &) {}
    virtual void LoadCSPTree(const QString &) {}
    // File > Save As... on the Routines, CSP or Globals tab (see SaveAsName).
    virtual void SaveAs(TBrowserTab) {}
    // Compile of the current routine; Refresh and Refresh All of the Routines, Globals or CSP tab.
    virtual void CompileCurrentRoutine() {}
    virtual void Refresh(TBrowserTab) {}
    virtual void RefreshAll(TBrowserTab) {}
};

// What an item of the source browsers is when it joins the project.
enum class TProjectSourceKind { Routine, CSP, Global };

// The one open project.
class IProjectWorkspace {
public:
    virtual ~IProjectWorkspace() = default;
    virtual TKorvelProject *CurrentProject() { return nullptr; }
    // Asks whether to save the open, modified project; false on Cancel.
    virtual bool AskSaveProject() { return true; }
    // Closes the open project (File > Close Project); FreeProject drops it without asking.
    virtual void CloseProject() {}
    virtual void FreeProject() {}
    virtual void SaveProject() {}
    // Whether the server has the project class (the project storage mode).
    virtual bool CheckProjectClassInstalled() { return false; }
    // Saves the project and compiles its classes; false when that failed.
    virtual bool CompileProjectClasses() { return false; }
    // File > Save As... on the Project tab (see SaveAsName).
    virtual void SaveProjectAs() {}
    // The kind of the selected project tree node (Delete and New Item pick their command by it);
    // -1 when none is selected. Refresh reads the open project again (asking to save it first).
    virtual int SelectedNodeKind() { return -1; }
    // The class of the selected project tree node when it is a class item; empty otherwise.
    virtual QString SelectedClassName() { return {}; }
    virtual void RefreshProject() {}
    // "Add to project" of the routine list, the CSP tree, the global list and the global viewer:
    // a routine (".MAC", ".INT" and ".BAS" join the routines, ".INC" the includes), a CSP page
    // by its URL (fileName: its file on the server) or a global or global node by its reference
    // joins the open project with its project-tree node and marks the project modified; an item
    // already there stays as it is. False when nothing was added.
    virtual bool AddSourceToProject(TProjectSourceKind, const QString &, const QString &) { return false; }
};

// Object kinds as the hook routine receives them ("CLS" ... "PRJ"); 0 is an object of no known
// kind, for which nothing is called and nothing is locked.
namespace ObjectKind {
constexpr int None = 0;
constexpr int Class = 1;
constexpr int Include = 2;
constexpr int Intermediate = 3;
constexpr int Macro = 4;
constexpr int Basic = 5;
constexpr int CSP = 6;
constexpr int CSR = 7;
constexpr int Project = 8;
} // namespace ObjectKind

// Object events; the number picks the hook routine's label.
enum TObjectEvent { oePostRead = 0, oePreRead = 1, oePreSave = 2, oePostSave = 3, oePostModify = 4, oePostClose = 5 };

// The object life cycle: the project's hook routine around reading, changing, saving and closing
// a server object, the server lock an object is changed under, the list of objects shown
// read-only, protection of objects mapped from another namespace and the server's time stamps.
// The defaults stand for "no life cycle": every step allowed, nothing locked or read-only.
class IObjectLifecycle {
public:
    virtual ~IObjectLifecycle() = default;
    // Runs the hook for one event of one object and applies its answer; true when the step may
    // go ahead. PostModify takes the server lock (refusing when another job holds it), PostSave
    // releases it.
    virtual bool FireObjectEvent(TObjectEvent, const QString &, int) { return true; }
    virtual bool LockOnServer(const QString &, int) { return true; }
    virtual void UnlockOnServer(const QString &, int) {}
    // The object is mapped into this namespace from another one.
    virtual bool CheckProtect(const QString &, int) { return false; }
    // The server's time stamp of an object file ("Cls.cls", "R.MAC"); empty when it has none.
    virtual QString ObjectTimeStamp(const QString &) { return {}; }
    virtual QString ServerTimeStampToHorolog(const QString &) { return {}; }
    // The list of objects shown read-only (number 1: read-only).
    virtual void AddLockItem(const QString &, int, int) {}
    virtual void RemoveLockItems(const QString &, int) {}
    virtual bool IsObjectLocked(const QString &, int) { return false; }
    // The current object (of the browser tab shown) is read-only; re-applies that state to its
    // editors and the status bar.
    virtual bool IsCurrentObjectLocked() { return false; }
    virtual void UpdateLockState() {}
    // Offers to reload the current object when its server time stamp moved on. While
    // CheckingTimeStamps is set (a compile or an apply runs) the check does nothing.
    virtual void CheckServerTimeStamps() {}
    virtual bool CheckingTimeStamps() const { return false; }
    virtual void SetCheckingTimeStamps(bool) {}
    // After a connect or reconnect: what belonged to the old server job (its locks, its
    // versions) is forgotten.
    virtual void ServerChanged() {}
};

// The form designer: the Design page with the design surface, the Object Inspector tab and the
// component palette.
class IDesignWorkspace {
public:
    virtual ~IDesignWorkspace() = default;
    // Puts a form class's design on the surface; raises EDravexUserError without a class and the
    // streaming error for a design that cannot be read.
    virtual void LoadDesignIntoDesigner(TCacheClass *) {}
    // Writes the design into the class it came from and marks that class modified.
    virtual void SaveDesignerIntoClass() {}
    // An empty form on the surface; the design text into a stream.
    virtual void FormDesignerClearForm() {}
    virtual void FormDesignerSaveForm(QBuffer &) {}
    // A component property renamed or deleted in the class editor: the component follows (a
    // refused rename keeps the old name silently).
    virtual void RenameControl(const QString &, const QString &) {}
    virtual void DeleteControl(const QString &) {}
    // The design changed since it was loaded or saved.
    virtual bool DesignModified() { return false; }
    // Closes the designer's editor windows (the menu designer).
    virtual void FormDesignerHideEditors() {}
    // The server's component classes (the palette offers CComPort only when %TMComPort is one).
    virtual void BuildComponentPalette(const QStringList &) {}
};

// The code editors of the class pages (a method's implementation, SQL texts): a factory makes the
// editing widget and reaches its text, read-only state and change notification, so the pages
// never depend on which editor widget the environment uses. The default makes a plain text
// editor; the environment puts its own code editor in with IWorkbench::SetCodeEditorFactory.
class ICodeEditorFactory {
public:
    virtual ~ICodeEditorFactory() = default;
    // language: "cache" (ObjectScript), "basic" or "sql"; it picks the highlighting only.
    virtual QWidget *CreateCodeEditor(const QString &language, QWidget *parent) = 0;
    virtual QString Text(QWidget *editor) const = 0;
    virtual void SetText(QWidget *editor, const QString &text) = 0;
    virtual void SetReadOnly(QWidget *editor, bool readOnly) = 0;
    virtual void SetLanguage(QWidget *, const QString &) {}
    // Called on every change of the text by the user (not by SetText's caller's own fill, which
    // the pages guard themselves).
    virtual void OnTextChanged(QWidget *editor, std::function<void()> handler) = 0;
    // The method whose code the editor shows from now on (both empty: none); its bookmarks
    // are kept under that method and shown in the editor.
    virtual void SetBookmarkOwner(QWidget *, const QString & /*className*/, const QString & /*methodName*/) {}
};
// The default factory (a QScintilla editor without a lexer); lives as long as the program.
ICodeEditorFactory &DefaultCodeEditorFactory();

// The name an item is saved as when the server save dialog answers chosen for an item of the
// extension (".cls", ".prj", ".glb"): the extension, in any letter case, comes off only where it
// ends the name ("My.clsX.cls" gives "My.clsX"). A global's name always begins with "^".
QString SaveAsName(const QString &chosen, const QString &extension);
QString GlobalSaveAsName(const QString &chosen);

class IWorkbench {
public:
    virtual ~IWorkbench() = default;

    virtual IStatusServices &Status() = 0;
    virtual IOutputServices &Output() = 0;
    virtual IServerServices &Server() = 0;
    // The main window: the parent of a service's dialogs; its parts carry the object names the
    // documents give them (the navigation toolbar's "cbLabelsList", for example).
    virtual QWidget *MainWindow() = 0;

    virtual QWidget *BrowserPage(TBrowserTab tab) = 0;
    virtual void SetBrowserWidget(TBrowserTab tab, QWidget *widget) = 0;
    virtual TFilterControl *FilterBar(TBrowserTab tab) = 0;
    virtual TBrowserTab CurrentBrowserTab() const = 0;

    virtual QWidget *EditorSheet(const QString &name) = 0;
    virtual void SetSheetWidget(const QString &name, QWidget *widget) = 0;
    virtual QString CurrentEditorSheet() const = 0;
    virtual void ShowEditorPages(int pageKind) = 0;

    virtual void SetCurrentBrowserTab(TBrowserTab tab) = 0;
    virtual void SetCurrentEditorSheet(const QString &name) = 0;
    // Whether the sheet's tab is shown (the Design page only for form classes).
    virtual bool IsEditorSheetVisible(const QString &name) const = 0;
    // Called after every change of the editor sheet shown, with the sheet left and the sheet shown.
    virtual void AddEditorSheetObserver(std::function<void(const QString &previous, const QString &current)> observer) = 0;

    virtual QAction *Command(const QString &name) = 0;
    virtual void SetCommandHandler(const QString &handlerName, std::function<void()> handler) = 0;
    // While the sheet is shown, the command of that handler name runs this instead.
    virtual void SetPageCommandHandler(const QString &sheetName, const QString &handlerName, std::function<void()> handler) = 0;
    virtual void RegisterClipboardTarget(QWidget *widget, std::function<void(TClipboardAction)> handler) = 0;
    virtual void UpdatePageState() = 0;
    virtual void UpdateCommandState() = 0;

    // The dialogs made once at start-up and reused, by their instance names
    // ("CompileOptionsForm", "OpenProjectForm", ...); none when not made.
    virtual QDialog *Dialog(const QString &name) = 0;
    virtual void RegisterDialog(const QString &name, QDialog *dialog) = 0;

    virtual void SetClassWorkspace(IClassWorkspace *workspace) = 0;
    virtual void SetSourceWorkspace(ISourceWorkspace *workspace) = 0;
    virtual void SetProjectWorkspace(IProjectWorkspace *workspace) = 0;
    virtual void SetDesignWorkspace(IDesignWorkspace *workspace) = 0;
    virtual IDesignWorkspace &Design() = 0;
    // The workspaces registered (the "nothing open" defaults until one is).
    virtual IClassWorkspace &ClassWorkspace() = 0;
    virtual ISourceWorkspace &SourceWorkspace() = 0;
    virtual IProjectWorkspace &ProjectWorkspace() = 0;
    virtual void SetObjectLifecycle(IObjectLifecycle *lifecycle) = 0;
    virtual IObjectLifecycle &ObjectLifecycle() = 0;

    // Runs the code connected to a handler name, as the commands naming it do; nothing when no
    // code is connected.
    virtual void RunHandler(const QString &handlerName) = 0;

    // The code editors the pages make; the default until the environment sets its own.
    virtual ICodeEditorFactory &CodeEditors() { return DefaultCodeEditorFactory(); }
};

// Whether the folder exists on the server ("##class(%File).DirectoryExists(...)" is 1).
bool ServerDirectoryExists(TMConnect &connection, const QString &path);
