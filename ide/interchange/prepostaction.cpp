/*
 * Checks a project's pre/post routine name and calls one of its entry points on the server,
 * turning the outcome into lines to show. RunPrePostCall puts IsValidRoutineName before the
 * request and reports a bad name or a KorvelError as a line instead of an exception.
 */
#include "ide/interchange/prepostaction.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

#include <QRegularExpression>

bool IsValidRoutineName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^%?[A-Za-z][A-Za-z0-9]*(\\.[A-Za-z0-9]+)*$"));
    return pattern.match(name).hasMatch();
}

QStringList RunPrePostCall(TMConnect *connection, const QString &entry, const QString &heading,
                           const QString &prePostRoutine, const QString &projectName)
{
    QStringList lines{heading};
    const QString routine = StripLastExtension(prePostRoutine);
    if (!IsValidRoutineName(routine)) {
        lines << QStringLiteral("Invalid pre-post routine name \"%1\": the routine was not called.").arg(routine);
        return lines;
    }
    // With entry PreExport, routine My.Pkg and project A"b the call reads
    // $$PreExport^My.Pkg("A""b").
    const QString call =
        QStringLiteral("$$%1^%2(\"%3\")").arg(entry, routine, DoubleQuotes(projectName));
    lines << QStringLiteral("w ") + call;
    try {
        lines << fromServer(connection->Eval(toServer(call)));
    } catch (const KorvelError &error) {
        lines << QStringLiteral("Error while runing command.\r\nMessage:") + error.message();
    }
    return lines;
}
