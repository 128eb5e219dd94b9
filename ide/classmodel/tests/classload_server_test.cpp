// Loading classes from the in-process test server's class dictionary, in every version profile:
// the model that comes out, the requests that go in, progress, and what failures leave behind.

#include "core/tests/latin1.h"
#include "ide/classmodel/cacheclass.h"

#include "core/errors.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "testserver/system/dictionarymodel.h"
#include "testserver/system/testserver.h"
#include "ide/classmodel/tests/sampleclasses.h"
#include "ide/classmodel/tests/testprint.h"

#include <QBuffer>
#include <QDir>

#include <cmath>

#include "core/tests/server/fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ClassLoadServer : public ::testing::Test {
protected:
    void TearDown() override { stop(); }

    void start(ts::VersionProfile profile)
    {
        stop();
        prompts = std::make_unique<ScopedUserPrompts>(std::make_unique<SilentUserPrompts>());
        ts::TestServerOptions options;
        options.profile = profile;
        options.sample = true;
        server = std::make_unique<ts::TestServer>(options);
        connection = servertest::connectLocal(server->start());
        ASSERT_TRUE(connection->Active());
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

    std::unique_ptr<TCacheClass> load(const QString &name, bool keywordsOnly = false)
    {
        auto c = newClass(name);
        c->LoadClassFromServer(keywordsOnly);
        return c;
    }

    // Writes class definition nodes straight into the dictionary's globals: each entry is the
    // subscripts and value of one ^KRVClassDef node, in ObjectScript syntax.
    void defineClass(const QList<const char *> &nodes)
    {
        for (const char *node : nodes)
            connection->Execute(QByteArrayLiteral("s ^KRVClassDef(") + node);
    }

    int job() const { return connection->Job().toInt(); }
    std::vector<QByteArray> sent() { return server->protocol().transcript().received(job()); }
    void clearTranscript() { server->protocol().transcript().clear(); }
    // Position of the first message at or after `from` that contains the text; -1 for none.
    int findSent(const std::vector<QByteArray> &messages, const QByteArray &text, int from = 0)
    {
        for (int i = from; i < int(messages.size()); ++i) {
            if (messages[size_t(i)].contains(text))
                return i;
        }
        return -1;
    }
    int countSent(const QByteArray &text)
    {
        int n = 0;
        for (const QByteArray &m : sent())
            n += m.contains(text) ? 1 : 0;
        return n;
    }
    bool localDefined(const QByteArray &name) { return connection->Eval("$d(" + name + ")") != "0"; }

    std::unique_ptr<ScopedUserPrompts> prompts;
    std::unique_ptr<ts::TestServer> server;
    std::unique_ptr<TMConnect> connection;
};

// ---- Comparing two loads of one class ------------------------------------------------------------

// What the older dialect of a given major version carries, compared between a load through it
// and a load through the newer dictionary.
struct Dialect {
    int major;
    bool dictionary() const { return major > 4; }
};

#define SAME(field) EXPECT_EQ(a.field, b.field) << what.toStdString() << " " #field

void compareProperty(const TCacheProperty &a, const TCacheProperty &b, Dialect d, const QString &what)
{
    SAME(Name);
    SAME(Description);
    SAME(Collection);
    SAME(Type);
    SAME(TypeKind);
    SAME(InitialExpression);
    SAME(Private);
    SAME(Calculated);
    SAME(Required);
    SAME(Final);
    SAME(MultiDimensional);
    SAME(Transient);
    SAME(SqlCollation);
    SAME(SqlColumnNumber);
    SAME(SqlComputeCode);
    SAME(SqlComputeOnChange);
    SAME(SqlComputed);
    SAME(SqlFieldName);
    SAME(SqlListDelimiter);
    SAME(SqlListType);
    SAME(Parameters);
    if (d.major >= 4) {
        SAME(Relationship);
        SAME(Cardinality);
        SAME(Inverse);
    }
    if (d.dictionary()) {
        SAME(ClientName);
        SAME(NotInheritable);
        SAME(ReadOnly);
        SAME(SequenceNumber);
        SAME(UDLTexts);
    }
}

void compareMethod(const TCacheMethod &a, const TCacheMethod &b, Dialect d, const QString &what)
{
    SAME(Name);
    SAME(Description);
    SAME(ClassMethod);
    SAME(Private);
    SAME(Final);
    SAME(SQLProc);
    SAME(ReturnType);
    SAME(HasReturnType);
    SAME(ReturnTypeKind);
    SAME(FormalSpec);
    SAME(CodeMode);
    SAME(Implementation);
    if (d.dictionary()) {
        SAME(Abstract);
        SAME(ProcedureBlock);
        SAME(SequenceNumber);
        SAME(ServerOnly);
        SAME(SoapBindingStyle);
        SAME(SoapBodyUse);
        SAME(SqlProc);
        SAME(SoapNameSpace);
        SAME(GenerateAfter);
        SAME(NotForProperty);
        SAME(NotInheritable);
        SAME(SqlName);
        SAME(PlaceAfter);
        SAME(Language);
        SAME(ClientName);
        SAME(WebMethod);
        SAME(PublicList);
    }
}

void compareQuery(const TCacheQuery &a, const TCacheQuery &b, Dialect d, const QString &what)
{
    SAME(Name);
    SAME(Description);
    SAME(Type);
    SAME(FormalSpec);
    SAME(SqlProc);
    SAME(SqlQuery);
    SAME(SqlView);
    SAME(SqlViewName);
    SAME(Parameters);
    if (d.dictionary()) {
        SAME(SqlName);
        SAME(Private);
        SAME(Final);
        SAME(NotInheritable);
        SAME(WebMethod);
    }
}

void compareParameter(const TCacheParameter &a, const TCacheParameter &b, Dialect d, const QString &what)
{
    SAME(Name);
    SAME(Description);
    SAME(Default);
    SAME(Final);
    if (d.dictionary()) {
        SAME(Type);
        SAME(Flags);
        SAME(Constraint);
        SAME(SequenceNumber);
    }
}

void compareIndex(const TCacheIndex &a, const TCacheIndex &b, Dialect d, const QString &what)
{
    SAME(Name);
    SAME(Description);
    SAME(Properties);
    SAME(Condition);
    SAME(Data);
    SAME(Extent);
    SAME(IdKey);
    SAME(PrimaryKey);
    SAME(Unique);
    if (d.dictionary()) {
        SAME(SqlName);
        SAME(Type);
        SAME(SequenceNumber);
        SAME(Parameters);
    }
}

void compareForeignKey(const TForeignKey &a, const TForeignKey &b, Dialect d, const QString &what)
{
    SAME(Name);
    SAME(Description);
    SAME(OnDelete);
    SAME(OnUpdate);
    SAME(Properties);
    SAME(ReferencedKey);
    SAME(SqlName);
    if (d.major >= 4) {
        SAME(ReferencedClass);
    }
    if (d.dictionary()) {
        SAME(SequenceNumber);
    }
}

void compareTrigger(const TCacheTrigger &a, const TCacheTrigger &b, Dialect d, const QString &what)
{
    SAME(Name);
    SAME(Code);
    SAME(Description);
    SAME(Event);
    SAME(Order);
    SAME(Time);
    if (d.major >= 4) {
        SAME(Final);
        SAME(SqlName);
    }
    if (d.dictionary()) {
        SAME(SequenceNumber);
    }
}

void compareSubscript(const TSQLMapSubscriptDefinition &a, const TSQLMapSubscriptDefinition &b, Dialect d,
                      const QString &what)
{
    SAME(AccessType);
    SAME(Delimiter);
    SAME(Expression);
    SAME(Name);
    SAME(NextCode);
    SAME(StartValue);
    SAME(StopExpression);
    SAME(StopValue);
    ASSERT_EQ(a.InvalidConditions.Count(), b.InvalidConditions.Count()) << what.toStdString();
    for (int c = 0; c < a.InvalidConditions.Count(); ++c) {
        EXPECT_EQ(a.InvalidConditions[c]->Expression, b.InvalidConditions[c]->Expression) << what.toStdString();
        EXPECT_EQ(a.InvalidConditions[c]->Name, b.InvalidConditions[c]->Name) << what.toStdString();
    }
    if (d.dictionary()) {
        SAME(DataAccess);
        SAME(LoopInitValue);
        SAME(NullMarker);
        ASSERT_EQ(a.AccessVars.Count(), b.AccessVars.Count()) << what.toStdString();
        for (int v = 0; v < a.AccessVars.Count(); ++v) {
            EXPECT_EQ(a.AccessVars[v]->Code, b.AccessVars[v]->Code) << what.toStdString();
            EXPECT_EQ(a.AccessVars[v]->Name, b.AccessVars[v]->Name) << what.toStdString();
            EXPECT_EQ(a.AccessVars[v]->Variable, b.AccessVars[v]->Variable) << what.toStdString();
        }
    }
}

void compareMap(const TSQLMapDefinition &a, const TSQLMapDefinition &b, Dialect d, const QString &what)
{
    SAME(Global);
    SAME(Name);
    SAME(PopulationPct);
    SAME(PopulationType);
    SAME(Structure);
    SAME(Type);
    if (d.dictionary()) {
        SAME(Condition);
        SAME(ConditionFields);
        SAME(ConditionalWithHostVars);
        SAME(RowReference);
    }
    ASSERT_EQ(a.Data.Count(), b.Data.Count()) << what.toStdString();
    for (int i = 0; i < a.Data.Count(); ++i) {
        const TSQLMapDataDefinition &x = *a.Data[i];
        const TSQLMapDataDefinition &y = *b.Data[i];
        EXPECT_TRUE(x.Delimiter == y.Delimiter && x.Name == y.Name && x.Node == y.Node && x.Piece == y.Piece
                    && x.RetrievalCode == y.RetrievalCode)
            << what.toStdString() << " map data " << i;
    }
    ASSERT_EQ(a.RowIdSpecs.Count(), b.RowIdSpecs.Count()) << what.toStdString();
    for (int i = 0; i < a.RowIdSpecs.Count(); ++i) {
        const TSQLMapRowIdSpecDefinition &x = *a.RowIdSpecs[i];
        const TSQLMapRowIdSpecDefinition &y = *b.RowIdSpecs[i];
        EXPECT_TRUE(x.Expression == y.Expression && x.Field == y.Field && x.Name == y.Name) << what.toStdString() << " row id " << i;
    }
    ASSERT_EQ(a.Subscripts.Count(), b.Subscripts.Count()) << what.toStdString();
    for (int i = 0; i < a.Subscripts.Count(); ++i)
        compareSubscript(*a.Subscripts[i], *b.Subscripts[i], d, what + S(" subscript ") + QString::number(i));
}

void compareStorage(const TStorageDefinition &a, const TStorageDefinition &b, Dialect d, const QString &what)
{
    SAME(DataLocation);
    SAME(DefaultData);
    SAME(Description);
    SAME(IdLocation);
    SAME(IndexLocation);
    SAME(Name);
    SAME(State);
    SAME(Type);
    if (d.dictionary()) {
        SAME(Final);
        SAME(IdExpression);
        SAME(SqlChildSub);
        SAME(SqlIdExpression);
        SAME(SqlRowIdName);
        SAME(SqlRowIdProperty);
        SAME(SqlTableNumber);
        SAME(SequenceNumber);
        SAME(StreamLocation);
    }
    ASSERT_EQ(a.IndexDefinitions.Count(), b.IndexDefinitions.Count()) << what.toStdString();
    for (int i = 0; i < a.IndexDefinitions.Count(); ++i) {
        EXPECT_EQ(a.IndexDefinitions[i]->Location, b.IndexDefinitions[i]->Location) << what.toStdString();
        EXPECT_EQ(a.IndexDefinitions[i]->Name, b.IndexDefinitions[i]->Name) << what.toStdString();
    }
    ASSERT_EQ(a.DataDefinitions.Count(), b.DataDefinitions.Count()) << what.toStdString();
    for (int i = 0; i < a.DataDefinitions.Count(); ++i) {
        const TStorageDataDefinition &x = *a.DataDefinitions[i];
        const TStorageDataDefinition &y = *b.DataDefinitions[i];
        EXPECT_TRUE(x.Name == y.Name && x.Structure == y.Structure && x.Subscript == y.Subscript)
            << what.toStdString() << " data " << i;
        ASSERT_EQ(x.Values.Count(), y.Values.Count()) << what.toStdString();
        for (int v = 0; v < x.Values.Count(); ++v) {
            EXPECT_EQ(x.Values[v]->Name, y.Values[v]->Name) << what.toStdString();
            EXPECT_EQ(x.Values[v]->Value, y.Values[v]->Value) << what.toStdString();
        }
        if (d.dictionary()) {
            EXPECT_EQ(x.Attribute, y.Attribute) << what.toStdString();
        }
    }
    ASSERT_EQ(a.SQLMaps.Count(), b.SQLMaps.Count()) << what.toStdString() << " SQL storage";
    if (a.SQLMaps.Count() == 0)
        return;
    const TSQLDefinition &sa = *a.SQLMaps[0];
    const TSQLDefinition &sb = *b.SQLMaps[0];
    ASSERT_EQ(sa.Maps.Count(), sb.Maps.Count()) << what.toStdString();
    for (int k = 0; k < sa.Maps.Count(); ++k)
        compareMap(*sa.Maps[k], *sb.Maps[k], d, what + S(" map ") + QString::number(k));
}

template <typename Record, typename Compare>
void compareList(const TMemberList<Record> &a, const TMemberList<Record> &b, Dialect d, const QString &what,
                 Compare compare)
{
    ASSERT_EQ(a.Count(), b.Count()) << what.toStdString();
    for (int i = 0; i < a.Count(); ++i)
        compare(*a[i], *b[i], d, what + QLatin1Char(' ') + a[i]->Name);
}

// a was loaded through dialect d, b through the newer dictionary.
void compareClasses(const TCacheClass &a, const TCacheClass &b, Dialect d)
{
    const QString what = b.ClassName();
    SAME(Super);
    SAME(Description);
    SAME(Persistent);
    SAME(Serial);
    SAME(Datatype);
    SAME(Final);
    SAME(Abstract);
    SAME(System);
    SAME(IncludeCode);
    SAME(IncludeGenerator);
    SAME(CompileAfter);
    SAME(StorageStrategy);
    SAME(SqlCategory);
    SAME(SqlRowIdName);
    SAME(SqlRowIdPrivate);
    SAME(SqlTableName);
    SAME(DdlAllowed);
    SAME(Owner);
    SAME(Hidden);
    SAME(Loaded);
    compareList(a.Properties, b.Properties, d, what, compareProperty);
    compareList(a.Methods, b.Methods, d, what, compareMethod);
    compareList(a.Queries, b.Queries, d, what, compareQuery);
    compareList(a.Parameters, b.Parameters, d, what, compareParameter);
    compareList(a.Indices, b.Indices, d, what, compareIndex);
    compareList(a.ForeignKeys, b.ForeignKeys, d, what, compareForeignKey);
    compareList(a.Triggers, b.Triggers, d, what, compareTrigger);
    ASSERT_EQ(a.Storages.Count(), b.Storages.Count()) << what.toStdString();
    for (int i = 0; i < a.Storages.Count(); ++i)
        compareStorage(*a.Storages[i], *b.Storages[i], d, what + S(" storage ") + a.Storages[i]->Name);
    // Every record carries the name of the class it was loaded into.
    for (const TCacheProperty &p : a.Properties)
        EXPECT_EQ(p.ClassName, a.ClassName());
    for (const TCacheMethod &m : a.Methods)
        EXPECT_EQ(m.ClassName, a.ClassName());
    for (const TStorageDefinition &s : a.Storages)
        EXPECT_EQ(s.ClassName, a.ClassName());
}

#undef SAME

// The percents a load reports for `steps` of `total` counted members.
QList<int> expectedPercents(int steps, int total)
{
    QList<int> percents;
    for (int done = 1; done <= steps; ++done)
        percents.append(int(std::nearbyint(done * 100.0 / total)));
    return percents;
}

int countedMembers(const TCacheClass &c)
{
    return c.Properties.Count() + c.Methods.Count() + c.Queries.Count() + c.Parameters.Count()
        + c.Indices.Count() + c.Storages.Count() + c.Triggers.Count() + c.ForeignKeys.Count();
}

// ---- Tests ----------------------------------------------------------------------------------------

TEST_F(ClassLoadServer, SampleClassesLoadAlikeInEveryPackagedProfile)
{
    const QStringList names = sampleClassNames();
    ASSERT_FALSE(names.isEmpty());

    start(ts::VersionProfile::V50);
    std::vector<std::unique_ptr<TCacheClass>> reference;
    for (const QString &name : names) {
        reference.push_back(load(name));
        const TCacheClass &c = *reference.back();
        EXPECT_EQ(c.ClassName(), name);
        EXPECT_TRUE(c.Loaded);
        // Each sample class has something to compare.
        EXPECT_GT(c.Properties.Count() + c.Methods.Count() + c.Storages.Count(), 0) << name.toStdString();
    }
    // The SQL storage tree is part of the comparison: some sample has maps with subscripts.
    bool sqlSubscripts = false;
    for (const auto &c : reference) {
        for (const TStorageDefinition &st : c->Storages) {
            for (const TSQLDefinition &sql : st.SQLMaps) {
                for (const TSQLMapDefinition &map : sql.Maps)
                    sqlSubscripts = sqlSubscripts || map.Subscripts.Count() > 0;
            }
        }
    }
    EXPECT_TRUE(sqlSubscripts);

    for (const ts::VersionProfile profile : {ts::VersionProfile::V41, ts::VersionProfile::V42}) {
        start(profile);
        for (size_t i = 0; i < reference.size(); ++i) {
            SCOPED_TRACE(ts::profileName(profile).toStdString() + " " + names[qsizetype(i)].toStdString());
            const auto c = load(names[qsizetype(i)]);
            compareClasses(*c, *reference[i], Dialect{4});
        }
    }
}

TEST_F(ClassLoadServer, EveryMemberKindComesThroughInTheNewerDictionary)
{
    start(ts::VersionProfile::V50);
    const auto c = load(S("Sample.Everything"));
    EXPECT_GT(c->Properties.Count(), 0);
    EXPECT_GT(c->Methods.Count(), 0);
    EXPECT_GT(c->Queries.Count(), 0);
    EXPECT_GT(c->Parameters.Count(), 0);
    EXPECT_GT(c->Indices.Count(), 0);
    EXPECT_GT(c->ForeignKeys.Count(), 0);
    EXPECT_GT(c->Triggers.Count(), 0);
    EXPECT_GT(c->Projections.Count(), 0);
    for (const TCacheProjection &p : c->Projections)
        EXPECT_EQ(p.ClassName, c->ClassName());
    EXPECT_GT(c->Storages.Count(), 0);
}

// A class of known shape on profile 3, whose names have no package: the loader reads the older
// family's lists, including the generation-3 foreign keys and triggers.
TEST_F(ClassLoadServer, OlderDictionaryOfGeneration3)
{
    start(ts::VersionProfile::V3);
    defineClass({
        "\"Probe3\")=1",
        "\"Probe3\",\"ClassType\")=\"persistent\"",
        "\"Probe3\",\"Super\")=\"%Persistent\"",
        "\"Probe3\",\"Description\")=\"two\"_$c(13,10)_\"lines\"",
        "\"Probe3\",\"Properties\",1)=\"Items\"",
        "\"Probe3\",\"Properties\",1,\"Type\")=\"%String\"",
        "\"Probe3\",\"Properties\",1,\"Collection\")=\"list\"",
        "\"Probe3\",\"Properties\",1,\"Parameters\",\"MAXLEN\")=\"20\"",
        "\"Probe3\",\"Methods\",1)=\"Calc\"",
        "\"Probe3\",\"Methods\",1,\"CodeMode\")=\"call\"",
        "\"Probe3\",\"Methods\",1,\"Implementation\",1)=\"Calc^Rtn\"",
        "\"Probe3\",\"Methods\",2)=\"Gen\"",
        "\"Probe3\",\"Methods\",2,\"CodeMode\")=\"objectgenerator\"",
        "\"Probe3\",\"Methods\",2,\"Implementation\",1)=\" q 1\"",
        "\"Probe3\",\"ForeignKeys\",1)=\"Fk\"",
        "\"Probe3\",\"ForeignKeys\",1,\"Properties\")=\"Items\"",
        "\"Probe3\",\"ForeignKeys\",1,\"ReferencedKey\")=\"Key\"",
        "\"Probe3\",\"Triggers\",1)=\"Tr\"",
        "\"Probe3\",\"Triggers\",1,\"Event\")=\"INSERT\"",
        "\"Probe3\",\"Triggers\",1,\"Code\")=\" s x=1\"",
    });
    const auto c = load(S("Probe3"));
    EXPECT_EQ(c->ClassName(), S("Probe3"));
    EXPECT_TRUE(c->Persistent);
    EXPECT_EQ(c->Super, S("%Persistent"));
    EXPECT_EQ(c->Description, S("two\r\nlines"));
    ASSERT_EQ(c->Properties.Count(), 1);
    EXPECT_EQ(c->Properties[0]->Collection, ckList);
    EXPECT_EQ(c->Properties[0]->TypeKind, tkString);
    EXPECT_EQ(c->Properties[0]->Parameters, QStringList{S("MAXLEN=20")});
    EXPECT_FALSE(c->Properties[0]->Relationship); // not asked below generation 4
    ASSERT_EQ(c->Methods.Count(), 2);
    EXPECT_EQ(c->FindMethod(S("Calc"))->Implementation, QStringList{S("Calc^Rtn")});
    EXPECT_EQ(c->FindMethod(S("Gen"))->Implementation, QStringList{S(" q 1")});
    // Keywords the older dictionary lacks keep what a new method has.
    EXPECT_EQ(c->FindMethod(S("Gen"))->Language, S("cache"));
    ASSERT_EQ(c->ForeignKeys.Count(), 1);
    EXPECT_EQ(c->ForeignKeys[0]->Properties, S("Items"));
    EXPECT_EQ(c->ForeignKeys[0]->ReferencedKey, S("Key"));
    ASSERT_EQ(c->Triggers.Count(), 1);
    EXPECT_EQ(c->Triggers[0]->Event, S("INSERT"));
    EXPECT_EQ(c->Triggers[0]->Code, S(" s x=1"));
    EXPECT_EQ(countSent("%Dictionary"), 0);
}

// The probe: two properties, one method, one storage, nothing else.
const QList<const char *> ProbeNodes = {
    "\"User.Probe\")=1",
    "\"User.Probe\",\"ClassType\")=\"persistent\"",
    "\"User.Probe\",\"Super\")=\"%Persistent\"",
    "\"User.Probe\",\"Properties\",1)=\"A\"",
    "\"User.Probe\",\"Properties\",1,\"Type\")=\"%String\"",
    "\"User.Probe\",\"Properties\",2)=\"B\"",
    "\"User.Probe\",\"Properties\",2,\"Type\")=\"%Integer\"",
    "\"User.Probe\",\"Methods\",1)=\"Go\"",
    "\"User.Probe\",\"Methods\",1,\"Implementation\",1)=\" q 1\"",
    "\"User.Probe\",\"Storages\",1)=\"Default\"",
    "\"User.Probe\",\"Storages\",1,\"DataLocation\")=\"^User.ProbeD\"",
};

TEST_F(ClassLoadServer, RequestSequenceProgressAndCleanUp)
{
    start(ts::VersionProfile::V50);
    defineClass(ProbeNodes);
    clearTranscript();

    auto c = newClass(S("Probe"));
    QList<int> percents;
    QStringList messages;
    c->OnProgress = [&](TCacheClass *, const QString &format, const QString &name, int percent) {
        percents.append(percent);
        messages.append(format + QLatin1Char('|') + name);
    };
    c->LoadClassFromServer(false);

    EXPECT_EQ(c->OldName, S("Probe"));
    EXPECT_EQ(c->ClassName(), S("User.Probe"));
    EXPECT_EQ(percents, (QList<int>{25, 50, 75, 100}));
    EXPECT_EQ(messages.value(0), S("Loading class '%s'...|User.Probe"));

    // The requests, in order: the version, the class object, the header list, the two dictionary
    // lists, the members (method before properties), the storage, the close and the kills.
    const std::vector<QByteArray> m = sent();
    int at = 0;
    for (const QByteArray &step : {
             QByteArray("$$GetVersion^%apiOBJ()"),
             QByteArray("s CClassUseraProbe=##class(%Dictionary.ClassDefinition).%OpenId(\"User.Probe\")"),
             QByteArray("s MITEMINFO=$lb(\"\",\"\",CClassUseraProbe.Super,"),
             QByteArray("$lb(CClassUseraProbe.ClassType,CClassUseraProbe.Language,"),
             QByteArray("$lb(CClassUseraProbe.ClassDefinitionError,"),
             QByteArray("s MOREFTEMP=CClassUseraProbe.Methods.GetAt(1)"),
             QByteArray("s TempStream=MOREFTEMP.Implementation.Size d MOREFTEMP.Implementation.Rewind()"),
             QByteArray("MOREFTEMP.Implementation.Read(.TempStream)"),
             QByteArray("s MOREFTEMP=CClassUseraProbe.Properties.GetAt(1)"),
             QByteArray("s MITEMINFO=$lb(MOREFTEMP.Relationship,MOREFTEMP.Cardinality,MOREFTEMP.Inverse)"),
             QByteArray("CClassUseraProbe.Properties.GetAt(1).Parameters.Next(\"\")"),
             QByteArray("s MOREFTEMP=CClassUseraProbe.Properties.GetAt(2)"),
             QByteArray("s MOREFTEMP=CClassUseraProbe.Storages.GetAt(1)"),
             QByteArray("s CacheConnectClosing=CClassUseraProbe.%Close()"),
             QByteArray("CClassUseraProbe"),
             QByteArray("MOREFTEMP"),
             QByteArray("MITEMINFO"),
         }) {
        const int found = findSent(m, step, at);
        ASSERT_GE(found, 0) << "missing in order: " << step.toStdString();
        at = found + 1;
    }
    EXPECT_EQ(countSent("$$GetVersion^%apiOBJ()"), 1);
    EXPECT_FALSE(localDefined("CClassUseraProbe"));
    EXPECT_FALSE(localDefined("MOREFTEMP"));
    EXPECT_FALSE(localDefined("MITEMINFO"));

    ASSERT_EQ(c->Properties.Count(), 2);
    EXPECT_EQ(c->Properties[1]->TypeKind, tkInteger);
    ASSERT_EQ(c->Methods.Count(), 1);
    EXPECT_EQ(c->Methods[0]->Implementation, QStringList{S(" q 1")});
    ASSERT_EQ(c->Storages.Count(), 1);
    EXPECT_EQ(c->Storages[0]->DataLocation, S("^User.ProbeD"));
    EXPECT_EQ(c->Storages[0]->ClassName, S("User.Probe"));
}

TEST_F(ClassLoadServer, KeywordsOnlyKeepsMembersAndReplacesStorages)
{
    start(ts::VersionProfile::V50);
    defineClass(ProbeNodes);
    auto c = load(S("User.Probe"));
    c->Properties[0]->Description = S("unsaved edit");
    c->AddMethod(S("NotYetSaved"));
    // The compiler adds a storage on the server meanwhile.
    defineClass({"\"User.Probe\",\"Storages\",2)=\"Extra\""});
    QList<int> percents;
    c->OnProgress = [&](TCacheClass *, const QString &, const QString &, int percent) { percents.append(percent); };
    clearTranscript();

    c->LoadClassFromServer(true);
    EXPECT_EQ(c->Properties[0]->Description, S("unsaved edit"));
    EXPECT_NE(c->FindMethod(S("NotYetSaved")), nullptr);
    ASSERT_EQ(c->Storages.Count(), 2);
    EXPECT_EQ(c->Storages[1]->Name, S("Extra"));
    // Only the storages count now: two of five counted members.
    EXPECT_EQ(percents, expectedPercents(2, 5));
    EXPECT_EQ(countSent(".Properties.GetAt("), 0);
    EXPECT_EQ(countSent(".Methods.GetAt("), 0);
}

TEST_F(ClassLoadServer, ProgressCountsEveryCountedMemberOfASampleClass)
{
    start(ts::VersionProfile::V50);
    auto c = newClass(S("Sample.Everything"));
    QList<int> percents;
    c->OnProgress = [&](TCacheClass *, const QString &, const QString &, int percent) { percents.append(percent); };
    c->LoadClassFromServer(false);
    const int total = countedMembers(*c);
    ASSERT_GT(total, 0);
    EXPECT_EQ(percents, expectedPercents(total, total));
}

TEST_F(ClassLoadServer, AClassTheServerLacksRaisesAndChangesNothingElse)
{
    for (const ts::VersionProfile profile : {ts::VersionProfile::V3, ts::VersionProfile::V50}) {
        SCOPED_TRACE(ts::profileName(profile).toStdString());
        start(profile);
        auto c = newClass(S("Nothing"));
        c->AddProperty(S("Kept"));
        try {
            c->LoadClassFromServer(false);
            FAIL() << "no error";
        } catch (const ECacheObjectError &e) {
            const QString expected = profile == ts::VersionProfile::V3 ? S("Nothing") : S("User.Nothing");
            EXPECT_EQ(e.message(), S("Can't load information about '%1' class").arg(expected));
        }
        EXPECT_EQ(c->OldName, S("Nothing"));
        ASSERT_EQ(c->Properties.Count(), 1);
        EXPECT_FALSE(c->Loaded);
        EXPECT_FALSE(localDefined(c->ObjectVarName().toLatin1()));
    }
}

TEST_F(ClassLoadServer, AFailingRequestHalfWayLeavesNoServerLocals)
{
    start(ts::VersionProfile::V50);
    auto c = newClass(S("Sample.Person"));
    int steps = 0;
    // After the first member the next request is answered with a server error.
    c->OnProgress = [&](TCacheClass *, const QString &, const QString &, int) {
        if (++steps == 1)
            server->protocol().answerNextRequestWith(job(), QByteArrayLiteral("<UNDEFINED>zLoad^Test *x"));
    };
    EXPECT_THROW(c->LoadClassFromServer(false), KorvelError);
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(c->Loaded);
    for (const QByteArray &local : {QByteArray("CClassSampleaPerson"), QByteArray("MOREFTEMP"),
                                    QByteArray("MITEMINFO"), QByteArray("TempStream")})
        EXPECT_FALSE(localDefined(local)) << local.toStdString();

    // The connection is fine afterwards and a second load succeeds.
    c->OnProgress = nullptr;
    c->LoadClassFromServer(false);
    EXPECT_TRUE(c->Loaded);
}

TEST_F(ClassLoadServer, FindMethodOnAClassNotLoadedFetchesOnlyThatMethod)
{
    struct Case {
        ts::VersionProfile profile;
        const char *className;
        const char *family;
    };
    const Case cases[] = {
        {ts::VersionProfile::V50, "Probe", "%Dictionary.MethodDefinition"},
        {ts::VersionProfile::V41, "Probe", "%MethodDefinition"},
        {ts::VersionProfile::V3, "Probe", "%MethodDefinition"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(ts::profileName(k.profile).toStdString());
        start(k.profile);
        const char *cls = k.profile == ts::VersionProfile::V3 ? "\"Probe\"" : "\"User.Probe\"";
        for (const char *node : ProbeNodes) {
            QByteArray n(node);
            n.replace("\"User.Probe\"", cls);
            connection->Execute("s ^KRVClassDef(" + n);
        }
        auto c = newClass(S(k.className));
        c->AddMethod(S("InMemory"));
        clearTranscript();

        TCacheMethod *m = c->FindMethod(S("Go"));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Implementation, QStringList{S(" q 1")});
        EXPECT_EQ(c->Methods.Count(), 2);
        EXPECT_EQ(countSent(k.family), 2); // exists, then open
        EXPECT_EQ(countSent("ClassDefinition"), 0);
        EXPECT_EQ(countSent(".Properties"), 0);
        EXPECT_FALSE(localDefined("MOREFTEMP"));
        EXPECT_FALSE(c->Loaded);

        // A method the server does not have: one request, nothing added.
        clearTranscript();
        EXPECT_EQ(c->FindMethod(S("Missing")), nullptr);
        EXPECT_EQ(sent().size(), 1u);
        EXPECT_EQ(c->Methods.Count(), 2);
        // A method already in memory needs no request at all.
        clearTranscript();
        EXPECT_NE(c->FindMethod(S("InMemory")), nullptr);
        EXPECT_TRUE(sent().empty());
    }
}

TEST_F(ClassLoadServer, LongStreamsAreReadWholeAndEmptyOnesNotAtAll)
{
    start(ts::VersionProfile::V50);
    defineClass({
        "\"User.Long\")=1",
        "\"User.Long\",\"Methods\",1)=\"Big\"",
        "\"User.Long\",\"Methods\",2)=\"Empty\"",
        "\"User.Long\",\"UDLTexts\",1)=\"Notes\"",
    });
    // Three lines of 20,000 characters each: more than one read of a stream hands out.
    QStringList lines;
    for (const char fill : {'a', 'b', 'c'}) {
        lines.append(QString(20000, QLatin1Char(fill)));
        const QByteArray line(20000, fill);
        const QByteArray n = QByteArray::number(lines.size());
        connection->Execute("s ^KRVClassDef(\"User.Long\",\"Methods\",1,\"Implementation\"," + n + ")=\"" + line + "\"");
        connection->Execute("s ^KRVClassDef(\"User.Long\",\"UDLTexts\",1,\"Content\"," + n + ")=\"" + line + "\"");
    }
    clearTranscript();
    const auto c = load(S("User.Long"));
    ASSERT_EQ(c->Methods.Count(), 2);
    EXPECT_EQ(c->Methods[0]->Implementation, lines);
    EXPECT_TRUE(c->Methods[1]->Implementation.isEmpty());
    EXPECT_EQ(countSent("MOREFTEMP.Implementation.Read(.TempStream)"), 2);
    ASSERT_EQ(c->UDLTexts.Count(), 1);
    EXPECT_EQ(c->UDLTexts[0]->Content, lines);
    EXPECT_EQ(c->UDLTexts[0]->ClassName, S("User.Long"));
}

TEST_F(ClassLoadServer, SaveAndCloseStatusesAreChecked)
{
    start(ts::VersionProfile::V50);
    defineClass(ProbeNodes);
    connection->Execute("s Obj=##class(%Dictionary.ClassDefinition).%OpenId(\"User.Probe\")");
    auto c = newClass(S("User.Probe"));
    ts::dictstore::injectSaveFailure(server->store(), "User.Probe", "ERROR #5001: disk full");
    try {
        c->SaveServerObject("Obj");
        FAIL() << "a failed save passed";
    } catch (const EDravexUserError &e) {
        EXPECT_TRUE(e.message().startsWith(S("Cannot save object with reference Obj"))) << e.what();
        EXPECT_TRUE(e.message().contains(S("disk full"))) << e.what();
    }
    c->SaveServerObject("Obj"); // the failure was used up
    c->CloseServerObject("Obj");
    // From generation 5 a closed object's local is emptied.
    EXPECT_EQ(connection->Eval("Obj"), QByteArray());
    EXPECT_EQ(countSent("s CacheConnectClosing=Obj.%Close()"), 1);
}

TEST_F(ClassLoadServer, FormDesignComesFromTheDesignMethodBeforeTheOlderBlob)
{
    start(ts::VersionProfile::V50);
    defineClass({
        "\"User.OldForm\")=1",
        "\"User.OldForm\",\"Super\")=\"%TMForm\"",
        "\"User.NewForm\")=1",
        "\"User.NewForm\",\"Super\")=\"%TMForm\"",
        "\"User.NewForm\",\"Methods\",1)=\"DesignDefinition\"",
        "\"User.NewForm\",\"Methods\",1,\"Implementation\",1)=\"#if 0\"",
        "\"User.NewForm\",\"Methods\",1,\"Implementation\",2)=\" ;object DesignForm: TDesignForm\"",
        "\"User.NewForm\",\"Methods\",1,\"Implementation\",3)=\" ;  Left = 8\"",
        "\"User.NewForm\",\"Methods\",1,\"Implementation\",4)=\"#endif\"",
    });
    // Both forms also have an older binary design BLOB filed under their class name.
    const QByteArray legacy("TPF0\x01binary form", 16);
    for (const char *kind : {"User.OldForm", "User.NewForm"}) {
        const int id = connection->CreateBlob(kind);
        ASSERT_GT(id, 0);
        QBuffer blob;
        blob.setData(legacy);
        blob.open(QIODevice::ReadOnly);
        ASSERT_EQ(connection->WriteBlob(id, &blob), id);
    }

    auto newForm = newClass(S("User.NewForm"));
    newForm->IsForm = true;
    newForm->LoadClassFromServer(false);
    EXPECT_EQ(newForm->DesignBytes(), QByteArray("object DesignForm: TDesignForm\r\n  Left = 8\r\n"));

    auto oldForm = newClass(S("User.OldForm"));
    oldForm->IsForm = true;
    oldForm->LoadClassFromServer(false);
    EXPECT_EQ(oldForm->DesignBytes(), legacy);

    // A class not marked as a form gets no design at all.
    auto plain = load(S("User.OldForm"));
    EXPECT_TRUE(plain->DesignBytes().isEmpty());
    EXPECT_FALSE(plain->IsForm);
}

} // namespace
