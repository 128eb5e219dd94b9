// The UDL texts dialog (edits on a copy, written back on OK only) and the projections dialog
// with its parameter definitions read from the test server's class dictionary.

#include "dialogtestsupport.h"

#include "core/prompts.h"
#include "core/tests/server/fixture.h"
#include "ide/classdialogs/projectionsform.h"
#include "ide/classdialogs/udltextsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace udlprojections_test {
using dialogtest::S;

TCacheUDLTextDefinition udl(const char *name, int sequence)
{
    TCacheUDLTextDefinition text = TCacheUDLTextDefinition::New(S(name));
    text.SequenceNumber = sequence;
    text.Content = {S("// ") + S(name)};
    return text;
}

class UDLTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        texts = {udl("A", 0), udl("B", 5), udl("C", 2)};
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        prompts = scripted.get();
        scope = std::make_unique<ScopedUserPrompts>(std::move(scripted));
        form.LoadTexts(texts);
    }
    template <class W>
    W *child(const char *name)
    {
        return form.findChild<W *>(S(name));
    }

    QList<TCacheUDLTextDefinition> texts;
    TUDLTextsForm form;
    ScriptedUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scope;
};

TEST_F(UDLTextsTest, EditsApplyToTheCopyAndOkWritesThemBack)
{
    EXPECT_FALSE(child<QLineEdit>("edName")->isEnabled());
    form.SelectRow(1);
    EXPECT_EQ(child<QLineEdit>("edSequenceNumber")->text(), S("5"));
    child<QLineEdit>("edName")->setText(S("Bee"));
    child<QLineEdit>("edName")->setText(QString()); // an emptied name changes nothing
    child<QLineEdit>("edTextType")->setText(S("3"));
    child<QLineEdit>("edSequenceNumber")->setText(S("x7"));
    child<QPlainTextEdit>("moContent")->setPlainText(S("line 1\nline 2"));
    EXPECT_EQ(child<QListWidget>("lvUDLTexts")->item(1)->text(), S("Bee"));
    EXPECT_EQ(texts.at(1).Name, S("B")); // the list itself waits for OK

    form.accept();
    TCacheUDLTextDefinition expected = udl("Bee", 0);
    expected.TextType = 3;
    expected.Content = {S("line 1"), S("line 2")};
    EXPECT_EQ(texts.at(1), expected);
    EXPECT_EQ(texts.at(0), udl("A", 0));
}

TEST_F(UDLTextsTest, CancelUndoesEveryEdit)
{
    const QList<TCacheUDLTextDefinition> before = texts;
    form.SelectRow(0);
    child<QLineEdit>("edName")->setText(S("Changed"));
    form.NewText();
    form.SelectRow(2);
    prompts->answer(mrYes);
    form.DeleteText();
    form.reject();
    EXPECT_EQ(texts, before);
}

TEST_F(UDLTextsTest, NewTextsFollowTheLargestNumberAndDeleteAsks)
{
    form.NewText();
    ASSERT_EQ(form.Texts().size(), 4);
    EXPECT_EQ(form.Texts().last().Name, S("DefName"));
    EXPECT_EQ(form.Texts().last().SequenceNumber, 6);
    EXPECT_EQ(child<QListWidget>("lvUDLTexts")->currentRow(), 3);

    prompts->answer(mrNo);
    form.DeleteText();
    EXPECT_EQ(form.Texts().size(), 4);
    EXPECT_EQ(prompts->records().last().text, S("Do you wish to delete DefName"));
    EXPECT_EQ(prompts->records().last().caption, S("Delete"));
    for (int i = 0; i < 4; ++i) {
        form.SelectRow(0);
        prompts->answer(mrYes);
        form.DeleteText();
    }
    EXPECT_TRUE(form.Texts().isEmpty());
    EXPECT_FALSE(child<QLineEdit>("edName")->isEnabled());
    form.NewText();
    EXPECT_EQ(form.Texts().first().SequenceNumber, 0);
}

TEST(UDLTextsOfAClass, RecordsStayWhereTheyAre)
{
    TCacheClass cls;
    cls.SetClassName(S("User.Person"));
    TCacheUDLTextDefinition *first = cls.AddUDLText(S("First"));
    cls.AddUDLText(S("Second"));
    auto scripted = std::make_unique<ScriptedUserPrompts>();
    ScriptedUserPrompts *prompts = scripted.get();
    ScopedUserPrompts scope(std::move(scripted));
    TUDLTextsForm form;
    form.LoadTexts(cls.UDLTexts, cls.ClassName());
    form.SelectRow(1);
    prompts->answer(mrYes);
    form.DeleteText();
    form.NewText();
    form.findChild<QLineEdit *>(S("edName"))->setText(S("Third"));
    form.accept();
    ASSERT_EQ(cls.UDLTexts.Count(), 2);
    EXPECT_EQ(cls.UDLTexts.GetItem(0), first);
    EXPECT_EQ(cls.UDLTexts.GetItem(1)->Name, S("Third"));
    EXPECT_EQ(cls.UDLTexts.GetItem(1)->ClassName, S("User.Person"));
}

// Two projection classes in the server's dictionary, with parameters of both kinds.
class ProjectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *commands[] = {
            "s ^KRVClassDef(\"%Projection.Java\")=1,^KRVClassDef(\"%Projection.Java\",\"ClassType\")=\"\"",
            "s ^KRVClassDef(\"%Projection.Java\",\"Parameters\",1)=\"ROOTDIR\","
            "^KRVClassDef(\"%Projection.Java\",\"Parameters\",1,\"Description\")=\"Where the files go\"",
            "s ^KRVClassDef(\"%Projection.Java\",\"Parameters\",2)=\"MAKE\","
            "^KRVClassDef(\"%Projection.Java\",\"Parameters\",2,\"Type\")=\"BOOLEAN\","
            "^KRVClassDef(\"%Projection.Java\",\"Parameters\",2,\"Default\")=\"0\"",
            "s ^KRVClassDef(\"%Projection.Java\",\"Parameters\",3)=\"RECURSIVE\","
            "^KRVClassDef(\"%Projection.Java\",\"Parameters\",3,\"Type\")=\"BOOLEAN\","
            "^KRVClassDef(\"%Projection.Java\",\"Parameters\",3,\"Default\")=\"1\"",
            "s ^KRVClassDef(\"%Projection.EJB\")=1,^KRVClassDef(\"%Projection.EJB\",\"Parameters\",1)=\"EJBDIR\","
            "^KRVClassDef(\"%Projection.EJB\",\"Parameters\",1,\"Default\")=\"/ejb\"",
        };
        for (const char *command : commands)
            server.connection->Execute(QByteArray(command));
        projection.Parameters = {S("ROOTDIR=/tmp/java"), S("Custom=x")};
        form = std::make_unique<TProjectionsForm>(server.connection.get(), [](QStringList &list, const QString &base) {
            list = {base, S("%Projection.Java"), S("%Projection.EJB")};
        });
        form->LoadProjection(&projection);
    }
    QStringList rows() const
    {
        QStringList result;
        auto *list = form->findChild<QTreeWidget *>(S("lvParamsView"));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            result << list->topLevelItem(i)->text(0) + S("=") + list->topLevelItem(i)->text(1);
        return result;
    }
    QStackedWidget *editors() const { return form->findChild<QStackedWidget *>(S("nbParamEditor")); }

    servertest::ServerClient server{ts::VersionProfile::V50, true};
    TCacheProjection projection = TCacheProjection::New(S("JavaClient"));
    std::unique_ptr<TProjectionsForm> form;
};

TEST_F(ProjectionsTest, RowsAreTheEntriesThenTheDefinitionsDefaults)
{
    auto *types = form->findChild<QComboBox *>(S("edTextType"));
    EXPECT_EQ(types->count(), 2);
    EXPECT_EQ(types->currentText(), S("%Projection.Java"));
    ASSERT_EQ(form->Definitions().size(), 3u);
    EXPECT_EQ(form->Definitions()[1].Type, S("BOOLEAN"));
    EXPECT_EQ(rows(), QStringList({S("ROOTDIR=/tmp/java"), S("Custom=x"), S("MAKE=0"), S("RECURSIVE=1")}));
    EXPECT_FALSE(form->Modified());

    form->SelectRow(form->RowOf(S("ROOTDIR")));
    EXPECT_EQ(editors()->currentWidget()->objectName(), S("PropertyStringEditor"));
    EXPECT_EQ(form->findChild<QLabel *>(S("lbParamDescription"))->text(), S("Where the files go"));
    form->SelectRow(form->RowOf(S("MAKE")));
    EXPECT_EQ(editors()->currentWidget()->objectName(), S("PropertyBoolEditor"));
    EXPECT_FALSE(form->findChild<QCheckBox *>(S("cbValue"))->isChecked());
}

TEST_F(ProjectionsTest, AValueEqualToTheDefaultRemovesTheEntry)
{
    form->SelectRow(form->RowOf(S("MAKE")));
    form->findChild<QCheckBox *>(S("cbValue"))->click();
    form->SelectRow(form->RowOf(S("RECURSIVE")));
    form->findChild<QCheckBox *>(S("cbValue"))->click();
    form->findChild<QCheckBox *>(S("cbValue"))->click(); // back to its default
    form->SelectRow(form->RowOf(S("ROOTDIR")));
    form->ApplyValue(QString()); // ROOTDIR's default is empty
    EXPECT_EQ(projection.Parameters, QStringList({S("Custom=x"), S("MAKE=1")}));
    EXPECT_TRUE(form->Modified());
}

TEST_F(ProjectionsTest, ChangingTheTypeDropsTheValues)
{
    form->findChild<QComboBox *>(S("edTextType"))->setCurrentText(S("%Projection.EJB"));
    EXPECT_EQ(projection.Type, S("%Projection.EJB"));
    EXPECT_TRUE(projection.Parameters.isEmpty());
    EXPECT_EQ(rows(), QStringList({S("EJBDIR=/ejb")}));
    EXPECT_TRUE(form->Modified());
}

TEST_F(ProjectionsTest, NewParametersKeepTheirTypedName)
{
    form->NewParameter();
    QTreeWidgetItem *row = form->RowOf(S("Parameter1"));
    ASSERT_NE(row, nullptr);
    row->setText(0, S("Extra")); // as the in-place edit does
    form->SelectRow(row);
    form->ApplyValue(S("v"));
    row = form->RowOf(S("Custom"));
    row->setText(0, S("Extra")); // taken: not taken over
    EXPECT_EQ(row->text(0), S("Custom"));
    EXPECT_EQ(projection.Parameters, QStringList({S("ROOTDIR=/tmp/java"), S("Custom=x"), S("Extra=v")}));
    form->SelectRow(form->RowOf(S("Custom")));
    form->DeleteParameter();
    EXPECT_EQ(projection.Parameters, QStringList({S("ROOTDIR=/tmp/java"), S("Extra=v")}));
}

TEST_F(ProjectionsTest, NameAndDescriptionApplyAtOnce)
{
    form->findChild<QLineEdit *>(S("edName"))->setText(QString());
    EXPECT_EQ(projection.Name, S("JavaClient"));
    form->findChild<QLineEdit *>(S("edName"))->setText(S("Client"));
    form->findChild<QPlainTextEdit *>(S("moDescription"))->setPlainText(S("For Java"));
    EXPECT_EQ(projection.Name, S("Client"));
    EXPECT_EQ(projection.Description, S("For Java"));
}

} // namespace udlprojections_test
