#include "platform/vcl/bars.h"

#include "core/errors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

namespace vcl {

// ---- ScrollBar ----------------------------------------------------------------------------------

ScrollBar::ScrollBar(QWidget *parent) : QScrollBar(Qt::Horizontal, parent)
{
    applyRange();
    QObject::connect(this, &QAbstractSlider::actionTriggered, this, [this](int a) { action(a); });
    QObject::connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        scrolled(ScrollCode::Position, sliderPosition());
        scrolled(ScrollCode::EndScroll, value());
        FActed = false;
    });
}

void ScrollBar::applyRange()
{
    FApplying = true;
    const int top = std::max(FMin, FMax - std::max(FPageSize - 1, 0));
    setRange(FMin, top);
    setPageStep(std::max(1, FPageSize > 0 ? FPageSize : FLargeChange));
    setSingleStep(std::max(1, FSmallChange));
    FApplying = false;
}

void ScrollBar::setPosition(int value)
{
    setValue(value);
}

void ScrollBar::setMin(int value)
{
    FMin = value;
    FMax = std::max(FMax, FMin);
    applyRange();
}

void ScrollBar::setMax(int value)
{
    FMax = value;
    FMin = std::min(FMin, FMax);
    applyRange();
}

void ScrollBar::setPageSize(int value)
{
    FPageSize = std::clamp(value, 0, std::max(0, FMax - FMin + 1));
    applyRange();
}

void ScrollBar::setParams(int position, int min, int max)
{
    if (min > max)
        throw KorvelError(QStringLiteral("Scroll bar property out of range"));
    FMin = min;
    FMax = max;
    applyRange();
    setValue(position);
}

void ScrollBar::action(int a)
{
    ScrollCode code;
    int proposed = sliderPosition();
    const int base = value();
    switch (a) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = ScrollCode::LineDown;
        proposed = base + FSmallChange;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = ScrollCode::LineUp;
        proposed = base - FSmallChange;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = ScrollCode::PageDown;
        proposed = base + FLargeChange;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = ScrollCode::PageUp;
        proposed = base - FLargeChange;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = ScrollCode::Top;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = ScrollCode::Bottom;
        break;
    case QAbstractSlider::SliderMove:
        code = ScrollCode::Track;
        break;
    default:
        return;
    }
    FActed = true;
    proposed = std::clamp(proposed, minimum(), maximum());
    int position = proposed;
    if (onScroll)
        onScroll(code, position);
    setSliderPosition(std::clamp(position, minimum(), maximum()));
}

void ScrollBar::scrolled(ScrollCode code, int proposed)
{
    int position = proposed;
    if (onScroll)
        onScroll(code, position);
    if (position != value())
        setValue(position);
}

void ScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    const bool acted = FActed && !isSliderDown();
    QScrollBar::mouseReleaseEvent(event);
    if (acted) {
        FActed = false;
        scrolled(ScrollCode::EndScroll, value());
    }
}

void ScrollBar::keyReleaseEvent(QKeyEvent *event)
{
    QScrollBar::keyReleaseEvent(event);
    if (FActed && !event->isAutoRepeat()) {
        FActed = false;
        scrolled(ScrollCode::EndScroll, value());
    }
}

// ---- TrackBar -----------------------------------------------------------------------------------

TrackBar::TrackBar(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, 10);
    setPageStep(2);
    applyTicks();
}

void TrackBar::applyTicks()
{
    if (FTickStyle != TickStyle::Auto) {
        // Manual ticks are drawn by us; none are none.
        setTickPosition(QSlider::NoTicks);
    } else {
        switch (FTickMarks) {
        case TickMark::BottomRight: setTickPosition(QSlider::TicksBelow); break;
        case TickMark::TopLeft: setTickPosition(QSlider::TicksAbove); break;
        case TickMark::Both: setTickPosition(QSlider::TicksBothSides); break;
        }
    }
    setTickInterval(std::max(1, FFrequency));
    update();
}

void TrackBar::setFrequency(int value)
{
    FFrequency = value;
    applyTicks();
}

void TrackBar::setTickMarks(TickMark value)
{
    FTickMarks = value;
    applyTicks();
}

void TrackBar::setTickStyle(TickStyle value)
{
    FTickStyle = value;
    applyTicks();
}

void TrackBar::setSelStart(int value)
{
    FSelStart = value;
    update();
}

void TrackBar::setSelEnd(int value)
{
    FSelEnd = value;
    update();
}

void TrackBar::setThumbLength(int value)
{
    FThumbLength = std::max(1, value);
    update();
}

void TrackBar::setSliderVisible(bool value)
{
    FSliderVisible = value;
    update();
}

void TrackBar::setTick(int value)
{
    if (!FTicks.contains(value))
        FTicks.append(value);
    update();
}

int TrackBar::pixelOf(int value) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    if (orientation() == Qt::Horizontal) {
        const int span = groove.width() - handle.width();
        return groove.left() + handle.width() / 2
               + QStyle::sliderPositionFromValue(minimum(), maximum(), value, std::max(0, span));
    }
    const int span = groove.height() - handle.height();
    return groove.top() + handle.height() / 2
           + QStyle::sliderPositionFromValue(minimum(), maximum(), value, std::max(0, span), true);
}

void TrackBar::paintEvent(QPaintEvent *event)
{
    if (FSliderVisible) {
        QSlider::paintEvent(event);
    } else {
        // The channel and ticks without the thumb.
        QPainter painter(this);
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
        style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    }
    QPainter painter(this);
    const bool horizontal = orientation() == Qt::Horizontal;
    if (FSelEnd > FSelStart) {
        // Along the channel, under the thumb.
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const int a = pixelOf(std::max(FSelStart, minimum()));
        const int b = pixelOf(std::min(FSelEnd, maximum()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        if (horizontal)
            painter.drawRect(QRect(std::min(a, b), groove.center().y() - 1, std::abs(b - a), 3));
        else
            painter.drawRect(QRect(groove.center().x() - 1, std::min(a, b), 3, std::abs(b - a)));
        if (FSliderVisible) {
            // The thumb stays on top of the selection.
            option.subControls = QStyle::SC_SliderHandle;
            style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
        }
    }
    if (FTickStyle == TickStyle::Manual) {
        painter.setPen(palette().color(QPalette::WindowText));
        const bool before = FTickMarks != TickMark::BottomRight;
        const bool after = FTickMarks != TickMark::TopLeft;
        QList<int> ticks = FTicks;
        ticks << minimum() << maximum();
        for (int value : std::as_const(ticks)) {
            if (value < minimum() || value > maximum())
                continue;
            const int p = pixelOf(value);
            if (horizontal) {
                if (before)
                    painter.drawLine(p, 0, p, 3);
                if (after)
                    painter.drawLine(p, height() - 4, p, height() - 1);
            } else {
                if (before)
                    painter.drawLine(0, p, 3, p);
                if (after)
                    painter.drawLine(width() - 4, p, width() - 1, p);
            }
        }
    }
}

} // namespace vcl
