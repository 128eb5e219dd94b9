#include "runtime/controls/mbuttongrid.h"

#include "runtime/controls/mlocator.h"
#include "runtime/controls/mrxdrawgrid.h"
#include "runtime/controls/mstringgrid.h"

#include "runtime/objects/canvasobject.h"
#include "runtime/objects/classbuilder.h"
#include "runtime/objects/ventilexception.h"

#include "core/cachelist.h"

#include <QClipboard>
#include <QGuiApplication>

namespace mbuttongrid_p {
namespace {

using namespace gridsupport;

// The events a button grid forwards; those after the first group are silent while it updates.
constexpr quint32 ButtonGridEvents =
    evAcceptEditKey | evCancelEdit | evChangeFocus | evCheckButton | evColumnMoved | evColumnSized | evDrawCell
    | evEditButtonClick | evEditChange | evFixedCellClick | evGetEditAlign | evGetEditLimit | evGetEditMask
    | evGetEditStyle | evGetEditText | evGetPicklist | evRowMoved | evRowSized | evSelectCell | evSetEditText
    | evShowEditor | evTopLeftChanged;

QByteArray colorPair(vcl::TColor font, vcl::TColor back)
{
    return TCacheList::Build({int(font), int(back)});
}

// An object number as the server passes it; 0 when it is no integer.
qint64 objectNumber(const QByteArray &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace
} // namespace mbuttongrid_p

// ---- TMButtonGrid -------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMButtonGrid)

void TMButtonGrid::declare(TMClassBuilder<TMButtonGrid> &c)
{
    using W = TMButtonGrid;
    gridsupport::declareCommonProperties(c);
    gridsupport::declareCellMethods(c);
    c.property("Color", &W::Color, &W::SetColor)
        .property("LeftCol", [](W &w) { return w.GridRef().LeftCol(); }, [](W &w, int v) { w.GridRef().SetLeftCol(v); })
        .property("GridHeight", [](W &w) { return w.GridRef().GridHeight(); })
        .property("GridWidth", [](W &w) { return w.GridRef().GridWidth(); })
        .property("ColCount", [](W &w) { return w.GridRef().ColCount(); },
                  [](W &w, int v) { w.GridRef().SetColCount(v); })
        .property("RowCount", [](W &w) { return w.GridRef().RowCount(); },
                  [](W &w, int v) { w.GridRef().SetRowCount(v); })
        .property("ShowHeader", [](W &w) { return w.GridRef().ShowHeader(); },
                  [](W &w, bool v) { w.GridRef().SetShowHeader(v); })
        .property("Delimiter", [](W &w) { return w.GridRef().Delimiter; }, [](W &w, QChar v) { w.GridRef().Delimiter = v; })
        .property("DefaultColWidth", [](W &w) { return w.GridRef().DefaultColWidth(); }, [](W &, int) {})
        .property("DefaultDrawing", [](W &w) { return w.DefaultDrawing; }, [](W &w, bool v) { w.DefaultDrawing = v; })
        .property("Columns", &W::Columns)
        .property("FixedButtons", &W::FixedButtons, &W::SetFixedButtons)
        .event("OnAcceptEditKey", eoSilentWhileUpdating)
        .event("OnCancelEdit", eoSilentWhileUpdating)
        .event("OnChangeFocus", eoSilentWhileUpdating)
        .event("OnCheckButton", eoSilentWhileUpdating)
        .event("OnColumnMoved", eoSilentWhileUpdating)
        .event("OnColumnSized", eoSilentWhileUpdating)
        .event("OnDrawCell", eoSilentWhileUpdating)
        .event("OnEditButtonClick", eoSilentWhileUpdating)
        .event("OnEditChange", eoSilentWhileUpdating)
        .event("OnFixedCellClick", eoSilentWhileUpdating)
        .event("OnGetEditAlign")
        .event("OnGetEditLimit")
        .event("OnGetEditMask")
        .event("OnGetEditStyle")
        .event("OnGetEditText")
        .event("OnGetPicklist")
        .event("OnRowMoved", eoSilentWhileUpdating)
        .event("OnRowSized", eoSilentWhileUpdating)
        .event("OnSelectCell", eoSilentWhileUpdating)
        .event("OnSetEditText")
        .event("OnShowEditor")
        .event("OnTopLeftChanged", eoSilentWhileUpdating)
        .method("GetSelection", [](W &w) { return gridsupport::gridRectToList(w.GridRef().Selection()); })
        .method("GetRowColors", [](W &w, const TMArgs &a) {
            vcl::TColor font = 0;
            vcl::TColor back = 0;
            w.GridRef().GetRowColors(a.Int(1), &font, &back);
            return mbuttongrid_p::colorPair(font, back);
        })
        .method("SetRowColors", [](W &w, const TMArgs &a) { w.GridRef().SetRowColors(a.Int(1), a.Int(2), a.Int(3)); })
        .method("GetColColors", [](W &w, const TMArgs &a) {
            vcl::TColor font = 0;
            vcl::TColor back = 0;
            w.GridRef().GetColColors(a.Int(1), &font, &back);
            return mbuttongrid_p::colorPair(font, back);
        })
        .method("SetColColors", [](W &w, const TMArgs &a) { w.GridRef().SetColColors(a.Int(1), a.Int(2), a.Int(3)); })
        .method("GetCellColors", [](W &w, const TMArgs &a) {
            vcl::TColor font = 0;
            vcl::TColor back = 0;
            w.GridRef().GetCellColors(a.Int(1), a.Int(2), &font, &back);
            return mbuttongrid_p::colorPair(font, back);
        })
        .method("SetCellColors",
                [](W &w, const TMArgs &a) { w.GridRef().SetCellColors(a.Int(1), a.Int(2), a.Int(3), a.Int(4)); })
        .method("IsEmpty", [](W &w) { return w.GridRef().IsEmpty(); })
        .method("DrawStr", [](W &w, const TMArgs &a) { gridsupport::drawStr(*w.Canvas(), a); })
        .method("DrawMultiline", [](W &w, const TMArgs &a) { gridsupport::drawMultiline(*w.Canvas(), a); })
        .method("InvalidateCell", [](W &w, const TMArgs &a) {
            if (!w.IsUpdating())
                w.GridRef().InvalidateCell(a.Int(1), a.Int(2));
        })
        .method("InvalidateCol", [](W &w, const TMArgs &a) {
            if (!w.IsUpdating())
                w.GridRef().InvalidateCol(a.Int(1));
        })
        .method("InvalidateRow", [](W &w, const TMArgs &a) {
            if (!w.IsUpdating())
                w.GridRef().InvalidateRow(a.Int(1));
        })
        .method("GetCells", [](W &w, const TMArgs &a) { return w.GridRef().GetCells(a.Int(1), a.Int(2)); })
        .method("SetCells", [](W &w, const TMArgs &a) { w.GridRef().SetCells(a.Int(1), a.Int(2), a.Text(3)); })
        .method("BeginUpdate", [](W &w) { w.GridRef().BeginUpdate(); })
        .method("EndUpdate", [](W &w) { w.GridRef().EndUpdate(); })
        .method("AddColumn", [](W &w, const TMArgs &a) {
            w.GridRef().AddColumn(a.Text(1), a.Int(2), vcl::TAlignment(int(TextToAlignment(a.Bytes(3)))),
                                  vcl::TColumnType(int(TextToColumnType(a.Bytes(4)))),
                                  vcl::TColumnState(int(TextToColumnState(a.Bytes(5)))));
        })
        .method("ClearGrid", [](W &w) { w.GridRef().ClearGrid(); })
        .method("ClearColumns", [](W &w) { w.ClearColumns(); })
        .method("GetRow", [](W &w, const TMArgs &a) { return w.GridRef().GetRow(a.Int(1)); })
        .method("SetRow", [](W &w, const TMArgs &a) { w.GridRef().SetRow(a.Int(1), a.Bytes(2)); })
        .method("AddObject", [](W &w, const TMArgs &a) { w.GridRef().AddObject(a.Bytes(1), a.Text(2)); })
        .method("LocateRow", [](W &w, const TMArgs &a) { w.GridRef().LocateRow(a.Int(1), a.Text(2)); })
        .method("FindRow", [](W &w, const TMArgs &a) { return w.GridRef().FindRow(a.Text(1)); })
        .method("IndexOfObject", [](W &w, const TMArgs &a) {
            return w.GridRef().IndexOfObject(mbuttongrid_p::objectNumber(a.Bytes(1)), a.Int(2));
        })
        .method("IndexOfString", [](W &w, const TMArgs &a) { return w.GridRef().IndexOfString(a.Text(1), a.Int(2)); })
        .method("InsertObject",
                [](W &w, const TMArgs &a) { w.GridRef().InsertObject(a.Int(1), a.Bytes(2), a.Text(3)); })
        .method("DeleteRow", [](W &w, const TMArgs &a) { w.GridRef().DeleteRow(a.Int(1)); })
        .method("GetSorted", [](W &w) { return w.GridRef().SortedColumn(); })
        .method("SortByColumn", [](W &w, const TMArgs &a) { w.GridRef().SortByColumn(a.Int(1)); })
        .method("CopyToClipboard", [](W &w) { w.CopyToClipboard(); });
}

TMButtonGrid::TMButtonGrid(QObject *owner) : TMWinControl(owner)
{
    auto *grid = new vcl::TButtonGrid();
    SetControl(grid, owner);
    FColumns = createWrapper<TMGridColumns>(this, grid->Columns());
    FCanvasObject = new CanvasObject(grid);
    FCanvas = createWrapper<TMCanvas>(this);
    FCanvas->AttachCanvas(FCanvasObject);
}

void TMButtonGrid::BindEvents()
{
    // The inherited forwarders watch the grid's events without taking its own key handling away.
    TMWinControl::BindEvents();
    vcl::TButtonGrid *grid = Grid();
    if (!grid)
        return;
    const QPointer<vcl::TButtonGrid> gridPointer(grid);
    const QPointer<TMButtonGrid> self(this);
    gridsupport::bindEvents(*this, *grid, mbuttongrid_p::ButtonGridEvents, FCanvasObject,
                            [self, gridPointer](int col, int row, const QRect &rect, vcl::TGridDrawState state,
                                                QPainter &painter) {
                                // While updating neither the typed drawing nor the event runs.
                                if (!self || !gridPointer || gridPointer->IsUpdating())
                                    return false;
                                gridPointer->DrawTypedCell(painter, col, row, rect, state);
                                return true;
                            });
}

bool TMButtonGrid::IsUpdating() const
{
    const vcl::TButtonGrid *grid = Grid();
    return grid && grid->IsUpdating();
}

int TMButtonGrid::Color() const
{
    return GridRef().Color();
}

void TMButtonGrid::SetColor(int value)
{
    TMWinControl::SetColor(value);
    GridRef().SetColor(value);
}

bool TMButtonGrid::FixedButtons() const
{
    return GridRef().FixedButtons();
}

void TMButtonGrid::SetFixedButtons(bool value)
{
    FFixedButtons = value;
    GridRef().SetFixedButtons(value);
}

void TMButtonGrid::CopyToClipboard()
{
    const QString text = GridRef().ClipboardText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TMButtonGrid::ClearColumns()
{
    vcl::TGridColumns &columns = *GridRef().Columns();
    // The wrappers first: a bound one tells the server and leaves its column to the collection,
    // which then frees every column that is left, once.
    QList<QPointer<TMComponent>> wrappers;
    for (int i = 0; i < columns.Count(); ++i) {
        if (auto *wrapper = TMGridColumn::WrapperOf(columns.Items(i)))
            wrappers.append(wrapper);
    }
    for (const QPointer<TMComponent> &wrapper : wrappers) {
        if (wrapper)
            wrapper->Free();
    }
    columns.Clear();
}

// ---- TMGridColumn -------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMGridColumn)

void TMGridColumn::declare(TMClassBuilder<TMGridColumn> &c)
{
    using W = TMGridColumn;
    c.property("Caption", [](W &w) { return w.ColumnRef().Caption(); },
               [](W &w, const QString &v) { w.ColumnRef().SetCaption(v); })
        .property("Alignment", [](W &w) { return TAlignment(int(w.ColumnRef().Alignment())); },
                  [](W &w, TAlignment v) { w.ColumnRef().SetAlignment(vcl::TAlignment(int(v))); })
        .property("ColumnType", [](W &w) { return TColumnType(int(w.ColumnRef().ColumnType())); },
                  [](W &w, TColumnType v) { w.ColumnRef().SetColumnType(vcl::TColumnType(int(v))); })
        .property("Width", [](W &w) { return w.ColumnRef().Width(); }, [](W &w, int v) { w.ColumnRef().SetWidth(v); })
        .property("Visible", [](W &w) { return w.ColumnRef().Visible(); },
                  [](W &w, bool v) { w.ColumnRef().SetVisible(v); })
        .property("State", [](W &w) { return TColumnState(int(w.ColumnRef().State())); },
                  [](W &w, TColumnState v) { w.ColumnRef().SetState(vcl::TColumnState(int(v))); });
}

TMGridColumn::TMGridColumn(TMComponent *collection, vcl::TGridColumn *column) : TMElementWrapper(collection, column) {}

vcl::TGridColumn &TMGridColumn::ColumnRef() const
{
    vcl::TGridColumn *column = GetElement();
    if (!column)
        throw EVentilException(QStringLiteral("The column of this wrapper no longer exists"));
    return *column;
}

void TMGridColumn::Assign(TMComponent *source)
{
    if (auto *other = dynamic_cast<TMGridColumn *>(source)) {
        ColumnRef().Assign(other->ColumnRef());
        return;
    }
    TMComponent::Assign(source);
}

// ---- TMGridColumns ------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMGridColumns)

void TMGridColumns::declare(TMClassBuilder<TMGridColumns> &c)
{
    using W = TMGridColumns;
    c.property("Count", &W::Count)
        .method("Add", [](W &w, const TMArgs &a) { return w.AddColumn(-1, a.Text(1))->Handle(); })
        .method("Insert", [](W &w, const TMArgs &a) { return w.AddColumn(a.Int(1), a.Text(2))->Handle(); })
        .method("Update", [](W &w, const TMArgs &a) {
            auto *wrapper = a.WrapperAs<TMGridColumn>(1);
            if (!wrapper)
                throw EVentilException(QStringLiteral("No column wrapper has the handle %1").arg(a.Text(1)));
            w.ColumnsRef().Update(&wrapper->ColumnRef());
        })
        .method("GetItem", [](W &w, const TMArgs &a) {
            return TMGridColumn::ElementOref(w.ColumnsRef().Items(a.Int(1)));
        })
        .method("FindItemID", [](W &w, const TMArgs &a) {
            return TMGridColumn::ElementOref(w.ColumnsRef().FindItemID(a.Int(1)));
        });
}

TMGridColumns::TMGridColumns(TMComponent *owner, vcl::TGridColumns *columns) : TMComponent(owner)
{
    if (columns)
        SetWrappedObject(columns, Ownership::Adopted);
}

int TMGridColumns::Count() const
{
    return ColumnsRef().Count();
}

TMGridColumn *TMGridColumns::AddColumn(int index, const QString &oref)
{
    vcl::TGridColumns &columns = ColumnsRef();
    vcl::TGridColumn *column = index < 0 ? columns.Add() : columns.Insert(index);
    auto *wrapper = createWrapper<TMGridColumn>(this, column);
    wrapper->BindServerPeer(oref);
    return wrapper;
}

void TMGridColumns::Assign(TMComponent *source)
{
    if (auto *other = dynamic_cast<TMGridColumns *>(source)) {
        ColumnsRef().Assign(other->ColumnsRef());
        return;
    }
    TMComponent::Assign(source);
}

void registerGridWrappers()
{
    RegisterClasses<TMButtonGrid, TMLocator, TMGridColumn, TMGridColumns, TMStringGrid, TMRxDrawGrid>();
}
