#pragma once
// The runner's start-up: the connection dialog, at most three times, until the values connect;
// then the main window until it closes. The runner takes no command-line options.

#include "tools/larkit/openclassform.h"

#include <QString>

#include <functional>

struct TConnectValues;

enum TRunnerExit : int {
    RunnerOk = 0,
    RunnerFailed = 1,     // no attempt connected
    RunnerCancelled = 2,  // the user gave up at the connection dialog
};

constexpr int MaxRunnerConnectAttempts = 3;

// What the start-up takes from its surroundings; the program uses the defaults, tests replace them.
struct TRunnerEnvironment {
    // Where the connection dialog keeps its aliases. Empty: the settings file every program shares.
    QString SettingsFile;
    // The connection dialog; false when the user gave up. Null: the shared connection dialog.
    std::function<bool(TConnectValues &values)> AskConnection;
    // Starts krvrt. Null: LaunchEngine.
    TEngineLauncher Launcher;
    // Shows the main window and runs until it closes. Null: show and the application's loop.
    std::function<void(TForm1 &window)> RunWindow;
};

int RunnerMain(TRunnerEnvironment &environment);
