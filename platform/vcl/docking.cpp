#include "platform/vcl/docking.h"

#include "platform/vcl/vclcolors.h"
#include "platform/vcl/vcllayout.h"
#include "platform/vcl/vclpanel.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include <algorithm>
#include <map>

namespace vcl {

namespace docking_p {
namespace {

// How far outside a dock (across its edge) a drag still counts as over it: an empty dock has no
// depth at all.
constexpr int DockReach = 8;
constexpr int BoundLineWidth = 2;
constexpr int ToolbarBorder = 2;
constexpr int MinThickness = 22;

unsigned dockBit(Dock::Position position)
{
    switch (position) {
    case Dock::Position::Top: return Toolbar::ToTop;
    case Dock::Position::Bottom: return Toolbar::ToBottom;
    case Dock::Position::Left: return Toolbar::ToLeft;
    case Dock::Position::Right: return Toolbar::ToRight;
    }
    return 0;
}

void etchedLine(QPainter &painter, const QPalette &palette, QPoint from, QPoint to, bool vertical)
{
    painter.setPen(ColorToQColor(clBtnShadow, palette));
    painter.drawLine(from, to);
    painter.setPen(ColorToQColor(clBtnHighlight, palette));
    const QPoint step = vertical ? QPoint(1, 0) : QPoint(0, 1);
    painter.drawLine(from + step, to + step);
}

} // namespace
} // namespace docking_p

// ---- Dock ---------------------------------------------------------------------------------------

Dock::Dock(QWidget *parent) : QWidget(parent)
{
    resize(200, 0);
    setPosition(Position::Top);
}

Dock::~Dock()
{
    // The toolbars are freed after this part of the dock is gone: they must not reach back.
    for (QObject *child : children()) {
        if (auto *toolbar = dynamic_cast<Toolbar *>(child))
            toolbar->FDock = nullptr;
    }
}

void Dock::setPosition(Position value)
{
    FPosition = value;
    Align align = Align::Top;
    switch (value) {
    case Position::Top: align = Align::Top; break;
    case Position::Bottom: align = Align::Bottom; break;
    case Position::Left: align = Align::Left; break;
    case Position::Right: align = Align::Right; break;
    }
    setAlign(this, align);
    for (Toolbar *toolbar : toolbars())
        toolbar->arrangeItems();
    arrange();
}

void Dock::setLimitToOneRow(bool value)
{
    FLimitToOneRow = value;
    arrange();
}

void Dock::setBoundLines(unsigned lines)
{
    FBoundLines = lines & (LineTop | LineBottom | LineLeft | LineRight);
    arrange();
    update();
}

void Dock::setBackground(const QImage &image)
{
    FBackground = image;
    update();
    for (Toolbar *toolbar : toolbars())
        toolbar->update();
}

void Dock::setBackgroundOnToolbars(bool value)
{
    FBackgroundOnToolbars = value;
    for (Toolbar *toolbar : toolbars())
        toolbar->update();
}

void Dock::setBackgroundTransparent(bool value)
{
    FBackgroundTransparent = value;
    update();
}

QList<Toolbar *> Dock::toolbars() const
{
    QList<Toolbar *> list;
    for (QObject *child : children()) {
        auto *toolbar = dynamic_cast<Toolbar *>(child);
        if (toolbar && !toolbar->isWindow())
            list.append(toolbar);
    }
    std::stable_sort(list.begin(), list.end(), [](const Toolbar *a, const Toolbar *b) {
        return a->FDockRow != b->FDockRow ? a->FDockRow < b->FDockRow : a->FDockPos < b->FDockPos;
    });
    return list;
}

void Dock::beginUpdate()
{
    ++FUpdating;
}

void Dock::endUpdate()
{
    if (FUpdating > 0 && --FUpdating == 0)
        arrange();
}

int Dock::boundLineExtent(bool lowSide) const
{
    const unsigned bit = vertical() ? (lowSide ? LineLeft : LineRight) : (lowSide ? LineTop : LineBottom);
    return (FBoundLines & bit) ? docking_p::BoundLineWidth : 0;
}

void Dock::setEmptyDepth(int value)
{
    FEmptyDepth = qMax(0, value);
    arrange();
}

void Dock::arrange()
{
    if (FArranging || FUpdating > 0)
        return;
    FArranging = true;
    const bool down = vertical();
    QList<Toolbar *> bars;
    for (Toolbar *toolbar : toolbars()) {
        if (FLimitToOneRow)
            toolbar->FDockRow = 0;
        if (!toolbar->isHidden())
            bars.append(toolbar);
    }
    std::stable_sort(bars.begin(), bars.end(), [](const Toolbar *a, const Toolbar *b) {
        return a->FDockRow != b->FDockRow ? a->FDockRow < b->FDockRow : a->FDockPos < b->FDockPos;
    });
    // Rows are numbered without gaps.
    std::map<int, int> rowNumbers;
    for (Toolbar *toolbar : std::as_const(bars))
        rowNumbers.emplace(toolbar->FDockRow, int(rowNumbers.size()));
    int depth = boundLineExtent(true);
    int row = -1;
    int along = 0;
    int thickness = 0;
    for (Toolbar *toolbar : std::as_const(bars)) {
        toolbar->FDockRow = rowNumbers[toolbar->FDockRow];
        if (toolbar->FDockRow != row) {
            depth += thickness;
            thickness = 0;
            along = 0;
            row = toolbar->FDockRow;
        }
        if (toolbar->FFullSize) {
            toolbar->FDockPos = 0;
            toolbar->resize(down ? toolbar->width() : width(), down ? height() : toolbar->height());
        }
        const int pos = qMax(toolbar->FDockPos, along);
        toolbar->FDockPos = pos;
        toolbar->move(down ? QPoint(depth, pos) : QPoint(pos, depth));
        along = pos + (down ? toolbar->height() : toolbar->width());
        thickness = qMax(thickness, down ? toolbar->width() : toolbar->height());
    }
    depth += thickness;
    depth += boundLineExtent(false);
    if (bars.isEmpty() && FBoundLines == 0)
        depth = FEmptyDepth;
    const QRect r = geometry();
    if (down ? r.width() != depth : r.height() != depth)
        setBounds(this, down ? QRect(r.x(), r.y(), depth, r.height()) : QRect(r.x(), r.y(), r.width(), depth));
    FArranging = false;
    update();
}

void Dock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Full-size toolbars follow the dock's length.
    arrange();
}

void Dock::paintBackground(QPainter &painter, const QRect &rect, const QPoint &origin) const
{
    if (FBackground.isNull())
        return;
    painter.save();
    painter.setClipRect(rect);
    painter.setBrushOrigin(origin);
    painter.fillRect(rect, QBrush(FBackground));
    painter.restore();
}

void Dock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!FBackgroundTransparent)
        painter.fillRect(rect(), palette().color(backgroundRole()));
    paintBackground(painter, rect(), QPoint(0, 0));
    const int w = width();
    const int h = height();
    if (FBoundLines & LineTop)
        docking_p::etchedLine(painter, palette(), QPoint(0, 0), QPoint(w, 0), false);
    if (FBoundLines & LineBottom)
        docking_p::etchedLine(painter, palette(), QPoint(0, h - 2), QPoint(w, h - 2), false);
    if (FBoundLines & LineLeft)
        docking_p::etchedLine(painter, palette(), QPoint(0, 0), QPoint(0, h), true);
    if (FBoundLines & LineRight)
        docking_p::etchedLine(painter, palette(), QPoint(w - 2, 0), QPoint(w - 2, h), true);
}

// ---- Toolbar ------------------------------------------------------------------------------------

Toolbar::Toolbar(QWidget *parent) : QWidget(parent)
{
    resize(100, docking_p::MinThickness + 2 * docking_p::ToolbarBorder);
    // Made inside a dock: docked there (a later change of parent is seen in event()).
    FDock = dynamic_cast<Dock *>(parent);
    if (FDock)
        FDock->arrange();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Floating toolbars step aside while another program is in front.
        if (hideWhenInactive && isWindow() && FDock == nullptr && !FChanging)
            setWindowOpacity(state == Qt::ApplicationActive ? 1.0 : 0.0);
    });
}

Toolbar::~Toolbar()
{
    delete FDropFrame;
    if (Dock *dock = FDock.data())
        QMetaObject::invokeMethod(dock, [dock] { dock->arrange(); }, Qt::QueuedConnection);
}

void Toolbar::setCaption(const QString &caption)
{
    FCaption = caption;
    setWindowTitle(caption);
    update();
}

QWidget *Toolbar::hostForm() const
{
    if (FDock)
        return FDock->window();
    if (isWindow())
        return FForm ? FForm.data() : parentWidget();
    return window();
}

bool Toolbar::vertical() const
{
    return FDock && FDock->vertical();
}

int Toolbar::handleExtent() const
{
    if (!FDock)
        return 0;
    switch (FHandleStyle) {
    case HandleStyle::Double: return 9;
    case HandleStyle::Single: return 6;
    case HandleStyle::None: return 0;
    }
    return 0;
}

int Toolbar::captionHeight() const
{
    return !FDock && isWindow() && FShowCaption ? QFontMetrics(font()).height() + 4 : 0;
}

QRect Toolbar::closeButtonRect() const
{
    if (!FDock && isWindow()) {
        if (!FCloseButton || !FShowCaption)
            return QRect();
        const int size = captionHeight() - 4;
        return QRect(width() - docking_p::ToolbarBorder - size - 1, docking_p::ToolbarBorder + 1, size, size);
    }
    if (FDock && FCloseButtonWhenDocked)
        return vertical() ? QRect(width() - 11, 2, 9, 9) : QRect(2, 2, 9, 9);
    return QRect();
}

bool Toolbar::onDragArea(const QPoint &pos) const
{
    if (closeButtonRect().contains(pos))
        return false;
    if (!FDock)
        return isWindow() && (pos.y() < captionHeight() + docking_p::ToolbarBorder || !FShowCaption);
    const int extent = handleExtent() + docking_p::ToolbarBorder;
    return vertical() ? pos.y() < extent : pos.x() < extent;
}

void Toolbar::setDockRow(int value)
{
    FDockRow = qMax(0, value);
    if (FDock)
        FDock->arrange();
}

void Toolbar::setDockPos(int value)
{
    FDockPos = qMax(0, value);
    if (FDock)
        FDock->arrange();
}

void Toolbar::setHandleStyle(HandleStyle value)
{
    FHandleStyle = value;
    arrangeItems();
}

void Toolbar::setFloatingMode(FloatingMode value)
{
    FFloatingMode = value;
    if (isWindow() && !FDock) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, value == FloatingMode::OnTopOfAllForms);
        setVisible(shown);
    }
}

void Toolbar::setFullSize(bool value)
{
    FFullSize = value;
    arrangeItems();
}

void Toolbar::setCloseButton(bool value)
{
    FCloseButton = value;
    update();
}

void Toolbar::setCloseButtonWhenDocked(bool value)
{
    FCloseButtonWhenDocked = value;
    update();
}

void Toolbar::setShowCaption(bool value)
{
    FShowCaption = value;
    arrangeItems();
}

void Toolbar::setSingleBorder(bool value)
{
    FSingleBorder = value;
    update();
}

void Toolbar::addDockForm(QWidget *form)
{
    if (form && !FDockForms.contains(form))
        FDockForms.append(form);
}

void Toolbar::removeDockForm(QWidget *form)
{
    FDockForms.removeAll(QPointer<QWidget>(form));
}

void Toolbar::setSlaveControls(QWidget *topBottom, QWidget *leftRight)
{
    FSlaveTopBottom = topBottom;
    FSlaveLeftRight = leftRight;
    arrangeItems();
}

void Toolbar::beginUpdate()
{
    ++FUpdating;
}

void Toolbar::endUpdate()
{
    if (FUpdating > 0 && --FUpdating == 0)
        arrangeItems();
}

void Toolbar::arrangeItems()
{
    if (FArranging || FUpdating > 0)
        return;
    FArranging = true;
    const bool down = vertical();
    if (FSlaveTopBottom && FSlaveLeftRight && FSlaveTopBottom != FSlaveLeftRight) {
        FSlaveTopBottom->setVisible(!down);
        FSlaveLeftRight->setVisible(down);
    }
    QList<QWidget *> items;
    for (QObject *child : children()) {
        auto *item = qobject_cast<QWidget *>(child);
        if (item && !item->isWindow() && !item->isHidden())
            items.append(item);
    }
    const int border = docking_p::ToolbarBorder;
    const int start = border + handleExtent() + (closeButtonRect().isValid() && FDock ? 0 : 0);
    int thickness = docking_p::MinThickness;
    for (QWidget *item : std::as_const(items)) {
        if (!dynamic_cast<ToolbarSep *>(item))
            thickness = qMax(thickness, down ? item->width() : item->height());
    }
    const int top = border + captionHeight();
    int along = down ? top + (FDock ? handleExtent() : 0) : start;
    for (QWidget *item : std::as_const(items)) {
        if (auto *sep = dynamic_cast<ToolbarSep *>(item)) {
            sep->setGeometry(down ? QRect(border, along, thickness, sep->sizeVert())
                                  : QRect(along, top, sep->sizeHorz(), thickness));
            along += down ? sep->sizeVert() : sep->sizeHorz();
            continue;
        }
        const QSize size = item->size();
        if (down)
            item->move(border + (thickness - size.width()) / 2, along);
        else
            item->move(along, top + (thickness - size.height()) / 2);
        along += down ? size.height() : size.width();
    }
    QSize own = down ? QSize(2 * border + thickness, along + border) : QSize(along + border, top + thickness + border);
    if (!FDock && isWindow())
        own.setWidth(qMax(own.width(), QFontMetrics(font()).horizontalAdvance(FCaption) + 40));
    if (FDock && FFullSize)
        (down ? own.rheight() : own.rwidth()) = down ? FDock->height() : FDock->width();
    if (size() != own)
        resize(own);
    FArranging = false;
    if (FDock)
        FDock->arrange();
    update();
}

QList<Dock *> Toolbar::candidateDocks() const
{
    QList<Dock *> docks;
    QList<QWidget *> forms;
    if (QWidget *form = hostForm())
        forms.append(form);
    for (const QPointer<QWidget> &form : FDockForms) {
        if (form && !forms.contains(form.data()))
            forms.append(form.data());
    }
    for (QWidget *form : std::as_const(forms)) {
        // Docks carry no meta-object of their own: look among all the form's widgets.
        for (QWidget *widget : form->findChildren<QWidget *>()) {
            auto *dock = dynamic_cast<Dock *>(widget);
            if (dock && (dock->isVisible() || dock->isVisibleTo(form)))
                docks.append(dock);
        }
    }
    return docks;
}

bool Toolbar::mayDockIn(const Dock *dock) const
{
    if (!dock || !dock->allowDrag || !(dockableTo & docking_p::dockBit(dock->position())))
        return false;
    if (dockMode == DockMode::CannotFloatOrChangeDocks)
        return dock == FDock;
    return true;
}

Dock *Toolbar::dockAt(const QPoint &globalPos)
{
    for (Dock *dock : candidateDocks()) {
        QRect area(dock->mapToGlobal(QPoint(0, 0)), dock->size());
        area = dock->vertical() ? area.adjusted(-docking_p::DockReach, 0, docking_p::DockReach, 0)
                                : area.adjusted(0, -docking_p::DockReach, 0, docking_p::DockReach);
        if (!area.contains(globalPos) || !mayDockIn(dock))
            continue;
        if (dock->requestDock && !dock->requestDock(this))
            continue;
        return dock;
    }
    return nullptr;
}

bool Toolbar::dropAt(Dock *dock, const QPoint &globalPos)
{
    if (dock && (!mayDockIn(dock) || (dock->requestDock && !dock->requestDock(this))))
        dock = nullptr;
    if (!dock) {
        if (dockMode != DockMode::CanFloat)
            return false;
        changeDock(nullptr, globalPos - FGrabOffset);
        return true;
    }
    // The row under the drop point's middle: an existing row, or a new one before or after them.
    const QPoint local = dock->mapFromGlobal(globalPos) - FGrabOffset;
    const bool down = dock->vertical();
    const int middle = down ? local.x() + width() / 2 : local.y() + height() / 2;
    std::map<int, std::pair<int, int>> rows; // row -> (start, end) across the dock
    for (Toolbar *bar : dock->toolbars()) {
        if (bar == this || bar->isHidden())
            continue;
        const int from = down ? bar->x() : bar->y();
        const int to = from + (down ? bar->width() : bar->height());
        auto [it, fresh] = rows.emplace(bar->FDockRow, std::make_pair(from, to));
        if (!fresh)
            it->second = {qMin(it->second.first, from), qMax(it->second.second, to)};
    }
    int row = rows.empty() ? 0 : rows.rbegin()->first + 1;
    if (!rows.empty() && middle < rows.begin()->second.first)
        row = rows.begin()->first - 1;
    for (const auto &[number, span] : rows) {
        if (middle >= span.first && middle < span.second)
            row = number;
    }
    FDockRow = row;
    FDockPos = qMax(0, down ? local.y() : local.x());
    if (dock == FDock) {
        dock->arrange();
        return true;
    }
    changeDock(dock, QPoint());
    return true;
}

void Toolbar::setDockedTo(Dock *dock)
{
    if (dock == FDock && (dock || isWindow()))
        return;
    QPoint at = mapToGlobal(QPoint(0, 0));
    changeDock(dock, at);
}

void Toolbar::changeDock(Dock *to, const QPoint &floatAt)
{
    if (FChanging)
        return;
    QPointer<Toolbar> self(this);
    QPointer<Dock> target(to);
    FChanging = true;
    const auto alive = [&] { return !self.isNull(); };
    if (dockChanging)
        dockChanging();
    if (!alive())
        return;
    if (dockChangingEx)
        dockChangingEx(target.data());
    if (!alive())
        return;
    const bool wasShown = !isHidden();
    hide();
    if (dockChangingHidden)
        dockChangingHidden(target.data());
    if (!alive())
        return;
    QPointer<Dock> old = FDock;
    QWidget *form = hostForm();
    if (!FForm)
        FForm = form;
    if (recreating)
        recreating();
    if (!alive())
        return;
    if (target) {
        setParent(target.data(), Qt::Widget);
        FDock = target.data();
    } else {
        if (old)
            FLastDock = old;
        Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
        if (FFloatingMode == FloatingMode::OnTopOfAllForms)
            flags |= Qt::WindowStaysOnTopHint;
        setParent(FForm ? FForm.data() : form, flags);
        FDock = nullptr;
        move(floatAt);
    }
    if (recreated)
        recreated();
    if (!alive())
        return;
    arrangeItems();
    setVisible(wasShown);
    if (old) {
        old->arrange();
        if (old->insertRemoveBar)
            old->insertRemoveBar(false, this);
        if (!alive())
            return;
    }
    if (FDock) {
        FDock->arrange();
        if (FDock->insertRemoveBar)
            FDock->insertRemoveBar(true, this);
        if (!alive())
            return;
    }
    FChanging = false;
    if (dockChanged)
        dockChanged();
}

void Toolbar::beginMoving(const QPoint &pos)
{
    FMoving = true;
    FGrabOffset = pos;
    if (isVisible())
        grabMouse(Qt::SizeAllCursor);
}

void Toolbar::finishMove(const QPoint &globalPos)
{
    FMoving = false;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (FDropFrame)
        FDropFrame->hide();
    dropAt(dockAt(globalPos), globalPos);
}

void Toolbar::closeByUser()
{
    QPointer<Toolbar> self(this);
    const bool canClose = !closeQuery || closeQuery();
    if (!self || !canClose)
        return;
    hide();
    if (closed)
        closed();
}

void Toolbar::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (closeButtonRect().contains(pos)) {
            event->accept();
            closeByUser();
            return;
        }
        if (onDragArea(pos)) {
            event->accept();
            if (activateParent && isWindow() && hostForm())
                hostForm()->activateWindow();
            beginMoving(pos);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void Toolbar::mouseMoveEvent(QMouseEvent *event)
{
    if (!FMoving) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    // Where the toolbar would go: the dock under the mouse, or a floating place.
    QRect frame(global - FGrabOffset, size());
    if (Dock *dock = dockAt(global)) {
        const QPoint dockOrigin = dock->mapToGlobal(QPoint(0, 0));
        frame = dock->vertical() ? QRect(QPoint(dockOrigin.x(), frame.y()), QSize(height(), width()))
                                 : QRect(QPoint(frame.x(), dockOrigin.y()), QSize(width(), height()));
    } else if (dockMode != DockMode::CanFloat) {
        frame = QRect();
    }
    if (!FDropFrame)
        FDropFrame = new QRubberBand(QRubberBand::Rectangle);
    if (frame.isValid()) {
        FDropFrame->setGeometry(frame);
        FDropFrame->show();
    } else {
        FDropFrame->hide();
    }
}

void Toolbar::mouseReleaseEvent(QMouseEvent *event)
{
    if (FMoving && event->button() == Qt::LeftButton) {
        finishMove(event->globalPosition().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void Toolbar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A floating toolbar's caption docks it where it last was (or at its default dock).
    if (!FDock && isWindow() && onDragArea(event->position().toPoint())) {
        Dock *dock = useLastDock && FLastDock ? FLastDock.data() : FDefaultDock.data();
        if (dock && mayDockIn(dock)) {
            changeDock(dock, QPoint());
            return;
        }
    }
    QWidget::mouseDoubleClickEvent(event);
}

bool Toolbar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // Made inside a dock (or moved into one behind our back): docked there.
        if (!FChanging) {
            FDock = dynamic_cast<Dock *>(parentWidget());
            if (!FForm && !isWindow())
                FForm = window();
            if (FDock)
                FDock->arrange();
        }
        break;
    case QEvent::ChildAdded:
        watchChild(static_cast<QChildEvent *>(event)->child());
        break;
    case QEvent::ChildRemoved:
        if (!FArranging)
            QMetaObject::invokeMethod(this, [self = QPointer<Toolbar>(this)] {
                if (self)
                    self->arrangeItems();
            }, Qt::QueuedConnection);
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        if (FDock)
            FDock->arrange();
        if (!FChanging && visibleChanged)
            visibleChanged();
        break;
    case QEvent::Close:
        if (isWindow()) {
            event->ignore();
            closeByUser();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void Toolbar::watchChild(QObject *child)
{
    if (child->isWidgetType())
        child->installEventFilter(this);
}

bool Toolbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched->parent() == this) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            arrangeItems();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Toolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect whole = rect();
    painter.fillRect(whole, palette().color(QPalette::Button));
    if (FDock && FDock->backgroundOnToolbars())
        FDock->paintBackground(painter, whole, -pos());
    QRect inner = whole;
    if (!FDock && isWindow()) {
        // A floating toolbar: a frame and a caption bar.
        painter.setPen(ColorToQColor(clBtnShadow, palette()));
        painter.drawRect(whole.adjusted(0, 0, -1, -1));
        if (FShowCaption) {
            const QRect bar(docking_p::ToolbarBorder, docking_p::ToolbarBorder,
                            width() - 2 * docking_p::ToolbarBorder, captionHeight());
            painter.fillRect(bar, palette().color(QPalette::Highlight));
            painter.setPen(palette().color(QPalette::HighlightedText));
            painter.drawText(bar.adjusted(3, 0, -captionHeight(), 0), Qt::AlignVCenter | Qt::AlignLeft, FCaption);
        }
    } else if (FSingleBorder) {
        drawBevelCut(painter, inner, BevelCut::Raised, 1, palette());
    }
    const QRect close = closeButtonRect();
    if (close.isValid()) {
        painter.setPen(FDock ? palette().color(QPalette::ButtonText) : palette().color(QPalette::HighlightedText));
        painter.drawLine(close.topLeft() + QPoint(2, 2), close.bottomRight() - QPoint(2, 2));
        painter.drawLine(close.topRight() + QPoint(-2, 2), close.bottomLeft() + QPoint(2, -2));
    }
    if (!FDock || FHandleStyle == HandleStyle::None)
        return;
    // The drag handle: one or two raised grips along the toolbar's start.
    const bool down = vertical();
    const int grips = FHandleStyle == HandleStyle::Double ? 2 : 1;
    for (int i = 0; i < grips; ++i) {
        QRect grip = down ? QRect(3, 3 + i * 3, width() - 6, 3) : QRect(3 + i * 3, 3, 3, height() - 6);
        if (close.isValid())
            grip = down ? grip.adjusted(0, 0, -12, 0) : grip.adjusted(0, 12, 0, 0);
        drawBevelCut(painter, grip, BevelCut::Raised, 1, palette());
    }
}

// ---- ToolbarSep ---------------------------------------------------------------------------------

ToolbarSep::ToolbarSep(QWidget *parent) : QWidget(parent)
{
    resize(6, 22);
}

void ToolbarSep::setBlank(bool value)
{
    FBlank = value;
    update();
}

void ToolbarSep::setSizeHorz(int value)
{
    FSizeHorz = qMax(1, value);
    if (auto *toolbar = dynamic_cast<Toolbar *>(parentWidget()))
        toolbar->arrangeItems();
}

void ToolbarSep::setSizeVert(int value)
{
    FSizeVert = qMax(1, value);
    if (auto *toolbar = dynamic_cast<Toolbar *>(parentWidget()))
        toolbar->arrangeItems();
}

void ToolbarSep::paintEvent(QPaintEvent *)
{
    if (FBlank)
        return;
    QPainter painter(this);
    // An etched line across the toolbar's run.
    if (height() >= width())
        docking_p::etchedLine(painter, palette(), QPoint(width() / 2 - 1, 2), QPoint(width() / 2 - 1, height() - 3), true);
    else
        docking_p::etchedLine(painter, palette(), QPoint(2, height() / 2 - 1), QPoint(width() - 3, height() / 2 - 1), false);
}

} // namespace vcl
