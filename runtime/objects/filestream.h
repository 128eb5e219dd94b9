#pragma once
// TMFileStream: the client's local files for the server. One wrapper holds at most one open file
// and one file search, independently; it wraps no platform object.
//
// File names come from the server and are used exactly as given: opening the files the server's
// program names is the job. No path is ever built by joining server texts, except the folder of a
// search with the names found in it.
//
// Booleans answer "-1" and "0". Read and Write without an open file raise EInOutError (reported by
// the method guard); Open, CopyFile and the file-system methods never raise, they answer "0", -1 or
// the system's error code.

#include "runtime/objects/mcomponent.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class TMFileStream : public TMComponent {
    KORVEL_WRAPPER(TMFileStream, TMComponent)
public:
    // Open modes: the access in the low bits, sharing flags (0x10 to 0x40) added; 65535 creates.
    static constexpr int fmOpenRead = 0;
    static constexpr int fmOpenWrite = 1;
    static constexpr int fmOpenReadWrite = 2;
    static constexpr int fmCreate = 0xFFFF;
    // File attribute bits.
    static constexpr int faReadOnly = 0x01;
    static constexpr int faHidden = 0x02;
    static constexpr int faSysFile = 0x04;
    static constexpr int faVolumeID = 0x08;
    static constexpr int faDirectory = 0x10;
    static constexpr int faArchive = 0x20;
    static constexpr int faSymLink = 0x40;

    explicit TMFileStream(QObject *owner);
    ~TMFileStream() override;

    // Closes the current file, then opens this one; false (and no file open) on any error.
    bool Open(const QString &name, int mode);
    void Close();
    bool IsOpen() const { return FFile != nullptr; }
    // Up to count bytes from the current position (fewer at the end of the file).
    QByteArray Read(int count);
    // The number of bytes written (0 when the file is not open for writing).
    int Write(const QByteArray &data);
    // 0 without an open file; writing without one does nothing. Writing Size truncates or extends
    // the file (the position stays, within the new size).
    int Position() const;
    void SetPosition(int value);
    int Size() const;
    void SetSize(int value);

    // Copies through a temporary file beside the destination that replaces it only when complete:
    // a failure leaves the destination as it was, and copying a file onto itself changes nothing.
    static bool CopyFile(const QString &source, const QString &destination);
    static bool DeleteFile(const QString &name);
    // Never replaces an existing file.
    static bool RenameFile(const QString &oldName, const QString &newName);
    // True for a file, false for a directory or nothing.
    static bool FileExists(const QString &name);
    static bool CreateDir(const QString &dir);
    // An empty directory only.
    static bool DeleteDir(const QString &dir);
    // The attribute bits; -1 when the file cannot be examined.
    static int FileGetAttr(const QString &name);
    // Read-only is the one attribute a Linux file has to set: it clears every write permission, and
    // clearing it gives the owner write permission back. 0, or the system's error code.
    static int FileSetAttr(const QString &name, int attributes);

    // The first match of "folder/mask" ("?" one character, "*" any run, "*.*" every file) as a search
    // list; the empty text when nothing matches. Names are matched with letter case, as the file
    // system names them. Hidden files, directories and system files are found only when their bits
    // are in attributes; "." and ".." never.
    QByteArray FindFirst(const QString &path, int attributes);
    QByteArray FindNext();
    void FindClose();

    // $LIST(modified as horolog "days,seconds", size, attribute bits, name, exclusion bits).
    static QByteArray SearchList(const QFileInfo &file, int excludeAttributes);

private:
    struct Search {
        QList<QFileInfo> matches;
        qsizetype next = 0;
        int excludeAttributes = 0;
    };

    std::unique_ptr<QFile> FFile;
    std::optional<Search> FSearch;
};
