#include "ide/classmodel/classcompile.h"

#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

QByteArray MArCompileResult() { return QByteArrayLiteral("MArCompileResult"); }

QByteArray CompileListCommand(const QString &classList, const QString &flags)
{
    return "d CompileList^%apiOBJ(\"" + doubleQuotes(toServer(classList)) + "\",\"" + doubleQuotes(toServer(flags))
        + "\",." + MArCompileResult() + ')';
}

bool CompileClassList(TMConnect &connection, const QString &classList, const QString &flags)
{
    QByteArray result;
    try {
        connection.ExecuteTerminal(CompileListCommand(classList, flags));
        result = connection.Eval(MArCompileResult());
    } catch (...) {
        // The result local must not outlive a failed compile in the server process: a later
        // compile that fails before setting it would read this one's result.
        try {
            connection.KillLocal(MArCompileResult());
        } catch (...) {
        }
        throw;
    }
    connection.KillLocal(MArCompileResult());
    return result == "0";
}
