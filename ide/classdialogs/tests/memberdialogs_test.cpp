// The index, SQL trigger and override dialogs: filled from a record, changed, OK writes back
// exactly the change and Cancel nothing.

#include "dialogtestsupport.h"

#include "core/errors.h"
#include "core/prompts.h"
#include "ide/classdialogs/indexform.h"
#include "ide/classdialogs/overrideform.h"
#include "ide/classdialogs/sqltriggerform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace memberdialogs_test {
using dialogtest::S;

template <class W>
W *child(QObject *parent, const char *name)
{
    W *widget = parent->findChild<W *>(S(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

class IndexFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TCacheClass *base = lookup.addClass(S("User.Base"));
        base->AddIndex(S("Inherited"));
        cls = lookup.addClass(S("User.Person"), S("User.Base"));
        other = cls->AddIndex(S("Other"));
        index = cls->AddIndex(S("NameIdx"));
        index->Properties = S("Name");
        index->Type = S("bitmap");
        index->Data = S("Age");
        index->Description = S("First line\r\nSecond line");
        index->Parameters = {S("A=1"), S("B=2")};
        form = std::make_unique<TIndexForm>(lookup);
        form->SetClass(cls);
        form->LoadIndex(index);
    }

    dialogtest::TestClassLookup lookup;
    TCacheClass *cls = nullptr;
    TCacheIndex *other = nullptr;
    TCacheIndex *index = nullptr;
    std::unique_ptr<TIndexForm> form;
};

TEST_F(IndexFormTest, OkWithoutChangesKeepsTheRecord)
{
    const TCacheIndex before = *index;
    EXPECT_EQ(form->windowTitle(), S("Index 'NameIdx'"));
    EXPECT_TRUE(child<QRadioButton>(form.get(), "DataYesRB")->isChecked());
    form->Button1Click();
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
    EXPECT_EQ(*index, before);
}

TEST_F(IndexFormTest, OkWritesTheChanges)
{
    child<QLineEdit>(form.get(), "IndexNameEdit")->setText(S("ByName"));
    child<QRadioButton>(form.get(), "ExtentRB")->setChecked(true);
    EXPECT_FALSE(child<QLineEdit>(form.get(), "AttributeEdit")->isEnabled());
    child<QCheckBox>(form.get(), "IDKeyCB")->setChecked(true);
    child<QRadioButton>(form.get(), "DataNoRB")->setChecked(true); // the edit still holds "Age"
    child<QComboBox>(form.get(), "cmbIndexType")->setCurrentIndex(3);
    auto *params = child<QTreeWidget>(form.get(), "lvParamsView");
    params->topLevelItem(0)->setText(1, QString()); // a row without a value is dropped
    form->NewParameter();
    params->currentItem()->setText(1, S("x"));
    form->Button1Click();

    TCacheIndex expected = TCacheIndex::New(S("ByName"), S("User.Person"));
    expected.Properties = S("Name");
    expected.Extent = true;
    expected.IdKey = true;
    expected.Type = S("key");
    expected.Description = S("First line\r\nSecond line");
    expected.Parameters = {S("B=2"), S("Parameter1=x")};
    expected.SequenceNumber = index->SequenceNumber;
    EXPECT_EQ(*index, expected);
    EXPECT_FALSE(index->Unique); // IDKEY does not set it
}

TEST_F(IndexFormTest, NamesOfOtherIndicesAreRefused)
{
    const TCacheIndex before = *index;
    auto *name = child<QLineEdit>(form.get(), "IndexNameEdit");
    for (const char *taken : {"Inherited", "Other"}) {
        SCOPED_TRACE(taken);
        name->setText(S(taken));
        EXPECT_THROW(form->Button1Click(), EDravexUserError);
        EXPECT_EQ(*index, before);
        EXPECT_NE(form->result(), int(QDialog::Accepted));
    }
}

TEST_F(IndexFormTest, ATypeNotOfferedIsSavedEmpty)
{
    index->Type = S("hashed");
    form->LoadIndex(index);
    EXPECT_EQ(child<QComboBox>(form.get(), "cmbIndexType")->currentIndex(), -1);
    form->Button1Click();
    EXPECT_TRUE(index->Type.isEmpty());
}

TEST_F(IndexFormTest, OlderServersHideTheNewerFieldsButStillWriteThem)
{
    lookup.Version = 41;
    form->show();
    auto *pages = child<QTabWidget>(form.get(), "PageControl1");
    EXPECT_FALSE(pages->isTabVisible(1));
    EXPECT_FALSE(child<QLineEdit>(form.get(), "edtSQLName")->isVisible());
    child<QLineEdit>(form.get(), "edtSQLName")->setText(S("NAME_IDX"));
    form->Button1Click();
    EXPECT_EQ(index->SqlName, S("NAME_IDX"));
    EXPECT_EQ(index->Type, S("bitmap"));

    lookup.Version = 42;
    form->hide();
    form->show();
    EXPECT_TRUE(pages->isTabVisible(1));
    form->hide();
}

TEST_F(IndexFormTest, ParametersAreEditedByName)
{
    EXPECT_EQ(TIndexForm::NewParameterName({S("parameter1"), S("Parameter3")}), S("Parameter2"));
    QStringList all;
    for (int i = 1; i <= 1000; ++i)
        all << QStringLiteral("Parameter%1").arg(i);
    EXPECT_EQ(TIndexForm::NewParameterName(all), S("DefaultParam"));

    auto scripted = std::make_unique<ScriptedUserPrompts>();
    ScriptedUserPrompts *prompts = scripted.get();
    ScopedUserPrompts scope(std::move(scripted));
    auto *params = child<QTreeWidget>(form.get(), "lvParamsView");
    params->setCurrentItem(params->topLevelItem(1));
    prompts->answerInput(S("20"));
    form->EditParameter();
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(prompts->records().first().caption, S("Parameter B"));
    EXPECT_EQ(prompts->records().first().proposed, S("2"));
    params->setCurrentItem(params->topLevelItem(0));
    form->DeleteParameter();
    form->Button1Click();
    EXPECT_EQ(index->Parameters, QStringList({S("B=20")}));
}

TEST(SQLTriggerForm, LoadEditAndStore)
{
    TCacheTrigger trigger = TCacheTrigger::New(S("Audit"), S("User.Person"));
    trigger.Event = S("upsert"); // none of the three
    trigger.Time = S("before");
    trigger.Code = S(" s ^Log($i(^Log))=1\r\n q");
    trigger.Description = S("Logs\r\nevery change");

    {
        TSQLTriggerForm form;
        form.LoadTrigger(&trigger);
        EXPECT_EQ(child<QComboBox>(&form, "cmbEventType")->currentIndex(), -1);
        EXPECT_EQ(child<QComboBox>(&form, "cmbTime")->currentText(), S("before"));
        child<QLineEdit>(&form, "edtName")->setText(S("Changed"));
        form.reject(); // Cancel
    }
    EXPECT_EQ(trigger.Name, S("Audit"));

    const TCacheTrigger before = trigger;
    TSQLTriggerForm form;
    form.LoadTrigger(&trigger);
    form.Button1Click();
    TCacheTrigger expected = before;
    expected.Event.clear();
    EXPECT_EQ(trigger, expected);
}

TEST(OverrideForm, EditorsConvertValuesBothWays)
{
    struct Case {
        int kind;
        const char *flags;
        const char *editor;
        const char *shown;
        const char *readBack;
    } cases[] = {
        {pvkString, "", "ValueEditString", "abc", "abc"},
        {pvkText, "", "ValueEditText", "two\r\nlines", "two\r\nlines"},
        {pvkBoolean, "", "ValueEditBool", "0", "0"},
        {pvkBoolean, "", "ValueEditBool", "1", "1"},
        {pvkBoolean, "", "ValueEditBool", "yes", "0"},
        {pvkInteger, "", "ValueEditInteger", "42", "42"},
        {pvkInteger, "", "ValueEditInteger", "1.5", "0"},
        {pvkNumber, "", "ValueEditNumber", "1.5", "1.5"},
        {pvkNumber, "", "ValueEditNumber", "-0.25E3", "-0.25E3"},
        {pvkNumber, "", "ValueEditNumber", "abc", "0"},
        {pvkCode, "", "ValueEditCOS", " q 1", " q 1"},
        {pvkSQL, "", "ValueEditSQL", "SELECT 1", "SELECT 1"},
        {pvkInteger, "ENUM", "ValueEditEnum", "B", "B"},
        {pvkString, "ENUM", "ValueEditEnum", "Z", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.editor) + " " + c.shown);
        TOverrideForm form;
        form.SetOverridden(true);
        form.BuildOverrideEditor(c.kind, S(c.flags), S("A,B,\"C,D\""));
        ASSERT_NE(form.findChild<QWidget *>(S(c.editor)), nullptr);
        EXPECT_EQ(form.Editor()->objectName(), S(c.editor));
        form.SetValue(S(c.shown));
        EXPECT_EQ(form.GetValue(), S(c.readBack));
    }
}

TEST(OverrideForm, TheBoxEnablesTheEditor)
{
    TOverrideForm form;
    form.BuildOverrideEditor(pvkBoolean, QString(), QString());
    EXPECT_FALSE(form.Editor()->isEnabled());
    form.OverrideCB()->click();
    EXPECT_TRUE(form.Editor()->isEnabled());
    auto *combo = qobject_cast<QComboBox *>(form.Editor());
    form.SetValue(S("0"));
    EXPECT_EQ(combo->currentText(), S("false"));
    combo->setCurrentIndex(0);
    EXPECT_EQ(form.GetValue(), S("1"));
    form.OverrideCB()->click();
    EXPECT_FALSE(form.Editor()->isEnabled());

    // The enumeration's values come from the constraint as comma text.
    form.BuildOverrideEditor(pvkString, S("ENUM"), S("A,B,\"C,D\""));
    auto *values = qobject_cast<QComboBox *>(form.Editor());
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->count(), 4);
    EXPECT_EQ(values->itemText(3), S("C,D"));
}

} // namespace memberdialogs_test
