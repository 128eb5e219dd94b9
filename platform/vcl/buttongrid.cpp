#include "platform/vcl/buttongrid.h"

#include "platform/vcl/cellformat.h"

#include "core/delphifloat.h"

#include <QKeyEvent>
#include <QPainter>

#include <stdexcept>

namespace vcl {

TButtonGrid::TButtonGrid(QWidget *parent)
    : TDrawGrid(parent), FColumns(new TGridColumns(this)), FCells(std::make_unique<TCells>()),
      FFormatLocale(QLocale::system())
{
    FColumns->OnUpdate = [this](TGridColumn *item) { columnsUpdated(item); };
    // The grid's own handlers; a wrapper that binds these events replaces them.
    OnSetEditText = [](int, int, const QString &) {};
    OnDrawCell = [this](int col, int row, const QRect &rect, TGridDrawState state, QPainter &painter) {
        DrawTypedCell(painter, col, row, rect, state);
    };
    SetFixedCols(0);
    SetColCount(1);
    TDrawGrid::SetRowCount(2);
    SetFixedRows(1);
    FShowHeader = true;
    SetRowCount(1);
}

TButtonGrid::~TButtonGrid()
{
    OnClearGrid = nullptr;
    FColumns->OnUpdate = nullptr;
}

// ---- Shape --------------------------------------------------------------------------------------

int TButtonGrid::RowCount() const
{
    return TDrawGrid::RowCount() - HeaderRows();
}

void TButtonGrid::SetRowCount(int value)
{
    if (value <= 0)
        return;
    TDrawGrid::SetRowCount(value + HeaderRows());
    repaintUnlessUpdating();
}

void TButtonGrid::SetColCount(int value)
{
    value = qMax(0, value);
    if (value == FColCount)
        return;
    FColCount = value;
    TDrawGrid::SetColCount(qMax(1, value));
    repaintUnlessUpdating();
}

void TButtonGrid::SetShowHeader(bool value)
{
    if (value == FShowHeader)
        return;
    if (value) {
        TDrawGrid::SetRowCount(TDrawGrid::RowCount() + 1);
        SetFixedRows(1);
    } else {
        SetFixedRows(0);
        TDrawGrid::SetRowCount(TDrawGrid::RowCount() - 1);
    }
    FShowHeader = value;
    repaintUnlessUpdating();
}

void TButtonGrid::SetColumns(const TGridColumns &columns)
{
    if (&columns == FColumns)
        return;
    FColumns->Assign(columns);
    SetColCount(FColumns->Count());
    for (int i = 0; i < FColumns->Count(); ++i)
        columnsUpdated(FColumns->Items(i));
}

Align TButtonGrid::PublishedAlign() const
{
    return alignOf(this);
}

void TButtonGrid::SetPublishedAlign(Align)
{
    setAlign(this, Align::None);
}

void TButtonGrid::SetFormatLocale(const QLocale &locale)
{
    FFormatLocale = locale;
    repaintUnlessUpdating();
}

void TButtonGrid::repaintUnlessUpdating()
{
    if (!FUpdating)
        InvalidateGrid();
}

// ---- Columns ------------------------------------------------------------------------------------

TGridColumn *TButtonGrid::AddColumn(const QString &caption, int width, TAlignment alignment, TColumnType type,
                                    TColumnState state)
{
    TGridColumn *column = FColumns->Add();
    column->SetCaption(caption);
    column->SetWidth(width);
    column->SetAlignment(alignment);
    column->SetColumnType(type);
    column->SetState(state);
    return column;
}

QList<TColumnType> TButtonGrid::ColumnTypes() const
{
    QList<TColumnType> types;
    for (int i = 0; i < FColumns->Count(); ++i)
        types.append(FColumns->Items(i)->ColumnType());
    return types;
}

void TButtonGrid::columnsUpdated(TGridColumn *item)
{
    ++FLayingOut;
    FColCount = FColumns->Count();
    TDrawGrid::SetColCount(qMax(1, FColCount));
    for (int k = 0; k < FColCount; ++k)
        SetColWidths(k, FColumns->Items(k)->Width());
    if (item && item->Collection() == FColumns) {
        const int i = item->Index();
        int width = 0;
        if (item->Visible()) {
            width = item->Width() != 0 ? item->Width() : item->SavedWidth();
        } else if (item->Width() != 0) {
            item->SetSavedWidth(item->Width());
        }
        SetColWidths(i, width);
    }
    --FLayingOut;
    syncWidthsFromGrid();
    repaintUnlessUpdating();
}

void TButtonGrid::ColWidthsChanged()
{
    TDrawGrid::ColWidthsChanged();
    syncWidthsFromGrid();
}

void TButtonGrid::syncWidthsFromGrid()
{
    // A width the user drags (or a column hidden to 0) is kept in the column.
    if (FLayingOut > 0 || FColCount == 0)
        return;
    ++FLayingOut;
    const int n = qMin(FColumns->Count(), FColCount);
    for (int k = 0; k < n; ++k)
        FColumns->Items(k)->SetWidth(ColWidths(k));
    --FLayingOut;
}

// ---- Rows ---------------------------------------------------------------------------------------

void TButtonGrid::growRowCount()
{
    // While updating, EndUpdate sets the count once.
    if (!FUpdating)
        SetRowCount(RowCount() + 1);
}

void TButtonGrid::AddObject(const QByteArray &rowData, const QString &object)
{
    const bool wasEmpty = IsEmpty();
    if (wasEmpty)
        FCells->AddOrReplace(object, rowData);
    else
        FCells->AddRow(object, rowData);
    // The first row takes the placeholder's place; every later one is a row more.
    if (!wasEmpty)
        growRowCount();
    repaintUnlessUpdating();
}

void TButtonGrid::InsertObject(int index, const QByteArray &rowData, const QString &object)
{
    const bool wasEmpty = IsEmpty();
    FCells->InsertRow(index, rowData, object);
    if (!wasEmpty)
        growRowCount();
    repaintUnlessUpdating();
}

void TButtonGrid::DeleteRow(int row)
{
    FCells->DeleteRow(storeRow(row));
    if (FCells->RowCount() > 0)
        SetRowCount(FCells->RowCount());
    repaintUnlessUpdating();
}

void TButtonGrid::ClearGrid()
{
    HideEditor();
    FCells = std::make_unique<TCells>();
    SetRowCount(1);
    repaintUnlessUpdating();
    if (OnClearGrid)
        OnClearGrid(this);
}

void TButtonGrid::AppendBlankRow()
{
    const bool wasEmpty = IsEmpty();
    FCells->InsertBlankRow(FCells->RowCount());
    if (!wasEmpty)
        growRowCount();
    TDrawGrid::SetRow(FCells->RowCount() - 1 + HeaderRows());
    repaintUnlessUpdating();
}

void TButtonGrid::InsertBlankRow(int row)
{
    const bool wasEmpty = IsEmpty();
    FCells->InsertBlankRow(storeRow(row));
    if (!wasEmpty)
        growRowCount();
    repaintUnlessUpdating();
}

void TButtonGrid::EndUpdate()
{
    FUpdating = false;
    if (FCells->RowCount() > 0)
        SetRowCount(FCells->RowCount());
    InvalidateGrid();
}

QString TButtonGrid::GetCells(int col, int row) const
{
    int s = storeRow(row);
    if (FShowHeader && s < 0)
        s = 0;
    return FCells->Cell(col, s);
}

void TButtonGrid::SetCells(int col, int row, const QString &value)
{
    if (GetCells(col, row) == value)
        return;
    FCells->SetCell(col, storeRow(row), value);
    repaintUnlessUpdating();
}

QByteArray TButtonGrid::GetRow(int row) const
{
    return FCells->RowData(storeRow(row));
}

void TButtonGrid::SetRow(int row, const QByteArray &rowData)
{
    FCells->SetRowData(storeRow(row), rowData);
    repaintUnlessUpdating();
}

// ---- Searches -----------------------------------------------------------------------------------

int TButtonGrid::FindRow(const QString &object) const
{
    for (int s = 0; s < FCells->RowCount(); ++s) {
        if (FCells->Row(s).Key == object)
            return s;
    }
    return -1;
}

void TButtonGrid::LocateRow(int col, const QString &text)
{
    const qsizetype n = text.size();
    const int first = HeaderRows();
    const int last = first + RowCount() - 1;
    for (int row = first; row <= last; ++row) {
        if (QString::compare(GetCells(col, row).left(n), text, Qt::CaseInsensitive) == 0) {
            TDrawGrid::SetRow(row);
            return;
        }
    }
}

int TButtonGrid::IndexOfObject(qint64 number, int fromRow) const
{
    const int last = HeaderRows() + RowCount() - 1;
    if (IsEmpty() || fromRow >= last)
        return -1;
    for (int row = qMax(fromRow + 1, HeaderRows()); row <= last; ++row) {
        bool ok = false;
        const qint64 key = GetCells(0, row).toLongLong(&ok);
        if (ok && key == number)
            return row;
    }
    return -1;
}

int TButtonGrid::IndexOfString(const QString &text, int fromRow) const
{
    const int last = HeaderRows() + RowCount() - 1;
    if (fromRow >= last)
        return -1;
    for (int row = qMax(fromRow + 1, HeaderRows()); row <= last; ++row) {
        QString joined = GetCells(0, row);
        for (int j = 1; j <= FColumns->Count(); ++j)
            joined += Delimiter + GetCells(j, row);
        if (joined == text)
            return row;
    }
    return -1;
}

// ---- Sorting ------------------------------------------------------------------------------------

void TButtonGrid::SortByColumn(int col)
{
    if (col == -1)
        return;
    FSortedColumn = col;
    if (FCells->RowCount() < 2)
        return;
    // Keys of columns that have gone since would fail every later sort: they go too.
    TIntegerStack &keys = FCells->Keys();
    const QList<int> entries = keys.Items();
    keys.Clear();
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (qAbs(*it) <= FColumns->Count())
            keys.Push(*it);
    }
    const int column = col < 0 ? -col : col;
    if (column >= FColumns->Count())
        return;
    const int current = storeRow(Row());
    const TCellRow *remembered = current >= 0 && current < FCells->RowCount() ? &FCells->Row(current) : nullptr;
    const bool wasUpdating = FUpdating;
    BeginUpdate();
    FCells->PushSortColumn(column, col < 0);
    FCells->Sort(ColumnTypes(), FFormatLocale);
    if (!wasUpdating)
        EndUpdate();
    if (remembered) {
        const int moved = FCells->IndexOf(remembered);
        if (moved >= 0)
            TDrawGrid::SetRow(moved + HeaderRows());
    }
}

// ---- Colours ------------------------------------------------------------------------------------

void TButtonGrid::GetRowColors(int row, TColor *font, TColor *back) const
{
    const int s = storeRow(row);
    if (s < 0)
        raiseListIndex(s);
    const bool stored = s < FCells->RowCount();
    *font = stored ? FCells->Row(s).FontColor : clNotSet;
    *back = stored ? FCells->Row(s).BackColor : clNotSet;
}

void TButtonGrid::SetRowColors(int row, TColor font, TColor back)
{
    FCells->SetRowColors(storeRow(row), font, back);
    if (!FUpdating)
        InvalidateRow(row);
}

void TButtonGrid::GetColColors(int col, TColor *font, TColor *back) const
{
    const TGridColumn *column = FColumns->Items(col);
    *font = column->FontColor;
    *back = column->BackColor;
}

void TButtonGrid::SetColColors(int col, TColor font, TColor back)
{
    TGridColumn *column = FColumns->Items(col);
    column->FontColor = font;
    column->BackColor = back;
    if (!FUpdating)
        InvalidateCol(col);
}

void TButtonGrid::GetCellColors(int row, int col, TColor *font, TColor *back) const
{
    const int s = storeRow(row);
    if (s < 0)
        raiseListIndex(s);
    *font = FCells->CellFontColor(s, col);
    *back = FCells->CellBackColor(s, col);
}

void TButtonGrid::SetCellColors(int row, int col, TColor font, TColor back)
{
    FCells->SetCellColors(storeRow(row), col, font, back);
    if (!FUpdating)
        InvalidateCell(col, row);
}

QColor TButtonGrid::CellTextColor(int col, int row, TGridDrawState state) const
{
    const QPalette &pal = palette();
    if (state & gdSelected)
        return pal.color(QPalette::HighlightedText);
    const int s = storeRow(row);
    TColor color = FCells->CellFontColor(s, col);
    if (color == clNotSet && s >= 0 && s < FCells->RowCount())
        color = FCells->Row(s).FontColor;
    if (color == clNotSet && col >= 0 && col < FColumns->Count())
        color = FColumns->Items(col)->FontColor;
    return color == clNotSet ? pal.color(QPalette::Text) : ColorToQColor(color, pal);
}

QColor TButtonGrid::CellBackgroundColor(int col, int row, TGridDrawState state) const
{
    const QPalette &pal = palette();
    if (state & gdSelected)
        return pal.color(QPalette::Highlight);
    const int s = storeRow(row);
    TColor color = FCells->CellBackColor(s, col);
    if (color == clNotSet && s >= 0 && s < FCells->RowCount())
        color = FCells->Row(s).BackColor;
    if (color == clNotSet && col >= 0 && col < FColumns->Count())
        color = FColumns->Items(col)->BackColor;
    return ColorToQColor(color == clNotSet ? Color() : color, pal);
}

// ---- Drawing ------------------------------------------------------------------------------------

void TButtonGrid::DrawCellText(QPainter &painter, const QRect &rect, TAlignment alignment, const QString &text)
{
    double f = 0;
    int pad = 1;
    if (alignment == taRightJustify) {
        f = 1;
        pad = -1;
    } else if (alignment == taCenter) {
        f = 0.5;
        pad = 0;
    }
    const QFontMetrics metrics = painter.fontMetrics();
    const int textWidth = metrics.horizontalAdvance(text);
    const int x = rect.left() + pad + int(roundHalfEven(f * rect.width())) - int(roundHalfEven(f * textWidth));
    const int y = rect.top() + 1;
    // Opaque and clipped: the cell takes the brush colour, the text stays inside it.
    painter.fillRect(rect, painter.brush());
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
    painter.restore();
}

void TButtonGrid::DrawTypedCell(QPainter &painter, int col, int row, const QRect &rect, TGridDrawState state)
{
    if (FColCount == 0 || RowCount() == 0)
        return;
    const QPalette &pal = palette();
    if (FShowHeader && row == 0) {
        if (col < 0 || col >= FColumns->Count())
            return;
        const TGridColumn *column = FColumns->Items(col);
        const QString caption = column->Caption();
        painter.setBrush(ColorToQColor(FixedColor(), pal));
        painter.setPen(pal.color(QPalette::ButtonText));
        if (painter.fontMetrics().horizontalAdvance(caption) > column->Width())
            DrawCellText(painter, rect.adjusted(2, 0, 0, 0), taLeftJustify, caption);
        else
            DrawCellText(painter, rect, taCenter, caption);
        return;
    }
    // The placeholder row of an empty grid stays blank, as do columns without a column object.
    if (IsEmpty() || col < 0 || col >= FColumns->Count())
        return;
    const TGridColumn *column = FColumns->Items(col);
    painter.setBrush(CellBackgroundColor(col, row, state));
    painter.setPen(CellTextColor(col, row, state));
    DrawCellText(painter, rect, column->Alignment(),
                 FormatCellText(column->ColumnType(), GetCells(col + 1, row), FFormatLocale));
}

QString TButtonGrid::ClipboardText() const
{
    const QString groupSeparator = FFormatLocale.groupSeparator();
    auto cellText = [&](TColumnType type, const QString &text) {
        switch (type) {
        case ctInteger:
        case ctDouble:
        case ctCurrency: {
            QString shown = FormatCellText(type == ctInteger ? ctInteger : ctDouble, text, FFormatLocale);
            if (!groupSeparator.isEmpty())
                shown.remove(groupSeparator);
            return shown;
        }
        case ctDate:
            return FormatCellText(ctDate, text, FFormatLocale);
        case ctString:
            break;
        }
        return text;
    };
    const QString tab = QStringLiteral("\t");
    const QString lineEnd = QStringLiteral("\r\n");
    QString out;
    for (int i = 0; i < FColCount; ++i) {
        out += i < FColumns->Count() ? FColumns->Items(i)->Caption() : QString();
        out += i == FColCount - 1 ? lineEnd : tab;
    }
    const int first = HeaderRows();
    const int last = first + RowCount() - 1;
    for (int row = first; row <= last; ++row) {
        for (int i = 0; i < FColCount; ++i) {
            const TColumnType type = i < FColumns->Count() ? FColumns->Items(i)->ColumnType() : ctString;
            out += cellText(type, GetCells(i + 1, row));
            out += i == FColCount - 1 ? lineEnd : tab;
        }
    }
    return out;
}

// ---- Input --------------------------------------------------------------------------------------

void TButtonGrid::FixedCellClick(int col, int row)
{
    if (FixedButtons())
        SortByColumn(col);
    TDrawGrid::FixedCellClick(col, row);
}

void TButtonGrid::keyPressEvent(QKeyEvent *event)
{
    // Row keys, while the grid is editable; the grid's own handling follows.
    if (HasOption(goEditing)) {
        const int s = storeRow(Row());
        switch (event->key()) {
        case Qt::Key_Down:
            if (!(event->modifiers() & Qt::AltModifier) && Row() == HeaderRows() + RowCount() - 1)
                AppendBlankRow();
            break;
        case Qt::Key_Insert:
            if (!EditorMode() && s >= 0 && s <= FCells->RowCount()) {
                BeginUpdate();
                InsertBlankRow(Row());
                EndUpdate();
                return;
            }
            break;
        case Qt::Key_Delete:
            if (!EditorMode() && s >= 0 && s < FCells->RowCount()) {
                BeginUpdate();
                DeleteRow(Row());
                EndUpdate();
                return;
            }
            break;
        default:
            break;
        }
    }
    TDrawGrid::keyPressEvent(event);
}

} // namespace vcl
