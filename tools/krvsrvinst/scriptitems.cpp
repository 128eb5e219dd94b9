#include "tools/krvsrvinst/scriptitems.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/classcompile.h"
#include "ide/interchange/cdlparser.h"
#include "tools/krvsrvinst/wizardutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace scriptitems_p {
namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// "day,seconds" from the digits around the line's first comma; empty unless both are there.
QString timeStampOf(const QString &line)
{
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    qsizetype from = comma;
    while (from > 0 && isDigit(line.at(from - 1)))
        --from;
    qsizetype to = comma + 1;
    while (to < line.size() && isDigit(line.at(to)))
        ++to;
    if (from == comma || to == comma + 1)
        return {};
    return line.mid(from, to - from);
}

// The part of a line before its first "." or "^", when the line names an include routine.
QString includeNameOf(const QString &line)
{
    if (!line.toUpper().contains(QLatin1String("INC")))
        return {};
    qsizetype end = line.size();
    for (QChar stop : {QLatin1Char('.'), QLatin1Char('^')}) {
        const qsizetype at = line.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    return line.left(end);
}

// A routine name the server accepts: "%" or a letter, then letters and digits.
bool isRoutineName(const QString &name)
{
    if (name.isEmpty() || name.size() > 255)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        if (!(letter || (i == 0 && c == QLatin1Char('%')) || (i > 0 && isDigit(c))))
            return false;
    }
    return true;
}

QByteArray stringLiteral(const QString &text)
{
    return '"' + toServer(DoubleQuotes(text)) + '"';
}

// A relative name from the script in our separators; false when it is absolute.
bool relativeName(const QString &given, QString *name)
{
    QString text = given;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (text.startsWith(QLatin1Char('/')) || (text.size() >= 2 && text.at(1) == QLatin1Char(':')))
        return false;
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    *name = text;
    return true;
}

} // namespace
} // namespace scriptitems_p

TScriptItemInstaller::TScriptItemInstaller(TMConnect &connection, TWizardUtils &utils, Host host, QString programFolder)
    : FConnection(connection), FUtils(utils), FHost(std::move(host)), FProgramFolder(std::move(programFolder))
{
    while (FProgramFolder.size() > 1 && (FProgramFolder.endsWith(QLatin1Char('/')) || FProgramFolder.endsWith(QLatin1Char('\\'))))
        FProgramFolder.chop(1);
}

QString TScriptItemInstaller::DisplayNameOf(const TFileItemInfo &item) const
{
    return item.DisplayName.isEmpty() ? item.FileName : item.DisplayName;
}

QStringList TScriptItemInstaller::ClassesIn(const QString &upperNamespace) const
{
    for (const auto &entry : NamespaceMap) {
        if (entry.first == upperNamespace)
            return entry.second;
    }
    return {};
}

void TScriptItemInstaller::SetClasses(const QString &upperNamespace, const QStringList &classes)
{
    for (auto &entry : NamespaceMap) {
        if (entry.first == upperNamespace) {
            entry.second = classes;
            return;
        }
    }
    NamespaceMap.append({upperNamespace, classes});
}

QString TScriptItemInstaller::ItemPath(const TFileItemInfo &item, QString *refusal)
{
    using namespace scriptitems_p;
    if (refusal)
        refusal->clear();
    if (!FConnection.Active())
        return {};
    const QString given = FConnection.ServerVersion() < 5 ? item.FileName : item.Cache5FileName;
    QString folder;
    QString file;
    const bool relative = relativeName(item.RelativePath, &folder) && relativeName(given, &file);
    QString path = FProgramFolder;
    if (!folder.isEmpty())
        path += QLatin1Char('/') + folder;
    path += QLatin1Char('/') + file;
    // The script names files below the program's folder and nowhere else: no absolute names,
    // no ".." out of it, no link that leads elsewhere.
    const QString root = QDir::cleanPath(FProgramFolder);
    const QString clean = QDir::cleanPath(path);
    bool inside = relative && !file.isEmpty() && clean.startsWith(root + QLatin1Char('/'));
    if (inside && QFileInfo::exists(clean)) {
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        inside = QFileInfo(clean).canonicalFilePath().startsWith(canonicalRoot + QLatin1Char('/'));
    }
    if (!inside) {
        if (refusal)
            *refusal = QStringLiteral("Error: File %1 is not in the installation folder %2.").arg(path, root);
        return {};
    }
    return clean;
}

bool TScriptItemInstaller::InstallScriptItems(const QList<TFileItemInfo> &items)
{
    bool ok = true;
    NamespaceMap.clear();
    for (const TFileItemInfo &item : items) {
        if (!ok || Stopped())
            break;
        if (item.Kind == fkClass) {
            ok = ImportClassItem(item);
        } else if (item.Kind == fkRoutine) {
            ok = ImportRoutineItem(item);
            if (ok && !Stopped() && !item.RunPoint.trimmed().isEmpty()) {
                // Shown before it runs, so the log names a run point that never returns.
                const int line = Log(QStringLiteral("Running routine: %1...").arg(item.RunPoint));
                QString message;
                ok = FUtils.ExecuteViaConnection(toServer(item.RunPoint), false, &message);
                Log(message, line);
            }
        }
    }
    for (const auto &[nameSpace, classes] : std::as_const(NamespaceMap)) {
        if (!ok || Stopped())
            break;
        if (nameSpace.isEmpty())
            continue;
        try {
            FUtils.SwitchNamespace(nameSpace);
        } catch (const std::exception &e) {
            Log(QStringLiteral("Error. Unable to connect to ZQRVXD in %1: %2").arg(nameSpace, QString::fromUtf8(e.what())));
            ok = false;
            break;
        }
        ok = CompileNamespaceClasses(classes);
    }
    return ok && !Stopped();
}

bool TScriptItemInstaller::EnterNamespaceFor(const TFileItemInfo &item, QString *nameSpace)
{
    *nameSpace = item.NameSpace.isEmpty() ? ChooseNamespaceFor(DisplayNameOf(item)) : item.NameSpace;
    if (nameSpace->isEmpty()) {
        Log(QStringLiteral("Error: no namespace for %1.").arg(DisplayNameOf(item)));
        return false;
    }
    try {
        FUtils.SwitchNamespace(*nameSpace);
    } catch (const std::exception &e) {
        Log(QStringLiteral("Error. Unable to connect to ZQRVXD in %1: %2").arg(*nameSpace, QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

QString TScriptItemInstaller::ItemFile(const TFileItemInfo &item)
{
    QString message;
    const QString path = ItemPath(item, &message);
    if (path.isEmpty() || !TWizardUtils::CheckFile(path, &message) || Stopped()) {
        if (!message.isEmpty())
            Log(message);
        return {};
    }
    return path;
}

bool TScriptItemInstaller::ImportClassItem(const TFileItemInfo &item)
{
    const QString path = ItemFile(item);
    if (path.isEmpty())
        return false;
    QString nameSpace;
    if (!EnterNamespaceFor(item, &nameSpace))
        return false;
    const int line = Log(QStringLiteral("Importing %1 class...").arg(DisplayNameOf(item)));
    const QString key = nameSpace.toUpper();
    FClassList = ClassesIn(key);
    bool imported = false;
    try {
        imported = ImportCDLFile(path);
    } catch (const std::exception &e) {
        // A file that does not parse, or a class the server refuses, fails this item only.
        Log(QString::fromUtf8(e.what()));
    }
    if (imported && !Stopped()) {
        if (item.Compile != 0)
            SetClasses(key, FClassList);
        Log(TWizardUtils::DoneMessage(), line);
        return true;
    }
    Log(QStringLiteral("Errors during import CDL file."), line);
    return false;
}

bool TScriptItemInstaller::ImportCDLFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const int version = FConnection.ServerVersion();
    TCDLParser parser(file.readAll(), version);
    parser.FileName = path;
    QStringList warnings;
    parser.Warnings = &warnings;
    {
        // The parser's warnings go to the log, not into boxes one by one.
        ScopedUserPrompts quiet(std::make_unique<SilentUserPrompts>());
        parser.ParseCDL();
    }
    for (const QString &warning : std::as_const(warnings))
        Log(warning);
    std::vector<std::unique_ptr<TCacheClass>> classes = parser.TakeClasses();
    for (const auto &cls : classes) {
        if (cls->Storages.Count() == 1)
            cls->StorageStrategy = cls->Storages[0]->Name;
        else if (cls->Storages.Count() == 0)
            cls->StorageStrategy.clear();
        if (cls->SoapBindingStyle.isEmpty())
            cls->SoapBindingStyle = QStringLiteral("document");
        if (cls->SoapBodyUse.isEmpty())
            cls->SoapBodyUse = QStringLiteral("literal");
        for (int i = 0; i < cls->Properties.Count(); ++i) {
            TCacheProperty *property = cls->Properties[i];
            if (!property->Calculated && property->InitialExpression.isEmpty())
                property->InitialExpression = QStringLiteral("\"\"");
        }
        cls->SetClassName(ClassNameForServer(cls->ClassName(), version));
    }
    for (const auto &cls : classes) {
        cls->Loaded = true;
        cls->Modified = true;
        cls->Connection = &FConnection;
        // The save replaces the stored definition in one step, so the old class stays whole
        // until the new one is stored: no delete goes before it.
        cls->SaveClassToServer();
        if (!FClassList.contains(cls->ClassName()))
            FClassList.append(cls->ClassName());
    }
    return true;
}

bool TScriptItemInstaller::IsIncludeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // A file of two-byte characters ends in two zero bytes; it is no routine export of ours.
    if (bytes.size() >= 2 && bytes.at(bytes.size() - 1) == '\0' && bytes.at(bytes.size() - 2) == '\0')
        return false;
    const qsizetype end = bytes.indexOf('\n');
    return (end < 0 ? bytes : bytes.left(end)).contains("^INC^");
}

bool TScriptItemInstaller::ImportIncludeFile(const QString &path)
{
    using namespace scriptitems_p;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = SplitTextLines(fromServer(file.readAll()));
    int header = -1;
    QString name;
    QString stamp;
    for (int i = 0; i < lines.size() && header < 0; ++i) {
        name = includeNameOf(lines.at(i));
        stamp = timeStampOf(lines.at(i));
        if (!name.isEmpty() && !stamp.isEmpty())
            header = i;
    }
    // The name goes into server commands: only a routine name is taken.
    if (header < 0 || !isRoutineName(name))
        return false;
    const QByteArray node = "^rINC(" + stringLiteral(name);
    FConnection.Execute("k " + node + ')');
    // The routine's lines follow its header up to the empty line that ends it in the export;
    // line n after the header is line n of the routine, and the count says how many there are.
    int count = 0;
    qint64 size = 0;
    for (int i = header + 1; i < lines.size() && !lines.at(i).isEmpty(); ++i) {
        ++count;
        FConnection.SetLocal(node + ",\"0\",\"" + QByteArray::number(count) + "\")", toServer(lines.at(i)));
        size += lines.at(i).size();
    }
    FConnection.Execute("s " + node + ",\"0\",\"SIZE\")=" + QByteArray::number(size));
    FConnection.Execute("s " + node + ",\"0\")=" + stringLiteral(stamp));
    FConnection.Execute("s " + node + ",\"0\",\"0\")=" + QByteArray::number(count));
    return true;
}

bool TScriptItemInstaller::ImportRoutineItem(const TFileItemInfo &item)
{
    const QString path = ItemFile(item);
    if (path.isEmpty())
        return false;
    QString message;
    const int line = Log(QStringLiteral("Importing %1 routine...").arg(DisplayNameOf(item)));
    QString nameSpace;
    if (!EnterNamespaceFor(item, &nameSpace))
        return false;
    if (IsIncludeFile(path)) {
        bool ok = false;
        try {
            ok = ImportIncludeFile(path);
        } catch (const std::exception &e) {
            Log(QString::fromUtf8(e.what()));
        }
        Log(ok ? TWizardUtils::DoneMessage() : QStringLiteral("Error."), line);
        return ok;
    }
    const int version = FUtils.GetServerMajorVersion();
    // The load's own answer says whether it loaded: a load that fails does not raise.
    const bool ok = FUtils.EvaluateViaConnection(
        TWizardUtils::RoutineLoadExpression(version, path),
        [version](const QByteArray &value) { return TWizardUtils::DispatcherLoadSucceeded(version, value); }, &message);
    Log(message, line);
    return ok;
}

QString TScriptItemInstaller::ChooseNamespaceFor(const QString &displayName)
{
    if (!RememberedNamespace.isEmpty())
        return RememberedNamespace;
    if (!FConnection.Active() || !FHost.ChooseNamespace)
        return {};
    QStringList names;
    bool ok = false;
    const int count = FConnection.Eval(QByteArrayLiteral("$ZU(90,0)")).trimmed().toInt(&ok);
    for (int i = 1; ok && i <= count; ++i) {
        const QString name = fromServer(FConnection.Eval("$ZU(90,2,0," + QByteArray::number(i) + ')'));
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    bool useForAll = false;
    const QString chosen = FHost.ChooseNamespace(QStringLiteral("Choose namespace for %1").arg(displayName), names, &useForAll);
    if (useForAll)
        RememberedNamespace = chosen;
    return chosen;
}

bool TScriptItemInstaller::CompileNamespaceClasses(const QStringList &classes)
{
    const QByteArray result = MArCompileResult();
    const QByteArray handOver = CompileResultGlobal();
    QByteArray value;
    try {
        FConnection.Execute("n " + result);
        FConnection.ExecuteTerminal(CompileListCommand(classes.join(QLatin1Char(',')), QStringLiteral("u")));
    } catch (const std::exception &) {
        if (Stopped()) {
            if (!FUtils.IsConnectionAlive())
                FUtils.EnsureConnected();
            return false;
        }
    }
    if (!Stopped()) {
        // The compile request returns once the compiler has finished, so its result is there now.
        try {
            FConnection.Execute("s " + handOver + '=' + result);
        } catch (const std::exception &) {
        }
        try {
            if (FUtils.IsConnectionAlive() && FConnection.Eval("$d(" + handOver + ')').toInt() > 0)
                value = FConnection.Eval(handOver);
        } catch (const std::exception &) {
            value.clear();
        }
    }
    for (const QByteArray &name : {result, handOver}) {
        try {
            FConnection.KillLocal(name);
        } catch (const std::exception &) {
        }
    }
    const bool compiled = value == "0";
    Log(compiled ? TWizardUtils::DoneMessage() : QStringLiteral("Cache' Compiler Errors!"));
    return compiled && !Stopped();
}
