// Saving and deleting classes against the in-process test server's class dictionary, in every
// version profile: what a save writes comes back from a load, a failed save changes nothing on
// the server, renames, deletes with their BLOBs, progress and the requests' shape.

#include "core/tests/latin1.h"
#include "ide/classmodel/cacheclass.h"

#include "core/classnames.h"
#include "core/errors.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "ide/classmodel/tests/sampleclasses.h"
#include "ide/classmodel/tests/testprint.h"
#include "testserver/system/testserver.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/tests/server/fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class ClassSaveServer : public ::testing::Test {
protected:
    void TearDown() override { stop(); }

    void start(ts::VersionProfile profile, const QStringList &loadFolders = {})
    {
        stop();
        prompts = std::make_unique<ScopedUserPrompts>(std::make_unique<SilentUserPrompts>());
        ts::TestServerOptions options;
        options.profile = profile;
        options.sample = true;
        options.loadFolders = loadFolders;
        server = std::make_unique<ts::TestServer>(options);
        connection = servertest::connectLocal(server->start());
        ASSERT_TRUE(connection->Active());
        major = ts::majorVersion(profile);
    }

    void stop()
    {
        connection.reset();
        if (server)
            server->stop();
        server.reset();
        prompts.reset();
    }

    std::unique_ptr<TCacheClass> newClass(const QString &name)
    {
        auto c = std::make_unique<TCacheClass>();
        c->SetClassName(name);
        c->Connection = connection.get();
        return c;
    }

    std::unique_ptr<TCacheClass> load(const QString &name, bool isForm = false)
    {
        auto c = newClass(name);
        c->IsForm = isForm;
        c->LoadClassFromServer();
        return c;
    }

    // A class name as this profile's server spells it (no packages on generation 3).
    QString serverName(const QString &name) const { return ClassNameForServer(name, major); }
    bool existsOnServer(const QString &name)
    {
        const QByteArray expr = major >= 5 ? "##class(%Dictionary.ClassDefinition).%ExistsId(\""
                                           : "##class(%ClassDefinition).%ExistsId(\"";
        return connection->Eval(expr + toServer(name) + "\")") == "1";
    }

    int job() const { return connection->Job().toInt(); }
    std::vector<QByteArray> sent() { return server->protocol().transcript().received(job()); }
    void clearTranscript() { server->protocol().transcript().clear(); }
    int countSent(const QByteArray &text)
    {
        int n = 0;
        for (const QByteArray &m : sent())
            n += m.contains(text) ? 1 : 0;
        return n;
    }

    std::unique_ptr<ScopedUserPrompts> prompts;
    std::unique_ptr<ts::TestServer> server;
    std::unique_ptr<TMConnect> connection;
    int major = 5;
};

const ts::VersionProfile AllProfiles[] = {ts::VersionProfile::V50, ts::VersionProfile::V42, ts::VersionProfile::V41,
                                          ts::VersionProfile::V3};

// ---- Describing what a class holds ---------------------------------------------------------------

// The storage tree as "path field=value" lines, so two trees compare as lists and a difference
// shows where it is. An SQL storage without maps or settings is what a writer adds on the way,
// not content, and is left out.
void describeStorage(const TStorageDefinition &s, QStringList &out)
{
    const QString p = S("storage ") + s.Name + QLatin1Char(' ');
    out << p + S("DataLocation=") + s.DataLocation << p + S("DefaultData=") + s.DefaultData
        << p + S("Description=") + s.Description << p + S("IdLocation=") + s.IdLocation
        << p + S("IndexLocation=") + s.IndexLocation << p + S("State=") + s.State << p + S("Type=") + s.Type
        << p + S("Final=") + QString::number(s.Final) << p + S("IdExpression=") + s.IdExpression
        << p + S("SqlChildSub=") + s.SqlChildSub << p + S("SqlIdExpression=") + s.SqlIdExpression
        << p + S("SqlRowIdName=") + s.SqlRowIdName << p + S("SqlRowIdProperty=") + s.SqlRowIdProperty
        << p + S("SqlTableNumber=") + s.SqlTableNumber << p + S("SequenceNumber=") + QString::number(s.SequenceNumber)
        << p + S("StreamLocation=") + s.StreamLocation;
    for (const TStorageDataDefinition &d : s.DataDefinitions) {
        const QString dp = p + S("data ") + d.Name + QLatin1Char(' ');
        out << dp + S("Attribute=") + d.Attribute << dp + S("Subscript=") + d.Subscript
            << dp + S("Value=") + d.Value << dp + S("Structure=") + d.Structure << dp + S("Type=") + d.Type
            << dp + S("Location=") + d.Location;
        for (const TStorageDataValueDefinition &v : d.Values)
            out << dp + S("value ") + v.Name + S(" = ") + v.Value;
    }
    for (const TStorageIndexDefinition &x : s.IndexDefinitions)
        out << p + S("index ") + x.Name + S(" Location=") + x.Location;
    for (const TSQLDefinition &sql : s.SQLMaps) {
        if (sql.Maps.isEmpty() && sql.Global.isEmpty() && sql.IdExpression.isEmpty() && sql.NodeStructure.isEmpty()
            && sql.RowIdName.isEmpty() && sql.TableNumber.isEmpty())
            continue;
        const QString sp = p + S("sql ");
        out << sp + S("Global=") + sql.Global << sp + S("IdExpression=") + sql.IdExpression
            << sp + S("NodeStructure=") + sql.NodeStructure << sp + S("RowIdName=") + sql.RowIdName
            << sp + S("TableNumber=") + sql.TableNumber;
        for (const TSQLMapDefinition &m : sql.Maps) {
            const QString mp = sp + S("map ") + m.Name + QLatin1Char(' ');
            out << mp + S("Global=") + m.Global << mp + S("Condition=") + m.Condition
                << mp + S("ConditionFields=") + m.ConditionFields
                << mp + S("ConditionalWithHostVars=") + QString::number(m.ConditionalWithHostVars)
                << mp + S("PopulationPct=") + m.PopulationPct << mp + S("PopulationType=") + m.PopulationType
                << mp + S("RowReference=") + m.RowReference << mp + S("Structure=") + m.Structure
                << mp + S("Type=") + m.Type;
            for (const TSQLMapDataDefinition &d : m.Data)
                out << mp + S("data ") + d.Name + QLatin1Char(' ') + d.Delimiter + QLatin1Char('|') + d.Node
                        + QLatin1Char('|') + d.Piece + QLatin1Char('|') + d.RetrievalCode;
            for (const TSQLMapRowIdSpecDefinition &r : m.RowIdSpecs)
                out << mp + S("rowid ") + r.Name + QLatin1Char(' ') + r.Expression + QLatin1Char('|') + r.Field;
            for (const TSQLMapSubscriptDefinition &sub : m.Subscripts) {
                const QString bp = mp + S("sub ") + sub.Name + QLatin1Char(' ');
                out << bp + sub.AccessType + QLatin1Char('|') + sub.Delimiter + QLatin1Char('|') + sub.Expression
                        + QLatin1Char('|') + sub.NextCode + QLatin1Char('|') + sub.StartValue + QLatin1Char('|')
                        + sub.StopExpression + QLatin1Char('|') + sub.StopValue + QLatin1Char('|') + sub.DataAccess
                        + QLatin1Char('|') + sub.LoopInitValue + QLatin1Char('|') + sub.NullMarker;
                for (const TSQLMapInvalidCondition &c : sub.InvalidConditions)
                    out << bp + S("invalid ") + c.Name + QLatin1Char(' ') + c.Expression;
                for (const TSQLMapSubAccessvar &a : sub.AccessVars)
                    out << bp + S("accessvar ") + a.Name + QLatin1Char(' ') + a.Code + QLatin1Char('|') + a.Variable;
            }
        }
    }
}

QStringList describeStorages(const TStorageDefinitions &storages)
{
    QStringList out;
    for (const TStorageDefinition &s : storages)
        describeStorage(s, out);
    return out;
}

// The keywords as a load gives them back; what the server stamps or the model keeps for
// itself is blanked.
TClassKeywords keywordsOf(const TCacheClass &c)
{
    TClassKeywords k = c;
    k.DictionaryName.clear();
    k.TimeChanged.clear();
    k.TimeCreated.clear();
    k.Loaded = k.Modified = k.Compiled = k.ExistsOnServer = false;
    return k;
}

template <typename Record>
void expectSameList(const TMemberList<Record> &expected, const TMemberList<Record> &actual, const char *kind)
{
    ASSERT_EQ(expected.Count(), actual.Count()) << kind;
    for (int i = 0; i < expected.Count(); ++i)
        EXPECT_TRUE(*expected[i] == *actual[i]) << kind << " " << expected[i]->Name.toStdString();
}

// expected: the class as it was saved (with whatever the dialect adds or leaves out applied);
// actual: the class loaded back.
void expectSameClass(const TCacheClass &expected, const TCacheClass &actual)
{
    EXPECT_TRUE(keywordsOf(expected) == keywordsOf(actual)) << "keywords of " << expected.ClassName().toStdString();
    expectSameList(expected.Properties, actual.Properties, "property");
    expectSameList(expected.Methods, actual.Methods, "method");
    expectSameList(expected.Parameters, actual.Parameters, "parameter");
    expectSameList(expected.Queries, actual.Queries, "query");
    expectSameList(expected.Indices, actual.Indices, "index");
    expectSameList(expected.ForeignKeys, actual.ForeignKeys, "foreign key");
    expectSameList(expected.Triggers, actual.Triggers, "trigger");
    expectSameList(expected.Projections, actual.Projections, "projection");
    EXPECT_EQ(expected.UDLTexts.Count(), actual.UDLTexts.Count());
    for (int i = 0; i < qMin(expected.UDLTexts.Count(), actual.UDLTexts.Count()); ++i)
        EXPECT_TRUE(*expected.UDLTexts[i] == *actual.UDLTexts[i]) << "UDL text " << i;
    EXPECT_EQ(describeStorages(expected.Storages), describeStorages(actual.Storages));
}

// A copy of every keyword, member and storage under another name; each record names its new class.
std::unique_ptr<TCacheClass> copyUnder(const TCacheClass &source, const QString &name, TMConnect *connection)
{
    auto c = std::make_unique<TCacheClass>();
    c->SetClassName(name);
    c->Connection = connection;
    c->Assign(source);
    for (const TCacheIndex &x : source.Indices)
        *c->AddIndex(x.Name) = x;
    for (const TForeignKey &k : source.ForeignKeys)
        *c->AddForeignKey(k.Name) = k;
    for (const TCacheTrigger &t : source.Triggers)
        *c->AddTrigger(t.Name) = t;
    for (const TCacheProjection &p : source.Projections)
        *c->AddProjection(p.Name) = p;
    for (const TCacheUDLTextDefinition &t : source.UDLTexts)
        *c->AddUDLText(t.Name) = t;
    auto rename = [&name](auto &list) {
        for (auto &record : list)
            record.ClassName = name;
    };
    rename(c->Indices);
    rename(c->ForeignKeys);
    rename(c->Triggers);
    rename(c->Projections);
    rename(c->UDLTexts);
    c->Modified = true;
    return c;
}

// What the older storage leaves out when it is written: the value that names the class.
void dropClassNameValues(TCacheClass &c)
{
    for (TStorageDefinition &s : c.Storages) {
        for (TStorageDataDefinition &d : s.DataDefinitions) {
            for (int i = d.Values.Count() - 1; i >= 0; --i) {
                if (d.Values[i]->Value == S("%%CLASSNAME"))
                    d.Values.Delete(i);
            }
        }
    }
}

// ---- Round trips ----------------------------------------------------------------------------------

// Every sample class, copied under a new name and saved, comes back from a load as it was saved,
// in every profile. The copy is a class the server never had, so nothing can come from an older
// definition.
TEST_F(ClassSaveServer, SampleClassesComeBackAsSavedInEveryProfile)
{
    const QStringList names = sampleClassNames();
    ASSERT_FALSE(names.isEmpty());
    for (const ts::VersionProfile profile : AllProfiles) {
        start(profile);
        for (const QString &name : names) {
            SCOPED_TRACE(ts::profileName(profile).toStdString() + " " + name.toStdString());
            const auto original = load(name);
            const QString copyName = serverName(name + S("Copy"));
            ASSERT_FALSE(existsOnServer(copyName));
            auto copy = copyUnder(*original, copyName, connection.get());
            ASSERT_TRUE(copy->SaveClassToServer());
            EXPECT_FALSE(copy->Modified);
            EXPECT_TRUE(copy->ExistsOnServer);
            EXPECT_EQ(copy->OldName, copyName);

            const auto back = load(copyName);
            if (!copy->SavesDictionaryMembers())
                dropClassNameValues(*copy);
            if (major >= 5) {
                if (copy->SoapBodyUse.isEmpty())
                    copy->SoapBodyUse = S("literal");
                if (copy->SoapBindingStyle.isEmpty())
                    copy->SoapBindingStyle = S("document");
            }
            expectSameClass(*copy, *back);
            // The copy has something to compare, and the original is untouched by the copy.
            EXPECT_GT(back->Properties.Count() + back->Methods.Count() + back->Storages.Count(), 0);
            EXPECT_EQ(describeStorages(load(name)->Storages), describeStorages(original->Storages));
        }
    }
}

// A class made in memory with the awkward values: quotes and line breaks in texts, an empty
// method, code longer than one piece, a multi-line expression, a property without collection, a
// relationship, a SQL storage with maps, and the value that names the class.
std::unique_ptr<TCacheClass> awkwardClass(const QString &name, TMConnect *connection, int codeLines)
{
    auto c = std::make_unique<TCacheClass>();
    c->SetClassName(name);
    c->Connection = connection;
    c->Persistent = true;
    c->Super = S("%Persistent");
    c->Description = S("Says \"hello\"\r\nand \"\"more\"\"");
    c->Owner = S("_SYSTEM");
    c->Hidden = true;

    TCacheProperty *p = c->AddProperty(S("Title"));
    p->SetType(S("%String"));
    p->Collection = ckNone;
    p->Description = S("A \"quoted\" title");
    p->InitialExpression = S("\"untitled\"");
    p->Parameters = QStringList{S("MAXLEN=80"), S("PATTERN=1\"x\".E")};
    TCacheProperty *r = c->AddProperty(S("Items"));
    r->SetType(S("%String"));
    r->Collection = ckList;
    r->Relationship = true;
    r->Cardinality = S("many");
    r->Inverse = S("Owner");

    TCacheMethod *empty = c->AddMethod(S("Nothing"));
    empty->Implementation.clear();
    TCacheMethod *longCode = c->AddMethod(S("Long"));
    for (int i = 0; i < codeLines; ++i)
        longCode->Implementation.append(S(" s x(%1)=\"%2\"").arg(i).arg(QString(12, QLatin1Char('a' + i % 26))));
    TCacheMethod *expression = c->AddMethod(S("Sum"));
    expression->CodeMode = S("expression");
    expression->Implementation = QStringList{S("  1"), S("+2"), S("+3  ")};
    expression->SetReturnType(S("%Integer"));

    TCacheParameter *parameter = c->AddParameter(S("GREETING"));
    parameter->Default = S("say \"hi\"");

    TCacheTrigger *trigger = c->AddTrigger(S("LogIt"));
    trigger->Code = S(" s ^log($i(^log))=\"x\"");
    trigger->Event = S("INSERT");
    trigger->Time = S("AFTER");
    trigger->Final = true;
    trigger->SqlName = S("LogItSql");

    TForeignKey *key = c->AddForeignKey(S("OwnerFK"));
    key->Properties = S("Title");
    key->ReferencedClass = S("Sample.Person");
    key->ReferencedKey = S("NameIdx");
    key->SqlName = S("OwnerFKSql");

    TStorageDefinition *s = c->AddStorage(S("SQLStorage"));
    s->Type = S("%CacheSQLStorage");
    s->DataLocation = S("^Awk(\"D\")");
    TStorageDataDefinition *d = s->DataDefinitions.Add();
    d->Name = S("AwkData");
    d->Structure = S("listnode");
    d->Attribute = S("x");
    TStorageDataValueDefinition *v1 = d->Values.Add();
    v1->Name = S("1");
    v1->Value = S("%%CLASSNAME");
    TStorageDataValueDefinition *v2 = d->Values.Add();
    v2->Name = S("2");
    v2->Value = S("Title");
    TSQLDefinition *sql = s->GetSQLDefinition();
    sql->Global = S("^Awk");
    TSQLMapDefinition *map = sql->Maps.Add();
    map->Name = S("Master");
    map->Global = S("^Awk");
    map->Type = S("data");
    TSQLMapDataDefinition *md = map->Data.Add();
    md->Name = S("Title");
    md->Delimiter = S("\"^\"");
    md->Piece = S("1");
    TSQLMapSubscriptDefinition *sub = map->Subscripts.Add();
    sub->Name = S("1");
    sub->Expression = S("{ID}");
    TSQLMapInvalidCondition *cond = sub->InvalidConditions.Add();
    cond->Name = S("1");
    cond->Expression = S("{ID}=\"\"");
    TSQLMapRowIdSpecDefinition *row = map->RowIdSpecs.Add();
    row->Name = S("1");
    row->Field = S("ID");
    row->Expression = S("{L1}");
    TStorageDefinition *empty2 = c->AddStorage(S("Empty"));
    empty2->Type = S("%CacheStorage");
    empty2->State = S("ShouldGo");
    return c;
}

TEST_F(ClassSaveServer, AwkwardValuesArriveAsTheDialectCarriesThem)
{
    for (const ts::VersionProfile profile : AllProfiles) {
        SCOPED_TRACE(ts::profileName(profile).toStdString());
        start(profile);
        const QString name = serverName(S("Test.Awkward"));
        // The newer dictionary takes code in pieces through a local, so it gets more than one
        // piece; below generation 5 the load reads the code back as one value, which one reply
        // must hold.
        const int codeLines = ts::majorVersion(profile) >= 5 ? 1500 : 300;
        auto c = awkwardClass(name, connection.get(), codeLines);
        // Every type name in its server form, as the editor holds them.
        for (TStorageDefinition &s : c->Storages)
            s.Type = serverName(s.Type);
        c->Super = serverName(c->Super);
        ASSERT_TRUE(c->SaveClassToServer());

        const auto back = load(name);
        // The save's own changes to the records: no State without data definitions.
        EXPECT_TRUE(c->Storages[1]->State.isEmpty());

        // What each dialect does with the values.
        if (!c->SavesDictionaryMembers()) {
            dropClassNameValues(*c);
            // An expression is one line, trimmed, its line breaks taken out.
            EXPECT_EQ(back->FindLoadedMethod(S("Sum"))->Implementation, QStringList{S("1+2+3")});
            c->FindLoadedMethod(S("Sum"))->Implementation = QStringList{S("1+2+3")};
        }
        if (major < 5) {
            // The older storage data definition has no Attribute to read back.
            c->Storages[0]->DataDefinitions[0]->Attribute.clear();
        }
        if (major == 3) {
            // Generation 3 has no relationships and no referenced class of a foreign key.
            c->FindProperty(S("Items"))->Relationship = false;
            c->FindProperty(S("Items"))->Cardinality.clear();
            c->FindProperty(S("Items"))->Inverse.clear();
            c->ForeignKeys[0]->ReferencedClass.clear();
            c->Triggers[0]->Final = false;
            c->Triggers[0]->SqlName.clear();
        }
        if (major >= 5) {
            c->SoapBodyUse = S("literal");
            c->SoapBindingStyle = S("document");
            // The newer storage holds its maps itself; there is no SQL binding with settings.
            TSQLDefinition *sql = c->Storages[0]->GetSQLDefinition();
            sql->Global.clear();
        }
        expectSameClass(*c, *back);
    }
}

TEST_F(ClassSaveServer, AFormClassKeepsItsDesign)
{
    start(ts::VersionProfile::V50);
    auto form = newClass(S("Test.Form"));
    form->IsForm = true;
    form->Super = S("%TMForm");
    form->SetDesignBytes("object Form1: TForm1\r\n  Caption = 'Say \"hi\"'\r\nend\r\n");
    ASSERT_TRUE(form->SaveClassToServer());
    const auto back = load(S("Test.Form"), true);
    EXPECT_EQ(back->DesignBytes(), QByteArray("object DesignForm: TDesignForm\r\n  Caption = 'Say \"hi\"'\r\nend\r\n"));
    // Saving again rebuilds the one design method rather than adding another.
    ASSERT_TRUE(back->SaveClassToServer());
    EXPECT_EQ(load(S("Test.Form"))->Methods.Count(), 1);
}

// ---- Replacing a stored class ---------------------------------------------------------------------

// Saving over the stored class replaces it: members removed in memory are gone afterwards,
// nothing of the old definition is merged back in.
TEST_F(ClassSaveServer, SavingOverTheStoredClassRemovesWhatIsGone)
{
    for (const ts::VersionProfile profile : {ts::VersionProfile::V50, ts::VersionProfile::V41}) {
        SCOPED_TRACE(ts::profileName(profile).toStdString());
        start(profile);
        auto c = load(S("Sample.Person"));
        ASSERT_GE(c->Properties.Count(), 2);
        ASSERT_GE(c->Methods.Count(), 1);
        const QString droppedProperty = c->Properties[0]->Name;
        c->Properties.Delete(0);
        c->Methods.Delete(0);
        c->Description = S("changed");
        TStorageDataDefinition *data = c->Storages[0]->DataDefinitions[0];
        const int values = data->Values.Count();
        data->Values.Delete(values - 1);
        ASSERT_TRUE(c->SaveClassToServer());

        const auto back = load(S("Sample.Person"));
        EXPECT_EQ(back->Description, S("changed"));
        EXPECT_EQ(back->FindProperty(droppedProperty), nullptr);
        EXPECT_EQ(back->Properties.Count(), c->Properties.Count());
        EXPECT_EQ(back->Methods.Count(), c->Methods.Count());
        // The removed data value is gone from the stored storage too.
        if (!c->SavesDictionaryMembers())
            dropClassNameValues(*c);
        EXPECT_EQ(describeStorages(back->Storages), describeStorages(c->Storages));
    }
}

// XData blocks, which the class model does not hold, loaded into the server from an export:
// the editor's load, change and save leave them as they were, in every profile.
TEST_F(ClassSaveServer, XDataTheEditorDoesNotShowSurvivesItsSave)
{
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("routes.xml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Export generator=\"Cache\" version=\"25\">\n"
            "<Class name=\"Demo.Routes\"><Super>%RegisteredObject</Super>\n"
            "<XData name=\"UrlMap\"><Description>The routes</Description><Data><![CDATA[\n<Routes>\n"
            "<Route Url=\"/a\" Call=\"A\"/>\n</Routes>\n]]></Data></XData>\n"
            "<Method name=\"A\"><ClassMethod>1</ClassMethod><Implementation><![CDATA[\n q 1\n]]></Implementation></Method>\n"
            "<Method name=\"B\"><Implementation><![CDATA[\n q 2\n]]></Implementation></Method>\n"
            "</Class>\n</Export>\n");
    f.close();
    for (const ts::VersionProfile profile :
         {ts::VersionProfile::V50, ts::VersionProfile::V42, ts::VersionProfile::V41, ts::VersionProfile::V3}) {
        SCOPED_TRACE(ts::profileName(profile).toStdString());
        start(profile, {files.path()});
        ASSERT_EQ(connection->Eval("$System.OBJ.Load(\"" + toServer(file) + "\")"), "1");
        auto c = load(S("Demo.Routes"));
        ASSERT_EQ(c->Methods.Count(), 2);
        EXPECT_EQ(c->Methods[0]->Implementation, QStringList{S(" q 1")}) << "no empty first line";
        c->Methods.Delete(1);
        c->Description = S("changed");
        ASSERT_TRUE(c->SaveClassToServer());
        const auto back = load(S("Demo.Routes"));
        EXPECT_EQ(back->Description, S("changed"));
        EXPECT_EQ(back->Methods.Count(), 1);
        const QByteArray node = "^KRVClassDef(\"Demo.Routes\",\"XDatas\",1";
        EXPECT_EQ(connection->Eval(node + ")_\"|\"_" + node + ",\"Description\")_\"|\"_" + node + ",\"Data\",2)"),
                  "UrlMap|The routes|<Route Url=\"/a\" Call=\"A\"/>");
    }
}

// ---- Failures -------------------------------------------------------------------------------------

struct FailureCase {
    const char *what;
    ts::VersionProfile profile;
    // Arms or builds the failure; the save must then raise.
    std::function<void(TMConnect &, TCacheClass &)> arrange;
    const char *message; // a part of the error text
};

// A save that stops leaves the stored class as it was, and the class in memory ready for
// another attempt.
TEST_F(ClassSaveServer, AFailedSaveLeavesTheStoredClassAsItWas)
{
    const QString name = S("Sample.Person");
    const std::vector<FailureCase> cases{
        {"the dictionary refuses the save", ts::VersionProfile::V50,
         [](TMConnect &c, TCacheClass &) { c.Execute("s ^KRVFault(\"DictionarySave\",\"Sample.Person\")=\"disk full\""); },
         "disk full"},
        {"the older dictionary refuses the save", ts::VersionProfile::V41,
         [](TMConnect &c, TCacheClass &) { c.Execute("s ^KRVFault(\"DictionarySave\",\"Sample.Person\")=\"disk full\""); },
         "disk full"},
        {"two properties of one name", ts::VersionProfile::V50,
         [](TMConnect &, TCacheClass &cls) { cls.AddProperty(cls.Properties[0]->Name); }, "Cannot save object"},
        // The class object vanishes from the job after the first member: the next request is a
        // server error in the middle of the members.
        {"a server error among the members", ts::VersionProfile::V42,
         [](TMConnect &c, TCacheClass &cls) {
             const QByteArray local = toServer(cls.ObjectVarName());
             cls.OnProgress = [&c, local](TCacheClass *, const QString &, const QString &, int percent) {
                 if (percent < 100)
                     c.KillLocal(local);
             };
         },
         "UNDEFINED"},
    };
    for (const FailureCase &fc : cases) {
        SCOPED_TRACE(fc.what);
        start(fc.profile);
        const auto before = load(name);
        auto c = load(name);
        c->Properties.Delete(1);
        c->Description = S("changed");
        c->Modified = true;
        const QString oldName = c->OldName;
        fc.arrange(*connection, *c);
        try {
            c->SaveClassToServer();
            ADD_FAILURE() << "the save did not fail";
        } catch (const KorvelError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(fc.message))) << e.message().toStdString();
        }
        EXPECT_TRUE(c->Modified);
        EXPECT_EQ(c->OldName, oldName);
        const auto after = load(name);
        expectSameClass(*before, *after);
        EXPECT_EQ(after->Properties.Count(), before->Properties.Count());
    }
}

TEST_F(ClassSaveServer, ARefusedSaveSucceedsOnTheNextAttempt)
{
    start(ts::VersionProfile::V50);
    auto c = load(S("Sample.Person"));
    c->Description = S("second try");
    connection->Execute("s ^KRVFault(\"DictionarySave\",\"Sample.Person\")=\"busy\"");
    EXPECT_THROW(c->SaveClassToServer(), EDravexUserError);
    EXPECT_TRUE(c->SaveClassToServer());
    EXPECT_EQ(load(S("Sample.Person"))->Description, S("second try"));
}

// A stream class's type is none of the four class-type flags; it must survive a load and a save.
TEST_F(ClassSaveServer, AStreamClassKeepsItsTypeThroughLoadAndSave)
{
    start(ts::VersionProfile::V50);
    auto c = std::make_unique<TCacheClass>();
    c->SetClassName(S("Test.Chunks"));
    c->Connection = connection.get();
    c->Super = S("%Library.Stream");
    c->StreamType = true;
    c->Modified = true;
    ASSERT_TRUE(c->SaveClassToServer());
    EXPECT_EQ(connection->Eval("^KRVClassDef(\"Test.Chunks\",\"ClassType\")"), "stream");

    auto back = load(S("Test.Chunks"));
    EXPECT_TRUE(back->StreamType);
    EXPECT_FALSE(back->Persistent || back->Serial || back->Datatype || back->View);
    back->Description = S("saved again");
    back->Modified = true;
    ASSERT_TRUE(back->SaveClassToServer());
    EXPECT_TRUE(load(S("Test.Chunks"))->StreamType);
}

// ProcedureBlock has three settings: unset (a method follows its class, a class the server's
// default), an explicit 0 and an explicit 1. Each comes back as saved.
TEST_F(ClassSaveServer, ProcedureBlockKeepsUnsetApartFromAnExplicitZero)
{
    start(ts::VersionProfile::V50);
    const TOptionalFlag settings[] = {TOptionalFlag::Unset, TOptionalFlag::Off, TOptionalFlag::On};
    for (TOptionalFlag classSetting : settings) {
        SCOPED_TRACE(OptionalFlagText(classSetting).toStdString());
        auto c = newClass(S("Test.Blocks"));
        c->ProcedureBlock = classSetting;
        int n = 0;
        for (TOptionalFlag methodSetting : settings) {
            TCacheMethod *m = c->AddMethod(S("M%1").arg(n++));
            m->ProcedureBlock = methodSetting;
            m->Implementation << S(" q");
        }
        c->Modified = true;
        ASSERT_TRUE(c->SaveClassToServer());
        EXPECT_EQ(connection->Eval("$g(^KRVClassDef(\"Test.Blocks\",\"ProcedureBlock\"))"), toServer(OptionalFlagText(classSetting)));

        auto back = load(S("Test.Blocks"));
        EXPECT_EQ(back->ProcedureBlock, classSetting);
        ASSERT_EQ(back->Methods.Count(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(back->Methods[i]->ProcedureBlock, settings[i]) << i;
    }
}

// ---- Renames --------------------------------------------------------------------------------------

TEST_F(ClassSaveServer, ARenamedClassMovesAndNeverTakesOverAnother)
{
    for (const ts::VersionProfile profile : {ts::VersionProfile::V50, ts::VersionProfile::V41}) {
        SCOPED_TRACE(ts::profileName(profile).toStdString());
        start(profile);
        auto c = load(S("Sample.Person"));
        const auto person = load(S("Sample.Person"));
        const auto address = load(S("Sample.Address"));

        // Onto an existing class: refused, both classes as they were.
        c->SetClassName(S("Sample.Address"));
        EXPECT_THROW(c->SaveClassToServer(), EDravexUserError);
        expectSameClass(*address, *load(S("Sample.Address")));
        EXPECT_TRUE(existsOnServer(S("Sample.Person")));

        // Onto a free name: the class moves, and the next save addresses it there.
        c->SetClassName(S("Sample.Human"));
        ASSERT_TRUE(c->SaveClassToServer());
        EXPECT_EQ(c->OldName, S("Sample.Human"));
        EXPECT_FALSE(existsOnServer(S("Sample.Person")));
        const auto moved = load(S("Sample.Human"));
        EXPECT_EQ(moved->Properties.Count(), person->Properties.Count());
        EXPECT_EQ(moved->Methods.Count(), person->Methods.Count());
        if (!c->SavesDictionaryMembers())
            dropClassNameValues(*person);
        EXPECT_EQ(describeStorages(moved->Storages), describeStorages(person->Storages));
    }
}

// The undo list still works on a class whose name changed and that was saved in between.
TEST_F(ClassSaveServer, UndoAfterARenameAndASave)
{
    start(ts::VersionProfile::V50);
    auto c = load(S("Sample.Person"));
    c->Undo().Push(uaChanged, *c);
    const QString oldDescription = c->Description;
    c->Description = S("renamed");
    c->SetClassName(S("Sample.Renamed"));
    TCacheProperty *p = c->Properties[0];
    c->Undo().Push(uaChanged, *p);
    p->Description = S("changed");
    c->Undo().Push(uaDeleted, *c->Methods[0]);
    c->DeleteMethod(c->Methods[0]->Name);
    ASSERT_TRUE(c->SaveClassToServer());

    while (c->Undo().CanUndo())
        c->Undo().Undo();
    EXPECT_EQ(c->Description, oldDescription);
    EXPECT_EQ(c->ClassName(), S("Sample.Renamed"));
    EXPECT_TRUE(c->Properties[0]->Description.isEmpty());
    ASSERT_TRUE(c->SaveClassToServer());
    EXPECT_EQ(load(S("Sample.Renamed"))->Description, oldDescription);
}

// ---- Deleting -------------------------------------------------------------------------------------

TEST_F(ClassSaveServer, DeletingAFormClassTakesItsBlobsAndNoOthers)
{
    start(ts::VersionProfile::V50);
    auto form = load(S("Sample.CustomerForm"), true);
    const int own1 = connection->CreateBlob("Sample.CustomerForm.Logo");
    const int own2 = connection->CreateBlob("Sample.CustomerForm.Icon");
    const int design = connection->CreateBlob("Sample.CustomerForm");
    const int other1 = connection->CreateBlob("Sample.CustomerFormX.Logo");
    const int other2 = connection->CreateBlob("Sample.Person.Logo");
    auto blobExists = [&](int id) { return connection->Eval("$d(^BLOB(" + QByteArray::number(id) + "))") != "0"; };
    for (int id : {own1, own2, design, other1, other2})
        ASSERT_TRUE(blobExists(id));

    form->DeleteFromServer(true);
    EXPECT_FALSE(existsOnServer(S("Sample.CustomerForm")));
    EXPECT_FALSE(blobExists(own1));
    EXPECT_FALSE(blobExists(own2));
    EXPECT_FALSE(blobExists(design));
    EXPECT_TRUE(blobExists(other1));
    EXPECT_TRUE(blobExists(other2));

    // Without resources, or for a class that is not a form, the BLOBs stay.
    const int kept = connection->CreateBlob("Sample.Person.Photo");
    load(S("Sample.Person"))->DeleteFromServer(true);
    EXPECT_TRUE(blobExists(kept));
    EXPECT_FALSE(existsOnServer(S("Sample.Person")));
    // A class the server does not have is deleted without complaint.
    EXPECT_NO_THROW(newClass(S("Sample.Nowhere"))->DeleteFromServer(true));
}

// Generation 3 knows the class by its short name; the delete reaches the stored class all the same.
TEST_F(ClassSaveServer, DeletingOnGeneration3UsesTheShortName)
{
    start(ts::VersionProfile::V3);
    auto c = load(S("Sample.Address"));
    ASSERT_EQ(c->ClassName(), S("Address"));
    c->DeleteFromServer(false);
    EXPECT_FALSE(c->ExistsOnServer);
    EXPECT_FALSE(existsOnServer(S("Address")));
    EXPECT_TRUE(existsOnServer(S("Person")));
}

// ---- Progress and requests ------------------------------------------------------------------------

TEST_F(ClassSaveServer, ProgressCountsKeywordsMembersAndStorages)
{
    start(ts::VersionProfile::V50);
    struct Row {
        int properties;
        QList<int> percents;
    };
    for (const Row &row : {Row{0, {50, 100}}, Row{2, {25, 50, 75, 100}}, Row{1, {33, 67, 100}}}) {
        auto c = newClass(S("Test.Progress") + QString::number(row.properties));
        for (int i = 0; i < row.properties; ++i)
            c->AddProperty(S("P") + QString::number(i));
        QList<int> percents;
        c->OnProgress = [&](TCacheClass *, const QString &format, const QString &className, int percent) {
            EXPECT_EQ(format, S("Saving class '%s'..."));
            EXPECT_EQ(className, c->ClassName());
            percents.append(percent);
        };
        ASSERT_TRUE(c->SaveClassToServer());
        EXPECT_EQ(percents, row.percents);
    }
}

// The shapes the dialects expect: ids with their separators, the older foreign key's fields,
// the method code through a local in pieces.
TEST_F(ClassSaveServer, RequestsFollowTheDialect)
{
    struct Row {
        ts::VersionProfile profile;
        QList<QByteArray> present;
        QList<QByteArray> absent;
    };
    const std::vector<Row> rows{
        {ts::VersionProfile::V50,
         {"%Dictionary.PropertyDefinition).%New(\"User.Req:P:\")", "%Dictionary.MethodDefinition).%New(\"User.Req:M\")",
          ".ReferencedClass=\"Sample.Person\""},
         {}},
        {ts::VersionProfile::V42,
         {"%ClassDefinition).%New(\"User.Req\")", "%Dictionary.PropertyDefinition).%New(\"User.Req:P:\")",
          ".FClass=\"Sample.Person\""},
         {"Projections"}},
        {ts::VersionProfile::V41, {"%PropertyDefinition).%New(\"User.Req:P:\")", ".FClass=\"Sample.Person\""}, {}},
        {ts::VersionProfile::V3, {"%PropertyDefinition).%New(\"Req.P.\")", "%MethodDefinition).%New(\"Req.M\")"},
         {"FClass", "Relationship"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(ts::profileName(row.profile).toStdString());
        start(row.profile);
        auto c = newClass(serverName(S("Req")));
        TCacheProperty *p = c->AddProperty(S("P"));
        p->Relationship = true;
        p->Cardinality = S("one");
        c->AddMethod(S("M"))->Implementation.clear();
        c->AddForeignKey(S("K"))->ReferencedClass = S("Sample.Person");
        c->AddProjection(S("J"));
        clearTranscript();
        ASSERT_TRUE(c->SaveClassToServer());
        for (const QByteArray &text : row.present)
            EXPECT_GT(countSent(text), 0) << text.constData();
        for (const QByteArray &text : row.absent)
            EXPECT_EQ(countSent(text), 0) << text.constData();
        if (c->SavesDictionaryMembers()) {
            // An empty method still sends its one (empty) piece through the local.
            EXPECT_EQ(countSent(".Implementation.Write(TmpMethodVar)"), 1);
        }
    }
}

} // namespace
