#include "core/routinelines.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

int LoadRoutineLines(TMConnect *connection, const QString &routineName, QStringList &lines)
{
    QString global;
    int imageIndex = 0;
    int selectedImageIndex = 0;
    if (RoutineKindByExt(routineName, global, imageIndex, selectedImageIndex) == 0)
        throw EDravexUserError(QStringLiteral("Unknown routine extension: %1").arg(routineName));
    const qsizetype dot = routineName.lastIndexOf(QLatin1Char('.'));
    // The name stands inside a string literal of the command: a quote in it must not end the
    // literal early and let the rest run as code.
    const QString name = DoubleQuotes(routineName.left(dot));

    const QByteArray countText =
        connection->Eval(toServer(QStringLiteral("$G(^%1(\"%2\",0,0),0)").arg(global, name)));
    bool ok = false;
    int count = countText.trimmed().toInt(&ok);
    if (!ok || count < 0)
        count = 0;

    QStringList loaded;
    loaded.reserve(count);
    for (int i = 1; i <= count; ++i) {
        const QByteArray line = connection->Eval(
            toServer(QStringLiteral("$G(^%1(\"%2\",0,%3),\"\")").arg(global, name, QString::number(i))));
        loaded.append(fromServer(line).replace(QLatin1Char('\t'), QLatin1Char(' ')));
    }
    // Appended in one go, so a failure half-way leaves the caller's list as it was.
    lines.append(loaded);
    return count;
}
