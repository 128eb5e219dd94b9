/*
 * Keeps a class definition in memory: it stamps the class name on records as they are added,
 * copies one class into another, and converts the form design between a byte buffer and numbered
 * methods. Everything that needs the server goes through connection(), which raises an error when
 * no connection is set. Two caches hold the server's version, and FindMethod fetches a method on
 * demand while the class is not marked Loaded. For the design, WriteDesignDefinition turns the
 * buffer into comment lines and hands them to SplitDesignDefinition, and JoinDesignDefinition
 * reverses this, so these three must agree on the part names and on the leading semicolon.
 */
#include "ide/classmodel/cacheclass.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"
#include "ide/classmodel/classloadrequests.h"

#include <QIODevice>

QByteArray MOREFTEMPLocal() { return QByteArrayLiteral("MOREFTEMP"); }
QByteArray MITEMINFOLocal() { return QByteArrayLiteral("MITEMINFO"); }
QByteArray TempStreamLocal() { return QByteArrayLiteral("TempStream"); }
QByteArray CacheConnectSavingLocal() { return QByteArrayLiteral("CacheConnectSaving"); }
QByteArray CacheConnectClosingLocal() { return QByteArrayLiteral("CacheConnectClosing"); }

QString LoadingClassMessage() { return QStringLiteral("Loading class '%s'..."); }
QString SavingClassMessage() { return QStringLiteral("Saving class '%s'..."); }

namespace {

const int UndoCapacity = 25;

} // namespace

TCacheClass::TCacheClass() : FUndo(std::make_unique<TClassUndo>(this, UndoCapacity))
{
    // SetDesignBytes seeks in this buffer, which works only on an open device, so it is opened
    // once here and stays open.
    Design.open(QIODevice::ReadWrite);
}

TCacheClass::~TCacheClass() = default;

// Connection is a QPointer, so it also turns null when the connection object is destroyed after
// being set; the check covers that case too.
TMConnect &TCacheClass::connection() const
{
    // Every caller works on the server; a class without a connection is a programming error of
    // its creator, reported as such instead of crashing.
    if (!Connection)
        throw ECacheObjectError(QStringLiteral("Class '%1' has no connection to the server").arg(FClassName));
    return *Connection;
}

// Only the storages are restamped; other members keep the class name they were given when added.
// OldName is left alone, so the name the server knows is still at hand after a rename.
void TCacheClass::SetClassName(const QString &name)
{
    FClassName = name;
    for (TStorageDefinition &storage : Storages)
        storage.ClassName = name;
}

void TCacheClass::SetDesignBytes(const QByteArray &bytes)
{
    // QBuffer::setData does nothing on an open buffer, so the bytes are replaced through buffer().
    // The seek follows because the old position may lie beyond the end of a shorter design.
    Design.buffer() = bytes;
    Design.seek(0);
}

// Loaded is not reset, so after clearing a loaded class FindMethod answers null for a missing
// method instead of asking the server.
void TCacheClass::ClearMembers()
{
    Properties.Clear();
    Methods.Clear();
    Queries.Clear();
    Parameters.Clear();
    Indices.Clear();
    ForeignKeys.Clear();
    Triggers.Clear();
    Projections.Clear();
    UDLTexts.Clear();
    Storages.Clear();
    SetDesignBytes(QByteArray());
    ClearResources();
    FUndo->Clear();
}

void CopyClassKeywords(const TCacheClass &source, TCacheClass &target)
{
    // The casts restrict the assignment to the keyword base; assigning whole TCacheClass objects
    // is deleted.
    static_cast<TClassKeywords &>(target) = static_cast<const TClassKeywords &>(source);
}

void TCacheClass::Assign(const TCacheClass &source)
{
    // Without this guard the loops below would append to the very lists they are walking.
    if (&source == this)
        return;
    // This also takes over Loaded, so copying from a loaded class stops FindMethod here from
    // fetching methods from the server.
    CopyClassKeywords(source, *this);
    Storages.Assign(source.Storages);
    // The copied storages carry the source's class name, so they are stamped again with this one.
    for (TStorageDefinition &storage : Storages)
        storage.ClassName = FClassName;
    for (const TCacheProperty &p : source.Properties)
        CopyPropertyRecord(p, *AddProperty(QString()));
    for (const TCacheMethod &m : source.Methods)
        CopyMethodRecord(m, *AddMethod(QString()));
    for (const TCacheParameter &p : source.Parameters)
        CopyParameterRecord(p, *AddParameter(QString()));
    for (const TCacheQuery &q : source.Queries)
        CopyQueryRecord(q, *AddQuery(QString()));
    SetDesignBytes(source.DesignBytes());
    ClearResources();
}

void TCacheClass::DoProgress(const QString &messageFormat, int percent)
{
    // Calling an empty std::function throws, so a class without a handler must be skipped. The
    // "%s" in the format is passed on unfilled, with the name beside it.
    if (OnProgress)
        OnProgress(this, messageFormat, FClassName, percent);
}

// For example "User.Order_1" gives "CClassUseraOrder1": the dot becomes "a" and the underscore is
// dropped. An empty class name gives plain "CClass".
QString TCacheClass::ObjectVarName() const
{
    // The name becomes part of command lines the server runs ("s CClass...=..."), and a class
    // name can come from a file. Blanks and dots become "a" as they always did, so the usual
    // names keep their local; then everything but ASCII letters and digits is dropped, so no
    // name can carry code into the command.
    QString name = QStringLiteral("CClass");
    for (const QChar ch : FClassName) {
        const char16_t c = ch.unicode();
        if (c == u' ' || c == u'.')
            name += QLatin1Char('a');
        else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            name += ch;
    }
    return name;
}

TCacheProperty *TCacheClass::AddProperty(const QString &name)
{
    return Properties.Add(TCacheProperty::New(name, FClassName));
}

TCacheMethod *TCacheClass::AddMethod(const QString &name)
{
    return Methods.Add(TCacheMethod::New(name, FClassName));
}

TCacheQuery *TCacheClass::AddQuery(const QString &name)
{
    return Queries.Add(TCacheQuery::New(name, FClassName));
}

TCacheParameter *TCacheClass::AddParameter(const QString &name)
{
    return Parameters.Add(TCacheParameter::New(name, FClassName));
}

TCacheIndex *TCacheClass::AddIndex(const QString &name)
{
    return Indices.Add(TCacheIndex::New(name, FClassName));
}

TForeignKey *TCacheClass::AddForeignKey(const QString &name)
{
    return ForeignKeys.Add(TForeignKey::New(name, FClassName));
}

TCacheTrigger *TCacheClass::AddTrigger(const QString &name)
{
    return Triggers.Add(TCacheTrigger::New(name, FClassName));
}

TCacheProjection *TCacheClass::AddProjection(const QString &name)
{
    return Projections.Add(TCacheProjection::New(name));
}

TCacheUDLTextDefinition *TCacheClass::AddUDLText(const QString &name)
{
    TCacheUDLTextDefinition text = TCacheUDLTextDefinition::New(name);
    // New takes only the text's name here, so the owning class is set by hand before the record
    // moves into the list.
    text.ClassName = FClassName;
    return UDLTexts.Add(std::move(text));
}

TStorageDefinition *TCacheClass::AddStorage(const QString &name)
{
    TStorageDefinition *storage = Storages.Add();
    storage->Name = name;
    storage->ClassName = FClassName;
    return storage;
}

// While the class is not loaded, each miss costs a server request, so probing for names that may
// not exist is not free. The second lookup is needed because the fetch reports only success, not
// the record.
TCacheMethod *TCacheClass::FindMethod(const QString &name)
{
    if (TCacheMethod *method = Methods.FindByName(name))
        return method;
    if (Loaded || name.isEmpty())
        return nullptr;
    if (!LoadMethodFromServer(name))
        return nullptr;
    return Methods.FindByName(name);
}

int TCacheClass::ServerMajorVersion()
{
    // A 5.0 server fills both caches, with 5 and 50. When the version is not recognised, the
    // default major is cached but the number stays 0, so ServerVersionNumber will still ask for
    // itself.
    if (MajorVersionCache == -1) {
        const TServerVersion version = ParseServerVersion(connection().Eval(serverVersionExpression()));
        MajorVersionCache = version.majorOrDefault();
        if (version.isKnown())
            VersionNumberCache = version.code();
    }
    return MajorVersionCache;
}

int TCacheClass::ServerVersionNumber()
{
    if (VersionNumberCache == 0) {
        const TServerVersion version = ParseServerVersion(connection().Eval(serverVersionExpression()));
        VersionNumberCache = version.code();
        if (MajorVersionCache == -1)
            MajorVersionCache = version.majorOrDefault();
    }
    return VersionNumberCache;
}

// A null stream still adds an entry, with empty data, so the returned position is valid either
// way. Sequential devices cannot seek and are read from where they stand.
int TCacheClass::AddResource(const QString &name, QIODevice *stream, int startPos, int endPos)
{
    QByteArray data;
    if (stream) {
        if (stream->isSequential()) {
            data = stream->readAll();
        } else {
            const qint64 position = stream->pos();
            stream->seek(0);
            data = stream->readAll();
            stream->seek(position);
        }
    }
    return AddResource(name, data, startPos, endPos);
}

int TCacheClass::AddResource(const QString &name, const QByteArray &data, int startPos, int endPos)
{
    Resources.append(TStreamItem{name, data, startPos, endPos});
    return int(Resources.size()) - 1;
}

// ---- The design text ----------------------------------------------------------------------------

namespace {

const QString DesignMethodName = QStringLiteral("DesignDefinition");
const int MaxDesignParts = 1000;    // continuation methods a reader looks for
const int RemovedDesignParts = 100; // continuation methods a writer removes first

QString designPartName(int part) { return DesignMethodName + QString::number(part); }

} // namespace

// Parts are read in number order until the first missing one, so a gap in the numbering ends the
// design. On a class that is not loaded, these lookups can fetch the parts from the server.
void TCacheClass::JoinDesignDefinition()
{
    if (!FindMethod(DesignMethodName))
        return;
    QByteArray design;
    auto take = [&design](const TCacheMethod &method) {
        for (const QString &line : method.Implementation) {
            const QString trimmed = TrimControlChars(line);
            // Only lines starting with a semicolon belong to the design; this drops the "#if 0",
            // "#endif" and " q" lines that the split adds.
            if (trimmed.startsWith(QLatin1Char(';'))) {
                design += toServer(trimmed.mid(1));
                design += "\r\n";
            }
        }
    };
    take(*FindMethod(DesignMethodName));
    for (int part = 1; part <= MaxDesignParts; ++part) {
        const TCacheMethod *method = FindMethod(designPartName(part));
        if (!method)
            break;
        take(*method);
    }
    SetDesignBytes(design);
    IsForm = true;
}

void TCacheClass::WriteDesignDefinition()
{
    // Old parts go first because AddMethod does not check for duplicates and lookups return the
    // first match, so a leftover part would hide its new version.
    for (int part = 1; part <= RemovedDesignParts; ++part)
        DeleteMethod(designPartName(part));

    QStringList lines = SplitTextLines(fromServer(DesignBytes()));
    if (lines.isEmpty())
        lines.append(DesignHeaderLine());
    else
        lines[0] = DesignHeaderLine();

    TCacheMethod *method = FindMethod(DesignMethodName);
    if (!method)
        method = AddMethod(DesignMethodName);
    method->Implementation.clear();
    // Cleared before the split, which copies FormalSpec to every continuation method.
    method->FormalSpec.clear();
    for (const QString &line : lines)
        method->Implementation.append(QStringLiteral(" ;") + line);
    SplitDesignDefinition(method, true);
}

void TCacheClass::SplitDesignDefinition(TCacheMethod *method, bool wrap)
{
    if (!method)
        return;
    qint64 whole = 0;
    // The extra 2 per line counts a line break; the loop below measures the same way.
    for (const QString &line : method->Implementation)
        whole += line.size() + 2;
    const QString ifLine = QStringLiteral("#if 0");
    const QString endifLine = QStringLiteral("#endif");
    if (whole <= DesignPartLimit) {
        if (wrap) {
            method->Implementation.prepend(ifLine);
            method->Implementation.append(endifLine);
        }
        return;
    }

    // The first part stays in the method itself; continuation methods are appended after it.
    const QString baseName = method->Name;
    const QString formalSpec = method->FormalSpec;
    // A copy is needed because the same method is emptied and then refilled as the first part.
    const QStringList lines = method->Implementation;
    method->Implementation.clear();

    TCacheMethod *part = method;
    int partNumber = 0;
    qint64 size = 0;
    bool open = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!open) {
            if (wrap)
                part->Implementation.append(ifLine);
            open = true;
        }
        part->Implementation.append(lines.at(i));
        size += lines.at(i).size() + 2;
        if (size > DesignPartLimit) {
            if (wrap)
                part->Implementation.append(endifLine);
            part->Implementation.append(QStringLiteral(" q"));
            open = false;
            size = 0;
            // No continuation is created when the closing line was the last one, which would leave
            // an empty method.
            if (i + 1 < lines.size()) {
                ++partNumber;
                part = AddMethod(baseName + QString::number(partNumber));
                part->FormalSpec = formalSpec;
                part->PublicList = QStringLiteral("MApplication");
            }
        }
    }
    // Parts closed inside the loop already have their "#endif"; only a last part still open needs
    // one.
    if (open && wrap)
        part->Implementation.append(endifLine);
}
