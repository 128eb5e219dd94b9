#include "ide/sources/sourceservices.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>

#include "core/classnames.h"
#include "core/errors.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"

TSourceServices::TSourceServices(IWorkbench &workbench)
    : FWorkbench(workbench), FLifecycle(workbench), FRoutines(workbench, FLifecycle), FGlobals(workbench),
      FCSPs(workbench, FLifecycle)
{
    FLifecycle.RegisterClient(TBrowserTab::Routines, {okInclude, okIntermediate, okMacro, okBasic}, &FRoutines);
    FLifecycle.RegisterClient(TBrowserTab::CSP, {okCSP, okCSR}, &FCSPs);
    FLifecycle.HasProjectClass = [this] { return ProjectClassAnswers(); };
    FCSPs.HasProjectClass = [this] { return ProjectClassAnswers(); };
    FGlobals.HasProjectClass = [this] { return ProjectClassAnswers(); };
    FGlobals.Limits = ReadGlobalViewerLimits();
}

TSourceServices::~TSourceServices() = default;

bool TSourceServices::ProjectClassAnswers()
{
    TMConnect &c = FWorkbench.Server().Connection();
    if (!c.Active())
        return false;
    try {
        const QString projectClass = ClassNameForServer(QStringLiteral("%KRVProject"), FWorkbench.Server().ServerVersion());
        c.Eval("$l(##class(" + toServer(projectClass) + ").GetCSPApplications())");
        return true;
    } catch (const KorvelError &) {
        return false;
    }
}

void TSourceServices::Install()
{
    IWorkbench &wb = FWorkbench;
    wb.SetBrowserWidget(TBrowserTab::Routines, FRoutines.RoutinesListView());
    wb.SetBrowserWidget(TBrowserTab::Globals, FGlobals.GlobalsListView());
    wb.SetSheetWidget(QStringLiteral("tsRoutinesView"), FRoutines.RoutinesControl());
    wb.SetSheetWidget(QStringLiteral("tsGlobalView"), FGlobals.Viewer());
    wb.SetBrowserWidget(TBrowserTab::CSP, FCSPs.CSPTree());
    wb.SetSheetWidget(QStringLiteral("tsCSPsView"), FCSPs.CSPControls());
    wb.SetCommandHandler(QStringLiteral("mmiNewCSPClick"), [this] {
        FWorkbench.ShowEditorPages(PageKind::CSP);
        FCSPs.NewPage();
    });
    QObject::connect(FCSPs.CSPTree(), &QTreeWidget::itemActivated, &FCSPs,
                     [this] { FWorkbench.ShowEditorPages(PageKind::CSP); });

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
        else if (FWorkbench.CurrentBrowserTab() == TBrowserTab::CSP)
            FCSPs.CloseActiveTab();
    });
    wb.SetCommandHandler(QStringLiteral("mmiCloseAllClick"), [this] {
        if (FRoutines.CloseAllTabs())
            FCSPs.CloseAllTabs();
    });
    wb.Status().SetReadOnlyPanelHandler([this] { FLifecycle.ToggleObjectLock(); });

    // Opening from a list shows the right-hand page of its kind.
    QObject::connect(FRoutines.RoutinesListView(), &QListWidget::itemActivated, &FRoutines,
                     [this] { FWorkbench.ShowEditorPages(PageKind::Routines); });
    QObject::connect(FGlobals.GlobalsListView(), &QListWidget::itemActivated, &FGlobals,
                     [this] { FWorkbench.ShowEditorPages(PageKind::GlobalViewer); });
    if (auto *labels = wb.MainWindow()->findChild<QComboBox *>(QStringLiteral("cbLabelsList"))) {
        QObject::connect(labels, &QComboBox::textActivated, &FRoutines,
                         [this](const QString &text) { FRoutines.JumpToLabel(text); });
    }
    // The lists' pop-up menus.
    // The handlers end with this object, which goes before the window's lists do.
    auto popup = [this](QWidget *list, std::initializer_list<std::pair<const char *, std::function<void()>>> items) {
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        for (const auto &[caption, action] : items) {
            auto *a = new QAction(QString::fromLatin1(caption), list);
            QObject::connect(a, &QAction::triggered, &FRoutines, action);
            list->addAction(a);
        }
    };
    popup(FRoutines.RoutinesListView(),
          {{"Open / Reload",
            [this] {
                if (QListWidgetItem *item = FRoutines.RoutinesListView()->currentItem()) {
                    FWorkbench.ShowEditorPages(PageKind::Routines);
                    FRoutines.OpenRoutineTab(item->text(), true);
                }
            }},
           {"Rename", [this] { FRoutines.RenameSelected(); }},
           {"Delete", [this] { FRoutines.DeleteSelected(); }}});
    popup(FGlobals.GlobalsListView(),
          {{"Open / Reload",
            [this] {
                if (QListWidgetItem *item = FGlobals.GlobalsListView()->currentItem()) {
                    FWorkbench.ShowEditorPages(PageKind::GlobalViewer);
                    FGlobals.ShowReference(item->text());
                }
            }},
           {"Rename...", [this] { FGlobals.RenameSelected(); }},
           {"Delete", [this] { FGlobals.DeleteSelected(); }}});
    popup(FCSPs.CSPTree(),
          {{"Open / Reload",
            [this] {
                if (TCSPWorkspace::NodeKind(FCSPs.CSPTree()->currentItem()) == TCSPWorkspace::nkFile) {
                    FWorkbench.ShowEditorPages(PageKind::CSP);
                    FCSPs.OpenCSPTab(TCSPWorkspace::NodeUrl(FCSPs.CSPTree()->currentItem()));
                }
            }},
           {"Delete", [this] { FCSPs.DeleteSelected(); }},
           {"View in browser", [this] { FCSPs.ViewInBrowser(); }}});
    // Someone else may have changed the open object while the program was in the background.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &FRoutines,
                     [this](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             FLifecycle.CheckServerTimeStamps();
                     });

    const QString folder = TCodeInsightAdaptor::DefaultFolder();
    QDir().mkpath(folder);
    FTemplates = std::make_unique<TCodeInsightAdaptor>(QDir(folder).filePath(QStringLiteral("studio.dci")));
    QString error;
    if (!FTemplates->Load(&error))
        InfoMessage(error);
    FTemplates->MergeLegacyFile(QDir(folder).filePath(QStringLiteral("krvdev.dci")));
    wb.RegisterDialog(QStringLiteral("CodeTemplateForm"), new TCodeTemplateForm(wb.MainWindow()));
    wb.SetSourceWorkspace(this);
}
