// The SQL storage dialog: panels by server version, the map tree, the grids of a subscript, and
// OK and Cancel against the edited definition.

#include "dialogtestsupport.h"
#include "storagedump.h"

#include "core/prompts.h"
#include "ide/classdialogs/sqlstorageform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace sqlstorageform_test {
using dialogtest::S;

class SQLStorageFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage = storages.Add();
        storage->Name = S("SQLStorage");
        storage->Type = S("%Library.CacheSQLStorage");
        storage->ClassName = S("User.Legacy");
        storage->SqlRowIdName = S("ROWID");
        TSQLDefinition *sql = storage->GetSQLDefinition();
        sql->Global = S("^LEG");
        map = sql->Maps.Add();
        map->Name = S("Master");
        map->Type = S("data");
        map->Global = S("^LEG");
        TSQLMapDataDefinition *name = map->Data.Add();
        name->Name = S("Name");
        name->Node = S("0");
        name->Piece = S("1");
        name->RetrievalCode = S(" s {Name}=$p(^LEG({ID}),\"^\",1)");
        TSQLMapDataDefinition *odd = map->Data.Add();
        odd->Name = S("Gone"); // no such property
        odd->Piece = S("2");
        map->RowIdSpecs.Add()->Name = S("1");
        subscript = map->Subscripts.Add();
        subscript->Name = S("1");
        subscript->Expression = S("{ID}");
        for (const char *expression : {"{ID}=\"\"", "{ID}<0", "{ID}>999"}) {
            TSQLMapInvalidCondition *c = subscript->InvalidConditions.Add();
            c->Name = QString::number(subscript->InvalidConditions.Count());
            c->Expression = S(expression);
        }
        empty = map->Subscripts.Add();
        empty->Name = S("2");

        form.ClassProperties = {S("Name="), S("Age=")};
        form.StorageTypes = {S("%Library.CacheStorage"), S("%Library.CacheSQLStorage")};
        form.SetServerVersion(50);
        form.LoadStorage(storage);
        before = dialogtest::dumpStorage(*storage);

        auto scripted = std::make_unique<ScriptedUserPrompts>();
        prompts = scripted.get();
        scope = std::make_unique<ScopedUserPrompts>(std::move(scripted));
    }

    TSQLMapDefinition *copyMap() const { return form.WorkingCopy()->GetSQLDefinition()->Maps.GetItem(0); }
    void show(const void *item, int kind) { form.SelectNode(form.NodeOf(item, kind)); }
    QStringList column(const char *gridName, int c) const
    {
        QStringList texts;
        auto *grid = form.findChild<QTableWidget *>(S(gridName));
        for (int r = 0; r < grid->rowCount(); ++r)
            texts << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        return texts;
    }

    TStorageDefinitions storages;
    TStorageDefinition *storage = nullptr;
    TSQLMapDefinition *map = nullptr;
    TSQLMapSubscriptDefinition *subscript = nullptr;
    TSQLMapSubscriptDefinition *empty = nullptr;
    TSQLStorageForm form;
    QStringList before;
    ScriptedUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scope;
};

TEST_F(SQLStorageFormTest, PanelsFollowTheServerVersion)
{
    const struct {
        int version;
        bool newer;
    } cases[] = {{41, false}, {42, true}, {50, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        form.SetServerVersion(c.version);
        EXPECT_EQ(form.findChild<QWidget *>(S("pnlSql"))->isHidden(), !c.newer);
        EXPECT_EQ(form.findChild<QWidget *>(S("pnlLocations"))->isHidden(), !c.newer);
        EXPECT_EQ(form.findChild<QWidget *>(S("pnlOldBinding"))->isHidden(), c.newer);
    }
}

TEST_F(SQLStorageFormTest, OkWithoutChangesKeepsEverything)
{
    for (QTreeWidgetItemIterator it(form.Tree()); *it; ++it)
        form.SelectNode(*it); // every page shown and written back once
    form.OKClick();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialogtest::dumpStorage(*storage), before);
}

TEST_F(SQLStorageFormTest, CancelLeavesTheDefinitionUntouched)
{
    show(copyMap(), sskMap);
    form.findChild<QLineEdit *>(S("edtMName"))->setText(S("Renamed"));
    show(copyMap()->Subscripts.GetItem(1), sskSubscript);
    form.NewCondition();
    form.reject();
    EXPECT_EQ(dialogtest::dumpStorage(*storage), before);
}

TEST_F(SQLStorageFormTest, ConditionsAreNumberedByPositionAndCellEditsStored)
{
    show(copyMap()->Subscripts.GetItem(1), sskSubscript);
    EXPECT_EQ(column("grdInvCond", 0), QStringList({QString()}));
    EXPECT_EQ(form.findChild<QTableWidget *>(S("grdInvCond"))->editTriggers(), QAbstractItemView::NoEditTriggers);
    form.NewCondition();
    EXPECT_EQ(column("grdInvCond", 0), QStringList({S("1")}));
    auto *grid = form.findChild<QTableWidget *>(S("grdInvCond"));
    grid->item(0, 1)->setText(S("{ID}=0"));

    show(copyMap()->Subscripts.GetItem(0), sskSubscript);
    EXPECT_EQ(column("grdInvCond", 1), QStringList({S("{ID}=\"\""), S("{ID}<0"), S("{ID}>999")}));
    grid->setCurrentCell(0, 1);
    prompts->answer(mrYes);
    form.DeleteCondition();
    EXPECT_EQ(prompts->records().first().text, S("Delete selected condition item ?"));
    EXPECT_EQ(column("grdInvCond", 0), QStringList({S("1"), S("2")}));
    EXPECT_EQ(column("grdInvCond", 1), QStringList({S("{ID}<0"), S("{ID}>999")}));

    grid->setCurrentCell(0, 1);
    prompts->answer(mrNo);
    form.DeleteCondition();
    EXPECT_EQ(column("grdInvCond", 0).size(), 2);

    form.OKClick();
    const TSQLMapDefinition *saved = storage->GetSQLDefinition()->Maps.GetItem(0);
    EXPECT_EQ(saved->Subscripts.GetItem(1)->InvalidConditions.GetItem(0)->Expression, S("{ID}=0"));
    EXPECT_EQ(saved->Subscripts.GetItem(0)->InvalidConditions.Count(), 2);
}

TEST_F(SQLStorageFormTest, AccessVariablesOnNewerServersOnly)
{
    show(copyMap()->Subscripts.GetItem(0), sskSubscript);
    form.NewAccessvar();
    auto *grid = form.findChild<QTableWidget *>(S("grdAccessvars"));
    grid->item(0, 1)->setText(S(" s x=1"));
    grid->item(0, 2)->setText(S("x"));
    form.OKClick();
    const TSQLMapSubAccessvar *var = storage->GetSQLDefinition()->Maps.GetItem(0)->Subscripts.GetItem(0)->AccessVars.GetItem(0);
    EXPECT_EQ(var->Name, S("1"));
    EXPECT_EQ(var->Code, S(" s x=1"));
    EXPECT_EQ(var->Variable, S("x"));

    TSQLStorageForm older;
    older.SetServerVersion(41);
    older.LoadStorage(storage);
    older.SelectNode(older.NodeOf(older.WorkingCopy()->GetSQLDefinition()->Maps.GetItem(0)->Subscripts.GetItem(0),
                                  sskSubscript));
    older.NewAccessvar();
    EXPECT_EQ(older.WorkingCopy()->GetSQLDefinition()->Maps.GetItem(0)->Subscripts.GetItem(0)->AccessVars.Count(), 1);
}

TEST_F(SQLStorageFormTest, DataItemsKeepTheirNameAndCode)
{
    show(copyMap()->Data.GetItem(1), sskData);
    EXPECT_EQ(form.findChild<QComboBox *>(S("cmbDName"))->currentText(), S("Gone"));
    show(copyMap()->Data.GetItem(0), sskData);
    auto *use = form.findChild<QCheckBox *>(S("cbUseRetreivalCode"));
    EXPECT_TRUE(use->isChecked());
    use->setChecked(false);
    form.findChild<QLineEdit *>(S("edtDPiece"))->setText(S("3"));
    show(copyMap(), sskMap);
    form.findChild<QLineEdit *>(S("edtMName"))->setText(S("Main"));
    form.findChild<QComboBox *>(S("cmbMNodeStructure"))->setCurrentIndex(2);
    form.OKClick();
    const TSQLMapDefinition *saved = storage->GetSQLDefinition()->Maps.GetItem(0);
    EXPECT_EQ(saved->Name, S("Main"));
    EXPECT_EQ(saved->Structure, S("list"));
    EXPECT_EQ(saved->Data.GetItem(0)->Piece, S("3"));
    EXPECT_TRUE(saved->Data.GetItem(0)->RetrievalCode.isEmpty());
    EXPECT_EQ(saved->Data.GetItem(1)->Name, S("Gone"));
}

TEST_F(SQLStorageFormTest, OlderServersEditTheBindingOnItsPage)
{
    form.SetServerVersion(41);
    form.LoadStorage(storage);
    show(form.WorkingCopy()->GetSQLDefinition(), sskBinding);
    EXPECT_EQ(form.findChild<QLineEdit *>(S("edtGlobalname"))->text(), S("^LEG"));
    form.findChild<QComboBox *>(S("cmbStorageType"))->setCurrentIndex(1);
    form.findChild<QComboBox *>(S("cmbNodeStructure"))->setCurrentIndex(2);
    form.findChild<QLineEdit *>(S("edSqlRowIdName"))->setText(S("ignored"));
    form.OKClick();
    EXPECT_EQ(storage->Type, S("Custom"));
    EXPECT_EQ(storage->GetSQLDefinition()->NodeStructure, S("$Piece"));
    EXPECT_EQ(storage->SqlRowIdName, S("ROWID"));
}

} // namespace sqlstorageform_test
