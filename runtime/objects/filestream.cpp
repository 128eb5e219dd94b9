#include "runtime/objects/filestream.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/converters.h"
#include "runtime/objects/dialogobjects.h"
#include "runtime/objects/fileerrors.h"

#include "core/cachelist.h"
#include "core/helpers.h"
#include "core/horolog.h"
#include "core/servertext.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray boolText(bool value)
{
    return value ? QByteArrayLiteral("-1") : QByteArrayLiteral("0");
}

int attributesOf(const QFileInfo &info)
{
    int attributes = 0;
    if (info.isDir())
        attributes |= TMFileStream::faDirectory;
    if (info.isSymLink())
        attributes |= TMFileStream::faSymLink;
    const QString name = info.fileName();
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String(".."))
        attributes |= TMFileStream::faHidden;
    // The owner's write permission, which FileSetAttr sets and clears (not what the current user
    // may do: the superuser may write everything).
    if (!(info.permissions() & QFileDevice::WriteOwner))
        attributes |= TMFileStream::faReadOnly;
    return attributes;
}

} // namespace

KORVEL_DEFINE_WRAPPER(TMFileStream)

void TMFileStream::declare(TMClassBuilder<TMFileStream> &c)
{
    using W = TMFileStream;
    c.property("Position", &W::Position, &W::SetPosition)
        .property("Size", &W::Size, &W::SetSize)
        .method("Open", [](W &w, const TMArgs &a) { return boolText(w.Open(a.Text(1), a.Int(2))); })
        .method("Close", [](W &w) { w.Close(); })
        .method("Read", [](W &w, const TMArgs &a) { return w.Read(a.Int(1)); })
        .method("Write", [](W &w, const TMArgs &a) { return w.Write(a.Bytes(1)); })
        .method("CopyFile", [](W &, const TMArgs &a) { return boolText(CopyFile(a.Text(1), a.Text(2))); })
        .method("DeleteFile", [](W &, const TMArgs &a) { return boolText(DeleteFile(a.Text(1))); })
        .method("RenameFile", [](W &, const TMArgs &a) { return boolText(RenameFile(a.Text(1), a.Text(2))); })
        .method("FileExists", [](W &, const TMArgs &a) { return boolText(FileExists(a.Text(1))); })
        .method("CreateDir", [](W &, const TMArgs &a) { return boolText(CreateDir(a.Text(1))); })
        .method("DeleteDir", [](W &, const TMArgs &a) { return boolText(DeleteDir(a.Text(1))); })
        .method("FileGetAttr", [](W &, const TMArgs &a) { return FileGetAttr(a.Text(1)); })
        .method("FileSetAttr", [](W &, const TMArgs &a) { return FileSetAttr(a.Text(1), a.Int(2)); })
        .method("FindFirst", [](W &w, const TMArgs &a) { return w.FindFirst(a.Text(1), a.Int(2)); })
        .method("FindNext", [](W &w) { return w.FindNext(); })
        .method("FindClose", [](W &w) { w.FindClose(); });
}

TMFileStream::TMFileStream(QObject *owner) : TMComponent(owner) {}

TMFileStream::~TMFileStream()
{
    Close();
}

// ---- The open file ------------------------------------------------------------------------------

bool TMFileStream::Open(const QString &name, int mode)
{
    Close();
    if (name.isEmpty())
        return false;
    // The system call rather than QFile::open: opening for writing must neither create nor
    // truncate the file (only the create mode does), and a directory is no file to open.
    int flags = 0;
    QIODevice::OpenMode openMode;
    if (mode == fmCreate) {
        flags = O_RDWR | O_CREAT | O_TRUNC;
        openMode = QIODevice::ReadWrite;
    } else {
        switch (mode & 3) {
        case fmOpenRead:
            flags = O_RDONLY;
            openMode = QIODevice::ReadOnly;
            break;
        case fmOpenWrite:
            flags = O_WRONLY;
            openMode = QIODevice::WriteOnly;
            break;
        case fmOpenReadWrite:
            flags = O_RDWR;
            openMode = QIODevice::ReadWrite;
            break;
        default:
            return false;
        }
    }
    const int fd = ::open(QFile::encodeName(name).constData(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, openMode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    FFile = std::move(file);
    return true;
}

void TMFileStream::Close()
{
    FFile.reset();
}

QByteArray TMFileStream::Read(int count)
{
    if (!FFile)
        throw EInOutError::fileNotOpen();
    if (count <= 0 || !FFile->isReadable())
        return QByteArray();
    // Never more than the file still holds: the count comes from the server and must not decide
    // how much memory is taken.
    const qint64 remaining = qMax<qint64>(0, FFile->size() - FFile->pos());
    return FFile->read(qMin<qint64>(count, remaining));
}

int TMFileStream::Write(const QByteArray &data)
{
    if (!FFile)
        throw EInOutError::fileNotOpen();
    if (!FFile->isWritable())
        return 0;
    return clampToInt(qMax<qint64>(0, FFile->write(data)));
}

int TMFileStream::Position() const
{
    return FFile ? clampToInt(FFile->pos()) : 0;
}

void TMFileStream::SetPosition(int value)
{
    if (FFile && value >= 0)
        FFile->seek(value);
}

int TMFileStream::Size() const
{
    return FFile ? clampToInt(FFile->size()) : 0;
}

void TMFileStream::SetSize(int value)
{
    if (!FFile || value < 0 || !FFile->isWritable())
        return;
    const qint64 position = FFile->pos();
    if (FFile->resize(value) && position > value)
        FFile->seek(value);
}

// ---- The file system ----------------------------------------------------------------------------

bool TMFileStream::CopyFile(const QString &source, const QString &destination)
{
    if (source.isEmpty() || destination.isEmpty())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 ChunkSize = 64 * 1024;
    for (;;) {
        const QByteArray chunk = in.read(ChunkSize);
        if (chunk.isEmpty())
            break; // the end, or a read error (below)
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    if (in.error() != QFileDevice::NoError)
        out.cancelWriting();
    // After a cancel, commit drops the temporary file and answers false.
    return out.commit();
}

bool TMFileStream::DeleteFile(const QString &name)
{
    return !name.isEmpty() && !QFileInfo(name).isDir() && QFile::remove(name);
}

bool TMFileStream::RenameFile(const QString &oldName, const QString &newName)
{
    return !oldName.isEmpty() && !newName.isEmpty() && QFile::rename(oldName, newName);
}

bool TMFileStream::FileExists(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QFileInfo info(name);
    return info.exists() && !info.isDir();
}

bool TMFileStream::CreateDir(const QString &dir)
{
    return !dir.isEmpty() && QDir().mkdir(dir);
}

bool TMFileStream::DeleteDir(const QString &dir)
{
    return !dir.isEmpty() && QDir().rmdir(dir);
}

int TMFileStream::FileGetAttr(const QString &name)
{
    if (name.isEmpty())
        return -1;
    const QFileInfo info(name);
    if (!info.exists() && !info.isSymLink())
        return -1;
    return attributesOf(info);
}

int TMFileStream::FileSetAttr(const QString &name, int attributes)
{
    if (name.isEmpty())
        return ENOENT;
    const QByteArray path = QFile::encodeName(name);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return errno;
    mode_t mode = st.st_mode & 07777;
    if (attributes & faReadOnly)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    return ::chmod(path.constData(), mode) == 0 ? 0 : errno;
}

// ---- File search --------------------------------------------------------------------------------

QByteArray TMFileStream::SearchList(const QFileInfo &file, int excludeAttributes)
{
    const QString modified = DateEditDateTimeToHorolog(DateTimeFromQt(file.lastModified()));
    return TCacheList::EncodeString(toServer(modified)) + TCacheList::EncodeInt(file.isDir() ? 0 : file.size())
           + TCacheList::EncodeInt(attributesOf(file)) + TCacheList::EncodeString(toServer(file.fileName()))
           + TCacheList::EncodeInt(excludeAttributes);
}

QByteArray TMFileStream::FindFirst(const QString &path, int attributes)
{
    FindClose();
    Search search;
    search.excludeAttributes = ~attributes & (faHidden | faSysFile | faVolumeID | faDirectory);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    const QString mask = fileMaskForMatching(path.mid(slash + 1));
    if (!mask.isEmpty()) {
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            if ((attributesOf(entry) & search.excludeAttributes) == 0
                && WildcardMatch(entry.fileName(), mask, true))
                search.matches.append(entry);
        }
    }
    FSearch = std::move(search);
    return FindNext();
}

QByteArray TMFileStream::FindNext()
{
    if (!FSearch || FSearch->next >= FSearch->matches.size())
        return QByteArray();
    return SearchList(FSearch->matches.at(FSearch->next++), FSearch->excludeAttributes);
}

void TMFileStream::FindClose()
{
    FSearch.reset();
}
