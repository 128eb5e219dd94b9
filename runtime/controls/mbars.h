#pragma once
// TMScrollBar, TMTrackBar and TMProgressBar: the wrappers of a scroll bar and a track bar
// (vcl::ScrollBar, vcl::TrackBar) and of a progress bar (QProgressBar). Each follows the pattern
// of TMButton: its control is owned by the wrapper, parented to a window owner, tagged with the
// wrapper.

#include "runtime/controls/mcontrol.h"
#include "runtime/controls/viewtypes.h"

#include "platform/vcl/bars.h"

#include <QProgressBar>

class TMScrollBar : public TMWinControl {
    KORVEL_WRAPPER(TMScrollBar, TMWinControl)
public:
    explicit TMScrollBar(QObject *owner);

    vcl::ScrollBar &BarRef() const { return WrappedRef<vcl::ScrollBar>(); }
    void BindEvents() override;
};

class TMTrackBar : public TMWinControl {
    KORVEL_WRAPPER(TMTrackBar, TMWinControl)
public:
    explicit TMTrackBar(QObject *owner);

    vcl::TrackBar &BarRef() const { return WrappedRef<vcl::TrackBar>(); }
    void BindEvents() override;
};

class TMProgressBar : public TMWinControl {
    KORVEL_WRAPPER(TMProgressBar, TMWinControl)
public:
    explicit TMProgressBar(QObject *owner);

    QProgressBar &BarRef() const { return WrappedRef<QProgressBar>(); }
    // The amount "StepIt" advances by.
    int Step = 10;
    // Advances by delta, within Min..Max; a step past Max starts again from Min when `wrap`, as the
    // classic bar's own step does.
    void StepBy(int delta, bool wrap);
};
