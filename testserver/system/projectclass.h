#pragma once
// The project class %Library.KRVProject (class mode of the development environment's projects)
// and the pieces of the BLOB store it shares with the global export routine %ZGLEXIM.
//
// The class keeps a project in exactly the layout the client writes in global mode, so that the
// run-time engine and a client in either mode read the same nodes:
//   ^KRVProject(p)                         $lb("KRVP", p)
//   ^KRVProject(p, "MainForm")             $lb(main form, its variable from the AUTO list)
//   ^KRVProject(p, "AppTitle" ...)         the scalar settings
//   ^KRVProject(p, "AUTO"|"Classes"|"Images"|"Icons"|"StringTables"|"Includes"|"Routines"|
//               "Globals"|"CSP pages", ...)
// and each picture's bytes in the BLOB filed under "<p>.<picture>".

#include "testserver/store/globalstore.h"

#include <QByteArray>
#include <optional>

namespace ts {

// The first BLOB id filed under the kind name, or 0.
qint64 namedBlobId(const GlobalStore &store, const QByteArray &kind);
// The BLOB's content, inflated when it is stored compressed; nothing when it is absent or its
// compressed data are corrupt.
std::optional<QByteArray> blobContent(const GlobalStore &store, qint64 id);
// Replaces the BLOB's content with bytes (plain blocks); false when there is no such BLOB.
bool replaceBlobContent(GlobalStore &store, qint64 id, const QByteArray &bytes);

} // namespace ts
