#pragma once
// The one folder of the host that the server's file facilities (%File, the CSP file names) may
// reach. Server code names files as if that folder were the root of the file system: "/a/b.txt"
// and "a/b.txt" both mean <sandbox>/a/b.txt. A name that would lead outside it (through "..", a
// drive letter, a network name or a symbolic link that points elsewhere) is refused, so a client
// can never read or write the host's own files through the test server.

#include <QByteArray>
#include <QString>
#include <optional>

namespace ts {

class FileSandbox {
public:
    // root: an existing host folder; empty makes a sandbox that refuses every name.
    explicit FileSandbox(QString root);

    bool isValid() const { return !FRoot.isEmpty(); }
    const QString &root() const { return FRoot; }

    // The name in its normal form ("/" followed by the parts joined with "/"; "/" for the root).
    // Backslashes count as separators; "." parts are dropped and ".." goes up one part. Nothing
    // when the name leaves the root, holds a NUL or starts with a drive letter or "//".
    static std::optional<QByteArray> normalise(const QByteArray &serverName);

    // The host path of a server name, or nothing when the name is refused (also when an existing
    // part of the path is a link that resolves outside the root).
    std::optional<QString> hostPath(const QByteArray &serverName) const;

private:
    bool insideRoot(const QString &hostPath) const;

    QString FRoot;          // canonical
};

class ClassDef;
class NativeRegistry;
class SystemContext;

// %Library.File over the server's sandbox folder (SystemContext::sandboxFolder).
void registerFileClass(NativeRegistry &registry, SystemContext &system);
// %KRVProject's CSP methods, %CSP.Routine's LockRoutine and the %CSP.Apps queries
// (cspfacilities.cpp).
void registerCspFacilities(NativeRegistry &registry, SystemContext &system);
// The CSP methods of the project class (GetFileNameByUrl, GetCSPApplications, GetCSPFiles), for
// every registration of that class.
void addCspProjectMethods(ClassDef &project, SystemContext &system);
// The file name of a CSP page's URL ("" when no CSP application serves it); raises
// <ILLEGAL VALUE> for a URL that tries to leave its application's folder.
QByteArray cspFileNameByUrl(const QByteArray &url);

// The folder below the sandbox root that holds the CSP applications: the page of URL
// "/csp/<app>/<path>" is the file "<kCspFolder>/<app>/<path>".
inline const QByteArray kCspFolder = QByteArrayLiteral("/cspfiles");

} // namespace ts
