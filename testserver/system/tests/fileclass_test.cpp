// %File over the sandbox folder: name normalisation, refusals (also through links), reading line
// by line, writing, and the class methods on folders and files, driven over the wire.

#include "testserver/system/fileclass.h"
#include "testserver/system/tests/clientfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ts;

TEST(FileSandbox, NamesAreNormalisedOrRefused)
{
    struct Case {
        QByteArray name;
        std::optional<QByteArray> normal;
    };
    // A name that climbs is judged step by step: in a/../../b the first .. returns to the root and
    // the second would leave it, so it is refused, while /a/x/../b never rises above /a. The name
    // with a NUL needs its explicit length of 4; built from the bare literal it would stop at the
    // NUL and be the acceptable name /a.
    const Case cases[] = {
        {"/a/b.txt", QByteArray("/a/b.txt")},
        {"a/b.txt", QByteArray("/a/b.txt")},
        {"\\a\\b.txt", QByteArray("/a/b.txt")},
        {"/a/./b//c/", QByteArray("/a/b/c")},
        {"/a/x/../b", QByteArray("/a/b")},
        {"", QByteArray("/")},
        {"/..", std::nullopt},
        {"a/../../b", std::nullopt},
        {"..\\x", std::nullopt},
        {"C:/x", std::nullopt},
        {"c:\\x", std::nullopt},
        {"//host/share/x", std::nullopt},
        {QByteArray("/a\0b", 4), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileSandbox::normalise(c.name), c.normal) << c.name.constData();
}

TEST(FileSandbox, LinksOutOfTheFolderAreRefused)
{
    QTemporaryDir root;
    QTemporaryDir outside;
    ASSERT_TRUE(root.isValid() && outside.isValid());
    ASSERT_TRUE(QFile::link(outside.path(), root.filePath(QStringLiteral("out"))));
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("in")));
    // The link target is an absolute host path inside the root, so a check that refused links
    // merely for being links, or for being absolute, would fail below.
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("in")), root.filePath(QStringLiteral("alias"))));

    const FileSandbox box(root.path());
    ASSERT_TRUE(box.isValid());
    // x.txt does not exist in the outside folder, so the refusal has to come from the link in the
    // parent part of the path, not from the file itself.
    EXPECT_FALSE(box.hostPath("/out/x.txt").has_value());
    EXPECT_FALSE(box.hostPath("/out").has_value());
    EXPECT_TRUE(box.hostPath("/alias/x.txt").has_value()) << "a link that stays inside is fine";
    // Neither new nor deeper.txt exists, yet the name still maps to a host path, which creating
    // files and folders relies on. The expected value starts from box.root(), so the test does not
    // require that to be spelled like root.path().
    EXPECT_EQ(box.hostPath("/in/new/deeper.txt"), box.root() + QStringLiteral("/in/new/deeper.txt"));
    // A sandbox made from a null folder name gives no host path, even for a plain name.
    EXPECT_FALSE(FileSandbox(QString()).hostPath("/x").has_value());
}

namespace {

// Runs a server whose sandbox is a temporary folder. GoogleTest builds a new fixture object for
// each test, so no test sees files left by another.
class FileClassTest : public ServerClientTest {
protected:
    // A failed assertion returns from here before the base class is set up, and GoogleTest then
    // skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        ServerClientTest::SetUp();
    }
    TestServerOptions serverOptions() override
    {
        TestServerOptions o;
        o.sandboxDir = sandbox.path();
        return o;
    }

    // Plain concatenation, so the name must begin with a slash; without it the result would name a
    // sibling of the sandbox folder.
    QString host(const QString &name) const { return sandbox.path() + name; }
    // The QFile closes when the function returns, so the content is on disk before the server is
    // asked to open it. A failed assertion leaves only this helper, not the calling test.
    void putFile(const QString &name, const QByteArray &content) const
    {
        QFile f(host(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    // Gives an empty result when the command succeeds, so a startsWith check on the error code
    // fails if no error was raised. Each call runs the command again.
    QByteArray errorOf(const QByteArray &command)
    {
        const RawClient::Reply r = client.request("x", {command});
        return r.ok ? QByteArray() : r.error;
    }

    QTemporaryDir sandbox;
};

} // namespace

TEST_F(FileClassTest, ReadHandsOutOneLineAtATime)
{
    struct Case {
        const char *what;
        QByteArray content;
        int length;
        QList<QByteArray> pieces;
    };
    // Pieces come without their line ends. With length 5, abcdefghijkl gives abcde, fghij and the
    // shorter kl, whose read also takes the CR LF, so z follows at once. After exactly abcde the
    // CR LF is still unread, and the next read gives an empty piece.
    const Case cases[] = {
        {"CR LF and LF line ends", "ab\r\nc\nlast", 10, {"ab", "c", "last"}},
        {"a final line end adds no piece", "ab\r\n", 10, {"ab"}},
        {"empty lines", "\r\n\nx", 10, {"", "", "x"}},
        {"long line in pieces", "abcdefghijkl\r\nz", 5, {"abcde", "fghij", "kl", "z"}},
        // A full piece keeps the line end for the next read, so it is never lost.
        {"line of exactly one piece", "abcde\r\nX", 5, {"abcde", "", "X"}},
        {"line of exactly one piece at the end", "abcde", 5, {"abcde"}},
        {"lone CR is content", "a\rb\n", 10, {"a\rb"}},
    };
    for (const Case &c : cases) {
        putFile(QStringLiteral("/r.txt"), c.content);
        client.execute("s f=##class(%File).%New(\"/r.txt\") s ok=f.Open(\"R\")");
        // Both answers are joined in one string: for the first case, 1 for the opened file
        // followed by its size of 10 bytes gives 110. Asserted, because the reading loop makes no
        // sense on a file that did not open.
        ASSERT_EQ(client.eval("ok_f.Size"), "1" + QByteArray::number(c.content.size())) << c.what;
        QList<QByteArray> pieces;
        // The limit of 20 pieces ends the loop if a read stops advancing; no case expects more
        // than four.
        while (client.eval("f.AtEnd") == "0" && pieces.size() < 20)
            pieces.append(client.eval("f.Read(" + QByteArray::number(c.length) + ")"));
        EXPECT_EQ(pieces, c.pieces) << c.what;
        client.execute("d f.Close() k f");
    }
    // The length comes back through a by-reference argument; -1 at the end.
    putFile(QStringLiteral("/r.txt"), "xyz");
    // Variables stay in the job between requests. The first read asks for 10 and sets n to the 3
    // bytes it got; the second finds the end, returns an empty string and sets m to -1.
    client.execute("s f=##class(%File).%New(\"r.txt\"),ok=f.Open(\"R\"),n=10,a=f.Read(.n),m=10,b=f.Read(.m)");
    EXPECT_EQ(client.eval("a_\"/\"_n_\"/\"_b_\"/\"_m"), "xyz/3//-1");
}

TEST_F(FileClassTest, WritingCreatesEmptiesAndAppends)
{
    client.execute("s f=##class(%File).%New(\"/w.txt\")");
    EXPECT_EQ(client.eval("f.Open(\"W\")"), "0") << "W alone needs an existing file";
    EXPECT_EQ(client.eval("f.Open(\"WN\")"), "1");
    // The doubled quotes reach the file as single ones. Write adds no line end of its own, so the
    // two calls give one continuous run of bytes.
    client.execute("d f.Write(\"a\"_$c(13,10)_\"b\"),f.Write(\"\"\"q\"\"\") d f.Close()");
    QFile f(host(QStringLiteral("/w.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a\r\nb\"q\""));
    f.close();

    client.execute("d f.Open(\"WA\"),f.Write(\"+\"),f.Close()");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a\r\nb\"q\"+"));
    f.close();

    client.execute("d f.Open(\"WN\"),f.Close()");
    // A fresh QFileInfo is used because an existing one may hold a cached size.
    EXPECT_EQ(QFileInfo(host(QStringLiteral("/w.txt"))).size(), 0);

    // Not open, or open for the other direction: the server's own error.
    EXPECT_TRUE(errorOf("d f.Write(\"x\")").startsWith("<NOTOPEN>")) << errorOf("d f.Write(\"x\")").constData();
    client.execute("d f.Open(\"R\")");
    EXPECT_TRUE(errorOf("d f.Write(\"x\")").startsWith("<NOTOPEN>"));
    client.execute("s g=##class(%File).%New(\"/none.txt\")");
    // Three answers joined: Open fails, the file is not open, and AtEnd is 1, so a loop that reads
    // until AtEnd stops at once on such a file.
    EXPECT_EQ(client.eval("g.Open(\"R\")_g.IsOpen_g.AtEnd"), "001");
    EXPECT_TRUE(errorOf("s x=g.Read(10)").startsWith("<NOTOPEN>"));
    // A missing folder cannot take a new file.
    client.execute("s h=##class(%File).%New(\"/no/folder/x.txt\")");
    EXPECT_EQ(client.eval("h.Open(\"WN\")"), "0");
    // The failed open must not have made the missing parent folder either.
    EXPECT_FALSE(QFile::exists(host(QStringLiteral("/no"))));
}

TEST_F(FileClassTest, NamesOutsideTheSandboxAreRefused)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QFile secret(outside.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    // A relative path from the sandbox to a file that really exists, in the form
    // ../other/secret.txt. A refusal therefore cannot be explained by the file being absent.
    const QByteArray escape = QDir(sandbox.path()).relativeFilePath(secret.fileName()).toLocal8Bit();
    ASSERT_TRUE(escape.startsWith("../"));
    // This one does not exist yet, so it tests creation outside the sandbox rather than access.
    const QByteArray target = QDir(sandbox.path()).relativeFilePath(outside.filePath(QStringLiteral("new.txt"))).toLocal8Bit();

    // What is outside does not exist for the server...
    EXPECT_EQ(client.eval("##class(%File).Exists(\"" + escape + "\")"), "0");
    EXPECT_EQ(client.eval("##class(%File).DirectoryExists(\"../\")"), "0");
    // ...and every attempt to open, make or remove it is refused with an error.
    client.execute("s f=##class(%File).%New(\"" + escape + "\")");
    EXPECT_TRUE(errorOf("d f.Open(\"R\")").startsWith("<PROTECT>"));
    client.execute("s f=##class(%File).%New(\"" + target + "\")");
    EXPECT_TRUE(errorOf("d f.Open(\"WN\")").startsWith("<PROTECT>"));
    EXPECT_TRUE(errorOf("s x=##class(%File).Delete(\"" + escape + "\")").startsWith("<PROTECT>"));
    EXPECT_TRUE(errorOf("s x=##class(%File).CreateDirectory(\"/../mk\")").startsWith("<PROTECT>"));
    EXPECT_TRUE(errorOf("s x=##class(%File).RemoveDirectory(\"C:\\\\temp\")").startsWith("<PROTECT>"));
    // The error text alone does not prove that nothing happened, so the host's file system is
    // checked as well.
    EXPECT_TRUE(QFile::exists(secret.fileName()));
    EXPECT_FALSE(QFile::exists(outside.filePath(QStringLiteral("new.txt"))));
}

TEST_F(FileClassTest, FoldersAndFilesByClassMethod)
{
    struct Step {
        QByteArray expression;
        QByteArray answer;
    };
    // The order matters: each step works on the folders and files the earlier ones left. The
    // second /d/e/x.txt delete answers 0 only because the first one removed the file, and /d/e can
    // refuse removal only while f is in it.
    const Step steps[] = {
        {"##class(%File).DirectoryExists(\"/d\")", "0"},
        {"##class(%File).CreateDirectory(\"/d/e\")", "0"},      // one level only
        {"##class(%File).CreateDirectory(\"/d\")", "1"},
        {"##class(%File).CreateDirectory(\"/d\")", "0"},        // already there
        {"##class(%File).CreateDirectoryChain(\"/d/e/f\")", "1"},
        {"##class(%File).DirectoryExists(\"\\d\\e\\f\")", "1"},
        {"##class(%File).Exists(\"/d/e\")", "0"},               // a folder is not a file
        {"##class(%File).RemoveDirectory(\"/d/e\")", "0"},      // not empty
        {"##class(%File).RemoveDirectory(\"/d/e/f\")", "1"},
        {"##class(%File).%New(\"/d/e/x.txt\").Open(\"WN\")", "1"},
        {"##class(%File).Exists(\"/d/e/x.txt\")", "1"},
        {"##class(%File).%New(\"/d/e/x.txt\").Exists(\"/d/e/x.txt\")", "1"},
        {"##class(%File).Delete(\"/d/e/x.txt\")", "1"},
        {"##class(%File).Delete(\"/d/e/x.txt\")", "0"},
        {"##class(%File).RemoveDirectory(\"/\")", "0"},         // the sandbox itself stays
    };
    for (const Step &s : steps)
        EXPECT_EQ(client.eval(s.expression), s.answer) << s.expression.constData();
    EXPECT_TRUE(QFileInfo(sandbox.path()).isDir());
}

TEST(TestServerSandbox, DefaultFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TestServerOptions withData;
    withData.dataFile = dir.filePath(QStringLiteral("store.txt"));
    TestServer a(withData);
    a.start();
    // With a data file the sandbox is a folder beside it, here store.txt.files, created by the
    // time start returns.
    EXPECT_EQ(a.sandboxDir(), withData.dataFile + QStringLiteral(".files"));
    EXPECT_TRUE(QFileInfo(a.sandboxDir()).isDir());
    a.stop();

    // Declared outside the block so the path outlives the server. There is no call to stop, so the
    // folder has to be gone once the destructor has run.
    QString temporary;
    {
        TestServer b{TestServerOptions{}};
        b.start();
        temporary = b.sandboxDir();
        EXPECT_TRUE(QFileInfo(temporary).isDir());
        EXPECT_EQ(b.system().sandboxFolder(), temporary);
        EXPECT_TRUE(QFileInfo(temporary + QStringLiteral("/cspfiles/user")).isDir()) << "a CSP application's folder";
    }
    EXPECT_FALSE(QFileInfo::exists(temporary)) << "a temporary sandbox goes with its server";
}
