// Dragging and docking with the mouse, through the window system (QTest presses, moves and
// releases on a shown window), with the server's event methods logging what they hear and
// answering whether a control takes the source.

#include "viewfixture.h"

#include "runtime/controls/dragdrop.h"
#include "runtime/controls/mbutton.h"
#include "runtime/controls/mscrollbox.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/handles.h"

#include "core/cachelist.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>

namespace dragdroptest {
namespace {

using enginetest::lb;
using viewtest::TMTestWindow;

// Each test drives real mouse input at a shown window and then compares the server's log with the
// expected lines. Two sets of numbers are in play: the batch in SetUp gives the controls the
// references 1 to 5, which event arguments carry, while 101 to 104 are the event targets that the
// server routine turns into names.
class DragDropTest : public enginetest::EngineTest {
protected:
    void SetUp() override
    {
        // A function-local static runs the registration once per process, however many tests use
        // the fixture, and before the batch below asks for these classes by name.
        static const bool registered = [] {
            registerControlWrappers();
            RegisterClasses<TMTestWindow>();
            return true;
        }();
        (void)registered;
        EngineTest::SetUp();
        // The window, a button, a panel that takes drops, a dock site and a panel that docks.
        const QByteArray answer = serverCallback(lb(
            {"cac", 1,
             lb({"0", "1", "", "%TMTestWindow", "1", "2", "", "%TMButton", "1", "3", "", "%TMTestWindow", "1",
                 "4", "", "%TMTestWindow", "1", "5", "", "%TMTestWindow"})}));
        // The answer holds three pieces for each created object with the handle second, so the
        // handles sit at pieces 2, 5, 8, 11 and 14, in the order of the batch.
        const TCacheList parts(answer);
        window.reset(dynamic_cast<TMTestWindow *>(HandleRegistry::find(parts.GetPieceInt(2))));
        button = dynamic_cast<TMButton *>(HandleRegistry::find(parts.GetPieceInt(5)));
        target = dynamic_cast<TMTestWindow *>(HandleRegistry::find(parts.GetPieceInt(8)));
        site = dynamic_cast<TMTestWindow *>(HandleRegistry::find(parts.GetPieceInt(11)));
        dockable = dynamic_cast<TMTestWindow *>(HandleRegistry::find(parts.GetPieceInt(14)));
        // A fatal failure here makes googletest skip the test body, so the tests can use these
        // pointers unchecked. TearDown still runs, possibly with an empty window pointer.
        ASSERT_TRUE(window && button && target && site && dockable)
            << answer.toHex().constData() << " " << promptTexts().join(QLatin1Char('|')).toStdString();
        // The children must not overlap, because the tests aim at them by position: the button
        // ends at y 40, the target starts at x 200, and the site covers x 10 to 160 from y 150
        // down.
        window->Control()->setGeometry(100, 100, 400, 300);
        button->Control()->setGeometry(10, 10, 80, 30);
        target->Control()->setGeometry(200, 10, 150, 100);
        site->Control()->setGeometry(10, 150, 150, 120);
        dockable->Control()->setGeometry(200, 150, 80, 60);
        window->Control()->show();
        window->Control()->activateWindow();
        // The mouse goes through the window system, so positions only count once the window is
        // really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->Control()));
        // add bumps a counter in the log node and stores the line under the new number, which
        // keeps the order of events. DragOver and DockOver answer by writing into their argument
        // list: DragOver always writes, "True" unless an accept node says otherwise, while
        // DockOver writes only when such a node exists and otherwise leaves the passed value
        // alone. $lg yields an empty string for a missing element.
        writeRoutine({
            "add(x) s ^KRVT(\"log\",$i(^KRVT(\"log\")))=x q 1",
            "who(t) q $g(^KRVT(\"name\",t),t)",
            "StartDrag(t,a) s t=$$who(t) q $$add(t_\":start\")",
            "DragOver(t,a) s t=$$who(t) s x=$$add(t_\":over:\"_$lg(a,5)_\":\"_$lg(a,2)) s $li(a,6)=$g(^KRVT(\"accept\",t),\"True\") q 1",
            "DragDrop(t,a) s t=$$who(t) q $$add(t_\":drop:\"_$lg(a,2)_\":\"_$lg(a,3)_\",\"_$lg(a,4))",
            "EndDrag(t,a) s t=$$who(t) q $$add(t_\":end:\"_$lg(a,2))",
            "StartDock(t,a) s t=$$who(t) q $$add(t_\":startdock\")",
            "DockOver(t,a) s t=$$who(t) s x=$$add(t_\":dockover:\"_$lg(a,4)) s:$d(^KRVT(\"accept\",t)) $li(a,5)=^KRVT(\"accept\",t) q 1",
            "DockDrop(t,a) s t=$$who(t) q $$add(t_\":dockdrop:\"_$lg(a,2)_\",\"_$lg(a,3))",
            "EndDock(t,a) s t=$$who(t) q $$add(t_\":enddock:\"_$lg(a,2))",
            "MouseDown(t,a) s t=$$who(t) s x=$$add(t_\":mousedown\")",
            " s x=$$Callback^%ZQRVXD($lb(\"rm\",^KRVT(\"handle\",t),\"BeginDrag\",$lb(\"False\"))) q 1",
        });
        // Event targets are server object references, so numbers; the log names them.
        dm->MCC()->Execute("k ^KRVT s ^KRVT(\"handle\",\"source\")=" + QByteArray::number(button->Handle())
                           + ",^KRVT(\"name\",101)=\"source\",^KRVT(\"name\",102)=\"target\""
                           + ",^KRVT(\"name\",103)=\"site\",^KRVT(\"name\",104)=\"dockable\"");
    }

    void TearDown() override
    {
        // The drag controller is a shared instance, so a drag left running by a failed test is
        // ended here, while the window's controls still exist.
        TDragControl::instance().EndDrag(false);
        window.reset();
        EngineTest::TearDown();
    }

    // Sets an event property to a pair of target number and method name. A name that is not in the
    // map gives an empty target number.
    void bind(TMComponent *wrapper, const char *event, const char *who, const char *method)
    {
        static const QMap<QByteArray, QByteArray> numbers{
            {"source", "101"}, {"target", "102"}, {"site", "103"}, {"dockable", "104"}};
        serverCallback(lb({"sp", wrapper->Handle(), event, lb({numbers.value(who), method})}));
    }
    void set(TMComponent *wrapper, const char *property, const char *value)
    {
        serverCallback(lb({"sp", wrapper->Handle(), property, value}));
    }

    // The events the server heard, in order, one a line.
    std::string log()
    {
        // Reading empties the log: the kill takes the counter along with the lines, so a second
        // call in the same test returns only what came after the first. With nothing logged the
        // count is 0 and the result is an empty string.
        QStringList out;
        const int n = global("^KRVT(\"log\")").toInt();
        for (int i = 1; i <= n; ++i)
            out << QString::fromLatin1(global("^KRVT(\"log\"," + QByteArray::number(i) + ")"));
        dm->MCC()->Execute("k ^KRVT(\"log\")");
        return out.join(QLatin1Char('\n')).toStdString();
    }
    static std::string lines(const QStringList &l) { return l.join(QLatin1Char('\n')).toStdString(); }

    Qt::CursorShape cursor() const
    {
        // Qt returns null when no override cursor is set, which is reported here as the plain
        // arrow.
        const QCursor *c = QGuiApplication::overrideCursor();
        return c ? c->shape() : Qt::ArrowCursor;
    }

    QWidget *w(TMControl *c) const { return c->Control(); }

    // The dockable panel docks by dragging; the site takes it; the server hears the end of the
    // dock and the site's questions.
    void prepareDocking()
    {
        set(dockable, "DragKind", "dkDock");
        set(dockable, "DragMode", "dmAutomatic");
        set(site, "DockSite", "True");
        bind(dockable, "OnEndDock", "dockable", "EndDock");
        bind(site, "OnDockOver", "site", "DockOver");
        bind(site, "OnDockDrop", "site", "DockDrop");
    }

    // Only the window is held by an owning pointer; the pointers below it are never deleted by the
    // fixture.
    std::unique_ptr<TMTestWindow> window;
    TMButton *button = nullptr;
    TMTestWindow *target = nullptr;
    TMTestWindow *site = nullptr;
    TMTestWindow *dockable = nullptr;
};

TEST_F(DragDropTest, AnAutomaticDragIsDroppedOnTheControlThatTakesIt)
{
    set(button, "DragMode", "dmAutomatic");
    bind(button, "OnStartDrag", "source", "StartDrag");
    bind(button, "OnEndDrag", "source", "EndDrag");
    bind(target, "OnDragOver", "target", "DragOver");
    bind(target, "OnDragDrop", "target", "DragDrop");

    QTest::mousePress(w(button), Qt::LeftButton, {}, QPoint(40, 15));
    EXPECT_TRUE(TDragControl::instance().Dragging()) << "an automatic drag starts with the press";
    EXPECT_EQ(cursor(), Qt::ForbiddenCursor) << "nothing takes it yet";
    QTest::mouseMove(w(target), QPoint(20, 20));
    EXPECT_EQ(cursor(), Qt::DragCopyCursor) << "the drag cursor over a control that takes it";
    // The first move onto the target was the enter; this second one inside it is what produces the
    // dsDragMove line.
    QTest::mouseMove(w(target), QPoint(30, 40));
    QTest::mouseRelease(w(target), Qt::LeftButton, {}, QPoint(30, 40));

    // The 2 is the button's reference as the source and the end line's 3 is the target's. A
    // completed drop sends no dsDragLeave before it.
    EXPECT_EQ(log(), lines(QStringList{QStringLiteral("source:start"), QStringLiteral("target:over:dsDragEnter:2"),
                                  QStringLiteral("target:over:dsDragMove:2"), QStringLiteral("target:drop:2:30,40"),
                                  QStringLiteral("source:end:3")}));
    EXPECT_FALSE(TDragControl::instance().Dragging());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is the control's own again";
    EXPECT_EQ(w(button)->parentWidget(), w(window.get())) << "a drop moves nothing by itself";
}

TEST_F(DragDropTest, ADragTheServerBeginsStartsPastTheThresholdAndEndsWithoutATargetWhenRefused)
{
    bind(button, "OnMouseDown", "source", "MouseDown");
    bind(button, "OnStartDrag", "source", "StartDrag");
    bind(button, "OnEndDrag", "source", "EndDrag");
    bind(target, "OnDragOver", "target", "DragOver");
    bind(target, "OnDragDrop", "target", "DragDrop");
    // This has to come after SetUp, which kills the whole global. DragOver then writes "False"
    // instead of its default.
    dm->MCC()->Execute("s ^KRVT(\"accept\",\"target\")=\"False\"");

    QTest::mousePress(w(button), Qt::LeftButton, {}, QPoint(40, 15));
    // Two pixels right and one down from the press, small enough that the pending drag stays
    // pending.
    QTest::mouseMove(w(button), QPoint(42, 16));
    EXPECT_EQ(log(), lines(QStringList{QStringLiteral("source:mousedown")})) << "within the threshold no drag begins";
    EXPECT_FALSE(TDragControl::instance().Dragging());
    // This single move both starts the drag and asks the target, so the start and the enter appear
    // together in the log.
    QTest::mouseMove(w(target), QPoint(20, 20));
    EXPECT_TRUE(TDragControl::instance().Dragging());
    EXPECT_EQ(cursor(), Qt::ForbiddenCursor) << "refused: the no-drop cursor";
    QTest::mouseRelease(w(target), Qt::LeftButton, {}, QPoint(20, 20));

    // Releasing over a control that refused counts as leaving it: no drop is logged and the end
    // event carries an empty target.
    EXPECT_EQ(log(), lines(QStringList{QStringLiteral("source:start"), QStringLiteral("target:over:dsDragEnter:2"),
                                  QStringLiteral("target:over:dsDragLeave:2"), QStringLiteral("source:end:")}));
}

TEST_F(DragDropTest, EscapeEndsTheDragAndLeavingAControlTellsIt)
{
    set(button, "DragMode", "dmAutomatic");
    bind(button, "OnEndDrag", "source", "EndDrag");
    bind(target, "OnDragOver", "target", "DragOver");
    bind(target, "OnDragDrop", "target", "DragDrop");

    QTest::mousePress(w(button), Qt::LeftButton, {}, QPoint(40, 15));
    QTest::mouseMove(w(target), QPoint(20, 20));
    // The point (190, 250) is bare window: right of the site, which ends at x 160, left of the
    // dockable panel at x 200, and below the target.
    QTest::mouseMove(w(window.get()), QPoint(190, 250)); // off the target, over the window
    QTest::mouseMove(w(target), QPoint(25, 25));
    QTest::keyClick(w(window.get()), Qt::Key_Escape);
    EXPECT_FALSE(TDragControl::instance().Dragging());
    // The button is still down after Escape. Its release must add nothing, so the log below ends
    // with the leave and the end and has no drop.
    QTest::mouseRelease(w(target), Qt::LeftButton, {}, QPoint(25, 25));

    EXPECT_EQ(log(), lines(QStringList{QStringLiteral("target:over:dsDragEnter:2"), QStringLiteral("target:over:dsDragLeave:2"),
                                  QStringLiteral("target:over:dsDragEnter:2"), QStringLiteral("target:over:dsDragLeave:2"),
                                  QStringLiteral("source:end:")}));
}

TEST_F(DragDropTest, AControlDocksIntoTheDockSiteThatTakesIt)
{
    prepareDocking();
    bind(dockable, "OnStartDock", "dockable", "StartDock");
    bind(target, "OnDockOver", "target", "DockOver"); // not a dock site: never asked

    QTest::mousePress(w(dockable), Qt::LeftButton, {}, QPoint(10, 10));
    // Crossing the target on the way leaves no line in the log, although its OnDockOver is bound.
    QTest::mouseMove(w(target), QPoint(20, 20));
    QTest::mouseMove(w(site), QPoint(30, 40));
    QTest::mouseMove(w(site), QPoint(40, 50));
    QTest::mouseRelease(w(site), Qt::LeftButton, {}, QPoint(40, 50));

    EXPECT_EQ(log(), lines(QStringList{QStringLiteral("dockable:startdock"), QStringLiteral("site:dockover:dsDragEnter"),
                                  QStringLiteral("site:dockover:dsDragMove"), QStringLiteral("site:dockdrop:40,50"),
                                  QStringLiteral("dockable:enddock:4")}));
    EXPECT_EQ(w(dockable)->parentWidget(), w(site)) << "the dock site holds the control now";
    // The panel's top left corner lands on the drop point itself; the grab offset of (10, 10) from
    // the press is not subtracted.
    EXPECT_EQ(w(dockable)->pos(), QPoint(40, 50));
    // Qt hides a widget when it gets a new parent, so docking has to show it again.
    EXPECT_TRUE(w(dockable)->isVisible());
}

TEST_F(DragDropTest, ADockSiteThatRefusesKeepsTheControlWhereItWas)
{
    prepareDocking();
    dm->MCC()->Execute("s ^KRVT(\"accept\",\"site\")=\"False\"");

    QTest::mousePress(w(dockable), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(w(site), QPoint(30, 40));
    QTest::mouseRelease(w(site), Qt::LeftButton, {}, QPoint(30, 40));

    // No start line appears because prepareDocking leaves OnStartDock unbound. The empty end
    // target says that nothing took the panel.
    EXPECT_EQ(log(), lines(QStringList{QStringLiteral("site:dockover:dsDragEnter"), QStringLiteral("site:dockover:dsDragLeave"),
                                  QStringLiteral("dockable:enddock:")}));
    EXPECT_EQ(w(dockable)->parentWidget(), w(window.get()));
    EXPECT_EQ(w(dockable)->pos(), QPoint(200, 150));
}

// A scroll box that is a dock site takes the control into its client area, where it was dropped
// while the box was scrolled, so that it scrolls with the box's other controls.
TEST_F(DragDropTest, AScrollBoxTakesADockedControlIntoItsScrolledClientArea)
{
    prepareDocking();
    // This request creates a single object and its answer is the bare handle, unlike the three
    // pieces per object of the batch in SetUp.
    const QByteArray answer = serverCallback(lb({"no", "%TMScrollBox", window->Handle(), "105"}));
    auto *box = dynamic_cast<TMScrollBox *>(HandleRegistry::find(answer.toInt()));
    ASSERT_TRUE(box);
    // The box spans x 100 to 195 and y 45 to 145, the gap between the button, the target, the site
    // and the dockable panel.
    box->CallMethod(QStringLiteral("SetBounds"), lb({100, 45, 95, 100}));
    set(box, "DockSite", "True");
    // The box logs under the site's name. No accept node is set for it, so DockOver leaves the
    // answer as it was passed.
    bind(box, "OnDockOver", "site", "DockOver");
    const QByteArray tall = serverCallback(lb({"no", "%TMEdit", box->Handle(), "106"}));
    ASSERT_TRUE(HandleRegistry::find(tall.toInt()));
    // The edit reaches down to y 221 in a box 100 high, which gives the scroll bar a range well
    // beyond the 30 used below.
    HandleRegistry::find(tall.toInt())->CallMethod(QStringLiteral("SetBounds"), lb({4, 200, 60, 21}));
    QApplication::processEvents();
    QScrollArea &area = box->BoxRef();
    area.verticalScrollBar()->setValue(30);
    // A scroll bar clamps its value to its range, so this stops the test if the range has not yet
    // grown to fit the edit.
    ASSERT_EQ(area.verticalScrollBar()->value(), 30);

    QTest::mousePress(w(dockable), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(w(box), QPoint(20, 30));
    QTest::mouseMove(w(box), QPoint(30, 40));
    QTest::mouseRelease(w(box), Qt::LeftButton, {}, QPoint(30, 40));

    EXPECT_EQ(w(dockable)->parentWidget(), box->ChildHost());
    // Compared in global coordinates because the client area is scrolled: y 40 in the box lies 30
    // further down in the content, so the panel's own position differs from the drop point.
    EXPECT_EQ(w(dockable)->mapToGlobal(QPoint(0, 0)), w(box)->mapToGlobal(QPoint(30, 40)));
    EXPECT_TRUE(w(dockable)->isVisible());
    // The two are the tall edit and the panel just docked, so the server sees the new parent as
    // well as Qt.
    EXPECT_EQ(serverCallback(lb({"gp", box->Handle(), "ControlCount"})), "2");
}

} // namespace
} // namespace dragdroptest
