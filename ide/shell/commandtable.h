#pragma once
// The commands of the development environment as data: every menu and every menu item and tool
// button, declared once with its caption, short cut, hint ("short|long"), help context and the
// name of the handler that carries it out. The main window turns the table into QActions and
// menus; services connect their code by handler name (IWorkbench::SetCommandHandler).
//
// Which commands are enabled depends on the browser tab shown; that rule is a table too
// (EnabledCommands), so it can be checked without a window.

#include "ide/workbench/workbench.h"

#include <QList>
#include <QSet>
#include <QString>

struct TMenuDecl {
    const char *name;    // object name ("File1")
    const char *parent;  // the menu it sits in; "" for the menu bar
    const char *caption;
    const char *hint;
    int helpContext;
};

enum TCommandFlag : unsigned {
    cfNone = 0,
    cfHidden = 1,       // exists but is not visible
    cfCheckable = 2,
    cfSeparator = 4,    // a separator comes before it
};

struct TCommandDecl {
    const char *name;     // object name ("miSave", "tbSave")
    const char *menu;     // object name of its menu; "" for a tool button
    const char *caption;
    const char *shortcut; // QKeySequence text; "" for none
    const char *hint;     // "short|long"; the status bar shows the long part
    int helpContext;
    const char *handler;  // "" means "<name>Click"
    unsigned flags;
    int image;            // tool button picture; -1 for none
};

const QList<TMenuDecl> &MenuTable();
const QList<TCommandDecl> &CommandTable();
// The handler name a command is connected through.
QString CommandHandlerName(const TCommandDecl &command);
const TCommandDecl *FindCommand(const QString &name);

// The tool buttons of the main toolbar in their order; "-" is a separator.
QStringList MainToolbarItems();

// The commands DisableAllCommands switches off.
const QStringList &DisabledByDefaultCommands();

// What the command state depends on besides the browser tab.
struct TCommandContext {
    TBrowserTab tab = TBrowserTab::Classes;
    bool designTabVisible = false;
    bool projectOpen = false;
};

// Every command whose enabled state the command state decides.
QSet<QString> ManagedCommands();
// The managed commands that are enabled in that state.
QSet<QString> EnabledCommands(const TCommandContext &context);
// The View item ticked for a browser tab (none for the Object Inspector).
QString ViewCommandOf(TBrowserTab tab);

// "short|long": the part before and after the bar; a hint without a bar is its own long part.
QString ShortHint(const QString &hint);
QString LongHint(const QString &hint);
