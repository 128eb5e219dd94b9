// What the debug watch windows read from the server and from the user. The first input byte
// picks the check, the rest is the text:
//  - an object listing (terminal output) gives rows without line breaks, never more than its
//    lines allow, references without blanks unless the blank is kept;
//  - any value written as a literal reads back to itself and holds no control character;
//  - a name accepted as a local variable holds, outside its string literals, nothing but a
//    name, digits, signs and the punctuation of subscripts;
//  - a dump command is refused or names a decimal reference.
// Any other exception, or a broken promise, aborts.
#include "fuzz/fuzzcheck.h"
#include "runtime/engine/watchtext.h"

#include "core/errors.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

// Reads a literal as VarValueToLiteral writes it: quoted runs and $C() runs joined by "_".
QString readLiteral(const QString &literal)
{
    QString value;
    qsizetype i = 0;
    if (literal == QStringLiteral("\"\""))
        return value;
    while (i < literal.size()) {
        if (i > 0) {
            require(literal.at(i) == QLatin1Char('_'));
            ++i;
        }
        if (literal.at(i) == QLatin1Char('"')) {
            ++i;
            for (;;) {
                require(i < literal.size());
                if (literal.at(i) == QLatin1Char('"')) {
                    if (i + 1 < literal.size() && literal.at(i + 1) == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += literal.at(i++);
            }
        } else {
            require(literal.mid(i, 3) == QStringLiteral("$C("));
            const qsizetype close = literal.indexOf(QLatin1Char(')'), i);
            require(close > i);
            for (const QString &code : literal.mid(i + 3, close - i - 3).split(QLatin1Char(','))) {
                bool ok = false;
                const int n = code.toInt(&ok);
                require(ok && n >= 0 && n < 32);
                value += QChar(n);
            }
            i = close + 1;
        }
    }
    return value;
}

void checkListing(const QByteArray &output, bool keepBlank)
{
    const QList<TWatchObjectRow> rows = ObjectListingRows(output, keepBlank);
    require(rows.size() <= output.count('\n') + output.count('\r'));
    for (const TWatchObjectRow &row : rows) {
        for (const QString &text : {row.Oref, row.ClassName})
            require(!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')));
        const qsizetype blank = row.Oref.indexOf(QLatin1Char(' '));
        if (keepBlank)
            require(blank < 0 || blank == row.Oref.size() - 1);
        else
            require(blank < 0);
    }
}

void checkName(const QString &text)
{
    if (!IsLocalVariableReference(text))
        return;
    bool quoted = false;
    for (const QChar c : text) {
        require(c.unicode() >= 32);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted)
            require(c.isLetterOrNumber() || QStringLiteral("%(),.-").contains(c));
    }
    require(!quoted);
}

void checkDump(const QString &oref)
{
    try {
        const QByteArray command = DumpObjectCommand(oref);
        require(command == "DO DumpObject^%apiOBJ($zobjref(" + oref.toLatin1() + ")) w \" \"");
        for (const QChar c : oref)
            require(c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    } catch (const EDravexUserError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString text = QString::fromLatin1(bytes);
    switch (data[0] % 4) {
    case 0:
        checkListing(bytes, data[0] & 4);
        break;
    case 1: {
        const QString literal = VarValueToLiteral(text);
        for (const QChar c : literal)
            require(c.unicode() >= 32);
        require(readLiteral(literal) == text);
        break;
    }
    case 2:
        checkName(text);
        checkName(QString::fromUtf8(bytes));
        break;
    default:
        checkDump(text);
        break;
    }
    return 0;
}
