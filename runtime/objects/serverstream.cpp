#include "runtime/objects/serverstream.h"

#include "runtime/objects/converters.h"
#include "runtime/objects/ventilexception.h"

#include "core/mconnect.h"
#include "core/servertext.h"

#include <QBuffer>

namespace serverstream_p {
namespace {

// The two server variables of one transfer. The outermost transfer uses the names the server
// side knows; a transfer started inside another one (through a callback it served) gets names of
// its own, so it never overwrites the stream or chunk of the transfer it interrupted.
class TransferVariables {
public:
    TransferVariables()
    {
        const int depth = ++activeTransfers;
        stream = QByteArrayLiteral("TmpVarName");
        chunk = QByteArrayLiteral("TmpVarName22");
        if (depth > 1) {
            stream += QByteArrayLiteral("N") + QByteArray::number(depth);
            chunk += QByteArrayLiteral("N") + QByteArray::number(depth);
        }
    }
    ~TransferVariables() { --activeTransfers; }
    TransferVariables(const TransferVariables &) = delete;
    TransferVariables &operator=(const TransferVariables &) = delete;

    // Kills both variables; on the failure path errors of the kills themselves are dropped so the
    // original failure is the one reported.
    void kill(TMConnect &connection) const
    {
        connection.KillLocal(stream);
        connection.KillLocal(chunk);
    }
    void killQuietly(TMConnect &connection) const
    {
        try {
            connection.KillLocal(stream);
        } catch (...) {
        }
        try {
            connection.KillLocal(chunk);
        } catch (...) {
        }
    }

    QByteArray stream;
    QByteArray chunk;

private:
    static inline int activeTransfers = 0;
};

QByteArray getObjOrefCommand(const TransferVariables &v, const QByteArray &number)
{
    return QByteArrayLiteral("s ") + v.stream + QByteArrayLiteral("=##class(%TMPersistent).GetObjOref(") + number
           + ')';
}

} // namespace
} // namespace serverstream_p

QByteArray streamReferenceNumber(const QByteArray &reference)
{
    const QByteArray number = OrefBeforeAt(reference.trimmed());
    if (!isNumericOref(number))
        throw EVentilException(QStringLiteral("Invalid stream reference: %1").arg(fromServer(reference)));
    return number;
}

QByteArray readServerStream(TMConnect &connection, const QByteArray &reference)
{
    using namespace serverstream_p;
    const QByteArray number = streamReferenceNumber(reference);
    const TransferVariables v;
    QByteArray bytes;
    try {
        connection.Execute(getObjOrefCommand(v, number));
        connection.Execute(QByteArrayLiteral("d ") + v.stream + QByteArrayLiteral(".Rewind()"));
        const QByteArray readExpression = v.stream + QByteArrayLiteral(".Read(.") + v.chunk + ')';
        for (;;) {
            connection.SetLocal(v.chunk, QByteArray::number(ServerStreamChunkSize));
            const QByteArray chunk = connection.Eval(readExpression);
            const int count = ArgToInt(connection.Eval(v.chunk));
            if (count <= 0)
                break;
            const qsizetype take = qMin<qsizetype>(count, chunk.size());
            // A server that claims bytes but sends none would keep us reading for ever.
            if (take == 0)
                break;
            bytes += chunk.left(take);
        }
    } catch (...) {
        v.killQuietly(connection);
        throw;
    }
    v.kill(connection);
    return bytes;
}

void writeServerStream(TMConnect &connection, const QByteArray &reference, const QByteArray &bytes)
{
    using namespace serverstream_p;
    const QByteArray number = streamReferenceNumber(reference);
    const TransferVariables v;
    try {
        connection.Execute(getObjOrefCommand(v, number));
        connection.Execute(QByteArrayLiteral("d ") + v.stream + QByteArrayLiteral(".Clear()"));
        connection.Execute(QByteArrayLiteral("d ") + v.stream + QByteArrayLiteral(".Rewind()"));
        const QByteArray writeCommand =
            QByteArrayLiteral("d ") + v.stream + QByteArrayLiteral(".Write(") + v.chunk + ')';
        for (qsizetype position = 0; position < bytes.size(); position += ServerStreamChunkSize) {
            connection.SetLocal(v.chunk, bytes.mid(position, ServerStreamChunkSize));
            connection.Execute(writeCommand);
        }
    } catch (...) {
        v.killQuietly(connection);
        throw;
    }
    v.kill(connection);
}

QByteArray readServerBlob(TMConnect &connection, int id)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (connection.ReadBlob(id, &buffer) < 0)
        throw EVentilException(QStringLiteral("The BLOB %1 is locked by another process").arg(id));
    return buffer.data();
}

void writeServerBlob(TMConnect &connection, int id, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    if (connection.WriteBlob(id, &buffer) < 0)
        throw EVentilException(QStringLiteral("The BLOB %1 is locked by another process").arg(id));
}
