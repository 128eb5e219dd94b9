// The class dictionary driven as the development environment drives it: the load and save
// command sequences of every server generation, sent over the wire.

#include "dictionarywire.h"

#include "testserver/system/dictionary.h"
#include "testserver/system/testserver.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ts;
using dictwire::Node;

namespace {

// One server generation to test against. The profile configures the server, while major and number
// steer dictwire::Client: from major 5 on, class objects come from the %Dictionary family, and
// number tells 4.1 from 4.2, which share major 4 but save class members through different classes.
struct Generation {
    VersionProfile profile;
    int major;
    int number;
    const char *name;
};

// The tests below pick entries by position, so index 3 means v5 in every plain TEST and in their
// case tables. A new generation belongs at the end; put in the middle, it would shift what those
// indexes mean.
const Generation kGenerations[] = {
    {VersionProfile::V3, 3, 32, "v3"},
    {VersionProfile::V41, 4, 41, "v41"},
    {VersionProfile::V42, 4, 42, "v42"},
    {VersionProfile::V50, 5, 50, "v50"},
};

// A running server of one generation and a client connected to it. Every Session starts a server
// of its own, so what one case changes doesn't reach the next, unless two sessions are given the
// same data file.
class Session {
public:
    explicit Session(const Generation &g, bool sample = true, const QString &dataFile = {})
    {
        TestServerOptions o;
        o.profile = g.profile;
        o.sample = sample;
        o.dataFile = dataFile;
        server = std::make_unique<TestServer>(o);
        // The port is known only once the server has started, so the connection below has to come
        // after this line.
        port = server->start();
        QString error;
        // A failed connection throws at once, which ends the test with the reason instead of
        // letting later requests fail in less clear ways.
        if (!raw.connect(port, "USER", &error))
            throw std::runtime_error(error.toStdString());
        // The numbers handed over here decide every command the client composes. They must fit the
        // profile set above, or the client would ask for classes that this server doesn't have.
        client = std::make_unique<dictwire::Client>(raw, g.major, g.number);
    }
    // The connection ends before the server stops. The restart test relies on this running at the
    // end of its inner block, so that the first server is down before a second one opens the same
    // file.
    ~Session()
    {
        raw.quit();
        server->stop();
    }
    // Declared first and therefore destroyed last, after the two clients that talk to it.
    std::unique_ptr<TestServer> server;
    std::uint16_t port = 0;
    RawClient raw;
    std::unique_ptr<dictwire::Client> client;
};

// What a copy saved by the older storage writer cannot carry: it leaves the class-name value out.
Node withoutClassNameValues(Node cls)
{
    // The class is taken by value, so the caller's node stays as it was. Without storages there is
    // nothing to strip.
    auto storages = cls.kids.find("Storages");
    if (storages == cls.kids.end())
        return cls;
    for (Node &st : storages->second) {
        auto dataList = st.kids.find("Data");
        if (dataList == st.kids.end())
            continue;
        for (Node &data : dataList->second) {
            // The index operator creates an empty list where a data definition has no values. The
            // erase below removes that again, as it does a list emptied by the filter: a loaded
            // node has no Values entry at all when the count is zero, and a left-over one would
            // break the comparison.
            QList<Node> &values = data.kids["Values"];
            values.removeIf([](const Node &v) { return v.get("Value") == "%%CLASSNAME"; });
            if (values.isEmpty())
                data.kids.erase("Values");
        }
    }
    return cls;
}

// What the client's save itself changes: the SOAP keywords get their defaults, the older storage
// writer leaves the class-name value out, the newer one fills empty data structures.
Node asSaved(Node cls, const Generation &g)
{
    // Client::save sends these two defaults only in its branch for major 5 and up. An original
    // with an empty SoapBodyUse is thus expected back with "literal", and one that already has a
    // value keeps it.
    if (g.major >= 5) {
        if (cls.get("SoapBodyUse").isEmpty())
            cls.f["SoapBodyUse"] = "literal";
        if (cls.get("SoapBindingStyle").isEmpty())
            cls.f["SoapBindingStyle"] = "document";
    }
    // Numbers 32 and 41 go through the older writer, which skips these values; 42 and 50 go
    // through the newer one, which sends them.
    if (g.number < 42)
        cls = withoutClassNameValues(cls);
    if (auto storages = cls.kids.find("Storages"); storages != cls.kids.end()) {
        for (Node &st : storages->second) {
            if (auto data = st.kids.find("Data"); data != st.kids.end()) {
                for (Node &d : data->second) {
                    // Mirrors the fallback in saveStorages. If one of the two changes, the other
                    // has to follow, or the round trip reports a difference in every data
                    // definition without a structure.
                    if (g.number >= 42 && d.get("Structure").isEmpty())
                        d.f["Structure"] = "listnode";
                }
            }
        }
    }
    // The trigger lines carry neither Final nor SqlName: a save loses them.
    if (auto triggers = cls.kids.find("Triggers"); triggers != cls.kids.end()) {
        for (Node &t : triggers->second) {
            // Values that are already empty stay empty. On generation 3 the load fills both fields
            // from an empty placeholder, and setting Final to "0" there would expect something the
            // load never returns.
            if (!t.get("SqlName").isEmpty())
                t.f["SqlName"] = "";
            if (!t.get("Final").isEmpty())
                t.f["Final"] = "0";
        }
    }
    return cls;
}

// Gives a class another name and drops the two fields that can't match between an original and its
// copy: the time of the last change and the name as the dictionary itself reports it. Both sides
// of a comparison have to pass through here.
Node renamed(Node cls, const QByteArray &name)
{
    cls.name = name;
    cls.f.erase("TimeChanged");
    cls.f.erase("DictionaryName");
    return cls;
}

// Finds the first member with exactly this name. A missing collection and a missing member both
// give nullptr, so callers assert before they use the result. The pointer leads into n and is
// valid only while n lives and its list isn't changed.
const Node *kid(const Node &n, const QByteArray &collection, const QByteArray &name)
{
    auto it = n.kids.find(collection);
    if (it == n.kids.end())
        return nullptr;
    for (const Node &k : it->second) {
        if (k.name == name)
            return &k;
    }
    return nullptr;
}

} // namespace

// Every sample class, in every generation: loaded, saved under another name with the save
// sequence, and loaded again, reads back the same as the original.
class DictionaryRoundTrip : public testing::TestWithParam<Generation> {};

// The original is read once and compared with its copy after two adjustments: renamed removes what
// must differ, and asSaved applies what the save sequence changes on its way.
TEST_P(DictionaryRoundTrip, SampleClassesSurviveLoadSaveLoad)
{
    const Generation g = GetParam();
    Session s(g);
    for (const QByteArray name : {"Sample.Person", "Sample.Address", "Sample.CustomerForm", "Sample.Everything",
                                  "Sample.LegacyTable"}) {
        SCOPED_TRACE(name.constData());
        // On generation 3 this packaged name is still the one to ask for. The copy's name then
        // loses its first seven characters, "Sample.", so that "Sample.Person" is saved as
        // "PersonCopy"; elsewhere it is saved as "Sample.PersonCopy".
        const Node original = s.client->load(name);
        // Generation 3 knows no packages: its class names have no points.
        const QByteArray copyName = g.major == 3 ? name.mid(7) + "Copy" : name + "Copy";
        s.client->save(renamed(original, copyName));
        Node copy = s.client->load(copyName);
        const Node expected = asSaved(renamed(original, copyName), g);
        // The copy has this name already; the call is made to drop its change time and dictionary
        // name, as was done for the expected node.
        copy = renamed(copy, copyName);
        EXPECT_EQ(copy, expected);
    }
}

// The round trip would also pass if the same field were lost in both loads. This test compares
// single values with what the sample classes contain, and so shows that the load itself reads
// them.
TEST_P(DictionaryRoundTrip, LoadReadsWhatTheFixturesHold)
{
    const Generation g = GetParam();
    Session s(g);
    const Node person = s.client->load("Sample.Person");
    EXPECT_EQ(person.get("Super"), "%Persistent");
    // Before major 5 the kind of class is a set of flags, of which Persistent is one; from 5 on it
    // is a word in ClassType.
    EXPECT_EQ(person.get(g.major < 5 ? "Persistent" : "ClassType"), g.major < 5 ? "1" : "persistent");
    const Node *name = kid(person, "Properties", "Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->get("Type"), "%String");
    EXPECT_EQ(name->get("Required"), "1");
    EXPECT_EQ(name->params, (QList<QByteArray>{"MAXLEN=50"}));
    const Node *greeting = kid(person, "Methods", "Greeting");
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(greeting->lines, (QList<QByteArray>{" q \"Hello, \"_..Name"}));
    // Asserted rather than expected, because front() on the next line needs an element.
    ASSERT_EQ(person.kids.at("Storages").size(), 1);
    EXPECT_EQ(person.kids.at("Storages").front().get("DataLocation"), "^Sample.PersonD");

    // The form's design lines, and the SQL storage with its maps in both shapes.
    const Node form = s.client->load("Sample.CustomerForm");
    const Node *design = kid(form, "Methods", "DesignDefinition");
    ASSERT_NE(design, nullptr);
    EXPECT_EQ(design->lines.value(1), " ;object DesignForm: TDesignForm");
    EXPECT_EQ(design->lines.last(), "#endif");

    // The load brings both shapes of SQL storage into the same tree: SQL, then Maps, then
    // Subscripts. The same path therefore works in every generation, although the older servers
    // keep the maps behind a binding object.
    const Node table = s.client->load("Sample.LegacyTable");
    const Node &storage = table.kids.at("Storages").front();
    ASSERT_EQ(storage.kids.count("SQL"), 1u);
    const Node &map = storage.kids.at("SQL").front().kids.at("Maps").front();
    EXPECT_EQ(map.name, "Master");
    EXPECT_EQ(map.kids.at("Subscripts").front().kids.at("InvalidConditions").front().get("Expression"), "{L1}=\"\"");
    // Access variables are read from major 5 on; before that the collection must be absent, not
    // merely empty.
    EXPECT_EQ(map.kids.at("Subscripts").front().kids.count("AccessVars"), g.major >= 5 ? 1u : 0u);
    if (g.major < 5) {
        EXPECT_EQ(storage.kids.at("SQL").front().get("Global"), "^KRVLegacy");
    }

    // What only the newer dictionary has.
    const Node every = s.client->load("Sample.Everything");
    EXPECT_EQ(every.kids.count("Projections"), g.major >= 5 ? 1u : 0u);
    const Node *title = kid(every, "Properties", "Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->get("Relationship"), "0");
    const Node *owner = kid(every, "Properties", "Owner");
    ASSERT_NE(owner, nullptr);
    // The loader puts "0" in every property first and asks the server from major 4 on. On
    // generation 3 the relationship therefore reads as an ordinary property.
    EXPECT_EQ(owner->get("Relationship"), g.major >= 4 ? "1" : "0");
    if (g.major >= 5) {
        EXPECT_EQ(every.kids.at("UDLTexts").front().lines.value(1), "  <colour>blue</colour>");
        EXPECT_EQ(title->kids.at("UDLTexts").front().lines, (QList<QByteArray>{"// the title shown in lists"}));
    }
    // An expression has no line end of its own, and splitLines still returns it as one line.
    const Node *twice = kid(every, "Methods", "Twice");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->lines, (QList<QByteArray>{"x*2"}));
}

// The generation's name becomes the end of the test name, so a failure shows at once which server
// it came from.
INSTANTIATE_TEST_SUITE_P(Generations, DictionaryRoundTrip, testing::ValuesIn(kGenerations),
                         [](const testing::TestParamInfo<Generation> &info) { return std::string(info.param.name); });

TEST(Dictionary, NamesAClassThatIsNotThere)
{
    Session s(kGenerations[3]);
    try {
        s.client->load("User.Nothing");
        // Reached only when the load doesn't throw; without it a load that wrongly succeeds would
        // pass unnoticed.
        FAIL() << "loaded a class that does not exist";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Can't load information about 'User.Nothing' class");
    }
}

// What the single-method fetch and the short names of generation 3 ask.
TEST(Dictionary, SingleMethodsOpenByTheIdsOfEachGeneration)
{
    // The generation is an index into kGenerations. The id is written differently in the two
    // expressions' generations: "Person.Greeting" on 3, "Sample.Person:Greeting" on 4 and
    // "Sample.Person||Greeting" on 5.
    struct Case {
        int generation;
        const char *exists;
        const char *open;
    };
    const Case cases[] = {
        {0, "##class(%MethodDefinition).%ExistsId(\"Person.Greeting\")", "##class(%MethodDefinition).%OpenId(\"Person.Greeting\")"},
        {1, "##class(%MethodDefinition).%ExistsId(\"Sample.Person:Greeting\")", "##class(%MethodDefinition).%OpenId(\"Sample.Person:Greeting\")"},
        {2, "##class(%MethodDefinition).%ExistsId(\"Sample.Person:Greeting\")", "##class(%MethodDefinition).%OpenId(\"Sample.Person:Greeting\")"},
        {3, "##class(%Dictionary.MethodDefinition).%Exists($lb(\"Sample.Person||Greeting\"))",
         "##class(%Dictionary.MethodDefinition).%OpenId(\"Sample.Person||Greeting\")"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.open);
        Session s(kGenerations[k.generation]);
        dictwire::Client &c = *s.client;
        EXPECT_EQ(c.r(k.exists), "1");
        c.x(QByteArray("s MOREFTEMP=") + k.open);
        // The method has no formal arguments, so the first part is empty and the text begins with
        // the slash.
        EXPECT_EQ(c.r("MOREFTEMP.FormalSpec_\"/\"_MOREFTEMP.ReturnType_\"/\"_MOREFTEMP.Name"), "/%String/Greeting");
        // Generation 5 hands the code out as a stream, the others as a plain property. Both end
        // the line with a line break, which the loader would have removed.
        EXPECT_EQ(c.r(k.generation == 3 ? "MOREFTEMP.Implementation.Read()" : "MOREFTEMP.Code"), " q \"Hello, \"_..Name\r\n");
        QByteArray missing = k.exists;
        // Only the method part of the id is replaced, so the class exists and the method alone is
        // missing.
        missing.replace("Greeting", "Nothing");
        EXPECT_EQ(c.r(missing), "0");
    }
    // On generation 3 a short name finds the one packaged class it can mean.
    Session s(kGenerations[0]);
    // The three properties show that the short name led to Sample.Person and not to some new,
    // empty class.
    EXPECT_EQ(s.client->load("Person").kids.at("Properties").size(), 3);
    EXPECT_EQ(s.client->r("##class(%ClassDefinition).%ExistsId(\"Nobody\")"), "0");
}

// Which classes and properties each generation has.
TEST(Dictionary, EachGenerationHasItsOwnFamilyAndProperties)
{
    // A command for one generation and the error it should meet, if any. Most cases create an
    // object in memory and touch one property, which is enough to show whether the class and the
    // property exist there.
    struct Case {
        int generation;
        const char *command;
        const char *error; // "" when the command runs
    };
    // generation: 0 v3, 1 v4.1, 2 v4.2, 3 v5
    const Case cases[] = {
        {0, "s o=##class(%ClassDefinition).%New(\"A\")", ""},
        {0, "s o=##class(%Dictionary.PropertyDefinition).%New(\"A:P:\")", "<CLASS DOES NOT EXIST>"},
        {0, "s o=##class(%PropertyDefinition).%New(\"A.P.\"),x=o.Relationship", "<PROPERTY DOES NOT EXIST>"},
        {0, "s o=##class(%ForeignKeyDefinition).%New(\"A.F\"),o.FClass=\"B\"", "<PROPERTY DOES NOT EXIST>"},
        {0, "s o=##class(%TriggerDefinition).%New(\"A.T\"),o.SqlName=\"T\"", "<PROPERTY DOES NOT EXIST>"},
        {0, "s o=##class(%MethodDefinition).%New(\"A.M\"),x=o.Implementation", "<PROPERTY DOES NOT EXIST>"},
        {1, "s o=##class(%PropertyDefinition).%New(\"A:P:\"),o.Relationship=1", ""},
        {1, "s o=##class(%ForeignKeyDefinition).%New(\"A:F\"),o.FClass=\"B\"", ""},
        {1, "s o=##class(%Dictionary.MethodDefinition).%New(\"A:M\")", "<CLASS DOES NOT EXIST>"},
        {2, "s o=##class(%Dictionary.MethodDefinition).%New(\"A:M\"),x=o.Implementation.Size", ""},
        {2, "s o=##class(%Dictionary.ClassDefinition).%New(\"A\")", "<CLASS DOES NOT EXIST>"},
        {2, "s o=##class(%Dictionary.StorageDefinition).%New(\"A:S\"),x=o.SQLMaps", "<PROPERTY DOES NOT EXIST>"},
        {2, "s o=##class(%Dictionary.StorageDefinition).%New(\"A:S\"),x=o.SQLBinding", ""},
        {2, "s o=##class(%StorageSQLMapDefinition).%New(\"A:S:M\")", ""},
        {2, "s o=##class(%Dictionary.StorageSQLMapDefinition).%New(\"A:S\")", "<CLASS DOES NOT EXIST>"},
        {3, "s o=##class(%ClassDefinition).%New(\"A\")", "<CLASS DOES NOT EXIST>"},
        {3, "s o=##class(%Dictionary.ClassDefinition).%New(\"A\"),x=o.Persistent", "<PROPERTY DOES NOT EXIST>"},
        {3, "s o=##class(%Dictionary.StorageDefinition).%New(\"A:S\"),x=o.SQLBinding", "<PROPERTY DOES NOT EXIST>"},
        {3, "s o=##class(%Dictionary.StorageDefinition).%New(\"A:S\"),x=o.SQLMaps.Count()", ""},
        // The object holder opens class parameters in every generation.
        {3, "s o=##class(%ParameterDefinition).%OpenId(\"Sample.Person.EXTENTQUERYSPEC\"),x=o.Default", ""},
    };
    for (const Case &c : cases) {
        // The sample classes are loaded for v5 alone, where the last case opens a stored
        // parameter; the other cases need nothing in the store.
        Session s(kGenerations[c.generation], c.generation == 3);
        // Sent through the raw client, because Client::x would turn the error reply into an
        // exception and the reply is what is being looked at.
        const RawClient::Reply reply = s.raw.request("x", {c.command});
        if (*c.error == '\0')
            EXPECT_TRUE(reply.ok) << c.command << " -> " << reply.error.constData();
        else
            EXPECT_TRUE(reply.error.startsWith(c.error)) << c.command << " -> " << reply.error.constData();
    }
}

// The statuses of saves that cannot be done, as the client reads them.
TEST(Dictionary, RefusedSavesAnswerErrorStatuses)
{
    Session s(kGenerations[3]);
    dictwire::Client &c = *s.client;
    // setup builds an object in a local, object names that local, and code and text are what the
    // status of its save must hold. The text is only a part of the message.
    struct Case {
        const char *setup;
        const char *object;
        const char *code;
        const char *text;
    };
    // The refusals come from different places: a class name already taken, a class that isn't
    // stored, a member without a name, a member name already in the class, a parent that can't be
    // found, and an id whose last part is empty.
    const Case cases[] = {
        {"s o=##class(%Dictionary.ClassDefinition).%New(\"Sample.Person\")", "o", "5805", "ID key not unique"},
        {"s o=##class(%Dictionary.PropertyDefinition).%New(\"No.Such:P:\")", "o", "5351", "Class 'No.Such' does not exist"},
        {"s o=##class(%Dictionary.ClassDefinition).%OpenId(\"Sample.Person\"),p=##class(%Dictionary.PropertyDefinition).%New()"
         " d o.Properties.Insert(p)",
         "o", "5659", "required"},
        {"s o=##class(%Dictionary.ClassDefinition).%OpenId(\"Sample.Person\"),p=##class(%Dictionary.PropertyDefinition).%New(\"Sample.Person:Name:\")"
         " d o.Properties.Insert(p)",
         "o", "5805", "ID key not unique"},
        {"s o=##class(%Dictionary.StorageDataValueDefinition).%New(\"Sample.Person:Default\")", "o", "5809", "not found"},
        {"s o=##class(%Dictionary.StorageDefinition).%New(\"Sample.Person:\")", "o", "5659", "required"},
    };
    // The value at the class's own node, compared again after all cases to show that none of the
    // saves wrote it.
    const QByteArray before = c.r("^KRVClassDef(\"Sample.Person\")");
    for (const Case &k : cases) {
        SCOPED_TRACE(k.setup);
        c.x(k.setup);
        // A refused save isn't an error reply: the command itself runs, and the refusal is found
        // only in the status it returns.
        c.x(QByteArray("s sc=") + k.object + ".%Save()");
        const QByteArray status = c.r("sc");
        EXPECT_TRUE(status.startsWith("0 ")) << status.constData();
        EXPECT_EQ(c.r("$system.Status.GetErrorCodes(sc)"), k.code);
        EXPECT_TRUE(c.r("$system.Status.GetErrorText(sc)").contains(k.text)) << c.r("$system.Status.GetErrorText(sc)").constData();
    }
    // None of them touched the stored class.
    EXPECT_EQ(c.r("^KRVClassDef(\"Sample.Person\")"), before);
    // Two cases insert a fourth property into an opened class; the count of three shows that
    // neither reached the store.
    EXPECT_EQ(c.load("Sample.Person").kids.at("Properties").size(), 3);
}

// A save that a test makes fail halfway: the client's message, and what the store holds then.
TEST(Dictionary, InjectedSaveFailureLeavesTheStoredClassAsItWas)
{
    for (const Generation &g : kGenerations) {
        SCOPED_TRACE(g.name);
        Session s(g);
        dictwire::Client &c = *s.client;
        Node cls = c.load("Sample.Address");
        // Generation 3 writes the class under its short name, since it has no packages.
        const QByteArray name = g.major == 3 ? QByteArray("Address") : QByteArray("Sample.Address");
        cls.name = name;
        // The first save of the class object (its keywords) goes through, the second fails.
        dictstore::injectSaveFailure(s.server->store(), name, "disk full", 1);
        Node changed = cls;
        // A mark by which the keywords written by the first save can be recognised later.
        changed.f["Description"] = "changed";
        try {
            c.save(changed);
            FAIL() << "the save went through";
        } catch (const dictwire::Refused &e) {
            // The text is put together by saveObject: fixed words, the name of the server local,
            // and the server's message directly after it.
            EXPECT_EQ(e.text, "Cannot save object with reference " + dictwire::Client::objectVarName(name)
                                  + "ERROR #5001: disk full");
        }
        // The client's own sequence deleted the class before writing it, so only the keywords of
        // the first save are there: this is what a client that deletes first risks.
        const Node half = c.load(name);
        EXPECT_EQ(half.get("Description"), "changed");
        // Members are inserted into the class object after the first save and stored by the
        // second, so none of them is there.
        EXPECT_EQ(half.kids.count("Properties"), 0u);
        // A direct %Save refused the same way changes nothing at all.
        dictstore::injectSaveFailure(s.server->store(), name, "refused");
        // Read after the failure is set up and before the save, so that equality afterwards means
        // the refused save left the stored class alone.
        const QByteArray stamp = dictstore::stamp(s.server->store(), name);
        c.x("s o=##class(" + QByteArray(g.major >= 5 ? "%Dictionary.ClassDefinition" : "%ClassDefinition")
            + ").%OpenId(\"" + name + "\"),o.Description=\"again\",sc=o.%Save()");
        EXPECT_EQ(c.r("$system.Status.GetErrorText(sc)"), "ERROR #5001: refused");
        EXPECT_EQ(dictstore::stamp(s.server->store(), name), stamp);
        EXPECT_EQ(c.load(name).get("Description"), "changed");
    }
}

TEST(Dictionary, DeleteRemovesClassesAndReportsMissingOnes)
{
    Session s(kGenerations[3]);
    dictwire::Client &c = *s.client;
    // Reads the same store that the requests change. Looking the class up before the delete shows
    // that the later answer isn't one kept from earlier.
    auto source = dictionaryClassSource(s.server->system().sharedStore());
    ASSERT_TRUE(source->classSource("Sample.Person").has_value());
    EXPECT_EQ(c.r("$$Delete^%apiOBJ(\"Sample.Person\")"), "1");
    EXPECT_EQ(c.r("##class(%Dictionary.ClassDefinition).%ExistsId(\"Sample.Person\")"), "0");
    EXPECT_FALSE(source->classSource("Sample.Person").has_value());
    // A missing class: the status says which; several at once, each.
    EXPECT_EQ(c.r("$system.Status.GetErrorText($$Delete^%apiOBJ(\"Sample.Person\"))"),
              "ERROR #5351: Class 'Sample.Person' does not exist");
    const QByteArray both = c.r("$$Delete^%apiOBJ(\"Sample.Address,No.Such\")");
    // The status goes back to the server inside a string literal, so its quotes are doubled. The
    // copy is needed because replace changes the array it is called on. The missing class gives
    // the error, and the next check shows that the other one was deleted all the same.
    EXPECT_EQ(c.r("$system.Status.GetErrorCodes(\"" + QByteArray(both).replace("\"", "\"\"") + "\")"), "5351");
    EXPECT_EQ(c.r("##class(%Dictionary.ClassDefinition).%ExistsId(\"Sample.Address\")"), "0");
    // The plain DO form the client sends.
    c.x("d Delete^%apiOBJ(\"Sample.Everything\")");
    EXPECT_EQ(c.r("##class(%Dictionary.ClassDefinition).%ExistsId(\"Sample.Everything\")"), "0");
}

TEST(Dictionary, SavedClassesSurviveARestartWithADataFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("store.glo"));
    // Declared outside the block, because it is compared after the first server has gone.
    Node saved;
    {
        Session s(kGenerations[3], true, file);
        saved = renamed(s.client->load("Sample.Everything"), "User.Kept");
        // The extra line makes this class differ from the sample it was copied from.
        saved.kids["Methods"][0].lines.append(" ; a line added before the restart");
        s.client->save(saved);
    }
    // Started without the samples, so the class can come only from the data file.
    Session again(kGenerations[3], false, file);
    Node loaded = renamed(again.client->load("User.Kept"), "User.Kept");
    EXPECT_EQ(loaded, asSaved(saved, kGenerations[3]));
}
