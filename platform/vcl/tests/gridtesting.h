#pragma once
// What the grid tests share: $LIST rows, keys and clicks as the user makes them.

#include "platform/vcl/drawgrid.h"

#include "core/cachelist.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vcl::gridtesting {

inline QByteArray row(std::initializer_list<TCacheList::Value> values)
{
    return TCacheList::Build(values);
}

// A key press to the widget with the keyboard focus role: the grid gets it as from the keyboard.
inline bool pressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    const bool handled = QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
    return handled && press.isAccepted();
}

inline void typeText(QWidget *target, const QString &text)
{
    for (const QChar c : text)
        pressKey(target, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

// A left-button event on the grid's viewport at a client point; moves hold the button when `held`.
inline void mouse(TDrawGrid &grid, QEvent::Type type, const QPoint &at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  bool held = false)
{
    QWidget *viewport = grid.viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(at));
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    Qt::MouseButtons buttons = Qt::NoButton;
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || (type == QEvent::MouseMove && held))
        buttons = Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), global, button, buttons, modifiers);
    QApplication::sendEvent(viewport, &event);
}

// Press at one point, move there with the button held, release.
inline void drag(TDrawGrid &grid, const QPoint &from, const QPoint &to)
{
    mouse(grid, QEvent::MouseButtonPress, from);
    mouse(grid, QEvent::MouseMove, to, Qt::NoModifier, true);
    mouse(grid, QEvent::MouseButtonRelease, to);
}

// Press and release in the middle of a cell.
inline void clickCell(TDrawGrid &grid, int col, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPoint at = grid.CellRect(col, row).center();
    mouse(grid, QEvent::MouseButtonPress, at, modifiers);
    mouse(grid, QEvent::MouseButtonRelease, at, modifiers);
}

} // namespace vcl::gridtesting
