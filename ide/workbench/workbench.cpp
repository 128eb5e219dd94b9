#include "ide/workbench/workbench.h"

#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

QString SaveAsName(const QString &chosen, const QString &extension)
{
    if (!extension.isEmpty() && chosen.endsWith(extension, Qt::CaseInsensitive))
        return chosen.left(chosen.size() - extension.size());
    return chosen;
}

QString GlobalSaveAsName(const QString &chosen)
{
    const QString name = SaveAsName(chosen, QStringLiteral(".glb"));
    return name.startsWith(QLatin1Char('^')) ? name : QLatin1Char('^') + name;
}

bool ServerDirectoryExists(TMConnect &connection, const QString &path)
{
    const QByteArray expression =
        QByteArrayLiteral("##class(%File).DirectoryExists(\"") + doubleQuotes(toServer(path)) + QByteArrayLiteral("\")");
    return connection.Eval(expression) == "1";
}
