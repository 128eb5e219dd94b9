#include "platform/vcl/statusbar.h"

#include "platform/vcl/displayformat.h"
#include "platform/vcl/lockkeys.h"
#include "platform/vcl/vclcolors.h"
#include "platform/vcl/vclpanel.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QTimer>
#include <QToolTip>

#include <atomic>

namespace vcl {

namespace statusbar_p {
namespace {

int nextBarId()
{
    static std::atomic<int> last{0};
    return ++last;
}

constexpr int PanelGap = 2;

} // namespace
} // namespace statusbar_p

// ---- GaugeAttrs ---------------------------------------------------------------------------------

void GaugeAttrs::notify()
{
    if (changed) {
        const auto call = changed;
        call();
    }
}

void GaugeAttrs::setStyle(Style value)
{
    FStyle = value;
    notify();
}

void GaugeAttrs::setPosition(int value)
{
    FPosition = qBound(0, value, 100);
    notify();
}

void GaugeAttrs::setSpeed(int value)
{
    FSpeed = qMax(1, value);
    notify();
}

void GaugeAttrs::setColor(int value)
{
    FColor = value;
    notify();
}

void GaugeAttrs::setTextColor(int value)
{
    FTextColor = value;
    notify();
}

void GaugeAttrs::assign(const GaugeAttrs &other)
{
    if (&other == this)
        return;
    FStyle = other.FStyle;
    FPosition = other.FPosition;
    FSpeed = other.FSpeed;
    FColor = other.FColor;
    FTextColor = other.FTextColor;
    notify();
}

// ---- StatusPanel --------------------------------------------------------------------------------

StatusPanel::StatusPanel(StatusBar *bar, int id) : QObject(bar), FId(id), FGauge(new GaugeAttrs(this))
{
    FGauge->changed = [this] { changed(); };
}

StatusBar *StatusPanel::bar() const
{
    return static_cast<StatusBar *>(parent());
}

void StatusPanel::changed()
{
    if (StatusBar *b = bar())
        b->panelChanged();
}

void StatusPanel::setText(const QString &value)
{
    FText = value;
    changed();
}

void StatusPanel::setAlignment(HAlign value)
{
    FAlignment = value;
    changed();
}

void StatusPanel::setBevel(Bevel value)
{
    FBevel = value;
    changed();
}

void StatusPanel::setRightToLeft(bool value)
{
    FRightToLeft = value;
    FParentBiDiMode = false;
    changed();
}

void StatusPanel::setParentBiDiMode(bool value)
{
    FParentBiDiMode = value;
    changed();
}

void StatusPanel::setKind(Kind value)
{
    FKind = value;
    changed();
}

void StatusPanel::setGlyph(const QImage &value)
{
    FGlyph = value;
    changed();
}

void StatusPanel::setDateFormat(const QString &value)
{
    FDateFormat = value;
    changed();
}

void StatusPanel::setTimeFormat(const QString &value)
{
    FTimeFormat = value;
    changed();
}

void StatusPanel::setEnabled(bool value)
{
    FEnabled = value;
    changed();
}

void StatusPanel::setWidth(int value)
{
    FWidth = qMax(0, value);
    changed();
}

void StatusPanel::setAutoFit(bool value)
{
    FAutoFit = value;
    changed();
}

void StatusPanel::setHint(const QString &value)
{
    FHint = value;
}

void StatusPanel::assign(const StatusPanel &other)
{
    if (&other == this)
        return;
    FText = other.FText;
    FAlignment = other.FAlignment;
    FBevel = other.FBevel;
    FRightToLeft = other.FRightToLeft;
    FParentBiDiMode = other.FParentBiDiMode;
    FKind = other.FKind;
    FGlyph = other.FGlyph;
    FDateFormat = other.FDateFormat;
    FTimeFormat = other.FTimeFormat;
    FEnabled = other.FEnabled;
    FWidth = other.FWidth;
    FAutoFit = other.FAutoFit;
    FHint = other.FHint;
    FGauge->assign(*other.FGauge);
    changed();
}

QString StatusPanel::shownText() const
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = FDateFormat.isEmpty() ? shortDateFormat() : FDateFormat;
    const QString time = FTimeFormat.isEmpty() ? longTimeFormat() : FTimeFormat;
    switch (FKind) {
    case Kind::CapsLock: return QStringLiteral("CAPS");
    case Kind::NumLock: return QStringLiteral("NUM");
    case Kind::ScrollLock: return QStringLiteral("SCRL");
    case Kind::Date: return FormatDateTime(date, now);
    case Kind::Time: return FormatDateTime(time, now);
    case Kind::DateTime: return FormatDateTime(date, now) + QLatin1Char(' ') + FormatDateTime(time, now);
    case Kind::TimeDate: return FormatDateTime(time, now) + QLatin1Char(' ') + FormatDateTime(date, now);
    case Kind::Gauge:
        return FGauge->style() == GaugeAttrs::Style::Percent ? QStringLiteral("%1%").arg(FGauge->position()) : FText;
    default: return FText;
    }
}

// ---- StatusBar ----------------------------------------------------------------------------------

StatusBar::StatusBar(QWidget *parent) : QWidget(parent), FId(statusbar_p::nextBarId())
{
    resize(200, 19);
    setAttribute(Qt::WA_Hover);
    setSizeGrip(true);
}

StatusBar::~StatusBar()
{
    if (FAutoHint)
        qApp->removeEventFilter(this);
}

StatusPanel *StatusBar::panel(int index) const
{
    return index >= 0 && index < FPanels.size() ? FPanels.at(index) : nullptr;
}

int StatusBar::indexOf(const StatusPanel *panel) const
{
    for (int i = 0; i < FPanels.size(); ++i) {
        if (FPanels.at(i) == panel)
            return i;
    }
    return -1;
}

StatusPanel *StatusBar::findItemID(int id) const
{
    for (StatusPanel *panel : FPanels) {
        if (panel->id() == id)
            return panel;
    }
    return nullptr;
}

StatusPanel *StatusBar::insert(int index)
{
    auto *panel = new StatusPanel(this, FNextItemId++);
    if (index < 0 || index > FPanels.size())
        index = int(FPanels.size());
    FPanels.insert(index, panel);
    panelChanged();
    return panel;
}

void StatusBar::removePanel(int index)
{
    if (index < 0 || index >= FPanels.size())
        return;
    delete FPanels.takeAt(index);
    panelChanged();
}

void StatusBar::copyPanelsFrom(const StatusBar &other)
{
    if (&other == this)
        return;
    while (!FPanels.isEmpty())
        delete FPanels.takeLast();
    for (const StatusPanel *source : other.FPanels)
        add()->assign(*source);
    panelChanged();
}

void StatusBar::setSimplePanel(bool value)
{
    FSimplePanel = value;
    update();
}

void StatusBar::setSimpleText(const QString &value)
{
    FSimpleText = value;
    update();
}

void StatusBar::setSizeGrip(bool value)
{
    FSizeGripShown = value;
    if (value && !FGrip)
        FGrip = new QSizeGrip(this);
    if (FGrip)
        FGrip->setVisible(value);
    placeGrip();
    update();
}

void StatusBar::setUseSystemFont(bool value)
{
    FUseSystemFont = value;
    if (value)
        setFont(QApplication::font());
}

void StatusBar::setAutoHint(bool value)
{
    if (value == FAutoHint)
        return;
    FAutoHint = value;
    if (value)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool StatusBar::eventFilter(QObject *watched, QEvent *event)
{
    if (FAutoHint && event->type() == QEvent::Enter && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget != this && widget->window() == window()) {
            // The long part of a "short|long" hint belongs in the status bar.
            QString hint = widget->toolTip();
            const qsizetype bar = hint.indexOf(QLatin1Char('|'));
            if (bar >= 0)
                hint = hint.mid(bar + 1);
            if (FSimplePanel || FPanels.isEmpty())
                setSimpleText(hint);
            else
                FPanels.first()->setText(hint);
            if (hintShown)
                hintShown();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StatusBar::panelChanged()
{
    updateTimer();
    update();
}

void StatusBar::updateTimer()
{
    bool ticking = false;
    int interval = 1000;
    for (const StatusPanel *panel : std::as_const(FPanels)) {
        switch (panel->kind()) {
        case StatusPanel::Kind::Date:
        case StatusPanel::Kind::Time:
        case StatusPanel::Kind::DateTime:
        case StatusPanel::Kind::TimeDate:
        case StatusPanel::Kind::CapsLock:
        case StatusPanel::Kind::NumLock:
        case StatusPanel::Kind::ScrollLock:
            ticking = true;
            break;
        case StatusPanel::Kind::Gauge:
            if (panel->gauge()->style() != GaugeAttrs::Style::Percent) {
                ticking = true;
                interval = qMin(interval, 1000 / qMax(1, panel->gauge()->speed()));
            }
            break;
        default:
            break;
        }
    }
    if (!ticking) {
        if (FTimer)
            FTimer->stop();
        return;
    }
    if (!FTimer) {
        FTimer = new QTimer(this);
        connect(FTimer, &QTimer::timeout, this, [this] {
            ++FStep;
            update();
        });
    }
    FTimer->setInterval(interval);
    if (!FTimer->isActive())
        FTimer->start();
}

int StatusBar::autoFitWidth(const StatusPanel &panel) const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(panel.shownText()) + 8;
    if (panel.kind() == StatusPanel::Kind::Glyph && !panel.glyph().isNull())
        width += panel.glyph().width() + 4;
    return width;
}

QRect StatusBar::panelRect(int index) const
{
    if (FSimplePanel || index < 0 || index >= FPanels.size())
        return QRect();
    const int gripWidth = FSizeGripShown && FGrip ? FGrip->width() : 0;
    int x = 0;
    for (int i = 0; i < FPanels.size(); ++i) {
        const StatusPanel *p = FPanels.at(i);
        int w = p->autoFit() ? autoFitWidth(*p) : p->width();
        // The last panel takes what is left of the bar.
        if (i == FPanels.size() - 1)
            w = qMax(w, width() - gripWidth - x);
        if (i == index)
            return QRect(x, 2, w, qMax(0, height() - 2));
        x += w + statusbar_p::PanelGap;
    }
    return QRect();
}

int StatusBar::panelAt(const QPoint &pos) const
{
    for (int i = 0; i < FPanels.size(); ++i) {
        if (panelRect(i).contains(pos))
            return i;
    }
    return -1;
}

void StatusBar::paintPanel(QPainter &painter, StatusPanel &panel, const QRect &rect)
{
    QRect inner = rect;
    const BevelCut cut = panel.bevel() == StatusPanel::Bevel::Lowered  ? BevelCut::Lowered
                         : panel.bevel() == StatusPanel::Bevel::Raised ? BevelCut::Raised
                                                                       : BevelCut::None;
    drawBevelCut(painter, inner, cut, 1, palette());
    inner.adjust(2, 0, -2, 0);
    const QColor textColor = palette().color(QPalette::WindowText);
    const QColor grey = palette().color(QPalette::Disabled, QPalette::WindowText);
    painter.setPen(panel.enabled() ? textColor : grey);
    int align = Qt::AlignVCenter;
    switch (panel.alignment()) {
    case StatusPanel::HAlign::Left: align |= panel.rightToLeft() ? Qt::AlignRight : Qt::AlignLeft; break;
    case StatusPanel::HAlign::Right: align |= panel.rightToLeft() ? Qt::AlignLeft : Qt::AlignRight; break;
    case StatusPanel::HAlign::Center: align |= Qt::AlignHCenter; break;
    }
    const QFontMetrics metrics(font());
    switch (panel.kind()) {
    case StatusPanel::Kind::CapsLock:
    case StatusPanel::Kind::NumLock:
    case StatusPanel::Kind::ScrollLock: {
        const LockKey key = panel.kind() == StatusPanel::Kind::CapsLock ? LockKey::Caps
                            : panel.kind() == StatusPanel::Kind::NumLock ? LockKey::Num
                                                                         : LockKey::Scroll;
        painter.setPen(panel.enabled() && lockKeyOn(key) ? textColor : grey);
        painter.drawText(inner, Qt::AlignCenter, panel.shownText());
        break;
    }
    case StatusPanel::Kind::EllipsisText:
        painter.drawText(inner, align, metrics.elidedText(panel.text(), Qt::ElideRight, inner.width()));
        break;
    case StatusPanel::Kind::EllipsisPath:
        painter.drawText(inner, align, metrics.elidedText(panel.text(), Qt::ElideMiddle, inner.width()));
        break;
    case StatusPanel::Kind::Glyph: {
        QRect textArea = inner;
        if (!panel.glyph().isNull()) {
            const QImage glyph = panel.glyph();
            painter.drawImage(QPoint(inner.left(), inner.top() + (inner.height() - glyph.height()) / 2), glyph);
            textArea.setLeft(inner.left() + glyph.width() + 4);
        }
        painter.drawText(textArea, align, panel.text());
        break;
    }
    case StatusPanel::Kind::Gauge: {
        const GaugeAttrs &gauge = *panel.gauge();
        const QRect bar = inner.adjusted(0, 2, 0, -2);
        const QColor fill = ColorToQColor(gauge.color(), palette());
        if (gauge.style() == GaugeAttrs::Style::Percent) {
            const int filled = bar.width() * gauge.position() / 100;
            painter.fillRect(QRect(bar.left(), bar.top(), filled, bar.height()), fill);
            // The percentage reads in the gauge's text colour over the filled part, plain elsewhere.
            painter.save();
            painter.setClipRect(QRect(bar.left(), bar.top(), filled, bar.height()));
            painter.setPen(ColorToQColor(gauge.textColor(), palette()));
            painter.drawText(bar, Qt::AlignCenter, panel.shownText());
            painter.setClipRect(QRect(bar.left() + filled, bar.top(), bar.width() - filled, bar.height()));
            painter.setPen(textColor);
            painter.drawText(bar, Qt::AlignCenter, panel.shownText());
            painter.restore();
        } else {
            // A block sweeping along; the second style sweeps both ways.
            const int block = qMax(4, bar.width() / 5);
            const int span = qMax(1, bar.width() - block);
            int offset = (FStep * 4) % (2 * span);
            if (gauge.style() == GaugeAttrs::Style::Indeterminate2 && offset > span)
                offset = 2 * span - offset;
            else
                offset %= span;
            painter.fillRect(QRect(bar.left() + offset, bar.top(), block, bar.height()), fill);
        }
        break;
    }
    case StatusPanel::Kind::OwnerDraw:
        if (drawPanel)
            drawPanel(&panel, painter, rect);
        break;
    default:
        painter.drawText(inner, align | Qt::TextSingleLine, panel.shownText());
        break;
    }
}

void StatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(backgroundRole()));
    if (FSimplePanel) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         FSimpleText);
        return;
    }
    // Owner drawing may reach the server, which may change the panels: take them as they stand.
    const QList<QPointer<StatusPanel>> panels(FPanels.cbegin(), FPanels.cend());
    for (const QPointer<StatusPanel> &panel : panels) {
        if (!panel)
            continue;
        const QRect r = panelRect(indexOf(panel.data()));
        if (r.isValid())
            paintPanel(painter, *panel, r);
    }
}

bool StatusBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        StatusPanel *panel = this->panel(panelAt(help->pos()));
        if (!panel) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QPointer<StatusPanel> guard(panel);
        QString hint = panel->hint();
        if (hintText)
            hintText(panel, hint);
        if (guard && !hint.isEmpty())
            QToolTip::showText(help->globalPos(), hint, this, panelRect(indexOf(panel)));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void StatusBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (StatusPanel *panel = this->panel(panelAt(event->position().toPoint())); panel && panelClicked)
            panelClicked(panel);
    }
    QWidget::mouseReleaseEvent(event);
}

void StatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeGrip();
}

void StatusBar::placeGrip()
{
    if (!FGrip)
        return;
    const QSize size = FGrip->sizeHint();
    FGrip->setGeometry(width() - size.width(), height() - size.height(), size.width(), size.height());
}

} // namespace vcl
