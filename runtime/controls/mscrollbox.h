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
    // Told when a range, margin or visibility is set; a bar without it takes a range itself.
    std::function<void()> OnChanged;
    void setMargin(quint16 value);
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

// The client area of a scroll box holds the controls put on the box; the box shows it from its
// origin until scrolled. How far it scrolls (the extent): with AutoScroll as far as the controls
// reach that keep their place from the left or top edge (aligned controls and those anchored to
// the right or bottom edge follow the box instead), each bar's Margin added; otherwise as far as
// the bars' Range says. A bar shows where the extent is larger than what the box shows and that
// bar is Visible.
//
// Aligned and anchored controls follow the visible client size, never the extent: the area's
// contents rectangle is what the box shows, and the area reaches further only to be scrolled.
// They follow the box when it is resized; a bar coming or going leaves them where they are, so
// that what the controls reach, the bars and the anchored places never chase each other.
//
// The area follows the box at once, also while it is hidden (Qt tells no hidden widget that it
// was resized): whatever places the controls brings it up to date first.
class ScrollBoxClient : public QObject {
public:
    ScrollBoxClient(QScrollArea *box, ControlScrollBarObject *horz, ControlScrollBarObject *vert);
    ~ScrollBoxClient() override;
    bool autoScroll() const { return FAutoScroll; }
    void setAutoScroll(bool value);
    // How far the client area scrolls.
    QSize extent() const;
    // What the box shows of the client area with the bars that the extent needs.
    QSize visibleSize() const { return FVisible; }
    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Bars {
        bool horz = false;
        bool vert = false;
        bool operator==(const Bars &) const = default;
    };
    Bars barsFor(const QSize &inner, const QSize &extent) const;
    QSize visibleFor(const QSize &inner, Bars bars) const;
    // Sizes the area for `visible`, which its aligned and anchored controls follow.
    void place(const QSize &visible, const QSize &extent);

    QPointer<QScrollArea> FBox;
    QPointer<QWidget> FArea;
    QPointer<ControlScrollBarObject> FHorz;
    QPointer<ControlScrollBarObject> FVert;
    bool FAutoScroll = true;
    bool FUpdating = false;
    QSize FInner{-1, -1};
    QSize FVisible;
    Bars FBars;
};

class TMScrollBox : public TMWinControl {
    KORVEL_WRAPPER(TMScrollBox, TMWinControl)
public:
    explicit TMScrollBox(QObject *owner);
    QScrollArea *Box() const { return Wrapped<QScrollArea>(); }
    QScrollArea &BoxRef() const { return WrappedRef<QScrollArea>(); }
    void BindEvents() override;
    QWidget *ChildHost() const override;
    // What the box shows of its client area: inside its frame, without the bars showing.
    int ClientWidth() const override;
    int ClientHeight() const override;

    TMControlScrollBar *HorzScrollBar() const { return FHorzScrollBar.data(); }
    TMControlScrollBar *VertScrollBar() const { return FVertScrollBar.data(); }
    ScrollBoxClient *Client() const { return FClient.data(); }

private:
    QSize visibleClientSize() const;

    QPointer<ScrollBoxClient> FClient;
    QPointer<TMControlScrollBar> FHorzScrollBar;
    QPointer<TMControlScrollBar> FVertScrollBar;
    ControlScrollBarObject *FHorzBar = nullptr;
    ControlScrollBarObject *FVertBar = nullptr;
};
