#include "core/classnames.h"

#include <QRegularExpression>

namespace {

const QString &libraryPrefix()
{
    static const QString prefix = QStringLiteral("%Library.");
    return prefix;
}

} // namespace

QString QualifyClassName(const QString &name, int serverVersion, const QString &package)
{
    if (name.isEmpty())
        return QString();
    if (serverVersion <= 3 || name.contains(QLatin1Char('.')))
        return name;
    if (name.startsWith(QLatin1Char('%')))
        return libraryPrefix() + name.mid(1);
    if (!package.isEmpty())
        return package + QLatin1Char('.') + name;
    return QStringLiteral("User.") + name;
}

QString ClassNameForServer(const QString &name, int serverVersion)
{
    if (name.isEmpty())
        return QString();
    if (serverVersion <= 3) {
        const int lastDot = name.lastIndexOf(QLatin1Char('.'));
        if (lastDot < 0)
            return name;
        const QString last = name.mid(lastDot + 1);
        return name.startsWith(QLatin1Char('%')) ? QLatin1Char('%') + last : last;
    }
    if (name.contains(QLatin1Char('.')))
        return name;
    if (name.startsWith(QLatin1Char('%')))
        return libraryPrefix() + name.mid(1);
    return QStringLiteral("User.") + name;
}

QString JoinNames(const QStringList &texts, int serverVersion)
{
    const QChar separator = serverVersion <= 3 ? QLatin1Char('.') : QLatin1Char(':');
    QString result;
    for (const QString &text : texts) {
        if (!result.isEmpty())
            result += separator;
        result += text;
    }
    return result;
}

bool IsServerClassName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^%?[A-Za-z][A-Za-z0-9]*(\\.%?[A-Za-z][A-Za-z0-9]*)*$"));
    return name.size() <= 255 && pattern.match(name).hasMatch();
}

bool IsServerVariableName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^%?[A-Za-z][A-Za-z0-9]*$"));
    return name.size() <= 255 && pattern.match(name).hasMatch();
}
