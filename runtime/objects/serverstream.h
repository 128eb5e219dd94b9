#pragma once
// Moving bytes between the client and a server stream object, in chunks of 16384 bytes through two
// server locals: the stream object and one chunk with its length. String lists and pictures both
// cross this way.
//
// Reading rewinds the stream and reads until a read returns no bytes; writing clears and rewinds it
// first. The stream is named by its reference number ("12" or "12@%Library.GlobalBinaryStream");
// anything else is refused before a request is sent. A transfer started while another one is
// waiting for the server (through a callback it served) uses locals of its own, so it never
// overwrites the stream or chunk of the transfer it interrupted. The locals are killed when the
// transfer ends, also when it fails.

#include "core/mconnect.h"

#include <QByteArray>

namespace ServerStream {

inline constexpr int ChunkSize = 16384;

// The reference's number, checked: raises EVentilException for anything that is not a reference.
QByteArray referenceNumber(const QByteArray &reference);

// The whole content of the stream. Each chunk is taken as long as the server says it read, but
// never longer than the chunk it sent.
QByteArray read(TMConnect &connection, const QByteArray &reference);
// Replaces the stream's content by the bytes.
void write(TMConnect &connection, const QByteArray &reference, const QByteArray &bytes);

} // namespace ServerStream

// A ^BLOB's whole content, read or replaced; a BLOB another process holds raises EVentilException
// "The BLOB %1 is locked by another process".
namespace ServerBlob {
QByteArray read(TMConnect &connection, int id);
void write(TMConnect &connection, int id, const QByteArray &bytes);
} // namespace ServerBlob
