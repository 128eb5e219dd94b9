#include "runtime/controls/mrxdrawgrid.h"

#include "runtime/objects/canvasobject.h"

namespace mrxdrawgrid_p {
namespace {

using namespace gridsupport;

constexpr quint32 DrawGridEvents = evAcceptEditKey | evCancelEdit | evCheckButton | evChangeFocus | evFixedCellClick
                                   | evColumnSized | evRowSized | evGetEditLimit | evEditChange | evShowEditor
                                   | evGetEditAlign | evGetEditStyle | evGetPicklist | evEditButtonClick
                                   | evColumnMoved | evDrawCell | evGetEditMask | evGetEditText | evRowMoved
                                   | evSelectCell | evSetEditText | evTopLeftChanged;

} // namespace
} // namespace mrxdrawgrid_p

KORVEL_DEFINE_WRAPPER(TMRxDrawGrid)

void TMRxDrawGrid::declare(TMClassBuilder<TMRxDrawGrid> &c)
{
    using W = TMRxDrawGrid;
    gridsupport::declareCommonProperties(c);
    gridsupport::declarePlainGridMembers(c, "GetRowHeights", "SetRowHeights", "GetTabStops", "SetTabStops");
    c.property("LeftCol", [](W &w) { return w.GridRef().LeftCol(); }, [](W &w, int v) { w.GridRef().SetLeftCol(v); })
        .property("Selection", [](W &w) { return gridsupport::gridRectToList(w.GridRef().Selection()); },
                  [](W &w, const QByteArray &v) { w.GridRef().SetSelection(gridsupport::listToGridRect(v)); })
        .property("FixedButtons", [](W &w) { return w.GridRef().FixedButtons(); },
                  [](W &w, bool v) { w.GridRef().SetFixedButtons(v); })
        .property("InplaceEditorText", [](W &w) { return w.GridRef().InplaceEditorText(); })
        .property("InplaceEditorMask", [](W &) { return QString(); })
        .property("IniStorage", [](W &) { return QString(); })
        .property("InplaceEditorMasked", [](W &) { return false; })
        .event("OnAcceptEditKey")
        .event("OnCancelEdit")
        .event("OnCheckButton")
        .event("OnChangeFocus")
        .event("OnFixedCellClick")
        .event("OnColumnSized")
        .event("OnRowSized")
        .event("OnGetEditLimit")
        .event("OnEditChange")
        .event("OnShowEditor")
        .event("OnGetEditAlign")
        .event("OnGetEditStyle")
        .event("OnGetPicklist")
        .event("OnEditButtonClick")
        .event("OnColumnMoved", eoUnpublished)
        .event("OnDrawCell", eoUnpublished)
        .event("OnGetEditMask", eoUnpublished)
        .event("OnGetEditText", eoUnpublished)
        .event("OnRowMoved", eoUnpublished)
        .event("OnSelectCell", eoUnpublished)
        .event("OnSetEditText", eoUnpublished)
        .event("OnTopLeftChanged", eoUnpublished)
        .method("DrawStr", [](W &w, const TMArgs &a) { gridsupport::drawStr(*w.Canvas(), a); })
        .method("DrawMultiline", [](W &w, const TMArgs &a) { gridsupport::drawMultiline(*w.Canvas(), a); })
        .method("InvalidateCell", [](W &w, const TMArgs &a) { w.GridRef().InvalidateCell(a.Int(1), a.Int(2)); })
        .method("InvalidateCol", [](W &w, const TMArgs &a) { w.GridRef().InvalidateCol(a.Int(1)); })
        .method("InvalidateRow", [](W &w, const TMArgs &a) { w.GridRef().InvalidateRow(a.Int(1)); });
}

TMRxDrawGrid::TMRxDrawGrid(QObject *owner) : TMWinControl(owner)
{
    auto *grid = new vcl::TDrawGrid();
    SetControl(grid, owner);
    FCanvasObject = new CanvasObject(grid);
    FCanvas = createWrapper<TMCanvas>(this);
    FCanvas->AttachCanvas(FCanvasObject);
}

void TMRxDrawGrid::BindEvents()
{
    TMWinControl::BindEvents();
    if (vcl::TDrawGrid *grid = Grid())
        gridsupport::bindEvents(*this, *grid, mrxdrawgrid_p::DrawGridEvents, FCanvasObject);
}
