#include "platform/vcl/splitter.h"

#include "platform/vcl/vclcolors.h"
#include "platform/vcl/vcllayout.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

namespace vcl {

Splitter::Splitter(QWidget *parent) : QWidget(parent)
{
    resize(3, 100);
    updateCursor();
}

void Splitter::setBeveled(bool value)
{
    FBeveled = value;
    update();
}

bool Splitter::horizontal() const
{
    const Align align = alignOf(this);
    return align == Align::Left || align == Align::Right;
}

void Splitter::updateCursor()
{
    const Align align = alignOf(this);
    if (align == Align::Top || align == Align::Bottom)
        setCursor(Qt::SplitVCursor);
    else
        setCursor(Qt::SplitHCursor);
}

QWidget *Splitter::findControl() const
{
    QWidget *parent = parentWidget();
    if (!parent)
        return nullptr;
    QPoint probe = pos();
    switch (alignOf(this)) {
    case Align::Left: probe.rx() -= 1; break;
    case Align::Right: probe.rx() += width(); break;
    case Align::Top: probe.ry() -= 1; break;
    case Align::Bottom: probe.ry() += height(); break;
    default: return nullptr;
    }
    for (QObject *object : parent->children()) {
        auto *control = qobject_cast<QWidget *>(object);
        if (!control || control == this || control->isWindow() || control->isHidden() || !control->isEnabled())
            continue;
        QRect r = control->geometry();
        // A neighbour squeezed to nothing is still found on its edge.
        if (r.width() == 0)
            r.adjust(horizontal() && alignOf(this) == Align::Left ? -1 : 0, 0,
                     horizontal() && alignOf(this) == Align::Right ? 1 : 0, 0);
        if (r.height() == 0)
            r.adjust(0, !horizontal() && alignOf(this) == Align::Top ? -1 : 0, 0,
                     !horizontal() && alignOf(this) == Align::Bottom ? 1 : 0);
        if (r.contains(probe))
            return control;
    }
    return nullptr;
}

bool Splitter::startSizing()
{
    FControl = findControl();
    if (!FControl)
        return false;
    QWidget *parent = parentWidget();
    const bool sideways = horizontal();
    // The room: the parent's client extent less MinSize and every control aligned on this axis,
    // the neighbour's own size given back.
    FMaxSize = (sideways ? parent->contentsRect().width() : parent->contentsRect().height()) - FMinSize;
    for (QObject *object : parent->children()) {
        auto *control = qobject_cast<QWidget *>(object);
        if (!control || control->isWindow() || control->isHidden())
            continue;
        const Align align = alignOf(control);
        if (sideways && (align == Align::Left || align == Align::Right))
            FMaxSize -= control->width();
        else if (!sideways && (align == Align::Top || align == Align::Bottom))
            FMaxSize -= control->height();
    }
    FOldSize = sideways ? FControl->width() : FControl->height();
    FMaxSize += FOldSize;
    FNewSize = FOldSize;
    FSizing = true;
    return true;
}

int Splitter::sizeFor(int delta) const
{
    // Dragging toward the neighbour makes it smaller on the left and top, larger on the others.
    const Align align = alignOf(this);
    const int split = (align == Align::Right || align == Align::Bottom) ? -delta : delta;
    int size = FOldSize + split;
    if (size < FMinSize)
        size = FMinSize;
    else if (size > FMaxSize)
        size = FMaxSize;
    return size;
}

void Splitter::proposeSize(int newSize)
{
    bool accept = true;
    if (canResize)
        accept = canResize(newSize);
    if (!accept)
        return;
    FNewSize = newSize;
    if (FResizeStyle == ResizeStyle::Update)
        updateControlSize();
    else
        showLine(FResizeStyle != ResizeStyle::None);
}

void Splitter::updateControlSize()
{
    QWidget *control = FControl.data();
    if (!control || FNewSize == FOldSize)
        return;
    const QRect r = control->geometry();
    switch (alignOf(this)) {
    case Align::Left: setBounds(control, QRect(r.x(), r.y(), FNewSize, r.height())); break;
    case Align::Top: setBounds(control, QRect(r.x(), r.y(), r.width(), FNewSize)); break;
    case Align::Right: setBounds(control, QRect(r.right() + 1 - FNewSize, r.y(), FNewSize, r.height())); break;
    case Align::Bottom: setBounds(control, QRect(r.x(), r.bottom() + 1 - FNewSize, r.width(), FNewSize)); break;
    default: return;
    }
    FOldSize = FNewSize;
    if (moved)
        moved();
}

void Splitter::stopSizing()
{
    showLine(false);
    FSizing = false;
    FControl.clear();
}

void Splitter::showLine(bool show)
{
    QWidget *parent = parentWidget();
    if (!show || !parent || !FControl) {
        if (FLine)
            FLine->hide();
        return;
    }
    if (!FLine)
        FLine = new QRubberBand(QRubberBand::Line, parent);
    // Where the splitter would stand with the proposed size.
    const int shift = FNewSize - FOldSize;
    QRect r = geometry();
    switch (alignOf(this)) {
    case Align::Left: r.translate(shift, 0); break;
    case Align::Right: r.translate(-shift, 0); break;
    case Align::Top: r.translate(0, shift); break;
    case Align::Bottom: r.translate(0, -shift); break;
    default: break;
    }
    FLine->setGeometry(r);
    FLine->show();
    FLine->raise();
}

bool Splitter::dragBy(int delta)
{
    if (!startSizing())
        return false;
    const int before = FOldSize;
    proposeSize(sizeFor(delta));
    updateControlSize();
    const bool changed = FControl && FOldSize != before;
    stopSizing();
    return changed;
}

void Splitter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !startSizing()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = mapToParent(event->position().toPoint());
    FDownPos = horizontal() ? at.x() : at.y();
}

void Splitter::mouseMoveEvent(QMouseEvent *event)
{
    if (!FSizing) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint at = mapToParent(event->position().toPoint());
    const int size = sizeFor((horizontal() ? at.x() : at.y()) - FDownPos);
    if (size != FNewSize)
        proposeSize(size);
}

void Splitter::mouseReleaseEvent(QMouseEvent *event)
{
    if (!FSizing || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    updateControlSize();
    stopSizing();
}

bool Splitter::event(QEvent *event)
{
    // The layout keeps the alignment on the widget: the cursor follows it.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
        updateCursor();
    return QWidget::event(event);
}

void Splitter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor face = palette().color(backgroundRole());
    painter.fillRect(rect(), face);
    if (FBeveled) {
        QRect r = rect();
        r = horizontal() ? r.adjusted(1, -2, -1, 2) : r.adjusted(-2, 1, 2, -1);
        painter.setPen(ColorToQColor(clBtnHighlight, palette()));
        painter.drawRect(r.translated(1, 1).adjusted(0, 0, -1, -1));
        painter.setPen(ColorToQColor(clBtnShadow, palette()));
        painter.drawRect(r.translated(-1, -1).adjusted(0, 0, -1, -1));
    }
    if (paintHook)
        paintHook(painter);
}

} // namespace vcl
