#pragma once
// TMRxDrawGrid: the wrapper of the plain draw grid, whose cells the server draws itself (from
// OnDrawCell, on the grid's canvas) and whose fixed cells may act as buttons.

#include "runtime/controls/gridsupport.h"

#include "platform/vcl/drawgrid.h"

class TMRxDrawGrid : public TMWinControl {
    KORVEL_WRAPPER(TMRxDrawGrid, TMWinControl)
public:
    explicit TMRxDrawGrid(QObject *owner);

    vcl::TDrawGrid *Grid() const { return Wrapped<vcl::TDrawGrid>(); }
    vcl::TDrawGrid &GridRef() const { return WrappedRef<vcl::TDrawGrid>(); }
    TMCanvas *Canvas() const { return FCanvas; }

    void BindEvents() override;

private:
    TMCanvas *FCanvas = nullptr;
    CanvasObject *FCanvasObject = nullptr;
};
