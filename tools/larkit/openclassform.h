#pragma once
// The runner's main window ("Korvel Runner"): a small fixed window whose File menu chooses a
// project (or, through a hidden item, a form class) of the namespace and starts the run-time
// engine krvrt for it, and keeps every name run since start in its Reopen menu.
//
// krvrt gets the connection's values as arguments (time-out in minutes) and the user's password
// on its standard input, through a launcher the caller may replace.

#include "tools/larkit/runnerlists.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class TDM;
class TOpenForm;

// Starts krvrt with these arguments and the password line; false (having said why) when it could
// not be started.
using TEngineLauncher = std::function<bool(const QStringList &arguments, const QString &password)>;

// The default launcher: krvrt from the runner's folder or PATH, through LaunchProgram.
bool LaunchEngine(const QStringList &arguments, const QString &password);

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    TForm1(TDM &dm, TOpenForm &chooser, TEngineLauncher launcher = LaunchEngine, QWidget *parent = nullptr);

    // krvrt's arguments for a project or a form class on the data module's connection values.
    QStringList EngineArgumentsFor(TRunKind kind, const QString &name) const;

    // The menu commands.
    void OpenClassClick();
    void OpenProjectClick();
    void ReopenClick(QAction *item);
    void ExitClick();
    // Remembers the name and starts krvrt for it.
    void Run(TRunKind kind, const QString &name);

    // Shows the chooser until it closes; true with a name chosen. Replaceable for tests.
    std::function<bool(TOpenForm &chooser)> ExecChooser;

    QAction *miOpenClass = nullptr;
    QAction *miOpenProject = nullptr;
    QMenu *miReopen = nullptr;
    QAction *miExit = nullptr;

    TDM &DataModule() const { return FDM; }

private:
    void choose(TRunKind kind, const QString &caption, const QString &label, const QStringList &names);

    TDM &FDM;
    TOpenForm &FChooser;
    TEngineLauncher FLauncher;
    TReopenHistory FHistory;
};
