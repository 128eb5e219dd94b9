#include "runtime/controls/mrxdrawgrid.h"

#include "runtime/objects/canvasobject.h"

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
        .method("DrawStr", [](W &w, const TMArgs &a) { gridsupport::drawStr(*w.Canvas(), a); })
        .method("DrawMultiline", [](W &w, const TMArgs &a) { gridsupport::drawMultiline(*w.Canvas(), a); })
        .method("InvalidateCell", [](W &w, const TMArgs &a) { w.GridRef().InvalidateCell(a.Int(1), a.Int(2)); })
        .method("InvalidateCol", [](W &w, const TMArgs &a) { w.GridRef().InvalidateCol(a.Int(1)); })
        .method("InvalidateRow", [](W &w, const TMArgs &a) { w.GridRef().InvalidateRow(a.Int(1)); });
    // The events after the editor's are forwarded without published properties of their own.
    gridsupport::declareDrawGridEvents(c, gridsupport::evColumnMoved | gridsupport::evDrawCell
                                              | gridsupport::evGetEditMask | gridsupport::evGetEditText
                                              | gridsupport::evRowMoved | gridsupport::evSelectCell
                                              | gridsupport::evSetEditText | gridsupport::evTopLeftChanged);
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
        gridsupport::bindEvents(*this, *grid, gridsupport::DrawGridEvents, FCanvasObject);
}
