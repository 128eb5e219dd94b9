#include "platform/vcl/speedbutton.h"

#include "platform/vcl/vclcolors.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>

namespace vcl {

namespace speedbutton_p {
namespace {

// The image greyed for a disabled button: the old style embosses it in the highlight and shadow
// colours, the newer one shows it in the shadow colour only.
QImage disabledImage(const QImage &image, bool oldStyle, const QPalette &palette)
{
    QImage source = image.convertToFormat(QImage::Format_ARGB32);
    const QColor shadow = ColorToQColor(clBtnShadow, palette);
    const QColor light = ColorToQColor(clBtnHighlight, palette);
    QImage out(source.size() + (oldStyle ? QSize(1, 1) : QSize(0, 0)), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb pixel = source.pixel(x, y);
            if (qAlpha(pixel) < 128 || qGray(pixel) > 192)
                continue;
            if (oldStyle)
                out.setPixel(x + 1, y + 1, light.rgba());
            out.setPixel(x, y, shadow.rgba());
        }
    }
    return out;
}

} // namespace
} // namespace speedbutton_p

SpeedButton::SpeedButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(23, 22);
    // Connected before anyone else: a grouped button is down (or up) before its click is reported.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (FGroupIndex != 0)
            setDownState(!FDown);
    });
}

void SpeedButton::setGlyph(const QImage &strip)
{
    FGlyph = strip;
    update();
}

void SpeedButton::setGlyphMask(const QImage &mask)
{
    FGlyphMask = mask;
    update();
}

void SpeedButton::setNumGlyphs(int value)
{
    FNumGlyphs = qBound(1, value, 4);
    update();
}

void SpeedButton::setListImage(const QImage &image)
{
    FListImage = image;
    update();
}

void SpeedButton::setDisplayMode(DisplayMode value)
{
    FDisplayMode = value;
    update();
}

void SpeedButton::setGlyphLayout(Layout value)
{
    FLayout = value;
    update();
}

void SpeedButton::setAlignment(HAlign value)
{
    FAlignment = value;
    update();
}

void SpeedButton::setMargin(int value)
{
    FMargin = qMax(-1, value);
    update();
}

void SpeedButton::setSpacing(int value)
{
    FSpacing = value;
    update();
}

void SpeedButton::setFlat(bool value)
{
    FFlat = value;
    update();
}

void SpeedButton::setNoBorder(bool value)
{
    FNoBorder = value;
    update();
}

void SpeedButton::setShowBorderWhenInactive(bool value)
{
    FShowBorderWhenInactive = value;
    update();
}

void SpeedButton::setOpaque(bool value)
{
    FOpaque = value;
    update();
}

void SpeedButton::setHighlightWhenDown(bool value)
{
    FHighlightWhenDown = value;
    update();
}

void SpeedButton::setOldDisabledStyle(bool value)
{
    FOldDisabledStyle = value;
    update();
}

void SpeedButton::setWordWrap(bool value)
{
    FWordWrap = value;
    update();
}

// ---- Group --------------------------------------------------------------------------------------

QList<SpeedButton *> SpeedButton::groupMembers() const
{
    QList<SpeedButton *> members;
    if (FGroupIndex == 0 || !parentWidget())
        return members;
    for (QObject *object : parentWidget()->children()) {
        auto *other = qobject_cast<SpeedButton *>(object);
        if (other && other != this && other->FGroupIndex == FGroupIndex)
            members.append(other);
    }
    return members;
}

void SpeedButton::setGroupIndex(int value)
{
    FGroupIndex = value;
    if (value == 0)
        FDown = false;
    else if (FDown) {
        for (SpeedButton *other : groupMembers()) {
            other->FDown = false;
            other->update();
        }
    }
    update();
}

void SpeedButton::setAllowAllUp(bool value)
{
    FAllowAllUp = value;
    for (SpeedButton *other : groupMembers())
        other->FAllowAllUp = value;
}

bool SpeedButton::setDownState(bool value)
{
    if (FGroupIndex == 0 && value)
        return false;
    if (value == FDown)
        return true;
    if (FDown && !FAllowAllUp)
        return false;
    FDown = value;
    if (value) {
        for (SpeedButton *other : groupMembers()) {
            if (other->FDown) {
                other->FDown = false;
                other->update();
            }
        }
    }
    update();
    return true;
}

// ---- Drop-down ----------------------------------------------------------------------------------

void SpeedButton::setDropdownMenu(QMenu *menu)
{
    FMenu = menu;
    update();
}

void SpeedButton::setDropdownArrow(bool value)
{
    FDropdownArrow = value;
    update();
}

void SpeedButton::setDropdownArrowWidth(int value)
{
    FDropdownArrowWidth = qMax(0, value);
    update();
}

void SpeedButton::setDropdownAlways(bool value)
{
    FDropdownAlways = value;
    update();
}

void SpeedButton::setDropdownCombo(bool value)
{
    FDropdownCombo = value;
    update();
}

bool SpeedButton::onArrow(const QPoint &pos) const
{
    return isDropdownButton() && FDropdownCombo && pos.x() >= width() - FDropdownArrowWidth;
}

bool SpeedButton::hitButton(const QPoint &pos) const
{
    // A press on the arrow of a combo drop-down, or anywhere on a plain drop-down button, drops the
    // menu and never clicks.
    if (isDropdownButton() && (!FDropdownCombo || onArrow(pos)))
        return false;
    return QAbstractButton::hitButton(pos);
}

void SpeedButton::dropDown()
{
    bool showMenu = true;
    bool removeClicks = true;
    QPointer<SpeedButton> self(this);
    if (dropdownRequested)
        dropdownRequested(showMenu, removeClicks);
    if (!self || !showMenu || !FMenu)
        return;
    const QPoint at = mapToGlobal(QPoint(0, height()));
    FDroppedDown = true;
    update();
    if (this->showMenu)
        this->showMenu(at);
    else
        FMenu->exec(at);
    if (!self)
        return;
    FDroppedDown = false;
    update();
}

void SpeedButton::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && isEnabled() && isDropdownButton() && (!FDropdownCombo || onArrow(pos))) {
        event->accept();
        dropDown();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void SpeedButton::enterEvent(QEnterEvent *event)
{
    FHovered = true;
    update();
    if (mouseEntered)
        mouseEntered();
    QAbstractButton::enterEvent(event);
}

void SpeedButton::leaveEvent(QEvent *event)
{
    FHovered = false;
    update();
    if (mouseLeft)
        mouseLeft();
    QAbstractButton::leaveEvent(event);
}

// ---- Painting -----------------------------------------------------------------------------------

QImage SpeedButton::stateImage() const
{
    if (!FListImage.isNull())
        return isEnabled() ? FListImage : speedbutton_p::disabledImage(FListImage, FOldDisabledStyle, palette());
    if (FGlyph.isNull())
        return QImage();
    const int count = qMin(FNumGlyphs, qMax(1, FGlyph.width()));
    const int w = FGlyph.width() / count;
    QImage strip = FGlyph.convertToFormat(QImage::Format_ARGB32);
    if (!FGlyphMask.isNull() && FGlyphMask.size() == FGlyph.size()) {
        for (int y = 0; y < strip.height(); ++y) {
            for (int x = 0; x < strip.width(); ++x) {
                if (qGray(FGlyphMask.pixel(x, y)) > 128)
                    strip.setPixel(x, y, qRgba(0, 0, 0, 0));
            }
        }
    }
    const auto part = [&](int index) { return strip.copy(index * w, 0, w, strip.height()); };
    if (!isEnabled())
        return count >= 2 ? part(1) : speedbutton_p::disabledImage(part(0), FOldDisabledStyle, palette());
    if (QAbstractButton::isDown() && count >= 3)
        return part(2);
    if (FDown && count >= 4)
        return part(3);
    return part(0);
}

void SpeedButton::drawFrame(QPainter &painter, const QRect &rect) const
{
    const bool pressed = QAbstractButton::isDown() || FDown || FDroppedDown;
    const bool hot = FHovered && isEnabled();
    if (FNoBorder || (FFlat && !pressed && !hot && !FShowBorderWhenInactive))
        return;
    const QColor light = ColorToQColor(clBtnHighlight, palette());
    const QColor shadow = ColorToQColor(clBtnShadow, palette());
    painter.setPen(pressed ? shadow : light);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(pressed ? light : shadow);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

void SpeedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect whole = rect();
    const bool pressed = QAbstractButton::isDown() || FDown || FDroppedDown;
    if (FOpaque)
        painter.fillRect(whole, palette().color(QPalette::Button));
    if (FDown && FHighlightWhenDown && !QAbstractButton::isDown())
        painter.fillRect(whole.adjusted(1, 1, -1, -1), QBrush(ColorToQColor(clBtnHighlight, palette()), Qt::Dense4Pattern));
    const bool arrow = isDropdownButton() && FDropdownArrow;
    QRect content = whole;
    if (arrow)
        content.setRight(content.right() - FDropdownArrowWidth);
    if (arrow && FDropdownCombo) {
        drawFrame(painter, content.adjusted(0, 0, 0, -1));
        drawFrame(painter, QRect(content.right() + 1, 0, FDropdownArrowWidth, height()).adjusted(0, 0, -1, -1));
    } else {
        drawFrame(painter, whole.adjusted(0, 0, -1, -1));
    }
    if (arrow) {
        // A small triangle pointing down, centred in the arrow part.
        const int cx = content.right() + 1 + FDropdownArrowWidth / 2;
        const int cy = height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        const QPoint points[] = {QPoint(cx - 3, cy - 1), QPoint(cx + 3, cy - 1), QPoint(cx, cy + 2)};
        painter.drawPolygon(points, 3);
    }
    if (pressed)
        content.translate(1, 1);

    const QImage image = FDisplayMode == DisplayMode::TextOnly ? QImage() : stateImage();
    const QString caption = FDisplayMode == DisplayMode::GlyphOnly ? QString() : text();
    const int textFlags = Qt::TextShowMnemonic | (FWordWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    const QFontMetrics metrics(font());
    const QSize textSize = caption.isEmpty() ? QSize()
                                             : metrics.boundingRect(content.adjusted(2, 2, -2, -2), textFlags, caption).size();
    const QSize imageSize = image.isNull() ? QSize() : image.size();
    const bool sideways = FLayout == Layout::GlyphLeft || FLayout == Layout::GlyphRight;
    const int gap = (!image.isNull() && !caption.isEmpty()) ? FSpacing : 0;
    const int total = sideways ? imageSize.width() + gap + textSize.width()
                               : imageSize.height() + gap + textSize.height();
    const int extent = sideways ? content.width() : content.height();
    int start = FMargin >= 0 ? FMargin : (extent - total) / 2;
    if (FLayout == Layout::GlyphRight || FLayout == Layout::GlyphBottom)
        start = FMargin >= 0 ? extent - FMargin - total : start;
    QRect imageRect;
    QRect textRect;
    if (sideways) {
        const bool glyphFirst = FLayout == Layout::GlyphLeft;
        const int imageX = content.left() + start + (glyphFirst ? 0 : textSize.width() + gap);
        const int textX = content.left() + start + (glyphFirst ? imageSize.width() + gap : 0);
        imageRect = QRect(QPoint(imageX, content.top() + (content.height() - imageSize.height()) / 2), imageSize);
        textRect = QRect(QPoint(textX, content.top() + (content.height() - textSize.height()) / 2), textSize);
    } else {
        const bool glyphFirst = FLayout == Layout::GlyphTop;
        const int imageY = content.top() + start + (glyphFirst ? 0 : textSize.height() + gap);
        const int textY = content.top() + start + (glyphFirst ? imageSize.height() + gap : 0);
        imageRect = QRect(QPoint(content.left() + (content.width() - imageSize.width()) / 2, imageY), imageSize);
        textRect = QRect(QPoint(content.left() + (content.width() - textSize.width()) / 2, textY), textSize);
    }
    if (!image.isNull())
        painter.drawImage(imageRect.topLeft(), image);
    if (!caption.isEmpty()) {
        int align = Qt::AlignVCenter;
        switch (FAlignment) {
        case HAlign::Left: align |= Qt::AlignLeft; break;
        case HAlign::Right: align |= Qt::AlignRight; break;
        case HAlign::Center: align |= Qt::AlignHCenter; break;
        }
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(textRect, align | textFlags, caption);
    }
}

QSize SpeedButton::sizeHint() const
{
    return QSize(23, 22);
}

} // namespace vcl
