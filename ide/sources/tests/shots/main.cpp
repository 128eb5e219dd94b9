// Grabs a routine tab and the global viewer to PNG files, against an in-process test server with
// the sample namespace, for a look by eye:
//   korvel_sources_shots ROUTINE.png GLOBALS.png

#include "ide/sources/codeeditor.h"
#include "ide/sources/globalworkspace.h"
#include "ide/sources/routineworkspace.h"
#include "ide/sources/sourceservices.h"
#include "ide/sources/tests/fakeworkbench.h"
#include "ide/sources/tests/shotsession.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <QSplitter>
#include <QStandardPaths>
#include <QAbstractItemView>
#include <QTabWidget>
#include <QTreeWidget>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    shots::SampleSession session(argc, argv);
    TMConnect &connection = session.connection;

    sourcestest::FakeWorkbench workbench(&connection);
    TObjectLifecycle lifecycle(workbench);
    TRoutineWorkspace routines(workbench, lifecycle);
    lifecycle.RegisterClient(TBrowserTab::Routines, {okInclude, okIntermediate, okMacro, okBasic}, &routines);
    TGlobalWorkspace globals(workbench);

    QSplitter routineWindow;
    routineWindow.addWidget(routines.RoutinesListView());
    routineWindow.addWidget(routines.RoutinesControl());
    routineWindow.setSizes({180, 620});
    routineWindow.resize(800, 480);
    routines.LoadRoutineList(QStringLiteral("*.*"));
    routines.RoutinesListView()->setCurrentRow(0);
    routines.OpenRoutineTab(QStringLiteral("KRVDEFS.INC"), true);
    routines.OpenRoutineTab(QStringLiteral("KRVREPORT.MAC"), true);
    routineWindow.show();
    QApplication::processEvents();
    routineWindow.grab().save(QString::fromLocal8Bit(argv[1]));

    QSplitter globalWindow;
    globalWindow.addWidget(globals.GlobalsListView());
    globalWindow.addWidget(globals.Viewer());
    globalWindow.setSizes({180, 620});
    globalWindow.resize(800, 520);
    globals.LoadGlobalsList(QStringLiteral("*"));
    globals.ReferenceEdit()->setEditText(QStringLiteral("^KRVSample"));
    globals.ShowReference(QStringLiteral("^KRVSample"));
    // A node with a value selected, so the value pages show it.
    if (QTreeWidgetItem *top = globals.GlobalTreeView()->topLevelItem(0)) {
        for (int i = 0; i < top->childCount(); ++i) {
            QTreeWidgetItem *child = top->child(i);
            if (!child->text(0).startsWith(QLatin1String("^KRVSample(\"Customer\")")))
                continue;
            child->setExpanded(true);
            if (child->childCount() > 0)
                globals.GlobalTreeView()->setCurrentItem(child->child(0));
        }
    }
    globalWindow.show();
    QApplication::processEvents();
    globalWindow.grab().save(QString::fromLocal8Bit(argv[2]));
    // Optional: the routine tab as the source services wire it, with the labels box filled and
    // the routine list's pop-up menu open beside it.
    if (argc >= 4) {
        QStandardPaths::setTestModeEnabled(true);
        sourcestest::FakeWorkbench wired(&connection);
        auto *labels = wired.addWindowPart<QComboBox>("cbLabelsList");
        labels->setEditable(true);
        TObjectLifecycle wiredLifecycle(wired);
        TSourceServices services(wired, wiredLifecycle);
        services.Install();
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->addWidget(labels);
        auto *split = new QSplitter;
        split->addWidget(services.Routines().RoutinesListView());
        split->addWidget(services.Routines().RoutinesControl());
        split->setSizes({180, 620});
        column->addWidget(split, 1);
        window.resize(800, 480);
        services.LoadRoutineList(QStringLiteral("*.*"));
        services.Routines().RoutinesListView()->setCurrentItem(services.Routines().FindListItem(QStringLiteral("KRVREPORT.MAC")));
        services.Routines().OpenRoutineTab(QStringLiteral("KRVREPORT.MAC"), true);
        window.show();
        services.RefillLabelsBox();
        labels->showPopup();
        QApplication::processEvents();
        QMenu *menu = services.RoutinesPopup();
        menu->popup(window.mapToGlobal(QPoint(60, 120)));
        QApplication::processEvents();
        QPixmap picture(window.width() + menu->width() + 10, qMax(window.height(), menu->height()));
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, window.grab());
        painter.drawPixmap(window.width() + 10, 0, menu->grab());
        if (QWidget *popup = labels->view()->window())
            painter.drawPixmap(0, labels->height(), popup->grab());
        painter.end();
        picture.save(QString::fromLocal8Bit(argv[3]));
    }
    return 0;
}
