// %ZGLEXIM over the wire: several subtrees in one BLOB, each restored under its own name or
// another one (a job's local too), the list of what a BLOB holds, the older one-subtree content,
// and content that lies about its sizes.

#include "testserver/script/mlist.h"
#include "testserver/system/blobstore.h"
#include "testserver/system/tests/clientfixture.h"

using namespace ts;

namespace globalexim_test {
namespace {

class GlobalExim : public ServerClientTest {
protected:
    QByteArray call(const QByteArray &label, qint64 blob, const QByteArray &arguments = {})
    {
        return client.eval("$$" + label + "^%ZGLEXIM(" + QByteArray::number(blob) + arguments + ")");
    }
    QList<QByteArray> listed(qint64 blob)
    {
        QList<QByteArray> out;
        for (const Value &v : listElements(call("ListBLOB", blob)))
            out << v.toBytes();
        return out;
    }
};

} // namespace
} // namespace globalexim_test

using globalexim_test::GlobalExim;

TEST_F(GlobalExim, PartsAreAddedListedAndRestoredByName)
{
    const qint64 blob = blob::create(server->store(), "EXIMBLOB");
    client.execute("s ^A(\"x\")=1,^A(\"x\",2)=\"two\",^B(5)=\"five\",^B(5,\"q\"\"\")=6");
    EXPECT_EQ(call("ExportToBLOB", blob, ",\"^A(\"\"x\"\")\""), "2");
    EXPECT_EQ(call("ExportToBLOB", blob, ",\"^B(5)\""), "2");
    // The same subtree again replaces its part.
    EXPECT_EQ(call("ExportToBLOB", blob, ",\"^A(\"\"x\"\")\""), "2");
    EXPECT_EQ(listed(blob), (QList<QByteArray>{"^A(\"x\")", "^B(5)"}));
    EXPECT_EQ(call("ExportToBLOB", blob, ",\"^None\""), "0");

    client.execute("k ^A,^B s ^B(5,\"stale\")=1");
    EXPECT_EQ(call("ImportFromBLOB", blob, ",\"^B(5)\""), "2");
    EXPECT_EQ(client.eval("$d(^B(5,\"stale\"))"), "0");
    EXPECT_EQ(client.eval("^B(5,\"q\"\"\")"), "6");
    EXPECT_EQ(client.eval("$d(^A)"), "0") << "only the part asked for";
    // Under another reference, and into a local of the job.
    EXPECT_EQ(call("ImportFromBLOB", blob, ",\"^A(\"\"x\"\")\",\"^C(9)\""), "2");
    EXPECT_EQ(client.eval("^C(9,2)"), "two");
    EXPECT_EQ(call("ImportFromBLOB", blob, ",\"^A(\"\"x\"\")\",\"L(\"\"k\"\")\""), "2");
    EXPECT_EQ(client.eval("$o(L(\"k\",\"\"))"), "2");
    EXPECT_EQ(client.eval("L(\"k\",2)"), "two");
    // A part the BLOB does not hold, while it holds several, restores nothing.
    EXPECT_EQ(call("ImportFromBLOB", blob, ",\"^Z\""), "0");
    EXPECT_EQ(client.eval("$d(^Z)"), "0");
}

TEST_F(GlobalExim, OlderContentAndLyingSizes)
{
    // The older content: one subtree without a name, restored wherever it is asked for.
    QByteArray older = "KRVGX1";
    older += QByteArray("\x01\x00", 2) + QByteArray("\x01\x01\x00\x00\x00", 5) + "7" + QByteArray("\x00\x01\x00\x00\x00", 5) + "v";
    const qint64 old = blob::createWith(server->store(), "EXIMBLOB", older, false);
    EXPECT_EQ(call("ImportFromBLOB", old, ",\"^Old\""), "1");
    EXPECT_EQ(client.eval("^Old(7)"), "v");
    EXPECT_EQ(listed(old), QList<QByteArray>{""});

    // A part promising more nodes than its bytes can hold, and a reference cut short.
    const QByteArray partHead = "KRVGX2" + QByteArray("\x00\x02\x00\x00\x00", 5) + "^X";
    for (const QByteArray &bad : {partHead + QByteArray("\xff\xff\xff\x7f", 4), QByteArray("KRVGX2\x00\xff\x00\x00\x00^X", 12),
                                  QByteArray("KRVGX9")}) {
        const qint64 id = blob::createWith(server->store(), "EXIMBLOB", bad, false);
        EXPECT_EQ(call("ImportFromBLOB", id, ",\"^X\""), "0");
        EXPECT_EQ(call("ListBLOB", id), "");
        EXPECT_EQ(call("ExportToBLOB", id, ",\"^Old\""), "0") << "nothing is added to content that cannot be read";
    }
    EXPECT_EQ(client.eval("$d(^X)"), "0");
}
