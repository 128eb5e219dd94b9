/*
 * Converts between what the watch windows show and what the server reads and writes. Values become
 * ObjectScript literals and commands are filled from templates, while typed names and object
 * references are checked before they become part of a command. In the other direction, captured
 * terminal text is cut into object rows. The functions keep no state between calls apart from the
 * compiled name pattern.
 */
#include "runtime/engine/watchtext.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/servertext.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Codes 0 to 31 only; 127 counts as an ordinary character and stays inside the quotes.
bool isControl(QChar c)
{
    return c.unicode() < 32;
}

} // namespace

// Each pass of the outer loop consumes one whole run, so quoted parts and $C parts alternate. The
// text a"b, a tab, a carriage return and c become "a""b"_$C(9,13)_"c".
QString VarValueToLiteral(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    qsizetype i = 0;
    while (i < value.size()) {
        if (i > 0)
            out += QLatin1Char('_');
        if (!isControl(value.at(i))) {
            out += QLatin1Char('"');
            for (; i < value.size() && !isControl(value.at(i)); ++i) {
                if (value.at(i) == QLatin1Char('"'))
                    out += QLatin1Char('"');
                out += value.at(i);
            }
            out += QLatin1Char('"');
        } else {
            out += QLatin1String("$C(");
            for (bool first = true; i < value.size() && isControl(value.at(i)); ++i, first = false) {
                if (!first)
                    out += QLatin1Char(',');
                out += QString::number(value.at(i).unicode());
            }
            out += QLatin1Char(')');
        }
    }
    return out;
}

bool IsWatchHiddenName(const QString &name)
{
    for (const char *prefix : {"%obj", "%ZoQRi", "ZQRpvt"}) {
        if (name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool IsLocalVariableReference(const QString &text)
{
    // A subscript: a string literal (no control characters) or a plain decimal number.
    static const QString subscript =
        QStringLiteral(R"X((?:"(?:[^"\x00-\x1f]|"")*"|-?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)))X");
    // The pattern ends in \z because $ would also match before a final line feed. A name such as
    // a("x",-1.5) passes; a(b) and ^a do not.
    static const QRegularExpression pattern(QStringLiteral("^[%A-Za-z][A-Za-z0-9]*(?:\\(") + subscript
                                            + QStringLiteral("(?:,") + subscript + QStringLiteral(")*\\))?\\z"));
    return text.size() <= 4096 && pattern.match(text).hasMatch();
}

QByteArray DumpObjectCommand(const QString &oref)
{
    // The check runs on the converted bytes, the same ones that go into the command. One to 18
    // digits pass, and a sign or blank is refused.
    const QByteArray reference = toServer(oref);
    if (reference.isEmpty() || reference.size() > 18
        || !std::all_of(reference.cbegin(), reference.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        throw EDravexUserError(QStringLiteral("\"%1\" is not a server object reference.").arg(oref));
    return FillTemplate(kDumpObjectTemplate, {reference});
}

// Inserted arguments are not scanned again, so a percent sign inside one stays as it is. A
// placeholder without an argument becomes empty text, surplus arguments are ignored, and a lone %
// is copied.
QByteArray FillTemplate(const char *format, const QList<QByteArray> &arguments)
{
    const QByteArray text(format);
    QByteArray out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        const char after = i + 1 < text.size() ? text.at(i + 1) : '\0';
        if (c == '%' && after == '%') {
            out += '%';
            ++i;
        } else if (c == '%' && (after == 's' || after == 'd')) {
            out += arguments.value(next++);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QList<TWatchObjectRow> ObjectListingRows(const QByteArray &output, bool keepBlank)
{
    const QStringList lines = SplitTextLines(fromServer(output));
    QList<TWatchObjectRow> rows;
    // Of five lines only those at index 2 and 3 are read; with three lines or fewer there are no
    // rows.
    for (qsizetype i = 2; i < lines.size() - 1; ++i) {
        const QString &line = lines.at(i);
        if (TrimControlChars(line).isEmpty())
            continue;
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        TWatchObjectRow row;
        if (blank < 0) {
            row.Oref = keepBlank ? line : TrimControlChars(line);
        } else {
            // For "12 My.Class" the reference is "12", or "12 " with keepBlank, and the class is
            // "My.Class".
            row.Oref = keepBlank ? line.left(blank + 1) : TrimControlChars(line.left(blank));
            row.ClassName = TrimControlChars(line.mid(blank + 1));
        }
        rows.append(row);
    }
    return rows;
}
