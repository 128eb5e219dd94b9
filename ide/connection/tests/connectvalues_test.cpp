// The dialog's values on a connection, with the defaults every program shares, and the loop
// that asks again after a failed attempt.

#include "ide/connection/connectvalues.h"

#include "core/aliases.h"
#include "core/mconnect.h"

#include <gtest/gtest.h>

namespace connectvalues_test_p {
namespace {

QString S(const char *text)
{
    return QString::fromLatin1(text);
}

TEST(ApplyConnectValues, TextsBecomeConnectionSettingsWithSharedDefaults)
{
    const struct {
        const char *port;
        const char *timeOut;
        int expectedPort;
        int expectedTimeOutMs;
    } cases[] = {
        {"1972", "10", 1972, 10 * 60000},
        {" 1972 ", " 5 ", 1972, 5 * 60000},
        {"", "", DefaultServerPort, DefaultTimeOutMinutes * 60000},
        {"x12", "ten", DefaultServerPort, DefaultTimeOutMinutes * 60000},
        {"7200", "500", 7200, 100 * 60000},   // at most 100 minutes
        {"7200", "0", 7200, 3 * 60000},       // 0 keeps the connection's own limit
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        SCOPED_TRACE(c.timeOut);
        TMConnect connection;
        connection.SetTimeOut(3);
        ApplyConnectValues(connection, TConnectValues{S("10.0.0.1"), S("db"), S(c.port), S("USER"), S(c.timeOut),
                                                      S("dev"), S("pw")});
        EXPECT_EQ(connection.ServerPort(), c.expectedPort);
        EXPECT_EQ(connection.TimeOut(), c.expectedTimeOutMs);
        EXPECT_EQ(connection.ServerAddress(), S("10.0.0.1"));
        EXPECT_EQ(connection.Host(), S("db"));
        EXPECT_EQ(connection.NameSpace(), S("USER"));
        EXPECT_EQ(connection.Authorization()->UserName(), S("dev"));
        EXPECT_EQ(connection.Authorization()->Password(), S("pw"));
        EXPECT_TRUE(connection.Authorization()->Active());
        EXPECT_FALSE(connection.Active());
    }
}

TEST(ConnectAttempts, AsksAgainAfterAFailureUpToTheLimit)
{
    int asked = 0;
    int tried = 0;
    const auto askNamed = [&asked](TConnectValues &values) {
        values.Namespace = QString::number(++asked);
        return true;
    };
    // Every attempt fails: the dialog is shown exactly the limit's number of times.
    EXPECT_EQ(ConnectAttempts(3, askNamed, [&](const TConnectValues &) { return ++tried, false; }), coFailed);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(tried, 3);

    // The second values connect; the answer of each showing reaches the attempt.
    asked = 0;
    QStringList seen;
    EXPECT_EQ(ConnectAttempts(3, askNamed,
                              [&](const TConnectValues &values) {
                                  seen << values.Namespace;
                                  return values.Namespace == S("2");
                              }),
              coConnected);
    EXPECT_EQ(seen, (QStringList{S("1"), S("2")}));

    // Giving up ends the loop before any attempt.
    tried = 0;
    EXPECT_EQ(ConnectAttempts(3, [](TConnectValues &) { return false; }, [&](const TConnectValues &) { return ++tried, true; }),
              coCancelled);
    EXPECT_EQ(tried, 0);
}

} // namespace
} // namespace connectvalues_test_p
