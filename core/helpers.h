#pragma once
// Small functions that every program links: text and file-name functions, wildcard matching,
// number grouping, hexadecimal lines for binary data in text files, name buffers, routine kinds,
// user-code markers of generated routines, the tick counter, log files and the version block.
// Class names, horolog dates, regular expressions and the hook routine template live in their
// own headers, included here so that one include gives callers the whole set.

#include "core/classnames.h"
#include "core/horolog.h"
#include "core/hookroutine.h"
#include "core/regexp.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

class QIODevice;

// ---- Text functions ---------------------------------------------------------------------------

// Every occurrence of oldText replaced by newText, left to right, without looking again at the
// replaced text; an empty oldText changes nothing.
QString ReplaceAll(const QString &text, const QString &oldText, const QString &newText);
QString ReplaceChar(const QString &text, QChar oldChar, QChar newChar);

// The body of an ObjectScript string literal: every double quote doubled.
QString DoubleQuotes(const QString &text);
// The same for server bytes, for command texts built as bytes.
QByteArray doubleQuotes(const QByteArray &bytes);
// Appends the bytes with every double quote doubled to out.
void appendDoubleQuoted(QByteArray &out, QByteArrayView bytes);
// Text for the inside of a server string literal: quotes doubled, in the server's 8-bit form.
QByteArray serverQuoted(const QString &text);
// The reverse: a pair of double quotes becomes one; a double quote not followed by another is
// dropped.
QString UndoubleQuotes(const QString &text);

QString RepeatChar(QChar ch, int count);
// The text after the last occurrence of ch; the whole text when ch does not occur.
QString TextAfterLastChar(const QString &text, QChar ch);
// Deletes from the first comma to the end.
void CutAtComma(QString &text);
// True when some line begins with text (letter case counts).
bool ListHasPrefix(const QStringList &lines, const QString &text);
// Lines as a string list holds them: CR LF, CR or LF end a line; a break at the very end does not
// begin another one.
QStringList SplitTextLines(const QString &text);
// The text without blanks and control characters (code 32 and below) at either end.
QString TrimControlChars(const QString &text);

// The file name part of a path: what follows the last "/", "\" or ":". Paths written on the
// other platform (project files, server file names) therefore split as well as our own.
QString ExtractFileNameOf(const QString &path);
// The name before its last "."; the empty text when the name has no "." at all.
QString StripExtension(const QString &name);
// The text before its last "."; the whole text when there is none.
QString StripLastExtension(const QString &text);

int MinInt(int a, int b);

// With grouping set, the locale's thousands separator between each group of three digits of the
// integer part (after an optional sign, up to the locale's decimal separator or an "E"/"e");
// without it the text comes back unchanged.
QString FormatThousands(const QString &numberText, bool grouping);
QString FormatThousands(const QString &numberText, bool grouping, const QLocale &locale);

// The whole text matches the mask: anyRun stands for any run of characters (also none), anyOne
// for exactly one. Without caseSensitive both are compared in upper case. A mask whose rest is a
// single anyRun matches an exhausted text; a longer run of them ("**") does not.
bool WildcardMatch(const QString &text, const QString &mask, bool caseSensitive,
                   QChar anyRun = QLatin1Char('*'), QChar anyOne = QLatin1Char('?'));

// ---- Binary data as hexadecimal lines ---------------------------------------------------------

// Two upper-case hexadecimal digits.
QString ByteToHex(quint8 value);
// The byte of two hexadecimal digits (upper or lower case). Anything else raises EConvertError:
// these lines come from files, and a silently wrong byte would corrupt the picture or report.
quint8 HexToByte(QStringView twoDigits);

// The bytes as hexadecimal pairs; a line is added whenever it reaches lineLength characters, and
// the last line is always added (empty when the bytes filled the previous line exactly).
// lineLength below 2 is taken as 2 (one byte per line).
void BytesToHexLines(const QByteArray &bytes, QStringList &lines, int lineLength);
// The device's bytes from its start, appended to lines as BytesToHexLines does.
void StreamToHexLines(QIODevice *stream, QStringList &lines, int lineLength);
// Every line's pairs, from its first character on, as bytes; an odd last character is ignored.
// Blanks, tabs and carriage returns around a line are not part of it. A character that is no
// hexadecimal digit raises EConvertError naming the line.
QByteArray HexLinesToBytes(const QStringList &lines);
// HexLinesToBytes written to the device from position 0. Nothing is written when a line is bad.
void HexLinesToStream(QIODevice *stream, const QStringList &lines);

// ---- Name buffers -----------------------------------------------------------------------------
// A name kept where only a pointer-sized slot is available (an editor's tag). The block is 64 zero
// bytes for a short name; a longer name gets a block of its own length instead of running past
// the end, so no name is ever cut or overflows.

struct TNameBuffer;
constexpr int NameBufferSize = 64;

TNameBuffer *NewNameBuffer(const QString &text);
// Clears the block and copies the text's bytes into it (growing it for a name above 64 bytes).
void StrToNameBuffer(const QString &text, TNameBuffer *buffer);
// The buffer's text with leading and trailing blanks and zero bytes removed; empty for none.
QString NameBufferToStr(const TNameBuffer *buffer);
// Frees the buffer; none is ignored.
void FreeNameBuffer(TNameBuffer *buffer);

// ---- Routines ---------------------------------------------------------------------------------

// The routine kind by the name's extension (compared exactly, upper case): ".INC" 2, ".INT" 3,
// ".MAC" 4, ".BAS" 5, anything else 0; with the routine's source global and the routine list's
// image indexes.
int RoutineKindByExt(const QString &routineName, QString &global, int &imageIndex,
                     int &selectedImageIndex);

// Index of the line " ;Beginning of user code", or when it is absent of " ;Begining of user
// code" (the older generators' spelling); -1 when neither is there.
int UserCodeStart(const QStringList &lines);
// True when the line " ;End of user code" directly follows the begin marker. Without a begin
// marker the block is not empty, whatever stands at the top.
bool UserCodeBlockEmpty(const QStringList &lines);

// ---- Environment ------------------------------------------------------------------------------

// Milliseconds of a monotonic clock, as an unsigned 32-bit counter that wraps like the system
// tick count; compare two readings by unsigned difference.
quint32 TickCount();
QString TickCountText();

// Creates the file when it does not exist, then appends the line and a line end ("\n"). Raises
// EDravexUserError when the file cannot be opened or written.
void AppendLineToFile(const QString &fileName, const QString &line);

// Fills lines with "Key=Value" for the program's version strings, in the order CompanyName,
// FileDescription, FileVersion, InternalName, LegalCopyright, LegalTradeMarks,
// OriginalFileName, ProductName, ProductVersion, Comments; keys without a value are skipped.
// Our programs have no version resource: the values come from the application object (see the
// .cpp). False, with the list empty, when the program has no version.
bool ReadVersionInfo(QStringList &lines);
