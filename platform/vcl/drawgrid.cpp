#include "platform/vcl/drawgrid.h"

#include "platform/vcl/editmask.h"
#include "platform/vcl/inplaceeditor.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>

#include <algorithm>

namespace vcl {

namespace drawgrid_p {
namespace {

// Moves the entries of a per-index table as a move of index `from` to `to` moves the indexes.
template <typename V>
void moveIndexes(QHash<int, V> &table, int from, int to)
{
    if (from == to)
        return;
    QHash<int, V> moved;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        int i = it.key();
        if (i == from)
            i = to;
        else if (from < to && i > from && i <= to)
            --i;
        else if (from > to && i >= to && i < from)
            ++i;
        moved.insert(i, it.value());
    }
    table = moved;
}

} // namespace
} // namespace drawgrid_p

TDrawGrid::TDrawGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setTracking(true);
    horizontalScrollBar()->setTracking(true);
    updateScrollBars();
}

TDrawGrid::~TDrawGrid()
{
    // Hooks may point into the owner of the grid, which is going away too.
    OnSetEditText = nullptr;
    OnEditChange = nullptr;
    OnChangeFocus = nullptr;
    delete FEditor.data();
}

QSize TDrawGrid::sizeHint() const
{
    return QSize(320, 120);
}

// ---- Size ---------------------------------------------------------------------------------------

void TDrawGrid::SetColCount(int value)
{
    value = qMax(1, value);
    if (value == FColCount)
        return;
    const int oldCount = FColCount;
    FColCount = value;
    if (FFixedCols >= FColCount)
        FFixedCols = FColCount - 1;
    for (auto it = FColWidths.begin(); it != FColWidths.end();)
        it = it.key() >= FColCount ? FColWidths.erase(it) : std::next(it);
    if (FEditCell.X >= FColCount)
        HideEditor();
    clampPosition();
    updateScrollBars();
    SizeChanged(oldCount, FRowCount);
    ColWidthsChanged();
    InvalidateGrid();
}

void TDrawGrid::SetRowCount(int value)
{
    value = qMax(1, value);
    if (value == FRowCount)
        return;
    const int oldCount = FRowCount;
    FRowCount = value;
    if (FFixedRows >= FRowCount)
        FFixedRows = FRowCount - 1;
    for (auto it = FRowHeights.begin(); it != FRowHeights.end();) {
        if (it.key() >= FRowCount) {
            FRowHeightExcess -= it.value() - FDefaultRowHeight;
            it = FRowHeights.erase(it);
        } else {
            ++it;
        }
    }
    if (FEditCell.Y >= FRowCount)
        HideEditor();
    clampPosition();
    updateScrollBars();
    SizeChanged(FColCount, oldCount);
    InvalidateGrid();
}

bool TDrawGrid::SetFixedCols(int value)
{
    if (value < 0 || value >= FColCount)
        return false;
    FFixedCols = value;
    clampPosition();
    updateScrollBars();
    InvalidateGrid();
    return true;
}

bool TDrawGrid::SetFixedRows(int value)
{
    if (value < 0 || value >= FRowCount)
        return false;
    FFixedRows = value;
    clampPosition();
    updateScrollBars();
    InvalidateGrid();
    return true;
}

void TDrawGrid::SetDefaultColWidth(int value)
{
    FDefaultColWidth = qMax(0, value);
    FColWidths.clear();
    updateScrollBars();
    ColWidthsChanged();
    InvalidateGrid();
}

void TDrawGrid::SetDefaultRowHeight(int value)
{
    FDefaultRowHeight = qMax(0, value);
    FRowHeights.clear();
    FRowHeightExcess = 0;
    updateScrollBars();
    RowHeightsChanged();
    InvalidateGrid();
}

int TDrawGrid::ColWidths(int col) const
{
    return FColWidths.value(col, FDefaultColWidth);
}

void TDrawGrid::SetColWidths(int col, int width)
{
    if (col < 0 || col >= FColCount)
        return;
    width = qMax(0, width);
    if (width == ColWidths(col))
        return;
    if (width == FDefaultColWidth)
        FColWidths.remove(col);
    else
        FColWidths.insert(col, width);
    updateScrollBars();
    placeEditor();
    ColWidthsChanged();
    InvalidateGrid();
}

int TDrawGrid::RowHeights(int row) const
{
    return FRowHeights.value(row, FDefaultRowHeight);
}

void TDrawGrid::SetRowHeights(int row, int height)
{
    if (row < 0 || row >= FRowCount)
        return;
    height = qMax(0, height);
    const int old = RowHeights(row);
    if (height == old)
        return;
    FRowHeightExcess += height - old;
    if (height == FDefaultRowHeight)
        FRowHeights.remove(row);
    else
        FRowHeights.insert(row, height);
    updateScrollBars();
    placeEditor();
    RowHeightsChanged();
    InvalidateGrid();
}

bool TDrawGrid::TabStops(int col) const
{
    return FTabStops.value(col, true);
}

void TDrawGrid::SetTabStops(int col, bool value)
{
    if (col < 0 || col >= FColCount)
        return;
    if (value)
        FTabStops.remove(col);
    else
        FTabStops.insert(col, false);
}

void TDrawGrid::SetGridLineWidth(int value)
{
    FGridLineWidth = qMax(0, value);
    updateScrollBars();
    InvalidateGrid();
}

// ---- Looks --------------------------------------------------------------------------------------

void TDrawGrid::SetOptions(TGridOptions value)
{
    if (value == FOptions)
        return;
    FOptions = value;
    if (!HasOption(goEditing))
        HideEditor();
    const bool thumb = HasOption(goThumbTracking);
    verticalScrollBar()->setTracking(thumb);
    horizontalScrollBar()->setTracking(thumb);
    updateScrollBars();
    if (HasOption(goEditing) && HasOption(goAlwaysShowEditor))
        ShowEditor();
    InvalidateGrid();
}

void TDrawGrid::SetColor(TColor value)
{
    FColor = value;
    InvalidateGrid();
}

void TDrawGrid::SetFixedColor(TColor value)
{
    FFixedColor = value;
    InvalidateGrid();
}

bool TDrawGrid::BorderSingle() const
{
    return frameShape() != QFrame::NoFrame;
}

void TDrawGrid::SetBorderSingle(bool value)
{
    setFrameShape(value ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TDrawGrid::SetScrollBars(TScrollStyle value)
{
    FScrollBars = value;
    updateScrollBars();
}

void TDrawGrid::SetFixedButtons(bool value)
{
    FFixedButtons = value;
    InvalidateGrid();
}

// ---- Geometry -----------------------------------------------------------------------------------

int TDrawGrid::lineWidthAfter(int index, bool fixed, bool vertical) const
{
    // A hidden (zero-width) column or row takes no line either.
    if ((vertical ? ColWidths(index) : RowHeights(index)) <= 0)
        return 0;
    const TGridOption option = vertical ? (fixed ? goFixedVertLine : goVertLine) : (fixed ? goFixedHorzLine : goHorzLine);
    return HasOption(option) ? FGridLineWidth : 0;
}

int TDrawGrid::fixedWidth() const
{
    int x = 0;
    for (int c = 0; c < FFixedCols; ++c)
        x += ColWidths(c) + lineWidthAfter(c, true, true);
    return x;
}

int TDrawGrid::fixedHeight() const
{
    int y = 0;
    for (int r = 0; r < FFixedRows; ++r)
        y += RowHeights(r) + lineWidthAfter(r, true, false);
    return y;
}

int TDrawGrid::colLeft(int col) const
{
    if (col < FFixedCols) {
        int x = 0;
        for (int c = 0; c < col; ++c)
            x += ColWidths(c) + lineWidthAfter(c, true, true);
        return x;
    }
    if (col < FTopLeft.X)
        return -1;
    const int limit = viewport()->width();
    int x = fixedWidth();
    for (int c = FTopLeft.X; c < col; ++c) {
        x += ColWidths(c) + lineWidthAfter(c, false, true);
        if (x >= limit)
            return -1;
    }
    return x < limit ? x : -1;
}

int TDrawGrid::rowTop(int row) const
{
    if (row < FFixedRows) {
        int y = 0;
        for (int r = 0; r < row; ++r)
            y += RowHeights(r) + lineWidthAfter(r, true, false);
        return y;
    }
    if (row < FTopLeft.Y)
        return -1;
    const int limit = viewport()->height();
    int y = fixedHeight();
    for (int r = FTopLeft.Y; r < row; ++r) {
        y += RowHeights(r) + lineWidthAfter(r, false, false);
        if (y >= limit)
            return -1;
    }
    return y < limit ? y : -1;
}

QRect TDrawGrid::CellRect(int col, int row) const
{
    if (col < 0 || row < 0 || col >= FColCount || row >= FRowCount)
        return QRect();
    const int x = colLeft(col);
    const int y = rowTop(row);
    if (x < 0 || y < 0)
        return QRect();
    return QRect(x, y, ColWidths(col), RowHeights(row));
}

TGridCoord TDrawGrid::MouseCoord(int x, int y) const
{
    auto find = [this](int pos, bool vertical) -> int {
        const int count = vertical ? FColCount : FRowCount;
        const int fixed = vertical ? FFixedCols : FFixedRows;
        const int first = vertical ? FTopLeft.X : FTopLeft.Y;
        if (pos < 0)
            return -1;
        int at = 0;
        for (int i = 0; i < fixed; ++i) {
            at += (vertical ? ColWidths(i) : RowHeights(i)) + lineWidthAfter(i, true, vertical);
            if (pos < at)
                return i;
        }
        const int limit = vertical ? viewport()->width() : viewport()->height();
        for (int i = first; i < count && at < limit; ++i) {
            at += (vertical ? ColWidths(i) : RowHeights(i)) + lineWidthAfter(i, false, vertical);
            if (pos < at)
                return i;
        }
        return -1;
    };
    const int col = find(x, true);
    const int row = find(y, false);
    if (col < 0 || row < 0)
        return TGridCoord{-1, -1};
    return TGridCoord{col, row};
}

void TDrawGrid::MouseToCell(int x, int y, int &col, int &row) const
{
    const TGridCoord cell = MouseCoord(x, y);
    col = cell.X;
    row = cell.Y;
}

int TDrawGrid::maxTopRow() const
{
    const int room = viewport()->height() - fixedHeight();
    int used = 0;
    int top = FRowCount;
    while (top > FFixedRows) {
        const int next = used + RowHeights(top - 1) + lineWidthAfter(top - 1, false, false);
        if (next > room && top < FRowCount)
            break;
        used = next;
        --top;
    }
    return qMax(FFixedRows, qMin(top, FRowCount - 1));
}

int TDrawGrid::maxLeftCol() const
{
    const int room = viewport()->width() - fixedWidth();
    int used = 0;
    int left = FColCount;
    while (left > FFixedCols) {
        const int next = used + ColWidths(left - 1) + lineWidthAfter(left - 1, false, true);
        if (next > room && left < FColCount)
            break;
        used = next;
        --left;
    }
    return qMax(FFixedCols, qMin(left, FColCount - 1));
}

int TDrawGrid::VisibleRowCount() const
{
    const int limit = viewport()->height();
    int y = fixedHeight();
    int count = 0;
    for (int r = FTopLeft.Y; r < FRowCount; ++r) {
        y += RowHeights(r);
        if (y > limit)
            break;
        ++count;
        y += lineWidthAfter(r, false, false);
    }
    return count;
}

int TDrawGrid::VisibleColCount() const
{
    const int limit = viewport()->width();
    int x = fixedWidth();
    int count = 0;
    for (int c = FTopLeft.X; c < FColCount; ++c) {
        x += ColWidths(c);
        if (x > limit)
            break;
        ++count;
        x += lineWidthAfter(c, false, true);
    }
    return count;
}

int TDrawGrid::GridWidth() const
{
    const int limit = viewport()->width();
    int x = fixedWidth();
    for (int c = FTopLeft.X; c < FColCount && x < limit; ++c)
        x += ColWidths(c) + lineWidthAfter(c, false, true);
    return qMin(x, limit);
}

int TDrawGrid::GridHeight() const
{
    const int limit = viewport()->height();
    int y = fixedHeight();
    for (int r = FTopLeft.Y; r < FRowCount && y < limit; ++r)
        y += RowHeights(r) + lineWidthAfter(r, false, false);
    return qMin(y, limit);
}

// ---- Position -----------------------------------------------------------------------------------

void TDrawGrid::clampPosition()
{
    auto clampCoord = [this](TGridCoord &c) {
        c.X = qBound(FFixedCols, c.X, FColCount - 1);
        c.Y = qBound(FFixedRows, c.Y, FRowCount - 1);
    };
    clampCoord(FCurrent);
    clampCoord(FAnchor);
    FTopLeft.X = qBound(FFixedCols, FTopLeft.X, maxLeftCol());
    FTopLeft.Y = qBound(FFixedRows, FTopLeft.Y, maxTopRow());
}

void TDrawGrid::updateScrollBars()
{
    FUpdatingScrollBars = true;
    const bool vertical = FScrollBars == ssVertical || FScrollBars == ssBoth;
    const bool horizontal = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    FTopLeft.X = qBound(FFixedCols, FTopLeft.X, maxLeftCol());
    FTopLeft.Y = qBound(FFixedRows, FTopLeft.Y, maxTopRow());
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, maxTopRow() - FFixedRows);
    v->setPageStep(qMax(1, VisibleRowCount()));
    v->setValue(FTopLeft.Y - FFixedRows);
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, maxLeftCol() - FFixedCols);
    h->setPageStep(qMax(1, VisibleColCount()));
    h->setValue(FTopLeft.X - FFixedCols);
    FUpdatingScrollBars = false;
}

void TDrawGrid::scrollContentsBy(int, int)
{
    if (FUpdatingScrollBars)
        return;
    setTopLeft(horizontalScrollBar()->value() + FFixedCols, verticalScrollBar()->value() + FFixedRows);
}

void TDrawGrid::setTopLeft(int col, int row)
{
    col = qBound(FFixedCols, col, maxLeftCol());
    row = qBound(FFixedRows, row, maxTopRow());
    if (col == FTopLeft.X && row == FTopLeft.Y)
        return;
    FTopLeft = TGridCoord{col, row};
    FUpdatingScrollBars = true;
    verticalScrollBar()->setValue(row - FFixedRows);
    horizontalScrollBar()->setValue(col - FFixedCols);
    verticalScrollBar()->setPageStep(qMax(1, VisibleRowCount()));
    horizontalScrollBar()->setPageStep(qMax(1, VisibleColCount()));
    FUpdatingScrollBars = false;
    placeEditor();
    InvalidateGrid();
    TopLeftChanged();
}

void TDrawGrid::SetTopRow(int value)
{
    setTopLeft(FTopLeft.X, value);
}

void TDrawGrid::SetLeftCol(int value)
{
    setTopLeft(value, FTopLeft.Y);
}

void TDrawGrid::scrollIntoView(int col, int row)
{
    int top = FTopLeft.Y;
    if (row >= FFixedRows) {
        if (row < top) {
            top = row;
        } else {
            // The row must end inside the client area: the top follows it down.
            const int room = viewport()->height() - fixedHeight();
            int used = RowHeights(row);
            int first = row;
            while (first > top && used + RowHeights(first - 1) + lineWidthAfter(first - 1, false, false) <= room) {
                --first;
                used += RowHeights(first) + lineWidthAfter(first, false, false);
            }
            if (first > top)
                top = first;
        }
    }
    int left = FTopLeft.X;
    if (col >= FFixedCols) {
        if (col < left) {
            left = col;
        } else {
            const int room = viewport()->width() - fixedWidth();
            int used = ColWidths(col);
            int first = col;
            while (first > left && used + ColWidths(first - 1) + lineWidthAfter(first - 1, false, true) <= room) {
                --first;
                used += ColWidths(first) + lineWidthAfter(first, false, true);
            }
            if (first > left)
                left = first;
        }
    }
    setTopLeft(left, top);
}

TGridRect TDrawGrid::Selection() const
{
    TGridRect r{qMin(FAnchor.X, FCurrent.X), qMin(FAnchor.Y, FCurrent.Y), qMax(FAnchor.X, FCurrent.X),
                qMax(FAnchor.Y, FCurrent.Y)};
    if (HasOption(goRowSelect)) {
        r.Left = FFixedCols;
        r.Right = FColCount - 1;
    }
    return r;
}

void TDrawGrid::SetSelection(const TGridRect &value)
{
    const TGridRect before = Selection();
    FCurrent = TGridCoord{value.Left, value.Top};
    FAnchor = TGridCoord{value.Right, value.Bottom};
    clampPosition();
    selectionChanged(before);
}

void TDrawGrid::SetCol(int value)
{
    FocusCell(value, FCurrent.Y);
}

void TDrawGrid::SetRow(int value)
{
    FocusCell(FCurrent.X, value);
}

bool TDrawGrid::FocusCell(int col, int row, bool extend)
{
    if (col < FFixedCols || col >= FColCount || row < FFixedRows || row >= FRowCount)
        return false;
    if ((col != FCurrent.X || row != FCurrent.Y) && !SelectCell(col, row))
        return false;
    moveCurrent(col, row, extend && HasOption(goRangeSelect));
    return true;
}

void TDrawGrid::moveCurrent(int col, int row, bool extend)
{
    const TGridRect before = Selection();
    const bool moved = col != FCurrent.X || row != FCurrent.Y;
    if (moved && EditorMode() && !HasOption(goAlwaysShowEditor))
        HideEditor();
    FCurrent = TGridCoord{col, row};
    if (!extend)
        FAnchor = FCurrent;
    scrollIntoView(col, row);
    selectionChanged(before);
    if (HasOption(goEditing) && HasOption(goAlwaysShowEditor))
        ShowEditor();
}

void TDrawGrid::selectionChanged(const TGridRect &before)
{
    invalidateRect(before);
    invalidateRect(Selection());
    if (EditorMode() && (FEditCell.X != FCurrent.X || FEditCell.Y != FCurrent.Y))
        ShowEditor();
}

bool TDrawGrid::SelectCell(int col, int row)
{
    bool canSelect = true;
    if (OnSelectCell)
        OnSelectCell(col, row, canSelect);
    return canSelect;
}

// ---- Invalidation -------------------------------------------------------------------------------

void TDrawGrid::InvalidateGrid()
{
    viewport()->update();
}

void TDrawGrid::invalidateRect(const TGridRect &cells)
{
    // Cells out of view need no repaint; the ones in view are found row by row.
    QRect area;
    for (int r = cells.Top; r <= cells.Bottom; ++r) {
        const int y = rowTop(r);
        if (y < 0) {
            if (r >= FTopLeft.Y)
                break;
            continue;
        }
        area |= QRect(0, y, viewport()->width(), RowHeights(r) + FGridLineWidth);
    }
    if (!area.isEmpty())
        viewport()->update(area);
}

void TDrawGrid::InvalidateCell(int col, int row)
{
    const QRect r = CellRect(col, row);
    if (!r.isEmpty())
        viewport()->update(r.adjusted(-1, -1, FGridLineWidth + 1, FGridLineWidth + 1));
}

void TDrawGrid::InvalidateCol(int col)
{
    const int x = colLeft(col);
    if (x >= 0)
        viewport()->update(QRect(x, 0, ColWidths(col) + FGridLineWidth, viewport()->height()));
}

void TDrawGrid::InvalidateRow(int row)
{
    const int y = rowTop(row);
    if (y >= 0)
        viewport()->update(QRect(0, y, viewport()->width(), RowHeights(row) + FGridLineWidth));
}

// ---- Painting -----------------------------------------------------------------------------------

void TDrawGrid::DrawStr(QPainter &painter, const QRect &rect, const QString &text, TAlignment alignment)
{
    Qt::Alignment flags = Qt::AlignVCenter;
    flags |= alignment == taRightJustify ? Qt::AlignRight : alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawText(rect.adjusted(2, 0, -2, 0), int(flags) | Qt::TextSingleLine, text);
    painter.restore();
}

void TDrawGrid::DrawMultiline(QPainter &painter, const QRect &rect, const QString &text, TAlignment alignment)
{
    Qt::Alignment flags = Qt::AlignTop;
    flags |= alignment == taRightJustify ? Qt::AlignRight : alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawText(rect.adjusted(2, 2, -2, -2), int(flags) | Qt::TextWordWrap, text);
    painter.restore();
}

void TDrawGrid::FillCell(QPainter &painter, int, int, const QRect &rect, TGridDrawState state)
{
    const QPalette &pal = palette();
    if (state & gdFixed)
        painter.fillRect(rect, ColorToQColor(FFixedColor, pal));
    else
        painter.fillRect(rect, (state & gdSelected) ? pal.color(QPalette::Highlight) : ColorToQColor(FColor, pal));
}

void TDrawGrid::drawFixedEdges(QPainter &painter, int col, int row, const QRect &rect)
{
    // Raised, or pressed in while a fixed button is held down over it; drawn after the cell's
    // content, which may have filled the whole cell.
    const QPalette &pal = palette();
    const bool down = FFixedButtons && FDrag == Drag::Button && FPressedInside && FPressed.X == col && FPressed.Y == row;
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Dark);
    painter.setPen(down ? dark : light);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(down ? light : dark);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

void TDrawGrid::DrawCell(QPainter &painter, int col, int row, const QRect &rect, TGridDrawState state)
{
    if (FDefaultDrawing)
        FillCell(painter, col, row, rect, state);
    if (OnDrawCell)
        OnDrawCell(col, row, rect, state, painter);
}

void TDrawGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const QPalette &pal = palette();
    const QColor background = ColorToQColor(FColor, pal);
    const int width = viewport()->width();
    const int height = viewport()->height();

    // The rows and columns in view: the fixed ones, then the movable ones from the top-left.
    struct Span {
        int index;
        int pos;
        int size;
        int line;
        bool fixed;
    };
    auto spans = [this](bool vertical, int limit) {
        QList<Span> list;
        const int fixed = vertical ? FFixedCols : FFixedRows;
        const int count = vertical ? FColCount : FRowCount;
        int at = 0;
        for (int i = 0; i < fixed && at < limit; ++i) {
            const int size = vertical ? ColWidths(i) : RowHeights(i);
            const int line = lineWidthAfter(i, true, vertical);
            list.append(Span{i, at, size, line, true});
            at += size + line;
        }
        for (int i = vertical ? FTopLeft.X : FTopLeft.Y; i < count && at < limit; ++i) {
            const int size = vertical ? ColWidths(i) : RowHeights(i);
            const int line = lineWidthAfter(i, false, vertical);
            list.append(Span{i, at, size, line, false});
            at += size + line;
        }
        return list;
    };
    const QList<Span> cols = spans(true, width);
    const QList<Span> rows = spans(false, height);
    const TGridRect selection = Selection();
    const int gridRight = cols.isEmpty() ? 0 : cols.last().pos + cols.last().size + cols.last().line;
    const int gridBottom = rows.isEmpty() ? 0 : rows.last().pos + rows.last().size + rows.last().line;

    const QColor fixedLine = pal.color(QPalette::Dark);
    const QColor cellLine = pal.color(QPalette::Midlight).darker(115);
    for (const Span &r : rows) {
        if (r.pos > dirty.bottom() || r.pos + r.size + r.line <= dirty.top())
            continue;
        for (const Span &c : cols) {
            const QRect rect(c.pos, r.pos, c.size, r.size);
            const QRect withLines(c.pos, r.pos, c.size + c.line, r.size + r.line);
            if (!withLines.intersects(dirty))
                continue;
            if (c.size > 0 && r.size > 0) {
                TGridDrawState state = 0;
                const bool fixed = c.fixed || r.fixed;
                if (fixed) {
                    state |= gdFixed;
                } else {
                    const bool current = c.index == FCurrent.X && r.index == FCurrent.Y;
                    if (current)
                        state |= gdFocused;
                    if (selection.contains(c.index, r.index)
                        && (!current || HasOption(goDrawFocusSelected) || HasOption(goRowSelect)))
                        state |= gdSelected;
                }
                painter.save();
                painter.setClipRect(rect);
                DrawCell(painter, c.index, r.index, rect, state);
                painter.restore();
                if (fixed && FDefaultDrawing) {
                    painter.save();
                    drawFixedEdges(painter, c.index, r.index, rect);
                    painter.restore();
                }
            }
            // The lines right of and below the cell.
            const QColor lineColor = (c.fixed || r.fixed) ? fixedLine : cellLine;
            if (c.line > 0)
                painter.fillRect(QRect(c.pos + c.size, r.pos, c.line, r.size + r.line), lineColor);
            if (r.line > 0)
                painter.fillRect(QRect(c.pos, r.pos + r.size, c.size + c.line, r.line), lineColor);
        }
    }
    // What lies beyond the last column and row shows the grid's colour.
    if (gridRight < width)
        painter.fillRect(QRect(gridRight, 0, width - gridRight, height), background);
    if (gridBottom < height)
        painter.fillRect(QRect(0, gridBottom, qMin(gridRight, width), height - gridBottom), background);

    // The focus mark on the current cell (or row) while the grid has the focus and no editor.
    if (hasFocus() && !EditorMode()) {
        QRect focusRect = CellRect(FCurrent.X, FCurrent.Y);
        if (HasOption(goRowSelect) && !focusRect.isEmpty()) {
            const int left = colLeft(qMax(FFixedCols, FTopLeft.X));
            focusRect = QRect(left, focusRect.top(), gridRight - left - 1, focusRect.height());
        }
        if (!focusRect.isEmpty()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = focusRect;
            option.backgroundColor = pal.color(QPalette::Highlight);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    }
}

// ---- What subclasses change ---------------------------------------------------------------------

QString TDrawGrid::GetEditText(int col, int row)
{
    QString value;
    if (OnGetEditText)
        OnGetEditText(col, row, value);
    return value;
}

void TDrawGrid::SetEditText(int col, int row, const QString &value)
{
    if (OnSetEditText)
        OnSetEditText(col, row, value);
}

bool TDrawGrid::CanEditShow()
{
    if (!HasOption(goEditing) || FCurrent.X < FFixedCols || FCurrent.Y < FFixedRows)
        return false;
    bool allow = true;
    if (OnShowEditor)
        OnShowEditor(FCurrent.X, FCurrent.Y, allow);
    return allow;
}

void TDrawGrid::FixedCellClick(int col, int row)
{
    if (OnFixedCellClick)
        OnFixedCellClick(col, row);
}

void TDrawGrid::ColWidthsChanged() {}

void TDrawGrid::SizeChanged(int, int) {}

void TDrawGrid::RowHeightsChanged() {}

void TDrawGrid::TopLeftChanged()
{
    if (OnTopLeftChanged)
        OnTopLeftChanged();
}

void TDrawGrid::MoveColumn(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= FColCount || toIndex >= FColCount || fromIndex == toIndex)
        return;
    ColumnMoved(fromIndex, toIndex);
}

void TDrawGrid::MoveRow(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= FRowCount || toIndex >= FRowCount || fromIndex == toIndex)
        return;
    RowMoved(fromIndex, toIndex);
}

void TDrawGrid::ColumnMoved(int fromIndex, int toIndex)
{
    drawgrid_p::moveIndexes(FColWidths, fromIndex, toIndex);
    drawgrid_p::moveIndexes(FTabStops, fromIndex, toIndex);
    InvalidateGrid();
    if (OnColumnMoved)
        OnColumnMoved(fromIndex, toIndex);
}

void TDrawGrid::RowMoved(int fromIndex, int toIndex)
{
    drawgrid_p::moveIndexes(FRowHeights, fromIndex, toIndex);
    InvalidateGrid();
    if (OnRowMoved)
        OnRowMoved(fromIndex, toIndex);
}

} // namespace vcl
