// The binary project file: the record codec, damaged files, and a project carried from one
// server's namespace to another's through a file.

#include "ide/interchange/projectfile.h"
#include "ide/interchange/tests/projectserver_fixture.h"

#include "core/errors.h"

#include <QBuffer>
#include <QtEndian>

using namespace projecttest;

namespace {

QByteArray le32(qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

QByteArray record(char kind, const QByteArray &name, const QByteArray &value, const QByteArray &data)
{
    return QByteArray(1, kind) + le32(qint32(name.size())) + name + le32(qint32(value.size())) + value
           + le32(qint32(data.size())) + data;
}

void readFile(TProjectFileReader &reader, QByteArray bytes)
{
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    reader.ReadProjectFile(&in);
}

TEST(ProjectFile, RecordsWriteInTheDocumentedLayoutAndReadBack)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    WriteDpfMagic(&out);
    WriteProjectRecord(&out, pkProject, QByteArray("\x00\x01", 2), QString(), S("Demo"));
    WriteProjectRecord(&out, pkClass, QByteArray("class A {}\r\n"), S("Main form"), S("User.A"));
    WriteProjectRecord(&out, pkPicture, QByteArray(), QString(), S("empty.png"));
    WriteProjectRecord(&out, 1, QByteArray(), S("old"), S("User.Old"));
    const QByteArray expected = "KRVP" + record(0, "Demo", "", QByteArray("\x00\x01", 2))
                                + record(4, "User.A", "Main form", "class A {}\r\n") + record(3, "empty.png", "", "")
                                + record(1, "User.Old", "old", "");
    EXPECT_EQ(out.data(), expected);

    TProjectFileReader reader;
    readFile(reader, out.data());
    ASSERT_EQ(reader.Records().size(), 4u);
    EXPECT_EQ(reader.ProjectName(), S("Demo"));
    EXPECT_EQ(reader.Records()[1].Value, S("Main form"));
    EXPECT_EQ(reader.Records()[1].Data, QByteArray("class A {}\r\n"));
    EXPECT_TRUE(reader.Records()[2].Data.isEmpty());
    // Kinds 4, 1 and 2 are listed as classes, kind 3 as pictures, the project record nowhere.
    const auto classes = reader.ClassRows();
    ASSERT_EQ(classes.size(), 2);
    EXPECT_EQ(classes[0].Caption, S("User.A"));
    EXPECT_EQ(classes[0].Value, S("Main form"));
    EXPECT_EQ(classes[1].Caption, S("User.Old"));
    ASSERT_EQ(reader.PictureRows().size(), 1);
    EXPECT_EQ(reader.PictureRows()[0].Caption, S("empty.png"));
}

TEST(ProjectFile, DamagedFilesAreRejectedClearlyAndNothingIsKept)
{
    const QByteArray good = record(0, "Demo", "", "abc");
    const struct {
        const char *what;
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {"bad magic", "KRVX" + good, "Invalid project file format"},
        {"short magic", "KRV", "Invalid project file format"},
        {"negative name length", "KRVP" + good + QByteArray(1, 3) + le32(-1) + "x", "bad name length"},
        {"name past the end", "KRVP" + good + QByteArray(1, 3) + le32(100) + "x", "bad name length"},
        {"negative value length", "KRVP" + good + QByteArray(1, 3) + le32(1) + "x" + le32(INT32_MIN), "bad value length"},
        {"huge data length", "KRVP" + good + QByteArray(1, 3) + le32(0) + le32(0) + le32(INT32_MAX) + "abc", "bad data length"},
        {"length field cut short", "KRVP" + good + QByteArray(1, 3) + QByteArray(2, 0), "bad name length"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TProjectFileReader reader;
        readFile(reader, "KRVP" + good); // something held from before
        ASSERT_EQ(reader.Records().size(), 1u);
        try {
            readFile(reader, c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const EDravexUserError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
        }
        EXPECT_TRUE(reader.Records().empty());
    }
    TProjectFileReader empty;
    readFile(empty, "KRVP");
    EXPECT_TRUE(empty.Records().empty());
    EXPECT_THROW(empty.ImportProjectDpf(nullptr, false, {}, {}), EDravexUserError);
}

// A project written to a file from one server and imported into another gives the same project,
// with the selected pictures only; a bad class text is skipped without harm.
TEST(ProjectFileTransfer, ExportFromOneNamespaceImportIntoAnother)
{
    ServerClient from;
    ServerClient to;
    ScopedUserPrompts prompts(std::make_unique<SilentUserPrompts>());
    const QString name = S("Trans\"fer");
    TKorvelProject original(name, false, from.connection.get());
    fillProject(original);
    original.SaveProject(true);

    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QList<int> progress;
    QString status;
    TProjectTransferHooks exportHooks;
    exportHooks.Progress = [&](int p) { progress << p; };
    exportHooks.Status = [&](const QString &s) { status = s; };
    ExportProjectDpf(&file, from.connection.get(), name, {S("logo.v2.png"), S("app.ico"), S("empty.bmp")},
                     {S("User.NotInCache=skipped")}, nullptr, exportHooks);
    EXPECT_EQ(status, S("Project was exported successfully!"));
    EXPECT_EQ(progress, QList<int>({0, 20, 40, 60, 80, 100}));
    // No temporary BLOB is left behind.
    EXPECT_TRUE(from.server->store().order("BLOB", {"EXIMBLOB", ""}).isEmpty());

    // A class record whose text holds two classes is not imported.
    QByteArray bytes = file.data()
                       + record(4, "User.Two", "", "Class User.Two {}\r\nClass User.Three {}\r\n");
    TProjectFileReader reader;
    readFile(reader, bytes);
    EXPECT_EQ(reader.ProjectName(), name);
    ASSERT_EQ(reader.PictureRows().size(), 3);
    QStringList errors;
    TProjectTransferHooks importHooks;
    importHooks.ReportError = [&](const QString &e) { errors << e; };
    // Selections are compared without regard to case; the empty bitmap is left out.
    reader.ImportProjectDpf(to.connection.get(), false, {S("user.two")}, {S("LOGO.V2.PNG"), S("app.ico")}, importHooks);

    TKorvelProject imported(name, false, to.connection.get());
    imported.LoadProject();
    // The project record carries every picture name; only the selected ones bring bytes.
    const int empty = imported.IndexOfImage(S("empty.bmp"));
    ASSERT_GE(empty, 0);
    EXPECT_TRUE(imported.Images[empty].bytes().isEmpty());
    expectSameProject(original, imported);
    EXPECT_TRUE(to.server->store().order("BLOB", {"EXIMBLOB", ""}).isEmpty());
    EXPECT_EQ(to.connection->Eval("$d(^CacheTempKRVImport)"), "0");
    EXPECT_EQ(to.connection->Eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"User.Two\")"), "0");
}

TEST(ProjectFileTransfer, AFailedImportLeavesTheStoredProjectWhole)
{
    ServerClient sc;
    TKorvelProject stored(S("Keep"), false, sc.connection.get());
    fillProject(stored);
    stored.SaveProject(true);
    // Everything but the BLOB id counter, which the temporary BLOB advanced.
    auto storedProject = [&] {
        QList<QByteArray> lines = sc.server->store().exportText().split('\n');
        lines.removeIf([](const QByteArray &l) { return l.startsWith("^BLOB="); });
        return lines;
    };
    const QList<QByteArray> before = storedProject();
    ASSERT_GT(before.size(), 20);

    TProjectFileReader reader;
    readFile(reader, "KRVP" + record(0, "Keep", "", "not an export"));
    try {
        reader.ImportProjectDpf(sc.connection.get(), false, {}, {});
        ADD_FAILURE() << "imported";
    } catch (const EDravexUserError &e) {
        EXPECT_EQ(e.message(), S("Error while importing class!"));
    }
    EXPECT_EQ(storedProject(), before);
}

TEST(ProjectFileTransfer, ExportingAProjectThatIsNotStoredFails)
{
    ServerClient sc;
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    try {
        ExportProjectDpf(&file, sc.connection.get(), S("Nothing"), {}, {}, nullptr);
        ADD_FAILURE() << "exported";
    } catch (const EDravexUserError &e) {
        EXPECT_EQ(e.message(), S("Error while exporting class!"));
    }
    EXPECT_TRUE(sc.server->store().order("BLOB", {"EXIMBLOB", ""}).isEmpty());
}

} // namespace
