// ListAllObjects^%apiOBJ and DumpObject^%apiOBJ over the wire in terminal mode, and the stack
// levels a client sees: every request runs one level above the dispatcher's own.

#include "testserver/system/tests/clientfixture.h"

#include <gtest/gtest.h>

using namespace ts;

namespace {

class ObjectListingTest : public ServerClientTest {
protected:
    // The terminal output of a "t" request that must succeed.
    QByteArray terminal(const QByteArray &command)
    {
        const RawClient::Reply r = client.request("t", {command});
        EXPECT_TRUE(r.ok) << r.error.constData();
        return r.terminal;
    }
};

} // namespace

TEST_F(ObjectListingTest, ListingShowsTheLiveObjectsOfTheJob)
{
    client.execute("s e=##class(%Exception.General).%New(\"Boom\"),s=##class(%Stream.TmpCharacter).%New()");
    const QByteArray e = client.eval("+e");
    const QByteArray s = client.eval("+s");
    const QByteArray pad = QByteArray(10 - e.size(), ' ');
    EXPECT_EQ(terminal("DO ListAllObjects^%apiOBJ() w \" \""),
              "Oref      Class name\r\n"
              "----      ----------\r\n"
                  + e + pad + "%Exception.General\r\n" + s + QByteArray(10 - s.size(), ' ') + "%Stream.TmpCharacter\r\n ");
    // An object that lost its last reference is gone from the listing.
    client.execute("k e");
    const QByteArray after = terminal("DO ListAllObjects^%apiOBJ()");
    EXPECT_FALSE(after.contains("%Exception.General")) << after.constData();
    EXPECT_TRUE(after.contains(s + QByteArray(10 - s.size(), ' ') + "%Stream.TmpCharacter\r\n")) << after.constData();
    // Another job's objects are its own.
    RawClient other;
    ASSERT_TRUE(other.connect(server->port(), "USER"));
    const RawClient::Reply r = other.request("t", {"DO ListAllObjects^%apiOBJ()"});
    EXPECT_EQ(r.terminal, "Oref      Class name\r\n----      ----------\r\n");
    other.quit();
}

TEST_F(ObjectListingTest, DumpShowsStoredPropertiesAsLiterals)
{
    client.execute("s e=##class(%Exception.General).%New(\"Boom\",5,,\"say \"\"hi\"\"\"_$c(13,10)_\"!\")");
    const QByteArray n = client.eval("+e");
    const QByteArray dump = terminal("DO DumpObject^%apiOBJ($zobjref(" + n + ")) w \" \"");
    EXPECT_TRUE(dump.startsWith("+----------------- general information ---------------\r\n"
                                "|      oref value: " + n + "\r\n"
                                "|      class name: %Exception.General\r\n"
                                "+----------------- attribute values ------------------\r\n"))
        << dump.constData();
    EXPECT_TRUE(dump.contains("|  Code = 5\r\n")) << dump.constData();
    EXPECT_TRUE(dump.contains("|  Data = \"say \"\"hi\"\"\"_$c(13,10)_\"!\"\r\n")) << dump.constData();
    EXPECT_TRUE(dump.contains("|  Name = \"Boom\"\r\n")) << dump.constData();
    EXPECT_FALSE(dump.contains("Location")) << "a property never set has nothing to show";
    EXPECT_TRUE(dump.endsWith("+-----------------------------------------------------\r\n ")) << dump.constData();

    // Objects as values.
    client.execute("s e.InnerException=##class(%Exception.General).%New(\"Inner\")");
    const QByteArray inner = client.eval("e.InnerException");
    EXPECT_TRUE(terminal("DO DumpObject^%apiOBJ(e)").contains("|  InnerException = " + inner + "\r\n"));

    const RawClient::Reply missing = client.request("t", {"DO DumpObject^%apiOBJ($zobjref(99999))"});
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.startsWith("<INVALID OREF>")) << missing.error.constData();
}

TEST_F(ObjectListingTest, RequestsRunOneLevelAboveTheDispatcher)
{
    client.execute("s v=1,w=2");
    EXPECT_EQ(client.eval("$ST_\"/\"_$zu(41)"), "1/1");
    // Level 0 is the dispatcher's, where the job's public variables live.
    EXPECT_EQ(client.eval("$ZU(42,$zu(41)-1,\"%zz\")"), "v");
    EXPECT_EQ(client.eval("$ZU(42,$zu(41)-1,\"v\")"), "w");
    EXPECT_EQ(client.eval("$ZU(42,$zu(41)-1,\"w\")"), "");
}
