#pragma once
// What the class and storage writers share: how values go into command lines, the lines that
// set properties of one server object, and status-checked inserts.
//
// Every text placed between double quotes goes through doubleQuotes, so a quote in a name, a
// description or code arrives on the server as written; numbers and flags are placed bare.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <initializer_list>

class TCacheClass;
class TMConnect;

namespace classsave {

// A model text as the body of a string literal in a command line.
QByteArray text(const QString &value);
QByteArray flag(bool value);
QByteArray number(qint64 value);
// The lines, each followed by CR LF, as one text.
QString joinedLines(const QStringList &lines);

// The local that holds a property's UDL text while the property object is open in MOREFTEMP.
QByteArray PropertyUDLTextLocal();

// The command lines of one save, sent through the class's connection.
class Writer {
public:
    Writer(TCacheClass &cls, TMConnect &connection) : FClass(cls), FConnection(connection) {}

    TMConnect &connection() const { return FConnection; }
    TCacheClass &owner() const { return FClass; }

    // The template filled with the arguments in order (%% is one percent sign).
    void run(const char *tmpl, std::initializer_list<QByteArray> args);
    // A property-setting template whose placeholders alternate between the object local and a
    // value ("s %s.A="%s",%s.B=%d"): the local goes before every value.
    void set(const char *tmpl, const QByteArray &local, std::initializer_list<QByteArray> values);
    // "<parent>.<collection>.Insert(<child>)" (or InsertAt with a position above 0), with the
    // returned status checked: an error raises EDravexUserError "Cannot insert object with
    // reference <child><error text>".
    void insert(const QByteArray &parent, const char *collection, const QByteArray &child, int position = 0);
    // The "name=value" lines of a parameter list into the object's Parameters array; lines
    // without a name are skipped (the array refuses an empty key).
    void parameters(const QByteArray &local, const QStringList &lines);
    // Close with the status checked, then kill the local.
    void closeAndKill(const QByteArray &local);

private:
    TCacheClass &FClass;
    TMConnect &FConnection;
};

} // namespace classsave
