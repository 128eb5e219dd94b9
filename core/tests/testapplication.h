#pragma once
// One application object for the whole test binary, whichever test asks first. Widgets need a
// QApplication, and a process may only ever have one application object.

#include <QApplication>
#include <gtest/gtest.h>

inline QCoreApplication *ensureTestApplication()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        return app;
    static int argc = 1;
    static char name[] = "core_tests";
    static char *argv[] = {name, nullptr};
    // Destroyed once every test has run, before static objects go: tearing it down among them at
    // exit crashes inside Qt.
    struct Teardown : ::testing::Environment {
        void TearDown() override { delete QCoreApplication::instance(); }
    };
    auto *app = new QApplication(argc, argv);
    ::testing::AddGlobalTestEnvironment(new Teardown);
    return app;
}

// True when the application object can show widgets (false only when some other test made a
// plain QCoreApplication first).
inline bool haveWidgetApplication()
{
    return qobject_cast<QApplication *>(ensureTestApplication()) != nullptr;
}
