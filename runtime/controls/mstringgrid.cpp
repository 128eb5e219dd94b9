#include "runtime/controls/mstringgrid.h"

#include "runtime/objects/canvasobject.h"

#include "core/cachelist.h"

namespace mstringgrid_p {
namespace {

constexpr quint32 StringGridEvents = gridsupport::evColumnMoved | gridsupport::evDrawCell | gridsupport::evGetEditMask
                                     | gridsupport::evGetEditText | gridsupport::evRowMoved
                                     | gridsupport::evSelectCell | gridsupport::evSetEditText
                                     | gridsupport::evTopLeftChanged;

} // namespace
} // namespace mstringgrid_p

KORVEL_DEFINE_WRAPPER(TMStringGrid)

void TMStringGrid::declare(TMClassBuilder<TMStringGrid> &c)
{
    using W = TMStringGrid;
    using gridsupport::checkCol;
    using gridsupport::checkRow;
    gridsupport::declareCommonProperties(c);
    c.property("ColCount", [](W &w) { return w.GridRef().ColCount(); }, [](W &w, int v) { w.GridRef().SetColCount(v); })
        .property("RowCount", [](W &w) { return w.GridRef().RowCount(); },
                  [](W &w, int v) { w.GridRef().SetRowCount(v); })
        .property("DefaultColWidth", [](W &w) { return w.GridRef().DefaultColWidth(); },
                  [](W &w, int v) { w.GridRef().SetDefaultColWidth(v); })
        .property("DefaultDrawing", [](W &w) { return w.GridRef().DefaultDrawing(); },
                  [](W &w, bool v) { w.GridRef().SetDefaultDrawing(v); })
        .property("LeftCol", [](W &w) { return w.GridRef().LeftCol(); }, [](W &, int) {})
        .property("GridHeight", [](W &w) { return w.GridRef().GridHeight(); })
        .property("GridWidth", [](W &w) { return w.GridRef().GridWidth(); })
        .event("OnColumnMoved")
        .event("OnDrawCell")
        .event("OnGetEditMask")
        .event("OnGetEditText")
        .event("OnRowMoved")
        .event("OnSelectCell")
        .event("OnSetEditText")
        .event("OnTopLeftChanged")
        .method("SetRowCells", [](W &w, const TMArgs &a) {
            const TCacheList texts(a.Bytes(2));
            const int row = a.Int(1);
            for (int n = 1; n <= texts.Count(); ++n)
                w.GridRef().SetCells(n - 1, row, fromServer(texts.GetPiece(n)));
        })
        .method("GetCells", [](W &w, const TMArgs &a) { return w.GridRef().Cells(a.Int(1), a.Int(2)); })
        .method("SetCells", [](W &w, const TMArgs &a) { w.GridRef().SetCells(a.Int(1), a.Int(2), a.Text(3)); })
        .method("GetObjects", [](W &w, const TMArgs &a) { return w.GridRef().Objects(a.Int(1), a.Int(2)); })
        .method("SetObjects", [](W &w, const TMArgs &a) { w.GridRef().SetObjects(a.Int(1), a.Int(2), a.Int(3)); })
        .method("GetRowHeight", [](W &w, const TMArgs &a) {
            checkRow(w.GridRef(), a.Int(1));
            return w.GridRef().RowHeights(a.Int(1));
        })
        .method("SetRowHeight", [](W &w, const TMArgs &a) {
            checkRow(w.GridRef(), a.Int(1));
            w.GridRef().SetRowHeights(a.Int(1), a.Int(2));
        })
        .method("GetColWidth", [](W &w, const TMArgs &a) {
            checkCol(w.GridRef(), a.Int(1));
            return w.GridRef().ColWidths(a.Int(1));
        })
        .method("SetColWidth", [](W &w, const TMArgs &a) {
            checkCol(w.GridRef(), a.Int(1));
            w.GridRef().SetColWidths(a.Int(1), a.Int(2));
        })
        .method("GetTabStop", [](W &w, const TMArgs &a) {
            checkCol(w.GridRef(), a.Int(1));
            return w.GridRef().TabStops(a.Int(1));
        })
        .method("SetTabStop", [](W &w, const TMArgs &a) {
            checkCol(w.GridRef(), a.Int(1));
            w.GridRef().SetTabStops(a.Int(1), a.Bool(2));
        })
        .method("CellRect", [](W &w, const TMArgs &a) { return gridsupport::cellRect(w.GridRef(), a); })
        .method("MouseToCell", [](W &w, const TMArgs &a) { return gridsupport::mouseToCell(w.GridRef(), a); })
        .method("MouseCoord", [](W &w, const TMArgs &a) { return gridsupport::mouseCoord(w.GridRef(), a); });
}

TMStringGrid::TMStringGrid(QObject *owner) : TMWinControl(owner)
{
    auto *grid = new vcl::TStringGrid();
    SetControl(grid, owner);
    FCanvasObject = new CanvasObject(grid);
    FCanvas = createWrapper<TMCanvas>(this);
}

void TMStringGrid::BindEvents()
{
    FCanvas->AttachCanvas(FCanvasObject);
    TMWinControl::BindEvents();
    if (vcl::TStringGrid *grid = Grid())
        gridsupport::bindEvents(*this, *grid, mstringgrid_p::StringGridEvents, FCanvasObject);
}
