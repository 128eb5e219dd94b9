#pragma once
// What the three grid wrappers (button grid, string grid, draw grid) share: the forwarders of the
// grid events, with the argument lists the server's bindings expect; the published properties
// every grid has; and the method helpers for cell rectangles, points, drawing texts from
// OnDrawCell and the selection.
//
// Each wrapper chooses the events it forwards (GridEvent bits) and declares them itself, with or
// without silence while updating. OnDrawCell lends the grid's painter to the wrapper's canvas for
// the length of the event, so the server's canvas calls from inside it draw into the cell.

#include "runtime/controls/mcontrol.h"

#include "runtime/objects/canvas.h"
#include "runtime/objects/classbuilder.h"

#include "platform/vcl/drawgrid.h"

#include <functional>

static_assert(TGridOptions{goThumbTracking}.bits() == vcl::gridOptionBit(vcl::goThumbTracking)
                  && TGridOptions{goFixedVertLine}.bits() == vcl::gridOptionBit(vcl::goFixedVertLine),
              "grid option bits follow the grid's order");
static_assert(TGridDrawState{gdFixed}.bits() == vcl::gdFixed && TGridDrawState{gdSelected}.bits() == vcl::gdSelected,
              "draw state bits follow the grid's order");
static_assert(int(taCenter) == int(vcl::taCenter) && int(iePickList) == int(vcl::iePickList)
                  && int(ctCurrency) == int(vcl::ctCurrency) && int(csWrite) == int(vcl::csWrite)
                  && int(ssBoth) == int(vcl::ssBoth),
              "grid enumerations follow the grid's order");

namespace gridsupport {

enum GridEvent : quint32 {
    evAcceptEditKey = 1u << 0,
    evCancelEdit = 1u << 1,
    evChangeFocus = 1u << 2,
    evCheckButton = 1u << 3,
    evColumnMoved = 1u << 4,
    evColumnSized = 1u << 5,
    evDrawCell = 1u << 6,
    evEditButtonClick = 1u << 7,
    evEditChange = 1u << 8,
    evFixedCellClick = 1u << 9,
    evGetEditAlign = 1u << 10,
    evGetEditLimit = 1u << 11,
    evGetEditMask = 1u << 12,
    evGetEditStyle = 1u << 13,
    evGetEditText = 1u << 14,
    evGetPicklist = 1u << 15,
    evRowMoved = 1u << 16,
    evRowSized = 1u << 17,
    evSelectCell = 1u << 18,
    evSetEditText = 1u << 19,
    evShowEditor = 1u << 20,
    evTopLeftChanged = 1u << 21,
};

// The 22 events the draw grids (the plain one and the data grid) forward, in the order they
// declare them.
struct GridEventName {
    const char *name;
    GridEvent bit;
};
inline constexpr GridEventName DrawGridEventNames[] = {
    {"OnAcceptEditKey", evAcceptEditKey}, {"OnCancelEdit", evCancelEdit},
    {"OnCheckButton", evCheckButton},     {"OnChangeFocus", evChangeFocus},
    {"OnFixedCellClick", evFixedCellClick}, {"OnColumnSized", evColumnSized},
    {"OnRowSized", evRowSized},           {"OnGetEditLimit", evGetEditLimit},
    {"OnEditChange", evEditChange},       {"OnShowEditor", evShowEditor},
    {"OnGetEditAlign", evGetEditAlign},   {"OnGetEditStyle", evGetEditStyle},
    {"OnGetPicklist", evGetPicklist},     {"OnEditButtonClick", evEditButtonClick},
    {"OnColumnMoved", evColumnMoved},     {"OnDrawCell", evDrawCell},
    {"OnGetEditMask", evGetEditMask},     {"OnGetEditText", evGetEditText},
    {"OnRowMoved", evRowMoved},           {"OnSelectCell", evSelectCell},
    {"OnSetEditText", evSetEditText},     {"OnTopLeftChanged", evTopLeftChanged},
};
inline constexpr quint32 DrawGridEvents = [] {
    quint32 bits = 0;
    for (const GridEventName &e : DrawGridEventNames)
        bits |= e.bit;
    return bits;
}();

// Declares the draw grid events; those in `unpublished` are forwarded without a published event
// property of their own.
template <typename W>
void declareDrawGridEvents(TMClassBuilder<W> &c, quint32 unpublished = 0)
{
    for (const GridEventName &e : DrawGridEventNames)
        c.event(e.name, (unpublished & e.bit) ? eoUnpublished : eoNone);
}

// Runs before "OnDrawCell" is sent; false: neither it nor the event runs for the cell.
using BeforeDraw = std::function<bool(int col, int row, const QRect &rect, vcl::TGridDrawState state, QPainter &painter)>;

// Points the grid's hooks for `events` at forwarders of the wrapper. The canvas receives the
// painter while "OnDrawCell" is sent.
void bindEvents(TMWinControl &wrapper, vcl::TDrawGrid &grid, quint32 events, CanvasObject *canvas,
                BeforeDraw beforeDraw = {});

// $LIST(Left, Top, Right, Bottom) of a block of cells, corners included, and back (missing or
// non-numeric elements give 0).
QByteArray gridRectToList(const vcl::TGridRect &rect);
vcl::TGridRect listToGridRect(QByteArrayView list);

// The method helpers: "CellRect", "MouseToCell", "MouseCoord", "DrawStr", "DrawMultiline".
QByteArray cellRect(const vcl::TDrawGrid &grid, const TMArgs &args);
QByteArray mouseToCell(const vcl::TDrawGrid &grid, const TMArgs &args);
QByteArray mouseCoord(const vcl::TDrawGrid &grid, const TMArgs &args);
// Draws on the canvas the grid lent for OnDrawCell; raises outside it.
void drawStr(TMCanvas &canvas, const TMArgs &args);
void drawMultiline(TMCanvas &canvas, const TMArgs &args);

// A column or row that the grid does not have raises "Grid index out of range".
void checkCol(const vcl::TDrawGrid &grid, int col);
void checkRow(const vcl::TDrawGrid &grid, int row);

// "ColWidths": every column's width as a $LIST, and back.
QByteArray colWidthsText(const vcl::TDrawGrid &grid);
void setColWidthsText(vcl::TDrawGrid &grid, const QByteArray &list);

// The properties every grid wrapper publishes alike. W has GridRef() and Canvas().
template <typename W>
void declareCommonProperties(TMClassBuilder<W> &c)
{
    c.property("Canvas", [](W &w) { return w.Canvas(); })
        .property("BorderStyle", [](W &w) { return w.GridRef().BorderSingle() ? bsSingle : bsNone; },
                  [](W &w, TBorderStyle v) { w.GridRef().SetBorderSingle(v != bsNone); })
        .property("Col", [](W &w) { return w.GridRef().Col(); }, [](W &w, int v) { w.GridRef().SetCol(v); })
        .property("DefaultRowHeight", [](W &w) { return w.GridRef().DefaultRowHeight(); },
                  [](W &w, int v) { w.GridRef().SetDefaultRowHeight(v); })
        .property("EditorMode", [](W &w) { return w.GridRef().EditorMode(); },
                  [](W &w, bool v) { w.GridRef().SetEditorMode(v); })
        .property("FixedColor", [](W &w) { return int(w.GridRef().FixedColor()); },
                  [](W &w, int v) { w.GridRef().SetFixedColor(v); })
        .property("FixedCols", [](W &w) { return w.GridRef().FixedCols(); },
                  [](W &w, int v) {
                      if (!w.GridRef().SetFixedCols(v))
                          throw EVentilException(QStringLiteral("Fixed column count must be less than column count"));
                  })
        .property("FixedRows", [](W &w) { return w.GridRef().FixedRows(); },
                  [](W &w, int v) {
                      if (!w.GridRef().SetFixedRows(v))
                          throw EVentilException(QStringLiteral("Fixed row count must be less than row count"));
                  })
        .property("GridLineWidth", [](W &w) { return w.GridRef().GridLineWidth(); },
                  [](W &w, int v) { w.GridRef().SetGridLineWidth(v); })
        .property("Options", [](W &w) { return TGridOptions::fromBits(w.GridRef().Options()); },
                  [](W &w, TGridOptions v) { w.GridRef().SetOptions(v.bits()); })
        .property("Row", [](W &w) { return w.GridRef().Row(); }, [](W &w, int v) { w.GridRef().SetRow(v); })
        .property("ScrollBars", [](W &w) { return TScrollStyle(int(w.GridRef().ScrollBars())); },
                  [](W &w, TScrollStyle v) { w.GridRef().SetScrollBars(vcl::TScrollStyle(int(v))); })
        .property("TopRow", [](W &w) { return w.GridRef().TopRow(); }, [](W &w, int v) { w.GridRef().SetTopRow(v); })
        .property("VisibleColCount", [](W &w) { return w.GridRef().VisibleColCount(); })
        .property("VisibleRowCount", [](W &w) { return w.GridRef().VisibleRowCount(); })
        .property("ColWidths", [](W &w) { return colWidthsText(w.GridRef()); },
                  [](W &w, const QByteArray &v) { setColWidthsText(w.GridRef(), v); });
}

// "CellRect", "MouseToCell" and "MouseCoord", which every grid wrapper answers alike.
template <typename W>
void declareCellMethods(TMClassBuilder<W> &c)
{
    c.method("CellRect", [](W &w, const TMArgs &a) { return cellRect(w.GridRef(), a); })
        .method("MouseToCell", [](W &w, const TMArgs &a) { return mouseToCell(w.GridRef(), a); })
        .method("MouseCoord", [](W &w, const TMArgs &a) { return mouseCoord(w.GridRef(), a); });
}

// What the string grid and the draw grid forward alike: their size properties, and column widths,
// row heights and tab stops by index, under the method names each wrapper spells them with.
template <typename W>
void declarePlainGridMembers(TMClassBuilder<W> &c, const char *getRowHeight, const char *setRowHeight,
                             const char *getTabStop, const char *setTabStop)
{
    c.property("ColCount", [](W &w) { return w.GridRef().ColCount(); }, [](W &w, int v) { w.GridRef().SetColCount(v); })
        .property("RowCount", [](W &w) { return w.GridRef().RowCount(); },
                  [](W &w, int v) { w.GridRef().SetRowCount(v); })
        .property("DefaultColWidth", [](W &w) { return w.GridRef().DefaultColWidth(); },
                  [](W &w, int v) { w.GridRef().SetDefaultColWidth(v); })
        .property("DefaultDrawing", [](W &w) { return w.GridRef().DefaultDrawing(); },
                  [](W &w, bool v) { w.GridRef().SetDefaultDrawing(v); })
        .method("GetColWidth", [](W &w, const TMArgs &a) {
            checkCol(w.GridRef(), a.Int(1));
            return w.GridRef().ColWidths(a.Int(1));
        })
        .method("SetColWidth", [](W &w, const TMArgs &a) {
            checkCol(w.GridRef(), a.Int(1));
            w.GridRef().SetColWidths(a.Int(1), a.Int(2));
        })
        .method(getRowHeight, [](W &w, const TMArgs &a) {
            checkRow(w.GridRef(), a.Int(1));
            return w.GridRef().RowHeights(a.Int(1));
        })
        .method(setRowHeight, [](W &w, const TMArgs &a) {
            checkRow(w.GridRef(), a.Int(1));
            w.GridRef().SetRowHeights(a.Int(1), a.Int(2));
        })
        .method(getTabStop, [](W &w, const TMArgs &a) {
            checkCol(w.GridRef(), a.Int(1));
            return w.GridRef().TabStops(a.Int(1));
        })
        .method(setTabStop, [](W &w, const TMArgs &a) {
            checkCol(w.GridRef(), a.Int(1));
            w.GridRef().SetTabStops(a.Int(1), a.Bool(2));
        });
    declareCellMethods(c);
}

} // namespace gridsupport
