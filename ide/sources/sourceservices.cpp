/*
 * Joins the routine, global and CSP workspaces to the main window: their lists and tabs become its
 * pages, and its menu commands, pop-ups and labels box call into them. The constructor registers
 * two of them with the object life cycle and the destructor takes them out again. Install must run
 * before a user can reach any of this, as it hands over the widgets, then the handlers, then the
 * code templates. After that, control comes from Qt signals and named commands, and the handlers
 * look up the current item, tab or project when they run instead of keeping a copy.
 */
#include "ide/sources/sourceservices.h"

#include "ide/sources/codeeditor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "core/classnames.h"
#include "core/errors.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "ide/picker/cachedialog.h"

TSourceServices::TSourceServices(IWorkbench &workbench, TObjectLifecycle &lifecycle)
    : FWorkbench(workbench), FLifecycle(lifecycle), FRoutines(workbench, FLifecycle), FGlobals(workbench),
      FCSPs(workbench, FLifecycle)
{
    // The kinds decide which workspace the life cycle turns to for an object: the four routine
    // kinds go to the routines, the two CSP kinds to the pages. The globals workspace is not
    // registered, so the destructor has two clients to remove, not three.
    FLifecycle.RegisterClient(TBrowserTab::Routines, {okInclude, okIntermediate, okMacro, okBasic}, &FRoutines);
    FLifecycle.RegisterClient(TBrowserTab::CSP, {okCSP, okCSR}, &FCSPs);
    // The project the rename, delete and add commands keep in step is the project workspace's.
    FRoutines.CurrentProject = [this] { return FWorkbench.ProjectWorkspace().CurrentProject(); };
    // The copied function still asks the project workspace at each call, so a project opened or
    // closed later is seen by all three workspaces without setting anything again.
    FCSPs.CurrentProject = FRoutines.CurrentProject;
    FGlobals.CurrentProject = FRoutines.CurrentProject;
    // Handed over as a question, not as a stored answer: it is put to the server at each call, so
    // connecting to another server needs no reset here.
    FCSPs.HasProjectClass = [this] { return ProjectClassAnswers(); };
    FGlobals.HasProjectClass = [this] { return ProjectClassAnswers(); };
    FGlobals.Limits = ReadGlobalViewerLimits();
}

// The body runs before the members are destroyed, so the life cycle drops its pointers while both
// workspaces still exist. Left registered, they would dangle in the life cycle.
TSourceServices::~TSourceServices()
{
    // The life cycle outlives the workspaces.
    FLifecycle.UnregisterClient(&FRoutines);
    FLifecycle.UnregisterClient(&FCSPs);
}

// Tells whether the server has a working project class by calling one of its methods. No
// connection and a failed call both give false, so a caller needs no error handling of its own,
// but it can't tell the two cases apart.
bool TSourceServices::ProjectClassAnswers()
{
    TMConnect &c = FWorkbench.Server().Connection();
    if (!c.Active())
        return false;
    try {
        // The class name depends on the server version, so it is worked out for the connected
        // server each time.
        const QString projectClass = ClassNameForServer(QStringLiteral("%KRVProject"), FWorkbench.Server().ServerVersion());
        // The returned value is dropped: what counts is that the call comes back without a
        // KorvelError.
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
    // The page area is switched to CSP before the new page is made, so the user sees the tab that
    // was just created. The routine commands below keep the same order.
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
    // One close command serves two kinds of tab, and the browser tab in front chooses between
    // them. With another browser tab in front, such as the globals, it does nothing.
    wb.SetCommandHandler(QStringLiteral("miCloseRoutineClick"), [this] {
        if (FWorkbench.CurrentBrowserTab() == TBrowserTab::Routines)
            FRoutines.CloseActiveTab();
        else if (FWorkbench.CurrentBrowserTab() == TBrowserTab::CSP)
            FCSPs.CloseActiveTab();
    });
    // The CSP tabs are closed only after the routine tabs reported success. When that returns
    // false, the CSP tabs are left as they are.
    wb.SetCommandHandler(QStringLiteral("mmiCloseAllClick"), [this] {
        if (FRoutines.CloseAllTabs())
            FCSPs.CloseAllTabs();
    });
    // The main window's Delete on the three tabs.
    wb.SetCommandHandler(QStringLiteral("miRoutineDeleteClick"), [this] { FRoutines.DeleteSelected(); });
    wb.SetCommandHandler(QStringLiteral("Delete2Click"), [this] { FGlobals.DeleteSelected(); });
    wb.SetCommandHandler(QStringLiteral("mmiCSPDeleteClick"), [this] { FCSPs.DeleteSelected(); });

    // Opening from a list shows the right-hand page of its kind.
    QObject::connect(FRoutines.RoutinesListView(), &QListWidget::itemActivated, &FRoutines,
                     [this] { FWorkbench.ShowEditorPages(PageKind::Routines); });
    QObject::connect(FGlobals.GlobalsListView(), &QListWidget::itemActivated, &FGlobals,
                     [this] { FWorkbench.ShowEditorPages(PageKind::GlobalViewer); });
    installPopups();
    installNavigation();
    // Coming back to the program runs the life cycle's time-stamp check: the main window asks it.

    const QString folder = TCodeInsightAdaptor::DefaultFolder();
    // The folder is created first because a new user may not have one yet; mkpath also succeeds
    // when it already exists.
    QDir().mkpath(folder);
    FTemplates = std::make_unique<TCodeInsightAdaptor>(QDir(folder).filePath(QStringLiteral("studio.dci")));
    QString error;
    // A failed load is shown to the user but does not stop the start: the older file is still
    // merged and the template dialog still registered.
    if (!FTemplates->Load(&error))
        InfoMessage(error);
    FTemplates->MergeLegacyFile(QDir(folder).filePath(QStringLiteral("krvdev.dci")));
    wb.RegisterDialog(QStringLiteral("CodeTemplateForm"), new TCodeTemplateForm(wb.MainWindow()));
    wb.SetSourceWorkspace(this);
}

namespace sourceservices_p {
namespace {

// Adds one menu item and connects it. The object name lets other code find the action with
// findChild, and the context object ends the connection when it is destroyed, so run is not called
// after that.
QAction *addItem(QMenu *menu, const char *name, const char *caption, QObject *context, std::function<void()> run)
{
    QAction *action = menu->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, context, std::move(run));
    return action;
}

// The menu opens where the list was right-clicked; the states are set as it is about to show.
QMenu *popupMenu(QAbstractItemView *list, const char *name)
{
    auto *menu = new QMenu(list);
    menu->setObjectName(QString::fromLatin1(name));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // For item views the signal's position is relative to the viewport, not to the frame around
    // it, so the viewport does the mapping. The popup call returns at once and does not wait for a
    // choice.
    QObject::connect(list, &QWidget::customContextMenuRequested, menu,
                     [list, menu](const QPoint &at) { menu->popup(list->viewport()->mapToGlobal(at)); });
    return menu;
}

} // namespace
} // namespace sourceservices_p

void TSourceServices::installPopups()
{
    using sourceservices_p::addItem;
    // Each item's handler ends with the workspace it calls, which goes before the window's lists.
    QListWidget *routines = FRoutines.RoutinesListView();
    FRoutinesPopup = sourceservices_p::popupMenu(routines, "pmRoutines");
    // The current item is read when the command runs and may be null on an empty list, hence the
    // test inside the handler, which holds even if the action is triggered without the menu being
    // shown.
    QAction *open = addItem(FRoutinesPopup, "miOpenRoutine", "Open / Reload", &FRoutines, [this] {
        if (QListWidgetItem *item = FRoutines.RoutinesListView()->currentItem()) {
            FWorkbench.ShowEditorPages(PageKind::Routines);
            FRoutines.OpenRoutineTab(item->text(), true);
        }
    });
    QAction *openReadOnly = addItem(FRoutinesPopup, "miOpenRoutineReadOnly", "Open Read Only", &FRoutines, [this] {
        if (QListWidgetItem *item = FRoutines.RoutinesListView()->currentItem()) {
            FWorkbench.ShowEditorPages(PageKind::Routines);
            FRoutines.OpenRoutineReadOnly(item->text());
        }
    });
    FRoutinesPopup->addSeparator();
    QAction *addRoutine = addItem(FRoutinesPopup, "Addtoproject1", "Add to project", &FRoutines,
                                  [this] { FRoutines.AddSelectedToProject(); });
    QAction *rename = addItem(FRoutinesPopup, "Rename1", "Rename", &FRoutines, [this] { FRoutines.RenameSelected(); });
    QAction *remove = addItem(FRoutinesPopup, "miRoutineDelete", "Delete", &FRoutines, [this] { FRoutines.DeleteSelected(); });
    // The action pointers are captured by value because they are locals of this method, gone long
    // before the menu first opens. Adding to the project needs an open project as well as a
    // selected item.
    QObject::connect(FRoutinesPopup, &QMenu::aboutToShow, &FRoutines, [=, this] {
        const bool selected = FRoutines.RoutinesListView()->currentItem() != nullptr;
        for (QAction *action : {open, openReadOnly, rename, remove})
            action->setEnabled(selected);
        addRoutine->setEnabled(selected && projectOpen());
    });

    QListWidget *globals = FGlobals.GlobalsListView();
    FGlobalsPopup = sourceservices_p::popupMenu(globals, "pmGlobals");
    QAction *openGlobal = addItem(FGlobalsPopup, "miOpenGlobal", "Open / Reload", &FGlobals, [this] {
        if (QListWidgetItem *item = FGlobals.GlobalsListView()->currentItem()) {
            FWorkbench.ShowEditorPages(PageKind::GlobalViewer);
            // The reference box is filled as well, so it names the global shown in the viewer just
            // as if it had been typed there.
            FGlobals.ReferenceEdit()->setEditText(item->text());
            FGlobals.ShowReference(item->text());
        }
    });
    QAction *renameGlobal = addItem(FGlobalsPopup, "Rename2", "Rename...", &FGlobals, [this] { FGlobals.RenameSelected(); });
    QAction *deleteGlobal = addItem(FGlobalsPopup, "Delete2", "Delete", &FGlobals, [this] { FGlobals.DeleteSelected(); });
    QAction *addGlobal = addItem(FGlobalsPopup, "Addtoproject2", "Add To Project", &FGlobals,
                                 [this] { FGlobals.AddSelectedToProject(); });
    QObject::connect(FGlobalsPopup, &QMenu::aboutToShow, &FGlobals, [=, this] {
        const bool selected = FGlobals.GlobalsListView()->currentItem() != nullptr;
        for (QAction *action : {openGlobal, renameGlobal, deleteGlobal})
            action->setEnabled(selected);
        addGlobal->setEnabled(selected && projectOpen());
    });

    FGlobalViewerPopup = sourceservices_p::popupMenu(FGlobals.GlobalTreeView(), "pmGlobalViewer");
    QAction *exportNode = addItem(FGlobalViewerPopup, "miGlobalNodeExportToXML", "Export to XML...", &FGlobals,
                                  [this] { FGlobals.ExportNode(); });
    QAction *addNode = addItem(FGlobalViewerPopup, "miGlobalNodeAddToProject", "Add To Project", &FGlobals,
                               [this] { FGlobals.AddNodeToProject(); });
    QObject::connect(FGlobalViewerPopup, &QMenu::aboutToShow, &FGlobals, [=, this] {
        // An empty prefix means the current tree item stands for no global node, and then neither
        // command has anything to work on.
        const bool node = !TGlobalWorkspace::NodePrefix(FGlobals.GlobalTreeView()->currentItem()).isEmpty();
        exportNode->setEnabled(node);
        addNode->setEnabled(node && projectOpen());
    });

    QTreeWidget *tree = FCSPs.CSPTree();
    FCSPPopup = sourceservices_p::popupMenu(tree, "pmTreeCSP");
    // Gives the address of the selected page, or an empty string for a folder or another kind of
    // node. The open commands take the empty result as nothing to do. They hold their own copy of
    // this lambda, as the local one ends with the method.
    auto selectedFile = [this] {
        QTreeWidgetItem *node = FCSPs.CSPTree()->currentItem();
        return TCSPWorkspace::NodeKind(node) == TCSPWorkspace::nkFile ? TCSPWorkspace::NodeUrl(node) : QString();
    };
    QAction *openPage = addItem(FCSPPopup, "mmiCSPOpenReload", "Open / Reload", &FCSPs, [this, selectedFile] {
        if (const QString url = selectedFile(); !url.isEmpty()) {
            FWorkbench.ShowEditorPages(PageKind::CSP);
            FCSPs.OpenCSPTab(url);
        }
    });
    QAction *openPageReadOnly = addItem(FCSPPopup, "mmiCSPOpenReadOnly", "Open Read Only", &FCSPs, [this, selectedFile] {
        if (const QString url = selectedFile(); !url.isEmpty()) {
            FWorkbench.ShowEditorPages(PageKind::CSP);
            FCSPs.OpenCSPReadOnly(url);
        }
    });
    QAction *deletePage = addItem(FCSPPopup, "mmiCSPDelete", "Delete", &FCSPs, [this] { FCSPs.DeleteSelected(); });
    QAction *addPage = addItem(FCSPPopup, "mmiAddCSPToProject", "Add to project", &FCSPs,
                               [this] { FCSPs.AddSelectedToProject(); });
    QAction *browse = addItem(FCSPPopup, "Viewinbrowser1", "View in browser", &FCSPs, [this] { FCSPs.ViewInBrowser(); });
    QObject::connect(FCSPPopup, &QMenu::aboutToShow, &FCSPs, [=, this] {
        const int kind = TCSPWorkspace::NodeKind(FCSPs.CSPTree()->currentItem());
        const bool file = kind == TCSPWorkspace::nkFile;
        for (QAction *action : {openPage, openPageReadOnly, browse})
            action->setEnabled(file);
        // Delete is the one command here that also accepts a folder; the others need a single
        // page.
        deletePage->setEnabled(file || kind == TCSPWorkspace::nkFolder);
        addPage->setEnabled(file && projectOpen());
    });
}

// Looks up the window's widgets by object name and connects those it finds. A window without the
// labels box or the menu item goes without that feature, and RefillLabelsBox tests for the missing
// box too.
void TSourceServices::installNavigation()
{
    QWidget *window = FWorkbench.MainWindow();
    FLabelsBox = window->findChild<QComboBox *>(QStringLiteral("cbLabelsList"));
    if (FLabelsBox) {
        // A typed "label+offset" jumps on Enter without joining the list; a label chosen from the
        // list jumps as it is chosen.
        FLabelsBox->setInsertPolicy(QComboBox::NoInsert);
        QObject::connect(FLabelsBox, &QComboBox::textActivated, &FRoutines,
                         [this](const QString &text) { FRoutines.JumpToLabel(text); });
        // A combo box has a line edit only while it is editable; otherwise this is null and
        // choosing from the list is the one way to jump.
        if (QLineEdit *edit = FLabelsBox->lineEdit()) {
            QObject::connect(edit, &QLineEdit::returnPressed, &FRoutines, [this] {
                const QString text = FLabelsBox->currentText();
                // Enter on a text that is in the list already makes the box emit textActivated, so
                // jumping here too would do it twice. With "Start" listed, "Start" is left to that
                // signal, while "Start+3" is not found and jumps from here.
                if (FLabelsBox->findText(text) < 0)
                    FRoutines.JumpToLabel(text);
            });
        }
        // The box follows the active routine: at once on another tab, shortly after typing.
        FLabelsTimer = new QTimer(&FRoutines);
        // Each start of a running timer begins the wait again, so a burst of typing costs one
        // refill. Changes at 0, 100 and 200 ms lead to a single refill at about 500 ms.
        FLabelsTimer->setSingleShot(true);
        FLabelsTimer->setInterval(300);
        QObject::connect(FLabelsTimer, &QTimer::timeout, &FRoutines, [this] { RefillLabelsBox(); });
        QObject::connect(&FRoutines, &TRoutineWorkspace::LabelsMayHaveChanged, FLabelsTimer,
                         qOverload<>(&QTimer::start));
    }
    if (auto *viewSource = window->findChild<QAction *>(QStringLiteral("miViewSource"))) {
        QObject::connect(viewSource, &QAction::triggered, &FRoutines, [this] { ViewSourceOfMessages(); });
        // The item belongs to the Messages list; the pane's one pop-up serves its other lists too.
        auto *messages = window->findChild<QListWidget *>(QStringLiteral("MessagesLB"));
        if (auto *menu = window->findChild<QMenu *>(QStringLiteral("pmMessages")); menu && messages) {
            QObject::connect(menu, &QMenu::aboutToShow, &FRoutines,
                             [viewSource, messages] { viewSource->setVisible(messages->isVisible()); });
        }
    }
}

// Brings the box in line with the labels of the active routine. With no open routine the new list
// is empty, which clears the items of the one before.
void TSourceServices::RefillLabelsBox()
{
    if (!FLabelsBox)
        return;
    QStringList labels;
    // Labels are ObjectScript's: a Basic routine's lines ("Sub Main()") have none.
    TCodeEditor *editor = FRoutines.ActiveRoutineEditor();
    if (editor && editor->Language() != TCodeEditor::lgBasic)
        labels = TRoutineWorkspace::CollectLabels(editor->Lines());
    QStringList shown;
    for (int i = 0; i < FLabelsBox->count(); ++i)
        shown.append(FLabelsBox->itemText(i));
    // An unchanged list is left alone, so ordinary typing within a line does not rebuild the box
    // under the user.
    if (shown == labels)
        return;
    // Clearing the box also wipes its edit field, so the text is kept and put back. The blocker
    // holds back the box's signals until the method returns, so listeners don't see the steps in
    // between.
    const QString typed = FLabelsBox->currentText();
    const QSignalBlocker blocker(FLabelsBox);
    FLabelsBox->clear();
    FLabelsBox->addItems(labels);
    FLabelsBox->setEditText(typed);
}

void TSourceServices::ViewSourceOfMessages()
{
    auto *messages = FWorkbench.MainWindow()->findChild<QListWidget *>(QStringLiteral("MessagesLB"));
    if (!messages || messages->currentRow() < 0)
        return;
    QStringList lines;
    for (int i = 0; i < messages->count(); ++i)
        lines.append(messages->item(i)->text());
    QString routine;
    int line = 0;
    // The message is parsed here first so that a row naming no routine leaves the current pages in
    // place. The results are used for nothing else: ViewSource gets the same lines and row.
    if (!TRoutineWorkspace::ParseMessageLine(lines, messages->currentRow(), routine, line))
        return;
    FWorkbench.SetCurrentBrowserTab(TBrowserTab::Routines);
    FWorkbench.ShowEditorPages(PageKind::Routines);
    FRoutines.ViewSource(lines, messages->currentRow());
}

// Finds the name of what is to be copied, asks for the new name, then hands it to the workspace of
// that tab. Routines and CSP pages are taken from the active editor tab, globals from the list
// selection. Nothing selected, or a browser tab of another kind, ends it quietly.
void TSourceServices::SaveAs(TBrowserTab tab)
{
    QString item;
    switch (tab) {
    case TBrowserTab::Routines: {
        const int index = FRoutines.RoutinesControl()->currentIndex();
        if (index < 0)
            return;
        item = FRoutines.TabName(index);
        // A routine not saved yet has no name to copy from: Save asks for one.
        if (!item.contains(QLatin1Char('.'))) {
            FRoutines.SaveRoutineToServer();
            return;
        }
        break;
    }
    case TBrowserTab::CSP: {
        const int index = FCSPs.CSPControls()->currentIndex();
        if (index < 0)
            return;
        item = FCSPs.TabName(index);
        // Only the part after the last slash is tested, since a folder may contain a dot too.
        // "/app.v2/page" gives "page", which counts as unsaved and goes to Save, while
        // "/app/page.csp" goes on to the dialog.
        if (!item.section(QLatin1Char('/'), -1).contains(QLatin1Char('.'))) {
            FCSPs.SaveCSPToServer();
            return;
        }
        break;
    }
    case TBrowserTab::Globals:
        if (QListWidgetItem *selected = FGlobals.GlobalsListView()->currentItem())
            item = selected->text();
        if (item.isEmpty())
            return;
        break;
    default: return;
    }
    QString chosen;
    // A false result leaves everything as it was. The proposed name and the tab go in, and the
    // chosen name comes back in the last argument.
    if (!ChooseSaveAsName(FWorkbench.Server().Connection(), FWorkbench.MainWindow(), tab, item, chosen))
        return;
    if (tab == TBrowserTab::Routines)
        FRoutines.SaveActiveAs(chosen);
    else if (tab == TBrowserTab::CSP)
        FCSPs.SaveActiveAs(chosen);
    else
        FGlobals.SaveSelectedAs(chosen);
}
