#include "tools/larkit/runnerlists.h"

#include "core/classnames.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

QStringList ListProjectNames(TMConnect &connection)
{
    QStringList names;
    QString name;
    for (;;) {
        const QString next = fromServer(
            connection.Eval(toServer(QStringLiteral("$o(^KRVProject(\"%1\"))").arg(DoubleQuotes(name)))));
        // A walk that does not move on would never end.
        if (next.isEmpty() || next == name)
            break;
        names.append(next);
        name = next;
    }
    return names;
}

QStringList FormClassesOf(const QList<std::pair<QString, QString>> &rows, int serverVersion)
{
    const QString formClass = ClassNameForServer(QStringLiteral("%TMFormClass"), serverVersion);
    QStringList names;
    for (const auto &[name, supers] : rows) {
        if (ClassNameForServer(supers, serverVersion) == formClass)
            names.append(name);
    }
    return names;
}

bool TReopenHistory::Add(const QString &name, TRunKind kind)
{
    for (const Entry &entry : std::as_const(FEntries)) {
        if (entry.Name == name)
            return false;
    }
    FEntries.append(Entry{name, kind});
    return true;
}

QString MenuCaptionOf(const QString &name)
{
    QString caption = name;
    return caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}
