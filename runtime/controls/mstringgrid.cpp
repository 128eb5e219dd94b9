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
    gridsupport::declareCommonProperties(c);
    gridsupport::declarePlainGridMembers(c, "GetRowHeight", "SetRowHeight", "GetTabStop", "SetTabStop");
    c.property("LeftCol", [](W &w) { return w.GridRef().LeftCol(); }, [](W &, int) {})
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
        .method("SetObjects", [](W &w, const TMArgs &a) { w.GridRef().SetObjects(a.Int(1), a.Int(2), a.Int(3)); });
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
