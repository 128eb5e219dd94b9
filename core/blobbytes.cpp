#include "core/blobbytes.h"

#include "core/mconnect.h"

#include <QBuffer>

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
