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
#include <QList>
#include <map>
#include <optional>
#include <utility>

namespace ts {

// One project as plain data, in the terms of the stored layout.
struct ProjectData {
    using Pairs = QList<std::pair<QByteArray, QByteArray>>;
    QByteArray name;
    QByteArray title;
    QByteArray helpFile;
    QByteArray icon;
    QByteArray locale;
    QByteArray mainForm;
    QByteArray logoImage;
    qint64 logoTime = 0;
    bool singleInstance = false;
    QByteArray prePostRoutine;
    QByteArray hookRoutine;
    Pairs autoForms;   // (class, variable)
    Pairs classes;     // (class, folder)
    Pairs cspPages;    // (URL, server file)
    QList<QByteArray> routines;
    QList<QByteArray> includes;
    QList<QByteArray> globals;
    // Pictures by name: their bytes, or nothing to leave the picture's BLOB as it is.
    std::map<QByteArray, std::optional<QByteArray>, Collate> images;
    std::map<QByteArray, std::optional<QByteArray>, Collate> icons;
    std::map<QByteArray, Pairs, Collate> stringTables; // locale: (id, text)
};

// Stores the project under its name as a save does: the item groups are replaced, the settings
// overwritten, other nodes kept. Raises <SUBSCRIPT> for a name or item name the store refuses.
void writeProject(GlobalStore &store, const ProjectData &project);

// The first BLOB id filed under the kind name, or 0.
qint64 namedBlobId(const GlobalStore &store, const QByteArray &kind);
// The BLOB's content, inflated when it is stored compressed; nothing when it is absent or its
// compressed data are corrupt.
std::optional<QByteArray> blobContent(const GlobalStore &store, qint64 id);
// Replaces the BLOB's content with bytes (plain blocks); false when there is no such BLOB.
bool replaceBlobContent(GlobalStore &store, qint64 id, const QByteArray &bytes);

} // namespace ts
