#include "runtime/data/dbcontrols/dbgrid.h"

#include "runtime/data/fdataset/fvalues.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace dbgrid_p {
namespace {

bool isNumeric(TFieldType type)
{
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftLargeint:
        return true;
    default:
        return false;
    }
}

// Holds the data source's notifications back while the grid walks the data set.
class HoldNotify {
public:
    explicit HoldNotify(TFDataSource *source) : FSource(source)
    {
        if (FSource)
            FSource->DisableNotify();
    }
    ~HoldNotify()
    {
        if (FSource)
            FSource->EnableNotify();
    }
    HoldNotify(const HoldNotify &) = delete;
    HoldNotify &operator=(const HoldNotify &) = delete;

private:
    QPointer<TFDataSource> FSource;
};

} // namespace
} // namespace dbgrid_p

int DBGridTextX(int cellLeft, int cellWidth, int textWidth, TDBCellAlign align)
{
    if (textWidth > cellWidth)
        return cellLeft + 2;
    switch (align) {
    case TDBCellAlign::Left:
        return cellLeft + 1;
    case TDBCellAlign::Right:
        return cellLeft + cellWidth - 1 - textWidth;
    case TDBCellAlign::Center:
        break;
    }
    // Halves round to even.
    return cellLeft + int(std::nearbyint(cellWidth / 2.0)) - int(std::nearbyint(textWidth / 2.0));
}

TDBGrid::TDBGrid(QWidget *parent) : vcl::TDrawGrid(parent)
{
    SetFixedButtons(false);
    SetFixedCols(0);
    SetColCount(1);
    SetRowCount(2);
    // The rows never outgrow the window, so the grid's own vertical bar has nothing to show; the
    // indicator takes its place.
    SetScrollBars(vcl::ssHorizontal);
    // A click marks a record, not a cell.
    SetOptions(Options() | vcl::gridOptionBit(vcl::goRowSelect));
    FBar = new QScrollBar(Qt::Vertical, this);
    FBar->setRange(0, 4);
    FBar->setPageStep(0);
    FBar->setSingleStep(1);
    FBar->setFocusPolicy(Qt::NoFocus);
    setViewportMargins(0, 0, FBar->sizeHint().width(), 0);
    connect(FBar, &QScrollBar::actionTriggered, this, [this](int action) { scrollAction(action); });
}

TDBGrid::~TDBGrid()
{
    TFDataLink::Release(FLink);
}

void TDBGrid::resetRowCount()
{
    SetRowCount(std::max(RowsPerWindow(), 2));
}

void TDBGrid::SetDataSource(TFDataSource *source)
{
    TFDataLink::Release(FLink);
    FDataSource = source;
    resetRowCount();
    if (!source)
        return;
    FLink = TFDataLink::Attach(
        source, [this](TFDataLink &, int code, qintptr info) { linkEvent(code, info); },
        [this](TFDataLink &) {
            FLink.reset();
            FDataSource = nullptr;
            resetRowCount();
        });
}

TFDataSet *TDBGrid::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

bool TDBGrid::usable() const
{
    const TFDataSet *ds = DataSet();
    return ds && ds->Active();
}

void TDBGrid::SetColumns(const QStringList &lines)
{
    FColumns = lines;
    SetColCount(std::max<int>(1, int(lines.size())));
    InvalidateGrid();
}

int TDBGrid::RowsPerWindow() const
{
    return viewport()->height() / std::max(1, DefaultRowHeight());
}

int TDBGrid::RowOfBookmark(const QString &bookmark) const
{
    const int wanted = fvalue::strToIntDef(bookmark, 0);
    for (size_t i = 0; i < FCache.size(); ++i) {
        if (fvalue::strToIntDef(FCache[i].bookmark, 0) == wanted)
            return int(i);
    }
    return -1;
}

TDBGrid::TRowData TDBGrid::cacheRow(TFDataSet &ds) const
{
    TRowData row;
    for (int i = 0; i < ColCount(); ++i) {
        const QString name = FColumns.value(i).section(QLatin1Char('='), 0, 0);
        const TFField *field = name.isEmpty() ? nullptr : ds.FindField(name);
        row.texts << (field ? field->GetDisplayText() : QString());
    }
    row.bookmark = ds.GetBookmark();
    return row;
}

void TDBGrid::linkEvent(int code, qintptr info)
{
    if (FLink && info == linkInfo(FLink.get()))
        return;
    switch (code) {
    case fdeRecordChange:
        SyncRow();
        break;
    case fdeCursorMove:
        FillWindow();
        InvalidateGrid();
        break;
    case fdeLayoutChange:
        FillWindow();
        break;
    default:
        break;
    }
}

void TDBGrid::FillWindow()
{
    TFDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    const QPointer<TFDataSet> alive(ds);
    const QString current = ds->GetBookmark();
    {
        const dbgrid_p::HoldNotify hold(FDataSource);
        const int cached = RowOfBookmark(current);
        if (cached > 0) {
            SetRow(cached + 1);
        } else {
            const int window = std::max(1, RowsPerWindow());
            FCache.clear();
            // Past the last record the fields still show the last one: the window is read from
            // there, so that record is not shown twice.
            if (ds->Eof() && !ds->Bof())
                ds->Prior();
            for (int i = 0; i < window && alive; ++i) {
                FCache.push_back(cacheRow(*ds));
                ds->Next();
                if (!alive || ds->Eof())
                    break;
            }
            if (alive && int(FCache.size()) < window && !FCache.empty()) {
                ds->GotoBookmark(FCache.front().bookmark);
                for (int i = int(FCache.size()); i < window && alive; ++i) {
                    ds->Prior();
                    if (!alive || ds->Eof() || ds->Bof())
                        break;
                    FCache.insert(FCache.begin(), cacheRow(*ds));
                }
            }
            // The record at which the walk back found the beginning is not cached above: it is
            // the first record, and it leads the window.
            if (alive && ds->Bof() && int(FCache.size()) < window && RowOfBookmark(ds->GetBookmark()) < 0)
                FCache.insert(FCache.begin(), cacheRow(*ds));
            if (alive)
                ds->GotoBookmark(current);
            SetRowCount(int(FCache.size()) + 1);
            const int row = RowOfBookmark(current);
            SetRow(row >= 0 ? row + 1 : alive && ds->Eof() ? int(FCache.size()) : 1);
        }
    }
    UpdateScrollBar();
}

void TDBGrid::SyncRow()
{
    if (FBusy)
        return;
    FillWindow();
    if (TFDataSet *ds = DataSet()) {
        const int row = RowOfBookmark(ds->GetBookmark());
        if (row >= 0) {
            SetRow(row + 1);
            InvalidateRow(row + 1);
        }
    }
}

void TDBGrid::UpdateScrollBar()
{
    TFDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    const int position = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
    if (FBar->minimum() != 0 || FBar->maximum() != 4 || FBar->pageStep() != 0)
        FBar->setRange(0, 4), FBar->setPageStep(0);
    if (FBar->sliderPosition() != position)
        FBar->setSliderPosition(position);
    if (FBar->value() != position)
        FBar->setValue(position);
}

template <typename F>
void TDBGrid::busyMove(F &&move)
{
    FBusy = true;
    try {
        move(*DataSet());
    } catch (...) {
        FBusy = false;
        throw;
    }
    FBusy = false;
}

void TDBGrid::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool ours = key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End
                      || key == Qt::Key_Up || key == Qt::Key_Down;
    if (!ours || FBusy || !usable()) {
        vcl::TDrawGrid::keyPressEvent(event);
        return;
    }
    const int n = std::max(1, RowsPerWindow() - 1);
    busyMove([key, n](TFDataSet &ds) {
        switch (key) {
        case Qt::Key_PageUp: ds.MoveBy(-n); break;
        case Qt::Key_PageDown: ds.MoveBy(n); break;
        case Qt::Key_Home: ds.First(); break;
        case Qt::Key_End: ds.Last(); break;
        case Qt::Key_Up: ds.MoveBy(-1); break;
        case Qt::Key_Down: ds.MoveBy(1); break;
        default: break;
        }
    });
    // A move whose notifications the grid sat out (the first and last records) still shows.
    FillWindow();
    event->accept();
}

void TDBGrid::scrollAction(int action)
{
    if (focusPolicy() != Qt::NoFocus && !hasFocus()) {
        setFocus();
        if (isVisible() && window()->isActiveWindow() && !hasFocus()) {
            UpdateScrollBar();
            return;
        }
    }
    if (usable() && !FBusy) {
        const int n = std::max(1, RowsPerWindow() - 1);
        const int thumb = FBar->sliderPosition();
        busyMove([action, n, thumb](TFDataSet &ds) {
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub: ds.MoveBy(-1); break;
            case QAbstractSlider::SliderSingleStepAdd: ds.MoveBy(1); break;
            case QAbstractSlider::SliderPageStepSub: ds.MoveBy(-n); break;
            case QAbstractSlider::SliderPageStepAdd: ds.MoveBy(n); break;
            case QAbstractSlider::SliderToMinimum: ds.First(); break;
            case QAbstractSlider::SliderMove:
                if (thumb == 0)
                    ds.First();
                else if (thumb == 1)
                    ds.MoveBy(-n);
                else if (thumb == 3)
                    ds.MoveBy(n);
                break;
            default: break;
            }
        });
        FillWindow();
    }
    UpdateScrollBar();
}

void TDBGrid::mouseReleaseEvent(QMouseEvent *event)
{
    vcl::TDrawGrid::mouseReleaseEvent(event);
    const int index = Row() - 1;
    if (usable() && !FBusy && index >= 0 && index < int(FCache.size())) {
        const QString bookmark = FCache[size_t(index)].bookmark;
        busyMove([&bookmark](TFDataSet &ds) { ds.GotoBookmark(bookmark); });
        UpdateScrollBar();
    }
}

void TDBGrid::resizeEvent(QResizeEvent *event)
{
    vcl::TDrawGrid::resizeEvent(event);
    const QRect inner = contentsRect();
    const int width = FBar->sizeHint().width();
    FBar->setGeometry(inner.right() - width + 1, inner.top(), width, viewport()->height());
    UpdateScrollBar();
}

QString TDBGrid::CellText(int col, int row) const
{
    if (row <= 0 || row - 1 >= int(FCache.size()))
        return QString();
    return FCache[size_t(row - 1)].texts.value(col);
}

TDBCellAlign TDBGrid::CellAlign(int col) const
{
    const TFDataSet *ds = DataSet();
    const QString name = FColumns.value(col).section(QLatin1Char('='), 0, 0);
    const TFField *field = ds && !name.isEmpty() ? ds->FindField(name) : nullptr;
    return field && dbgrid_p::isNumeric(field->GetFieldType()) ? TDBCellAlign::Right : TDBCellAlign::Center;
}

void TDBGrid::DrawCell(QPainter &painter, int col, int row, const QRect &rect, vcl::TGridDrawState state)
{
    // The current record's row is marked across every column whether the grid has the focus or
    // not, and whatever the options say about row selection: it is where the edits beside the
    // grid are.
    if (row > 0 && row == Row() && row - 1 < int(FCache.size()))
        state |= vcl::gdSelected;
    if (DefaultDrawing()) {
        FillCell(painter, col, row, rect, state);
        if (!(state & vcl::gdFixed))
            painter.setPen(palette().color((state & vcl::gdSelected) ? QPalette::HighlightedText : QPalette::Text));
    }
    QString text;
    TDBCellAlign align = TDBCellAlign::Center;
    if (row == 0) {
        if (!FColumns.isEmpty())
            text = FColumns.value(col).section(QLatin1Char('='), 1);
    } else {
        text = CellText(col, row);
        align = CellAlign(col);
    }
    if (!text.isEmpty()) {
        const int textWidth = painter.fontMetrics().horizontalAdvance(text);
        const int x = DBGridTextX(rect.left(), rect.width(), textWidth, align);
        painter.save();
        painter.setClipRect(rect);
        painter.drawText(QRect(x, rect.top() + 1, std::max(textWidth, rect.width()), rect.height() - 1),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        painter.restore();
    }
    if (OnDrawCell)
        OnDrawCell(col, row, rect, state, painter);
}
