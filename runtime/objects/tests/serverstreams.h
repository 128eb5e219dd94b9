#pragma once
// Server stream objects for the tests of the wrappers that move data through them.

#include "core/mconnect.h"

#include <QBuffer>
#include <QByteArray>

namespace rttest {

// A new server stream object of the class holding the bytes, kept in the local `name`; its number.
inline QByteArray newServerStream(TMConnect &connection, const QByteArray &name, const QByteArray &bytes,
                                  const QByteArray &cls = "%Stream.GlobalBinary")
{
    connection.Execute("s " + name + "=##class(" + cls + ").%New()");
    for (qsizetype at = 0; at < bytes.size(); at += 8000) {
        connection.SetLocal("KRVTestChunk", bytes.mid(at, 8000));
        connection.Execute("d " + name + ".Write(KRVTestChunk)");
    }
    connection.KillLocal("KRVTestChunk");
    return connection.Eval("+" + name);
}

// The whole content of a server stream object, read by the connection's own stream reading.
inline QByteArray serverStreamContent(TMConnect &connection, const QByteArray &number)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    connection.ReadObjectStream(number, &buffer);
    return buffer.data();
}

} // namespace rttest
