// The containers of the server's forms: tab controls and page controls with their veto, the tab
// set and notebook, the status bar's panels, and docks with their toolbars.

#include "platform/vcl/docking.h"
#include "platform/vcl/statusbar.h"
#include "platform/vcl/tabs.h"
#include "platform/vcl/tabset.h"
#include "platform/vcl/vcllayout.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMap>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace containers_test {
namespace {

// pickTab stands for the user's choice: it calls changing while tabIndex is still the old tab,
// moves if that returns true, and then calls changed. setTabIndex is the code's way in and calls
// neither handler.
TEST(TabControl, APickedTabIsOfferedFirstAndAVetoKeepsTheOldOne)
{
    vcl::TabControl tabs;
    tabs.setTabs({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    EXPECT_EQ(tabs.tabIndex(), 0);
    QStringList calls;
    // Both handlers capture by reference, so flipping this flag between picks changes the answer
    // without assigning changing again.
    bool allow = false;
    tabs.changing = [&] {
        calls << QStringLiteral("changing %1").arg(tabs.tabIndex());
        return allow;
    };
    tabs.changed = [&] { calls << QStringLiteral("changed %1").arg(tabs.tabIndex()); };
    EXPECT_FALSE(tabs.pickTab(1));
    EXPECT_EQ(tabs.tabIndex(), 0);
    // The bar keeps a current index of its own. It has to agree with the control after a veto, or
    // the refused tab would look selected.
    EXPECT_EQ(tabs.tabBar()->currentIndex(), 0);
    allow = true;
    EXPECT_TRUE(tabs.pickTab(2));
    EXPECT_EQ(tabs.tabIndex(), 2);
    // Code chooses without asking.
    tabs.setTabIndex(1);
    EXPECT_EQ(tabs.tabIndex(), 1);
    // The refused pick leaves one entry, the allowed pick two, and setTabIndex(1) none. "changing
    // 0" in the second pair shows that the question comes before the index moves, "changed 2" that
    // the report comes after.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("changing 0"), QStringLiteral("changing 0"), QStringLiteral("changed 2")}));
    // The display area lies below the tabs, inside the frame.
    EXPECT_GT(tabs.displayRect().top(), tabs.tabBar()->geometry().bottom());
    tabs.setTabPosition(vcl::TabControl::Position::Bottom);
    EXPECT_LT(tabs.displayRect().bottom(), tabs.tabBar()->geometry().top());
}

TEST(TabControl, OwnerDrawnTabsAreDrawnByTheOwner)
{
    vcl::TabControl tabs;
    tabs.resize(300, 200);
    tabs.setTabs({QStringLiteral("A"), QStringLiteral("B")});
    tabs.setOwnerDraw(true);
    QList<int> drawn;
    // The active flag is folded into the number: an active tab is noted as -index - 1, an inactive
    // one as its index. The extra 1 is needed because tab 0 has no negative of its own; active it
    // becomes -1, inactive it stays 0.
    tabs.drawTab = [&drawn](QPainter &, int index, const QRect &, bool active) { drawn << (active ? -index - 1 : index); };
    // grab paints the control into a pixmap before it returns, so the handler has run by the time
    // the list is examined.
    tabs.show();
    (void)tabs.grab();
    EXPECT_TRUE(drawn.contains(-1)); // the first tab, active
    EXPECT_TRUE(drawn.contains(1));
}

// Tabs in rows: five tabs of a fixed 60 pixels, so that where a row ends follows from the width.
class MultiLineTest : public ::testing::Test {
protected:
    // Runs before each test. The tabs are set while multi-line is still off, so the depth read
    // here is that of one row, and the tests can multiply it by the number of rows they expect.
    void SetUp() override
    {
        tabs.setTabWidth(60);
        tabs.setTabs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                      QStringLiteral("E")});
        // One row's depth, as the tabs ask for it.
        rowDepth = tabs.tabBar()->sizeHint().height();
        // A hidden control hears of its new size only when it shows.
        tabs.show();
    }

    // The tabs of each row, in tab order.
    QList<QList<int>> rows() const
    {
        // The list grows until it has an entry for the tab's row, so rows may turn up in any
        // order. At a width of 124 rowOf gives 0, 0, 1, 1, 2 and the result is {0, 1}, {2, 3},
        // {4}.
        QList<QList<int>> list;
        for (int i = 0; i < tabs.tabBar()->count(); ++i) {
            const int row = tabs.tabBar()->rowOf(i);
            while (list.size() <= row)
                list.append(QList<int>());
            list[row] << i;
        }
        return list;
    }

    // Owner-drawn faces go where the rows put the tabs.
    void expectOwnerDrawnWhereTheRowsAre()
    {
        // Keyed by tab, so a tab painted twice still counts once and keeps its last rectangle. The
        // count of five below therefore means that each of the tabs was drawn.
        QMap<int, QRect> drawn;
        tabs.drawTab = [&drawn](QPainter &, int index, const QRect &rect, bool) { drawn.insert(index, rect); };
        tabs.setOwnerDraw(true);
        (void)tabs.grab();
        // The handler refers to the local map, so it has to be taken away before this method
        // returns; a later repaint would otherwise write to a map that is gone. Owner drawing
        // itself stays switched on.
        tabs.drawTab = nullptr;
        ASSERT_EQ(drawn.size(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(drawn.value(i), tabs.tabBar()->tabRect(i)) << i;
    }

    // Each side the tabs can be on, with a size that puts them in rows {0, 1}, {2, 3}, {4}.
    struct Side {
        vcl::TabControl::Position position;
        // The rows run along the width for Top and Bottom and along the height for Left and Right,
        // so 124 stands in a different place for each pair. Less the frame of 2 at both ends it
        // leaves 120, room for two tabs of 60.
        QSize size;
    };
    static constexpr Side threeRowSides[] = {
        {vcl::TabControl::Position::Top, {124, 300}},
        {vcl::TabControl::Position::Bottom, {124, 300}},
        {vcl::TabControl::Position::Left, {300, 124}},
        {vcl::TabControl::Position::Right, {300, 124}},
    };

    // Declared before the tabs because members are destroyed in reverse order: the control, whose
    // handlers write to this list, goes first.
    QStringList calls;
    vcl::TabControl tabs;
    // The depth of a single row in pixels, measured in SetUp and not assumed, since it depends on
    // the style and font.
    int rowDepth = 0;
};

// Checks the wrapping in two passes, with rows filled out and with a ragged right edge. Where the
// rows break must be the same in both; what differs is the width of the tabs.
TEST_F(MultiLineTest, TabsThatDoNotFitTheWidthWrapOntoRowsWithTheDisplayAreaBelowThem)
{
    tabs.setMultiLine(true);
    const struct {
        int width; // the tabs have the width less 4 (the frame on each side)
        QList<QList<int>> rows;
    } cases[] = {
        {400, {{0, 1, 2, 3, 4}}},           // room to spare
        {304, {{0, 1, 2, 3, 4}}},           // the five exactly
        {303, {{0, 1, 2, 3}, {4}}},         // one pixel short
        {200, {{0, 1, 2}, {3, 4}}},
        {124, {{0, 1}, {2, 3}, {4}}},
        {60, {{0}, {1}, {2}, {3}, {4}}},    // narrower than a tab: a row each
    };
    // One control goes through all the widths, so each case also starts from the layout of the one
    // before. The second pass begins by going from 60 back to 400, which must join five rows into
    // one again.
    for (const bool ragged : {false, true}) {
        tabs.setRaggedRight(ragged);
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "width " << c.width << (ragged ? " ragged" : ""));
            tabs.resize(c.width, 300);
            // The room along a row: 304 leaves 300, which five tabs of 60 fill exactly, while 303
            // leaves 299 and sends the fifth tab to a second row.
            const int length = c.width - 4;
            EXPECT_EQ(rows(), c.rows);
            EXPECT_EQ(tabs.tabBar()->rowCount(), c.rows.size());
            // The bar is inset by the frame at the left and right but starts at the very top, and
            // its depth is a whole number of rows.
            EXPECT_EQ(tabs.tabBar()->geometry(), QRect(2, 0, length, int(c.rows.size()) * rowDepth));
            // The 2 is the frame between the last row and the display area.
            EXPECT_EQ(tabs.displayRect().top(), int(c.rows.size()) * rowDepth + 2);
            for (const QList<int> &row : c.rows) {
                // Adds up the widths so far in the row. A tab has to start exactly at this sum, so
                // a gap or an overlap between neighbours fails here.
                int along = 0;
                for (int i : row) {
                    const QRect rect = tabs.tabBar()->tabRect(i);
                    EXPECT_EQ(rect.left(), along) << "tab " << i;
                    EXPECT_EQ(rect.height(), rowDepth);
                    along += rect.width();
                }
                // Several rows are widened to the full length unless the right edge is ragged.
                const int natural = int(row.size()) * 60;
                // At 200 the length is 196, so the row of three grows from 180 to 196 unless
                // ragged. At 400 there is one row and it stays at 300. At 60 the length is 56, and
                // qMax keeps the tab at 60, as a tab is not squeezed below its set width.
                EXPECT_EQ(along, c.rows.size() > 1 && !ragged ? qMax(length, natural) : natural);
            }
        }
    }
}

// Without scroll-opposite the rows stay on one side and turn as a ring, so the selected tab's row
// touches the page and the rows after it follow outwards, the first coming after the last.
TEST_F(MultiLineTest, TheSelectedTabsRowSitsNextToThePageAndTheOthersTurnRound)
{
    tabs.setMultiLine(true);
    for (const Side &side : threeRowSides) {
        SCOPED_TRACE(int(side.position));
        tabs.setTabPosition(side.position);
        tabs.resize(side.size);
        ASSERT_EQ(tabs.tabBar()->rowCount(), 3);
        // Both rectangles are taken again for each side, after the resize. Turning the rows moves
        // tabs within the bar but leaves the bar and the display area where they are, so they hold
        // for all the turns below.
        const QRect bar = tabs.tabBar()->geometry();
        const QRect display = tabs.displayRect();
        // How far from the display area a tab's row lies: 0 for the row that touches it.
        const auto distance = [&](int tab) {
            // tabRect is in the bar's coordinates and displayRect in the control's, so the tab is
            // moved by the bar's corner before the two are compared.
            const QRect rect = tabs.tabBar()->tabRect(tab).translated(bar.topLeft());
            switch (side.position) {
            case vcl::TabControl::Position::Top:
                // The 2 is the frame, and the 1 is there because QRect's bottom is the last pixel
                // inside. With three rows of depth d the display starts at 3d + 2 and the touching
                // row ends at 3d - 1, which gives 0; the next row ends at 2d - 1 and gives 1.
                return (display.top() - 2 - rect.bottom() - 1) / rect.height();
            case vcl::TabControl::Position::Bottom:
                return (rect.top() - display.bottom() - 2 - 1) / rect.height();
            case vcl::TabControl::Position::Left:
                return (display.left() - 2 - rect.right() - 1) / rect.width();
            case vcl::TabControl::Position::Right:
                return (rect.left() - display.right() - 2 - 1) / rect.width();
            }
            // Reached for none of the four positions. It gives the lambda a value on that path,
            // and one that matches no expected distance.
            return -1;
        };
        // A row's distance is its number less the selected row's, modulo 3. Selecting tab 3 picks
        // row 1, so row 0 lies at (0 - 1) mod 3 = 2, row 1 at 0 and row 2 at 1. Each turn starts
        // from the one before it.
        const struct {
            int selected;
            int tab0, tab2, tab4; // the distance of each row
        } turns[] = {
            {0, 0, 1, 2},
            {3, 2, 0, 1},
            {4, 1, 2, 0},
            {1, 0, 1, 2},
        };
        for (const auto &turn : turns) {
            SCOPED_TRACE(turn.selected);
            tabs.setTabIndex(turn.selected);
            EXPECT_EQ(distance(0), turn.tab0);
            // Tab 1 shares its row with tab 0, so the two must move together.
            EXPECT_EQ(distance(1), turn.tab0);
            EXPECT_EQ(distance(2), turn.tab2);
            EXPECT_EQ(distance(4), turn.tab4);
        }
    }
}

// Where a tab's row lies against the display area: on the tabs' own side or beyond the area, and
// how many rows away from it (0: touching it).
struct RowPlace {
    bool opposite;
    int distance;
    // Compares both members, so that EXPECT_EQ can take whole places.
    bool operator==(const RowPlace &) const = default;
};

// GoogleTest finds this by its name and the argument's type, and uses it for failure messages,
// which then read "opposite 1" instead of a dump of bytes.
void PrintTo(const RowPlace &place, std::ostream *out)
{
    *out << (place.opposite ? "opposite " : "near ") << place.distance;
}

// Reads the place from the geometry alone, without asking the control which rows it moved, so it
// checks what is on the screen. The expectation in it is a non-fatal one: a bad gap is reported
// and the caller still gets a value.
RowPlace placeOf(const vcl::TabControl &tabs, int tab)
{
    // Brought into the control's coordinates, the ones displayRect uses.
    const QRect rect = tabs.tabBar()->tabRect(tab).translated(tabs.tabBar()->geometry().topLeft());
    const QRect display = tabs.displayRect();
    // The gap between the row and the display area (its frame of 2 left out), and the row's depth.
    int gap = -1;
    // A depth of 1 keeps the division at the end defined even if no case of the switch sets it.
    int depth = 1;
    bool opposite = false;
    switch (tabs.tabPosition()) {
    case vcl::TabControl::Position::Top:
    case vcl::TabControl::Position::Bottom:
        depth = rect.height();
        // The first comparison asks whether the row lies below the page, the second whether the
        // tabs' own side is below. The row is opposite when the answers differ: with tabs at the
        // Bottom, a row below gives true != true and counts as near.
        opposite = (rect.top() > display.bottom()) != (tabs.tabPosition() == vcl::TabControl::Position::Bottom);
        // The 3 is the frame of 2 plus 1 for QRect's inclusive edges. A row that touches the page
        // from below has its top at display.bottom() + 3, which gives a gap of 0.
        gap = rect.top() > display.bottom() ? rect.top() - display.bottom() - 3 : display.top() - 3 - rect.bottom();
        break;
    case vcl::TabControl::Position::Left:
    case vcl::TabControl::Position::Right:
        depth = rect.width();
        opposite = (rect.left() > display.right()) != (tabs.tabPosition() == vcl::TabControl::Position::Right);
        gap = rect.left() > display.right() ? rect.left() - display.right() - 3 : display.left() - 3 - rect.right();
        break;
    }
    // A row lies a whole number of rows away.
    EXPECT_EQ(gap % depth, 0) << "tab " << tab;
    return {opposite, gap / depth};
}

// The rows before the selected one cross to the far side and the rest stay. The selected row
// touches the page on the near side, and the last row to cross touches it on the far side, so tab
// order is kept through the page.
TEST_F(MultiLineTest, ScrollOppositeMovesTheRowsBeforeTheSelectedOneBeyondThePageInTheirOrder)
{
    tabs.setMultiLine(true);
    tabs.setScrollOpposite(true);
    // Aligned to the client area, so its geometry shows whether the control lays out its children
    // again when rows cross over. The control owns it as its parent.
    auto *client = new QWidget(&tabs);
    vcl::setAlign(client, vcl::Align::Client);
    client->show();
    // Rows {0, 1}, {2, 3}, {4}; each step starts from the one before it.
    const struct {
        int selected;
        RowPlace row0, row1, row2;
    } steps[] = {
        {0, {false, 0}, {false, 1}, {false, 2}},
        {3, {true, 0}, {false, 0}, {false, 1}},  // the first row crosses over
        {4, {true, 1}, {true, 0}, {false, 0}},   // the second follows it, the first moves out
        {2, {true, 0}, {false, 0}, {false, 1}},  // a row back from beyond the page
        {1, {false, 0}, {false, 1}, {false, 2}}, // all on their own side again
        {4, {true, 1}, {true, 0}, {false, 0}},   // two rows across at once
    };
    for (const Side &side : threeRowSides) {
        SCOPED_TRACE(int(side.position));
        tabs.setTabPosition(side.position);
        tabs.resize(side.size);
        // The count covers the rows on both sides. From the second side on, tab 4 is still
        // selected from the last step, so two rows already lie opposite when this is checked.
        ASSERT_EQ(tabs.tabBar()->rowCount(), 3);
        const bool across = side.position == vcl::TabControl::Position::Top ||
                            side.position == vcl::TabControl::Position::Bottom;
        // Rows are stacked along the height for Top and Bottom and along the width for Left and
        // Right.
        const int depth = across ? tabs.tabBar()->tabRect(0).height() : tabs.tabBar()->tabRect(0).width();
        for (const auto &step : steps) {
            SCOPED_TRACE(step.selected);
            tabs.setTabIndex(step.selected);
            EXPECT_EQ(placeOf(tabs, 0), step.row0);
            EXPECT_EQ(placeOf(tabs, 1), step.row0);
            EXPECT_EQ(placeOf(tabs, 2), step.row1);
            EXPECT_EQ(placeOf(tabs, 3), step.row1);
            EXPECT_EQ(placeOf(tabs, 4), step.row2);
            // The display area gives each side the depth of its rows, and children follow it.
            const int far = int(step.row0.opposite) + int(step.row1.opposite);
            // With tab 3 selected one row is opposite, so the near side takes two depths and the
            // far side one, each plus the frame of 2. With no row opposite the far side is left
            // with the frame alone.
            const int near = (3 - far) * depth + 2;
            const int opposite = far * depth + 2;
            // QMargins takes left, top, right, bottom. The near margin goes on the tabs' own side,
            // the opposite one across from it, and the other two sides have just the frame.
            const QMargins margins = side.position == vcl::TabControl::Position::Top    ? QMargins(2, near, 2, opposite)
                                   : side.position == vcl::TabControl::Position::Bottom ? QMargins(2, opposite, 2, near)
                                   : side.position == vcl::TabControl::Position::Left   ? QMargins(near, 2, opposite, 2)
                                                                                        : QMargins(opposite, 2, near, 2);
            EXPECT_EQ(tabs.displayRect(), tabs.rect().marginsRemoved(margins));
            EXPECT_EQ(client->geometry(), tabs.displayRect());
            // The page's own area is not the bar's, wherever the bar reaches.
            EXPECT_EQ(tabs.childAt(tabs.displayRect().center()), client);
        }
    }
}

// Takes the layout with turned rows as a reference, works with rows on both sides of the page, and
// then expects the reference back to the pixel once scroll-opposite is off.
TEST_F(MultiLineTest, ScrollOppositeRowsTakeClicksAndSwitchingItOffTurnsTheRowsRoundAgain)
{
    tabs.setMultiLine(true);
    tabs.resize(124, 300);
    tabs.setTabIndex(4);
    // The reference is taken with tab 4 selected, as the arrangement of the rows depends on the
    // selection.
    const QRect turnedBar = tabs.tabBar()->geometry();
    const QRect turnedDisplay = tabs.displayRect();
    QList<QRect> turned;
    for (int i = 0; i < 5; ++i)
        turned << tabs.tabBar()->tabRect(i);

    tabs.setScrollOpposite(true);
    EXPECT_EQ(placeOf(tabs, 0), (RowPlace{true, 1}));
    // Rows 0 and 1 have moved below the page, so the display area has to end higher up.
    EXPECT_LT(tabs.displayRect().bottom(), turnedDisplay.bottom());
    tabs.changed = [&] { calls << QStringLiteral("changed %1").arg(tabs.tabIndex()); };
    vcl::TabBar *bar = tabs.tabBar();
    // A tab beyond the page is where a click finds it.
    const QPointF at(bar->tabRect(2).center());
    ASSERT_EQ(bar->tabAt(at.toPoint()), 2);
    // tabAt asks the bar alone; childAt asks the whole control, so this makes sure that the bar,
    // and not the control beneath it, receives the mouse at this point.
    ASSERT_EQ(tabs.childAt(bar->mapTo(&tabs, at.toPoint())), bar);
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers before it returns, so the results can be checked at once. The press alone
    // selects; no release is needed.
    QApplication::sendEvent(bar, &press);
    EXPECT_EQ(tabs.tabIndex(), 2);
    EXPECT_EQ(calls, QStringList{QStringLiteral("changed 2")});
    EXPECT_EQ(placeOf(tabs, 2), (RowPlace{false, 0}));
    // Tab 2 is in row 1, so row 0 stays beyond the page but now touches it, where it was one row
    // further out before.
    EXPECT_EQ(placeOf(tabs, 0), (RowPlace{true, 0}));
    // Rows on both sides are painted, owner-drawn faces where the rows put them.
    expectOwnerDrawnWhereTheRowsAre();

    // Off: the rows turn round as they did before.
    tabs.setTabIndex(4);
    // Tab 4 has just been selected again because the reference was taken with it; with another tab
    // the rows would turn to a different order.
    tabs.setScrollOpposite(false);
    EXPECT_EQ(bar->geometry(), turnedBar);
    EXPECT_EQ(tabs.displayRect(), turnedDisplay);
    // An empty mask means that the bar's shape is no longer cut, and it is a plain rectangle
    // again.
    EXPECT_TRUE(bar->mask().isEmpty());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bar->tabRect(i), turned.at(i)) << i;
    // With one row there is nothing to move across.
    tabs.setScrollOpposite(true);
    // 304 less the frame leaves 300, exactly five tabs of 60, so all of them fit in one row
    // although multi-line is still on.
    tabs.resize(304, 300);
    EXPECT_EQ(bar->rowCount(), 1);
    // From the height go the row and the frame above and below the page, 2 each; from the width of
    // 304 the frame at both sides, which leaves 300.
    EXPECT_EQ(tabs.displayRect(), QRect(2, rowDepth + 2, 300, 300 - rowDepth - 4));
}

// Mouse and keyboard must take the same route as pickTab, with changing before the move and
// changed after it. The list of calls kept through the whole test proves both what was asked and
// what was not.
TEST_F(MultiLineTest, AClickInAnyRowIsOfferedFirstAndTheKeysStillStepThroughTheTabs)
{
    tabs.setMultiLine(true);
    tabs.resize(124, 300);
    bool allow = false;
    tabs.changing = [&] {
        calls << QStringLiteral("changing %1").arg(tabs.tabIndex());
        return allow;
    };
    tabs.changed = [&] { calls << QStringLiteral("changed %1").arg(tabs.tabIndex()); };
    vcl::TabBar *bar = tabs.tabBar();
    // Looks the tab's place up at each call, because an accepted pick turns the rows and leaves
    // the tab somewhere else. It returns nothing, which the fatal ASSERT_EQ inside it requires.
    const auto click = [bar](int tab) {
        const QPointF at(bar->tabRect(tab).center());
        ASSERT_EQ(bar->tabAt(at.toPoint()), tab);
        QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        // The release goes to the same point, where another row may stand by now: after tab 3 is
        // picked, row 2 has moved to where its row was. It must not pick the tab there.
        QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(bar, &release);
    };
    const QRect before = bar->tabRect(3);
    click(3);
    EXPECT_EQ(tabs.tabIndex(), 0);
    EXPECT_EQ(bar->currentIndex(), 0);
    EXPECT_EQ(bar->tabRect(3), before); // a refused pick turns no row
    allow = true;
    click(3);
    EXPECT_EQ(tabs.tabIndex(), 3);
    // Accepted, the pick moves tab 3's row next to the page, so its rectangle must differ from the
    // one noted before.
    EXPECT_NE(bar->tabRect(3), before);
    click(3); // the selected tab again: nobody is asked
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // The right arrow goes from tab 3 to tab 4, into another row. Keys step in tab order, not by
    // what stands beside the tab on the screen, and they ask as a click does.
    QApplication::sendEvent(bar, &right);
    EXPECT_EQ(tabs.tabIndex(), 4);
    // The refused click leaves one entry, the accepted one two, the click on the selected tab
    // none, and the key two.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("changing 0"), QStringLiteral("changing 0"), QStringLiteral("changed 3"),
                                  QStringLiteral("changing 3"), QStringLiteral("changed 4")}));
    // Nothing stands where a ragged row ends.
    tabs.setRaggedRight(true);
    // Tab 4 is alone in its row and 60 wide in a bar of 120, so a point 2 pixels from the right
    // edge falls in the empty part. With filled rows the tab would reach there.
    EXPECT_EQ(bar->tabAt(QPoint(bar->width() - 2, bar->tabRect(4).center().y())), -1);

    expectOwnerDrawnWhereTheRowsAre();
}

// Two controls are built alike and one of them goes through multi-line and back. The other gives
// the result to expect, so no pixel values of the single row need to be written down.
TEST_F(MultiLineTest, SwitchingMultiLineRelaysTheTabsAndOffGivesTheSingleScrollingRowBack)
{
    QWidget form;
    form.resize(400, 400);
    auto *tabsOnForm = new vcl::TabControl(&form);
    auto *plain = new vcl::TabControl(&form);
    // Both get the same calls in the same order, so any difference at the end comes from the trip
    // through multi-line.
    for (vcl::TabControl *control : {tabsOnForm, plain}) {
        control->setTabWidth(60);
        control->setTabs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                          QStringLiteral("E")});
        control->setTabIndex(3);
        control->resize(124, 200);
    }
    auto *client = new QWidget(tabsOnForm);
    vcl::setAlign(client, vcl::Align::Client);
    form.show();
    // Measured while multi-line is still off; the end of the test must come back to it.
    const QRect single = tabsOnForm->displayRect();
    EXPECT_EQ(tabsOnForm->tabBar()->rowCount(), 1);
    tabsOnForm->setMultiLine(true);
    EXPECT_EQ(tabsOnForm->tabBar()->rowCount(), 3);
    EXPECT_EQ(tabsOnForm->displayRect().top(), 3 * rowDepth + 2);
    // Switching the mode has to lay the children out again by itself, as nothing here resizes the
    // control.
    EXPECT_EQ(client->geometry(), tabsOnForm->displayRect());
    EXPECT_EQ(tabsOnForm->tabIndex(), 3);
    // Wider: fewer rows, the same tab.
    tabsOnForm->resize(304, 200);
    EXPECT_EQ(tabsOnForm->tabBar()->rowCount(), 1);
    EXPECT_EQ(client->geometry(), tabsOnForm->displayRect());
    tabsOnForm->resize(124, 200);
    tabsOnForm->setMultiLine(false);
    // Back to one row that scrolls, as a control that never had rows shows it.
    EXPECT_EQ(tabsOnForm->displayRect(), single);
    EXPECT_EQ(tabsOnForm->displayRect(), plain->displayRect());
    EXPECT_EQ(tabsOnForm->tabBar()->geometry(), plain->tabBar()->geometry());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tabsOnForm->tabBar()->tabRect(i), plain->tabBar()->tabRect(i)) << i;
    // A single row that does not fit needs its scroll buttons, so their setting has to come back
    // along with the geometry.
    EXPECT_EQ(tabsOnForm->tabBar()->usesScrollButtons(), plain->tabBar()->usesScrollButtons());
    EXPECT_EQ(tabsOnForm->tabIndex(), 3);
    EXPECT_EQ(client->geometry(), single);
}

class PageControlTest : public ::testing::Test {
protected:
    // The sheets are added before the form is shown. Being a child of the page control does not
    // make a sheet a page: setPageControl enters it, in the order of the calls.
    void SetUp() override
    {
        form.resize(400, 300);
        pages = new vcl::PageControl(&form);
        pages->resize(300, 200);
        for (const char *caption : {"One", "Two", "Three"}) {
            auto *sheet = new vcl::TabSheet(pages);
            sheet->setCaption(QString::fromLatin1(caption));
            sheet->setPageControl(pages);
            vcl::setAlign(sheet, vcl::Align::Client);
            sheets << sheet;
        }
        form.show();
    }

    QWidget form;
    vcl::PageControl *pages = nullptr;
    // Plain pointers in the order of creation, which stays as it is when pages are moved or
    // removed. The sheets belong to the page control, and an entry must not be used once its sheet
    // is deleted.
    QList<vcl::TabSheet *> sheets;
};

TEST_F(PageControlTest, TheFirstPageShowsAndTheOthersWaitBehindIt)
{
    EXPECT_EQ(pages->pageCount(), 3);
    EXPECT_EQ(pages->activePage(), sheets[0]);
    EXPECT_TRUE(sheets[0]->isVisible());
    EXPECT_FALSE(sheets[1]->isVisible());
    // A sheet fills the display area.
    EXPECT_EQ(sheets[0]->geometry(), pages->displayRect());
    EXPECT_EQ(pages->tabs(), (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));
}

// A page has two numbers: pageIndex counts all pages, tabIndex just those with a visible tab.
// Hiding the second leaves page numbers 0, 1, 2 but gives tab numbers 0, -1, 1.
TEST_F(PageControlTest, HiddenTabsKeepTheirPlaceAmongThePages)
{
    sheets[1]->setTabVisible(false);
    EXPECT_EQ(pages->tabs(), (QStringList{QStringLiteral("One"), QStringLiteral("Three")}));
    EXPECT_EQ(sheets[1]->tabIndex(), -1);
    EXPECT_EQ(sheets[2]->tabIndex(), 1);
    EXPECT_EQ(sheets[1]->pageIndex(), 1);
    // The second argument is the direction, true for forward, and the third says whether pages
    // with hidden tabs are skipped. From the first page forward that gives the third when skipping
    // and the second when not.
    EXPECT_EQ(pages->findNextPage(sheets[0], true, true), sheets[2]);
    EXPECT_EQ(pages->findNextPage(sheets[0], true, false), sheets[1]);
    EXPECT_EQ(pages->findNextPage(sheets[0], false, true), sheets[2]); // wraps round
    // Without a page to start from, the search forward begins at the first one.
    EXPECT_EQ(pages->findNextPage(nullptr, true, true), sheets[0]);
    // A pick of the second tab shows the third page.
    EXPECT_TRUE(pages->pickTab(1));
    EXPECT_EQ(pages->activePage(), sheets[2]);
    EXPECT_TRUE(sheets[2]->isVisible());
    EXPECT_FALSE(sheets[0]->isVisible());
}

// selectNextPage goes by way of the changing handler like a user's pick. The second half takes
// pages away, by deletion and by release, and the control must keep its count and its active page
// right.
TEST_F(PageControlTest, SelectNextPageAsksAndAPageThatGoesHandsOnToTheNext)
{
    int changes = 0;
    bool allow = false;
    pages->changing = [&allow] { return allow; };
    pages->changed = [&changes] { ++changes; };
    pages->selectNextPage(true);
    EXPECT_EQ(pages->activePage(), sheets[0]);
    allow = true;
    // Backwards from the first page wraps round to the last. This is the one change counted below,
    // as the refused step did not call changed.
    pages->selectNextPage(false);
    EXPECT_EQ(pages->activePage(), sheets[2]);
    EXPECT_EQ(changes, 1);
    // Moves the first page to the end, so the order becomes Two, Three, One. Indexes into sheets
    // do not follow this.
    sheets[0]->setPageIndex(2);
    EXPECT_EQ(pages->page(2), sheets[0]);
    // This is the active page. Its destruction must take it out of the page control, and another
    // page must become active and be shown in its place.
    delete sheets[2];
    EXPECT_EQ(pages->pageCount(), 2);
    ASSERT_NE(pages->activePage(), nullptr);
    EXPECT_TRUE(pages->activePage()->isVisible());
    sheets[1]->setPageControl(nullptr);
    EXPECT_EQ(pages->pageCount(), 1);
    // A sheet without a page control has no place among pages, which -1 says.
    EXPECT_EQ(sheets[1]->pageIndex(), -1);
}

// Unlike TabControl, here setTabIndex asks as well, and changing is given the index that is
// wanted. The return value says whether the tab was changed.
TEST(TabSet, EveryChangeOfTabIsOfferedWithTheNewIndex)
{
    vcl::TabSet tabSet;
    tabSet.resize(400, 21);
    tabSet.setTabs({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    QList<int> asked;
    bool allow = true;
    tabSet.changing = [&](int newTab) {
        asked << newTab;
        return allow;
    };
    EXPECT_TRUE(tabSet.setTabIndex(1));
    allow = false;
    EXPECT_FALSE(tabSet.setTabIndex(2));
    EXPECT_EQ(tabSet.tabIndex(), 1);
    allow = true;
    tabSet.selectNext(true);
    tabSet.selectNext(true); // wraps round
    EXPECT_EQ(tabSet.tabIndex(), 0);
    // The 2 stands twice because it was first refused and then offered again by selectNext; the 0
    // is the step that wraps round from the last tab.
    EXPECT_EQ(asked, (QList<int>{1, 2, 2, 0}));
    // Three tabs have the indexes 0 to 2, so 7 is turned down and the selection stays.
    EXPECT_FALSE(tabSet.setTabIndex(7));

    // Where a tab stands and which tab stands there agree; a click picks it.
    const QRect beta = tabSet.itemRect(1);
    ASSERT_TRUE(beta.isValid());
    EXPECT_EQ(tabSet.itemAtPos(beta.center()), 1);
    // The bottom right corner of the 400 by 21 control, well past the last tab, belongs to none.
    EXPECT_EQ(tabSet.itemAtPos(QPoint(399, 20)), -1);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(beta.center()), tabSet.mapToGlobal(QPointF(beta.center())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&tabSet, &press);
    EXPECT_EQ(tabSet.tabIndex(), 1);
    EXPECT_EQ(tabSet.visibleTabs(), 3);
}

TEST(TabSet, OwnerDrawnTabsTakeTheWidthTheOwnerMeasuresAndScrollWhenTheyDoNotFit)
{
    vcl::TabSet tabSet;
    tabSet.resize(180, 21);
    tabSet.setTabs({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    tabSet.setOwnerDraw(true);
    // The owner writes the width through the reference. A different one for each tab, 40 to 43,
    // shows that the index is passed on properly.
    tabSet.measureTab = [](int index, int &width) { width = 40 + index; };
    EXPECT_EQ(tabSet.itemRect(0).width(), 40);
    EXPECT_EQ(tabSet.itemRect(1).width(), 41);
    // 180 less the margins and the scroll arrows leaves room for three tabs.
    EXPECT_EQ(tabSet.visibleTabs(), 3);
    // A tab that is scrolled out of view, on either side, has an empty rectangle.
    EXPECT_TRUE(tabSet.itemRect(3).isEmpty());
    tabSet.setFirstIndex(1);
    // Starting from tab 1, the widths 41, 42 and 43 come to 126 and fit, so the last tab is now in
    // view and can be found at its own centre.
    EXPECT_EQ(tabSet.itemAtPos(tabSet.itemRect(3).center()), 3);
    EXPECT_TRUE(tabSet.itemRect(0).isEmpty());
    // Selecting a tab out of view brings it in.
    tabSet.setFirstIndex(0);
    tabSet.setTabIndex(3);
    EXPECT_FALSE(tabSet.itemRect(3).isEmpty());
}

TEST(Notebook, StartsWithAPageOfItsOwnAndShowsOneAtATime)
{
    vcl::Notebook notebook;
    ASSERT_EQ(notebook.count(), 1);
    EXPECT_EQ(notebook.activePage(), QStringLiteral("Default"));
    int changes = 0;
    // Set before the pages are added, so the count of 1 at the end of the changes also shows that
    // adding a page is not reported.
    notebook.pageChanged = [&changes] { ++changes; };
    vcl::NotebookPage *second = notebook.addPage(1, QStringLiteral("Second"));
    notebook.addPage(2, QStringLiteral("Third"));
    notebook.show();
    notebook.setActivePage(QStringLiteral("Second"));
    EXPECT_EQ(notebook.pageIndex(), 1);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(notebook.page(0)->isVisible());
    notebook.setPageIndex(1); // no change
    notebook.setPageIndex(9); // out of range
    // Counts the switch to "Second" alone: picking the page already shown and asking for page 9 of
    // three change nothing and report nothing.
    EXPECT_EQ(changes, 1);
    // The page shown goes: its place is taken by the one that follows.
    delete second;
    EXPECT_EQ(notebook.count(), 2);
    EXPECT_EQ(notebook.activePage(), QStringLiteral("Third"));
    // "Third" has moved down from index 2 to 1 and must be made visible, having been hidden until
    // now.
    EXPECT_TRUE(notebook.page(1)->isVisible());
}

// A panel's id and its position are separate: ids follow the order of creation, positions the
// order on the bar.
TEST(StatusBar, PanelsKeepTheirIdsAndStandInOrder)
{
    vcl::StatusBar bar;
    bar.resize(300, 20);
    vcl::StatusPanel *first = bar.add();
    vcl::StatusPanel *second = bar.add();
    vcl::StatusPanel *front = bar.insert(0);
    EXPECT_EQ(bar.panel(0), front);
    EXPECT_EQ(bar.panel(2), second);
    // Created third, so its id is 2 although it stands at position 0. The panels it pushed along
    // keep ids 0 and 1.
    EXPECT_EQ(front->id(), 2);
    EXPECT_EQ(bar.findItemID(0), first);
    EXPECT_EQ(bar.findItemID(7), nullptr);
    vcl::StatusBar other;
    EXPECT_NE(other.id(), bar.id());

    // Panels stand side by side; the last takes the rest of the bar.
    bar.setSizeGrip(false);
    front->setWidth(60);
    first->setWidth(80);
    EXPECT_EQ(bar.panelRect(0).width(), 60);
    // Panel 0 is 60 wide from the left edge and a gap of 2 follows, so the next begins at 62.
    EXPECT_EQ(bar.panelRect(1).left(), 62);
    // Left plus width gives the edge just past the panel, 300, where QRect's right() would give
    // 299. The size grip is off, so the last panel can reach the end of the bar.
    EXPECT_EQ(bar.panelRect(2).left() + bar.panelRect(2).width(), 300);
    EXPECT_EQ(bar.panelAt(bar.panelRect(1).center()), 1);

    // A copy brings the settings along, the gauge's too.
    second->setKind(vcl::StatusPanel::Kind::Gauge);
    second->gauge()->setPosition(250);
    // A position past the end of the gauge's range is held at its maximum of 100.
    EXPECT_EQ(second->gauge()->position(), 100);
    second->setText(QStringLiteral("copied"));
    other.copyPanelsFrom(bar);
    ASSERT_EQ(other.count(), 3);
    EXPECT_EQ(other.panel(2)->text(), QStringLiteral("copied"));
    EXPECT_EQ(other.panel(2)->kind(), vcl::StatusPanel::Kind::Gauge);
    EXPECT_EQ(other.panel(2)->gauge()->position(), 100);
    // A gauge shows its percentage in place of the text, which is still kept as "copied".
    EXPECT_EQ(other.panel(2)->shownText(), QStringLiteral("100%"));
}

TEST(StatusBar, HintsMayBeRewordedAndClicksNameThePanel)
{
    QWidget form;
    auto *bar = new vcl::StatusBar(&form);
    bar->resize(300, 20);
    vcl::StatusPanel *panel = bar->add();
    panel->setHint(QStringLiteral("proposed"));
    QString seen;
    // The proposed hint comes in by reference, so the handler reads it first and may then write
    // another in its place.
    bar->hintText = [&seen](vcl::StatusPanel *, QString &hint) {
        seen = hint;
        hint = QStringLiteral("reworded");
    };
    form.show();
    // A tool tip request as Qt sends it when the mouse rests on the bar; the position in it is
    // what picks the panel.
    QHelpEvent help(QEvent::ToolTip, bar->panelRect(0).center(), bar->mapToGlobal(bar->panelRect(0).center()));
    QApplication::sendEvent(bar, &help);
    EXPECT_EQ(seen, QStringLiteral("proposed"));
    vcl::StatusPanel *clicked = nullptr;
    bar->panelClicked = [&clicked](vcl::StatusPanel *p) { clicked = p; };
    const QPointF at(bar->panelRect(0).center());
    // The click is taken on the release, and no press has to come before it.
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    EXPECT_EQ(clicked, panel);
}

// A form with two docks, at the top and at the left. The form is shown before any toolbar exists,
// so the tests work on visible docks and see their sizes change at once.
class DockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.resize(500, 400);
        top = new vcl::Dock(&form);
        left = new vcl::Dock(&form);
        left->setPosition(vcl::Dock::Position::Left);
        form.show();
    }

    // Builds a toolbar straight in the dock with the given number of 23 by 22 buttons. A child
    // added to a visible parent stays hidden until it is shown, so buttons and toolbar are shown
    // here, and the items are arranged once all are in.
    vcl::Toolbar *toolbarIn(vcl::Dock *dock, int buttons)
    {
        auto *toolbar = new vcl::Toolbar(dock);
        for (int i = 0; i < buttons; ++i) {
            auto *button = new QWidget(toolbar);
            button->resize(23, 22);
            button->show();
        }
        toolbar->show();
        toolbar->arrangeItems();
        return toolbar;
    }

    QWidget form;
    vcl::Dock *top = nullptr;
    vcl::Dock *left = nullptr;
};

TEST_F(DockTest, ADockIsAsDeepAsItsRowsAndToolbarsLineUpInThem)
{
    EXPECT_EQ(top->height(), 0);
    vcl::Toolbar *one = toolbarIn(top, 3);
    EXPECT_TRUE(one->docked());
    EXPECT_EQ(one->dockedTo(), top);
    EXPECT_EQ(top->height(), one->height());
    EXPECT_EQ(top->width(), 500);
    // Items across, after the handle.
    const QList<QWidget *> items = one->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Three direct children for three buttons: the handle is not a child widget and does not upset
    // the indexes used below.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1]->x(), items[0]->x() + 23);
    EXPECT_EQ(items[0]->y(), items[1]->y());

    vcl::Toolbar *two = toolbarIn(top, 1);
    two->setDockPos(10); // would overlap the first: moves along
    // Asked for position 10, which the first toolbar covers, the second is pushed to where the
    // first one ends.
    EXPECT_EQ(two->x(), one->width());
    two->setDockRow(5); // rows are numbered without gaps
    // Row 5 is asked for, but with one row in use the next number is 1, so it lands there.
    EXPECT_EQ(two->dockRow(), 1);
    EXPECT_EQ(two->y(), one->height());
    EXPECT_EQ(top->height(), one->height() + two->height());
    top->setLimitToOneRow(true);
    EXPECT_EQ(two->dockRow(), 0);
    // In one row the dock is as deep as its deepest toolbar, where two rows added up.
    EXPECT_EQ(top->height(), qMax(one->height(), two->height()));

    // Standing in a left dock, the items run downwards.
    one->setDockedTo(left);
    EXPECT_GT(one->height(), one->width());
    // The step between items is now the button's height of 22, where it was the width of 23 at the
    // top.
    EXPECT_EQ(items[1]->y(), items[0]->y() + 22);
    EXPECT_EQ(left->width(), one->width());
}

// Without toolbars a dock takes the depth it is given to keep (none unless asked); with one it is
// as deep as the toolbar, and it goes back once the toolbar leaves.
TEST_F(DockTest, AnEmptyDockKeepsItsEmptyDepth)
{
    top->setEmptyDepth(9);
    left->setEmptyDepth(12);
    EXPECT_EQ(top->height(), 9);
    EXPECT_EQ(left->width(), 12);
    vcl::Toolbar *one = toolbarIn(top, 2);
    EXPECT_EQ(top->height(), one->height());
    // Makes sure the check before it means something: a toolbar that happened to be 9 deep could
    // not be told from the empty depth.
    EXPECT_NE(one->height(), 9);
    one->setDockedTo(left);
    EXPECT_EQ(top->height(), 9);
    EXPECT_EQ(left->width(), one->width());
    top->setEmptyDepth(-3);
    // The dock is empty again at this point, so the depth shows directly; a negative one counts as
    // 0.
    EXPECT_EQ(top->height(), 0);
}

TEST_F(DockTest, AChangeOfDockIsReportedInOrder)
{
    vcl::Toolbar *toolbar = toolbarIn(top, 2);
    QStringList calls;
    // Gives the dock as a word for the list of calls; a null dock means that the toolbar floats.
    const auto name = [this](vcl::Dock *dock) {
        return dock == top ? QStringLiteral("top") : dock == left ? QStringLiteral("left") : QStringLiteral("float");
    };
    toolbar->dockChanging = [&] { calls << QStringLiteral("changing"); };
    toolbar->dockChangingEx = [&](vcl::Dock *to) { calls << QStringLiteral("ex ") + name(to); };
    toolbar->dockChangingHidden = [&](vcl::Dock *to) {
        // Looks at the toolbar's state during the call. If it were not hidden yet, " shown!" would
        // be added and the comparison of the list would fail.
        calls << QStringLiteral("hidden ") + name(to) + (toolbar->isHidden() ? QString() : QStringLiteral(" shown!"));
    };
    toolbar->recreating = [&] { calls << QStringLiteral("recreating"); };
    toolbar->recreated = [&] { calls << QStringLiteral("recreated"); };
    toolbar->dockChanged = [&] { calls << QStringLiteral("changed ") + name(toolbar->dockedTo()); };
    for (vcl::Dock *dock : {top, left}) {
        // The loop variable is captured by value, as it is gone once the loop ends while the
        // handler lives on; the rest is captured by reference.
        dock->insertRemoveBar = [&, dock](bool inserting, vcl::Toolbar *) {
            calls << (inserting ? QStringLiteral("insert ") : QStringLiteral("remove ")) + name(dock);
        };
    }
    toolbar->setDockedTo(left);
    // The old dock loses the toolbar before the new one gets it, and the toolbar is created anew
    // in between being hidden and being handed over. dockChanged comes last, when dockedTo already
    // gives the new dock.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("changing"), QStringLiteral("ex left"), QStringLiteral("hidden left"),
                                   QStringLiteral("recreating"), QStringLiteral("recreated"), QStringLiteral("remove top"),
                                   QStringLiteral("insert left"), QStringLiteral("changed left")}));
    EXPECT_TRUE(toolbar->isVisible());
    calls.clear();
    toolbar->setDockedTo(nullptr);
    EXPECT_FALSE(toolbar->docked());
    EXPECT_TRUE(toolbar->isWindow());
    // The dock it left is remembered while the toolbar floats.
    EXPECT_EQ(toolbar->lastDock(), left);
    EXPECT_EQ(calls.value(1), QStringLiteral("ex float"));
    EXPECT_EQ(calls.last(), QStringLiteral("changed float"));
    toolbar->setDockedTo(nullptr); // floating already: nothing happens
    // Undocking makes seven calls, one less than the move between docks, as no dock receives the
    // toolbar. The repeated call adds none.
    EXPECT_EQ(calls.size(), 7);
}

// The dock decides through requestDock, the toolbar through dockMode and dockableTo. A refusal by
// the dock lets the toolbar float, while one that may not float stays docked.
TEST_F(DockTest, ADropIsOfferedToTheDockWhichMayRefuseIt)
{
    vcl::Toolbar *toolbar = toolbarIn(top, 1);
    toolbar->setDockedTo(nullptr);
    int asked = 0;
    bool accept = false;
    left->requestDock = [&](vcl::Toolbar *bar) {
        EXPECT_EQ(bar, toolbar);
        ++asked;
        return accept;
    };
    // The left dock is empty and has no width, so this point lies 2 pixels beside it. dockAt has
    // to reach a little past a dock's edge, or nothing could be dropped into an empty one.
    const QPoint overLeft = left->mapToGlobal(QPoint(2, 100));
    EXPECT_EQ(toolbar->dockAt(overLeft), nullptr);
    // Refused: it floats on where it was dropped.
    EXPECT_TRUE(toolbar->dropAt(left, overLeft));
    EXPECT_FALSE(toolbar->docked());
    accept = true;
    EXPECT_EQ(toolbar->dockAt(overLeft), left);
    EXPECT_TRUE(toolbar->dropAt(left, overLeft));
    EXPECT_EQ(toolbar->dockedTo(), left);
    // dockAt and dropAt each ask the dock anew, twice refused and twice accepted, so a handler may
    // be called several times for one drag.
    EXPECT_EQ(asked, 4);
    // A toolbar that cannot float stays where it is rather than float; one that may not dock
    // somewhere is not offered there.
    toolbar->dockMode = vcl::Toolbar::DockMode::CannotFloat;
    // False says that the drop had no effect. The refused drop above gave true, because there the
    // toolbar did come to rest, floating.
    EXPECT_FALSE(toolbar->dropAt(nullptr, QPoint(300, 300)));
    EXPECT_EQ(toolbar->dockedTo(), left);
    toolbar->dockableTo = vcl::Toolbar::ToLeft;
    // The top dock has no objection of its own; the toolbar's dockableTo rules it out, and
    // floating is still barred, so it stays in the left dock.
    EXPECT_FALSE(toolbar->dropAt(top, top->mapToGlobal(QPoint(50, 2))));
    EXPECT_EQ(toolbar->dockedTo(), left);
}

// closeByUser calls closeQuery first and goes on if that returns true. closed is called after
// that, so the refused attempt does not count.
TEST_F(DockTest, TheCloseButtonAsksFirst)
{
    vcl::Toolbar *toolbar = toolbarIn(top, 1);
    bool canClose = false;
    int closed = 0;
    toolbar->closeQuery = [&canClose] { return canClose; };
    toolbar->closed = [&closed] { ++closed; };
    toolbar->closeByUser();
    EXPECT_TRUE(toolbar->isVisible());
    canClose = true;
    toolbar->closeByUser();
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_EQ(closed, 1);
    // The toolbar is still there but hidden, and the dock must shrink to nothing as if it had
    // none.
    EXPECT_EQ(top->height(), 0); // a hidden toolbar takes no room
}

// Some items depend on the direction: a separator has one size for each, and of a pair of slave
// controls one is shown at a time.
TEST_F(DockTest, SeparatorsAndSlaveControlsFollowTheToolbarsDirection)
{
    vcl::Toolbar *toolbar = toolbarIn(top, 1);
    auto *sep = new vcl::ToolbarSep(toolbar);
    sep->setSizeHorz(8);
    sep->setSizeVert(5);
    sep->show();
    auto *wide = new QWidget(toolbar);
    wide->resize(80, 22);
    auto *narrow = new QWidget(toolbar);
    narrow->resize(23, 22);
    // The first control is for a toolbar that lies across, the second for one that stands upright.
    // Neither was shown by hand, so it is this call that shows one and hides the other.
    toolbar->setSlaveControls(wide, narrow);
    EXPECT_FALSE(wide->isHidden());
    EXPECT_TRUE(narrow->isHidden());
    EXPECT_EQ(sep->width(), 8);
    toolbar->setDockedTo(left);
    EXPECT_TRUE(wide->isHidden());
    EXPECT_FALSE(narrow->isHidden());
    // In the left dock the separator's size counts downwards, so the 5 set for vertical is now its
    // height, where the 8 was its width before.
    EXPECT_EQ(sep->height(), 5);
}

} // namespace
} // namespace containers_test
