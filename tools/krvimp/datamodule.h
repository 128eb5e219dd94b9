#pragma once
// The import utility's data module: its one connection to the server (CC) and its settings table
// (VR), which holds one entry, the class compile flags "CompileOptions" (default "u"). The table
// lives under the development environment's own key, so both programs compile with the same
// flags.

#include "ide/connection/connectvalues.h"

#include <QObject>
#include <QString>

class TMConnect;
class TVRegistry;

class TDM : public QObject {
    Q_OBJECT
public:
    // settingsFile: the settings table's file; empty means the file every program shares.
    explicit TDM(QObject *parent = nullptr, const QString &settingsFile = QString());
    ~TDM() override;

    TMConnect *CC = nullptr;
    TVRegistry *VR = nullptr;

    // The key the compile flags are kept under.
    static QString SettingsRootKey();

    // Deactivates, takes the values, logs in and connects; raises the connection's error when it
    // cannot connect.
    void Connect(const TConnectValues &values);
    // Closes the connection; a server that is gone already is not an error here.
    void Disconnect();
    QString CompileOptions() const;
};
