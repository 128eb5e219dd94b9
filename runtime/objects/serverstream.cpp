#include "runtime/objects/serverstream.h"

#include "runtime/objects/converters.h"
#include "runtime/objects/ventilexception.h"

#include "core/blobbytes.h"
#include "core/servertext.h"

namespace serverstream_p {
namespace {

// The two server locals of one transfer. The outermost transfer uses the names the server side
// knows; nested ones add their depth.
class TransferLocals {
public:
    TransferLocals()
    {
        const int depth = ++active;
        stream = QByteArrayLiteral("TmpVarName");
        chunk = QByteArrayLiteral("TmpVarName22");
        if (depth > 1) {
            stream += 'N' + QByteArray::number(depth);
            chunk += 'N' + QByteArray::number(depth);
        }
    }
    ~TransferLocals() { --active; }
    TransferLocals(const TransferLocals &) = delete;
    TransferLocals &operator=(const TransferLocals &) = delete;

    void kill(TMConnect &connection) const
    {
        connection.KillLocal(stream);
        connection.KillLocal(chunk);
    }
    // On the failure path: the original failure is the one reported.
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
    QByteArray openCommand(const QByteArray &number) const
    {
        return QByteArrayLiteral("s ") + stream + QByteArrayLiteral("=##class(%TMPersistent).GetObjOref(") + number
               + ')';
    }
    QByteArray call(const char *method) const
    {
        return QByteArrayLiteral("d ") + stream + '.' + method;
    }

    QByteArray stream;
    QByteArray chunk;

private:
    static inline int active = 0;
};

// Runs the transfer's requests; the locals are killed either way.
template <typename Body>
void transfer(TMConnect &connection, const TransferLocals &locals, Body body)
{
    try {
        body();
    } catch (...) {
        locals.killQuietly(connection);
        throw;
    }
    locals.kill(connection);
}

} // namespace
} // namespace serverstream_p

namespace ServerStream {

QByteArray referenceNumber(const QByteArray &reference)
{
    const QByteArray number = OrefBeforeAt(reference.trimmed());
    if (!isNumericOref(number))
        throw EVentilException(QStringLiteral("Invalid stream reference: %1").arg(fromServer(reference)));
    return number;
}

QByteArray read(TMConnect &connection, const QByteArray &reference)
{
    const QByteArray number = referenceNumber(reference);
    const serverstream_p::TransferLocals locals;
    QByteArray bytes;
    serverstream_p::transfer(connection, locals, [&] {
        connection.Execute(locals.openCommand(number));
        connection.Execute(locals.call("Rewind()"));
        const QByteArray readExpression = locals.stream + QByteArrayLiteral(".Read(.") + locals.chunk + ')';
        for (;;) {
            connection.SetLocal(locals.chunk, QByteArray::number(ChunkSize));
            const QByteArray chunk = connection.Eval(readExpression);
            const int count = ArgToInt(connection.Eval(locals.chunk));
            if (count <= 0)
                break;
            const qsizetype take = qMin<qsizetype>(count, chunk.size());
            // A server that claims bytes but sends none would keep us reading for ever.
            if (take == 0)
                break;
            bytes += chunk.left(take);
        }
    });
    return bytes;
}

void write(TMConnect &connection, const QByteArray &reference, const QByteArray &bytes)
{
    const QByteArray number = referenceNumber(reference);
    const serverstream_p::TransferLocals locals;
    serverstream_p::transfer(connection, locals, [&] {
        connection.Execute(locals.openCommand(number));
        connection.Execute(locals.call("Clear()"));
        connection.Execute(locals.call("Rewind()"));
        const QByteArray writeCommand = locals.call("Write(") + locals.chunk + ')';
        for (qsizetype position = 0; position < bytes.size(); position += ChunkSize) {
            connection.SetLocal(locals.chunk, bytes.mid(position, ChunkSize));
            connection.Execute(writeCommand);
        }
    });
}

} // namespace ServerStream

namespace ServerBlob {

namespace {
[[noreturn]] void raiseLocked(int id)
{
    throw EVentilException(QStringLiteral("The BLOB %1 is locked by another process").arg(id));
}
} // namespace

QByteArray read(TMConnect &connection, int id)
{
    QByteArray bytes;
    if (!ReadBlobBytes(connection, id, bytes))
        raiseLocked(id);
    return bytes;
}

void write(TMConnect &connection, int id, const QByteArray &bytes)
{
    if (!WriteBlobBytes(connection, id, bytes))
        raiseLocked(id);
}

} // namespace ServerBlob
