#pragma once
// TMStringGrid: the wrapper of the string grid (a text and an integer object per cell). It has no
// update state: its events are sent whenever the server listens.

#include "runtime/controls/gridsupport.h"

#include "platform/vcl/stringgrid.h"

class TMStringGrid : public TMWinControl {
    KORVEL_WRAPPER(TMStringGrid, TMWinControl)
public:
    explicit TMStringGrid(QObject *owner);

    vcl::TStringGrid *Grid() const { return Wrapped<vcl::TStringGrid>(); }
    vcl::TStringGrid &GridRef() const { return WrappedRef<vcl::TStringGrid>(); }
    TMCanvas *Canvas() const { return FCanvas; }

    void BindEvents() override;

private:
    TMCanvas *FCanvas = nullptr;
    CanvasObject *FCanvasObject = nullptr;
};
