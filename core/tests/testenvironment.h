#pragma once
// The one application object of a test binary, made before the first test and deleted after the
// last (deleting it among the static objects at exit crashes inside Qt). Only Qt Core is needed
// here, so binaries without widgets can use it with QCoreApplication.

#include <QByteArray>
#include <QCoreApplication>
#include <gtest/gtest.h>

template <typename App>
class TestApplicationEnvironment : public ::testing::Environment {
public:
    // prepare, when given, runs just before the application object is made: settings it reads
    // on construction (the platform plugin, signal handling) must already be in place.
    explicit TestApplicationEnvironment(const char *name, void (*prepare)() = nullptr)
        : FName(name), FPrepare(prepare)
    {
    }

    void SetUp() override
    {
        if (FApp)
            return;
        if (FPrepare)
            FPrepare();
        FArgv[0] = FName.data();
        FApp = new App(FArgc, FArgv);
    }
    void TearDown() override
    {
        delete FApp;
        FApp = nullptr;
    }

    App *application() const { return FApp; }

private:
    // The application keeps argc and argv by reference, so they live as long as it does.
    int FArgc = 1;
    QByteArray FName;
    char *FArgv[2] = {nullptr, nullptr};
    void (*FPrepare)() = nullptr;
    App *FApp = nullptr;
};
