#include "ide/sources/sourceservices.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QTabWidget>

TSourceServices::TSourceServices(IWorkbench &workbench)
    : FWorkbench(workbench), FLifecycle(workbench), FRoutines(workbench, FLifecycle), FGlobals(workbench)
{
    FLifecycle.RegisterClient(TBrowserTab::Routines, {okInclude, okIntermediate, okMacro, okBasic}, &FRoutines);
    FGlobals.Limits = ReadGlobalViewerLimits();
}

TSourceServices::~TSourceServices() = default;

void TSourceServices::Install()
{
    IWorkbench &wb = FWorkbench;
    wb.SetBrowserWidget(TBrowserTab::Routines, FRoutines.RoutinesListView());
    wb.SetBrowserWidget(TBrowserTab::Globals, FGlobals.GlobalsListView());
    wb.SetSheetWidget(QStringLiteral("tsRoutinesView"), FRoutines.RoutinesControl());
    wb.SetSheetWidget(QStringLiteral("tsGlobalView"), FGlobals.Viewer());

    wb.SetCommandHandler(QStringLiteral("miNewRoutineClick"), [this] {
        FWorkbench.ShowEditorPages(PageKind::Routines);
        FRoutines.NewRoutine(false);
    });
    wb.SetCommandHandler(QStringLiteral("miNewBasicRoutineClick"), [this] {
        FWorkbench.ShowEditorPages(PageKind::Routines);
        FRoutines.NewRoutine(true);
    });
    wb.SetCommandHandler(QStringLiteral("miCloseRoutineClick"), [this] {
        if (FWorkbench.CurrentBrowserTab() == TBrowserTab::Routines)
            FRoutines.CloseActiveTab();
    });
    wb.SetCommandHandler(QStringLiteral("mmiCloseAllClick"), [this] { FRoutines.CloseAllTabs(); });
    wb.Status().SetReadOnlyPanelHandler([this] { FLifecycle.ToggleObjectLock(); });

    // Opening from a list shows the right-hand page of its kind.
    QObject::connect(FRoutines.RoutinesListView(), &QListWidget::itemActivated, FRoutines.RoutinesControl(),
                     [this] { FWorkbench.ShowEditorPages(PageKind::Routines); });
    QObject::connect(FGlobals.GlobalsListView(), &QListWidget::itemActivated, FGlobals.Viewer(),
                     [this] { FWorkbench.ShowEditorPages(PageKind::GlobalViewer); });
    if (auto *labels = wb.MainWindow()->findChild<QComboBox *>(QStringLiteral("cbLabelsList"))) {
        QObject::connect(labels, &QComboBox::textActivated, FRoutines.RoutinesControl(),
                         [this](const QString &text) { FRoutines.JumpToLabel(text); });
    }
    wb.SetSourceWorkspace(this);
}
