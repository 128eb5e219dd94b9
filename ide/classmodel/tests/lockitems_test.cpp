// The lock list on its own, and the list kept from the server's editing locks taken by two
// client connections.

#include "core/tests/server/fixture.h"
#include "core/servertext.h"
#include "ide/classmodel/lockitems.h"

#include <QThread>
#include <functional>

namespace {

const QString kName = QStringLiteral("ABC.MAC");

} // namespace

TEST(LockItemsList, AddRefusesExactDuplicatesOnly)
{
    TLockItemsList list;
    EXPECT_EQ(list.Add(4, kName, QString(), 1), 0);
    EXPECT_EQ(list.Add(4, kName, QStringLiteral("other text"), 1), -1) << "the text does not tell entries apart";
    EXPECT_EQ(list.Add(4, kName, QString(), 2), 1) << "another number is another entry";
    EXPECT_EQ(list.Add(3, kName, QString(), 1), 2) << "another kind is another entry";
    EXPECT_EQ(list.Add(4, QStringLiteral("abc.mac"), QString(), 1), 3) << "names compare case-sensitively";
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Items(1).Number, 2);
    EXPECT_EQ(list.Items(0).Text, QString());
    EXPECT_EQ(list.Items(3).Name, QLatin1String("abc.mac"));
}

TEST(LockItemsList, LookupsAndRemoveAllKeepTheOrderOfTheRest)
{
    TLockItemsList list;
    list.Add(1, QStringLiteral("Sample.Person"), QString(), 1);
    list.Add(4, kName, QString(), 2);
    list.Add(6, QStringLiteral("/csp/user/a.csp"), QString(), 1);
    list.Add(4, kName, QString(), 1);
    list.Add(8, QStringLiteral("Project"), QString(), 1);

    struct Case {
        quint8 kind;
        QString name;
        int number;
        int indexOf;
        int indexOfNumber;
    };
    const Case cases[] = {
        {4, kName, 1, 1, 3},
        {4, kName, 2, 1, 1},
        {4, kName, 3, 1, -1},
        {5, kName, 1, -1, -1},
        {1, QStringLiteral("sample.person"), 1, -1, -1},
        {8, QStringLiteral("Project"), 1, 4, 4},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(list.IndexOf(c.kind, c.name), c.indexOf) << int(c.kind) << ' ' << c.name.toStdString();
        EXPECT_EQ(list.IndexOfNumber(c.kind, c.name, c.number), c.indexOfNumber)
            << int(c.kind) << ' ' << c.name.toStdString() << ' ' << c.number;
    }

    // Both entries of the routine go, next to each other or not, and nothing else.
    list.RemoveAll(4, kName);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0).Kind, 1);
    EXPECT_EQ(list.Items(1).Kind, 6);
    EXPECT_EQ(list.Items(2).Kind, 8);
    EXPECT_EQ(list.IndexOf(4, kName), -1);
    list.RemoveAll(4, kName);
    EXPECT_EQ(list.Count(), 3);
    // Adjacent matches at the start are all removed too.
    list.Add(6, QStringLiteral("/csp/user/a.csp"), QString(), 2);
    list.RemoveAll(1, QStringLiteral("Sample.Person"));
    list.RemoveAll(6, QStringLiteral("/csp/user/a.csp"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0).Name, QLatin1String("Project"));
}

namespace {

// Two users of one server: each has a connection; the second keeps a lock list of what the
// first holds, as the development environment does when a server lock is refused.
class ObjectLockTest : public servertest::ServerTest {};

struct LockKind {
    quint8 kind;
    QString name;
    std::function<bool(TMConnect &)> lock;
    std::function<void(TMConnect &)> unlock;
};

std::vector<LockKind> lockKinds()
{
    auto quoted = [](const QString &name) { return toServer(name).replace("\"", "\"\""); };
    auto evalLock = [quoted](const char *cls) {
        return [quoted, cls](const QString &name) {
            return std::function<bool(TMConnect &)>([=](TMConnect &c) {
                return c.Eval("##class(" + QByteArray(cls) + ").LockRoutine(\"" + quoted(name) + "\",1)") == "1";
            });
        };
    };
    auto evalUnlock = [quoted](const char *cls) {
        return [quoted, cls](const QString &name) {
            return std::function<void(TMConnect &)>([=](TMConnect &c) {
                c.Execute("d ##class(" + QByteArray(cls) + ").LockRoutine(\"" + quoted(name) + "\",0)");
            });
        };
    };
    const QString cls = QStringLiteral("Sample.Person");
    const QString csp = QStringLiteral("/csp/user/a.csp");
    return {
        {1, cls,
         [=](TMConnect &c) {
             c.Execute("Lock +^oddDEF(\"" + quoted(cls) + "\"):0 s lockresult=$T");
             const bool ok = c.Eval("lockresult") == "1";
             c.KillLocal("lockresult");
             return ok;
         },
         [=](TMConnect &c) { c.Execute("Lock -^oddDEF(\"" + quoted(cls) + "\")"); }},
        {4, kName, evalLock("%Routine")(kName), evalUnlock("%Routine")(kName)},
        {6, csp, evalLock("%CSP.Routine")(csp), evalUnlock("%CSP.Routine")(csp)},
    };
}

} // namespace

TEST_F(ObjectLockTest, LocksAreTakenListedAndReleasedBetweenTwoConnections)
{
    std::unique_ptr<TMConnect> other = connect();
    TLockItemsList otherLocks;

    for (const LockKind &k : lockKinds()) {
        SCOPED_TRACE(k.name.toStdString());
        ASSERT_TRUE(k.lock(*connection));
        // Asking again while holding it does not stack: one release frees it.
        ASSERT_TRUE(k.kind == 1 || k.lock(*connection));

        // The other user is refused and lists the object as locked by another user.
        EXPECT_FALSE(k.lock(*other));
        EXPECT_GE(otherLocks.Add(k.kind, k.name, QString(), 1), 0);
        EXPECT_EQ(otherLocks.Add(k.kind, k.name, QString(), 1), -1);
        EXPECT_GE(otherLocks.IndexOfNumber(k.kind, k.name, 1), 0);

        k.unlock(*connection);
        ASSERT_TRUE(k.lock(*other)) << "released by its holder";
        otherLocks.RemoveAll(k.kind, k.name);
        EXPECT_EQ(otherLocks.IndexOf(k.kind, k.name), -1);
        EXPECT_FALSE(k.lock(*connection)) << "now held by the other user";
        k.unlock(*other);
    }
    EXPECT_EQ(otherLocks.Count(), 0);

    // Locks left over end with the job when its connection closes.
    const LockKind routine = lockKinds().at(1);
    ASSERT_TRUE(routine.lock(*connection));
    EXPECT_FALSE(routine.lock(*other));
    connection.reset();
    bool taken = false;
    for (int i = 0; i < 100 && !taken; ++i) {
        taken = routine.lock(*other);
        if (!taken)
            QThread::msleep(10);
    }
    EXPECT_TRUE(taken);
}
