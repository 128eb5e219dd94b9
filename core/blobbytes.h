#pragma once
// A BLOB's whole content as bytes in memory, for callers that hold it at once (templates,
// pictures, string lists). Both answer false when another process holds the BLOB's lock; other
// failures raise as the connection's BLOB calls do.

#include <QByteArray>
#include <QString>

#include <functional>

class TMConnect;

// BLOBs are filed by name in ^BLOB(name,id). The id of the first one filed under name; 0 when
// there is none or the server answers something that is no id.
int NamedBlobId(TMConnect &connection, const QString &name);

// Walks the first-level subscripts of global that begin with prefix, in collation order, and
// hands each one's rest (the subscript without the prefix) to add. The walk moves on from the
// whole subscript found, so names with dots in them cannot send it back to one it has passed,
// and it ends when an answer does not move on. The name is quoted before it reaches the server.
void WalkPrefixedSubscripts(TMConnect &connection, const QString &global, const QString &prefix,
                            const std::function<void(const QString &rest)> &add);

bool ReadBlobBytes(TMConnect &connection, int id, QByteArray &bytes);
bool WriteBlobBytes(TMConnect &connection, int id, const QByteArray &bytes);
