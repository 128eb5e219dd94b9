// The data file across server lifetimes: in-process and through the krvtestsrv program itself
// (its one "listening on" line, SIGTERM saving, saving after N changes, passwords from stdin).

#include "testserver/system/rawclient.h"
#include "testserver/system/tests/programfixture.h"
#include "testserver/system/testserver.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

using namespace ts;

namespace {

const QByteArray kBinary("\x00\x01\"quoted\"\r\xff", 12);

void writeThrough(RawClient &c, QByteArray *blobId)
{
    c.execute("s ^P(1)=\"one\",^P(\"k\",2)=2.5,^P(\"bin\")=$c(0,1)_\"\"\"quoted\"\"\"_$c(13,255)");
    *blobId = c.eval("$$CreateBLOB(\"Bitmap\")");
    c.execute("d ClearBLOB(" + *blobId + ",0)");
    c.execute("d AddBLOBBlock(" + *blobId + ",\"a\"\"b\"_$c(0,200))");
}

void readBack(RawClient &c, const QByteArray &blobId)
{
    EXPECT_EQ(c.eval("^P(1)"), "one");
    EXPECT_EQ(c.eval("^P(\"k\",2)+1"), "3.5");
    EXPECT_EQ(c.eval("^P(\"bin\")"), kBinary);
    EXPECT_EQ(c.eval("$p(^BLOB(" + blobId + "),\"~\",2)"), "1");
    EXPECT_EQ(c.eval("^BLOB(" + blobId + ",1)"), QByteArray("a\"b\0\xc8", 5));
    EXPECT_EQ(c.eval("$d(^BLOB(\"Bitmap\"," + blobId + "))"), "1");
}

} // namespace

TEST(Persistence, InProcessServersShareTheDataFile)
{
    QTemporaryDir dir;
    TestServerOptions o;
    o.dataFile = dir.filePath(QStringLiteral("store.glo"));
    o.sample = true;
    QByteArray id;
    {
        TestServer first(o);
        RawClient c;
        ASSERT_TRUE(c.connect(first.start()));
        writeThrough(c, &id);
        // Changed sample content must survive: the sample only seeds an empty store.
        c.execute("s ^KRVSample(\"Settings\",\"Title\")=\"mine\"");
        c.quit();
    } // stopping saves
    ASSERT_TRUE(QFile::exists(o.dataFile));
    TestServer second(o);
    RawClient c;
    ASSERT_TRUE(c.connect(second.start()));
    readBack(c, id);
    EXPECT_EQ(c.eval("^KRVSample(\"Settings\",\"Title\")"), "mine");
    // A new BLOB never reuses an id of the loaded store.
    EXPECT_GT(c.eval("$$CreateBLOB(\"Memo\")").toInt(), id.toInt());
}

TEST(Persistence, MalformedDataFileIsRefusedAndKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.glo"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a data file\n");
    f.close();
    TestServerOptions o;
    o.dataFile = path;
    {
        TestServer server(o);
        EXPECT_THROW(server.start(), KorvelError);
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "this is not a data file\n") << "a refused file must not be overwritten";
}

#ifdef KRVTESTSRV_PATH

using programtest::startProgram;
using programtest::stopProgram;

TEST(Program, SigtermSavesAndARestartReadsEverythingBack)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("prog.glo"));
    QByteArray id;
    {
        QProcess p;
        const std::uint16_t port = startProgram(p, {QStringLiteral("--data"), data, QStringLiteral("--save-every"), QStringLiteral("0")});
        ASSERT_NE(port, 0) << p.readAllStandardError().constData();
        RawClient c;
        ASSERT_TRUE(c.connect(port));
        writeThrough(c, &id);
        c.quit();
        EXPECT_FALSE(QFile::exists(data)) << "--save-every 0 saves only at the end";
        ASSERT_TRUE(stopProgram(p)) << p.readAllStandardError().constData();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << "exactly one line on stdout";
    }
    QProcess p;
    const std::uint16_t port = startProgram(p, {QStringLiteral("--data"), data});
    ASSERT_NE(port, 0);
    RawClient c;
    ASSERT_TRUE(c.connect(port));
    readBack(c, id);
    c.quit();
    EXPECT_TRUE(stopProgram(p));
}

TEST(Program, SavesAfterEveryNChanges)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("auto.glo"));
    QProcess p;
    const std::uint16_t port = startProgram(p, {QStringLiteral("--data"), data, QStringLiteral("--save-every"), QStringLiteral("3")});
    ASSERT_NE(port, 0);
    RawClient c;
    ASSERT_TRUE(c.connect(port));
    c.execute("s ^A(1)=1,^A(2)=2,^A(3)=3");
    bool saved = false;
    for (int i = 0; i < 50 && !saved; ++i) {
        QFile f(data);
        saved = f.open(QIODevice::ReadOnly) && f.readAll().contains("^A(3)=3");
        if (!saved)
            QThread::msleep(50);
    }
    EXPECT_TRUE(saved) << "three changes did not reach the data file while running";
    c.quit();
    EXPECT_TRUE(stopProgram(p));
}

TEST(Program, LogOnWithThePasswordFromStdin)
{
    QProcess p;
    const std::uint16_t port = startProgram(
        p, {QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--password-file"), QStringLiteral("-")},
        "hunter2\n");
    ASSERT_NE(port, 0) << p.readAllStandardError().constData();
    RawClient good, bad;
    EXPECT_TRUE(good.connect(port, "USER", nullptr, "bob", "hunter2"));
    EXPECT_FALSE(bad.connect(port, "USER", nullptr, "bob", "hunter3"));
    good.quit();
    EXPECT_TRUE(stopProgram(p));
    EXPECT_FALSE(p.readAllStandardError().contains("hunter2"));
}

TEST(Program, BadCommandLinesExitWithAReason)
{
    for (const QStringList &args : {QStringList{QStringLiteral("--profile"), QStringLiteral("9")},
                                    QStringList{QStringLiteral("--password"), QStringLiteral("x")}}) {
        QProcess p;
        p.start(QStringLiteral(KRVTESTSRV_PATH), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        EXPECT_FALSE(p.readAllStandardError().isEmpty());
    }
}

#endif
