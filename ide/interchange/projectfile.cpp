// The binary project file: record codec, export from the server and import into it.

#include "ide/interchange/projectfile.h"
#include "ide/interchange/projectserver.h"

#include <algorithm>
#include <cstdint>
#include "core/errors.h"
#include "core/mconnect.h"
#include "core/servertext.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/cdlwriter.h"
#include "ide/classmodel/classservices.h"
#include "ide/interchange/cdlparser.h"

#include <QBuffer>
#include <QtEndian>

#include <cmath>

namespace {

// Exactly four bytes long; CheckProjectMagic reads a fixed count of 4 before comparing, so a
// longer or shorter mark would never match.
const QByteArray kMagic = QByteArrayLiteral("KRVP");

// Ends the read by throwing, so callers need no return after a failed check. The text goes through
// QLatin1String, so pass plain Latin-1 words.
[[noreturn]] void badRecord(const char *what)
{
    throw EDravexUserError(QStringLiteral("Invalid project file format: %1.").arg(QLatin1String(what)));
}

void writeAll(QIODevice *stream, const QByteArray &bytes)
{
    // A short write counts as a failure just as an error result does, because a record with
    // missing bytes would shift every field after it.
    if (stream->write(bytes) != bytes.size())
        throw EDravexUserError(QStringLiteral("Can't write the project file: %1").arg(stream->errorString()));
}

void writeInt(QIODevice *stream, qint32 value)
{
    char bytes[4];
    // The byte order is fixed here whatever the host uses: the value 258 is stored as 02 01 00 00.
    qToLittleEndian(value, bytes);
    writeAll(stream, QByteArray(bytes, 4));
}

QByteArray readExactly(QIODevice *stream, qint64 count, const char *what)
{
    // At the end of the stream read returns fewer bytes than asked for, so the size comparison
    // catches a truncated file and reports it under the caller's field name.
    const QByteArray bytes = stream->read(count);
    if (bytes.size() != count)
        badRecord(what);
    return bytes;
}

qint32 readInt(QIODevice *stream, const char *what)
{
    return qFromLittleEndian<qint32>(readExactly(stream, 4, what).constData());
}

// A length field followed by that many bytes. The length is checked against what is left of the
// stream before anything is allocated.
QByteArray readField(QIODevice *stream, const char *lengthWhat, const char *what)
{
    // Relies on bytesAvailable giving the whole remainder, as it does for a file or a buffer. With
    // 10 bytes left, a length of 10 is accepted, while 11 or -1 is refused under the length's own
    // name.
    const qint32 length = readInt(stream, lengthWhat);
    if (length < 0 || length > stream->bytesAvailable())
        badRecord(lengthWhat);
    // Zero is a legal length, also at the very end of the file, and consumes nothing beyond the
    // length field.
    return length == 0 ? QByteArray() : readExactly(stream, length, what);
}

bool selected(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// Total must be above zero; both transfers add one for the project record, which guarantees it.
// Rounding to nearest turns 2 of 3 into 67, where integer division would give 66.
int percent(int done, int total) { return int(std::lround(double(done) / double(total) * 100.0)); }

// The reference of a project's subtree as the body of a string literal: the project name is a
// literal inside the reference, and the whole reference a literal inside the request.
QByteArray referenceLiteral(const QByteArray &global, const QString &subscript)
{
    // Two levels of quoting, so for a project Demo the result is ^KRVProject(""Demo""). The caller
    // supplies the outer quotes; using this text directly as a reference in a command would not
    // work.
    return doubleQuotes(global + "(\"" + projectserver::quoted(subscript) + "\")");
}

// Deletes a temporary BLOB when the scope ends, whatever happened.
class TempBlob {
public:
    // Takes over the BLOB id but not the connection, which must outlive this object.
    TempBlob(TMConnect *connection, int id) : FConnection(connection), FId(id) {}
    ~TempBlob()
    {
        // The id is 0 once remove() has run, so the normal path does not delete twice.
        if (FId > 0) {
            // An exception leaving a destructor would terminate the program, so a failed delete is
            // swallowed here. Code that needs to hear of it calls remove() instead.
            try {
                FConnection->DeleteBlob(FId);
            } catch (...) {
                // The failure that brought us here is the one to report.
            }
        }
    }
    int id() const { return FId; }
    void remove()
    {
        // The id is cleared before the request. If DeleteBlob throws, the error reaches the caller
        // and the destructor does not try the same BLOB again.
        const int id = FId;
        FId = 0;
        FConnection->DeleteBlob(id);
    }

private:
    TMConnect *FConnection;
    int FId;
};

int createTempBlob(TMConnect *connection)
{
    // Throws unless the id is positive, which is also what the TempBlob destructor takes as a live
    // BLOB.
    const int id = connection->CreateBlob(eximBlobKind());
    if (id <= 0)
        throw EDravexUserError(QStringLiteral("Can't create a temporary BLOB on the server."));
    return id;
}

} // namespace

void WriteDpfMagic(QIODevice *stream)
{
    writeAll(stream, kMagic);
}

void WriteProjectRecord(QIODevice *stream, quint8 kind, const QByteArray &data, const QString &value,
                        const QString &name)
{
    // Both texts are converted before anything is written because the length fields count encoded
    // bytes, not characters.
    const QByteArray nameBytes = toServer(name);
    const QByteArray valueBytes = toServer(value);
    // Checked ahead of the first write, so an item over the 32-bit limit leaves the stream
    // untouched.
    if (data.size() > INT32_MAX)
        throw EDravexUserError(QStringLiteral("The item '%1' is too large for a project file.").arg(name));
    // ReadProjectRecord takes the fields in this same order: kind, name, value, data. A record
    // with a 3-byte name, no value and 10 bytes of data takes 1+4+3+4+4+10 = 26 bytes.
    writeAll(stream, QByteArray(1, char(kind)));
    writeInt(stream, qint32(nameBytes.size()));
    writeAll(stream, nameBytes);
    writeInt(stream, qint32(valueBytes.size()));
    if (!valueBytes.isEmpty())
        writeAll(stream, valueBytes);
    writeInt(stream, qint32(data.size()));
    if (!data.isEmpty())
        writeAll(stream, data);
}

void CheckProjectMagic(QIODevice *stream)
{
    // An empty or very short file yields fewer than 4 bytes and fails the same comparison. On
    // success the stream stands at the first record.
    if (stream->read(4) != kMagic)
        throw EDravexUserError(QStringLiteral("Invalid project file format"));
}

void ReadProjectRecord(QIODevice *stream, TFileItem &item)
{
    // readExactly has already ensured one byte, so at(0) is valid. The kind is not checked here:
    // an unknown one is kept in the list, and the row lists and the import pass over it.
    item.Kind = quint8(readExactly(stream, 1, "record kind missing").at(0));
    item.Name = fromServer(readField(stream, "bad name length", "name cut short"));
    item.Value = fromServer(readField(stream, "bad value length", "value cut short"));
    item.Data = readField(stream, "bad data length", "data cut short");
}

void TProjectFileReader::ReadProjectFile(QIODevice *stream)
{
    // Clearing before the magic check means a rejected file leaves the reader empty rather than
    // still showing the previous project.
    FRecords.clear();
    CheckProjectMagic(stream);
    // Records gather in a local list and reach FRecords only after the last one has been read, so
    // an error halfway through drops them all.
    std::vector<TFileItem> records;
    // A file holding just the magic is accepted and gives no records; ImportProjectDpf refuses it
    // later.
    while (!stream->atEnd() && stream->bytesAvailable() > 0) {
        TFileItem item;
        ReadProjectRecord(stream, item);
        records.push_back(std::move(item));
    }
    FRecords = std::move(records);
}

QString TProjectFileReader::ProjectName() const
{
    // Goes by position, not by kind; the import is where the first record must really be a project
    // record.
    return FRecords.empty() ? QString() : FRecords.front().Name;
}

QList<TProjectListRow> TProjectFileReader::ClassRows() const
{
    QList<TProjectListRow> rows;
    for (const TFileItem &r : FRecords) {
        if (r.Kind == pkClass || r.Kind == 1 || r.Kind == 2)
            rows.append({r.Name, r.Value, true});
    }
    return rows;
}

QList<TProjectListRow> TProjectFileReader::PictureRows() const
{
    QList<TProjectListRow> rows;
    for (const TFileItem &r : FRecords) {
        if (r.Kind == pkPicture)
            rows.append({r.Name, r.Value, true});
    }
    return rows;
}

void ExportProjectDpf(QIODevice *stream, TMConnect *connection, const QString &projectName,
                      const QStringList &pictures, const QStringList &classes, IClassEditorServices *classCache,
                      const TProjectTransferHooks &hooks)
{
    // The extra one is the project record. With 2 classes and 1 picture the total is 4, and
    // progress runs 25, 50, 75, 100.
    const int total = int(classes.size() + pictures.size()) + 1;
    int done = 0;
    auto step = [&] {
        ++done;
        if (hooks.Progress)
            hooks.Progress(percent(done, total));
    };
    if (hooks.Progress)
        hooks.Progress(0);

    WriteDpfMagic(stream);

    {
        // From here until remove() any exception still deletes the BLOB on the server through the
        // destructor.
        TempBlob blob(connection, createTempBlob(connection));
        // The server writes the subtree into the BLOB and answers with a status only; the bytes
        // are fetched separately below. For BLOB 7 and project Demo the argument list is
        // (7,"^KRVProject(""Demo"")").
        const QByteArray answer = connection->Eval("$$ExportToBLOB^%ZGLEXIM(" + QByteArray::number(blob.id()) + ",\""
                                                   + referenceLiteral("^KRVProject", projectName) + "\")");
        qint64 result = 0;
        // Success is an integer of at least 1; zero, a negative number or any other text ends the
        // export.
        if (!projectserver::isInteger(answer, &result) || result < 1)
            throw EDravexUserError(QStringLiteral("Error while exporting class!"));
        QBuffer data;
        data.open(QIODevice::ReadWrite);
        if (connection->ReadBlobPlain(blob.id(), &data) < 0)
            throw EDravexUserError(QStringLiteral("Error while exporting class!"));
        // Must be the first record: ProjectName takes its name from there and ImportProjectDpf
        // rejects a file that starts with another kind.
        WriteProjectRecord(stream, pkProject, data.data(), QString(), projectName);
        // Deleted explicitly once the bytes are in the file, so that a failing delete is reported
        // instead of being swallowed by the destructor.
        blob.remove();
        step();
    }

    for (const QString &line : classes) {
        // Only the first "=" separates, so a description may contain more of them: "Demo.Main=a=b"
        // gives class Demo.Main with description "a=b".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString className = eq < 0 ? line : line.left(eq);
        const QString description = eq < 0 ? QString() : line.mid(eq + 1);
        // Without a cache no class can be found, and the file then carries just the project and
        // its pictures.
        TCacheClass *cls = classCache ? classCache->FindClass(className) : nullptr;
        if (cls) {
            // The pointer is not looked up again after loading, so OpenServerClass has to fill
            // this same object for WriteCDL to see the full class.
            if (!cls->Loaded)
                classCache->OpenServerClass(className, false);
            QStringList lines;
            WriteCDL(*cls, lines);
            QString text;
            for (const QString &l : std::as_const(lines))
                text += l + QStringLiteral("\r\n");
            WriteProjectRecord(stream, pkClass, toServer(text), description, className);
        }
        // Outside the condition, so a skipped class also advances and progress still reaches 100.
        step();
    }

    for (const QString &picture : pictures) {
        QBuffer bytes;
        bytes.open(QIODevice::ReadWrite);
        // The record needs only the picture's name; whether it is an image or an icon is kept in
        // the project's own subtree.
        TKorvelProject::ReadNamedBlob(connection, TKorvelProject::PictureBlobName(projectName, picture), &bytes);
        WriteProjectRecord(stream, pkPicture, bytes.data(), QString(), picture);
        step();
    }

    if (hooks.Status)
        hooks.Status(QStringLiteral("Project was exported successfully!"));
}

void TProjectFileReader::ImportProjectDpf(TMConnect *connection, bool classMode, const QStringList &selectedClasses,
                                          const QStringList &selectedPictures, const TProjectTransferHooks &hooks)
{
    // Later loops start at index 1 and rely on this check that index 0 is the project record.
    if (FRecords.empty() || FRecords.front().Kind != pkProject)
        throw EDravexUserError(QStringLiteral("The project file holds no project record."));
    const TFileItem &projectRecord = FRecords.front();
    const QString projectName = projectRecord.Name;
    if (projectName.isEmpty())
        throw EDravexUserError(QStringLiteral("The project file holds no project name."));

    int selectedClassCount = 0;
    int selectedPictureCount = 0;
    for (size_t i = 1; i < FRecords.size(); ++i) {
        if (FRecords[i].Kind == pkClass && selected(selectedClasses, FRecords[i].Name))
            ++selectedClassCount;
        if (FRecords[i].Kind == pkPicture && selected(selectedPictures, FRecords[i].Name))
            ++selectedPictureCount;
    }
    // Counts just the selected items, plus one for the project record.
    const int total = selectedClassCount + selectedPictureCount + 1;
    int done = 0;
    auto step = [&] {
        ++done;
        // The picture loop takes a step for unselected pictures too, so done can pass total. With
        // 1 of 3 pictures and 1 class selected, total is 3 but 5 steps are taken; the cap holds
        // the display at 100.
        if (hooks.Progress)
            hooks.Progress(std::min(100, percent(done, total)));
    };

    {
        // The file's subtree is restored into a scratch node first; the stored project is
        // replaced only once that has worked, so a bad record leaves it as it was.
        TempBlob blob(connection, createTempBlob(connection));
        QBuffer data;
        data.setData(projectRecord.Data);
        data.open(QIODevice::ReadOnly);
        if (connection->WriteBlob(blob.id(), &data) < 0)
            throw EDravexUserError(QStringLiteral("Error while importing class!"));
        // The job number keeps imports from different server jobs in separate scratch nodes; the
        // project name serves when no job is known.
        const QString scratchKey = connection->Job().isEmpty() ? projectName : fromServer(connection->Job());
        const QByteArray scratch = "^CacheTempKRVImport(\"" + projectserver::quoted(scratchKey) + "\")";
        // Leftovers under the same key would otherwise be merged into the project along with the
        // restored nodes.
        connection->KillLocal(scratch);
        const QByteArray answer = connection->Eval("$$ImportFromBLOB^%ZGLEXIM(" + QByteArray::number(blob.id()) + ",\""
                                                   + referenceLiteral("^CacheTempKRVImport", scratchKey) + "\")");
        qint64 result = 0;
        // Nothing has touched the stored project yet, so clearing the scratch node is all the
        // undoing needed.
        if (!projectserver::isInteger(answer, &result) || result < 1) {
            connection->KillLocal(scratch);
            throw EDravexUserError(QStringLiteral("Error while importing class!"));
        }
        const QByteArray target = TKorvelProject::nodeReference(projectName);
        // The kill comes first because a merge keeps target nodes that the source lacks, and old
        // entries would survive. All three commands travel in one request, so the client cannot
        // drop out between the kill and the merge.
        connection->Execute("k " + target + " m " + target + '=' + scratch + " k " + scratch);
        blob.remove();
        step();
    }

    // Pictures go in before the project is loaded: LoadFromGlobal fills the picture streams from
    // these BLOBs and SaveToGlobal writes them back, so a later write here would let old content
    // be loaded and saved again.
    for (size_t i = 1; i < FRecords.size(); ++i) {
        const TFileItem &r = FRecords[i];
        if (r.Kind != pkPicture)
            continue;
        if (selected(selectedPictures, r.Name)) {
            QBuffer bytes;
            bytes.setData(r.Data);
            bytes.open(QIODevice::ReadOnly);
            TKorvelProject::WriteNamedBlob(connection, TKorvelProject::PictureBlobName(projectName, r.Name), &bytes);
        }
        step();
    }

    // Created only after the merge, so that loading sees the restored nodes. The same object is
    // handed to each ClassHandler call and saved at the end.
    TKorvelProject project(projectName, classMode, connection);
    project.LoadProject();

    const int version = connection->ServerVersion();
    for (size_t i = 1; i < FRecords.size(); ++i) {
        const TFileItem &r = FRecords[i];
        if (r.Kind != pkClass || !selected(selectedClasses, r.Name))
            continue;
        if (hooks.Log)
            hooks.Log(QStringLiteral("Importing class '%1'...").arg(r.Name));
        // The guard is per class, so one unreadable text does not stop the classes after it.
        try {
            TCDLParser parser(r.Data, version);
            parser.ParseCDL();
            std::vector<std::unique_ptr<TCacheClass>> parsed = parser.TakeClasses();
            // A record is taken only when its text holds exactly one class; otherwise only the
            // progress moves on.
            if (parsed.size() == 1) {
                std::unique_ptr<TCacheClass> cls = std::move(parsed.front());
                cls->Connection = connection;
                if (hooks.ClassHandler) {
                    // Ownership passes to the handler, and cls is empty afterwards.
                    hooks.ClassHandler(std::move(cls), project, pkClass);
                } else {
                    cls->Loaded = true;
                    cls->Modified = true;
                    // The save stands on the left of the && so that it runs even when no
                    // ReportError hook is set; only the message depends on the hook.
                    if (!cls->SaveClassToServer() && hooks.ReportError)
                        hooks.ReportError(QStringLiteral("Error while saving class!"));
                }
            }
        } catch (const EMConnectError &) {
            // Handlers are tried in order, so this one stands first: a connection error ends the
            // import instead of being reported as a bad class text.
            throw;
        } catch (const KorvelError &error) {
            // A class text that does not parse is reported and the import goes on.
            if (hooks.ReportError)
                hooks.ReportError(error.message());
        }
        // Reached after a reported error as well, so a failed class still counts as done.
        step();
    }

    // Comes after the class loop because a handler receives the project by reference, and what it
    // changes there has to be part of this save.
    project.SaveProject(true);
}
