// TKorvelProject: construction, lookups, the header check, the load/save frame with its events
// and the overwrite question, existence and deletion, and the named BLOBs of pictures.

#include "ide/interchange/project.h"

#include "core/blobbytes.h"
#include "ide/interchange/projectserver.h"

#include <climits>
#include "core/cachelist.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"

void TImageItem::Assign(const TImageItem &source)
{
    Name = source.Name;
    setBytes(source.Stream.data());
}

void TImageItem::setBytes(const QByteArray &bytes)
{
    // QBuffer ignores setData while it is open, so the stream is closed first; reopening puts the
    // position back at the start.
    Stream.close();
    Stream.setData(bytes);
    Stream.open(QIODevice::ReadWrite);
}

TKorvelProject::TKorvelProject(const QString &name, bool classMode, TMConnect *connection)
    : Name(name), SavedName(name), FClassMode(classMode), FConnection(connection)
{
}

TKorvelProject::~TKorvelProject()
{
    // Runs before any member is destroyed, so the handler may still read the project it is given.
    if (OnClose)
        OnClose(this, Name);
}

int TKorvelProject::IndexOfStringTable(const QString &locale) const
{
    return StringTables.IndexOf(locale, [](const TStringTableItem &t) { return t.Locale; });
}

QString TKorvelProject::AutoVariable(const QString &formClass) const
{
    for (const QString &line : AutoList) {
        // Only the first "=" splits the line, so "TMain=a=b" answers "a=b" for TMain. A line
        // without "=" is passed over.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq) == formClass)
            return line.mid(eq + 1);
    }
    return QString();
}

int TKorvelProject::ServerVersion()
{
    return FConnection->ServerVersion();
}

QByteArray TKorvelProject::headerValue(const QString &name)
{
    return TCacheList::EncodeString("KRVP") + TCacheList::EncodeString(toServer(name));
}

QByteArray TKorvelProject::nodeReference(const QString &name, const QStringList &subscripts)
{
    // The name A"b with the subscript Images gives ^KRVProject("A""b","Images").
    QByteArray ref = "^KRVProject(\"" + projectserver::quoted(name) + '"';
    for (const QString &s : subscripts)
        ref += ",\"" + projectserver::quoted(s) + '"';
    return ref + ')';
}

void TKorvelProject::CheckHeader()
{
    // $g answers an empty string for a missing node, so a project that does not exist is refused
    // with the same error as a malformed header.
    const QByteArray answer = FConnection->Eval("$g(" + nodeReference(Name) + ",\"\")");
    const TCacheList header(answer);
    if (answer.isEmpty() || header.Count() != 2 || header.GetPiece(1) != "KRVP"
        || header.GetPiece(2) != toServer(Name))
        throw EDravexUserError(QStringLiteral("Invalid format of project global."));
}

void TKorvelProject::LoadProject()
{
    if (OnBeforeLoad) {
        bool allow = true;
        OnBeforeLoad(this, Name, allow);
        if (!allow)
            return;
    }
    // The header is checked in both modes, because class mode keeps the same node layout.
    CheckHeader();
    if (FClassMode)
        LoadFromClass();
    else
        LoadFromGlobal();
    if (OnAfterLoad)
        OnAfterLoad(this, Name);
    // Cleared after OnAfterLoad, so a handler that sets the flag does not leave a freshly loaded
    // project marked as modified.
    Modified = false;
}

void TKorvelProject::SaveProject(bool force)
{
    if (OnBeforeSave) {
        bool allow = true;
        OnBeforeSave(this, Name, allow);
        if (!allow)
            return;
    }
    // The question comes up only when Name differs from SavedName; with equal names the server is
    // not even asked. An answer other than Yes leaves quietly, with Modified and SavedName as they
    // were.
    if (!force && Name != SavedName && ProjectExists(Name)) {
        if (MessageDlgCentered(QStringLiteral("Project '") + Name + QStringLiteral("' already exists. Overwrite?"),
                               mtConfirmation, mbYesNo)
            != mrYes)
            return;
    }
    if (FClassMode)
        SaveToClass();
    else
        SaveToGlobal();
    Modified = false;
    if (OnAfterSave)
        OnAfterSave(this, Name);
    // Changed last: SaveToClass still needs the former name for OldName, OnAfterSave can compare
    // the two, and a save that throws keeps it.
    SavedName = Name;
}

void TKorvelProject::SaveProjectAs(const QString &newName)
{
    Name = newName;
    SavedName = newName;
    SaveProject(false);
}

bool TKorvelProject::ProjectExists(const QString &name)
{
    return ProjectExists(FConnection, name, FClassMode);
}

bool TKorvelProject::ProjectExists(TMConnect *connection, const QString &name, bool classMode)
{
    const QByteArray q = projectserver::quoted(name);
    // $d answers 1, 10 or 11 for a node with a value, descendants or both; the comparison with 0
    // turns each of these into 1.
    const QByteArray answer = classMode
                                  ? connection->Eval("##class(%KRVProject).CheckExistsProject(\"" + q + "\")")
                                  : connection->Eval("$d(^KRVProject(\"" + q + "\"))>0");
    return answer == "1";
}

void TKorvelProject::DeleteProject(TMConnect *connection, const QString &name, bool classMode)
{
    const QByteArray q = projectserver::quoted(name);
    if (classMode) {
        connection->Execute("d ##class(%KRVProject).Delete(\"" + q + "\")");
        return;
    }
    // The BLOBs go first, since their names are built from the picture keys under the project node
    // and could not be worked out once it is killed.
    for (const char *group : {"Images", "Icons"}) {
        QByteArray key;
        for (;;) {
            // $o steps to the key after the given one: the empty key yields the first picture, and
            // an empty answer ends the group.
            key = connection->Eval("$o(^KRVProject(\"" + q + "\",\"" + group + "\",\"" + doubleQuotes(key) + "\"))");
            if (key.isEmpty())
                break;
            if (const int id = NamedBlobId(connection, PictureBlobName(name, fromServer(key))))
                connection->DeleteBlob(id);
        }
    }
    connection->Execute("k ^KRVProject(\"" + q + "\")");
}

int TKorvelProject::NamedBlobId(TMConnect *connection, const QString &blobName)
{
    return ::NamedBlobId(*connection, blobName);
}

void TKorvelProject::ReadNamedBlob(TMConnect *connection, const QString &blobName, QBuffer *stream)
{
    const int id = NamedBlobId(connection, blobName);
    if (id == 0)
        return;
    if (connection->ReadBlob(id, stream) < 0)
        throw EDravexUserError(QStringLiteral("The picture '%1' is locked by another process.").arg(blobName));
}

void TKorvelProject::WriteNamedBlob(TMConnect *connection, const QString &blobName, QIODevice *stream)
{
    int id = NamedBlobId(connection, blobName);
    // 0 means there is no BLOB of that name and leads to creation; a result still not positive
    // ends the write before any byte is sent.
    if (id == 0)
        id = connection->CreateBlob(toServer(blobName));
    if (id <= 0)
        throw EDravexUserError(QStringLiteral("Can't create the picture '%1' on the server.").arg(blobName));
    // A picture that silently stayed behind would be lost with the next load.
    if (connection->WriteBlob(id, stream) < 0)
        throw EDravexUserError(QStringLiteral("The picture '%1' is locked by another process.").arg(blobName));
}
