#pragma once
// A BLOB's whole content as bytes in memory, for callers that hold it at once (templates,
// pictures, string lists). Both answer false when another process holds the BLOB's lock; other
// failures raise as the connection's BLOB calls do.

#include <QByteArray>

class TMConnect;

bool ReadBlobBytes(TMConnect &connection, int id, QByteArray &bytes);
bool WriteBlobBytes(TMConnect &connection, int id, const QByteArray &bytes);
