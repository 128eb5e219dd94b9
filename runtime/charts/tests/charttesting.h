#pragma once
// What the chart wrapper tests share: a click as the user makes it on a chart's drawing.

#include "platform/chart/customchart.h"

#include <QApplication>
#include <QMouseEvent>

namespace charttest {

// A left press and release at `at` (view coordinates) with the given keys held.
inline void clickAt(TCustomChart &chart, const QPoint &at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *viewport = chart.viewport();
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        modifiers);
    QApplication::sendEvent(viewport, &release);
}

} // namespace charttest
