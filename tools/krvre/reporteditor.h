#pragma once
// The report editor's start-up: the connection dialog once, then the main window on the connection
// it asked for until the window closes. The program takes no command-line options.

#include <QString>

#include <functional>

class TForm11;
class TMConnect;
struct TConnectValues;

enum TReportEditorExit : int {
    ReportEditorOk = 0,
    ReportEditorFailed = 1,     // the connection could not be made
    ReportEditorCancelled = 2,  // the user gave up at the connection dialog
};

// The time-out the editor asks for when the dialog names none: the connection's longest, 100
// minutes (it keeps at most 100 of whatever it is given).
inline constexpr int ReportEditorTimeOutMinutes = 10000;

// Puts the dialog's values on the editor's connection (which must not be active) with its login
// on; a time-out that is not a number asks for the longest.
void ApplyReportEditorValues(TMConnect &connection, const TConnectValues &values);

// What the start-up takes from its surroundings; the program uses the defaults, tests replace them.
struct TReportEditorEnvironment {
    // Where the connection dialog keeps its aliases. Empty: the settings file every program shares.
    QString SettingsFile;
    // The connection dialog; false when the user gave up. Null: the shared connection dialog.
    std::function<bool(TConnectValues &values)> AskConnection;
    // Shows the main window and runs until it closes. Null: show and the application's loop.
    std::function<void(TForm11 &window)> RunWindow;
};

int ReportEditorMain(TReportEditorEnvironment &environment);
