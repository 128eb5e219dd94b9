// The file stream wrapper in a temporary folder: open modes, reading and writing, the file-system
// methods and file searches with their horolog times, all called by name as the server does.

#include "dialogtesting.h"

#include "runtime/objects/filestream.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

namespace rttest {
namespace {

class FileStreamTest : public WrapperTest {
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        registerDialogWrappers();
        ASSERT_TRUE(dir.isValid());
        stream.reset(createByName<TMFileStream>(u"TMFileStream"));
        ASSERT_TRUE(stream);
    }

    QByteArray path(const char *name) const { return toServer(dir.filePath(QString::fromLatin1(name))); }
    void writeFile(const char *name, const QByteArray &bytes) const
    {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readFile(const char *name) const
    {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QByteArray call(const char *method, const QByteArray &args = QByteArray())
    {
        return callMethod(*stream, method, args);
    }

    QTemporaryDir dir;
    std::unique_ptr<TMFileStream> stream;
};

TEST_F(FileStreamTest, OpenModesReadAndWriteAsTheServerAsks)
{
    // Create makes (or empties) the file and allows both directions.
    writeFile("data.bin", "old content");
    ASSERT_EQ(call("Open", listOf({path("data.bin"), 65535})), "-1");
    EXPECT_EQ(call("Write", listOf({QByteArray("ab\0cd", 5)})), "5");
    EXPECT_EQ(getProperty(*stream, "Position"), "5");
    EXPECT_EQ(getProperty(*stream, "Size"), "5");
    setProperty(*stream, "Position", "1");
    EXPECT_EQ(call("Read", listOf({2})), QByteArray("b\0", 2));
    call("Close");
    EXPECT_EQ(getProperty(*stream, "Size"), "0");
    EXPECT_EQ(readFile("data.bin"), QByteArray("ab\0cd", 5));

    // Reading more than the file holds gives what there is.
    ASSERT_EQ(call("Open", listOf({path("data.bin"), 0})), "-1");
    EXPECT_EQ(call("Read", listOf({10})), QByteArray("ab\0cd", 5));
    EXPECT_EQ(getProperty(*stream, "Position"), "5");
    EXPECT_EQ(call("Read", listOf({10})), "");
    // A file opened for reading takes no bytes.
    EXPECT_EQ(call("Write", listOf({"zz"})), "0");
    // A huge count is no reason to take memory: the answer is what the file holds.
    setProperty(*stream, "Position", "0");
    EXPECT_EQ(call("Read", listOf({2147483647})).size(), 5);

    // Write mode neither creates nor truncates; with sharing flags added the access is the same.
    ASSERT_EQ(call("Open", listOf({path("data.bin"), 1 | 0x20})), "-1");
    EXPECT_EQ(call("Write", listOf({"XY"})), "2");
    EXPECT_EQ(call("Read", listOf({3})), "");
    call("Close");
    EXPECT_EQ(readFile("data.bin"), QByteArray("XY\0cd", 5));
    EXPECT_EQ(call("Open", listOf({path("absent.bin"), 1})), "0");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("absent.bin"))));

    // Read and write: Size writes truncate and extend, the position stays within the file.
    ASSERT_EQ(call("Open", listOf({path("data.bin"), 2 | 0x40})), "-1");
    setProperty(*stream, "Position", "4");
    setProperty(*stream, "Size", "2");
    EXPECT_EQ(getProperty(*stream, "Position"), "2");
    setProperty(*stream, "Size", "4");
    EXPECT_EQ(call("Read", listOf({4})), QByteArray("\0\0", 2));
    stream.reset(); // the destructor closes the file
    EXPECT_EQ(readFile("data.bin"), QByteArray("XY\0\0", 4));
}

TEST_F(FileStreamTest, AFailedOpenLeavesNoFileAndReadingIsReported)
{
    writeFile("four.txt", "1234");
    ASSERT_EQ(call("Open", listOf({path("four.txt"), 0})), "-1");
    struct Case {
        QByteArray name;
        int mode;
    };
    for (const Case &c : {Case{path("missing.txt"), 0}, Case{path("four.txt"), 3}, Case{toServer(dir.path()), 0},
                          Case{QByteArray(), 0}}) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(call("Open", listOf({c.name, c.mode})), "0");
        EXPECT_FALSE(stream->IsOpen());
    }
    EXPECT_EQ(getProperty(*stream, "Position"), "0");
    setProperty(*stream, "Size", "7"); // without a file: nothing
    EXPECT_EQ(getProperty(*stream, "Size"), "0");
    EXPECT_EQ(call("Read", listOf({10})), "");
    EXPECT_EQ(call("Write", listOf({"x"})), "");
    ASSERT_EQ(promptTexts().size(), 2);
    EXPECT_EQ(promptTexts().at(0), QStringLiteral("MethodName: Read ExceptionMessage: File not open"));
    EXPECT_EQ(promptTexts().at(1), QStringLiteral("MethodName: Write ExceptionMessage: File not open"));
    EXPECT_EQ(readFile("four.txt"), "1234");
}

TEST_F(FileStreamTest, CopyReplacesTheDestinationOnlyWhenComplete)
{
    writeFile("src.txt", "source bytes");
    writeFile("dst.txt", "older destination");
    EXPECT_EQ(call("CopyFile", listOf({path("src.txt"), path("dst.txt")})), "-1");
    EXPECT_EQ(readFile("dst.txt"), "source bytes");
    // Onto itself: the file keeps its bytes (a create-then-copy would have emptied it).
    EXPECT_EQ(call("CopyFile", listOf({path("src.txt"), path("src.txt")})), "-1");
    EXPECT_EQ(readFile("src.txt"), "source bytes");
    // A missing source, or a destination folder that does not exist: "0", nothing touched.
    EXPECT_EQ(call("CopyFile", listOf({path("nothing.txt"), path("dst.txt")})), "0");
    EXPECT_EQ(call("CopyFile", listOf({path("src.txt"), path("no/such/dir.txt")})), "0");
    EXPECT_EQ(readFile("dst.txt"), "source bytes");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary files left";
}

TEST_F(FileStreamTest, FileSystemMethodsAnswerWithoutRaising)
{
    writeFile("a.txt", "a");
    writeFile("b.txt", "b");
    // Rename never replaces a file; delete and exists do not take directories.
    EXPECT_EQ(call("RenameFile", listOf({path("a.txt"), path("b.txt")})), "0");
    EXPECT_EQ(call("RenameFile", listOf({path("a.txt"), path("c.txt")})), "-1");
    EXPECT_EQ(call("FileExists", listOf({path("c.txt")})), "-1");
    EXPECT_EQ(call("FileExists", listOf({path("a.txt")})), "0");
    EXPECT_EQ(call("CreateDir", listOf({path("sub")})), "-1");
    EXPECT_EQ(call("CreateDir", listOf({path("sub")})), "0");
    EXPECT_EQ(call("FileExists", listOf({path("sub")})), "0");
    EXPECT_EQ(call("DeleteFile", listOf({path("sub")})), "0");
    writeFile("sub/inside.txt", "x");
    EXPECT_EQ(call("DeleteDir", listOf({path("sub")})), "0") << "not empty";
    EXPECT_EQ(call("DeleteFile", listOf({path("sub/inside.txt")})), "-1");
    EXPECT_EQ(call("DeleteDir", listOf({path("sub")})), "-1");
    EXPECT_EQ(call("DeleteFile", listOf({path("sub/inside.txt")})), "0");

    // Attributes: directory, hidden, read-only; -1 and the system's error code for a missing file.
    ASSERT_EQ(call("CreateDir", listOf({path("sub")})), "-1");
    writeFile(".hidden", "h");
    EXPECT_EQ(call("FileGetAttr", listOf({path("sub")})), "16");
    EXPECT_EQ(call("FileGetAttr", listOf({path(".hidden")})), "2");
    EXPECT_EQ(call("FileGetAttr", listOf({path("b.txt")})), "0");
    EXPECT_EQ(call("FileSetAttr", listOf({path("b.txt"), 1})), "0");
    EXPECT_EQ(call("FileGetAttr", listOf({path("b.txt")})), "1");
    EXPECT_EQ(call("FileSetAttr", listOf({path("b.txt"), 0})), "0");
    EXPECT_EQ(call("FileGetAttr", listOf({path("b.txt")})), "0");
    EXPECT_EQ(call("FileGetAttr", listOf({path("gone")})), "-1");
    EXPECT_EQ(call("FileSetAttr", listOf({path("gone"), 1})), QByteArray::number(ENOENT));
    EXPECT_TRUE(promptTexts().isEmpty());
}

struct Found {
    QByteArray time;
    qint64 size = 0;
    int attributes = 0;
    QByteArray name;
    int exclude = 0;
};

Found decodeSearchList(const QByteArray &list)
{
    const TCacheList l(list);
    EXPECT_EQ(l.Count(), 5);
    return Found{l.GetPiece(1), l.GetPiece(2).toLongLong(), l.GetPiece(3).toInt(), l.GetPiece(4), l.GetPiece(5).toInt()};
}

TEST_F(FileStreamTest, FindFirstAndFindNextListMatchesWithHorologTimes)
{
    writeFile("a.txt", "12345");
    writeFile("b.txt", "");
    writeFile("c.log", "");
    writeFile("README", "");
    writeFile(".secret.txt", "");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("dir.txt")));
    {
        QFile file(dir.filePath(QStringLiteral("a.txt")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2000, 1, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
    }

    // Plain files only: hidden files and directories need their bits.
    const QByteArray first = call("FindFirst", listOf({path("*.txt"), 0}));
    const Found a = decodeSearchList(first);
    EXPECT_EQ(a.time, "58074,43200");
    EXPECT_EQ(a.size, 5);
    EXPECT_EQ(a.attributes, 0);
    EXPECT_EQ(a.name, "a.txt");
    EXPECT_EQ(a.exclude, 0x1E);
    EXPECT_EQ(decodeSearchList(call("FindNext")).name, "b.txt");
    EXPECT_EQ(call("FindNext"), "");
    EXPECT_EQ(call("FindNext"), "");

    // With the hidden and directory bits asked for, those are found too.
    QList<QByteArray> names;
    for (QByteArray found = call("FindFirst", listOf({path("*.txt"), 0x12})); !found.isEmpty(); found = call("FindNext")) {
        const Found f = decodeSearchList(found);
        EXPECT_EQ(f.exclude, 0x0C);
        names << f.name;
    }
    EXPECT_EQ(names, (QList<QByteArray>{".secret.txt", "a.txt", "b.txt", "dir.txt"}));

    // "*.*" means every file, with or without an extension; "?" one character.
    names.clear();
    for (QByteArray found = call("FindFirst", listOf({path("*.*"), 0})); !found.isEmpty(); found = call("FindNext"))
        names << decodeSearchList(found).name;
    EXPECT_EQ(names, (QList<QByteArray>{"README", "a.txt", "b.txt", "c.log"}));
    EXPECT_EQ(decodeSearchList(call("FindFirst", listOf({path("?.log"), 0}))).name, "c.log");

    // No match, a missing folder, a closed search: the empty text.
    EXPECT_EQ(call("FindFirst", listOf({path("*.doc"), 0})), "");
    EXPECT_EQ(call("FindFirst", listOf({path("nowhere/*"), 0})), "");
    ASSERT_FALSE(call("FindFirst", listOf({path("*"), 0})).isEmpty());
    call("FindClose");
    EXPECT_EQ(call("FindNext"), "");
    EXPECT_TRUE(promptTexts().isEmpty());
}

} // namespace
} // namespace rttest
