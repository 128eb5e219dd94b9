#pragma once
// Routines, globals, CSP pages and pictures to and from the item elements of an export document
// (Routine, Global, CSP, Icon/Image). Callers create the document and the item element; every
// routine here answers true on success and false when anything failed (the server may then
// hold part of the item: nothing is rolled back). Server work goes through the connection the
// caller passes.
//
// Everything a document names (routine names, global references, subscripts, URLs) reaches the
// server only as a quoted string literal or after it has been checked: a file cannot put a
// command of its own into a request.

#include <QByteArray>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;
class TMConnect;

// ---- Routines -----------------------------------------------------------------------------------
// fileName is the routine name with its extension ("Test.MAC"); the routine global follows the
// extension (INC, MAC, INT, BAS).
bool ExportRoutineXML(TMConnect *connection, QDomElement &element, const QString &fileName);
// Replaces the routine named by the element's name and type; when the log holds a line, its
// last line becomes "Imported routine: <name>.<type>". The routine is not compiled.
bool ImportRoutineXML(TMConnect *connection, const QDomElement &element, QStringList *log = nullptr);

// ---- CSP pages ----------------------------------------------------------------------------------
// The page's file text, exactly as stored, under the URL.
bool ExportCSPXML(TMConnect *connection, QDomElement &element, const QString &url, const QString &fileName);
// Writes the element's text into the file of its URL; false (nothing written) for a URL that
// has no file or would lead out of its CSP application's folder.
bool ImportCSPXML(TMConnect *connection, const QDomElement &element, QStringList *log = nullptr);

// ---- Globals ------------------------------------------------------------------------------------
// The global or node reference with everything below it. reference must be a plain global
// reference (see IsValidGlobalReference); anything else answers false without asking the server.
bool ExportGlobalXML(TMConnect *connection, QDomElement &element, const QString &reference);
// Replaces the global or node the Global element names (its first Node's Sub) and nothing
// else: the name must be a valid global reference, every nested subscript travels as a string
// literal. An empty name imports nothing (true).
bool ImportGlobalXML(TMConnect *connection, const QDomElement &element, QStringList *log = nullptr);
// The text of the first Sub of the element's first child when that is a Node; else empty.
QString GlobalNameFromXML(const QDomElement &element);

// A global name ("^X", "^%Y", "^A.B") optionally followed by subscripts in parentheses, each a
// string literal with doubled quotes or a number. No extended references, indirection or
// expressions.
bool IsValidGlobalReference(const QString &reference);
// Every double quote doubled and the whole in double quotes; "" for the empty text.
QString QuoteSubscript(const QString &text);
// The prefix with the subscript appended (after "," unless the prefix ends with "("), and ")"
// when closed.
QString BuildGlobalRef(const QString &prefix, const QString &subscript, bool closed);
// One Node element below parent: Sub/SubBase64 when sub is not empty, then Data/DataBase64 when
// data is given and (not empty or always).
QDomElement AddGlobalNode(QDomElement &parent, const QString &sub, const std::optional<QString> &data, bool always);

// ---- Pictures -----------------------------------------------------------------------------------
// The stream's bytes as upper-case hex lines of 80 characters in CDATA; no stream, no lines.
bool ExportPictureXML(QDomElement &element, const QString &name, QIODevice *stream);
// The element's name, and its hex lines as bytes written to the stream from its start (when a
// stream is given). False for text that is not hexadecimal; the stream is then untouched.
bool ImportPictureXML(const QDomElement &element, QString &name, QIODevice *stream);
