// The draw grid: cell geometry, scrolling a long grid, the keyboard and the pointer, the in-place
// editor with its mask, limit, pick list and "..." button, fixed buttons, sizing and moving
// columns; and the string grid's cells.

#include "platform/vcl/drawgrid.h"
#include "platform/vcl/stringgrid.h"

#include "gridtesting.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace vcl::drawgridtest {
namespace {

using gridtesting::clickCell;
using gridtesting::pressKey;

class DrawGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.resize(400, 300);
        grid.show();
        grid.SetColCount(5);
        grid.SetRowCount(100000);
    }
    QLineEdit *edit() { return grid.InplaceEditor() ? grid.InplaceEditor()->findChild<QLineEdit *>() : nullptr; }

    TDrawGrid grid;
};

TEST_F(DrawGridTest, CellRectanglesAndPointsAgree)
{
    EXPECT_EQ(grid.CellRect(0, 0), QRect(0, 0, 64, 24));
    EXPECT_EQ(grid.CellRect(1, 1), QRect(65, 25, 64, 24));
    EXPECT_EQ(grid.CellRect(3, 2), QRect(195, 50, 64, 24));
    EXPECT_EQ(grid.CellRect(5, 1), QRect()) << "no such column";
    for (const QPoint cell : {QPoint(0, 0), QPoint(1, 1), QPoint(4, 3), QPoint(2, 10)}) {
        const QRect r = grid.CellRect(cell.x(), cell.y());
        ASSERT_FALSE(r.isEmpty());
        // The top-left corner, the last pixel and the line after the cell all belong to it.
        for (const QPoint p : {r.topLeft(), r.bottomRight(), r.bottomRight() + QPoint(1, 1)}) {
            const TGridCoord at = grid.MouseCoord(p.x(), p.y());
            EXPECT_EQ(QPoint(at.X, at.Y), cell) << p.x() << "," << p.y();
        }
    }
    int col = 0;
    int row = 0;
    grid.MouseToCell(399, 5, col, row);
    EXPECT_EQ(col, -1) << "right of the last column";
    EXPECT_EQ(grid.MouseCoord(-1, 5).X, -1);

    // A hidden column takes no room, not even a line.
    grid.SetColWidths(2, 0);
    EXPECT_EQ(grid.CellRect(3, 1).left(), 130);
    grid.SetRowHeights(1, 40);
    EXPECT_EQ(grid.CellRect(1, 2).top(), 66);
    EXPECT_EQ(grid.GridWidth(), 4 * 65);
}

TEST_F(DrawGridTest, ALongGridScrollsByRowsAndPaintsOnlyWhatIsInView)
{
    int topLeftChanges = 0;
    grid.OnTopLeftChanged = [&] { ++topLeftChanges; };
    grid.SetTopRow(50000);
    EXPECT_EQ(grid.TopRow(), 50000);
    EXPECT_EQ(topLeftChanges, 1);
    EXPECT_EQ(grid.CellRect(1, 50000).top(), 25);
    EXPECT_TRUE(grid.CellRect(1, 1).isEmpty());
    EXPECT_EQ(grid.verticalScrollBar()->value(), 50000 - 1);

    // Beyond the end: the last row ends inside the client area.
    grid.SetTopRow(10000000);
    const QRect last = grid.CellRect(1, 99999);
    ASSERT_FALSE(last.isEmpty());
    EXPECT_LE(last.bottom(), grid.viewport()->height());
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), grid.TopRow() - 1);

    // Moving the current cell far away brings it into view.
    grid.SetRow(10);
    EXPECT_EQ(grid.TopRow(), 10);
    grid.SetRow(70000);
    EXPECT_FALSE(grid.CellRect(1, 70000).isEmpty());
    EXPECT_LE(grid.CellRect(1, 70000).bottom(), grid.viewport()->height());

    // A paint draws the cells in view, whatever the number of rows.
    int drawn = 0;
    grid.OnDrawCell = [&](int, int, const QRect &, TGridDrawState, QPainter &) { ++drawn; };
    grid.grab();
    const int rowsInView = grid.VisibleRowCount() + 2; // fixed row and a partly shown one
    EXPECT_GT(drawn, 0);
    EXPECT_LE(drawn, rowsInView * grid.ColCount());
}

TEST_F(DrawGridTest, KeysMoveTheCurrentCell)
{
    grid.SetOptions(grid.Options() | gridOptionBit(goTabs));
    grid.SetTabStops(2, false);
    const int page = grid.VisibleRowCount();
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        QPoint expected;
    } steps[] = {
        {Qt::Key_Right, Qt::NoModifier, {2, 1}},
        {Qt::Key_Down, Qt::NoModifier, {2, 2}},
        {Qt::Key_PageDown, Qt::NoModifier, {2, 2 + page}},
        {Qt::Key_End, Qt::ControlModifier, {4, 99999}},
        {Qt::Key_Home, Qt::ControlModifier, {1, 1}},
        {Qt::Key_End, Qt::NoModifier, {4, 1}},
        {Qt::Key_Home, Qt::NoModifier, {1, 1}},
        {Qt::Key_Up, Qt::NoModifier, {1, 1}},     // the fixed row is out of reach
        {Qt::Key_Left, Qt::NoModifier, {1, 1}},
        {Qt::Key_Tab, Qt::NoModifier, {3, 1}},    // column 2 takes no Tab
        {Qt::Key_Tab, Qt::NoModifier, {4, 1}},
        {Qt::Key_Tab, Qt::NoModifier, {1, 2}},    // to the next row
        {Qt::Key_Backtab, Qt::ShiftModifier, {4, 1}},
    };
    for (const auto &s : steps) {
        pressKey(&grid, s.key, s.modifiers);
        EXPECT_EQ(QPoint(grid.Col(), grid.Row()), s.expected) << "key " << s.key;
    }
    // Shift extends the selection from the anchor.
    pressKey(&grid, Qt::Key_Down, Qt::ShiftModifier);
    pressKey(&grid, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(grid.Selection(), (TGridRect{3, 1, 4, 2}));
    pressKey(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.Selection(), (TGridRect{3, 3, 3, 3}));
    // Whole rows.
    grid.SetOptions(grid.Options() | gridOptionBit(goRowSelect));
    EXPECT_EQ(grid.Selection(), (TGridRect{1, 3, 4, 3}));
}

TEST_F(DrawGridTest, SelectCellMayRefuseAMove)
{
    grid.OnSelectCell = [](int, int row, bool &canSelect) { canSelect = row != 3; };
    grid.SetRow(2);
    pressKey(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_FALSE(grid.FocusCell(1, 3));
    EXPECT_TRUE(grid.FocusCell(1, 4));
    // The selection as the server writes and reads it.
    grid.SetSelection(TGridRect{2, 5, 3, 7});
    EXPECT_EQ(grid.Selection(), (TGridRect{2, 5, 3, 7}));
}

// Records pointer events that reach the grid's own event filters.
class PointerRecorder : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            presses.append(static_cast<QMouseEvent *>(event)->position().toPoint());
        return false;
    }
    QList<QPoint> presses;
};

TEST_F(DrawGridTest, ThePointerSelectsAndTheGridsFiltersSeeItInClientCoordinates)
{
    PointerRecorder recorder;
    grid.installEventFilter(&recorder);
    clickCell(grid, 2, 3);
    EXPECT_EQ(QPoint(grid.Col(), grid.Row()), QPoint(2, 3));
    ASSERT_EQ(recorder.presses.size(), 1);
    EXPECT_EQ(recorder.presses.first(), grid.CellRect(2, 3).center());
    clickCell(grid, 3, 5, Qt::ShiftModifier);
    EXPECT_EQ(grid.Selection(), (TGridRect{2, 3, 3, 5}));
    gridtesting::drag(grid, grid.CellRect(1, 1).center(), grid.CellRect(2, 2).center());
    EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 2, 2}));
    // A click on a fixed cell moves nothing.
    clickCell(grid, 0, 4);
    EXPECT_EQ(QPoint(grid.Col(), grid.Row()), QPoint(2, 2));
}

TEST_F(DrawGridTest, TheEditorTakesItsTextMaskLimitAndAlignmentFromTheEvents)
{
    QString stored = QStringLiteral("abc");
    QStringList written;
    int cancels = 0;
    int changes = 0;
    QList<QPoint> asked;
    grid.OnGetEditText = [&](int col, int row, QString &value) {
        asked << QPoint(col, row);
        value = stored;
    };
    grid.OnSetEditText = [&](int, int, const QString &value) { written << value; };
    grid.OnCancelEdit = [&] { ++cancels; };
    grid.OnEditChange = [&] { ++changes; };

    pressKey(&grid, Qt::Key_Return);
    EXPECT_FALSE(grid.EditorMode()) << "only with goEditing";
    grid.SetOptions(grid.Options() | gridOptionBit(goEditing));
    pressKey(&grid, Qt::Key_Return);
    ASSERT_TRUE(grid.EditorMode());
    ASSERT_NE(edit(), nullptr);
    EXPECT_EQ(grid.InplaceEditorText(), QStringLiteral("abc"));
    EXPECT_EQ(asked, QList<QPoint>{QPoint(1, 1)});
    EXPECT_EQ(grid.InplaceEditor()->geometry(), grid.CellRect(1, 1));
    // Typing replaces the selected text; every change is written back at once.
    gridtesting::typeText(&grid, QStringLiteral("xy"));
    EXPECT_EQ(grid.InplaceEditorText(), QStringLiteral("xy"));
    EXPECT_EQ(written, (QStringList{"x", "xy"}));
    EXPECT_EQ(changes, 2);
    // Escape gives the cell its text back and closes the editor.
    pressKey(&grid, Qt::Key_Escape);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(written.last(), QStringLiteral("abc"));
    EXPECT_EQ(cancels, 1);

    // A typed character opens the editor with just that character; moving away closes it.
    gridtesting::typeText(&grid, QStringLiteral("q"));
    EXPECT_TRUE(grid.EditorMode());
    EXPECT_EQ(grid.InplaceEditorText(), QStringLiteral("q"));
    pressKey(&grid, Qt::Key_Down);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.Row(), 2);

    // Mask, limit and alignment come with the cell.
    grid.OnGetEditMask = [](int, int, QString &mask) { mask = QStringLiteral("000;1;_"); };
    grid.OnGetEditLimit = [](int &limit) { limit = 3; };
    grid.OnGetEditAlign = [](int, int, TAlignment &alignment) { alignment = taRightJustify; };
    pressKey(&grid, Qt::Key_F2);
    ASSERT_TRUE(grid.EditorMode());
    EXPECT_EQ(edit()->inputMask(), QStringLiteral("999;_"));
    EXPECT_EQ(edit()->maxLength(), 3);
    EXPECT_TRUE(edit()->alignment() & Qt::AlignRight);
    pressKey(&grid, Qt::Key_Return);
    EXPECT_FALSE(grid.EditorMode());

    // The application may refuse the editor, or change and swallow typed keys.
    grid.OnGetEditMask = nullptr;
    grid.OnGetEditLimit = nullptr;
    grid.OnShowEditor = [](int, int row, bool &allow) { allow = row != 3; };
    grid.SetRow(3);
    pressKey(&grid, Qt::Key_F2);
    EXPECT_FALSE(grid.EditorMode());
    grid.SetRow(4);
    grid.OnAcceptEditKey = [](QChar &key) {
        if (key == QLatin1Char('a'))
            key = QLatin1Char('b');
        else if (key == QLatin1Char('z'))
            key = QChar(0);
    };
    pressKey(&grid, Qt::Key_F2);
    gridtesting::typeText(&grid, QStringLiteral("aza"));
    EXPECT_EQ(grid.InplaceEditorText(), QStringLiteral("abcbb"));
}

TEST_F(DrawGridTest, PickListAndEllipsisButtons)
{
    grid.SetOptions(grid.Options() | gridOptionBit(goEditing));
    QStringList written;
    int ellipsis = 0;
    grid.OnSetEditText = [&](int, int, const QString &value) { written << value; };
    grid.OnGetEditStyle = [](int col, int, TEditStyle &style) { style = col == 1 ? iePickList : ieEllipsis; };
    grid.OnGetPicklist = [](int, int, QStringList &items) { items = QStringList{"one", "two", "three"}; };
    grid.OnEditButtonClick = [&] { ++ellipsis; };

    pressKey(&grid, Qt::Key_F2);
    ASSERT_TRUE(grid.EditorMode());
    auto *button = grid.InplaceEditor()->findChild<QToolButton *>();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    button->click();
    auto *list = grid.InplaceEditor()->findChild<QListWidget *>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 3);
    list->setCurrentRow(1);
    pressKey(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(grid.InplaceEditorText(), QStringLiteral("two"));
    EXPECT_EQ(written, QStringList{"two"});

    pressKey(&grid, Qt::Key_Right); // the caret is at the end: out of the text, into column 2
    EXPECT_EQ(grid.Col(), 2);
    pressKey(&grid, Qt::Key_F2);
    ASSERT_TRUE(grid.EditorMode());
    EXPECT_EQ(button->text(), QStringLiteral("..."));
    button->click();
    pressKey(&grid, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(ellipsis, 2);
    EXPECT_TRUE(grid.EditorMode()) << "the button leaves the editor open";
}

TEST_F(DrawGridTest, FixedCellsActAsButtonsWhenAsked)
{
    QList<QPoint> clicks;
    grid.OnFixedCellClick = [&](int col, int row) { clicks << QPoint(col, row); };
    grid.OnCheckButton = [](int col, int, bool &enabled) { enabled = col != 2; };
    clickCell(grid, 1, 0);
    EXPECT_TRUE(clicks.isEmpty());
    grid.SetFixedButtons(true);
    clickCell(grid, 1, 0);
    clickCell(grid, 0, 3);
    clickCell(grid, 2, 0); // disabled
    EXPECT_EQ(clicks, (QList<QPoint>{{1, 0}, {0, 3}}));
    // Released over another cell: no click.
    gridtesting::drag(grid, grid.CellRect(3, 0).center(), grid.CellRect(4, 0).center());
    EXPECT_EQ(clicks.size(), 2);
}

TEST_F(DrawGridTest, ColumnsAreSizedAndMovedWithThePointer)
{
    int sized = 0;
    QList<QPoint> moves;
    grid.OnColumnSized = [&] { ++sized; };
    grid.OnColumnMoved = [&](int from, int to) { moves << QPoint(from, to); };
    const QRect header = grid.CellRect(1, 0);
    // Without goColSizing the border is no handle.
    gridtesting::drag(grid, QPoint(header.right() + 1, header.center().y()), QPoint(header.right() + 31, 10));
    EXPECT_EQ(grid.ColWidths(1), 64);
    grid.SetOptions(grid.Options() | gridOptionBit(goColSizing) | gridOptionBit(goColMoving));
    gridtesting::drag(grid, QPoint(header.right() + 1, header.center().y()), QPoint(header.right() + 31, 10));
    EXPECT_EQ(grid.ColWidths(1), 94);
    EXPECT_EQ(sized, 1);

    gridtesting::drag(grid, grid.CellRect(1, 0).center(), grid.CellRect(3, 0).center());
    EXPECT_EQ(moves, (QList<QPoint>{{1, 3}}));
    EXPECT_EQ(grid.ColWidths(3), 94) << "the width went with the column";
    EXPECT_EQ(grid.ColWidths(1), 64);
}

TEST(StringGrid, CellsFollowMovedRowsAndColumnsAndTheEditor)
{
    TStringGrid grid;
    grid.resize(300, 200);
    grid.show();
    grid.SetCells(1, 1, QStringLiteral("a"));
    grid.SetCells(2, 1, QStringLiteral("b"));
    grid.SetCells(1, 3, QStringLiteral("c"));
    grid.SetObjects(2, 1, 77);
    EXPECT_EQ(grid.Cells(2, 1), QStringLiteral("b"));
    EXPECT_EQ(grid.Objects(2, 1), 77);
    EXPECT_EQ(grid.Cells(4, 4), QString());
    EXPECT_THROW(grid.Cells(5, 1), std::out_of_range);
    EXPECT_THROW(grid.SetCells(1, 5, QStringLiteral("x")), std::out_of_range);

    grid.MoveRow(1, 3);
    EXPECT_EQ(grid.Cells(1, 3), QStringLiteral("a"));
    EXPECT_EQ(grid.Cells(1, 2), QStringLiteral("c"));
    grid.MoveColumn(2, 0);
    EXPECT_EQ(grid.Cells(0, 3), QStringLiteral("b"));
    EXPECT_EQ(grid.Objects(0, 3), 77);
    EXPECT_EQ(grid.Cells(2, 3), QStringLiteral("a"));

    // Rows and columns the grid loses take their cells along.
    grid.SetRowCount(3);
    grid.SetRowCount(5);
    EXPECT_EQ(grid.Cells(0, 3), QString());

    // The editor edits the cell itself.
    grid.SetOptions(grid.Options() | gridOptionBit(goEditing));
    grid.SetCells(1, 1, QStringLiteral("old"));
    grid.FocusCell(1, 1);
    pressKey(&grid, Qt::Key_F2);
    EXPECT_EQ(grid.InplaceEditorText(), QStringLiteral("old"));
    gridtesting::typeText(&grid, QStringLiteral("!"));
    EXPECT_EQ(grid.Cells(1, 1), QStringLiteral("old!"));
    pressKey(&grid, Qt::Key_Escape);
    EXPECT_EQ(grid.Cells(1, 1), QStringLiteral("old"));
}

} // namespace
} // namespace vcl::drawgridtest
