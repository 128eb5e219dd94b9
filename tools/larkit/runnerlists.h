#pragma once
// What the runner lists and remembers, as functions without windows: the projects stored on the
// server, the form classes among the class dictionary's rows, and the names run since start.

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class TMConnect;

// The project names of ^KRVProject in the server's order, walked with $o from the empty name.
// The connection must be active.
QStringList ListProjectNames(TMConnect &connection);

// The class names (first of each pair) whose superclass list (second) is exactly the form class
// base %TMFormClass, both put into the server version's naming first. A class that names a second
// superclass is not a form the runner can start.
QStringList FormClassesOf(const QList<std::pair<QString, QString>> &rows, int serverVersion);

// The commands that run a name, as the menu items carry them.
enum TRunKind { rkClass = 1, rkProject = 2 };

// The names run since the program started, each with the command that ran it first.
class TReopenHistory {
public:
    struct Entry {
        QString Name;
        TRunKind Kind = rkProject;
    };
    // Adds the name unless it is there already (compared exactly); true when added.
    bool Add(const QString &name, TRunKind kind);
    const QList<Entry> &Entries() const { return FEntries; }

private:
    QList<Entry> FEntries;
};

// A menu caption that shows the name as it is: an "&" would otherwise mark the next letter as the
// item's key and vanish from the caption.
QString MenuCaptionOf(const QString &name);
