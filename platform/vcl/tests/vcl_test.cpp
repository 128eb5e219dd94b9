// Alignment and anchors of child widgets, the loading state, colours, cursors and key codes.

#include "platform/vcl/controlloading.h"
#include "platform/vcl/vclcolors.h"
#include "platform/vcl/vclinput.h"
#include "platform/vcl/vcllayout.h"

#include <QApplication>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace {

using vcl::Align;

// Builds small widget trees, drives the vcl helpers on them and compares geometry, colours,
// cursors and key numbers with tables of expected values. The layout tests mostly share one path:
// children get a place and an align or anchors, the parent is resized, and their rectangles are
// read back without running an event loop. The helpers therefore have to act within the resize
// itself. Parents live on the stack and own the children made with new.
TEST(VclLayout, AlignedChildrenStackAlongTheEdgesAndTheClientTakesTheRest)
{
    QWidget parent;
    parent.resize(300, 200);
    parent.show();
    // Table order is layout order: the first top child takes y 0 to 19, the second starts at 20.
    // The client gets what is left, 300 - 40 - 50 = 210 wide and 200 - 20 - 30 - 25 = 125 high. Of
    // a child's own size only the thickness at its edge survives.
    const struct {
        Align align;
        QSize size;
        QRect expected;
    } children[] = {
        {Align::Top, {10, 20}, {0, 0, 300, 20}},
        {Align::Top, {10, 30}, {0, 20, 300, 30}},
        {Align::Bottom, {10, 25}, {0, 175, 300, 25}},
        {Align::Left, {40, 10}, {0, 50, 40, 125}},
        {Align::Right, {50, 10}, {250, 50, 50, 125}},
        {Align::Client, {1, 1}, {40, 50, 210, 125}},
    };
    std::vector<QWidget *> widgets;
    vcl::disableAlign(&parent);
    for (const auto &c : children) {
        auto *w = new QWidget(&parent);
        w->resize(c.size);
        w->show();
        vcl::setAlign(w, c.align);
        widgets.push_back(w);
    }
    EXPECT_EQ(widgets[0]->geometry(), QRect(0, 0, 10, 20)); // nothing moves while disabled
    vcl::enableAlign(&parent);
    for (size_t i = 0; i < widgets.size(); ++i)
        EXPECT_EQ(widgets[i]->geometry(), children[i].expected) << i;

    // The parent grows: every aligned child follows; a hidden one gives its room away.
    parent.resize(400, 300);
    // 310 is 400 - 40 - 50 and 225 is 300 - 20 - 30 - 25. Hiding the second top child, 30 high,
    // then moves the client's top from 50 to 20.
    EXPECT_EQ(widgets[5]->geometry(), QRect(40, 50, 310, 225));
    widgets[1]->hide();
    EXPECT_EQ(widgets[5]->geometry(), QRect(40, 20, 310, 255));
}

TEST(VclLayout, AnchorsKeepTheDistanceToTheAnchoredEdges)
{
    QWidget parent;
    parent.resize(200, 100);
    parent.show();
    // Anchors on opposite edges stretch the widget: 50 + 40 = 90 wide. A right or bottom anchor
    // alone shifts it: 10 + 40 = 50, 10 + 20 = 30. With neither, it moves by half the growth, to
    // (30, 20).
    const struct {
        vcl::Anchors anchors;
        QRect expected; // after the parent grows by (40, 20)
    } cases[] = {
        {vcl::DefaultAnchors, {10, 10, 50, 30}},
        {vcl::AnchorLeft | vcl::AnchorRight | vcl::AnchorTop, {10, 10, 90, 30}},
        {vcl::AnchorRight | vcl::AnchorBottom, {50, 30, 50, 30}},
        {vcl::AnchorLeft | vcl::AnchorTop | vcl::AnchorRight | vcl::AnchorBottom, {10, 10, 90, 50}},
        {0, {30, 20, 50, 30}}, // neither side: keeps its centre
    };
    std::vector<QWidget *> widgets;
    for (const auto &c : cases) {
        auto *w = new QWidget(&parent);
        w->show();
        // Bounds and anchors are set while the parent is still 200x100, so the distances to keep
        // are 140 to the right edge and 60 to the bottom.
        vcl::setBounds(w, QRect(10, 10, 50, 30));
        vcl::setAnchors(w, c.anchors);
        widgets.push_back(w);
    }
    parent.resize(240, 120);
    for (size_t i = 0; i < widgets.size(); ++i)
        EXPECT_EQ(widgets[i]->geometry(), cases[i].expected) << i;
    // Moved by hand: that is its new place, which the anchors keep from now on.
    vcl::setBounds(widgets[2], QRect(0, 0, 50, 30));
    // At x = 0 the right edge is 240 - 50 = 190 away; the parent growing by 10 gives x = 10. Its
    // height does not change, so y stays 0.
    parent.resize(250, 120);
    EXPECT_EQ(widgets[2]->geometry(), QRect(10, 0, 50, 30));
}

TEST(VclLayout, AnAnchoredWidgetMovedUnderAnotherParentFollowsThatParent)
{
    // Docking, or a form put into a panel: the widget already keeps its anchors, and the panel it
    // goes to has never placed a child.
    // Placed again in the panel, or left where it was (a form put into another keeps its place).
    const struct {
        vcl::Anchors anchors;
        bool placedAgain;
        QRect expected; // in the new panel, after it grows by (30, 20)
    } cases[] = {
        {vcl::AnchorRight | vcl::AnchorBottom, true, {35, 25, 40, 20}},
        {vcl::AnchorLeft | vcl::AnchorTop | vcl::AnchorRight | vcl::AnchorBottom, true, {5, 5, 70, 40}},
        {vcl::AnchorRight | vcl::AnchorBottom, false, {40, 30, 40, 20}},
        {vcl::AnchorLeft | vcl::AnchorTop | vcl::AnchorRight | vcl::AnchorBottom, false, {10, 10, 70, 40}},
    };
    for (const auto &c : cases) {
        QWidget home;
        home.resize(200, 100);
        home.show();
        auto *w = new QWidget(&home);
        vcl::setBounds(w, QRect(10, 10, 40, 20));
        vcl::setAnchors(w, c.anchors);
        QWidget dock;
        dock.resize(100, 60);
        dock.show();
        // setParent hides the widget, so show has to follow. The anchors stay in force, but their
        // distances must be taken anew in dock: the 150 to the right edge of home would give x =
        // 130 - 150 - 40 = -60.
        w->setParent(&dock);
        w->show();
        if (c.placedAgain)
            vcl::setBounds(w, QRect(5, 5, 40, 20));
        dock.resize(130, 80);
        EXPECT_EQ(w->geometry(), c.expected) << int(c.anchors) << " placed again " << c.placedAgain;
    }
}

TEST(VclLayout, AWidgetPlacedPlainlyKeepsThatPlaceWhenItLaterGetsAlignOrAnchors)
{
    // Placed while neither aligned nor anchored, and its parent resized since: alignment and
    // anchors start from where it is when they are set.
    const struct {
        const char *name;
        std::function<void(QWidget *)> set;
        QRect expected; // after the parent grows from 250x120 by (40, 20)
    } cases[] = {
        {"anchored right and bottom",
         [](QWidget *w) { vcl::setAnchors(w, vcl::AnchorRight | vcl::AnchorBottom); }, {50, 30, 50, 30}},
        {"anchored on every side",
         [](QWidget *w) {
             vcl::setAnchors(w, vcl::AnchorLeft | vcl::AnchorTop | vcl::AnchorRight | vcl::AnchorBottom);
         },
         {10, 10, 90, 50}},
        {"aligned left", [](QWidget *w) { vcl::setAlign(w, Align::Left); }, {0, 0, 50, 140}},
        {"aligned to the bottom", [](QWidget *w) { vcl::setAlign(w, Align::Bottom); }, {0, 110, 290, 30}},
    };
    for (const auto &c : cases) {
        QWidget parent;
        parent.resize(200, 100);
        parent.show();
        auto *w = new QWidget(&parent);
        w->show();
        vcl::setBounds(w, QRect(10, 10, 50, 30));
        // Without align or anchors the widget ignores this growth, and 250x120 becomes the base
        // for what is set next. Anchored right and bottom it ends at (50, 30); distances taken at
        // 200x100 would give (100, 50).
        parent.resize(250, 120);
        EXPECT_EQ(w->geometry(), QRect(10, 10, 50, 30)) << c.name;
        c.set(w);
        parent.resize(290, 140);
        EXPECT_EQ(w->geometry(), c.expected) << c.name;
    }
}

TEST(VclLayout, LoadingDefersAlignmentUntilItEnds)
{
    QWidget parent;
    parent.resize(100, 100);
    auto *panel = new QWidget(&parent);
    panel->resize(100, 100);
    // From here setAlign on a child of panel only records the alignment. The child keeps its width
    // of 5 until EndControlLoading lays the panel out and widens it to 100.
    BeginControlLoading(panel);
    EXPECT_TRUE(IsControlLoading(panel));
    auto *top = new QWidget(panel);
    top->resize(5, 10);
    vcl::setAlign(top, Align::Top);
    EXPECT_EQ(top->width(), 5);
    EndControlLoading(panel);
    EXPECT_FALSE(IsControlLoading(panel));
    EXPECT_EQ(top->geometry(), QRect(0, 0, 100, 10));
    QObject notAWidget;
    BeginControlLoading(&notAWidget);
    EXPECT_FALSE(IsControlLoading(&notAWidget));
}

TEST(VclColors, NumbersMapToRgbSystemPaletteRolesAndNames)
{
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::ToolTipBase, QColor(4, 5, 6));
    // A plain number holds red in its lowest byte: 0x00336699 is red 0x99, green 0x66, blue 0x33.
    // The last case would come out red if its high byte were ignored.
    const struct {
        vcl::TColor color;
        QColor expected;
    } cases[] = {
        {vcl::clRed, QColor(255, 0, 0)},
        {0x00336699, QColor(0x99, 0x66, 0x33)},
        {vcl::clBtnFace, QColor(1, 2, 3)},
        {vcl::clInfoBk, QColor(4, 5, 6)},
        {vcl::clNone, QColor(Qt::transparent)},
        {vcl::TColor(0x800000FF), QColor(Qt::black)}, // no such system colour
    };
    for (const auto &c : cases) {
        EXPECT_EQ(vcl::ColorToQColor(c.color, palette), c.expected) << c.color;
    }
    // The invalid QColor says that there is no colour to use, unlike clNone, which gives a valid,
    // transparent one.
    EXPECT_FALSE(vcl::ColorToQColor(vcl::clDefault, palette).isValid());
    EXPECT_EQ(vcl::QColorToColor(QColor(0x99, 0x66, 0x33)), 0x00336699);
    vcl::TColor named = 0;
    ASSERT_TRUE(vcl::IdentToColor("CLBTNFACE", &named));
    EXPECT_EQ(named, vcl::clBtnFace);
    EXPECT_EQ(vcl::ColorToIdent(vcl::clBtnFace), "clBtnFace");
    EXPECT_FALSE(vcl::IdentToColor("clPlaid", &named));

    // A control's colour: its own, else its parent's, else the default.
    QWidget parent;
    auto *child = new QWidget(&parent);
    EXPECT_EQ(vcl::controlColor(child, vcl::clWindow), vcl::clWindow);
    vcl::setControlColor(&parent, vcl::clYellow);
    EXPECT_TRUE(vcl::parentColor(child));
    EXPECT_EQ(vcl::controlColor(child), vcl::clYellow);
    // A colour of its own stops the child following its parent and goes into its palette too.
    // Turning parentColor on again gives up the blue, and the parent's yellow counts once more.
    vcl::setControlColor(child, vcl::clBlue);
    EXPECT_FALSE(vcl::parentColor(child));
    EXPECT_EQ(child->palette().color(child->backgroundRole()), QColor(0, 0, 255));
    vcl::setParentColor(child, true);
    EXPECT_EQ(vcl::controlColor(child), vcl::clYellow);
}

TEST(VclInput, CursorsKeysAndShiftStates)
{
    QWidget w;
    vcl::setControlCursor(&w, vcl::crHandPoint);
    EXPECT_EQ(w.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(vcl::controlCursor(&w), vcl::crHandPoint);
    // A number without a cursor shape shows the arrow but is kept as given, so it reads back
    // unchanged.
    vcl::setControlCursor(&w, 12345);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(vcl::controlCursor(&w), 12345);

    const struct {
        int qt;
        int vk;
    } keys[] = {{Qt::Key_A, 65}, {Qt::Key_7, 55}, {Qt::Key_Return, 13}, {Qt::Key_Escape, 27},
                {Qt::Key_F1, 112}, {Qt::Key_F12, 123}, {Qt::Key_Delete, 46}, {Qt::Key_Left, 37}};
    // Both directions are checked, so each pair in the table must be one to one. Key_Enter stays
    // outside it: it gives 13 as Key_Return does, but 13 maps back to Key_Return.
    for (const auto &k : keys) {
        EXPECT_EQ(vcl::qtKeyToVirtualKey(k.qt), k.vk) << k.qt;
        EXPECT_EQ(vcl::virtualKeyToQtKey(k.vk), k.qt) << k.vk;
    }
    EXPECT_EQ(vcl::qtKeyToVirtualKey(Qt::Key_Enter), 13);
    EXPECT_EQ(vcl::qtKeyToVirtualKey(Qt::Key_unknown), 0);
    EXPECT_EQ(vcl::shiftStateBits(Qt::ShiftModifier | Qt::ControlModifier, Qt::RightButton, true),
              vcl::ShiftBitShift | vcl::ShiftBitCtrl | vcl::ShiftBitRight | vcl::ShiftBitDouble);
}

} // namespace
