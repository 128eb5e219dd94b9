#pragma once
// Routines on the server: whether a routine has object code, and compiling it through the
// server's %Routine class. No state: every call takes the connection it talks through.

#include <QString>
#include <QStringList>

class TMConnect;

class TCacheRoutine {
public:
    TCacheRoutine() = delete;

    // True when ^rOBJ holds object code for the routine (the name before its last ".").
    // Request errors pass on as the connection's exceptions.
    static bool ObjectCodeExists(TMConnect *connection, const QString &routineName);

    // Compiles the routine (name with its extension) and answers whether it compiled cleanly.
    // From server version 4 on the compiler's report streams to the connection's
    // OnTerminalOutput as it arrives; below 4 the server's error lines are appended to
    // errorLines. In both cases a compile that the server reports as failed answers false, and
    // its error texts are appended to errorLines (when given). Never raises: any exception on
    // the way answers false.
    static bool Compile(TMConnect *connection, const QString &routineName, QStringList *errorLines = nullptr);
};
