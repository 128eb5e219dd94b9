#include "ide/shell/launcher.h"

QStringList EngineArguments(bool project, const QString &name, const TLaunchValues &values)
{
    QStringList arguments = EngineRunArguments(project, name, values);
    arguments.append(QStringLiteral("-od"));
    return arguments;
}

QStringList EventLogArguments(const TLaunchValues &values)
{
    return ConnectionArguments(values);
}
