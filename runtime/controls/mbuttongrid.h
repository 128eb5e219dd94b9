#pragma once
// The button grid's wrappers: TMButtonGrid drives the grid (its rows, colours, sorting and
// searches are methods), TMGridColumns stands for its column collection and TMGridColumn for one
// column the server made through the collection (with a server peer of its own).
//
// The grid's own key handling stays in place when the wrapper forwards the key events: the
// server sees every key first and may swallow it; keys it leaves reach the grid, whose row keys
// (Down on the last row, Insert, Delete) then act.

#include "runtime/controls/gridsupport.h"
#include "runtime/controls/mcontrol.h"

#include "runtime/objects/canvas.h"
#include "runtime/objects/elementwrapper.h"

#include "platform/vcl/buttongrid.h"

class TMGridColumns;

class TMButtonGrid : public TMWinControl {
    KORVEL_WRAPPER(TMButtonGrid, TMWinControl)
public:
    explicit TMButtonGrid(QObject *owner);

    vcl::TButtonGrid *Grid() const { return Wrapped<vcl::TButtonGrid>(); }
    vcl::TButtonGrid &GridRef() const { return WrappedRef<vcl::TButtonGrid>(); }
    TMGridColumns *Columns() const { return FColumns; }
    TMCanvas *Canvas() const { return FCanvas; }

    void BindEvents() override;
    bool IsUpdating() const override;

    int Color() const;
    void SetColor(int value);
    bool FixedButtons() const;
    void SetFixedButtons(bool value);
    // Kept by the wrapper only: the grid draws its typed cells either way.
    bool DefaultDrawing = true;

    // The grid's text on the clipboard (nothing when it is empty).
    void CopyToClipboard();
    // Every column goes; the wrappers of columns the server made go with them (telling the server).
    void ClearColumns();

private:
    TMGridColumns *FColumns = nullptr;
    TMCanvas *FCanvas = nullptr;
    CanvasObject *FCanvasObject = nullptr;
    bool FFixedButtons = false;
};

// Columns have no deletion event: a bound wrapper leaves its column to the grid when it goes (the
// grid is going, or is dropping the column itself); a wrapper the server closed takes its column
// out of the grid.
struct TMGridColumnTraits {
    static void free(vcl::TGridColumn *column) { delete column; }
    static constexpr bool hasDeletionEvent = false;
};

class TMGridColumn : public TMElementWrapper<vcl::TGridColumn, TMGridColumnTraits> {
    KORVEL_WRAPPER(TMGridColumn, TMElementWrapper<vcl::TGridColumn, TMGridColumnTraits>)
public:
    TMGridColumn(TMComponent *collection, vcl::TGridColumn *column);

    vcl::TGridColumn &ColumnRef() const;
    // Copies another column wrapper's column.
    void Assign(TMComponent *source) override;
};

class TMGridColumns : public TMComponent {
    KORVEL_WRAPPER(TMGridColumns, TMComponent)
public:
    // Made by its grid wrapper only: the class cannot be created by name.
    TMGridColumns(TMComponent *owner, vcl::TGridColumns *columns);

    vcl::TGridColumns &ColumnsRef() const { return WrappedRef<vcl::TGridColumns>(); }
    int Count() const;
    // A new column at `index` (the end for -1) with a wrapper bound to the server's peer `oref`.
    TMGridColumn *AddColumn(int index, const QString &oref);
    // Copies another collection wrapper's columns.
    void Assign(TMComponent *source) override;
};

// Registers the grid wrappers (button grid, columns, locator, string and draw grid).
void registerGridWrappers();
