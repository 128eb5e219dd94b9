// Global-mode storage of a project: the client writes and reads the nodes of ^KRVProject itself,
// one request per node; pictures go to named BLOBs.

#include "ide/interchange/project.h"
#include "ide/interchange/projectserver.h"

#include "core/cachelist.h"
#include "core/classnames.h"
#include "core/mconnect.h"
#include "core/servertext.h"
#include "ide/classmodel/cachecsp.h"

namespace {

using projectserver::quoted;

// "left=right" split at the first "="; right is "" when there is none.
void splitLine(const QString &line, QString &left, QString &right)
{
    // Values may contain "=" themselves: "12=a=b" gives left "12" and right "a=b".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    left = eq < 0 ? line : line.left(eq);
    right = eq < 0 ? QString() : line.mid(eq + 1);
}

// The subscripts below ^KRVProject(p, group), in collation order.
QStringList subscriptsUnder(TMConnect *connection, const QString &project, const QStringList &path)
{
    QStringList keys;
    QByteArray key;
    const QByteArray prefix = TKorvelProject::nodeReference(project, path);
    // Leaves the reference open so that one more subscript can be appended:
    // ^KRVProject("Demo","Images" followed by ,"logo").
    const QByteArray open = prefix.left(prefix.size() - 1); // without the closing parenthesis
    for (;;) {
        // $o gives the subscript after key, and an empty key asks for the first one. The key stays
        // in server bytes between rounds, so each step continues from exactly what the server
        // returned; its quotes are doubled for the literal.
        key = connection->Eval("$o(" + open + ",\"" + doubleQuotes(key) + "\"))");
        // An empty answer marks the end of the level, so three subscripts cost four requests and a
        // missing group gives an empty list after one.
        if (key.isEmpty())
            return keys;
        keys << fromServer(key);
    }
}

QByteArray nodeValue(TMConnect *connection, const QString &project, const QStringList &path)
{
    // $g with a default turns a missing node into an empty text instead of a server error; callers
    // cannot tell the two apart.
    return connection->Eval("$g(" + TKorvelProject::nodeReference(project, path) + ",\"\")");
}

QString classForServer(const QString &name, int version)
{
    // An empty name skips the conversion and stays empty, as with a project that has no main form.
    return name.isEmpty() ? name : ClassNameForServer(name, version);
}

} // namespace

void TKorvelProject::SaveToGlobal()
{
    TMConnect *c = FConnection;
    // Paths are relative to the project, and an empty path addresses the project's own node, which
    // holds the header.
    auto set = [&](const QStringList &path, const QByteArray &value) {
        c->SetLocal(nodeReference(Name, path), value);
    };
    auto text = [](const QString &s) { return toServer(s); };

    // Pictures still in the project are rewritten in place below (a BLOB write replaces its
    // content in one step), so they are not deleted first: a save that fails half-way must not
    // take the stored pictures with it.
    for (const char *group : {"AUTO", "Classes", "Images", "Icons", "StringTables", "Includes", "Routines",
                              "Globals", "CSP pages"})
        c->KillLocal(nodeReference(Name, {QString::fromLatin1(group)}));

    set({}, headerValue(Name));
    set({QStringLiteral("MainForm")},
        TCacheList::EncodeString(text(MainForm)) + TCacheList::EncodeString(text(AutoVariable(MainForm))));
    set({QStringLiteral("AppTitle")}, text(Title));
    set({QStringLiteral("HelpFile")}, text(HelpFile));
    set({QStringLiteral("MainIcon")}, text(Icon));
    set({QStringLiteral("MainLocale")}, text(Locale));
    set({QStringLiteral("AppLogo")}, text(LogoImage));
    set({QStringLiteral("AppLogoTime")}, QByteArray::number(LogoTime));
    set({QStringLiteral("RunSingleCopy")}, SingleInstance ? "1" : "0");
    set({QStringLiteral("PrePostRoutine")}, text(PrePostRoutine));
    set({QStringLiteral("HookRoutine")}, text(HookRoutine));

    // The class becomes the subscript and the variable its value, so two lines for one class end
    // up as one node with the later variable.
    for (const QString &line : std::as_const(AutoList)) {
        QString cls, variable;
        splitLine(line, cls, variable);
        set({QStringLiteral("AUTO"), cls}, text(variable));
    }
    // Names are subscripts, so the order of the forms is not stored; loading returns them in the
    // server's collation order.
    for (int i = 0; i < Forms.Count(); ++i)
        set({QStringLiteral("Classes"), Forms[i].Name}, text(Forms[i].Folder));

    // Pointers let both groups share one loop while working on the project's own lists, not on
    // copies.
    for (auto [group, items] : {std::pair{QStringLiteral("Images"), &Images}, std::pair{QStringLiteral("Icons"), &Icons}}) {
        for (int i = 0; i < items->Count(); ++i) {
            // Not const, because seeking moves the position of the item's stream.
            TImageItem &item = (*items)[i];
            set({group, item.Name}, QByteArray());
            // Loading or earlier use may have left the stream anywhere; rewinding makes the write
            // begin with the first byte.
            item.Stream.seek(0);
            // The node set above only lists the picture under its group. The content goes to a
            // BLOB named after project and picture, which LoadFromGlobal finds again by the same
            // name.
            WriteNamedBlob(c, PictureBlobName(Name, item.Name), &item.Stream);
        }
    }

    // The locale gets a node of its own besides its strings, so a table without any strings is
    // still found when the project is loaded.
    for (int i = 0; i < StringTables.Count(); ++i) {
        const TStringTableItem &table = StringTables[i];
        set({QStringLiteral("StringTables"), table.Locale}, QByteArray());
        for (const QString &line : table.Strings) {
            QString id, value;
            // The id becomes the third subscript: "12=Open" under locale "en" is stored as
            // "StringTables","en","12" with the value Open.
            splitLine(line, id, value);
            set({QStringLiteral("StringTables"), table.Locale, id}, text(value));
        }
    }

    // For includes, routines and globals the existence of the node is the whole information; its
    // value is empty and is not read back.
    for (int i = 0; i < Includes.Count(); ++i)
        set({QStringLiteral("Includes"), Includes[i].Name}, QByteArray());
    for (int i = 0; i < Routines.Count(); ++i)
        set({QStringLiteral("Routines"), Routines[i].Name}, QByteArray());
    for (int i = 0; i < Globals.Count(); ++i)
        set({QStringLiteral("Globals"), Globals[i].Name}, QByteArray());
    for (int i = 0; i < CSPPages.Count(); ++i)
        set({QStringLiteral("CSP pages"), CSPPages[i].Name}, text(CSPPages[i].Folder));
}

void TKorvelProject::LoadFromGlobal()
{
    // The lists are appended to and not cleared in this method, so the project must come in with
    // empty ones or its entries would appear twice.
    TMConnect *c = FConnection;
    const int version = c->ServerVersion();
    // For nodes holding plain text; a node that was never set gives an empty string.
    auto scalar = [&](const char *node) { return fromServer(nodeValue(c, Name, {QString::fromLatin1(node)})); };

    Title = scalar("AppTitle");
    HelpFile = scalar("HelpFile");
    Icon = scalar("MainIcon");
    Locale = scalar("MainLocale");
    LogoImage = scalar("AppLogo");
    PrePostRoutine = scalar("PrePostRoutine");
    HookRoutine = scalar("HookRoutine");
    // This node is a server list of form name and variable, as SaveToGlobal encodes it, so it
    // cannot be read as plain text. $lg picks the first element, with an empty default for a
    // missing node.
    MainForm = classForServer(
        fromServer(c->Eval("$lg($g(" + nodeReference(Name, {QStringLiteral("MainForm")}) + ",\"\"),1,\"\")")), version);
    LogoTime = projectserver::toInt32(nodeValue(c, Name, {QStringLiteral("AppLogoTime")}), -1);
    // The default of 0 is supplied on the server, so a project without this node loads as not
    // single-instance. Any non-zero number counts as true, though saving writes just 1 or 0.
    SingleInstance =
        projectserver::toInt32(c->Eval("$g(" + nodeReference(Name, {QStringLiteral("RunSingleCopy")}) + ",0)"), 0) != 0;

    const QString autoGroup = QStringLiteral("AUTO");
    // Rebuilds the "class=variable" lines that saving splits. The value is looked up under the
    // subscript as stored; the converted class name is used only in the line.
    for (const QString &cls : subscriptsUnder(c, Name, {autoGroup}))
        AutoList << classForServer(cls, version) + QLatin1Char('=') + fromServer(nodeValue(c, Name, {autoGroup, cls}));

    const QString classes = QStringLiteral("Classes");
    for (const QString &cls : subscriptsUnder(c, Name, {classes})) {
        TFormItem &item = Forms.Add();
        item.Name = classForServer(cls, version);
        // Uses cls and not item.Name, since the converted name may differ from the subscript on
        // the server.
        item.Folder = fromServer(nodeValue(c, Name, {classes, cls}));
    }

    for (auto [group, items] : {std::pair{QStringLiteral("Images"), &Images}, std::pair{QStringLiteral("Icons"), &Icons}}) {
        for (const QString &picture : subscriptsUnder(c, Name, {group})) {
            TImageItem &item = items->Add();
            item.Name = picture;
            // The group node holds no content, so each picture costs a separate BLOB read.
            ReadNamedBlob(c, PictureBlobName(Name, picture), &item.Stream);
            // Reading the BLOB fills the stream and moves its position, so it is set back for
            // whoever reads it next.
            item.Stream.seek(0);
        }
    }

    const QString tables = QStringLiteral("StringTables");
    // Two nested walks, one request per node: a locale with 3 strings takes 4 requests for the ids
    // and 3 for the values.
    for (const QString &locale : subscriptsUnder(c, Name, {tables})) {
        TStringTableItem &table = StringTables.Add();
        table.Locale = locale;
        for (const QString &id : subscriptsUnder(c, Name, {tables, locale}))
            table.Strings << id + QLatin1Char('=') + fromServer(nodeValue(c, Name, {tables, locale, id}));
    }

    // These names, and those of routines and globals below, are taken as stored; the
    // version-dependent conversion is for class names.
    for (const QString &name : subscriptsUnder(c, Name, {QStringLiteral("Includes")}))
        Includes.Add().Name = name;
    for (const QString &name : subscriptsUnder(c, Name, {QStringLiteral("Routines")}))
        Routines.Add().Name = name;
    for (const QString &name : subscriptsUnder(c, Name, {QStringLiteral("Globals")}))
        Globals.Add().Name = name;
    const QString pages = QStringLiteral("CSP pages");
    for (const QString &url : subscriptsUnder(c, Name, {pages})) {
        TCSPItem &page = CSPPages.Add();
        page.Name = url;
        page.Folder = fromServer(nodeValue(c, Name, {pages, url}));
        // A page stored without a folder gets one derived from its URL. The next save writes that
        // value to the node, so the lookup is then no longer needed.
        if (page.Folder.isEmpty())
            page.Folder = TCacheCSP::GetFileNameByUrl(c, url);
    }
    // Set last, when all fields match the server; a request that throws earlier leaves the flag as
    // it was.
    Modified = false;
}
