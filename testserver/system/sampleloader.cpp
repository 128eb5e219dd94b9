#include "testserver/system/sampleloader.h"

#include "testserver/system/dictionarymodel.h"

#include "testserver/system/blobstore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace ts {

namespace {

bool readFile(const QString &path, QByteArray *bytes, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    *bytes = f.readAll();
    return true;
}

bool loadGlobals(GlobalStore &store, const QString &path, QString *error)
{
    QByteArray text;
    if (!readFile(path, &text, error))
        return false;
    // Parsed into a store of its own first, so that the sample adds to what is there instead of
    // replacing it.
    GlobalStore parsed;
    QString why;
    if (!parsed.importText(text, &why)) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    parsed.withReadLock([&](const GlobalData &from) {
        store.withLock([&](GlobalData &to) {
            for (QByteArray name = from.orderGlobalName({}); !name.isEmpty();
                 name = from.orderGlobalName(name)) {
                if (const GlobalTree *tree = from.tree(name))
                    tree->forEach([&](const Subscripts &subs, const StoredValue &v) { to.set(name, subs, v); });
            }
        });
    });
    return true;
}

bool loadRoutines(GlobalStore &store, const QString &dir, QString *error)
{
    const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.mac")}, QDir::Files, QDir::Name);
    for (const QFileInfo &info : files) {
        QByteArray text;
        if (!readFile(info.filePath(), &text, error))
            return false;
        const QByteArray name = info.completeBaseName().toLatin1();
        QList<QByteArray> lines = text.split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        store.withLock([&](GlobalData &data) {
            data.kill("ROUTINE", {name});
            qint64 n = 0;
            for (QByteArray line : lines) {
                if (line.endsWith('\r'))
                    line.chop(1);
                data.set("ROUTINE", {name, "0", QByteArray::number(++n)}, StoredValue{line, false});
            }
            data.set("ROUTINE", {name, "0", "0"}, StoredValue{QByteArray::number(n), true});
        });
    }
    return true;
}

// Routine sources as the development environment stores them: NAME.MAC in ^rMAC, NAME.INC in
// ^rINC, NAME.INT and NAME.BAS in ^ROUTINE; the lines at (name,0,i), their count at (name,0,0),
// a time stamp at (name,0), the language at (name,"LANG") (9 Basic, 0 the others) and, for Basic,
// the text's length at (name,"0","SIZE").
bool loadSources(GlobalStore &store, const QString &dir, QString *error)
{
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &info : files) {
        const QByteArray extension = info.suffix().toUpper().toLatin1();
        QByteArray global;
        if (extension == "MAC")
            global = "rMAC";
        else if (extension == "INC")
            global = "rINC";
        else if (extension == "INT" || extension == "BAS")
            global = "ROUTINE";
        else
            continue;
        QByteArray text;
        if (!readFile(info.filePath(), &text, error))
            return false;
        text.replace("\r\n", "\n");
        const QByteArray name = info.completeBaseName().toLatin1();
        QList<QByteArray> lines = text.split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        const bool basic = extension == "BAS";
        store.withLock([&](GlobalData &data) {
            data.kill(global, {name});
            qint64 n = 0;
            for (const QByteArray &line : std::as_const(lines))
                data.set(global, {name, "0", QByteArray::number(++n)}, StoredValue{line, false});
            data.set(global, {name, "0", "0"}, StoredValue{QByteArray::number(n), true});
            data.set(global, {name, "0"}, StoredValue{"66000,43200", false});
            data.set(global, {name, "LANG"}, StoredValue{basic ? "9" : "0", true});
            if (basic)
                data.set(global, {name, "0", "SIZE"}, StoredValue{QByteArray::number(lines.join("\r\n").size()), true});
        });
    }
    return true;
}

bool loadBlobs(GlobalStore &store, const QString &dir, QString *error)
{
    const QString manifestPath = QDir(dir).filePath(QStringLiteral("manifest.txt"));
    if (!QFileInfo::exists(manifestPath))
        return true;
    QByteArray manifest;
    if (!readFile(manifestPath, &manifest, error))
        return false;
    int lineNumber = 0;
    for (const QByteArray &raw : manifest.split('\n')) {
        ++lineNumber;
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 3 || (words.at(1) != "0" && words.at(1) != "1")) {
            *error = QStringLiteral("%1: line %2: expected KIND 0|1 FILE [NAME]").arg(manifestPath).arg(lineNumber);
            return false;
        }
        QByteArray content;
        if (!readFile(QDir(dir).filePath(QString::fromLatin1(words.at(2))), &content, error))
            return false;
        const qint64 id = blob::createWith(store, words.at(0), content, words.at(1) == "1");
        if (words.size() > 3)
            store.set("KRVSample", {"Picture", words.at(3)}, StoredValue{QByteArray::number(id), true});
    }
    return true;
}

} // namespace

bool loadSampleNamespace(GlobalStore &store, const QString &dir, QString *error)
{
    if (!QFileInfo(dir).isDir()) {
        *error = QStringLiteral("sample folder not found: %1").arg(dir);
        return false;
    }
    const QDir d(dir);
    if (QFileInfo::exists(d.filePath(QStringLiteral("globals.txt")))
        && !loadGlobals(store, d.filePath(QStringLiteral("globals.txt")), error))
        return false;
    // More globals, one concern per file (server settings, the system library's classes, ...).
    const QFileInfoList moreGlobals = QDir(d.filePath(QStringLiteral("globals")))
                                          .entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QFileInfo &info : moreGlobals) {
        if (!loadGlobals(store, info.filePath(), error))
            return false;
    }
    if (!loadRoutines(store, d.filePath(QStringLiteral("routines")), error))
        return false;
    if (!loadSources(store, d.filePath(QStringLiteral("sources")), error))
        return false;
    // Class definitions, one class per file, in the dictionary's own global layout
    // (dictionarymodel.h), with whatever data the class's storage points at.
    const QFileInfoList classes = QDir(d.filePath(QStringLiteral("classes")))
                                      .entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QFileInfo &info : classes) {
        if (!loadGlobals(store, info.filePath(), error))
            return false;
    }
    // The sample's classes come compiled, as a namespace someone worked in has them.
    for (const QByteArray &name : dictstore::classNames(store))
        dictstore::markCompiled(store, name);
    return loadBlobs(store, d.filePath(QStringLiteral("blobs")), error);
}

bool installSampleCspFiles(const QString &dir, const QString &cspRoot, QString *error)
{
    const QDir source(QDir(dir).filePath(QStringLiteral("csp")));
    if (!source.exists())
        return true;
    QDirIterator it(source.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString target = QDir(cspRoot).filePath(source.relativeFilePath(info.filePath()));
        if (info.isDir()) {
            if (!QDir().mkpath(target)) {
                *error = QStringLiteral("cannot create the folder %1").arg(target);
                return false;
            }
            continue;
        }
        if (QFileInfo::exists(target))
            continue;
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(info.filePath(), target)) {
            *error = QStringLiteral("cannot copy %1 to %2").arg(info.filePath(), target);
            return false;
        }
        // Copies of read-only fixtures would stay read-only; the server's pages are editable.
        QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                     | QFileDevice::ReadOther);
    }
    return true;
}

} // namespace ts
