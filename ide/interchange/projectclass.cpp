// Class-mode storage of a project: the client drives one object of the server's project class,
// held in the server variable ProjectTempOref for the length of one load or save. Pictures cross
// as server streams in pieces of at most StreamPieceSize bytes.

#include "ide/interchange/project.h"
#include "ide/interchange/projectserver.h"

#include "core/cachelist.h"
#include "core/classnames.h"
#include "core/mconnect.h"
#include "core/servertext.h"

namespace {

using projectserver::quoted;

// Kills the server variable that held the project object, also when the load or save failed
// half-way, so that the next one starts from a clean slate.
class TempObjectGuard {
public:
    explicit TempObjectGuard(TMConnect *connection) : FConnection(connection) {}
    // Swallows its own errors, because the destructor may run while another exception is on its
    // way, and a second one leaving it would end the program.
    ~TempObjectGuard()
    {
        if (FArmed) {
            try {
                FConnection->KillLocal(TKorvelProject::projectTempVariable());
            } catch (...) {
                // The original failure is what the caller must see.
            }
        }
    }
    void release() { FArmed = false; }

private:
    TMConnect *FConnection;
    bool FArmed = true;
};

// A $LIST of two-element string $LISTs.
QByteArray pairList(const QList<std::pair<QString, QString>> &pairs)
{
    QByteArray list;
    // Encoding the two joined elements once more makes each pair a single element of the outer
    // list: two forms give a list of two, not four.
    for (const auto &[a, b] : pairs)
        list += TCacheList::EncodeString(TCacheList::EncodeString(toServer(a)) + TCacheList::EncodeString(toServer(b)));
    return list;
}

// A $LIST of names, each typed by the element rule (a name that reads as a number is a number).
QByteArray nameList(const QStringList &names)
{
    QByteArray list;
    for (const QString &n : names)
        list += TCacheList::encodeText(toServer(n));
    return list;
}

QList<std::pair<QString, QString>> readPairs(const QByteArray &answer)
{
    QList<std::pair<QString, QString>> pairs;
    const TCacheList outer(answer);
    for (int i = 1; i <= outer.Count(); ++i) {
        const TCacheList inner(outer.GetPiece(i));
        pairs.append({fromServer(inner.GetPiece(1)), fromServer(inner.GetPiece(2))});
    }
    return pairs;
}

QStringList readNames(const QByteArray &answer)
{
    QStringList names;
    const TCacheList list(answer);
    for (int i = 1; i <= list.Count(); ++i)
        names << fromServer(list.GetPiece(i));
    return names;
}

} // namespace

QByteArray TKorvelProject::serverClassName()
{
    return toServer(ClassNameForServer(QStringLiteral("%KRVProject"), FConnection->ServerVersion()));
}

void TKorvelProject::WriteServerStream(const QByteArray &streamReference, const QByteArray &bytes)
{
    // Pieces are cut from the raw bytes and only then quote-doubled, so a doubled pair is never
    // split between two commands and the limit applies to the picture's own bytes. A picture of
    // 40000 bytes goes as 15360, 15360 and 9280; an empty one sends nothing.
    for (qsizetype at = 0; at < bytes.size(); at += StreamPieceSize) {
        FConnection->Execute("d " + streamReference + ".Write(\"" + doubleQuotes(bytes.mid(at, StreamPieceSize)) + "\")");
        // The position is set to the end after each piece so that the next one is appended.
        FConnection->Execute("d " + streamReference + ".MoveToEnd()");
    }
}

QByteArray TKorvelProject::ReadServerStream(const QByteArray &streamReference)
{
    QByteArray content;
    FConnection->Execute("d " + streamReference + ".Rewind()");
    FConnection->Execute(QByteArrayLiteral("n bufSize"));
    while (FConnection->Eval(streamReference + ".AtEnd") != "1") {
        // Read takes bufSize by reference: it goes in as the largest count wanted and comes back
        // as the count delivered, so it must be set anew each round.
        FConnection->Execute("s bufSize=" + QByteArray::number(StreamPieceSize));
        const QByteArray piece = FConnection->Eval(streamReference + ".Read(.bufSize)");
        const qint32 count = projectserver::toInt32(FConnection->Eval(QByteArrayLiteral("bufSize")), 0);
        // A stream that hands out nothing yet never reports its end would keep us here forever.
        if (count <= 0)
            break;
        content += piece.left(count);
    }
    FConnection->Execute(QByteArrayLiteral("k bufSize"));
    return content;
}

void TKorvelProject::LoadFromClass()
{
    TMConnect *c = FConnection;
    const QByteArray v = projectTempVariable();
    // Armed before the object exists, so a failure in %New, Load or a later step still kills the
    // variable.
    TempObjectGuard guard(c);
    c->Execute("s " + v + "=##class(" + serverClassName() + ").%New(\"" + quoted(Name) + "\")");
    c->Execute("d " + v + ".Load()");

    auto prop = [&](const char *name) { return fromServer(c->Eval(v + '.' + name)); };
    Name = prop("Name");
    Title = prop("Title");
    HelpFile = prop("HelpFile");
    Icon = prop("Icon");
    Locale = prop("Locale");
    MainForm = prop("MainForm");
    LogoImage = prop("LogoImage");
    LogoTime = projectserver::toInt32(c->Eval(v + ".LogoTime"), 0);
    // An answer other than "0", an empty one included, counts as true.
    SingleInstance = c->Eval(v + ".SingleInstance") != "0";
    PrePostRoutine = prop("PrePostRoutine");
    HookRoutine = prop("HookRoutine");

    Forms.Clear();
    // AddForm reuses an item of the same name, so a class listed twice becomes one form with the
    // folder read last.
    for (const auto &[name, folder] : readPairs(c->Eval(v + ".GetClassesList()")))
        AddForm(name).Folder = folder;
    Routines.Clear();
    for (const QString &name : readNames(c->Eval(v + ".GetRoutinesList()")))
        AddRoutine(name);
    Includes.Clear();
    for (const QString &name : readNames(c->Eval(v + ".GetIncludesList()")))
        AddInclude(name);
    Globals.Clear();
    for (const QString &name : readNames(c->Eval(v + ".GetGlobalsList()")))
        AddGlobal(name);
    CSPPages.Clear();
    for (const auto &[url, folder] : readPairs(c->Eval(v + ".GetCSPList()")))
        AddCSP(url).Folder = folder;
    AutoList.clear();
    for (const auto &[cls, variable] : readPairs(c->Eval(v + ".GetAutoList()")))
        AutoList << cls + QLatin1Char('=') + variable;

    // Images and icons are read the same way. The walk's position lives in the server variable
    // key; the client's copy only supplies the item name and the end test, which is an empty key.
    for (auto [property, items] : {std::pair{QByteArrayLiteral("Images"), &Images}, std::pair{QByteArrayLiteral("Icons"), &Icons}}) {
        items->Clear();
        c->Execute(QByteArrayLiteral("n key,stream"));
        c->Execute(QByteArrayLiteral("s key=\"\""));
        c->Execute("s key=" + v + '.' + property + ".Next(key)");
        for (QByteArray key = c->Eval("key"); !key.isEmpty(); key = c->Eval("key")) {
            TImageItem &item = items->AddNamed(fromServer(key));
            // The stream must sit in a server variable, because ReadServerStream addresses it by
            // that reference in several requests.
            c->Execute("s stream=" + v + '.' + property + ".GetAt(key)");
            item.setBytes(ReadServerStream(QByteArrayLiteral("stream")));
            c->Execute("s key=" + v + '.' + property + ".Next(key)");
        }
    }

    StringTables.Clear();
    c->Execute(QByteArrayLiteral("s key=\"\""));
    c->Execute("s key=" + v + ".StringTables.Next(key)");
    for (QByteArray key = c->Eval("key"); !key.isEmpty(); key = c->Eval("key")) {
        // Added without a name lookup: AddNamed needs a Name field, which TStringTableItem does
        // not have.
        TStringTableItem &table = StringTables.Add();
        table.Locale = fromServer(key);
        // The inner walk has its own position, arrkey, so that key still marks the current locale
        // when the outer loop moves on. Id 12 with the text Save becomes the line "12=Save".
        c->Execute("s arr=" + v + ".StringTables.GetAt(key)");
        c->Execute(QByteArrayLiteral("s arrkey=\"\""));
        c->Execute(QByteArrayLiteral("s arrkey=arr.Next(\"\")"));
        for (QByteArray id = c->Eval("arrkey"); !id.isEmpty(); id = c->Eval("arrkey")) {
            table.Strings << fromServer(id) + QLatin1Char('=') + fromServer(c->Eval("arr.GetAt(arrkey)"));
            c->Execute(QByteArrayLiteral("s arrkey=arr.Next(arrkey)"));
        }
        c->Execute("s key=" + v + ".StringTables.Next(key)");
    }

    c->Execute(QByteArrayLiteral("k key,stream"));
    c->Execute("d " + v + ".%Close()");
    // The guard stands down just before the explicit kill, so an error from that kill reaches the
    // caller instead of being swallowed.
    guard.release();
    c->KillLocal(v);
    Modified = false;
}

// Fills a new server object step by step and calls its Save() once at the end. The settings go
// first, then the name lists, the picture bytes, the string tables and OldName.
void TKorvelProject::SaveToClass()
{
    TMConnect *c = FConnection;
    const QByteArray v = projectTempVariable();
    TempObjectGuard guard(c);
    c->Execute("s " + v + "=##class(" + serverClassName() + ").%New(\"" + quoted(Name) + "\")");
    // HookRoutine travels with the other settings; a save without it would drop the hook
    // routine that the next load reads back.
    auto assign = [&](const char *property, const QString &value) {
        // The title My "App" gives ProjectTempOref.Title="My ""App""".
        return v + '.' + property + "=\"" + quoted(value) + '"';
    };
    c->Execute("s " + assign("PrePostRoutine", PrePostRoutine) + ',' + assign("Title", Title) + ','
               + assign("LogoImage", LogoImage) + ',' + v + ".LogoTime=\"" + QByteArray::number(LogoTime) + "\","
               + assign("HelpFile", HelpFile) + ',' + assign("MainForm", MainForm) + ',' + assign("Icon", Icon) + ','
               + assign("Locale", Locale) + ',' + v + ".SingleInstance=" + (SingleInstance ? "1" : "0") + ','
               + assign("HookRoutine", HookRoutine));

    auto call = [&](const char *method, const QByteArray &list) {
        // A $LIST is binary and can hold the byte of a double quote even when no name does, for
        // instance as a length byte, so the doubling is applied to the encoded list as a whole.
        c->Execute("d " + v + '.' + method + "(\"" + doubleQuotes(list) + "\")");
    };
    QList<std::pair<QString, QString>> pairs;
    for (int i = 0; i < Forms.Count(); ++i)
        pairs.append({Forms[i].Name, Forms[i].Folder});
    call("SetClassesList", pairList(pairs));
    // Only names are sent; the Lines of routines and includes stay on the client.
    auto names = [](const TProjectCollection<TRoutineItem> &items) {
        QStringList list;
        for (int i = 0; i < items.Count(); ++i)
            list << items[i].Name;
        return list;
    };
    call("SetRoutinesList", nameList(names(Routines)));
    call("SetIncludesList", nameList(names(Includes)));
    QStringList globals;
    for (int i = 0; i < Globals.Count(); ++i)
        globals << Globals[i].Name;
    call("SetGlobalsList", nameList(globals));
    pairs.clear();
    for (int i = 0; i < CSPPages.Count(); ++i)
        pairs.append({CSPPages[i].Name, CSPPages[i].Folder});
    call("SetCSPList", pairList(pairs));
    pairs.clear();
    for (const QString &line : std::as_const(AutoList)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" goes out as a class with an empty variable: "TMain" is sent as the
        // pair TMain and "", and a load that gets this pair back makes it "TMain=".
        pairs.append({eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1)});
    }
    call("SetAutoList", pairList(pairs));

    for (auto [method, items] : {std::pair{"SetPicturesList", &Images}, std::pair{"SetIconsList", &Icons}}) {
        QStringList pictureNames;
        for (int i = 0; i < items->Count(); ++i)
            pictureNames << (*items)[i].Name;
        // The list call has to precede the writes: they address nodes of the server variable
        // stream, which the client itself does not create.
        call(method, nameList(pictureNames));
        for (int i = 0; i < items->Count(); ++i)
            WriteServerStream("stream(\"" + quoted((*items)[i].Name) + "\")", (*items)[i].bytes());
    }

    // The set of tables is rebuilt from nothing, so a locale deleted on the client does not linger
    // in the object.
    c->Execute("d " + v + ".StringTables.Clear()");
    for (int i = 0; i < StringTables.Count(); ++i) {
        const TStringTableItem &table = StringTables[i];
        // Each table needs a new array; one array filled again would put the same object under
        // every locale.
        c->Execute(QByteArrayLiteral("s arr=##class(%ArrayOfDataTypes).%New()"));
        for (const QString &line : table.Strings) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString id = eq < 0 ? line : line.left(eq);
            const QString text = eq < 0 ? QString() : line.mid(eq + 1);
            // SetAt takes the value first and the key second. An id that occurs twice keeps the
            // later text.
            c->Execute("d arr.SetAt(\"" + quoted(text) + "\",\"" + quoted(id) + "\")");
        }
        c->Execute("d " + v + ".StringTables.SetAt(arr,\"" + quoted(table.Locale) + "\")");
    }

    // SaveProject moves SavedName on only after this method returns, so when Name alone was
    // changed the object gets the former name here.
    c->Execute("s " + v + ".OldName=\"" + quoted(SavedName) + '"');
    c->Execute("d " + v + ".Save()");
    guard.release();
    c->KillLocal(v);
}
