#pragma once
// Compiling classes on the server in terminal mode: the compiler's messages stream into the
// connection's terminal-output event while the request runs, and the result local tells whether
// the compile succeeded.

#include <QByteArray>
#include <QString>

class TMConnect;

// The server local that receives the compile result.
QByteArray MArCompileResult();

// The command that compiles the comma-separated classes with the flags into the result local;
// both texts go between double quotes with their quotes doubled.
QByteArray CompileListCommand(const QString &classList, const QString &flags);

// Runs the compile, reads the result local and kills it. True when the result is exactly "0".
// A compile that fails on the server answers false (its messages have been streamed); a failing
// request raises the connection's error, after a best-effort kill of the result local.
bool CompileClassList(TMConnect &connection, const QString &classList, const QString &flags);
