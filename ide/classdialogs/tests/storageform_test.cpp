// The storage dialog: the global reference of a data node, list nodes through the check list,
// new and deleted nodes, OK and Cancel against the edited definition.

#include "dialogtestsupport.h"
#include "storagedump.h"

#include "ide/classdialogs/storageform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace storageform_test {
using dialogtest::S;

TEST(StorageGlobalReference, FollowsLocationSubscriptAndStructure)
{
    TStorageDefinitions owner;
    TStorageDataDefinition *node = owner.Add()->DataDefinitions.Add();
    struct Case {
        const char *location;
        const char *subscript;
        const char *structure;
        const char *reference;
    } cases[] = {
        {"^P", "x", "node", "^P(ID,x)=Name"},
        {"^P(1)", "", "subnode", "^P(1,ID)=Name"},
        {"^P(1)", "\"a\"", "node", "^P(1,ID,\"a\")=Name"},
        {"^P", "", "listnode", "^P(ID)=$lb(A,B)"},
        {"^P", "", "", "^P(ID)="},
        {"", "x", "node", ""},
    };
    node->Value = S("Name");
    node->Values.Add()->Value = S("A");
    node->Values.Add()->Value = S("B");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reference);
        node->Subscript = S(c.subscript);
        node->Structure = S(c.structure);
        EXPECT_EQ(StorageGlobalReference(S(c.location), *node), S(c.reference));
    }
    node->Structure = QString();
    EXPECT_EQ(StorageNodeValueText(*node), QString());
    node->Structure = S("listnode");
    EXPECT_EQ(StorageNodeValueText(*node), S("$LB(A,B)"));
}

class StorageFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage = storages.Add();
        storage->Name = S("Default");
        storage->Type = S("%Library.CacheStorage");
        storage->ClassName = S("User.Person");
        storage->DataLocation = S("^PD");
        storage->IdLocation = S("^PD");
        TStorageDataDefinition *list = storage->DataDefinitions.Add();
        list->Name = S("PersonDefaultData");
        list->Structure = S("listnode");
        for (const char *value : {"%%CLASSNAME", "B", "A"}) {
            TStorageDataValueDefinition *v = list->Values.Add();
            v->Name = QString::number(list->Values.Count());
            v->Value = S(value);
        }
        TStorageDataDefinition *tags = storage->DataDefinitions.Add();
        tags->Name = S("Tags");
        tags->Structure = S("subnode");
        tags->Subscript = S("\"T\"");
        tags->Value = S("Tags");
        storage->IndexDefinitions.Add()->Name = S("NameIdx");

        form.ClassProperties = {S("A="), S("Tags=array"), S("B=list"), S("C=characterstream"), S("Photo=binarystream")};
        form.LoadStorage(storage);
        before = dialogtest::dumpStorage(*storage);
    }

    QTreeWidgetItem *dataNode(int i) { return form.NodeOf(form.WorkingCopy()->DataDefinitions.GetItem(i)); }
    QStringList several() const
    {
        QStringList texts;
        auto *list = form.findChild<QListWidget *>(S("clbSeveral"));
        for (int i = 0; i < list->count(); ++i)
            texts << (list->item(i)->checkState() == Qt::Checked ? S("+") : S("-")) + list->item(i)->text();
        return texts;
    }

    TStorageDefinitions storages;
    TStorageDefinition *storage = nullptr;
    TStorageForm form;
    QStringList before;
};

TEST_F(StorageFormTest, AListNodeShowsItsValuesOnTopAndOkKeepsThem)
{
    form.SelectNode(dataNode(0));
    EXPECT_EQ(several(), QStringList({S("+%%CLASSNAME"), S("+B"), S("+A"), S("-C")}));
    EXPECT_TRUE(form.findChild<QRadioButton *>(S("rbSeveral"))->isChecked());
    EXPECT_EQ(form.GlobalReferenceText(), S("^PD(ID)=$lb(%%CLASSNAME,B,A)"));

    // Another node and back: the marker is not listed twice.
    form.SelectNode(dataNode(1));
    EXPECT_EQ(form.GlobalReferenceText(), S("^PD(ID,\"T\")=Tags"));
    form.SelectNode(dataNode(0));
    EXPECT_EQ(several(), QStringList({S("+%%CLASSNAME"), S("+B"), S("+A"), S("-C")}));

    form.btnOKClick();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialogtest::dumpStorage(*storage), before);
    EXPECT_EQ(storages.Count(), 1);
}

TEST_F(StorageFormTest, AValueOfAVanishedPropertyLeavesTheNode)
{
    form.ClassProperties = {S("A=")};
    form.LoadStorage(storage);
    form.SelectNode(dataNode(0));
    form.btnOKClick();
    QStringList values;
    for (const TStorageDataValueDefinition &v : storage->DataDefinitions.GetItem(0)->Values)
        values << v.Name + S(":") + v.Value;
    EXPECT_EQ(values, QStringList({S("1:%%CLASSNAME"), S("2:A")}));
}

TEST_F(StorageFormTest, EditsReachTheReferenceAfterAPause)
{
    form.SelectNode(dataNode(1));
    auto *subscript = form.findChild<QLineEdit *>(S("edtSubscript"));
    subscript->setText(S("\"U\""));
    Q_EMIT subscript->textEdited(subscript->text());
    form.findChild<QRadioButton *>(S("rbOne"))->setChecked(true);
    QDeadlineTimer deadline(5000);
    while (form.GlobalReferenceText() != S("^PD(ID,\"U\")=") && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(form.GlobalReferenceText(), S("^PD(ID,\"U\")="));
    EXPECT_EQ(form.WorkingCopy()->DataDefinitions.GetItem(1)->Structure, S("node"));
}

TEST_F(StorageFormTest, NewNodesGetNamesOfTheirOwn)
{
    form.NewDataNode();
    form.NewDataNode();
    form.NewIndexNode();
    form.NewIndexNode();
    const TStorageDefinition *copy = form.WorkingCopy();
    ASSERT_EQ(copy->DataDefinitions.Count(), 4);
    EXPECT_EQ(copy->DataDefinitions.GetItem(2)->Name, S("Item1"));
    EXPECT_EQ(copy->DataDefinitions.GetItem(3)->Name, S("Item2"));
    EXPECT_EQ(copy->DataDefinitions.GetItem(3)->Structure, S("node"));
    EXPECT_EQ(copy->IndexDefinitions.GetItem(1)->Name, S("Item1"));
    EXPECT_EQ(copy->IndexDefinitions.GetItem(2)->Name, S("Item2"));
    EXPECT_EQ(form.Tree()->currentItem()->text(0), S("Item2"));
}

TEST_F(StorageFormTest, CancelLeavesTheDefinitionAsItWas)
{
    form.NewDataNode();
    form.DeleteNode(dataNode(0));
    form.NewIndexNode();
    auto *indexName = form.findChild<QLineEdit *>(S("edtIndexName"));
    indexName->setText(S("Renamed"));
    Q_EMIT indexName->textEdited(indexName->text());
    EXPECT_EQ(form.Tree()->currentItem()->text(0), S("Renamed"));
    form.reject();
    EXPECT_EQ(dialogtest::dumpStorage(*storage), before);
    EXPECT_EQ(form.WorkingCopy(), nullptr);
}

TEST_F(StorageFormTest, OkCopiesEveryChangeBack)
{
    form.DeleteNode(dataNode(1));
    form.NewIndexNode();
    form.findChild<QLineEdit *>(S("edtLocation"))->setText(S("^PI(\"x\")"));
    form.findChild<QLineEdit *>(S("edtData"))->setText(S("^PX"));
    form.btnOKClick();
    ASSERT_EQ(storage->DataDefinitions.Count(), 1);
    ASSERT_EQ(storage->IndexDefinitions.Count(), 2);
    EXPECT_EQ(storage->IndexDefinitions.GetItem(1)->Name, S("Item1"));
    EXPECT_EQ(storage->IndexDefinitions.GetItem(1)->Location, S("^PI(\"x\")"));
    EXPECT_EQ(storage->DataLocation, S("^PX"));
    EXPECT_EQ(storage->ClassName, S("User.Person"));
}

} // namespace storageform_test
