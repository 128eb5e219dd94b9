#pragma once
// Seeds a store with the sample namespace kept as text fixtures (see testserver/sample/README.md).

#include "testserver/store/globalstore.h"

#include <QString>

namespace ts {

// Adds the fixtures in dir to the store (nodes of the same name are overwritten). On a missing
// or malformed fixture returns false with the file and the reason in *error; the store may then
// hold the fixtures read before it.
bool loadSampleNamespace(GlobalStore &store, const QString &dir, QString *error);

// Copies the sample's CSP applications (dir/csp/<application>/...) into cspRoot, the host folder
// of the server's CSP applications. Files already there are kept as they are, so a server that
// keeps its files between runs never loses a change. False with the reason in *error when a file
// cannot be copied.
bool installSampleCspFiles(const QString &dir, const QString &cspRoot, QString *error);

} // namespace ts
