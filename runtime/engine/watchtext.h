#pragma once
// The texts of the debug watch windows: the server commands they send, values written as
// ObjectScript literals, the check of variable names a user types, and the reading of the
// server's object listings.

#include <QByteArray>
#include <QList>
#include <QString>

// The listing of every server object for the variables window (a line break and a blank after
// it) and for the objects window (a blank after it). Neither is a format template.
inline constexpr char kListObjectsForVariables[] = "DO ListAllObjects^%apiOBJ() w !,\" \"";
inline constexpr char kListObjects[] = "DO ListAllObjects^%apiOBJ() w \" \"";
// The dump of one object: a format template, %s the object's reference.
inline constexpr char kDumpObjectTemplate[] = "DO DumpObject^%%apiOBJ($zobjref(%s)) w \" \"";
// The next variable name of a stack level: d levels below the current one, after the name.
inline constexpr char kNextVariableTemplate[] = "$ZU(42,$zu(41)-%d,%s)";
// Where the walk through a level's variable names starts.
inline constexpr char kFirstVariableName[] = "%zz";

// A format template filled left to right: each %s or %d takes the next argument as it is, %% is
// one percent sign.
QByteArray FillTemplate(const char *format, const QList<QByteArray> &arguments);

// The value written as an ObjectScript expression that yields it: runs of characters from code
// 32 up in double quotes (quotes doubled), runs of control characters as $C(n,...), joined by
// "_"; the empty value is "".
QString VarValueToLiteral(const QString &value);

// The server's and the engine's own variables, never listed: names beginning with "%obj",
// "%ZoQRi" or "ZQRpvt", letters compared without regard to case.
bool IsWatchHiddenName(const QString &name);

// A local variable as a user may name one in a server command: a name ("%" or a letter, then
// letters and digits) with, optionally, subscripts in parentheses that are string literals
// (quotes doubled, no control characters) or plain decimal numbers. Nothing that could run code
// or reach a global passes.
bool IsLocalVariableReference(const QString &text);

// The dump command for an object reference of decimal digits; raises EDravexUserError for any
// other text, which never reaches the server.
QByteArray DumpObjectCommand(const QString &oref);

// One row of an object listing.
struct TWatchObjectRow {
    QString Oref;
    QString ClassName;
};
// The rows of a listing the server wrote: its lines without the first two (headings) and the
// last one (what the command wrote after the listing). A row's reference is the text up to the
// line's first blank, trimmed, or with keepBlank the same text with that blank and untrimmed;
// its class is the rest, trimmed. Blank lines give no row.
QList<TWatchObjectRow> ObjectListingRows(const QByteArray &output, bool keepBlank = false);
