// CSP pages on the test server. Every URL "/csp/<application>/<path>" is served by the CSP
// application <application>, whose files live in the sandbox folder's kCspFolder
// (fileclass.h): the file of "/csp/user/a/page.csp" is "/cspfiles/user/a/page.csp", a name that
// %File understands.
//
//   ##class(%KRVProject).GetFileNameByUrl(url)   the file name of the URL; "" when no CSP
//                                                application serves it. A URL that tries to
//                                                leave its application's folder (".." or "."
//                                                parts, empty parts, backslashes, drive names,
//                                                NULs, also %-encoded) raises <ILLEGAL VALUE>.
//   ##class(%KRVProject).GetCSPApplications()    $LIST of the applications, "/csp/<folder>" for
//                                                every folder of kCspFolder, sorted.
//   ##class(%KRVProject).GetCSPFiles(url)        $LIST of the file names of the files and
//                                                folders inside the CSP folder of url, sorted;
//                                                empty for a URL that names no folder.
//   ##class(%CSP.Routine).LockRoutine(url, flag) the editing lock of a page (routineclass.h).
//   %CSP.Apps, class queries:
//     CSPAppList                 AppUrl, Path: one row per application
//     CSPFileSet(application)    Name, Type ("D" folder, "F" file), Size: one row per entry of the
//                                application's folder, Name being the entry's file name

#include "testserver/script/mlist.h"
#include "testserver/script/process.h"
#include "testserver/system/facilities.h"
#include "testserver/system/fileclass.h"
#include "testserver/system/routineclass.h"
#include "testserver/system/systemcontext.h"

#include <QDir>
#include <QFileInfo>

namespace ts {

namespace {

// CSP files are the same in every namespace, so their editing lock is a system one.
const QByteArray kCspLock = QByteArrayLiteral("^%CSPFILE");

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// %XX escapes decoded, so that "%2e%2e" cannot pass for an ordinary part.
QByteArray percentDecoded(const QByteArray &url)
{
    QByteArray out;
    out.reserve(url.size());
    for (qsizetype i = 0; i < url.size(); ++i) {
        if (url.at(i) == '%' && i + 2 < url.size()) {
            const int hi = hexDigit(url.at(i + 1));
            const int lo = hexDigit(url.at(i + 2));
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += url.at(i);
    }
    return out;
}

[[noreturn]] void refuse(const QByteArray &url)
{
    throw MError("<ILLEGAL VALUE>", "CSP URL outside its application: " + url.left(200));
}

struct CspEntry {
    QByteArray fileName; // the server's name of the file or folder
    bool folder = false;
    qint64 size = 0;
};

QList<QByteArray> cspApplications(const SystemContext &system)
{
    const auto root = FileSandbox(system.sandboxFolder()).hostPath(kCspFolder);
    if (!root)
        return {};
    QList<QByteArray> applications;
    for (const QString &name : QDir(*root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        applications.append("/csp/" + name.toLatin1());
    return applications;
}

// What the CSP folder of the URL holds; nothing when the URL names no folder.
QList<CspEntry> cspFolderEntries(const SystemContext &system, const QByteArray &url)
{
    const QByteArray folder = cspFileNameByUrl(url);
    if (folder.isEmpty())
        return {};
    const auto host = FileSandbox(system.sandboxFolder()).hostPath(folder);
    if (!host || !QFileInfo(*host).isDir())
        return {};
    QList<CspEntry> entries;
    const QFileInfoList infos =
        QDir(*host).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : infos)
        entries.append({folder + '/' + info.fileName().toLatin1(), info.isDir(), info.isDir() ? 0 : info.size()});
    return entries;
}

class CspQueryProvider : public QueryProvider {
public:
    explicit CspQueryProvider(SystemContext &system) : FSystem(system) {}

    std::optional<CompiledQueryInfo> findQuery(const GlobalStore &, const QByteArray &className,
                                               const QByteArray &queryName) const override
    {
        if (className != "%CSP.Apps")
            return std::nullopt;
        if (queryName == "CSPAppList")
            return CompiledQueryInfo{className, queryName, "AppUrl:%String,Path:%String", 0};
        if (queryName == "CSPFileSet")
            return CompiledQueryInfo{className, queryName, "Name:%String,Type:%String,Size:%Integer", 0};
        return std::nullopt;
    }

    // CSP applications are the same in every namespace.
    void run(const GlobalStore &, const CompiledQueryInfo &query, const std::vector<Value> &args,
             const std::function<void(const QList<QByteArray> &row)> &row) const override
    {
        if (query.name == "CSPAppList") {
            for (const QByteArray &application : cspApplications(FSystem))
                row({application, cspFileNameByUrl(application)});
            return;
        }
        const QByteArray application = args.empty() ? QByteArray() : args.front().toBytes();
        for (const CspEntry &entry : cspFolderEntries(FSystem, application))
            row({entry.fileName, entry.folder ? "D" : "F", QByteArray::number(entry.size)});
    }

private:
    SystemContext &FSystem;
};

QByteArray listOfNames(const QList<QByteArray> &names)
{
    std::vector<Value> values;
    values.reserve(size_t(names.size()));
    for (const QByteArray &name : names)
        values.push_back(Value(name));
    return listBuild(values);
}

} // namespace

QByteArray cspFileNameByUrl(const QByteArray &url)
{
    QByteArray path = percentDecoded(url);
    const qsizetype query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);
    const qsizetype fragment = path.indexOf('#');
    if (fragment >= 0)
        path.truncate(fragment);
    if (path.contains('\0') || path.contains('\\'))
        refuse(url);
    if (path.startsWith('/'))
        path.remove(0, 1);
    if (path.isEmpty())
        return {};
    QList<QByteArray> parts = path.split('/');
    // A trailing "/" names the folder itself.
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    for (const QByteArray &part : std::as_const(parts)) {
        if (part.isEmpty() || part == "." || part == ".." || part.contains(':'))
            refuse(url);
    }
    if (parts.size() < 2 || parts.first().toLower() != "csp")
        return {};
    parts.removeFirst();
    return kCspFolder + '/' + parts.join('/');
}

void addCspProjectMethods(ClassDef &project, SystemContext &system)
{
    SystemContext *context = &system;
    project.classMethod("GetFileNameByUrl", [](MethodCall &call) {
        return Value(cspFileNameByUrl(call.args.value(0).toBytes()));
    });
    project.classMethod("GetCSPApplications", [context](MethodCall &) {
        return Value(listOfNames(cspApplications(*context)));
    });
    project.classMethod("GetCSPFiles", [context](MethodCall &call) {
        QList<QByteArray> names;
        for (const CspEntry &entry : cspFolderEntries(*context, call.args.value(0).toBytes()))
            names.append(entry.fileName);
        return Value(listOfNames(names));
    });
}

void registerCspFacilities(NativeRegistry &registry, SystemContext &system)
{
    // The project class is the system's own server class; the test server only needs the
    // part the programs reach for pages.
    ClassDef project("%Library.KRVProject", "%Library.RegisteredObject");
    addCspProjectMethods(project, system);
    registry.addClass(std::move(project));
    system.addQueryProvider(std::make_shared<CspQueryProvider>(system));

    ClassDef page("%CSP.Routine", "%Library.RegisteredObject");
    page.classMethod("LockRoutine", [](MethodCall &call) {
        return Value(lockSourceObject(call.process, kCspLock, call.args.value(0).toBytes(),
                                      call.args.value(1).toBool()));
    });
    registry.addClass(std::move(page));
}

} // namespace ts

namespace ts {

void registerSourceFacilities(NativeRegistry &registry, SystemContext &system)
{
    registerRoutineClass(registry, system);
    registerFileClass(registry, system);
    registerCspFacilities(registry, system);
}

} // namespace ts
