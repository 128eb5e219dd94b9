// Class and form definition files through the server's global export routine, and form files of
// other tools turned into form classes.

#include "ide/transfer/tests/transfertestsupport.h"

#include "core/cachelist.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/classcompile.h"

#include <QBuffer>

namespace definitions_test {

using transfertest::S;

class DefinitionsTest : public transfertest::TransferTest {
protected:
    // The ids of the BLOBs filed under the name.
    QList<int> blobsNamed(const char *name)
    {
        QList<int> ids;
        QByteArray id;
        for (;;) {
            id = conn().Eval(QByteArrayLiteral("$o(^BLOB(\"") + name + "\",\"" + id + "\"))");
            if (id.isEmpty())
                return ids;
            ids << id.toInt();
        }
    }
    QByteArray blobBytes(int id)
    {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        conn().ReadBlob(id, &buffer);
        return buffer.data();
    }
};

TEST_F(DefinitionsTest, ClassDefinitionFileRoundTrip)
{
    defineClass("Def.Item", "%RegisteredObject", {"Twice"}, {"Label"}).Description = S("kept");
    conn().Execute("s d=##class(%Dictionary.ClassDefinition).%OpenId(\"Def.Item\"),d.Description=\"kept\" d d.%Save()");
    start();
    ws().ClassTree->SelectNode(classNode("Def.Item"));
    ASSERT_EQ(ws().CurrentClassName(), S("Def.Item"));
    saveFile = path(S("item.dcf"));
    form->SetCurrentBrowserTab(TBrowserTab::Classes);
    transfer->miExportClassDefinitionClick();
    EXPECT_EQ(saveAsked, QStringList{S("Save As|Def.Item.dcf")});
    const QByteArray bytes = readFile(saveFile);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(blobsNamed("EXIMBLOB").isEmpty()) << "the transfer BLOB is gone";

    // The class changes on the server; the file brings the exported definition back.
    conn().Execute("s d=##class(%Dictionary.ClassDefinition).%OpenId(\"Def.Item\"),d.Description=\"changed\" d d.%Save()");
    openFiles = {saveFile};
    transfer->miImportClassDefinitionClick();
    EXPECT_EQ(storedKeyword("Def.Item", "Description"), "kept");
    TCacheClass *cls = ws().FindClass(S("Def.Item"));
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->Loaded);
    EXPECT_EQ(cls->Description, S("kept"));
    EXPECT_GE(cls->IndexOfProperty(S("Label")), 0);
    EXPECT_NE(classNode("Def.Item"), nullptr);
    EXPECT_TRUE(blobsNamed("EXIMBLOB").isEmpty());

    // Deleted meanwhile: the file makes it again.
    conn().Execute("d Delete^%apiOBJ(\"Def.Item\")");
    transfer->ImportDefinitionFiles({saveFile});
    EXPECT_EQ(storedKeyword("Def.Item", "Description"), "kept");
}

// On the Project tab the export takes the selected project item when it is a class, else nothing.
TEST_F(DefinitionsTest, ProjectTabExportsTheSelectedClassItem)
{
    struct SelectedClass : IProjectWorkspace {
        QString name;
        QString SelectedClassName() override { return name; }
    } project;
    defineClass("Def.Item", "%RegisteredObject", {}, {"Label"});
    start();
    form->SetProjectWorkspace(&project);
    form->SetCurrentBrowserTab(TBrowserTab::Project);
    saveFile = path(S("item.dcf"));

    transfer->miExportClassDefinitionClick();
    EXPECT_TRUE(saveAsked.isEmpty()) << "a folder or no selection exports nothing";

    project.name = S("Def.Item");
    transfer->miExportClassDefinitionClick();
    form->SetProjectWorkspace(nullptr);
    EXPECT_EQ(saveAsked, QStringList{S("Save As|Def.Item.dcf")});
    EXPECT_FALSE(readFile(saveFile).isEmpty());
}

TEST_F(DefinitionsTest, FormDefinitionKeepsOneDesignBlob)
{
    defineClass("Def.Form", "%RegisteredObject");
    const QByteArray design = "object Form1: TForm1\r\n  Left = 10\r\nend\r\n";
    {
        const int id = conn().CreateBlob("Def.Form");
        QBuffer buffer;
        buffer.setData(design);
        buffer.open(QIODevice::ReadOnly);
        ASSERT_GE(conn().WriteBlob(id, &buffer), 0);
    }
    defineClass("Def.Plain", "%RegisteredObject");
    start();
    const QString file = path(S("form.dff"));
    ASSERT_TRUE(transfer->ExportDefinitionFile(file, S("Def.Form"), true));

    // A design without report components: the class, the name entry and the design BLOB.
    {
        const int probe = conn().CreateBlob("Probe");
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        ASSERT_GE(conn().WriteBlobBlocks(probe, &in), 0);
        const TCacheList list(conn().Eval("$$ListBLOB^%ZGLEXIM(" + QByteArray::number(probe) + ")"));
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(list.GetPiece(1), "^oddDEF(\"Def.Form\")");
        EXPECT_EQ(list.GetPiece(2), "^BLOB(\"Def.Form\")");
        EXPECT_TRUE(list.GetPiece(3).startsWith("^BLOB("));
        conn().DeleteBlob(probe);
    }

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        transfer->ImportDefinitionFiles({file});
        const QList<int> ids = blobsNamed("Def.Form");
        ASSERT_EQ(ids.size(), 1);
        EXPECT_EQ(blobBytes(ids.first()), design);
        EXPECT_TRUE(ws().Cache().FormClassNames.contains(S("Def.Form")));
    }

    // A class without a design in the BLOB store is no form to export; no file is made.
    const QString plain = path(S("plain.dff"));
    EXPECT_THROW(
        {
            try {
                transfer->ExportDefinitionFile(plain, S("Def.Plain"), true);
            } catch (const EDravexUserError &error) {
                EXPECT_STREQ(error.what(), "Def.Plain is not valid form class.");
                throw;
            }
        },
        EDravexUserError);
    EXPECT_FALSE(QFileInfo::exists(plain));
    EXPECT_TRUE(blobsNamed("EXIMBLOB").isEmpty());
}

TEST_F(DefinitionsTest, DefinitionFileWithAForeignNameIsRefused)
{
    start();
    // A file whose one part names a class the way no class is named (the file's own layout:
    // the part's reference, its node count, one node without subscripts).
    auto text = [](const QByteArray &bytes) {
        QByteArray out(1, '\0');
        const quint32 size = quint32(bytes.size());
        out.append(reinterpret_cast<const char *>(&size), 4);
        return out + bytes;
    };
    const quint32 one = 1;
    QBuffer bytes;
    bytes.setData("KRVGX2" + text("^oddDEF(\"Bad\"\") k ^X(\"\"\")") + QByteArray(reinterpret_cast<const char *>(&one), 4)
                  + QByteArray(2, '\0') + text("1"));
    const QString file = writeFile(S("bad.dcf"), bytes.data());
    transfer->ImportDefinitionFiles({file});
    EXPECT_TRUE(promptTexts().constLast().contains(S("is not a valid class name"))) << promptTexts().join(S("|")).toStdString();
    EXPECT_EQ(countSent("ImportFromBLOB"), 0);
}

TEST_F(DefinitionsTest, ExternalFormFileBecomesAFormClassThatCompiles)
{
    start();
    const QString file = S(KORVEL_TRANSFER_FORMS "/Hierosoft__autorealm-classic__movesel.dfm");
    ASSERT_TRUE(QFileInfo::exists(file));
    openFiles = {file};
    transfer->miImportDFMClick();
    TCacheClass *cls = ws().FindClass(S("User.TMoveSelection"));
    ASSERT_NE(cls, nullptr) << promptTexts().join(S("|")).toStdString();
    EXPECT_TRUE(cls->IsFormClass());
    EXPECT_FALSE(cls->Modified);
    EXPECT_TRUE(cls->DesignBytes().startsWith("object MoveSelection: TMoveSelection"));
    EXPECT_TRUE(ws().Cache().FormClassNames.contains(S("User.TMoveSelection")));
    QStringList output;
    conn().OnTerminalOutput = [&output](TMConnect *, const QByteArray &text) { output << QString::fromLatin1(text); };
    EXPECT_TRUE(CompileClassList(conn(), S("User.TMoveSelection"), S("ck"))) << output.join(QString()).toStdString();
    conn().OnTerminalOutput = nullptr;

    // The same form again, answered No: the class stays as it is.
    cls->Description = S("mine");
    prompts->answer(mrNo);
    transfer->ImportExternalForm(file);
    EXPECT_EQ(promptTexts().constLast(), S("Class with the same name is already exists. Override it?"));
    EXPECT_EQ(ws().FindClass(S("User.TMoveSelection"))->Description, S("mine"));

    // A form saved as text under the same extension is read as text.
    transfer->ImportExternalForm(S(KORVEL_TRANSFER_FORMS "/W-Maxo__b381-2010__Ufft.dfm"));
    TCacheClass *text = ws().FindClass(S("User.TForm2"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsFormClass());
    EXPECT_TRUE(CompileClassList(conn(), S("User.TForm2"), S("ck")));

    // A file that is no form creates nothing.
    const QString junk = writeFile(S("junk.dfm"), "\xFF\x0A\x00garbage");
    const int before = int(ws().CachedClassNames().size());
    EXPECT_ANY_THROW(transfer->ImportExternalForm(junk));
    EXPECT_EQ(int(ws().CachedClassNames().size()), before);
}

} // namespace definitions_test
