#include "ide/designer/dfmvalues.h"

#include "ide/designer/dfmanalyzer.h"
#include "core/classnames.h"

#include <QRegularExpression>

bool parseDesignString(const QString &literal, QString *text)
{
    QString out;
    qsizetype i = 0;
    const qsizetype n = literal.size();
    if (n == 0)
        return false;
    while (i < n) {
        const QChar c = literal.at(i);
        if (c == QLatin1Char('\'')) {
            ++i;
            while (true) {
                if (i >= n)
                    return false;
                const QChar s = literal.at(i++);
                if (s == QLatin1Char('\'')) {
                    if (i < n && literal.at(i) == QLatin1Char('\'')) {
                        out.append(QLatin1Char('\''));
                        ++i;
                        continue;
                    }
                    break;
                }
                out.append(s);
            }
        } else if (c == QLatin1Char('#')) {
            ++i;
            int base = 10;
            if (i < n && literal.at(i) == QLatin1Char('$')) {
                base = 16;
                ++i;
            }
            const qsizetype from = i;
            while (i < n && (base == 16 ? isxdigit(literal.at(i).toLatin1()) : literal.at(i).isDigit())
                   && literal.at(i).unicode() < 128)
                ++i;
            bool ok = false;
            const uint code = literal.mid(from, i - from).toUInt(&ok, base);
            if (!ok || code > 0xFFFF)
                return false;
            out.append(QChar(char16_t(code)));
        } else {
            return false;
        }
    }
    *text = out;
    return true;
}

QString serverStringExpression(const QString &text)
{
    QString r = QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    r.replace(QLatin1String("\r\n"), QLatin1String("\"_$c(13,10)_\""));
    r.replace(QLatin1String("\r"), QLatin1String("\"_$c(13)_\""));
    r.replace(QLatin1String("\n"), QLatin1String("\"_$c(10)_\""));
    return r;
}

QString serverCharExpression(QChar c)
{
    if (c.unicode() < 32 || c.unicode() == 127)
        return QStringLiteral("$c(%1)").arg(int(c.unicode()));
    if (c == QLatin1Char('"'))
        return QStringLiteral("\"\"\"\"");
    return QLatin1Char('"') + QString(c) + QLatin1Char('"');
}

bool isPlainInteger(const QString &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok && QString::number(v) == text;
}

bool isDesignFloat(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?([Ee][+-]?[0-9]+)?$"));
    return pattern.match(text).hasMatch();
}

bool IsDesignIdentifier(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return text.size() <= 255 && pattern.match(text).hasMatch();
}

bool IsServerMemberName(const QString &text) { return IsServerVariableName(text); }
