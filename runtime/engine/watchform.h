#pragma once
// TWatchForm, "Process variables": the local variables of a chosen stack level of the server
// process that serves the engine, and the process's objects, with the means to add, edit and
// kill variables, look at an object's dump and end the engine. Everything it shows comes from
// requests on the engine's connection; object listings and dumps from the server's terminal
// output (watchdialogs.h).
//
// The application object opens it: modally on the server's "ShowWatch", or without waiting on
// the debug key (application.h). GUI thread only.

#include "runtime/engine/watchdialogs.h"

#include "core/mconnect.h"

#include <QDialog>
#include <QPointer>

class QAction;
class QComboBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TMApplication;

class TWatchForm : public QDialog {
    Q_OBJECT
public:
    explicit TWatchForm(QWidget *parent = nullptr);

    void SetConnection(TMConnect *connection) { FConnection = connection; }
    TMConnect *Connection() const { return FConnection.data(); }

    // Fills both lists: the variables of the selected stack level (the levels are read from the
    // server when the list of levels is empty) and the objects. A stack level that is not an
    // integer raises EConvertError; server errors propagate.
    void RefreshVariables();

    // The tool bar's actions, also reachable by their hints.
    void AddVariable();
    void EditValue();
    void KillVariable();
    TObjectsWatchForm *ShowObjects();
    void SelectFont();
    void TerminateCurrentProcess();

    QComboBox *StackList() const { return FStack; }
    QTabWidget *Pages() const { return FPages; }
    QTreeWidget *VariablesList() const { return FVariables; }
    QTreeWidget *ObjectsList() const { return FObjects; }
    // The tool bar action with that hint; null when there is none.
    QAction *ActionByHint(const QString &hint) const;
    // The details window the last "Edit Value" on the objects page opened.
    TViewObjectForm *LastDetails() const { return FLastDetails.data(); }

private:
    void listVariables();
    void listObjects();
    void readStackLevels();
    // Sets the variable to the value on the server and lists again.
    void setVariable(const QString &name, const QString &value);
    QTreeWidgetItem *selectedRow(QTreeWidget *list) const;

    QPointer<TMConnect> FConnection;
    QComboBox *FStack = nullptr;
    QTabWidget *FPages = nullptr;
    QTreeWidget *FVariables = nullptr;
    QTreeWidget *FObjects = nullptr;
    QList<QAction *> FActions;
    QPointer<TViewObjectForm> FLastDetails;
};

// The questions the variables window asks before it acts.
inline QString KillVariableQuestion() { return QStringLiteral("Are you sure try to kill this variable?"); }
inline QString TerminateQuestion() { return QStringLiteral("Are you sure to terminate current process?"); }

// "ShowWatch": a variables window on the application's connection, filled and shown modally;
// freed when it closes, or at once when filling it fails (the failure propagates).
void ShowWatchModal(TMApplication &application);
// The debug key: a further variables window owned by the application wrapper, filled and shown
// without waiting. Freed again when filling it fails (the failure propagates).
TWatchForm *OpenWatchWindow(TMApplication &application);
