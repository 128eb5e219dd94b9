// Scroll bars, track bars and progress bars against the test server: every scroll action's code
// with the position the server answers, parameters set at once, page steps, and stepping.

#include "viewfixture.h"

#include "runtime/controls/mbars.h"
#include "runtime/controls/mscrollbox.h"
#include "runtime/controls/mstdcontrols.h"

#include "platform/vcl/vcllayout.h"

namespace bars_test {
namespace {

using viewtest::lb;

class BarsTest : public viewtest::ViewTest {
protected:
    // The scroll events the server has seen, "code:position" each.
    QStringList scrolls()
    {
        QStringList seen;
        const int n = global("^KRVT(\"n\")").toInt();
        for (int i = 1; i <= n; ++i)
            seen << QString::fromLatin1(global("^KRVT(\"s\"," + QByteArray::number(i) + ")"));
        dm->MCC()->Execute("k ^KRVT(\"s\"),^KRVT(\"n\")");
        return seen;
    }

    // An edit made on `parent` at `bounds`, with `anchors` (a list of anchor names) unless empty.
    TMControl *makeOn(TMWinControl *parent, const QRect &bounds, const QByteArray &anchors = {})
    {
        const QByteArray answer = serverCallback(lb({"no", "%TMEdit", parent->Handle(), QByteArray::number(++orefs)}));
        auto *edit = dynamic_cast<TMControl *>(HandleRegistry::find(answer.toInt()));
        if (!edit)
            return nullptr;
        call(*edit, "SetBounds", lb({bounds.x(), bounds.y(), bounds.width(), bounds.height()}));
        if (!anchors.isEmpty())
            serverCallback(lb({"sp", edit->Handle(), "Anchors", anchors}));
        return edit;
    }

    QRect boundsOf(TMControl *control)
    {
        return QRect(get(*control, "Left").toInt(), get(*control, "Top").toInt(), get(*control, "Width").toInt(),
                     get(*control, "Height").toInt());
    }
};

TEST_F(BarsTest, EveryScrollActionSendsItsCodeAndTheServerMayMoveTheBox)
{
    auto *wrapper = create<TMScrollBar>("%TMScrollBar", "bar");
    ASSERT_TRUE(wrapper);
    vcl::ScrollBar &bar = wrapper->BarRef();
    call(*wrapper, "SetParams", lb({10, 0, 100}));
    serverCallback(lb({"sp", wrapper->Handle(), "LargeChange", 20}));
    // A drag answered with 40 moves the box there; everything else keeps what was proposed.
    writeRoutine({"Scroll(t,a) s ^KRVT(\"s\",$i(^KRVT(\"n\")))=$li(a,2)_\":\"_$li(a,3) s:$li(a,2)=\"scTrack\" $li(a,3)=40 q 1"});
    bind(*wrapper, "OnScroll", "Scroll");

    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
    bar.triggerAction(QAbstractSlider::SliderToMaximum);
    bar.triggerAction(QAbstractSlider::SliderToMinimum);
    bar.triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(scrolls(), (QStringList{"scPageDown:30", "scLineUp:29", "scBottom:100", "scTop:0", "scPageUp:0"}));
    EXPECT_EQ(get(*wrapper, "Position"), "0");

    bar.setSliderDown(true);
    bar.setSliderPosition(70);
    EXPECT_EQ(get(*wrapper, "Position"), "40");
    bar.setSliderDown(false);
    EXPECT_EQ(scrolls(), (QStringList{"scTrack:70", "scPosition:40", "scEndScroll:40"}));
    EXPECT_EQ(get(*wrapper, "Position"), "40");

    // Without a binding the box goes where the control proposed.
    serverCallback(lb({"se", wrapper->Handle(), "OnScroll", "", ""}));
    bar.setSliderDown(true);
    bar.setSliderPosition(70);
    bar.setSliderDown(false);
    EXPECT_EQ(get(*wrapper, "Position"), "70");
    EXPECT_TRUE(scrolls().isEmpty());
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(BarsTest, ParametersStepsAndPagesOfTheScrollBar)
{
    auto *wrapper = create<TMScrollBar>("%TMScrollBar", "bar");
    vcl::ScrollBar &bar = wrapper->BarRef();
    call(*wrapper, "SetParams", lb({5, 0, 10}));
    EXPECT_EQ(get(*wrapper, "Position"), "5");
    EXPECT_EQ(get(*wrapper, "Min"), "0");
    EXPECT_EQ(get(*wrapper, "Max"), "10");
    // A minimum above the maximum is refused and changes nothing.
    call(*wrapper, "SetParams", lb({1, 9, 3}));
    EXPECT_EQ(promptTexts().size(), 1);
    EXPECT_EQ(get(*wrapper, "Max"), "10");
    // The page step written is the one the next page click takes.
    serverCallback(lb({"sp", wrapper->Handle(), "LargeChange", 3}));
    EXPECT_EQ(get(*wrapper, "LargeChange"), "3");
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(get(*wrapper, "Position"), "8");
    serverCallback(lb({"sp", wrapper->Handle(), "SmallChange", 2}));
    bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(get(*wrapper, "Position"), "6");
    // A page size keeps the position below Max - PageSize + 1.
    serverCallback(lb({"sp", wrapper->Handle(), "PageSize", 4}));
    serverCallback(lb({"sp", wrapper->Handle(), "Position", 10}));
    EXPECT_EQ(get(*wrapper, "Position"), "7");
    // The change event follows the position.
    writeRoutine({"Change(t,a) s ^KRVT(\"changes\")=$g(^KRVT(\"changes\"))+1 q 1"});
    bind(*wrapper, "OnChange", "Change");
    serverCallback(lb({"sp", wrapper->Handle(), "Position", 2}));
    EXPECT_EQ(global("^KRVT(\"changes\")"), "1");
    // Turning the bar turns its size.
    const QSize before = bar.size();
    serverCallback(lb({"sp", wrapper->Handle(), "Kind", "sbVertical"}));
    EXPECT_EQ(bar.orientation(), Qt::Vertical);
    EXPECT_EQ(bar.size(), before.transposed());
}

TEST_F(BarsTest, ProgressAndTrackBars)
{
    auto *progress = create<TMProgressBar>("%TMProgressBar", "progress");
    serverCallback(lb({"sp", progress->Handle(), "Max", 50}));
    serverCallback(lb({"sp", progress->Handle(), "Position", 20}));
    call(*progress, "StepBy", lb({"many"}));
    EXPECT_EQ(get(*progress, "Position"), "20");
    call(*progress, "StepBy", lb({45}));
    EXPECT_EQ(get(*progress, "Position"), "50"); // a delta stops at Max
    serverCallback(lb({"sp", progress->Handle(), "Step", 15}));
    serverCallback(lb({"sp", progress->Handle(), "Position", 40}));
    call(*progress, "StepIt");
    EXPECT_EQ(get(*progress, "Position"), "5"); // a step past Max starts again from Min
    serverCallback(lb({"sp", progress->Handle(), "Position", 99}));
    EXPECT_EQ(get(*progress, "Position"), "50");

    auto *track = create<TMTrackBar>("%TMTrackBar", "track");
    writeRoutine({"Change(t,a) s ^KRVT(\"changes\")=$g(^KRVT(\"changes\"))+1 q 1"});
    bind(*track, "OnChange", "Change");
    serverCallback(lb({"sp", track->Handle(), "Position", 4}));
    EXPECT_EQ(global("^KRVT(\"changes\")"), "1");
    serverCallback(lb({"sp", track->Handle(), "TickStyle", "tsManual"}));
    call(*track, "SetTick", lb({3}));
    call(*track, "SetTick", lb({"x"}));
    EXPECT_EQ(track->BarRef().manualTicks(), (QList<int>{3, 0}));
    serverCallback(lb({"sp", track->Handle(), "SelStart", 2}));
    serverCallback(lb({"sp", track->Handle(), "SelEnd", 6}));
    EXPECT_EQ(get(*track, "SelEnd"), "6");
    EXPECT_EQ(get(*track, "TickStyle"), "tsManual");
}

// A scroll box shows a bar where its controls reach past it, or where the range the server gives
// a box that does not scroll by itself does; a bar the server hides stays hidden. Scrolling moves
// the controls, not the box.
TEST_F(BarsTest, ScrollBoxBarsFollowItsControlsAndRanges)
{
    using Settings = std::vector<std::pair<const char *, QByteArray>>; // "HorzScrollBar.Visible" reaches the bar
    struct Case {
        const char *name;
        QRect control; // in the box's client area
        Settings box;  // before the control is placed
        bool horz;
        bool vert;
        Settings later = {}; // once it is placed
        QByteArray anchors = {};
    };
    const std::vector<Case> cases = {
        {"inside", QRect(4, 4, 60, 21), {}, false, false},
        {"past the right edge", QRect(150, 4, 80, 21), {}, true, false},
        {"past the bottom", QRect(4, 130, 60, 21), {}, false, true},
        {"past both", QRect(150, 130, 80, 21), {}, true, true},
        {"horizontal bar hidden", QRect(150, 130, 80, 21), {{"HorzScrollBar.Visible", "False"}}, false, true},
        {"vertical bar hidden", QRect(150, 130, 80, 21), {{"VertScrollBar.Visible", "False"}}, true, false},
        {"horizontal bar hidden once placed", QRect(150, 130, 80, 21), {}, false, true, {{"HorzScrollBar.Visible", "False"}}},
        {"no auto scroll, no range", QRect(150, 130, 80, 21), {{"AutoScroll", "False"}}, false, false},
        {"no auto scroll, a range", QRect(4, 4, 60, 21),
         {{"AutoScroll", "False"}, {"HorzScrollBar.Range", "500"}}, true, false},
        // A range written while the box scrolls by itself waits until it no longer does.
        {"a range while auto scrolling", QRect(4, 4, 60, 21), {{"HorzScrollBar.Range", "500"}}, false, false},
        {"a range kept until auto scroll is off", QRect(4, 4, 60, 21), {{"HorzScrollBar.Range", "500"}}, true, false,
         {{"AutoScroll", "False"}}},
        {"margin takes it past", QRect(4, 4, 150, 21), {{"HorzScrollBar.Margin", "40"}}, true, false},
        {"margin set once placed", QRect(4, 4, 150, 21), {}, true, false, {{"HorzScrollBar.Margin", "40"}}},
        {"margin taken back", QRect(4, 4, 150, 21), {{"VertScrollBar.Margin", "140"}}, false, false,
         {{"VertScrollBar.Margin", "0"}}},
        // A control that keeps its distance to the far edge follows the box and is not scrolled to.
        {"anchored right, past the edge", QRect(150, 4, 80, 21), {}, false, false, {}, lb({"akTop", "akRight"})},
        {"anchored to all sides, past the bottom", QRect(4, 130, 60, 21), {}, false, false, {},
         lb({"akLeft", "akTop", "akRight", "akBottom"})},
    };
    const auto apply = [this](TMScrollBox *box, const Settings &settings) {
        for (const auto &[path, value] : settings) {
            const QByteArray name(path);
            if (const qsizetype dot = name.indexOf('.'); dot > 0) {
                const QByteArray bar = get(*box, name.left(dot).constData());
                serverCallback(lb({"sp", bar, name.mid(dot + 1), value}));
            } else {
                serverCallback(lb({"sp", box->Handle(), name, value}));
            }
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *box = create<TMScrollBox>("%TMScrollBox", "box");
        ASSERT_TRUE(box);
        QScrollArea &area = box->BoxRef();
        for (const char *p : {"Left", "Top"})
            serverCallback(lb({"sp", box->Handle(), p, 0}));
        serverCallback(lb({"sp", box->Handle(), "Width", 180}));
        serverCallback(lb({"sp", box->Handle(), "Height", 140}));
        apply(box, c.box);
        const QByteArray answer = serverCallback(lb({"no", "%TMEdit", box->Handle(), QByteArray::number(++orefs)}));
        auto *edit = dynamic_cast<TMControl *>(HandleRegistry::find(answer.toInt()));
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->Control()->parentWidget(), area.widget());
        serverCallback(lb({"sp", edit->Handle(), "Left", c.control.x()}));
        serverCallback(lb({"sp", edit->Handle(), "Top", c.control.y()}));
        serverCallback(lb({"sp", edit->Handle(), "Width", c.control.width()}));
        serverCallback(lb({"sp", edit->Handle(), "Height", c.control.height()}));
        if (!c.anchors.isEmpty())
            serverCallback(lb({"sp", edit->Handle(), "Anchors", c.anchors}));
        apply(box, c.later);
        settle();
        EXPECT_EQ(area.horizontalScrollBar()->isVisibleTo(&area), c.horz);
        EXPECT_EQ(area.verticalScrollBar()->isVisibleTo(&area), c.vert);
        EXPECT_EQ(get(*box->HorzScrollBar(), "ScrollBarVisible"), c.horz ? "True" : "False");
        if (c.vert) {
            // The server scrolls the box: the control moves up with the client area.
            const int before = edit->Control()->mapTo(&area, QPoint(0, 0)).y();
            serverCallback(lb({"sp", get(*box, "VertScrollBar"), "Position", 20}));
            settle();
            // As far as the client area reaches past the box, at most.
            const int scrolled = area.verticalScrollBar()->value();
            EXPECT_EQ(scrolled, qMin(20, c.control.bottom() + 1 - area.viewport()->height()));
            EXPECT_EQ(edit->Control()->mapTo(&area, QPoint(0, 0)).y(), before - scrolled);
            EXPECT_EQ(get(*edit, "Top"), QByteArray::number(c.control.y()));
        }
        area.hide();
    }
}

// Whatever way a control comes onto a scroll box, it goes into the client area, so that it
// scrolls, is counted and scales with the box.
TEST_F(BarsTest, ControlsMadeOnAScrollBoxGoIntoItsClientAreaAndAreCountedAndScaledThere)
{
    auto *box = create<TMScrollBox>("%TMScrollBox", "box");
    ASSERT_TRUE(box);
    serverCallback(lb({"sp", box->Handle(), "Width", 180}));
    serverCallback(lb({"sp", box->Handle(), "Height", 140}));
    QWidget *client = box->BoxRef().widget();
    ASSERT_EQ(box->ChildHost(), client);
    const char *classes[] = {"%TMEdit",  "%TMButton",   "%TMMemo",     "%TMListBox",  "%TMCheckBox",
                             "%TMLabel", "%TMImage",    "%TMPanel",    "%TMComboBox", "%TMDateEdit",
                             "%TMShape", "%TMScrollBox", "%TMRichEdit"};
    std::vector<TMControl *> made;
    for (const char *serverClass : classes) {
        SCOPED_TRACE(serverClass);
        const QByteArray answer = serverCallback(lb({"no", serverClass, box->Handle(), QByteArray::number(++orefs)}));
        auto *control = dynamic_cast<TMControl *>(HandleRegistry::find(answer.toInt()));
        ASSERT_TRUE(control);
        EXPECT_EQ(control->Control()->parentWidget(), client);
        serverCallback(lb({"sp", control->Handle(), "Left", 10}));
        serverCallback(lb({"sp", control->Handle(), "Top", 20 * int(made.size())}));
        serverCallback(lb({"sp", control->Handle(), "Width", 40}));
        serverCallback(lb({"sp", control->Handle(), "Height", 16}));
        made.push_back(control);
    }
    EXPECT_EQ(get(*box, "ControlCount"), QByteArray::number(qsizetype(made.size())));
    // A nested box holds its own controls.
    auto *inner = dynamic_cast<TMScrollBox *>(made[11]);
    ASSERT_TRUE(inner);
    serverCallback(lb({"no", "%TMEdit", inner->Handle(), QByteArray::number(++orefs)}));
    EXPECT_EQ(get(*inner, "ControlCount"), "1");
    EXPECT_EQ(get(*box, "ControlCount"), QByteArray::number(qsizetype(made.size())));
    // Scaling the box scales what it holds.
    box->ChangeScale(3, 2);
    for (TMControl *control : made)
        EXPECT_EQ(control->Control()->x(), 15) << control->Control()->metaObject()->className();
    EXPECT_EQ(made.front()->Control()->width(), 60);
}

// A control anchored to the far edges of a box built while hidden is where it was put once the
// box shows, also when a bar shows for the controls placed after it; it follows the box when the
// box is resized, and a bar coming or going leaves it where it is.
TEST_F(BarsTest, AnchoredControlsInAScrollBoxKeepTheirPlacesThroughHiddenBuildsAndBars)
{
    window->Control()->hide();
    auto *box = create<TMScrollBox>("%TMScrollBox", "box");
    ASSERT_TRUE(box);
    QScrollArea &area = box->BoxRef();
    serverCallback(lb({"sp", box->Handle(), "Width", 240}));
    serverCallback(lb({"sp", box->Handle(), "Height", 160}));
    struct Placed {
        const char *name;
        QRect bounds;
        QByteArray anchors;
        TMControl *control = nullptr;
    };
    std::vector<Placed> placed = {
        {"stretched", QRect(8, 8, 200, 21), lb({"akLeft", "akTop", "akRight"})},
        {"at the corner", QRect(150, 100, 60, 30), lb({"akRight", "akBottom"})},
        {"to all sides", QRect(8, 40, 100, 50), lb({"akLeft", "akTop", "akRight", "akBottom"})},
        {"past the bottom", QRect(8, 200, 60, 21), QByteArray()},
    };
    for (Placed &p : placed) {
        p.control = makeOn(box, p.bounds, p.anchors);
        ASSERT_TRUE(p.control) << p.name;
    }
    window->Control()->show();
    settle();
    EXPECT_TRUE(area.verticalScrollBar()->isVisible());
    EXPECT_FALSE(area.horizontalScrollBar()->isVisible());
    for (const Placed &p : placed)
        EXPECT_EQ(boundsOf(p.control), p.bounds) << p.name;

    // The box grows: the anchored controls follow its edges.
    serverCallback(lb({"sp", box->Handle(), "Width", 280}));
    serverCallback(lb({"sp", box->Handle(), "Height", 180}));
    settle();
    const QRect grown[] = {QRect(8, 8, 240, 21), QRect(190, 120, 60, 30), QRect(8, 40, 140, 70), QRect(8, 200, 60, 21)};
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(boundsOf(placed[i].control), grown[i]) << placed[i].name;

    // The last control goes away and the bar with it; the others stay.
    serverCallback(lb({"co", placed.back().control->Handle()}));
    settle();
    EXPECT_FALSE(area.verticalScrollBar()->isVisible());
    for (size_t i = 0; i + 1 < placed.size(); ++i)
        EXPECT_EQ(boundsOf(placed[i].control), grown[i]) << placed[i].name;
    EXPECT_EQ(get(*box, "ControlCount"), "3");
}

// A box resized while its client area's alignment is off (a form loading outermost first, or
// scaling) moves its anchored controls once the alignment is back on, by as much as the box grew:
// a bar coming or going with that resize moves them no further.
TEST_F(BarsTest, AnchoredControlsFollowABoxResizedWhileItsAlignmentIsOff)
{
    const struct {
        const char *name;
        int lowTop; // of a control that keeps its place from the top
        bool barAfter;
        bool alignOff;
    } cases[] = {
        {"the bar goes, alignment off", 200, false, true},
        {"the bar stays, alignment off", 600, true, true},
        {"the bar goes, alignment on", 200, false, false},
        {"the bar stays, alignment on", 600, true, false},
    };
    const QSize before(240, 160);
    const QSize after(480, 400);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *box = create<TMScrollBox>("%TMScrollBox", "box");
        ASSERT_TRUE(box);
        QScrollArea &area = box->BoxRef();
        call(*box, "SetBounds", lb({0, 0, before.width(), before.height()}));
        const QRect low(8, c.lowTop, 60, 21);
        const QRect right(150, 8, 60, 21);
        TMControl *lowEdit = makeOn(box, low);
        TMControl *rightEdit = makeOn(box, right, lb({"akTop", "akRight"}));
        ASSERT_TRUE(lowEdit && rightEdit);
        settle();
        ASSERT_TRUE(area.verticalScrollBar()->isVisibleTo(&area));
        if (c.alignOff)
            vcl::disableAlign(box->ChildHost());
        call(*box, "SetBounds", lb({0, 0, after.width(), after.height()}));
        settle();
        EXPECT_EQ(area.verticalScrollBar()->isVisibleTo(&area), c.barAfter);
        if (c.alignOff)
            vcl::enableAlign(box->ChildHost());
        settle();
        EXPECT_EQ(boundsOf(rightEdit), right.translated(after.width() - before.width(), 0));
        EXPECT_EQ(boundsOf(lowEdit), low);
        area.hide();
    }
}

// Scaling a panel or a box scales the places of its anchored controls with it, once: they keep
// their scaled distances to the edges they are anchored to.
TEST_F(BarsTest, ScalingMovesAnchoredControlsOnce)
{
    const QByteArray scaled = lb({"sfLeft", "sfTop", "sfWidth", "sfHeight"});
    const struct {
        const char *name;
        QRect bounds;
        QByteArray anchors;
    } placed[] = {
        {"anchored right", QRect(150, 8, 60, 21), lb({"akTop", "akRight"})},
        {"anchored to the bottom", QRect(8, 100, 60, 21), lb({"akLeft", "akBottom"})},
    };
    const auto scale = [](const QRect &r, int m, int d) {
        const int x = vcl::mulDiv(r.x(), m, d);
        const int y = vcl::mulDiv(r.y(), m, d);
        return QRect(x, y, vcl::mulDiv(r.x() + r.width(), m, d) - x, vcl::mulDiv(r.y() + r.height(), m, d) - y);
    };
    for (const char *parentClass : {"%TMPanel", "%TMScrollBox"}) {
        for (const auto &[m, d] : {std::pair(2, 1), std::pair(1, 2)}) {
            for (const auto &p : placed) {
                SCOPED_TRACE(std::string(parentClass) + " " + p.name + " x" + std::to_string(m) + "/" + std::to_string(d));
                auto *parent = create<TMWinControl>(parentClass, "parent");
                ASSERT_TRUE(parent);
                const QRect parentBounds(0, 0, 240, 160);
                call(*parent, "SetBounds", lb({0, 0, parentBounds.width(), parentBounds.height()}));
                serverCallback(lb({"sp", parent->Handle(), "ScalingFlags", scaled}));
                TMControl *edit = makeOn(parent, p.bounds, p.anchors);
                ASSERT_TRUE(edit);
                serverCallback(lb({"sp", edit->Handle(), "ScalingFlags", scaled}));
                settle();
                parent->ChangeScale(m, d);
                settle();
                EXPECT_EQ(parent->Control()->geometry(), scale(parentBounds, m, d));
                EXPECT_EQ(boundsOf(edit), scale(p.bounds, m, d));
                parent->Control()->hide();
            }
        }
    }
}

// A box's client size is what it shows of its client area: the bars showing take from it, and a
// client size written is what the box shows then.
TEST_F(BarsTest, AScrollBoxsClientSizeLeavesOutItsBars)
{
    const struct {
        const char *name;
        QRect edit;
        bool horz;
        bool vert;
    } cases[] = {
        {"no bar", QRect(4, 4, 60, 21), false, false},
        {"vertical bar", QRect(4, 300, 60, 21), false, true},
        {"horizontal bar", QRect(400, 4, 60, 21), true, false},
        {"both bars", QRect(400, 300, 60, 21), true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *box = create<TMScrollBox>("%TMScrollBox", "box");
        ASSERT_TRUE(box);
        QScrollArea &area = box->BoxRef();
        call(*box, "SetBounds", lb({0, 0, 180, 140}));
        ASSERT_TRUE(makeOn(box, c.edit));
        settle();
        ASSERT_EQ(area.horizontalScrollBar()->isVisibleTo(&area), c.horz);
        ASSERT_EQ(area.verticalScrollBar()->isVisibleTo(&area), c.vert);
        EXPECT_EQ(get(*box, "ClientWidth"), QByteArray::number(area.viewport()->width()));
        EXPECT_EQ(get(*box, "ClientHeight"), QByteArray::number(area.viewport()->height()));
        const QSize wanted = area.viewport()->size() + QSize(30, 20);
        serverCallback(lb({"sp", box->Handle(), "ClientWidth", wanted.width()}));
        serverCallback(lb({"sp", box->Handle(), "ClientHeight", wanted.height()}));
        settle();
        EXPECT_EQ(area.viewport()->size(), wanted);
        EXPECT_EQ(get(*box, "ClientWidth"), QByteArray::number(wanted.width()));
        area.hide();
    }
}

// A box loaded with its controls aligns them once they are all loaded, each aligned control
// taking the width the box shows.
TEST_F(BarsTest, AScrollBoxAlignsItsLoadedControlsOnceLoaded)
{
    dm->SetLoadState(TClientState::Loading);
    auto *box = create<TMScrollBox>("%TMScrollBox", "box");
    ASSERT_TRUE(box);
    QScrollArea &area = box->BoxRef();
    call(*box, "SetBounds", lb({0, 0, 240, 160}));
    std::vector<TMControl *> panels;
    for (int i = 0; i < 12; ++i) {
        const QByteArray answer = serverCallback(lb({"no", "%TMPanel", box->Handle(), QByteArray::number(++orefs)}));
        panels.push_back(dynamic_cast<TMControl *>(HandleRegistry::find(answer.toInt())));
        ASSERT_TRUE(panels.back());
        serverCallback(lb({"sp", panels.back()->Handle(), "Height", 20 + i}));
        serverCallback(lb({"sp", panels.back()->Handle(), "Align", "alTop"}));
    }
    ASSERT_TRUE(makeOn(box, QRect(8, 400, 60, 21)));
    // Nothing is aligned in the box until it is all loaded.
    EXPECT_TRUE(vcl::isAlignDisabled(box->ChildHost()));
    dm->SetLoadState(TClientState::NoWait);
    dm->SetLoadState(TClientState::Wait);
    settle();
    EXPECT_FALSE(vcl::isAlignDisabled(box->ChildHost()));
    ASSERT_TRUE(area.verticalScrollBar()->isVisibleTo(&area));
    int top = 0;
    for (int i = 0; i < int(panels.size()); ++i) {
        EXPECT_EQ(boundsOf(panels[i]), QRect(0, top, area.viewport()->width(), 20 + i)) << i;
        top += 20 + i;
    }
}

// A control freed while in the client area leaves it, and a box freed with controls in it frees
// them with itself; their wrappers outlive them safely.
TEST_F(BarsTest, ControlsLeaveAScrollBoxCleanlyWhicheverGoesFirst)
{
    for (bool boxFirst : {false, true}) {
        SCOPED_TRACE(boxFirst ? "the box first" : "the control first");
        auto *box = create<TMScrollBox>("%TMScrollBox", "box");
        ASSERT_TRUE(box);
        serverCallback(lb({"sp", box->Handle(), "Width", 120}));
        serverCallback(lb({"sp", box->Handle(), "Height", 80}));
        QPointer<QWidget> client = box->BoxRef().widget();
        QList<QPointer<TMControl>> controls;
        for (int i = 0; i < 3; ++i) {
            controls.append(makeOn(box, QRect(10, 60 * i, 200, 21), lb({"akLeft", "akTop", "akRight"})));
            ASSERT_TRUE(controls.last());
        }
        settle();
        if (boxFirst) {
            serverCallback(lb({"co", box->Handle()}));
            settle();
            EXPECT_TRUE(client.isNull());
            for (const QPointer<TMControl> &control : controls) {
                if (control) {
                    EXPECT_EQ(control->Control(), nullptr);
                    serverCallback(lb({"co", control->Handle()}));
                }
            }
            settle();
            continue;
        }
        serverCallback(lb({"co", controls.first()->Handle()}));
        settle();
        EXPECT_EQ(get(*box, "ControlCount"), "2");
        // The box still places what is left when it is resized.
        serverCallback(lb({"sp", box->Handle(), "Width", 160}));
        settle();
        EXPECT_EQ(controls[1]->Control()->width(), 240);
        delete controls[2].data();
        settle();
        EXPECT_EQ(get(*box, "ControlCount"), "1");
        serverCallback(lb({"co", box->Handle()}));
        settle();
    }
}

} // namespace
} // namespace bars_test
