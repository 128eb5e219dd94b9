#include "runtime/controls/dragdrop.h"

#include "runtime/controls/mcontrol.h"

#include "platform/vcl/vclinput.h"
#include "platform/vcl/vcllayout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace dragdrop_p {
namespace {

constexpr int crNoDrop = -13;

TMWinControl *dockSiteOf(TMControl *control)
{
    auto *windowed = dynamic_cast<TMWinControl *>(control);
    return windowed && windowed->DockSite ? windowed : nullptr;
}

// The top-level widget under a screen point, for platforms that cannot say themselves.
QWidget *topLevelAt(const QPoint &global)
{
    if (QWidget *w = QApplication::widgetAt(global))
        return w;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget *window = *it;
        if (!window->isVisible() || !window->geometry().contains(global))
            continue;
        QWidget *child = window->childAt(window->mapFromGlobal(global));
        return child ? child : window;
    }
    return nullptr;
}

bool isInside(const QWidget *widget, const QWidget *ancestor)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

} // namespace
} // namespace dragdrop_p

TDragControl *&TDragControl::existing()
{
    static TDragControl *drag = nullptr;
    return drag;
}

TDragControl &TDragControl::instance()
{
    TDragControl *&drag = existing();
    if (!drag)
        drag = new TDragControl();
    return *drag;
}

void TDragControl::Forget(TMControl *control)
{
    TDragControl *drag = existing();
    if (!drag || !control)
        return;
    if (drag->FSource.data() == control)
        drag->reset();
    else if (drag->FTarget.data() == control)
        drag->FTarget.clear();
}

void TDragControl::BeginDrag(TMControl *source, bool immediate, int threshold)
{
    if (!source || !source->Control() || FSource)
        return;
    FSource = source;
    FTarget.clear();
    FDock = source->DragKind == dkDock;
    FStarted = false;
    FAccepted = false;
    FPressAt = source->LastPressAt();
    FLastAt = FPressAt;
    FThreshold = threshold < 0 ? DefaultThreshold : threshold;
    qApp->installEventFilter(this);
    if (immediate)
        start();
}

void TDragControl::start()
{
    QPointer<TMControl> source = FSource;
    FStarted = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::ForbiddenCursor));
    FCursorSet = true;
    if (FDock)
        source->DoStartDock();
    else
        source->DoStartDrag();
    // The server may have ended the drag or closed the source meanwhile.
    if (!source || FSource != source)
        return;
    moveTo(FLastAt);
}

TMControl *TDragControl::targetAt(const QPoint &global) const
{
    QWidget *source = FSource ? FSource->Control() : nullptr;
    for (QWidget *w = dragdrop_p::topLevelAt(global); w; w = w->parentWidget()) {
        auto *control = dynamic_cast<TMControl *>(wrapperOfObject(w));
        if (!control || control->Control() != w)
            continue;
        if (!FDock)
            return control;
        // A control never docks into itself or into one of its own children.
        if (dragdrop_p::dockSiteOf(control) && !dragdrop_p::isInside(w, source))
            return control;
    }
    return nullptr;
}

void TDragControl::moveTo(const QPoint &global)
{
    FLastAt = global;
    QPointer<TMControl> source = FSource;
    TMControl *target = targetAt(global);
    QObject *sourceWidget = source ? source->Control() : nullptr;
    if (target != FTarget.data()) {
        if (TMControl *old = FTarget.data()) {
            const QPoint at = old->Control() ? old->Control()->mapFromGlobal(global) : QPoint();
            FTarget.clear();
            if (FDock) {
                if (TMWinControl *site = dragdrop_p::dockSiteOf(old))
                    site->DoDockOver(at.x(), at.y(), dsDragLeave, FAccepted);
            } else {
                old->DoDragOver(sourceWidget, at.x(), at.y(), dsDragLeave);
            }
            if (!source || FSource != source)
                return;
        }
        FAccepted = false;
        FTarget = target;
        if (target)
            FAccepted = FDock; // a dock site takes what it is not told to refuse
        target = FTarget.data();
        if (target) {
            const QPoint at = target->Control()->mapFromGlobal(global);
            FAccepted = FDock ? dragdrop_p::dockSiteOf(target)->DoDockOver(at.x(), at.y(), dsDragEnter, FAccepted)
                              : target->DoDragOver(sourceWidget, at.x(), at.y(), dsDragEnter);
        }
    } else if (target) {
        const QPoint at = target->Control()->mapFromGlobal(global);
        FAccepted = FDock ? dragdrop_p::dockSiteOf(target)->DoDockOver(at.x(), at.y(), dsDragMove, FAccepted)
                          : target->DoDragOver(sourceWidget, at.x(), at.y(), dsDragMove);
    }
    if (!source || FSource != source)
        return;
    if (FCursorSet) {
        // The source's drag cursor over a control that takes it, the no-drop cursor elsewhere.
        Qt::CursorShape shape = Qt::ForbiddenCursor;
        if (FAccepted && FTarget) {
            if (!vcl::cursorShape(source->DragCursor, &shape))
                shape = Qt::DragMoveCursor;
        } else {
            vcl::cursorShape(dragdrop_p::crNoDrop, &shape);
        }
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    }
}

void TDragControl::EndDrag(bool drop)
{
    if (!FSource)
        return;
    if (!FStarted) {
        reset();
        return;
    }
    finish(drop, FLastAt);
}

void TDragControl::finish(bool drop, const QPoint &global)
{
    QPointer<TMControl> source = FSource;
    QPointer<TMControl> target = FTarget;
    const bool dock = FDock;
    const bool accepted = drop && FAccepted && target;
    reset();
    if (!source)
        return;
    if (QWidget *control = source->Control()) {
        // The press that began the drag never saw its release.
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            button->setDown(false);
    }
    QWidget *targetWidget = target ? target->Control() : nullptr;
    const QPoint at = targetWidget ? targetWidget->mapFromGlobal(global) : QPoint();
    if (!accepted) {
        if (target) {
            // The drag goes off the control it was over without being dropped there.
            if (dock) {
                if (TMWinControl *site = dragdrop_p::dockSiteOf(target))
                    site->DoDockOver(at.x(), at.y(), dsDragLeave, false);
            } else {
                target->DoDragOver(source ? source->Control() : nullptr, at.x(), at.y(), dsDragLeave);
            }
        }
        if (!source)
            return;
        if (dock)
            source->DoEndDock(nullptr, 0, 0);
        else
            source->DoEndDrag(nullptr, 0, 0);
        return;
    }
    if (dock) {
        if (TMWinControl *site = dragdrop_p::dockSiteOf(target))
            site->DoDockDrop(at.x(), at.y());
        // The dock site takes the control in, where it was dropped.
        QWidget *control = source ? source->Control() : nullptr;
        QWidget *siteWidget = target ? childHostOf(target->Control()) : nullptr;
        if (control && siteWidget && control != siteWidget && targetWidget) {
            const QSize size = control->size();
            // Placed where it was dropped, in the part of the site that holds its controls.
            const QPoint place = siteWidget->mapFrom(targetWidget, at);
            control->setParent(siteWidget);
            vcl::setBounds(control, QRect(place, size));
            control->show();
        }
        if (source)
            source->DoEndDock(target ? target->Control() : nullptr, at.x(), at.y());
        return;
    }
    target->DoDragDrop(source->Control(), at.x(), at.y());
    if (source)
        source->DoEndDrag(target ? target->Control() : nullptr, at.x(), at.y());
}

void TDragControl::reset()
{
    qApp->removeEventFilter(this);
    if (FCursorSet)
        QGuiApplication::restoreOverrideCursor();
    FCursorSet = false;
    FSource.clear();
    FTarget.clear();
    FStarted = false;
    FAccepted = false;
}

bool TDragControl::eventFilter(QObject *watched, QEvent *event)
{
    // The application sees each mouse event for the window and again for the widget: the widget's
    // is the one to take.
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        if (!FSource || !watched->isWidgetType())
            return false;
        break;
    default:
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        if (!FStarted) {
            FLastAt = global;
            if ((global - FPressAt).manhattanLength() < FThreshold)
                return false;
            start();
            return true;
        }
        moveTo(global);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        if (!FStarted) {
            // Released before it went far enough: no drag, an ordinary click.
            reset();
            return false;
        }
        finish(true, global);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return FStarted;
    case QEvent::KeyPress:
        if (FStarted && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            finish(false, FLastAt);
            return true;
        }
        return false;
    default:
        return false;
    }
}
