#include "platform/vcl/vclpanel.h"

#include "platform/vcl/controlloading.h"
#include "platform/vcl/vclcolors.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>

namespace vcl {

namespace vclpanel_p {
namespace {

// A rectangle's edges, `topLeft` on the top and left and `bottomRight` on the others, one pixel
// wide, inside `rect`.
void frameOnce(QPainter &painter, const QRect &rect, const QColor &topLeft, const QColor &bottomRight)
{
    painter.setPen(topLeft);
    painter.drawLine(rect.left(), rect.bottom(), rect.left(), rect.top());
    painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    painter.setPen(bottomRight);
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    painter.drawLine(rect.right(), rect.bottom(), rect.left(), rect.bottom());
}

} // namespace
} // namespace vclpanel_p

void drawBevelCut(QPainter &painter, QRect &rect, BevelCut cut, int width, const QPalette &palette)
{
    if (cut == BevelCut::None)
        return;
    const QColor light = ColorToQColor(clBtnHighlight, palette);
    const QColor shadow = ColorToQColor(clBtnShadow, palette);
    const QColor face = palette.color(QPalette::Window);
    for (int i = 0; i < width && rect.width() > 0 && rect.height() > 0; ++i) {
        switch (cut) {
        case BevelCut::Raised: vclpanel_p::frameOnce(painter, rect, light, shadow); break;
        case BevelCut::Lowered: vclpanel_p::frameOnce(painter, rect, shadow, light); break;
        default: vclpanel_p::frameOnce(painter, rect, face, face); break;
        }
        rect.adjust(1, 1, -1, -1);
    }
}

// ---- Panel ----------------------------------------------------------------------------------------

Panel::Panel(QWidget *parent) : QWidget(parent)
{
    updateMargins();
}

void Panel::setText(const QString &text)
{
    FText = text;
    update();
}

void Panel::setAlignment(HAlign value)
{
    FAlignment = value;
    update();
}

void Panel::setBevelInner(BevelCut value)
{
    FBevelInner = value;
    updateMargins();
}

void Panel::setBevelOuter(BevelCut value)
{
    FBevelOuter = value;
    updateMargins();
}

void Panel::setBevelWidth(int value)
{
    FBevelWidth = qMax(1, value);
    updateMargins();
}

void Panel::setBorderWidth(int value)
{
    FBorderWidth = qMax(0, value);
    updateMargins();
}

void Panel::setSingleBorder(bool value)
{
    FSingleBorder = value;
    updateMargins();
}

void Panel::updateMargins()
{
    // Children aligned in the panel stay inside its border and both bevels.
    int margin = FBorderWidth + (FSingleBorder ? 1 : 0);
    margin += FBevelOuter != BevelCut::None ? FBevelWidth : 0;
    margin += FBevelInner != BevelCut::None ? FBevelWidth : 0;
    setContentsMargins(margin, margin, margin, margin);
    update();
}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect area = rect();
    const QColor face = palette().color(backgroundRole());
    painter.fillRect(area, face);
    if (FSingleBorder) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        area.adjust(1, 1, -1, -1);
    }
    drawBevelCut(painter, area, FBevelOuter, FBevelWidth, palette());
    area.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    drawBevelCut(painter, area, FBevelInner, FBevelWidth, palette());
    if (FText.isEmpty())
        return;
    int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
    switch (FAlignment) {
    case HAlign::Left: flags |= Qt::AlignLeft; break;
    case HAlign::Right: flags |= Qt::AlignRight; break;
    case HAlign::Center: flags |= Qt::AlignHCenter; break;
    }
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(area.adjusted(2, 0, -2, 0), flags, FText);
}

// ---- Bevel ----------------------------------------------------------------------------------------

Bevel::Bevel(QWidget *parent) : QWidget(parent)
{
    resize(50, 50);
}

void Bevel::setShape(Shape value)
{
    FShape = value;
    update();
}

void Bevel::setRaised(bool value)
{
    FRaised = value;
    update();
}

void Bevel::paintEvent(QPaintEvent *)
{
    if (FShape == Shape::Spacer)
        return;
    QPainter painter(this);
    const QColor shadow = ColorToQColor(clBtnShadow, palette());
    const QColor light = ColorToQColor(clBtnHighlight, palette());
    const QColor first = FRaised ? light : shadow;
    const QColor second = FRaised ? shadow : light;
    const int w = width();
    const int h = height();
    const auto line = [&painter](const QColor &color, int x1, int y1, int x2, int y2) {
        painter.setPen(color);
        painter.drawLine(x1, y1, x2, y2);
    };
    switch (FShape) {
    case Shape::Box:
        vclpanel_p::frameOnce(painter, QRect(0, 0, w, h), first, second);
        break;
    case Shape::Frame:
        // Two boxes one pixel apart, the inner one in the opposite colours: an etched frame.
        vclpanel_p::frameOnce(painter, QRect(1, 1, w - 1, h - 1), second, second);
        vclpanel_p::frameOnce(painter, QRect(0, 0, w - 1, h - 1), first, first);
        break;
    case Shape::TopLine:
        line(first, 0, 0, w, 0);
        line(second, 0, 1, w, 1);
        break;
    case Shape::BottomLine:
        line(first, 0, h - 2, w, h - 2);
        line(second, 0, h - 1, w, h - 1);
        break;
    case Shape::LeftLine:
        line(first, 0, 0, 0, h);
        line(second, 1, 0, 1, h);
        break;
    case Shape::RightLine:
        line(first, w - 2, 0, w - 2, h);
        line(second, w - 1, 0, w - 1, h);
        break;
    case Shape::Spacer:
        break;
    }
}

// ---- RadioGroup -----------------------------------------------------------------------------------

RadioGroup::RadioGroup(QWidget *parent) : QGroupBox(parent)
{
    resize(185, 105);
}

void RadioGroup::setItems(const QStringList &items)
{
    // An index set while loading, before the items, is the one to check once they are here.
    const bool pending = FItemIndex >= FItems.size() && IsControlLoading(this);
    const QString checked = FItemIndex >= 0 && FItemIndex < FItems.size() ? FItems.at(FItemIndex) : QString();
    FItems = items;
    FUpdating = true;
    while (FButtons.size() > items.size())
        delete FButtons.takeLast().data();
    while (FButtons.size() < items.size()) {
        auto *button = new QRadioButton(this);
        const int index = int(FButtons.size());
        connect(button, &QRadioButton::clicked, this, [this, index] {
            if (FUpdating || index == FItemIndex)
                return;
            FItemIndex = index;
            Q_EMIT itemClicked(index);
        });
        button->show();
        FButtons.append(button);
    }
    for (int i = 0; i < items.size(); ++i) {
        FButtons.at(i)->setText(items.at(i));
        FButtons.at(i)->setEnabled(isEnabled());
    }
    FUpdating = false;
    // The checked item keeps its place only while it is the same entry.
    if (!pending && (FItemIndex >= items.size() || (FItemIndex >= 0 && items.at(FItemIndex) != checked)))
        FItemIndex = -1;
    setItemIndex(FItemIndex);
    arrangeButtons();
}

void RadioGroup::setColumns(int value)
{
    FColumns = qBound(1, value, 16);
    arrangeButtons();
}

void RadioGroup::setItemIndex(int index)
{
    // Past the items it stays pending while the group is loading (its items may follow).
    if (index < -1 || (index >= FButtons.size() && !IsControlLoading(this)))
        index = -1;
    FItemIndex = index;
    FUpdating = true;
    for (int i = 0; i < FButtons.size(); ++i) {
        // Exclusive buttons never uncheck themselves; the group clears them all first.
        FButtons.at(i)->setAutoExclusive(false);
        FButtons.at(i)->setChecked(i == index);
        FButtons.at(i)->setAutoExclusive(true);
    }
    FUpdating = false;
}

QRadioButton *RadioGroup::button(int index) const
{
    return index >= 0 && index < FButtons.size() ? FButtons.at(index).data() : nullptr;
}

void RadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    arrangeButtons();
}

void RadioGroup::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        arrangeButtons();
    QGroupBox::changeEvent(event);
}

void RadioGroup::arrangeButtons()
{
    if (FButtons.isEmpty())
        return;
    // Column by column, top to bottom, each cell the same size, below the caption.
    const int count = int(FButtons.size());
    const int rows = (count + FColumns - 1) / FColumns;
    const int top = QFontMetrics(font()).height() + 2;
    const int cellWidth = qMax(0, (width() - 10) / FColumns);
    const int cellHeight = qMax(0, (height() - top - 4) / rows);
    for (int i = 0; i < count; ++i) {
        const int column = i / rows;
        const int row = i % rows;
        FButtons.at(i)->setGeometry(8 + column * cellWidth, top + row * cellHeight, qMax(0, cellWidth - 4),
                                    cellHeight);
    }
}

} // namespace vcl
