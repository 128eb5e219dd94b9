#pragma once
// Reading a routine's source lines from the server's routine globals, line by line.

#include <QString>
#include <QStringList>

class TMConnect;

// Appends the lines of the routine (name with its extension: .INT, .MAC, .INC, .BAS) to lines,
// tabs turned into blanks, and returns their count. An unknown or lower-case extension raises
// EDravexUserError "Unknown routine extension: <name>".
int LoadRoutineLines(TMConnect *connection, const QString &routineName, QStringList &lines);
