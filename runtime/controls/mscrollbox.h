#pragma once
// The scroll box and the scroll bars of a form or scroll box.
//
//   ControlScrollBarObject  the state of one such scroll bar, on the real bar when there is one.
//   TMControlScrollBar      the wrapper of one scroll bar of a form or scroll box.
//   ScrollBoxClient         what a scroll box's bars follow: how far its controls reach.
//   TMScrollBox             the wrapper of a scroll box (QScrollArea).
//
// GUI thread only.

#include "runtime/controls/mcontrol.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

KORVEL_ENUM(TScrollBarStyle, ssRegular, ssFlat, ssHotTrack)

// ---- Scroll bars ------------------------------------------------------------------------------

// The state of one scroll bar of a form or a scroll box; the real bar when the box has one.
class ControlScrollBarObject : public QObject {
public:
    ControlScrollBarObject(QObject *owner, QScrollBar *bar);
    QScrollBar *bar() const { return FBar.data(); }

    int ButtonSize = 0;
    int Color = -16777201; // clBtnFace
    quint16 Increment = 8;
    quint16 Margin = 0;
    int Size = 0;
    bool Smooth = false;
    TScrollBarStyle Style = ssRegular;
    int ThumbSize = 0;
    bool Tracking = false;

    int position() const;
    void setPosition(int value);
    int range() const;
    // Also marks the bar: a range the server set scales with its form.
    void setRange(int value);
    // The range last set (what a box that does not scroll by itself scrolls over).
    int rangeSet() const { return FRange; }
    // Told when a range is set; a bar without it takes the range itself.
    std::function<void()> OnRangeSet;
    bool RangeScaled = false;
    bool visible() const;
    void setVisible(bool value);
    bool shownNow() const;

private:
    QPointer<QScrollBar> FBar;
    int FPosition = 0;
    int FRange = 0;
    bool FVisible = true;
};

class TMControlScrollBar : public TMComponent {
    KORVEL_WRAPPER(TMControlScrollBar, TMComponent)
public:
    explicit TMControlScrollBar(QObject *owner);
    ControlScrollBarObject *Bar() const { return Wrapped<ControlScrollBarObject>(); }
    void Attach(ControlScrollBarObject *bar);
};

// ---- Scroll box -------------------------------------------------------------------------------

// The client area of a scroll box holds the controls put on the box. With AutoScroll it is as
// large as they reach (controls aligned to an edge left out, each bar's Margin added), otherwise
// as large as the bars' Range says; the box shows a bar where the area is larger than the box and
// that bar is Visible.
class ScrollBoxClient : public QObject {
public:
    ScrollBoxClient(QScrollArea *box, ControlScrollBarObject *horz, ControlScrollBarObject *vert);
    bool autoScroll() const { return FAutoScroll; }
    void setAutoScroll(bool value);
    // The size the client area needs; the box shows it from (0, 0) until scrolled.
    QSize extent() const;
    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *FBox;
    QPointer<ControlScrollBarObject> FHorz;
    QPointer<ControlScrollBarObject> FVert;
    bool FAutoScroll = true;
};

class TMScrollBox : public TMWinControl {
    KORVEL_WRAPPER(TMScrollBox, TMWinControl)
public:
    explicit TMScrollBox(QObject *owner);
    QScrollArea *Box() const { return Wrapped<QScrollArea>(); }
    QScrollArea &BoxRef() const { return WrappedRef<QScrollArea>(); }
    void BindEvents() override;
    QWidget *ChildHost() const override;

    TMControlScrollBar *HorzScrollBar() const { return FHorzScrollBar.data(); }
    TMControlScrollBar *VertScrollBar() const { return FVertScrollBar.data(); }
    ScrollBoxClient *Client() const { return FClient.data(); }

private:
    QPointer<ScrollBoxClient> FClient;
    QPointer<TMControlScrollBar> FHorzScrollBar;
    QPointer<TMControlScrollBar> FVertScrollBar;
    ControlScrollBarObject *FHorzBar = nullptr;
    ControlScrollBarObject *FVertBar = nullptr;
};
