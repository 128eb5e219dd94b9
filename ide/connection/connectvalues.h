#pragma once
// The connection dialog's answer as the programs use it: the texts typed or taken from an alias,
// put on a connection with the same defaults in every program, and the loop that asks again
// after a failed attempt.

#include <QString>

#include <functional>

class TConForm;
class TMConnect;

// The connection values as texts.
struct TConnectValues {
    QString Address;
    QString Host;
    QString Port;       // DefaultServerPort when not a number
    QString Namespace;
    QString TimeOut;    // minutes; DefaultTimeOutMinutes when not a number, at most 100, 0 or less
                        // keeps the connection's own
    QString UserName;
    QString Password;
};

// The dialog's answer after OK.
TConnectValues ConnectValuesOf(const TConForm &dialog);
// Shows the dialog modally; true with its answer when the user pressed Connect.
bool AskConnectValues(TConForm &dialog, TConnectValues &values);

// Puts the values on the connection (which must not be active) and switches its login on; the
// caller names the application and activates it.
void ApplyConnectValues(TMConnect &connection, const TConnectValues &values);

// Closes the connection, puts the values on it, logs in as the application and connects; raises
// the connection's error when it cannot connect.
void OpenConnection(TMConnect &connection, const TConnectValues &values, const QString &application);
// Closes the connection; a server that is gone already is no error here.
void CloseConnection(TMConnect &connection);

enum TConnectOutcome { coConnected, coCancelled, coFailed };

// Asks for connection values and tries them, at most attempts times. ask answers false when the
// user gave up; connect answers whether the connection is made (it shows its own failure).
TConnectOutcome ConnectAttempts(int attempts, const std::function<bool(TConnectValues &values)> &ask,
                                const std::function<bool(const TConnectValues &values)> &connect);
