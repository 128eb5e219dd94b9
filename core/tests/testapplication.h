#pragma once
// One application object for the whole test binary, whichever test asks first. Widgets need a
// QApplication, and a process may only ever have one application object.

#include "core/tests/testenvironment.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

inline QCoreApplication *ensureTestApplication()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        return app;
    // Made now, on first use, and destroyed once every test has run, before static objects go.
    auto *environment = new TestApplicationEnvironment<QApplication>("core_tests");
    ::testing::AddGlobalTestEnvironment(environment);
    environment->SetUp();
    return environment->application();
}

// True when the application object can show widgets (false only when some other test made a
// plain QCoreApplication first).
inline bool haveWidgetApplication()
{
    return qobject_cast<QApplication *>(ensureTestApplication()) != nullptr;
}

// Runs step once the dialog shows, so that a test can call exec (or a handler that does) and
// still drive the dialog from inside its modal loop.
inline void whenShown(QDialog *dialog, std::function<void()> step)
{
    auto *timer = new QTimer(dialog);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, step] {
        if (!dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        step();
    });
    timer->start();
}
