#include "core/blobbytes.h"

#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

#include <QBuffer>

#include <climits>

bool ReadBlobBytes(TMConnect &connection, int id, QByteArray &bytes)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (connection.ReadBlob(id, &buffer) < 0)
        return false;
    bytes = buffer.data();
    return true;
}

bool WriteBlobBytes(TMConnect &connection, int id, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return connection.WriteBlob(id, &buffer) >= 0;
}

int NamedBlobId(TMConnect &connection, const QString &name)
{
    const QByteArray answer =
        connection.Eval("$o(^BLOB(\"" + toServer(DoubleQuotes(name)) + "\",\"\"))").trimmed();
    bool ok = false;
    const qint64 id = answer.toLongLong(&ok);
    return ok && id > 0 && id <= INT_MAX ? int(id) : 0;
}

void WalkPrefixedSubscripts(TMConnect &connection, const QString &global, const QString &prefix,
                            const std::function<void(const QString &rest)> &add)
{
    QString cursor = prefix;
    for (;;) {
        const QString next = fromServer(
            connection.Eval(toServer(QStringLiteral("$o(%1(\"%2\"))").arg(global, DoubleQuotes(cursor)))));
        if (next.isEmpty() || next == cursor || !next.startsWith(prefix))
            return;
        add(next.mid(prefix.size()));
        cursor = next;
    }
}
