#pragma once
// Scroll bars and track bars in the manner of the classic controls.
//
// ScrollBar reports every scroll action with its classic code before the position moves, and the
// owner may change the position it will move to. Its range is Min..Max with a page (thumb) size:
// the position goes from Min to Max - PageSize + 1. A page click moves by LargeChange, an arrow by
// SmallChange.
//
// TrackBar is a slider with tick marks every Frequency (automatic ticks), at the values set one by
// one (manual ticks) or none, and a selection range drawn along its channel.

#include <QList>
#include <QScrollBar>
#include <QSlider>

#include <functional>

namespace vcl {

// In the order of the classic codes.
enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, Position, Track, Top, Bottom, EndScroll };

class ScrollBar : public QScrollBar {
public:
    explicit ScrollBar(QWidget *parent = nullptr);

    // The position the scroll moves to comes in and may be changed.
    std::function<void(ScrollCode code, int &position)> onScroll;

    int position() const { return value(); }
    void setPosition(int value);
    int min() const { return FMin; }
    void setMin(int value);
    int max() const { return FMax; }
    void setMax(int value);
    int pageSize() const { return FPageSize; }
    void setPageSize(int value);
    int largeChange() const { return FLargeChange; }
    // Only the step of the next page click; nothing is repainted.
    void setLargeChange(int value) { FLargeChange = value; }
    int smallChange() const { return FSmallChange; }
    void setSmallChange(int value) { FSmallChange = value; }
    // All three at once; raises for min > max.
    void setParams(int position, int min, int max);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void applyRange();
    void action(int action);
    void scrolled(ScrollCode code, int proposed);

    int FMin = 0;
    int FMax = 100;
    int FPageSize = 0;
    int FLargeChange = 1;
    int FSmallChange = 1;
    bool FActed = false;
    bool FApplying = false;
};

enum class TickMark { BottomRight, TopLeft, Both };
enum class TickStyle { None, Auto, Manual };

class TrackBar : public QSlider {
public:
    explicit TrackBar(QWidget *parent = nullptr);

    int frequency() const { return FFrequency; }
    void setFrequency(int value);
    TickMark tickMarks() const { return FTickMarks; }
    void setTickMarks(TickMark value);
    TickStyle tickStyle() const { return FTickStyle; }
    void setTickStyle(TickStyle value);
    int selStart() const { return FSelStart; }
    void setSelStart(int value);
    int selEnd() const { return FSelEnd; }
    void setSelEnd(int value);
    int thumbLength() const { return FThumbLength; }
    void setThumbLength(int value);
    bool sliderVisible() const { return FSliderVisible; }
    void setSliderVisible(bool value);
    // A manual tick at that value.
    void setTick(int value);
    const QList<int> &manualTicks() const { return FTicks; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTicks();
    int pixelOf(int value) const;

    int FFrequency = 1;
    TickMark FTickMarks = TickMark::BottomRight;
    TickStyle FTickStyle = TickStyle::Auto;
    int FSelStart = 0;
    int FSelEnd = 0;
    int FThumbLength = 20;
    bool FSliderVisible = true;
    QList<int> FTicks;
};

} // namespace vcl
