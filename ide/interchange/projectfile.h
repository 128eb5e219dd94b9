#pragma once
// The binary project file (".dpf"): the 4-byte magic "KRVP", then typed records up to the end of
// the file. All integers are 32-bit signed little-endian.
//
//   kind (1 byte) | name length N | name | value length V | value | data length D | data
//
// Kinds: 0 the project record (its stored subtree as the server's global export routine wrote
// it), 1 and 2 class records of older files (listed, never imported), 3 a picture, 4 a class as
// CDL text. The reader refuses a negative length or one that runs past the end of the file
// before it allocates anything, so a damaged file gives a clear error instead of a crash.

#include "ide/interchange/project.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TMConnect;
class TCacheClass;
class IClassEditorServices;

struct TFileItem {
    quint8 Kind = 0;
    QString Name;
    QString Value;
    QByteArray Data;
};

inline constexpr quint8 pkProject = 0;
inline constexpr quint8 pkPicture = 3;
inline constexpr quint8 pkClass = 4;

void WriteDpfMagic(QIODevice *stream);
// One record; data is written whole.
void WriteProjectRecord(QIODevice *stream, quint8 kind, const QByteArray &data, const QString &value,
                        const QString &name);
// Raises EDravexUserError "Invalid project file format" unless the next 4 bytes are "KRVP".
void CheckProjectMagic(QIODevice *stream);
// Reads one record from the stream's position. A record cut short, or with a negative or
// oversized length, raises EDravexUserError naming the field.
void ReadProjectRecord(QIODevice *stream, TFileItem &item);

// One row of a selection list: caption and second column.
struct TProjectListRow {
    QString Caption;
    QString Value;
    bool Checked = true;
};

// What the export and import report on the way (all optional).
struct TProjectTransferHooks {
    std::function<void(int percent)> Progress;
    std::function<void(const QString &line)> Log;
    std::function<void(const QString &text)> Status;
    std::function<void(const QString &message)> ReportError;
    // Takes over a class read from the file (kind 4 for binary files, 5 for XML documents);
    // without it the class is saved to the server directly.
    std::function<void(std::unique_ptr<TCacheClass> cls, TKorvelProject &project, int kind)> ClassHandler;
    // Called after a routine or include, a CSP page or a global was imported from an XML document.
    std::function<void(const QString &name)> RoutineHandler;
    std::function<void(const QString &name)> CSPHandler;
    std::function<void(const QString &name)> GlobalHandler;
};

// Writes a whole file for the stored project. classes: lines "class=description" in selection
// order; pictures: names. Classes come from the editor's cache (loaded first when needed); a
// class the cache does not know is skipped.
void ExportProjectDpf(QIODevice *stream, TMConnect *connection, const QString &projectName,
                      const QStringList &pictures, const QStringList &classes, IClassEditorServices *classCache,
                      const TProjectTransferHooks &hooks = {});

class TProjectFileReader {
public:
    // Frees what was read before, checks the magic, then reads records to the end of the
    // stream. On an error nothing read so far is kept.
    void ReadProjectFile(QIODevice *stream);
    const std::vector<TFileItem> &Records() const { return FRecords; }
    void Clear() { FRecords.clear(); }

    // The project name of the summary page: the first record's name ("" without records).
    QString ProjectName() const;
    // Kinds 4, 1 and 2 as class rows; kind 3 as picture rows.
    QList<TProjectListRow> ClassRows() const;
    QList<TProjectListRow> PictureRows() const;

    // Imports the project record, the selected pictures and the selected classes (names compared
    // without regard to case) into the server, then loads and saves the project (with Force)
    // in the given storage mode. The project's stored nodes are replaced only once the server
    // has restored the new ones, so a failed import leaves the old project whole.
    void ImportProjectDpf(TMConnect *connection, bool classMode, const QStringList &selectedClasses,
                          const QStringList &selectedPictures, const TProjectTransferHooks &hooks = {});

private:
    std::vector<TFileItem> FRecords;
};

// The temporary BLOB kind under which the project record crosses.
inline QByteArray eximBlobKind() { return QByteArrayLiteral("EXIMBLOB"); }
