// The name checks of projectsteps.h, in a unit of their own: the form generator of the
// development environment uses them too, and takes nothing else of the engine with them (the
// engine's data module would clash with the development environment's).

#include "runtime/engine/projectsteps.h"

#include <QRegularExpression>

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
