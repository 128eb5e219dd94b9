#pragma once
// The BLOB store in ^BLOB, in the layout the clients read directly:
//   ^BLOB            the last id handed out
//   ^BLOB(id)        header "kind~blocks~compressed" (the clients read the block count, piece 2)
//   ^BLOB(id,n)      block n, n = 1..blocks; the content is the blocks in order
//   ^BLOB(kind,id)   "" : every BLOB filed under the kind name it was created with
// Each operation is one atomic step on the shared store, so two jobs never hand out one id or
// interleave the block count of one BLOB.

#include "testserver/store/globalstore.h"

#include <optional>

namespace ts::blob {

// A new, empty BLOB of the kind; its id.
qint64 create(GlobalStore &store, const QByteArray &kind);
// Drops every block and records whether the blocks to come hold zlib data. False when there is
// no such BLOB.
bool clear(GlobalStore &store, qint64 id, bool compressed);
// Appends one block; its number, or nothing when there is no such BLOB.
std::optional<qint64> addBlock(GlobalStore &store, qint64 id, const QByteArray &bytes);
// Removes the BLOB, its blocks and its filing under its kind; nothing happens when it is absent.
void remove(GlobalStore &store, qint64 id);
// Whether the stored blocks hold zlib data (false for an absent BLOB).
bool compressed(GlobalStore &store, qint64 id);
// The kind name and the concatenated blocks as stored; nothing when absent.
struct Content {
    QByteArray kind;
    QByteArray bytes;
    bool compressed = false;
};
std::optional<Content> read(const GlobalStore &store, qint64 id);
// Creates a BLOB holding bytes (compressed with zlib first when compress is true), cut into
// blocks of blockSize; its id. Used to seed the sample namespace.
qint64 createWith(GlobalStore &store, const QByteArray &kind, const QByteArray &bytes, bool compress,
                  int blockSize = 2048);

} // namespace ts::blob
