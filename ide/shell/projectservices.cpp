#include "ide/shell/projectservices.h"

#include "ide/shell/mainform.h"

#include "core/vregistry.h"
#include "ide/projects/optionsform.h"
#include "ide/projects/projectworkspace.h"
#include "ide/sources/codeeditor.h"
#include "ide/sources/sourceservices.h"
#include "ide/workbench/filtercontrol.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QActionGroup>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

TProjectServices::TProjectServices(TMainForm &form, TSourceServices &sources)
    : FForm(form), FSources(sources), FProjects(std::make_unique<TProjectWorkspace>(form)),
      FOptions(new TOptionsForm(form.Server().Settings(), sources.CodeInsightAdaptor(), &form))
{
    TProjectWorkspace *projects = FProjects.get();
    projects->RoutineEditors = &sources.Routines();
    // The storage mode of projects on this server (with its message when the class is missing).
    projects->CheckProjectClassInstalled();
    projects->OpenGlobal = [&sources](const QString &name) { sources.Globals().ShowReference(name); };
    projects->OpenCSP = [&sources](const QString &url, const QString &) { sources.CSPs().OpenCSPTab(url); };
    sources.Routines().CurrentProject = [projects] { return projects->CurrentProject(); };
    sources.Globals().CurrentProject = [projects] { return projects->CurrentProject(); };
    projects->Install();
    form.RegisterDialog(QStringLiteral("OptionsForm"), FOptions);
    // The global viewer's tree and value boxes take a newly chosen font at once.
    FOptions->OnGlobalViewerFont = [&form](const QFont &font) {
        for (const char *name : {"GlobalTreeView", "AsStringMemo", "AsListMemo"}) {
            if (QWidget *widget = form.findChild<QWidget *>(QString::fromLatin1(name)))
                widget->setFont(font);
        }
    };
    // Colour changes show in the open code editors at once (routine and CSP tabs, the class
    // pages' method code and SQL; they go back with Cancel).
    FOptions->OnEditorOptionsChanged = [this, &form] {
        for (TCodeEditor *editor : form.findChildren<TCodeEditor *>())
            ApplyEditorColors(*editor, FOptions->Colors());
    };
    form.SetCommandHandler(QStringLiteral("miOptionsClick"), [this] { miOptionsClick(); });
    // The class explorer's "Add to project": the class shown joins the open project's classes.
    form.SetCommandHandler(QStringLiteral("Addtoproject3Click"), [projects, &form] {
        projects->AddClassToProject(form.ClassWorkspace().CurrentClassName(), 1);
    });
    installRunTarget();
    // Edit > Undo outside the Design page (the focused edit box or code editor, else the current
    // class's undo list) belongs to the class pages, which are wired before this.
}

TProjectServices::~TProjectServices()
{
    FForm.SetProjectWorkspace(nullptr);
    FProjects->FreeProject();
}

void TProjectServices::installRunTarget()
{
    auto *toolbar = FForm.findChild<QToolBar *>(QStringLiteral("tlbMain"));
    QAction *run = FForm.Command(QStringLiteral("tbRun"));
    auto *button = toolbar ? qobject_cast<QToolButton *>(toolbar->widgetForAction(run)) : nullptr;
    if (!button)
        return;
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("pmProjectOperation"));
    auto *group = new QActionGroup(menu);
    QAction *projectItem = menu->addAction(QStringLiteral("Project"));
    projectItem->setObjectName(QStringLiteral("pmiCurrentProject"));
    QAction *formItem = menu->addAction(QStringLiteral("Current Form"));
    formItem->setObjectName(QStringLiteral("pmiActiveForm"));
    for (QAction *item : {projectItem, formItem}) {
        item->setCheckable(true);
        group->addAction(item);
    }
    formItem->setChecked(true);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, projectItem, formItem] {
        (FForm.RunProjectMode() ? projectItem : formItem)->setChecked(true);
        switch (FForm.CurrentBrowserTab()) {
        case TBrowserTab::Classes:
            projectItem->setEnabled(FProjects->CurrentProject() != nullptr);
            formItem->setEnabled(FForm.ClassWorkspace().IsFormClass(FForm.ClassWorkspace().CurrentClassName()));
            break;
        case TBrowserTab::Project:
            projectItem->setEnabled(true);
            formItem->setEnabled(false);
            break;
        default: break;
        }
    });
    QObject::connect(projectItem, &QAction::triggered, &FForm, [this] {
        FForm.SetRunProjectMode(true);
        FForm.RunHandler(QStringLiteral("tbRunClick"));
    });
    QObject::connect(formItem, &QAction::triggered, &FForm, [this] {
        FForm.SetRunProjectMode(false);
        FForm.RunHandler(QStringLiteral("tbRunClick"));
    });
}

void TProjectServices::miOptionsClick()
{
    TGlobalViewerLimits &limits = FSources.Globals().Limits;
    FOptions->FetchTimes = limits.FetchTimes;
    FOptions->MaxLen = limits.MaxLen;
    if (FOptions->exec() != QDialog::Accepted)
        return;
    if (FOptions->ClassExplorerChanged) {
        if (FForm.ClassWorkspace().PagesModified())
            FForm.ClassWorkspace().ApplyNodePages();
        TFilterControl *filter = FForm.FilterBar(TBrowserTab::Classes);
        FForm.ClassWorkspace().ApplyClassTreeFilter(filter->Filter(), filter->Active());
    }
    // The global viewer reads the limits where this writes them.
    limits.FetchTimes = FOptions->FetchTimes;
    limits.MaxLen = FOptions->MaxLen;
    WriteGlobalViewerLimits(limits);
    // Fonts, tabs and indenting reach every code editor.
    if (OnEditorOptionsApplied)
        OnEditorOptionsApplied();
}
