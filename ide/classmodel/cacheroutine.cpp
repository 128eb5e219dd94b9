#include "ide/classmodel/cacheroutine.h"

#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

#include <exception>

namespace {

const QByteArray kRoutineObject = QByteArrayLiteral("RtnObj");
const QByteArray kOutput = QByteArrayLiteral("output");
const QByteArray kErrors = QByteArrayLiteral("errmsgs");

// An answer read as an integer; 0 when it is not one.
int integerOf(const QByteArray &answer)
{
    bool ok = false;
    const int value = answer.trimmed().toInt(&ok);
    return ok ? value : 0;
}

void appendLines(QStringList *lines, const QByteArray &text)
{
    if (!lines || text.isEmpty())
        return;
    QByteArray normal = text;
    normal.replace("\r\n", "\n");
    for (const QByteArray &line : normal.split('\n')) {
        if (!line.isEmpty())
            lines->append(fromServer(line));
    }
}

// Version 4 and later: the compile in terminal mode, so that the report streams as it comes.
bool compileStreaming(TMConnect *c, QStringList *errorLines)
{
    c->ExecuteTerminal("s TmpRes=" + kRoutineObject + ".Compile()");
    c->KillLocal(kRoutineObject);
    // The compile's %Status tells whether it worked: 1, or "0 " with the errors. A failed
    // compile must not pass for a good one, whatever the report said on the way.
    if (c->Eval(QByteArrayLiteral("+$g(TmpRes)")) == "1")
        return true;
    appendLines(errorLines, c->Eval(QByteArrayLiteral("$system.Status.GetErrorText($g(TmpRes))")));
    return false;
}

// Below version 4: the compile fills the output and error arrays.
bool compileWithArrays(TMConnect *c, QStringList *errorLines)
{
    c->KillLocal(kOutput);
    c->KillLocal(kErrors);
    c->Execute("s TmpRes=" + kRoutineObject + ".Compile(." + kOutput + ",." + kErrors + ')');
    const int count = integerOf(c->Eval("$G(" + kErrors + "(0),0)"));
    if (errorLines) {
        for (int i = 1; i <= count; ++i)
            errorLines->append(fromServer(c->Eval("$G(" + kErrors + '(' + QByteArray::number(i) + "),\"\")")));
    }
    c->KillLocal(kOutput);
    c->KillLocal(kErrors);
    c->Execute("d " + kRoutineObject + ".%Close()");
    c->KillLocal(kRoutineObject);
    return count <= 0;
}

} // namespace

bool TCacheRoutine::ObjectCodeExists(TMConnect *connection, const QString &routineName)
{
    const QByteArray answer =
        connection->Eval("$d(^rOBJ(\"" + serverQuoted(StripLastExtension(routineName)) + "\"))");
    return answer == "1";
}

bool TCacheRoutine::Compile(TMConnect *connection, const QString &routineName, QStringList *errorLines)
{
    try {
        connection->Execute("s " + kRoutineObject + "=##class(%Routine).%New(\"" + serverQuoted(routineName) + "\")");
        if (connection->Eval(kRoutineObject).isEmpty()) {
            connection->KillLocal(kRoutineObject);
            return false;
        }
        if (connection->ServerVersion() >= 4)
            return compileStreaming(connection, errorLines);
        return compileWithArrays(connection, errorLines);
    } catch (const std::exception &) {
        return false;
    }
}
