#include "ide/picker/pickerserver.h"

#include "core/cachelist.h"
#include "core/classnames.h"
#include "core/helpers.h"
#include "core/listquery.h"
#include "core/listquerytarget.h"
#include "core/mconnect.h"
#include "core/objectholder.h"
#include "core/servertext.h"
#include "ide/workbench/workbench.h"

#include <QRegularExpression>

namespace pickerserver_p {
namespace {

// The locals a batched walk uses on the server; killed when the walk ends.
const QByteArray kPieces = QByteArrayLiteral("%KRVPick");
const QByteArray kName = QByteArrayLiteral("%KRVPickN");
// A piece is closed once it passes this many bytes, so that with the longest name added it
// still fits one reply.
constexpr int kPieceBytes = 30000;

QByteArray quoted(const QString &text)
{
    return '"' + serverQuoted(text) + '"';
}

// Column 0 of every row of a class query, through a holder and list query of its own.
QList<QByteArrayList> runClassQuery(TMConnect &connection, const QString &className, const QString &queryName,
                                    const QVariantList &args = {})
{
    TMListQuery listQuery;
    listQuery.SetName(QStringLiteral("CLQLocal"));
    listQuery.SetCacheConnect(&connection);
    listQuery.SetDelimiter(QStringLiteral("~"));
    ListQueryTarget target(listQuery);
    TMObjectHolder holder;
    holder.SetCacheConnect(&connection);
    holder.SetCacheListQuery(&target);
    holder.RunClassQuery(className, queryName, args);
    QList<QByteArrayList> rows;
    rows.reserve(listQuery.RowCount());
    for (int i = 0; i < listQuery.RowCount(); ++i)
        rows.append(listQuery.RowPieces(i));
    listQuery.Close();
    return rows;
}

QStringList listElements(const QByteArray &list)
{
    const TCacheList elements(list);
    QStringList names;
    const int count = elements.Count();
    for (int i = 1; i <= count; ++i) {
        const QString name = fromServer(elements.GetPiece(i));
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

} // namespace
} // namespace pickerserver_p

bool AllExtensionsKnown(const QString &text)
{
    QString patterns = text;
    patterns.remove(QLatin1Char(' '));
    if (patterns.isEmpty())
        return true;
    for (const QString &piece : patterns.split(QLatin1Char(','))) {
        const QString extension = PickerExtension(piece);
        bool known = false;
        for (const char *candidate : PickerExtensions)
            known = known || extension.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0;
        if (!known)
            return false;
    }
    return true;
}

QString PickerExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

bool IsGlobalName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\^%?[A-Za-z][A-Za-z0-9.]*$"));
    return pattern.match(name).hasMatch();
}

bool IsCSPFolderName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 32 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return false;
    }
    return true;
}

bool IsCSPPathInsideApplication(const QString &path)
{
    if (path.contains(QLatin1Char('\\')) || path.contains(QChar(0)))
        return false;
    for (const QString &part : path.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

int TPickerServer::ServerVersion()
{
    if (FServerVersion < 0)
        FServerVersion = FConnection.ServerVersion();
    return FServerVersion;
}

QString TPickerServer::ProjectClass()
{
    return ClassNameForServer(QStringLiteral("%KRVProject"), ServerVersion());
}

QString TPickerServer::CurrentNamespace()
{
    return fromServer(FConnection.Eval(QByteArrayLiteral("$znspace")));
}

QList<QStringList> TPickerServer::WalkSubscripts(const QByteArray &reference, const QByteArray &withValue)
{
    using namespace pickerserver_p;
    const QByteArray pieces = kPieces;
    const QByteArray name = kName;
    const QByteArray piece = pieces + '(' + pieces + ')';
    // The name goes in as a string ("" _ n), so that a numeric subscript keeps its own spelling.
    QByteArray element = "\"\"_" + name;
    if (!withValue.isEmpty())
        element += ',' + withValue;
    const QByteArray collect = "k " + pieces + " s " + pieces + "=1," + name + "=\"\" f  s " + name + "=$O(" + reference
                               + name + ")) q:" + name + "=\"\"  s:$l($g(" + piece + "))>"
                               + QByteArray::number(kPieceBytes) + ' ' + pieces + '=' + pieces + "+1 s " + piece
                               + "=$g(" + piece + ")_$lb(" + element + ')';
    const QByteArray forget = "k " + pieces + ',' + name;
    FConnection.Execute(collect);
    QList<QStringList> entries;
    try {
        const int count = FConnection.Eval(pieces).toInt();
        const int width = withValue.isEmpty() ? 1 : 2;
        for (int i = 1; i <= count; ++i) {
            const TCacheList list(FConnection.Eval("$g(" + pieces + '(' + QByteArray::number(i) + "))"));
            const int elements = list.Count();
            for (int e = 1; e + width - 1 <= elements; e += width) {
                QStringList entry{fromServer(list.GetPiece(e))};
                if (width == 2)
                    entry.append(fromServer(list.GetPiece(e + 1)));
                entries.append(entry);
            }
        }
    } catch (...) {
        try {
            FConnection.Execute(forget);
        } catch (...) {
            // The first failure is the one reported.
        }
        throw;
    }
    FConnection.Execute(forget);
    return entries;
}

QStringList TPickerServer::names(const QByteArray &reference)
{
    QStringList result;
    for (const QStringList &entry : WalkSubscripts(reference))
        result.append(entry.first());
    return result;
}

QList<TRoutineEntry> TPickerServer::Routines()
{
    QList<TRoutineEntry> routines;
    for (const QStringList &entry :
         WalkSubscripts(QByteArrayLiteral("^ROUTINE("), QByteArrayLiteral("$G(^ROUTINE(%KRVPickN,\"LANG\"))")))
        routines.append({entry.at(0), entry.at(1)});
    return routines;
}

QStringList TPickerServer::IncludeRoutines()
{
    return names(QByteArrayLiteral("^rINC("));
}

QStringList TPickerServer::MacroRoutines()
{
    return names(QByteArrayLiteral("^rMAC("));
}

QStringList TPickerServer::Globals()
{
    FConnection.Execute(QByteArrayLiteral("d Fetch^%GD(\"*\",0,0)"));
    const QStringList globals = names(QByteArrayLiteral("^%utility($j,"));
    FConnection.KillLocal(QByteArrayLiteral("^%utility($j)"));
    return globals;
}

QStringList TPickerServer::Projects()
{
    return names(QByteArrayLiteral("^KRVProject("));
}

QStringList TPickerServer::Classes()
{
    QStringList classes;
    for (const QByteArrayList &row :
         pickerserver_p::runClassQuery(FConnection, QStringLiteral("%ClassDefinition"), QStringLiteral("ClassInfo")))
        classes.append(fromServer(row.value(0)));
    return classes;
}

QStringList TPickerServer::CSPApplications()
{
    return pickerserver_p::listElements(FConnection.Eval(toServer(QStringLiteral("##class(%1).GetCSPApplications()").arg(ProjectClass()))));
}

QStringList TPickerServer::CSPFiles(const QString &path)
{
    return pickerserver_p::listElements(FConnection.Eval(
        toServer(QStringLiteral("##class(%1).GetCSPFiles(").arg(ProjectClass())) + pickerserver_p::quoted(path) + ')'));
}

QList<TCSPFileEntry> TPickerServer::CSPFileSets()
{
    using namespace pickerserver_p;
    QStringList applications;
    for (const QByteArrayList &row : runClassQuery(FConnection, QStringLiteral("%CSP.Apps"), QStringLiteral("CSPAppList")))
        applications.append(fromServer(row.value(0)));
    QList<TCSPFileEntry> files;
    for (const QString &application : std::as_const(applications)) {
        for (const QByteArrayList &row :
             runClassQuery(FConnection, QStringLiteral("%CSP.Apps"), QStringLiteral("CSPFileSet"), {application}))
            files.append({application, fromServer(row.value(0))});
    }
    return files;
}

QString TPickerServer::CSPServerFileName(const QString &url)
{
    return fromServer(FConnection.Eval(toServer(QStringLiteral("##class(%1).GetFileNameByUrl(").arg(ProjectClass()))
                                       + pickerserver_p::quoted(url) + ')'));
}

QString TPickerServer::CSPFileNameByUrl(const QString &url)
{
    const QString fileName = CSPServerFileName(url);
    return fileName.isEmpty() ? url : fileName;
}

bool TPickerServer::DirectoryExists(const QString &path)
{
    return ServerDirectoryExists(FConnection, path);
}

bool TPickerServer::CreateDirectory(const QString &path)
{
    return FConnection.Eval("##class(%File).CreateDirectory(" + pickerserver_p::quoted(path) + ')') == "1";
}

bool TPickerServer::ItemExists(const QString &name)
{
    using pickerserver_p::quoted;
    const QString extension = PickerExtension(name).toUpper();
    if (extension.isEmpty())
        return false;
    const QString bare = StripLastExtension(name);
    const auto defined = [this](const QByteArray &expression) { return FConnection.Eval(expression) != "0"; };
    if (extension == QLatin1String(".INT"))
        return defined("$D(^ROUTINE(" + quoted(bare) + "))");
    if (extension == QLatin1String(".BAS"))
        return defined("$D(^ROUTINE(" + quoted(bare) + "))'=0");
    if (extension == QLatin1String(".INC"))
        return defined("$D(^rINC(" + quoted(bare) + "))'=0");
    if (extension == QLatin1String(".MAC"))
        return defined("$D(^rMAC(" + quoted(bare) + "))'=0");
    if (extension == QLatin1String(".CLS"))
        return defined("$D(^oddDEF(" + quoted(bare) + "))'=0");
    if (extension == QLatin1String(".PRJ"))
        return defined("$D(^KRVProject(" + quoted(bare) + "))'=0");
    if (extension == QLatin1String(".GLB")) {
        // The name is sent as a reference, so it must be nothing but a global's name.
        if (!IsGlobalName(bare))
            return false;
        return defined("$D(" + toServer(bare) + ')');
    }
    if (extension == QLatin1String(".CSP") || extension == QLatin1String(".CSR"))
        return FConnection.Eval("##class(%File).Exists(" + quoted(CSPFileNameByUrl(name)) + ')') == "1";
    return false;
}
