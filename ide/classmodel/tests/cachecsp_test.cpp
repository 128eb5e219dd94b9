// CSP file names, and reading and writing page files through %File, against the in-process
// test server; the files are checked on disk in the server's sandbox folder as well.

#include "core/tests/server/fixture.h"
#include "ide/classmodel/cachecsp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class CacheCSPTest : public servertest::ServerTest {
protected:
    void prepareServer(ts::TestServer &s) override { s.system().setProfile(profile); }

    QString hostPath(const QString &serverName) const { return server->sandboxDir() + serverName; }

    QByteArray diskContent(const QString &serverName) const
    {
        QFile f(hostPath(serverName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    void putOnDisk(const QString &serverName, const QByteArray &content) const
    {
        QDir().mkpath(QFileInfo(hostPath(serverName)).path());
        QFile f(hostPath(serverName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    ts::VersionProfile profile = ts::VersionProfile::V50;
};

class CacheCSPV3Test : public CacheCSPTest {
protected:
    CacheCSPV3Test() { profile = ts::VersionProfile::V3; }
};

const QString kPage = QStringLiteral("/cspfiles/user/page.csp");

} // namespace

TEST_F(CacheCSPTest, FileNameComesFromTheProjectClassOfTheServerVersion)
{
    transcript().clear();
    EXPECT_EQ(TCacheCSP::GetFileNameByUrl(connection.get(), QStringLiteral("/csp/user/a/page.csp")),
              QLatin1String("/cspfiles/user/a/page.csp"));
    EXPECT_TRUE(anySent("##class(%Library.KRVProject).GetFileNameByUrl(\"/csp/user/a/page.csp\")"));
    // A URL no CSP application serves.
    EXPECT_EQ(TCacheCSP::GetFileNameByUrl(connection.get(), QStringLiteral("/other/page.csp")), QString());
    // A quote in the URL is doubled for the command and arrives as one.
    EXPECT_EQ(TCacheCSP::GetFileNameByUrl(connection.get(), QStringLiteral("/csp/user/a\"b.csp")),
              QLatin1String("/cspfiles/user/a\"b.csp"));
}

TEST_F(CacheCSPV3Test, FileNameUsesTheShortClassNameBeforeVersion4)
{
    transcript().clear();
    EXPECT_EQ(TCacheCSP::GetFileNameByUrl(connection.get(), QStringLiteral("/csp/samples/x.csp")),
              QLatin1String("/cspfiles/samples/x.csp"));
    EXPECT_TRUE(anySent("##class(%KRVProject).GetFileNameByUrl(\"/csp/samples/x.csp\")"));
}

TEST_F(CacheCSPTest, UrlsThatLeaveTheApplicationNeverReachAFile)
{
    const QString escapes[] = {
        QStringLiteral("/csp/user/../../../etc/passwd"),
        QStringLiteral("/csp/user/%2e%2e/%2E%2E/x.csp"),
        QStringLiteral("/csp/user/..\\..\\x.csp"),
        QStringLiteral("/csp/user/./x.csp"),
        QStringLiteral(".."),
    };
    for (const QString &url : escapes) {
        transcript().clear();
        EXPECT_EQ(TCacheCSP::GetFileNameByUrl(connection.get(), url), QString()) << url.toStdString();
        EXPECT_FALSE(anySent("GetFileNameByUrl")) << "refused before asking: " << url.toStdString();
        // So a write of such a page writes nothing.
        EXPECT_FALSE(TCacheCSP::WriteFile(connection.get(), TCacheCSP::GetFileNameByUrl(connection.get(), url),
                                          QStringLiteral("x")));
    }
    // The server refuses on its own what slips past the client's check (an empty part that
    // would make the rest an absolute path there).
    EXPECT_THROW(TCacheCSP::GetFileNameByUrl(connection.get(), QStringLiteral("/csp/user//etc/passwd")),
                 EMConnectError);
    // And %File itself cannot leave the sandbox, whatever name it is handed.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = QDir(server->sandboxDir()).relativeFilePath(outside.filePath(QStringLiteral("x.csp")));
    ASSERT_TRUE(target.startsWith(QLatin1String("..")));
    EXPECT_THROW(TCacheCSP::WriteFile(connection.get(), target, QStringLiteral("data")), EMConnectError);
    EXPECT_FALSE(QFile::exists(outside.filePath(QStringLiteral("x.csp"))));
    EXPECT_EQ(TCacheCSP::ReadFile(connection.get(), QStringLiteral("/../../etc/passwd")), QString());
}

TEST_F(CacheCSPTest, TextsRoundTripByteForByte)
{
    const QString line16000 = QString(TCacheCSP::PieceSize, QLatin1Char('a'));
    struct Case {
        const char *what;
        QString text;
    };
    const Case cases[] = {
        {"lines with CR LF", QStringLiteral("<html>\r\n<body>\r\n</html>\r\n")},
        {"no line break at the end", QStringLiteral("first\r\nlast")},
        {"one line without a break", QStringLiteral("only")},
        {"empty lines", QStringLiteral("\r\n\r\nx\r\n\r\n")},
        {"line of exactly one piece, then more", line16000 + QStringLiteral("\r\nnext\r\n")},
        {"line of exactly one piece at the end", QStringLiteral("start\r\n") + line16000},
        {"line of exactly one piece with its break at the end", line16000 + QStringLiteral("\r\n")},
        {"line longer than two pieces", line16000 + line16000 + QStringLiteral("bc\r\nz")},
        {"quotes", QStringLiteral("<a href=\"x\">\"\"</a>\r\n\"")},
        {"8-bit characters", QStringLiteral("caf\u00e9 \u00ff\r\n")},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(TCacheCSP::WriteFile(connection.get(), kPage, c.text)) << c.what;
        EXPECT_EQ(diskContent(kPage), c.text.toLatin1()) << c.what;
        EXPECT_EQ(TCacheCSP::ReadFile(connection.get(), kPage), c.text) << c.what;
    }
}

TEST_F(CacheCSPTest, LineFeedFilesReadWithCrLfLineEnds)
{
    // Pages do not always come from this program. The server hands out lines without their line
    // ends, which come back as CR LF, the form of every page this program writes; whether the
    // last line had one is still kept.
    struct Case {
        QByteArray disk;
        QString read;
    };
    const Case cases[] = {
        {"one\ntwo\nthree\n", QStringLiteral("one\r\ntwo\r\nthree\r\n")},
        {"one\ntwo\nthree", QStringLiteral("one\r\ntwo\r\nthree")},
        {"one\n", QStringLiteral("one\r\n")},
        {"\n\n\n", QStringLiteral("\r\n\r\n\r\n")},
    };
    for (const Case &c : cases) {
        putOnDisk(kPage, c.disk);
        EXPECT_EQ(TCacheCSP::ReadFile(connection.get(), kPage), c.read) << c.disk.constData();
    }
}

TEST_F(CacheCSPTest, CommandTextsAndClosing)
{
    transcript().clear();
    ASSERT_TRUE(TCacheCSP::WriteFile(connection.get(), kPage, QStringLiteral("say \"hi\"")));
    EXPECT_TRUE(anySent("n cspage"));
    EXPECT_TRUE(anySent("s cspage=##class(%File).%New(\"/cspfiles/user/page.csp\")"));
    EXPECT_TRUE(anySent("d cspage.Open(\"WN\")"));
    EXPECT_TRUE(anySent("d cspage.Write(\"say \"\"hi\"\"\")"));
    EXPECT_EQ(countSent("d cspage.Close()"), 1);
    EXPECT_EQ(countSent("d cspage.%Close()"), 1);
    EXPECT_EQ(diskContent(kPage), QByteArray("say \"hi\""));

    // A long text goes in pieces; an empty one opens (empties) the file and writes nothing.
    transcript().clear();
    ASSERT_TRUE(TCacheCSP::WriteFile(connection.get(), kPage, QString(2 * TCacheCSP::PieceSize + 1, QLatin1Char('q'))));
    EXPECT_EQ(countSent("cspage.Write("), 3);
    transcript().clear();
    ASSERT_TRUE(TCacheCSP::WriteFile(connection.get(), kPage, QString()));
    EXPECT_EQ(countSent("cspage.Write("), 0);
    EXPECT_EQ(diskContent(kPage), QByteArray());

    transcript().clear();
    putOnDisk(kPage, "x\r\n");
    EXPECT_EQ(TCacheCSP::ReadFile(connection.get(), kPage), QLatin1String("x\r\n"));
    EXPECT_TRUE(anySent("cspage.Exists(\"/cspfiles/user/page.csp\")"));
    EXPECT_TRUE(anySent("d cspage.Open(\"R\")"));
    EXPECT_TRUE(anySent("cspage.AtEnd"));
    EXPECT_TRUE(anySent("cspage.Read(16000)"));
    EXPECT_EQ(countSent("d cspage.Close()"), 1);
    EXPECT_EQ(countSent("d cspage.%Close()"), 1);

    // An absent file reads as empty, still closing; an empty name sends nothing at all.
    transcript().clear();
    EXPECT_EQ(TCacheCSP::ReadFile(connection.get(), QStringLiteral("/cspfiles/user/none.csp")), QString());
    EXPECT_FALSE(anySent("Open("));
    EXPECT_EQ(countSent("d cspage.%Close()"), 1);
    transcript().clear();
    EXPECT_EQ(TCacheCSP::ReadFile(connection.get(), QString()), QString());
    EXPECT_FALSE(TCacheCSP::WriteFile(connection.get(), QString(), QStringLiteral("x")));
    EXPECT_TRUE(sent().empty());
}

TEST_F(CacheCSPTest, WriteThatCannotOpenRaisesAfterClosing)
{
    transcript().clear();
    // The folder does not exist, so the file cannot be made: the write command fails.
    EXPECT_THROW(TCacheCSP::WriteFile(connection.get(), QStringLiteral("/cspfiles/nofolder/x/p.csp"),
                                      QStringLiteral("text")),
                 EMConnectError);
    EXPECT_EQ(countSent("d cspage.Close()"), 1);
    EXPECT_EQ(countSent("d cspage.%Close()"), 1);
    EXPECT_FALSE(QFile::exists(hostPath(QStringLiteral("/cspfiles/nofolder/x/p.csp"))));

    // An empty text has no write to fail: the missing file tells, and the answer is false.
    transcript().clear();
    EXPECT_FALSE(TCacheCSP::WriteFile(connection.get(), QStringLiteral("/cspfiles/nofolder/x/p.csp"), QString()));
    EXPECT_EQ(countSent("d cspage.%Close()"), 1);
    // An empty text into a folder that exists makes an empty file.
    EXPECT_TRUE(TCacheCSP::WriteFile(connection.get(), QStringLiteral("/cspfiles/user/empty.csp"), QString()));
    EXPECT_TRUE(QFile::exists(hostPath(QStringLiteral("/cspfiles/user/empty.csp"))));
    EXPECT_EQ(QFile(hostPath(QStringLiteral("/cspfiles/user/empty.csp"))).size(), 0);
}
