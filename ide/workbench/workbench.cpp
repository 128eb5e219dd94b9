#include "ide/workbench/workbench.h"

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
