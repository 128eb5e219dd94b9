// The object holder against the in-process test server, filling a real list query: the texts it
// sends, the columns it builds, the rows it leaves, and what a failure leaves behind.

#include "core/tests/latin1.h"
#include "core/errors.h"
#include "core/listquery.h"
#include "core/listquerytarget.h"
#include "core/mconnect.h"
#include "core/objectholder.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "testserver/system/testserver.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers one class's queries from a table; finds query names without regard to letter case,
// as a server's dictionary may, and reports them in its own spelling.
class LenientProvider : public ts::QueryProvider {
public:
    std::optional<ts::CompiledQueryInfo> findQuery(const ts::GlobalStore &, const QByteArray &cls,
                                                   const QByteArray &q) const override
    {
        if (cls != "User.Lenient" || q.toLower() != "echo")
            return std::nullopt;
        return ts::CompiledQueryInfo{cls, "Echo", "Arg:%String", 0};
    }
    // One row per argument, the argument as the server received it.
    void run(const ts::GlobalStore &, const ts::CompiledQueryInfo &, const std::vector<ts::Value> &args,
             const std::function<void(const QList<QByteArray> &)> &row) const override
    {
        for (const ts::Value &a : args)
            row({a.toBytes()});
    }
};

class ObjectHolderServer : public ::testing::Test {
protected:
    void start(ts::VersionProfile profile)
    {
        prompts = std::make_unique<ScopedUserPrompts>(std::make_unique<SilentUserPrompts>());
        ts::TestServerOptions options;
        options.profile = profile;
        server = std::make_unique<ts::TestServer>(options);
        server->system().addQueryProvider(std::make_shared<LenientProvider>());
        const std::uint16_t port = server->start();
        connection = std::make_unique<TMConnect>();
        connection->SetServerAddress(S("127.0.0.1"));
        connection->SetServerPort(port);
        connection->SetNameSpace(S("USER"));
        connection->SetActive(true);
        ASSERT_TRUE(connection->Active());

        listQuery = std::make_unique<TMListQuery>();
        listQuery->SetName(S("CLQ"));
        listQuery->SetCacheConnect(connection.get());
        target = std::make_unique<ListQueryTarget>(*listQuery);
        holder.SetCacheConnect(connection.get());
        holder.SetCacheListQuery(target.get());

        // Queries and their rows, declared as the server's query routine reads them.
        define("s ^KRVQueryDef(\"%Library.ClassDefinition\",\"ClassInfo\")=\"Name:%String,Super:%String\"");
        define("s ^KRVQueryDef(\"%Library.ClassDefinition\",\"ClassInfo\",\"Source\")=\"^Classes\"");
        define("s ^Classes(\"A.One\")=\"A.One~%Persistent\",^Classes(\"B.Two\")=\"B.Two~A.One\"");
        define("s ^KRVQueryDef(\"User.Person\",\"ByName\")=\"Name:%String,City\"");
        define("s ^KRVQueryDef(\"User.Person\",\"ByName\",\"Source\")=\"^People\"");
        define("s ^KRVQueryDef(\"User.Person\",\"Extent\")=\"Name:%String,City:%String\"");
        define("s ^KRVQueryDef(\"User.Person\",\"Extent\",\"ContainId\")=1");
        define("s ^KRVQueryDef(\"User.Person\",\"Extent\",\"Source\")=\"^People\"");
        define("s ^KRVParamDef(\"User.Person\",\"EXTENTQUERYSPEC\")=\"Name,City\"");
        define("s ^KRVQueryDef(\"User.Plain\",\"Extent\")=\"Name:%String,City:%String\"");
        define("s ^KRVQueryDef(\"User.Plain\",\"Extent\",\"Source\")=\"^People\"");
        define("s ^KRVParamDef(\"User.Plain\",\"EXTENTQUERYSPEC\")=\"Name, City\"");
        define("s ^KRVQueryDef(\"User.NoSpec\",\"Extent\",\"ContainId\")=1");
        define("s ^KRVQueryDef(\"User.NoSpec\",\"Extent\")=\"Name:%String\"");
        define("s ^KRVQueryDef(\"User.NoSpec\",\"Extent\",\"Source\")=\"^People\"");
        define("s ^People(1)=\"Meyer~Hamburg\",^People(2)=\"Smith~London\",^People(3)=\"Miller~Leeds\"");
    }

    void TearDown() override
    {
        holder.SetCacheListQuery(nullptr);
        target.reset();
        listQuery.reset();
        connection.reset();
        if (server)
            server->stop();
    }

    void define(const char *command) { connection->Execute(QByteArray(command)); }

    int job() const { return connection->Job().toInt(); }
    // How many messages the connection sent that hold the fragment.
    int countSent(const QByteArray &fragment)
    {
        int n = 0;
        for (const QByteArray &m : server->protocol().transcript().received(job()))
            n += m.contains(fragment) ? 1 : 0;
        return n;
    }

    QStringList fieldNames() const
    {
        QStringList names;
        listQuery->GetFieldNames(names);
        return names;
    }

    // Every row from the current one on, fields joined by "|".
    QStringList rows()
    {
        QStringList all;
        while (!listQuery->Eof()) {
            QStringList values;
            for (int i = 0; i < listQuery->FieldCount(); ++i)
                values << listQuery->Fields().Fields(i)->AsString();
            all << values.join(QLatin1Char('|'));
            listQuery->Next();
        }
        return all;
    }

    QString selectText() const { return listQuery->CacheQueries().SelectQuery(); }

    std::unique_ptr<ScopedUserPrompts> prompts;
    std::unique_ptr<ts::TestServer> server;
    std::unique_ptr<TMConnect> connection;
    std::unique_ptr<TMListQuery> listQuery;
    std::unique_ptr<ListQueryTarget> target;
    TMObjectHolder holder;
};

TEST_F(ObjectHolderServer, ClassNameFollowsTheServerVersionButTheIdAlwaysJoinsWithAPoint)
{
    struct Case {
        ts::VersionProfile profile;
        const char *openId;
        const char *select;
    };
    const Case cases[] = {
        {ts::VersionProfile::V3, "%OpenId(\"%ClassDefinition.ClassInfo\")",
         " q $$RunQuery^%ZQRTLK(\"%ClassDefinition\",\"ClassInfo\")"},
        {ts::VersionProfile::V41, "%OpenId(\"%Library.ClassDefinition.ClassInfo\")",
         " q $$RunQuery^%ZQRTLK(\"%Library.ClassDefinition\",\"ClassInfo\")"},
    };
    for (const Case &c : cases) {
        start(c.profile);
        holder.RunClassQuery(S("%ClassDefinition"), S("ClassInfo"));
        EXPECT_EQ(countSent(QByteArray("s MOREFTEMP=##class(%CompiledQuery).") + c.openId), 1);
        EXPECT_EQ(selectText(), S(c.select));
        EXPECT_EQ(fieldNames(), (QStringList{S("Name"), S("Super")}));
        ASSERT_TRUE(listQuery->Active());
        EXPECT_TRUE(listQuery->Bof());
        EXPECT_EQ(rows(), (QStringList{S("A.One|%Persistent"), S("B.Two|A.One")}));
        // The object and its records are gone once the call is over.
        EXPECT_EQ(holder.Objects().Count(), 0);
        TearDown();
        server.reset();
    }
}

TEST_F(ObjectHolderServer, ExtentColumnsComeFromTheSpecParameter)
{
    start(ts::VersionProfile::V50);
    struct Case {
        const char *className;
        QStringList fields;
        QStringList rows;
    };
    const Case cases[] = {
        // The query contains the ID: it comes first.
        {"User.Person", {S("ID"), S("Name"), S("City")},
         {S("1|Meyer|Hamburg"), S("2|Smith|London"), S("3|Miller|Leeds")}},
        {"User.Plain", {S("Name"), S("City")}, {S("Meyer|Hamburg"), S("Smith|London"), S("Miller|Leeds")}},
        // No EXTENTQUERYSPEC: only the ID column, whatever the rows bring.
        {"User.NoSpec", {S("ID")}, {S("1"), S("2"), S("3")}},
    };
    for (const Case &c : cases) {
        holder.RunClassQuery(S(c.className), S("Extent"));
        EXPECT_EQ(fieldNames(), c.fields) << c.className;
        EXPECT_EQ(rows(), c.rows) << c.className;
        EXPECT_EQ(selectText(), S(" q $$RunQuery^%ZQRTLK(\"%1\",\"Extent\")").arg(S(c.className)));
    }
    EXPECT_EQ(countSent("s MOREFTEMP=##class(%ParameterDefinition).%OpenId(\"User.Person.EXTENTQUERYSPEC\")"), 1);
}

TEST_F(ObjectHolderServer, ArgumentsReachTheQueryIntact)
{
    start(ts::VersionProfile::V50);
    // A caller's "echo" finds the server's Echo; the Select text uses the server's spelling.
    holder.RunClassQuery(S("User.Lenient"), S("echo"), {5, S("a\"b,c"), true, 2.5, S("")});
    EXPECT_EQ(selectText(), S(" q $$RunQuery^%ZQRTLK(\"User.Lenient\",\"Echo\",5,\"a\"\"b,c\",1,2.5,\"\")"));
    EXPECT_EQ(fieldNames(), QStringList{S("Arg")});
    EXPECT_EQ(rows(), (QStringList{S("5"), S("a\"b,c"), S("1"), S("2.5"), S("")}));
}

TEST_F(ObjectHolderServer, EveryCallReadsTheCompiledQueryAnew)
{
    start(ts::VersionProfile::V50);
    holder.RunClassQuery(S("User.Person"), S("ByName"));
    holder.RunClassQuery(S("User.Person"), S("ByName"));
    EXPECT_EQ(countSent("%OpenId(\"User.Person.ByName\")"), 2);
    // A row spec item without a type names its column whole.
    EXPECT_EQ(fieldNames(), (QStringList{S("Name"), S("City")}));

    // One object keeps what it read until its class changes.
    TMObject *object = holder.Objects().Add();
    object->SetClassName(S("User.Person"));
    const TCacheQuery *q = object->FindCompiledQuery(S("ByName"));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Name, S("ByName"));
    EXPECT_EQ(q->ClassName, S("User.Person"));
    EXPECT_EQ(q->RowSpec, S("Name:%String,City"));
    EXPECT_EQ(q->ContainId, 0);
    EXPECT_EQ(object->FindCompiledQuery(S("ByName")), q);
    EXPECT_EQ(object->FindCompiledQuery(S("Extent"))->ContainId, 1);
    const TCacheParameter *p = object->FindParameter(S("EXTENTQUERYSPEC"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Default, S("Name,City"));
    EXPECT_EQ(object->FindParameter(S("NOSUCH")), nullptr);
    EXPECT_EQ(countSent("%OpenId(\"User.Person.ByName\")"), 3);
    EXPECT_TRUE(object->RecordsRead());

    object->SetClassName(S("User.Person")); // the same name keeps the records
    EXPECT_EQ(object->IndexOfQuery(S("Extent")), 1);
    object->SetClassName(S("User.Plain"));
    EXPECT_FALSE(object->RecordsRead());
    EXPECT_EQ(object->IndexOfQuery(S("ByName")), -1);
    EXPECT_EQ(object->IndexOfParameter(S("EXTENTQUERYSPEC")), -1);
    holder.Objects().Remove(object);
}

TEST_F(ObjectHolderServer, AMissingQueryLeavesTheListQueryAsItWas)
{
    start(ts::VersionProfile::V50);
    holder.RunClassQuery(S("User.Person"), S("ByName"));
    listQuery->Next();
    const int recNo = listQuery->RecNo();

    struct Case {
        const char *className, *queryName, *openId;
    };
    const Case cases[] = {
        {"User.Person", "Nope", "%OpenId(\"User.Person.Nope\")"},
        {"User.Person", "byname", "%OpenId(\"User.Person.byname\")"}, // letter case counts here
        // Quotes in names are doubled: the command stays one string literal and finds nothing.
        {"A\"B", "Q\") k ^People s x=(\"", "%OpenId(\"User.A\"\"B.Q\"\") k ^People s x=(\"\"\")"},
    };
    for (const Case &c : cases) {
        try {
            holder.RunClassQuery(S(c.className), S(c.queryName));
            ADD_FAILURE() << c.queryName;
        } catch (const EDravexUserError &e) {
            EXPECT_EQ(e.message(), S("Can't find compiled query '%1'").arg(S(c.queryName)));
        }
        EXPECT_EQ(countSent(c.openId), 1) << c.queryName;
        EXPECT_TRUE(listQuery->Active());
        EXPECT_EQ(listQuery->RecNo(), recNo);
        EXPECT_EQ(fieldNames(), (QStringList{S("Name"), S("City")}));
        EXPECT_EQ(selectText(), S(" q $$RunQuery^%ZQRTLK(\"User.Person\",\"ByName\")"));
        EXPECT_EQ(holder.Objects().Count(), 0);
    }
    EXPECT_EQ(connection->Eval("$d(^People(1))"), "1");
}

} // namespace
