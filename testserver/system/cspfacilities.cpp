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
//   ##class(%CSP.Routine).LockRoutine(url, flag) the editing lock of a page (routineclass.h).

#include "testserver/script/process.h"
#include "testserver/system/facilities.h"
#include "testserver/system/fileclass.h"
#include "testserver/system/routineclass.h"
#include "testserver/system/systemcontext.h"

namespace ts {

namespace {

const QByteArray kCspLock = QByteArrayLiteral("^CSPFILE");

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

void registerCspFacilities(NativeRegistry &registry)
{
    // The project class is the system's own server class; the test server only needs the
    // part the programs reach for pages.
    ClassDef project("%Library.KRVProject", "%Library.RegisteredObject");
    project.classMethod("GetFileNameByUrl", [](MethodCall &call) {
        return Value(cspFileNameByUrl(call.args.value(0).toBytes()));
    });
    registry.addClass(std::move(project));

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
    registerCspFacilities(registry);
}

} // namespace ts
