#include "platform/vcl/newlabel.h"

#include "platform/vcl/controlloading.h"
#include "platform/vcl/vclcolors.h"

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>

TNewLabel::TNewLabel(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(0, 0);
}

void TNewLabel::setText(const QString &text)
{
    if (text == FText)
        return;
    FText = text;
    updateShortcut();
    adjustBounds();
    update();
}

void TNewLabel::setAlignment(HAlign value)
{
    FAlignment = value;
    update();
}

void TNewLabel::setLayout(Layout value)
{
    FLayout = value;
    update();
}

void TNewLabel::setAutoSize(bool value)
{
    FAutoSize = value;
    adjustBounds();
}

void TNewLabel::setWordWrap(bool value)
{
    if (value == FWordWrap)
        return;
    FWordWrap = value;
    adjustBounds();
    update();
}

void TNewLabel::setShowAccelChar(bool value)
{
    FShowAccelChar = value;
    updateShortcut();
    adjustBounds();
    update();
}

void TNewLabel::setTransparent(bool value)
{
    FTransparent = value;
    update();
}

void TNewLabel::setFocusControl(QWidget *control)
{
    FFocusControl = control;
}

int TNewLabel::textFlags() const
{
    int flags = Qt::TextExpandTabs;
    if (FWordWrap)
        flags |= Qt::TextWordWrap;
    if (FShowAccelChar)
        flags |= Qt::TextShowMnemonic;
    return flags;
}

QString TNewLabel::shownText(bool measuring) const
{
    // An empty caption (or a lone accelerator mark) still takes one line.
    if (measuring && (FText.isEmpty() || (FShowAccelChar && FText == QLatin1String("&"))))
        return FText + QLatin1Char(' ');
    return FText;
}

QRect TNewLabel::measureText(const QRect &rect) const
{
    const QFontMetrics metrics(font());
    // Unwrapped text is as wide as it needs; wrapped text stays within the given width.
    const QRect bounds(rect.left(), rect.top(), FWordWrap ? qMax(1, rect.width()) : 1 << 20, 1 << 20);
    const QRect used = metrics.boundingRect(bounds, textFlags() | Qt::AlignLeft | Qt::AlignTop, shownText(true));
    return QRect(rect.left(), rect.top(), used.width(), used.height());
}

void TNewLabel::adjustBounds()
{
    if (!FAutoSize || IsControlLoading(this))
        return;
    const QRect measured = measureText(rect());
    HAlign align = FAlignment;
    if (layoutDirection() == Qt::RightToLeft && align != HAlign::Center)
        align = align == HAlign::Left ? HAlign::Right : HAlign::Left;
    int left = x();
    if (align == HAlign::Right)
        left += width() - measured.width();
    setGeometry(left, y(), measured.width(), measured.height());
}

void TNewLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A label of its parent's colour shows the parent through: whatever the parent paints there
    // (a page's or a group's own shade) is the label's colour too.
    if (!FTransparent && !vcl::parentColor(this))
        painter.fillRect(rect(), palette().color(backgroundRole()));
    int flags = textFlags();
    switch (FAlignment) {
    case HAlign::Left: flags |= Qt::AlignLeft; break;
    case HAlign::Right: flags |= Qt::AlignRight; break;
    case HAlign::Center: flags |= Qt::AlignHCenter; break;
    }
    QRect area = rect();
    if (FLayout != Layout::Top) {
        const QRect measured = measureText(area);
        const int spare = area.height() - (measured.top() + measured.height());
        area.translate(0, FLayout == Layout::Bottom ? spare : spare / 2);
    }
    painter.setFont(font());
    const QString text = shownText(false);
    if (isEnabled()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, flags, text);
    } else {
        // Engraved: a highlight one pixel down and right, the shadow on top of it.
        painter.setPen(vcl::ColorToQColor(vcl::clBtnHighlight, palette()));
        painter.drawText(area.translated(1, 1), flags, text);
        painter.setPen(vcl::ColorToQColor(vcl::clBtnShadow, palette()));
        painter.drawText(area, flags, text);
    }
}

void TNewLabel::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
        adjustBounds();
        update();
        break;
    case QEvent::LayoutDirectionChange:
    case QEvent::EnabledChange:
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

bool TNewLabel::event(QEvent *event)
{
    // Loading has ended: the label takes its size now that all its properties are in.
    if (event->type() == QEvent::DynamicPropertyChange && !IsControlLoading(this))
        adjustBounds();
    return QWidget::event(event);
}

void TNewLabel::updateShortcut()
{
    const QKeySequence mnemonic = FShowAccelChar ? QKeySequence::mnemonic(FText) : QKeySequence();
    if (mnemonic.isEmpty()) {
        delete FShortcut;
        FShortcut = nullptr;
        return;
    }
    if (!FShortcut) {
        FShortcut = new QShortcut(this);
        FShortcut->setContext(Qt::WindowShortcut);
        connect(FShortcut, &QShortcut::activated, this, [this] {
            if (FFocusControl && FFocusControl->isEnabled())
                FFocusControl->setFocus(Qt::ShortcutFocusReason);
        });
    }
    FShortcut->setKey(mnemonic);
}
