#include "runtime/objects/eventcall.h"

#include "runtime/objects/converters.h"
#include "runtime/objects/ventilexception.h"

#include "core/mconnect.h"
#include "core/servertext.h"

namespace {

void checkTarget(QByteArrayView target)
{
    if (!isNumericOref(target))
        throw EVentilException(QStringLiteral("Invalid event target: %1").arg(fromServer(target.toByteArray())));
}

void checkMethod(QByteArrayView method)
{
    if (!isServerMethodName(method))
        throw EVentilException(QStringLiteral("Invalid event method: %1").arg(fromServer(method.toByteArray())));
}

} // namespace

QByteArray EncodeCharList(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QByteArrayLiteral("\"\"");
    QByteArray out = QByteArrayLiteral("$C(");
    out.reserve(3 + bytes.size() * 4 + 1);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += ',';
        out += QByteArray::number(static_cast<unsigned char>(bytes.at(i)));
    }
    out += ')';
    return out;
}

bool isServerMethodName(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name.at(i);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '%';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

QByteArray HandleEventExpression(QByteArrayView target, QByteArrayView method, QByteArrayView args)
{
    checkTarget(target);
    checkMethod(method);
    return QByteArrayLiteral("##class(%TMPersistent).HandleEvent(") + target.toByteArray() + QByteArrayLiteral(",\"")
           + method.toByteArray() + QByteArrayLiteral("\",") + EncodeCharList(args) + ')';
}

QByteArray SendHandleEvent(TMConnect &connection, QByteArrayView target, QByteArrayView method, QByteArrayView args)
{
    return connection.Eval(HandleEventExpression(target, method, args));
}

QByteArray SendReadEvent(TMConnect &connection, QByteArrayView target, QByteArrayView method, QByteArray &args)
{
    checkTarget(target);
    checkMethod(method);
    const QByteArray targetVariable = QByteArrayLiteral("ZQRpvtVAR");
    connection.SetLocal(targetVariable, target.toByteArray());
    QByteArray argsVariable;
    QByteArray result;
    try {
        const QByteArray level = connection.Eval(QByteArrayLiteral("$ST"));
        if (!isNumericOref(level))
            throw EVentilException(QStringLiteral("Invalid stack level: %1").arg(fromServer(level)));
        argsVariable = QByteArrayLiteral("ZQRpvtPARAM") + level;
        connection.SetLocal(argsVariable, args);
        result = connection.Eval(targetVariable + '.' + method.toByteArray() + QByteArrayLiteral("(.") + argsVariable
                                 + ')');
        args = connection.Eval(QByteArrayLiteral("$G(") + argsVariable + QByteArrayLiteral(",\"\")"));
    } catch (...) {
        // Leave no stale argument list or target behind on the server, then report the failure.
        try {
            connection.KillLocal(targetVariable);
            if (!argsVariable.isEmpty())
                connection.KillLocal(argsVariable);
        } catch (...) {
        }
        throw;
    }
    connection.KillLocal(targetVariable);
    connection.KillLocal(argsVariable);
    return result;
}
