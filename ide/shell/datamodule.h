#pragma once
// The development environment's data module: for the whole run it owns the one connection to the
// server (CC, application name "Developer"), the class-query holder (COH) with its rows (CLQ) and
// the settings table (VR). It connects with the values of the connection dialog, reconnects on
// demand (restoring the old connection when the new one fails), relays server terminal output to
// the Messages tab and the debug events it subscribes to ("DEBUGEVENT") to the Event Log, shows
// class load and save progress, and lists the classes deriving from a class.

#include "ide/connection/connectvalues.h"
#include "ide/workbench/workbench.h"

#include <QObject>
#include <QString>

#include <memory>

class ListQueryTarget;
class TMConnect;
class TMListQuery;
class TMObjectHolder;
class TVRegistry;

// The command that subscribes the job to the server's debug events.
QByteArray DebugEventSubscription();

class TDM : public QObject, public IServerServices {
    Q_OBJECT
public:
    // settingsFile: the settings table's file; empty means the file every program shares.
    explicit TDM(QObject *parent = nullptr, const QString &settingsFile = QString());
    ~TDM() override;

    TMConnect *CC = nullptr;
    TMObjectHolder *COH = nullptr;
    TMListQuery *CLQ = nullptr;
    TVRegistry *VR = nullptr;

    // Where progress and output go; until set (the main window comes later) they are dropped.
    void SetStatus(IStatusServices *status) { FStatus = status; }
    void SetOutput(IOutputServices *output) { FOutput = output; }

    // Deactivates, takes the values, connects, logs in and subscribes to the debug events.
    // Raises the connection's error when it cannot connect.
    void Connect(const TConnectValues &values);
    // Connect with new values. On failure the error is shown, the previous connection is made
    // again (exactly as it was) and the answer is false; a failure of that restore is raised.
    bool ReconnectServer(const TConnectValues &values);

    // The connection's handlers.
    void CCTerminalOutput(const QByteArray &value);
    void CCServerEvent(const QByteArray &eventName, const QByteArray &eventParams);

    // The development environment's wrapper base asks whether an event binding exists before it
    // raises "OnException"; here every event counts as bound.
    int IndexOfHandler(const QObject *component, const QString &eventName) const { return 0; }

    // Re-reads the server's major version (after connecting).
    void CacheServerVersion();

    // IServerServices
    TMConnect &Connection() override { return *CC; }
    TVRegistry &Settings() override { return *VR; }
    TMObjectHolder &ClassQueries() override { return *COH; }
    TMListQuery &ClassQueryRows() override { return *CLQ; }
    int ServerVersion() override;
    void ShowClassProgress(const QString &format, const QString &text, int percent) override;
    void CollectDerivedClasses(QStringList &list, const QString &className) override;

private:
    // Logs in as the user (application "Developer"), connects and subscribes.
    void activate(const QString &userName, const QString &password);
    void subscribe();

    std::unique_ptr<ListQueryTarget> FQueryTarget;
    IStatusServices *FStatus = nullptr;
    IOutputServices *FOutput = nullptr;
    int FServerVersion = -1;
};
