#pragma once
// The development environment's main window: the frame and the commands that route work to
// the services. Left the browser tabs (Classes, Object Inspector, Globals, Routines, Project,
// CSP), right the editor sheets, below the output pane and the status bar; the Main and
// Navigation toolbars and the component palette dock at the top.
//
// The window owns no class, source or project state: those belong to the workspaces that plug in
// through IWorkbench (ide/workbench/workbench.h). What it keeps is the frame's own state: the
// restore bounds, the output pane's remembered height, the run mode, the filter bars.

#include "ide/shell/datamodule.h"
#include "ide/workbench/workbench.h"

#include <QDialog>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QComboBox;
class QDockWidget;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TDesignerService;
class TOutputPane;
class TStatusPanels;

class TMainForm : public QMainWindow, public IWorkbench, public IStatusServices, public IOutputServices {
    Q_OBJECT
public:
    // The editor sheets: object name, caption and page kind.
    struct SheetDecl {
        const char *name;
        const char *caption;
        int kind;
    };
    static const QList<SheetDecl> &SheetTable();

    // FormCreate: builds the frame on the data module's connection and settings.
    explicit TMainForm(TDM &dm, QWidget *parent = nullptr);
    ~TMainForm() override; // FormDestroy

    TDM &DM() const { return FDM; }

    // "[address,namespace] Korvel Studio" (the host when the address is empty).
    QString WindowTitle() const;
    static QString ProductTitle() { return QStringLiteral("Korvel Studio"); }

    // FormShow: reads the window and filter settings, prepares the pages and shows the window in
    // its stored state.
    void FormShow();
    // The bounds the window has in the normal state; refreshed while it is in that state.
    QRect RestoreBounds() const { return FRestoreBounds; }
    void StoreRestoreBounds();
    // The window state as stored: 0 normal, 1 minimised, 2 maximised.
    int StoredWindowState() const;

    // How Reconnect asks for the connection: shows the connection dialog; false on Cancel.
    void SetConnectionDialog(std::function<bool(TConnectValues &values)> ask) { FAskConnection = std::move(ask); }

    // ---- Commands -------------------------------------------------------------------------------
    void DisableAllCommands();
    void SetNavigationEnabled(bool enabled);
    // Routers and the shell's own command handlers.
    void miCopyClick();
    void miCutClick();
    void miPasteClick();
    void miApplyChangesClick();
    void tbSaveAllClick();
    void miSaveAsClick();
    void tbRunClick();
    void RunProject();
    void miEventLogClick();
    void miReconnectClick();
    void miExitClick();
    void miAboutClick();
    void miContentsClick();
    // The generic commands, routed by the browser tab shown (and for some the editor sheet or
    // the selected node's kind).
    void tbSaveClick();
    void tbCompileClick();
    void tbDeleteClick();
    void tbNewClick();
    void miRefreshClassClick();
    void miRefreshAllClick();
    void miOutputWindowClick();
    void miMainToolbarClick();
    void miComponentPaletteToolbarClick();
    void Navigation1Click();
    void InitBrowserFilters();
    // Opens the help topic of a context when its page exists (Documentation/<context>.htm beside
    // the program), else the contents page.
    void OpenHelpContext(int context);

    bool RunProjectMode() const { return FRunProjectMode; }
    void SetRunProjectMode(bool on) { FRunProjectMode = on; }
    bool ClassMode() const { return FClassMode; }
    // Where Run and Tools > Event Log look for the programs (krvdev's folder when empty).
    void SetProgramFolder(const QString &folder) { FProgramFolder = folder; }

    // The output pane's current height (0 while hidden) and the height it comes back with.
    int OutputPaneHeight() const;
    int RememberedOutputHeight() const { return FOutputHeight; }
    // The splitter handle was dragged to give the pane this height.
    void OutputPaneResized(int paneHeight);

    // ---- IWorkbench --------------------------------------------------------------------------------
    IStatusServices &Status() override { return *this; }
    IOutputServices &Output() override { return *this; }
    IServerServices &Server() override { return FDM; }
    QWidget *MainWindow() override { return this; }
    QWidget *BrowserPage(TBrowserTab tab) override;
    void SetBrowserWidget(TBrowserTab tab, QWidget *widget) override;
    TFilterControl *FilterBar(TBrowserTab tab) override;
    TBrowserTab CurrentBrowserTab() const override;
    void SetCurrentBrowserTab(TBrowserTab tab) override;
    QWidget *EditorSheet(const QString &name) override;
    void SetSheetWidget(const QString &name, QWidget *widget) override;
    QString CurrentEditorSheet() const override;
    void SetCurrentEditorSheet(const QString &name) override;
    bool IsEditorSheetVisible(const QString &name) const override;
    void AddEditorSheetObserver(std::function<void(const QString &previous, const QString &current)> observer) override;
    void ShowEditorPages(int pageKind) override;
    QAction *Command(const QString &name) override;
    void SetCommandHandler(const QString &handlerName, std::function<void()> handler) override;
    void SetPageCommandHandler(const QString &sheetName, const QString &handlerName, std::function<void()> handler) override;
    void RegisterClipboardTarget(QWidget *widget, std::function<void(TClipboardAction)> handler) override;
    void UpdatePageState() override;
    void UpdateCommandState() override;
    QDialog *Dialog(const QString &name) override { return FDialogs.value(name); }
    void RegisterDialog(const QString &name, QDialog *dialog) override { FDialogs.insert(name, dialog); }
    void SetClassWorkspace(IClassWorkspace *workspace) override;
    void SetSourceWorkspace(ISourceWorkspace *workspace) override;
    void SetProjectWorkspace(IProjectWorkspace *workspace) override;
    void SetDesignWorkspace(IDesignWorkspace *workspace) override;
    IDesignWorkspace &Design() override { return *FDesign; }
    // The form designer on the Design page and the Object Inspector tab.
    TDesignerService &Designer() const { return *FDesigner; }
    IClassWorkspace &ClassWorkspace() override { return *FClasses; }
    ISourceWorkspace &SourceWorkspace() override { return *FSources; }
    IProjectWorkspace &ProjectWorkspace() override { return *FProject; }
    void SetObjectLifecycle(IObjectLifecycle *lifecycle) override;
    IObjectLifecycle &ObjectLifecycle() override { return *FLifecycle; }
    // The code editors of the class pages; the plain default until start-up sets ours.
    void SetCodeEditorFactory(ICodeEditorFactory *factory) { FCodeEditors = factory; }
    ICodeEditorFactory &CodeEditors() override { return FCodeEditors ? *FCodeEditors : DefaultCodeEditorFactory(); }
    void RunHandler(const QString &handlerName) override { runHandler(handlerName); }

    // ---- IStatusServices -------------------------------------------------------------------------
    void SetStatusText(const QString &text) override;
    void ProgressOn() override;
    void SetProgress(int position) override;
    void ProgressOff() override;
    void SetStatusPanelText(int panel, const QString &text) override;
    void SetReadOnlyPanelHandler(std::function<void()> handler) override;

    // ---- IOutputServices -------------------------------------------------------------------------
    void ShowOutputWindow(bool visible) override;
    void ShowOutputTab(TOutputTab tab) override;
    void AddMessage(const QString &line) override;
    void AddImportMessage(const QString &line) override;
    void AppendTerminalOutput(const QString &text) override;
    void AddEventLogRow(const QString &time, const QString &application, const QString &message) override;
    void ClearOutput(TOutputTab tab) override;

    // ---- Parts, by the names the documents give them -------------------------------------------
    QTabWidget *pcClasses = nullptr;
    QTabWidget *PC = nullptr;
    QSplitter *Splitter1 = nullptr;
    QSplitter *HSplitter = nullptr;
    TOutputPane *BottomDockPanel = nullptr;
    TStatusPanels *STB = nullptr;
    QToolBar *tlbMain = nullptr;
    QToolBar *tlbNavigation = nullptr;
    QDockWidget *tlbPallete = nullptr;
    QComboBox *cbLabelsList = nullptr;
    QToolButton *tbViewOther = nullptr;
    QToolButton *btJumpNextBrance = nullptr;
    QToolButton *tbCategories = nullptr;
    QToolButton *tbArrow = nullptr;
    QWidget *pnlControls = nullptr;
    QTimer *ConnectTimer = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // FormClose: true when the window may close.
    bool FormClose();
    void writeWindowSettings();
    void buildCommands();
    void buildToolbars();
    void buildBrowser();
    void buildEditorSheets();
    void buildPalette();
    void runHandler(const QString &handlerName);
    void clipboardCommand(TClipboardAction action);
    std::function<void(TClipboardAction)> clipboardTargetOf(QWidget *widget);
    void browserTabChanged();
    void editorSheetChanged();
    void applyBrowserFilter(TBrowserTab tab, const QString &filter, bool active);
    void launchEngine(bool project, const QString &name);
    void clearEventLogForRun();
    void serverChanged();
    void keepAlive();
    void showHint(const QString &hint);
    void saveToolbarState();
    void restoreToolbarState();

    TDM &FDM;
    IClassWorkspace FNoClasses;
    ISourceWorkspace FNoSources;
    IProjectWorkspace FNoProject;
    IClassWorkspace *FClasses = &FNoClasses;
    ISourceWorkspace *FSources = &FNoSources;
    IProjectWorkspace *FProject = &FNoProject;
    IDesignWorkspace FNoDesign;
    IDesignWorkspace *FDesign = &FNoDesign;
    QHash<QString, std::function<void()>> FPageHandlers; // "sheet/handler"
    QList<std::function<void(const QString &, const QString &)>> FSheetObservers;
    IObjectLifecycle FNoLifecycle;
    IObjectLifecycle *FLifecycle = &FNoLifecycle;
    ICodeEditorFactory *FCodeEditors = nullptr;

    QHash<QString, QAction *> FActions;
    QHash<QString, QMenu *> FMenus;
    QHash<QString, std::function<void()>> FHandlers;
    struct ClipboardTarget {
        QPointer<QWidget> widget;
        std::function<void(TClipboardAction)> handler;
    };
    QHash<QWidget *, ClipboardTarget> FClipboardTargets;
    QHash<QString, QPointer<QDialog>> FDialogs;
    QHash<QString, QWidget *> FSheets;
    QHash<QString, int> FSheetKinds;
    QWidget *FBrowserPages[BrowserTabCount] = {};
    QWidget *FBrowserBodies[BrowserTabCount] = {};
    TFilterControl *FFilterBars[BrowserTabCount] = {};
    std::function<bool(TConnectValues &values)> FAskConnection;

    QRect FRestoreBounds;
    int FOutputHeight = 0;
    QString FLastSheet;
    bool FRunProjectMode = false;
    bool FClassMode = false;
    bool FShown = false;
    QString FProgramFolder;
    std::unique_ptr<TDesignerService> FDesigner;
};
