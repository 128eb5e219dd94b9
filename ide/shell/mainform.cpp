// The main window's frame: layout, parts, showing, bounds, closing, the output pane and the filter
// bars. The commands and their routers are in mainformcommands.cpp.

#include "ide/shell/mainform.h"

#include "ide/shell/commandtable.h"
#include "ide/shell/outputpane.h"
#include "ide/shell/settingstable.h"
#include "ide/shell/statuspanels.h"
#include "ide/workbench/filtercontrol.h"

#include "core/mconnect.h"
#include "ide/designer/designerservice.h"
#include "core/vregistry.h"
#include "platform/crash/crashreporter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace mainform_p {
namespace {

struct BrowserDecl {
    TBrowserTab tab;
    const char *name;
    const char *caption;
    const char *filterPanel; // "" when the tab has no filter bar
    const char *initialFilter;
    const char *body;        // the empty place a service fills
};

const BrowserDecl browserTabs[BrowserTabCount] = {
    {TBrowserTab::Classes, "tsClasses", "Classes", "pnlClassesFilter", "", "ClassTree"},
    {TBrowserTab::ObjectInspector, "tsOI", "Object Inspector", "", "", "pnlObjectInspector"},
    {TBrowserTab::Globals, "tsGlobals", "Globals", "pnlGlobalsFilter", "*", "GlobalsList"},
    {TBrowserTab::Routines, "tsRoutinesList", "Routines", "pnlRoutinesFilter", "*.*", "RoutinesList"},
    {TBrowserTab::Project, "tsProject", "Project", "", "", "ProjectTree"},
    {TBrowserTab::CSP, "tsCSPs", "CSP", "pnlCSPFilter", "*", "CSPTree"},
};

QWidget *emptyPlace(const QString &name, bool framed = false)
{
    auto *place = new QFrame;
    place->setObjectName(name);
    // A browser's place shows its outline until the list that fills it has one of its own.
    if (framed)
        place->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    return place;
}

void replaceContent(QWidget *place, QWidget *content)
{
    if (auto *frame = qobject_cast<QFrame *>(place))
        frame->setFrameStyle(QFrame::NoFrame);
    QLayout *layout = place->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget())
            old->deleteLater();
        delete item;
    }
    if (content)
        layout->addWidget(content);
}

} // namespace
} // namespace mainform_p

const QList<TMainForm::SheetDecl> &TMainForm::SheetTable()
{
    static const QList<SheetDecl> sheets = {
        {"tsClass", "Basic", PageKind::Class},
        {"tsClassIndex", "Index", PageKind::Class},
        {"tsClassForeignKeys", "Foreign Keys", PageKind::Class},
        {"tsProjections", "Projections", PageKind::Class},
        {"ClassSQLSheet", "SQL", PageKind::Class},
        {"shStorage", "Storage", PageKind::Class},
        {"tsDesign", "Design", PageKind::Class},
        {"tsProperty", "Basic", PageKind::Property},
        {"PSQLSheet", "SQL", PageKind::Property},
        {"tsMethod", "Basic", PageKind::Method},
        {"tsMethodCode", "Code", PageKind::Method},
        {"tsParameter", "Basic", PageKind::Parameter},
        {"tsQuery", "Basic", PageKind::Query},
        {"QTextSheet", "Query Text", PageKind::Query},
        {"PropsSheet", "Properties", PageKind::PropertiesFolder},
        {"MethodsSheet", "Methods", PageKind::MethodsFolder},
        {"b", "Parameters", PageKind::ParametersFolder},
        {"QueriesSheet", "Queries", PageKind::QueriesFolder},
        {"tsProjOptions", "Project Options", PageKind::ProjectOptions},
        {"tsGlobalView", "View Global", PageKind::GlobalViewer},
        {"tsRoutinesView", "View Routines", PageKind::Routines},
        {"tsCSPsView", "View CSPs", PageKind::CSP},
        {"DFMSheet", "DFM Code", PageKind::Never},
    };
    return sheets;
}

TMainForm::TMainForm(TDM &dm, QWidget *parent) : QMainWindow(parent), FDM(dm)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(ProductTitle());
    CrashReporter::instance().setCaption(ProductTitle());

    STB = new TStatusPanels(this);
    setStatusBar(STB);

    buildBrowser();
    buildEditorSheets();
    BottomDockPanel = new TOutputPane;
    // The pane takes any height the splitter gives it, down to none.
    BottomDockPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);

    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(pcClasses);
    Splitter1->addWidget(PC);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({202, 500});
    Splitter1->setChildrenCollapsible(false);

    HSplitter = new QSplitter(Qt::Vertical);
    HSplitter->setObjectName(QStringLiteral("HSplitter"));
    HSplitter->addWidget(Splitter1);
    HSplitter->addWidget(BottomDockPanel);
    HSplitter->setStretchFactor(0, 1);
    HSplitter->setStretchFactor(1, 0);
    HSplitter->setCollapsible(0, false);
    HSplitter->setCollapsible(1, true);
    connect(HSplitter, &QSplitter::splitterMoved, this, [this] { OutputPaneResized(OutputPaneHeight()); });
    setCentralWidget(HSplitter);

    buildCommands();
    buildToolbars();
    buildPalette();
    restoreToolbarState();
    FDesigner = std::make_unique<TDesignerService>(*this);

    ConnectTimer = new QTimer(this);
    ConnectTimer->setObjectName(QStringLiteral("ConnectTimer"));
    ConnectTimer->setInterval(60000);
    connect(ConnectTimer, &QTimer::timeout, this, &TMainForm::keepAlive);

    FDM.SetStatus(this);
    FDM.SetOutput(this);

    SetCurrentBrowserTab(TBrowserTab::Classes);
    SetCurrentEditorSheet(QStringLiteral("tsClass"));
    FClassMode = FProject->CheckProjectClassInstalled();
}

TMainForm::~TMainForm()
{
    saveToolbarState();
    // The designer's widgets sit in the frame; they go first, while the frame is whole.
    FDesigner.reset();
    FDM.SetStatus(nullptr);
    FDM.SetOutput(nullptr);
}

// ---- Parts ------------------------------------------------------------------------------------------

void TMainForm::buildBrowser()
{
    pcClasses = new QTabWidget;
    pcClasses->setObjectName(QStringLiteral("pcClasses"));
    pcClasses->setTabPosition(QTabWidget::South);
    pcClasses->setDocumentMode(true);
    pcClasses->setUsesScrollButtons(true);
    for (const auto &decl : mainform_p::browserTabs) {
        const int index = int(decl.tab);
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(decl.name));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
        if (*decl.filterPanel) {
            auto *panel = new QWidget(page);
            panel->setObjectName(QString::fromLatin1(decl.filterPanel));
            auto *panelLayout = new QHBoxLayout(panel);
            panelLayout->setContentsMargins(0, 0, 0, 0);
            auto *bar = new TFilterControl(panel);
            bar->SetFilter(QString::fromLatin1(decl.initialFilter));
            const TBrowserTab tab = decl.tab;
            bar->OnApplyFilter = [this, tab](TFilterControl *, const QString &filter, bool active) {
                applyBrowserFilter(tab, filter, active);
            };
            panelLayout->addWidget(bar);
            layout->addWidget(panel);
            FFilterBars[index] = bar;
        }
        // The Object Inspector's place takes the designer's inspector, with its tabs and help pane.
        QWidget *body = mainform_p::emptyPlace(QString::fromLatin1(decl.body), true);
        layout->addWidget(body, 1);
        FBrowserPages[index] = page;
        FBrowserBodies[index] = body;
        pcClasses->addTab(page, QString::fromLatin1(decl.caption));
    }
    pcClasses->setTabVisible(int(TBrowserTab::ObjectInspector), false);
    connect(pcClasses, &QTabWidget::currentChanged, this, &TMainForm::browserTabChanged);
}

void TMainForm::buildEditorSheets()
{
    PC = new QTabWidget;
    PC->setObjectName(QStringLiteral("PC"));
    for (const SheetDecl &decl : SheetTable()) {
        const QString name = QString::fromLatin1(decl.name);
        QWidget *sheet = mainform_p::emptyPlace(name);
        PC->addTab(sheet, QString::fromLatin1(decl.caption));
        FSheets.insert(name, sheet);
        FSheetKinds.insert(name, decl.kind);
    }
    connect(PC, &QTabWidget::currentChanged, this, &TMainForm::editorSheetChanged);
    // A click on another sheet's tab first gives the pending page edits to their class.
    connect(PC->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index != PC->currentIndex())
            FClasses->EditorPageChanging();
    });
}

void TMainForm::buildPalette()
{
    tlbPallete = new QDockWidget(QStringLiteral("Pallete"), this);
    tlbPallete->setObjectName(QStringLiteral("tlbPallete"));
    tlbPallete->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                            | QDockWidget::DockWidgetClosable);
    auto *content = new QWidget;
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(2, 0, 2, 0);
    tbCategories = new QToolButton(content);
    tbCategories->setObjectName(QStringLiteral("tbCategories"));
    tbCategories->setToolTip(QStringLiteral("Components categories"));
    tbCategories->setPopupMode(QToolButton::InstantPopup);
    tbCategories->setFixedSize(95, 27);
    QFont bold = tbCategories->font();
    bold.setBold(true);
    tbCategories->setFont(bold);
    auto *categories = new QMenu(tbCategories);
    categories->setObjectName(QStringLiteral("pmCategories"));
    tbCategories->setMenu(categories);
    tbArrow = new QToolButton(content);
    tbArrow->setObjectName(QStringLiteral("tbArrow"));
    tbArrow->setCheckable(true);
    tbArrow->setChecked(true);
    tbArrow->setAutoRaise(true);
    tbArrow->setFixedSize(28, 26);
    tbArrow->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    auto *scroller = new QScrollArea(content);
    scroller->setObjectName(QStringLiteral("psPalletePage"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFixedHeight(29);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pnlControls = new QWidget;
    pnlControls->setObjectName(QStringLiteral("pnlControls"));
    pnlControls->setMinimumSize(860, 27);
    new QHBoxLayout(pnlControls);
    scroller->setWidget(pnlControls);
    layout->addWidget(tbCategories);
    layout->addWidget(tbArrow);
    layout->addWidget(scroller, 1);
    tlbPallete->setWidget(content);
    addDockWidget(Qt::TopDockWidgetArea, tlbPallete);
    tlbPallete->hide();
}

void TMainForm::restoreToolbarState()
{
    const QString key = DeveloperSettingsRootKey() + QStringLiteral("\\Toolbars");
    const QByteArray state =
        QByteArray::fromBase64(SettingsStore(FDM.VR->settingsFile()).value(key, QStringLiteral("Layout")).toLatin1());
    if (!state.isEmpty())
        restoreState(state);
    // The palette shows only with the Design page.
    tlbPallete->hide();
}

void TMainForm::saveToolbarState()
{
    try {
        const QString key = DeveloperSettingsRootKey() + QStringLiteral("\\Toolbars");
        SettingsStore(FDM.VR->settingsFile())
            .setValue(key, QStringLiteral("Layout"), QString::fromLatin1(saveState().toBase64()));
    } catch (const KorvelError &) {
        // A settings file that cannot be written loses the toolbar layout, nothing else.
    }
}

// ---- IWorkbench: places ------------------------------------------------------------------------

QWidget *TMainForm::BrowserPage(TBrowserTab tab)
{
    return FBrowserBodies[int(tab)];
}

void TMainForm::SetBrowserWidget(TBrowserTab tab, QWidget *widget)
{
    mainform_p::replaceContent(FBrowserBodies[int(tab)], widget);
}

TFilterControl *TMainForm::FilterBar(TBrowserTab tab)
{
    return FFilterBars[int(tab)];
}

TBrowserTab TMainForm::CurrentBrowserTab() const
{
    const int index = pcClasses->currentIndex();
    return index < 0 ? TBrowserTab::Classes : TBrowserTab(index);
}

void TMainForm::SetCurrentBrowserTab(TBrowserTab tab)
{
    pcClasses->setTabVisible(int(tab), true);
    pcClasses->setCurrentIndex(int(tab));
}

QWidget *TMainForm::EditorSheet(const QString &name)
{
    return FSheets.value(name);
}

void TMainForm::SetSheetWidget(const QString &name, QWidget *widget)
{
    if (QWidget *sheet = FSheets.value(name))
        mainform_p::replaceContent(sheet, widget);
}

QString TMainForm::CurrentEditorSheet() const
{
    const QWidget *sheet = PC->currentWidget();
    return sheet ? sheet->objectName() : QString();
}

bool TMainForm::IsEditorSheetVisible(const QString &name) const
{
    QWidget *sheet = FSheets.value(name);
    return sheet && PC->isTabVisible(PC->indexOf(sheet));
}

void TMainForm::AddEditorSheetObserver(std::function<void(const QString &previous, const QString &current)> observer)
{
    FSheetObservers.append(std::move(observer));
}

void TMainForm::SetCurrentEditorSheet(const QString &name)
{
    if (QWidget *sheet = FSheets.value(name)) {
        PC->setTabVisible(PC->indexOf(sheet), true);
        PC->setCurrentWidget(sheet);
    }
}

void TMainForm::ShowEditorPages(int pageKind)
{
    // The "Inherited" folders keep what is shown.
    if (pageKind >= 6 && pageKind <= 9)
        return;
    for (auto it = FSheets.cbegin(); it != FSheets.cend(); ++it)
        PC->setTabVisible(PC->indexOf(it.value()), FSheetKinds.value(it.key()) == pageKind);
    const int design = PC->indexOf(FSheets.value(QStringLiteral("tsDesign")));
    bool showDesign = false;
    if (pageKind < PageKind::ProjectOptions) {
        const QString current = FClasses->CurrentClassName();
        showDesign = !current.isEmpty() && FClasses->IsFormClass(current);
    }
    PC->setTabVisible(design, showDesign);
    pcClasses->setTabVisible(int(TBrowserTab::ObjectInspector), showDesign);
    // Projections came with major version 5 and sit beside the foreign keys.
    const int projections = PC->indexOf(FSheets.value(QStringLiteral("tsProjections")));
    const int foreignKeys = PC->indexOf(FSheets.value(QStringLiteral("tsClassForeignKeys")));
    const bool major5 = FDM.CC->Active() && FDM.ServerVersion() >= 5;
    PC->setTabVisible(projections, major5 && PC->isTabVisible(foreignKeys));
    if (!PC->isTabVisible(PC->currentIndex())) {
        for (int i = 0; i < PC->count(); ++i) {
            if (PC->isTabVisible(i)) {
                PC->setCurrentIndex(i);
                break;
            }
        }
    }
    UpdateCommandState();
}

QAction *TMainForm::Command(const QString &name)
{
    return FActions.value(name);
}

void TMainForm::SetCommandHandler(const QString &handlerName, std::function<void()> handler)
{
    FHandlers.insert(handlerName, std::move(handler));
}

void TMainForm::SetPageCommandHandler(const QString &sheetName, const QString &handlerName, std::function<void()> handler)
{
    FPageHandlers.insert(sheetName + QLatin1Char('/') + handlerName, std::move(handler));
}

void TMainForm::RegisterClipboardTarget(QWidget *widget, std::function<void(TClipboardAction)> handler)
{
    FClipboardTargets.insert(widget, ClipboardTarget{widget, std::move(handler)});
}

std::function<void(TClipboardAction)> TMainForm::clipboardTargetOf(QWidget *widget)
{
    const auto it = FClipboardTargets.find(widget);
    if (it == FClipboardTargets.end())
        return {};
    // A widget that is gone (another may have its address now) has no target any more.
    if (!it->widget) {
        FClipboardTargets.erase(it);
        return {};
    }
    return it->handler;
}

void TMainForm::SetClassWorkspace(IClassWorkspace *workspace)
{
    FClasses = workspace ? workspace : &FNoClasses;
}

void TMainForm::SetObjectLifecycle(IObjectLifecycle *lifecycle)
{
    FLifecycle = lifecycle ? lifecycle : &FNoLifecycle;
}

void TMainForm::SetSourceWorkspace(ISourceWorkspace *workspace)
{
    FSources = workspace ? workspace : &FNoSources;
}

void TMainForm::SetProjectWorkspace(IProjectWorkspace *workspace)
{
    FProject = workspace ? workspace : &FNoProject;
}

void TMainForm::SetDesignWorkspace(IDesignWorkspace *workspace)
{
    FDesign = workspace ? workspace : &FNoDesign;
}

// ---- Status and output ------------------------------------------------------------------------------

void TMainForm::SetStatusText(const QString &text)
{
    STB->SetPanelText(0, text);
}

void TMainForm::ProgressOn()
{
    STB->ProgressOn();
}

void TMainForm::SetProgress(int position)
{
    STB->SetProgress(position);
}

void TMainForm::ProgressOff()
{
    STB->ProgressOff();
}

void TMainForm::SetStatusPanelText(int panel, const QString &text)
{
    if (panel >= 0 && panel < TStatusPanels::PanelCount)
        STB->SetPanelText(panel, text);
}

void TMainForm::SetReadOnlyPanelHandler(std::function<void()> handler)
{
    STB->OnReadOnlyPanelDoubleClick = std::move(handler);
}

int TMainForm::OutputPaneHeight() const
{
    const QList<int> sizes = HSplitter->sizes();
    return sizes.size() > 1 ? sizes.at(1) : 0;
}

void TMainForm::OutputPaneResized(int paneHeight)
{
    if (paneHeight != 0)
        FOutputHeight = paneHeight;
    if (QAction *tick = Command(QStringLiteral("miOutputWindow")))
        tick->setChecked(paneHeight > 0);
}

void TMainForm::ShowOutputWindow(bool visible)
{
    if (QAction *tick = Command(QStringLiteral("miOutputWindow")))
        tick->setChecked(visible);
    const int current = OutputPaneHeight();
    const int total = HSplitter->height();
    if (visible) {
        if (current > 1)
            return;
        const int height = FOutputHeight > 1 ? FOutputHeight : this->height() / 6;
        HSplitter->setSizes({qMax(0, total - height), height});
    } else {
        if (current == 0)
            return;
        FOutputHeight = current;
        HSplitter->setSizes({total, 0});
    }
    QCoreApplication::processEvents();
}

void TMainForm::ShowOutputTab(TOutputTab tab)
{
    BottomDockPanel->ShowTab(tab);
}

void TMainForm::AddMessage(const QString &line)
{
    BottomDockPanel->AddMessage(line);
}

void TMainForm::AddImportMessage(const QString &line)
{
    BottomDockPanel->AddImportMessage(line);
}

void TMainForm::AppendTerminalOutput(const QString &text)
{
    BottomDockPanel->AppendTerminalOutput(text);
}

void TMainForm::AddEventLogRow(const QString &time, const QString &application, const QString &message)
{
    BottomDockPanel->AddEventLogRow(time, application, message);
}

void TMainForm::ClearOutput(TOutputTab tab)
{
    BottomDockPanel->Clear(tab);
}

// ---- Title, showing, bounds ------------------------------------------------------------------------

QString TMainForm::WindowTitle() const
{
    const QString address = FDM.CC->ServerAddress().isEmpty() ? FDM.CC->Host() : FDM.CC->ServerAddress();
    return QStringLiteral("[%1,%2] %3").arg(address, FDM.CC->NameSpace(), ProductTitle());
}

void TMainForm::FormShow()
{
    if (FShown)
        return;
    FShown = true;
    TVRegistry &settings = *FDM.VR;
    pcClasses->setTabVisible(int(TBrowserTab::Project), false);
    setWindowTitle(WindowTitle());
    QGuiApplication::setApplicationDisplayName(WindowTitle());
    FDM.CacheServerVersion();
    FClasses->ServerChanged();
    ConnectTimer->start();

    const bool mainToolbar = settings.Get(QStringLiteral("Main"), QStringLiteral("Toolbars")).toInt() != 0;
    Command(QStringLiteral("miMainToolbar"))->setChecked(mainToolbar);
    tlbMain->setVisible(mainToolbar);
    Command(QStringLiteral("miComponentPaletteToolbar"))
        ->setChecked(settings.Get(QStringLiteral("Palette"), QStringLiteral("Toolbars")).toInt() != 0);

    TFilterControl *globals = FilterBar(TBrowserTab::Globals);
    globals->SetFilter(settings.Get(QStringLiteral("GlobalFilter")).toString());
    globals->SetActive(settings.Get(QStringLiteral("GlobalFilterActive")).toBool());

    ShowEditorPages(PageKind::Class);

    TFilterControl *classes = FilterBar(TBrowserTab::Classes);
    classes->SetFilter(settings.Get(QStringLiteral("ClassFilter")).toString());
    classes->SetActive(settings.Get(QStringLiteral("FilterActive")).toBool());

    const QString window = QStringLiteral("MainWindow");
    FRestoreBounds = QRect(settings.Get(QStringLiteral("Left"), window).toInt(),
                           settings.Get(QStringLiteral("Top"), window).toInt(),
                           settings.Get(QStringLiteral("Width"), window).toInt(),
                           settings.Get(QStringLiteral("Height"), window).toInt());
    move(FRestoreBounds.topLeft());
    resize(FRestoreBounds.size());

    const bool navigation = settings.Get(QStringLiteral("NavigationVisible")).toBool();
    Command(QStringLiteral("Navigation1"))->setChecked(navigation);
    tlbNavigation->setVisible(navigation);

    UpdatePageState();
    InitBrowserFilters();
    SetNavigationEnabled(CurrentBrowserTab() == TBrowserTab::Routines);
    btJumpNextBrance->setEnabled(false);

    switch (settings.Get(QStringLiteral("WindowState"), window).toInt()) {
    case 2: showMaximized(); break;
    case 1: showMinimized(); break;
    default: show(); break;
    }
    // The pane starts as a sixth of the window as laid out now.
    if (layout())
        layout()->activate();
    // The browser is wide enough for its tabs.
    const int browserWidth = qMax(202, pcClasses->tabBar()->sizeHint().width() + 4);
    Splitter1->setSizes({browserWidth, qMax(0, Splitter1->width() - browserWidth)});
    const int paneHeight = height() / 6;
    HSplitter->setSizes({qMax(0, HSplitter->height() - paneHeight), paneHeight});
    ShowOutputWindow(true);
}

void TMainForm::StoreRestoreBounds()
{
    if (windowState() == Qt::WindowNoState)
        FRestoreBounds = QRect(pos(), size());
}

int TMainForm::StoredWindowState() const
{
    if (windowState() & Qt::WindowMinimized)
        return 1;
    if (windowState() & Qt::WindowMaximized)
        return 2;
    return 0;
}

void TMainForm::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (isVisible())
        StoreRestoreBounds();
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible())
        StoreRestoreBounds();
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // Leaving the normal state: the bounds it had are the ones tracked last; coming back to
        // it, they are whatever the window now has.
        StoreRestoreBounds();
    }
    // Coming back to the program: objects someone else changed meanwhile are offered for reload.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && FShown && FDM.CC->Active())
        FLifecycle->CheckServerTimeStamps();
}

// ---- Closing ----------------------------------------------------------------------------------------

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

bool TMainForm::FormClose()
{
    if (!FDM.CC->Active())
        return true;
    if (CurrentEditorSheet() == QLatin1String("tsDesign")) {
        SetCurrentEditorSheet(QStringLiteral("tsClass"));
        SetCurrentBrowserTab(TBrowserTab::Classes);
    }
    // All four questions, whatever an earlier answer was.
    bool close = FSources->AskSaveRoutines();
    close = FSources->AskSaveCSPs() && close;
    close = FProject->AskSaveProject() && close;
    close = FClasses->AskSaveClasses() && close;
    if (!close)
        return false;
    FProject->FreeProject();
    FSources->CloseAllRoutineTabs();
    FSources->CloseAllCSPTabs();
    StoreRestoreBounds();
    writeWindowSettings();
    return true;
}

void TMainForm::writeWindowSettings()
{
    TVRegistry &settings = *FDM.VR;
    const QString window = QStringLiteral("MainWindow");
    settings.Set(QStringLiteral("WindowState"), StoredWindowState(), window);
    settings.Set(QStringLiteral("Left"), FRestoreBounds.left(), window);
    settings.Set(QStringLiteral("Top"), FRestoreBounds.top(), window);
    settings.Set(QStringLiteral("Width"), FRestoreBounds.width(), window);
    settings.Set(QStringLiteral("Height"), FRestoreBounds.height(), window);
    settings.Set(QStringLiteral("ClassFilter"), FilterBar(TBrowserTab::Classes)->Filter());
    settings.Set(QStringLiteral("FilterActive"), FilterBar(TBrowserTab::Classes)->Active());
    settings.Set(QStringLiteral("GlobalFilter"), FilterBar(TBrowserTab::Globals)->Filter());
    settings.Set(QStringLiteral("GlobalFilterActive"), FilterBar(TBrowserTab::Globals)->Active());
    settings.Set(QStringLiteral("NavigationVisible"), Command(QStringLiteral("Navigation1"))->isChecked());
}

// ---- Filter bars ------------------------------------------------------------------------------------

void TMainForm::applyBrowserFilter(TBrowserTab tab, const QString &filter, bool active)
{
    TFilterControl *bar = FilterBar(tab);
    if (tab == TBrowserTab::Classes) {
        bar->AddHistory(filter);
        FClasses->ApplyClassTreeFilter(filter, active);
        return;
    }
    QString text = active ? filter : QString();
    if (text.isEmpty())
        text = tab == TBrowserTab::Routines ? QStringLiteral("*.*") : QStringLiteral("*");
    // A bar that is on applies its new text itself, which brings us back here once.
    if (active && text != bar->Filter()) {
        bar->SetFilter(text);
        return;
    }
    bar->SetFilter(text);
    bar->AddHistory(text);
    switch (tab) {
    case TBrowserTab::Routines: FSources->LoadRoutineList(text); break;
    case TBrowserTab::Globals: FSources->LoadGlobalsList(text); break;
    case TBrowserTab::CSP: FSources->LoadCSPTree(text); break;
    default: break;
    }
}

void TMainForm::InitBrowserFilters()
{
    if (FDM.CC->Active() && FDM.ServerVersion() > 3) {
        TFilterControl *classes = FilterBar(TBrowserTab::Classes);
        classes->ClearHistory();
        for (const QString &name : FClasses->CachedClassNames()) {
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            classes->AddHistory((dot < 0 ? QString() : name.left(dot)) + QStringLiteral(".*"));
        }
        classes->AddHistory(QStringLiteral("*"));
    }
    TFilterControl *routines = FilterBar(TBrowserTab::Routines);
    routines->ClearHistory();
    for (const char *mask : {"*.*", "*.MAC;*.INT;*.INC", "*.MAC;*.INC", "*.MAC", "*.INT", "*.INC", "*.BAS"})
        routines->AddHistory(QString::fromLatin1(mask));
    TFilterControl *csp = FilterBar(TBrowserTab::CSP);
    csp->ClearHistory();
    for (const char *mask : {"*", "*.CSP", "*.CSR", "*.CSP;*.CSR"})
        csp->AddHistory(QString::fromLatin1(mask));
}

// ---- Keep-alive --------------------------------------------------------------------------------------

void TMainForm::keepAlive()
{
    if (FDM.CC->Active())
        FDM.CC->Eval(QByteArrayLiteral("$H"));
}
