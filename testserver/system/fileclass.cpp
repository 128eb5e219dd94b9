// %Library.File, confined to the server's sandbox folder (fileclass.h).
//
// Instance side: %New(name), Name, Open(mode) with the mode letters R (read), W (write), N (new:
// create or empty the file), A (append), Close(), Read(len), AtEnd, Size, IsOpen, Write(data).
// Read hands out one line at a time: up to the next line end (LF or CR LF, which is consumed
// and not returned), or len characters when the line is longer; a line of exactly len
// characters or more is cut there and its line end stays for the next Read, which then returns
// "". So a reader that takes a full-length piece as "no line end yet" never loses one.
//
// Class side: Exists, DirectoryExists, CreateDirectory, CreateDirectoryChain, Delete,
// RemoveDirectory; each answers 1 or 0. Names outside the sandbox do not exist for Exists and
// DirectoryExists; opening, creating or removing them raises <PROTECT>.

#include "testserver/system/fileclass.h"

#include "testserver/script/process.h"
#include "testserver/system/facilities.h"
#include "testserver/system/systemcontext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <memory>

namespace ts {

// ---- the sandbox ------------------------------------------------------------------------------

FileSandbox::FileSandbox(QString root)
{
    if (root.isEmpty())
        return;
    const QString canonical = QFileInfo(root).canonicalFilePath();
    if (!canonical.isEmpty() && QFileInfo(canonical).isDir())
        FRoot = canonical;
}

std::optional<QByteArray> FileSandbox::normalise(const QByteArray &serverName)
{
    if (serverName.contains('\0'))
        return std::nullopt;
    QByteArray name = serverName;
    name.replace('\\', '/');
    // "C:..." and "//host/share" name places outside any folder we could map.
    if (name.size() >= 2 && name.at(1) == ':' && std::isalpha(static_cast<unsigned char>(name.at(0))))
        return std::nullopt;
    if (name.startsWith("//"))
        return std::nullopt;
    QList<QByteArray> parts;
    for (const QByteArray &part : name.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return '/' + parts.join('/');
}

std::optional<QString> FileSandbox::hostPath(const QByteArray &serverName) const
{
    if (!isValid())
        return std::nullopt;
    const auto normal = normalise(serverName);
    if (!normal)
        return std::nullopt;
    // File names on the server are 8-bit text; on the host they are whatever Qt makes of it.
    const QString path = *normal == "/" ? FRoot : FRoot + QString::fromLatin1(*normal);
    if (!insideRoot(path))
        return std::nullopt;
    return path;
}

bool FileSandbox::insideRoot(const QString &hostPath) const
{
    // The deepest part of the path that exists decides: a link in it may point anywhere.
    QString probe = hostPath;
    while (!QFileInfo::exists(probe) && !QFileInfo(probe).isSymLink()) {
        const QString parent = QFileInfo(probe).path();
        if (parent == probe)
            return false;
        probe = parent;
    }
    const QString canonical = QFileInfo(probe).canonicalFilePath();
    if (canonical.isEmpty())
        return false;   // a dangling link
    return canonical == FRoot || canonical.startsWith(FRoot + QLatin1Char('/'));
}

// ---- %File ------------------------------------------------------------------------------------

namespace {

// The longest piece Read hands out, so that a piece always fits one reply.
constexpr qint64 kMaxFileRead = 32000;

class FileObject : public ScriptObject {
public:
    enum class Mode { Closed, Reading, Writing };

    QByteArray name;
    Mode mode = Mode::Closed;
    QByteArray content;          // the whole file while reading
    qsizetype position = 0;
    std::unique_ptr<QFile> output;

    void close()
    {
        if (output) {
            output->close();
            output.reset();
        }
        content.clear();
        position = 0;
        mode = Mode::Closed;
    }
};

FileObject &fileOf(MethodCall &call)
{
    auto *f = dynamic_cast<FileObject *>(call.self);
    if (!f)
        throw MError("<INVALID OREF>", call.cls.name());
    return *f;
}

FileObject &fileOf(ScriptObject &object)
{
    auto *f = dynamic_cast<FileObject *>(&object);
    if (!f)
        throw MError("<INVALID OREF>", object.className());
    return *f;
}

// A property served by hooks; without a setter it cannot be written.
PropertyDef hookedProperty(const QByteArray &name, std::function<Value(Process &, ScriptObject &)> get,
                           std::function<void(Process &, ScriptObject &, const Value &)> set = {})
{
    PropertyDef p;
    p.name = name;
    p.get = std::move(get);
    if (set)
        p.set = std::move(set);
    else
        p.set = [name](Process &, ScriptObject &, const Value &) { throw MError("<PROPERTY DOES NOT EXIST>", name); };
    return p;
}

class FileFacility {
public:
    explicit FileFacility(SystemContext &system) : FSystem(system) {}

    FileSandbox sandbox() const { return FileSandbox(FSystem.sandboxFolder()); }

    // The host path of a name that must be inside the sandbox; <PROTECT> otherwise.
    QString requirePath(const QByteArray &name) const
    {
        const auto path = sandbox().hostPath(name);
        if (!path)
            throw MError("<PROTECT>", "file name outside the server's folder: " + name.left(200));
        return *path;
    }

    std::optional<QString> pathIfInside(const QByteArray &name) const { return sandbox().hostPath(name); }

private:
    SystemContext &FSystem;
};

bool openFile(FileObject &f, const QString &path, const QByteArray &modeText)
{
    f.close();
    const QByteArray mode = modeText.toUpper();
    const bool write = mode.contains('W') || mode.contains('A') || mode.contains('N');
    if (!write) {
        QFile in(path);
        if (!QFileInfo(path).isFile() || !in.open(QIODevice::ReadOnly))
            return false;
        f.content = in.readAll();
        f.position = 0;
        f.mode = FileObject::Mode::Reading;
        return true;
    }
    if (QFileInfo(path).isDir())
        return false;
    const bool exists = QFileInfo::exists(path);
    // Without N the file must be there already, as on the server.
    if (!exists && !mode.contains('N'))
        return false;
    QIODevice::OpenMode flags = QIODevice::WriteOnly;
    if (mode.contains('N'))
        flags |= QIODevice::Truncate;
    else if (mode.contains('A'))
        flags |= QIODevice::Append;
    auto out = std::make_unique<QFile>(path);
    if (!out->open(flags))
        return false;
    f.output = std::move(out);
    f.mode = FileObject::Mode::Writing;
    return true;
}

// The next piece of the file: see the header comment of this file.
QByteArray readPiece(FileObject &f, qint64 want)
{
    const QByteArray &d = f.content;
    const qsizetype lf = d.indexOf('\n', f.position);
    const qsizetype lineEnd = lf < 0 ? d.size() : lf;
    qsizetype contentEnd = lineEnd;
    if (lf >= 0 && lineEnd > f.position && d.at(lineEnd - 1) == '\r')
        --contentEnd;
    const qsizetype available = contentEnd - f.position;
    if (available >= want) {
        const QByteArray piece = d.mid(f.position, qsizetype(want));
        f.position += piece.size();
        return piece;
    }
    const QByteArray piece = d.mid(f.position, available);
    f.position = lf < 0 ? d.size() : lf + 1;
    return piece;
}

qint64 fileSize(FileObject &f, const FileFacility &facility)
{
    if (f.mode == FileObject::Mode::Reading)
        return f.content.size();
    if (f.mode == FileObject::Mode::Writing) {
        f.output->flush();
        return f.output->size();
    }
    const auto path = facility.pathIfInside(f.name);
    return path && QFileInfo(*path).isFile() ? QFileInfo(*path).size() : 0;
}

} // namespace

void registerFileClass(NativeRegistry &registry, SystemContext &system)
{
    auto facility = std::make_shared<FileFacility>(system);

    ClassDef cls("%Library.File", "%Library.RegisteredObject");
    cls.factory([] { return std::make_shared<FileObject>(); });
    cls.method("%OnNew", [](MethodCall &call) {
        fileOf(call).name = call.args.value(0).toBytes();
        return Value(1);
    });
    cls.property(hookedProperty("Name", [](Process &, ScriptObject &o) { return Value(fileOf(o).name); },
                                [](Process &, ScriptObject &o, const Value &v) {
                                    FileObject &f = fileOf(o);
                                    f.close();
                                    f.name = v.toBytes();
                                }));
    cls.property(hookedProperty("AtEnd", [](Process &, ScriptObject &o) {
        const FileObject &f = fileOf(o);
        // Nothing more comes from a file that is not being read.
        if (f.mode != FileObject::Mode::Reading)
            return Value(1);
        return Value::fromBool(f.position >= f.content.size());
    }));
    cls.property(hookedProperty("IsOpen", [](Process &, ScriptObject &o) {
        return Value::fromBool(fileOf(o).mode != FileObject::Mode::Closed);
    }));
    cls.property(hookedProperty("Size", [facility](Process &, ScriptObject &o) {
        return Value(fileSize(fileOf(o), *facility));
    }));

    cls.method("Open", [facility](MethodCall &call) {
        FileObject &f = fileOf(call);
        const QString path = facility->requirePath(f.name);
        const QByteArray mode = call.args.has(0) ? call.args.value(0).toBytes() : QByteArrayLiteral("R");
        return Value::fromBool(openFile(f, path, mode));
    });
    cls.method("Close", [](MethodCall &call) {
        fileOf(call).close();
        return Value();
    });
    cls.method("Read", [](MethodCall &call) {
        FileObject &f = fileOf(call);
        if (f.mode != FileObject::Mode::Reading)
            throw MError("<NOTOPEN>", f.name.left(200));
        qint64 want = kMaxFileRead;
        if (call.args.has(0)) {
            want = call.args.value(0).toInt64();
            if (want <= 0 || want > kMaxFileRead)
                want = kMaxFileRead;
        }
        if (f.position >= f.content.size()) {
            call.args.setRef(0, Value(-1));
            return Value();
        }
        const QByteArray piece = readPiece(f, want);
        call.args.setRef(0, Value(qint64(piece.size())));
        return Value(piece);
    });
    cls.method("Write", [](MethodCall &call) {
        FileObject &f = fileOf(call);
        if (f.mode != FileObject::Mode::Writing)
            throw MError("<NOTOPEN>", f.name.left(200));
        const QByteArray data = call.args.value(0).toBytes();
        if (f.output->write(data) != data.size())
            throw MError("<WRITE>", f.name.left(200));
        return Value(1);
    });

    // Class methods (also reachable through an instance, as on the server).
    cls.classMethod("Exists", [facility](MethodCall &call) {
        const auto path = facility->pathIfInside(call.args.value(0).toBytes());
        return Value::fromBool(path && QFileInfo(*path).isFile());
    });
    cls.classMethod("DirectoryExists", [facility](MethodCall &call) {
        const auto path = facility->pathIfInside(call.args.value(0).toBytes());
        return Value::fromBool(path && QFileInfo(*path).isDir());
    });
    cls.classMethod("CreateDirectory", [facility](MethodCall &call) {
        const QString path = facility->requirePath(call.args.value(0).toBytes());
        if (QFileInfo::exists(path))
            return Value(0);
        // One level only: the parent must be there (CreateDirectoryChain makes the whole path).
        return Value::fromBool(QDir().mkdir(path));
    });
    cls.classMethod("CreateDirectoryChain", [facility](MethodCall &call) {
        const QString path = facility->requirePath(call.args.value(0).toBytes());
        if (QFileInfo(path).isDir())
            return Value(1);
        return Value::fromBool(QDir().mkpath(path));
    });
    cls.classMethod("Delete", [facility](MethodCall &call) {
        const QString path = facility->requirePath(call.args.value(0).toBytes());
        if (!QFileInfo(path).isFile())
            return Value(0);
        return Value::fromBool(QFile::remove(path));
    });
    cls.classMethod("RemoveDirectory", [facility](MethodCall &call) {
        const QString path = facility->requirePath(call.args.value(0).toBytes());
        // The sandbox itself stays; only an empty folder goes.
        if (path == facility->sandbox().root() || !QFileInfo(path).isDir())
            return Value(0);
        return Value::fromBool(QDir().rmdir(path));
    });
    registry.addClass(std::move(cls));
}

} // namespace ts
