#pragma once
// Moving bytes to and from a server stream object (a %Stream the server named by its reference)
// and to and from a ^BLOB. Streams move in chunks of 16384 bytes through two server variables;
// writers clear and rewind the stream first, readers rewind it and stop after a read that
// returns no bytes. The reference is checked before anything is sent: only its number ("12" of
// "12@%Library.GlobalCharacterStream") ever stands in a command.

#include <QByteArray>

class TMConnect;

constexpr int ServerStreamChunkSize = 16384;

// The reference number of a stream reference; raises EVentilException "Invalid stream reference:
// %s" for anything that is not one.
QByteArray streamReferenceNumber(const QByteArray &reference);

// The whole content of the server stream.
QByteArray readServerStream(TMConnect &connection, const QByteArray &reference);
// Replaces the server stream's content by the bytes.
void writeServerStream(TMConnect &connection, const QByteArray &reference, const QByteArray &bytes);

// The whole ^BLOB, and the ^BLOB replaced by the bytes; both raise EVentilException when the
// BLOB's lock cannot be taken.
QByteArray readServerBlob(TMConnect &connection, int id);
void writeServerBlob(TMConnect &connection, int id, const QByteArray &bytes);
