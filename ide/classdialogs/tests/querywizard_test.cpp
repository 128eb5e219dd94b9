// The query wizard: what the composed query reads like, and the property tree, columns,
// conditions and steps of its window, on a small class cache in memory.

#include "dialogtestsupport.h"

#include "core/errors.h"
#include "ide/classdialogs/querycomposition.h"
#include "ide/classdialogs/querywizardform.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace querywizard_test {
using dialogtest::S;

TEST(QueryComposition, ClausesFollowTheRows)
{
    const TCacheProperty age = TCacheProperty::New(S("Age"), S("User.Person"));
    struct Case {
        const char *what;
        QList<TQueryCondition> conditions;
        QList<TQueryOrder> orders;
        const char *where;
        const char *orderBy;
    } cases[] = {
        {"one condition", {{QString(), S("Name"), S("="), S(":a")}}, {}, "(Name = :a)", ""},
        {"two conditions",
         {{QString(), S("Age"), S(">"), S(":a")}, {S("AND"), S("Name"), S("%STARTSWITH"), S(":n")}},
         {},
         "(Age > :a)AND(Name %STARTSWITH :n)",
         ""},
        {"two orders", {}, {{S("A"), S("Ascending")}, {S("B"), S("Descending")}}, "", "A ,B DESC"},
        {"a direction not exactly Ascending sorts down", {}, {{S("A"), S("ascending")}}, "", "A DESC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ComposeWhere(c.conditions), S(c.where));
        EXPECT_EQ(ComposeOrderBy(c.orders), S(c.orderBy));
    }
}

TEST(QueryComposition, TheQueryRecordCarriesTextRowSpecAndContainId)
{
    TCacheProperty name = TCacheProperty::New(S("Name"), S("User.Person"));
    name.SetType(S("%String"));
    TCacheProperty company = TCacheProperty::New(S("Name"), S("User.Company"));
    company.SetType(S("%String"));
    TCacheProperty id = TCacheProperty::New(S("ID"), S("User.Person"));
    id.SetType(S("%Integer"));

    TQueryWizardAnswers answers;
    answers.FormalSpec = S("a:%String");
    answers.Description = S("By name");
    answers.Columns = {{S("Name"), &name}, {S("Company->Name"), &company}};
    answers.Conditions = {{QString(), S("Name"), S("="), S(":a")}};
    answers.Orders = {{S("Name"), S("Ascending")}};

    TCacheQuery query = TCacheQuery::New(S("ByName"), S("User.Person"));
    ComposeQuery(query, S("User.Person"), answers, 5);
    EXPECT_EQ(query.Type, S("%Library.SQLQuery"));
    EXPECT_EQ(query.FormalSpec, S("a:%String"));
    EXPECT_EQ(query.Description, S("By name"));
    EXPECT_EQ(query.Parameters, QStringList({S("CONTAINID=0"), S("ROWSPEC=Name:%String,Name:%String")}));
    EXPECT_EQ(query.SqlQuery, S("SELECT Name,Company->Name\r\nFROM Person\r\nWHERE (Name = :a)\r\n"
                                "ORDER BY Name\r\n"));

    answers.Columns.prepend({S("ID"), &id});
    answers.Conditions.clear();
    answers.Orders.clear();
    TCacheQuery withId = TCacheQuery::New(S("All"), S("Person"));
    ComposeQuery(withId, S("Person"), answers, 3);
    EXPECT_EQ(withId.Type, S("%SQLQuery"));
    EXPECT_EQ(withId.Parameters.first(), S("CONTAINID=1"));
    EXPECT_EQ(withId.SqlQuery, S("SELECT ID,Name,Company->Name\r\nFROM Person\r\n"));
}

TEST(QueryComposition, ParameterExpressionsNameEachPiece)
{
    EXPECT_EQ(ParameterExpressions(S("a:%String,b:%Integer,c")), QStringList({S(":a"), S(":b"), S(":c")}));
    EXPECT_EQ(ParameterExpressions(S("a, b:%Date")), QStringList({S(":a"), S(": b")}));
    EXPECT_TRUE(ParameterExpressions(QString()).isEmpty());
    EXPECT_EQ(ConditionOperatorSymbol(6), S("%STARTSWITH"));
    EXPECT_EQ(ConditionOperatorSymbol(-1), S("="));
}

// User.Person refers to itself (Spouse), to a persistent company that refers back to a person,
// and embeds a serial address.
class QueryWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lookup.addClass(S("%String"))->Datatype = true;
        lookup.addClass(S("%Integer"))->Datatype = true;
        TCacheClass *address = lookup.addClass(S("User.Address"));
        address->Serial = true;
        lookup.addProperty(address, "City", "%String");
        lookup.addProperty(address, "Street", "%String");
        TCacheClass *base = lookup.addClass(S("User.Base"));
        base->Persistent = true;
        lookup.addProperty(base, "Name", "%CacheString");
        company = lookup.addClass(S("User.Company"), S("User.Base"));
        company->Persistent = true;
        lookup.addProperty(company, "Boss", "User.Person");
        person = lookup.addClass(S("User.Person"), S("User.Base"));
        person->Persistent = true;
        lookup.addProperty(person, "Age", "%Integer");
        lookup.addProperty(person, "Spouse", "User.Person");
        lookup.addProperty(person, "Company", "User.Company");
        lookup.addProperty(person, "Home", "User.Address");
        lookup.addProperty(person, "Notes", "%String", ckList);
        lookup.addProperty(person, "Photo", "%Stream", ckBinaryStream);
        lookup.addProperty(person, "%Concurrency", "%String");
        person->AddQuery(S("Existing"));
        wizard = std::make_unique<TQueryWizardForm>(lookup);
        wizard->Prepare(S("User.Person"));
        wizard->FormShow();
    }

    QStringList childTexts(QTreeWidgetItem *node) const
    {
        QStringList texts;
        for (int i = 0; node && i < node->childCount(); ++i)
            texts << node->child(i)->text(0);
        return texts;
    }
    QStringList columnTexts() const
    {
        QStringList texts;
        for (const TQueryColumn &column : wizard->Columns())
            texts << column.Text;
        return texts;
    }
    void select(const QStringList &path) { wizard->tree()->setCurrentItem(wizard->findNode(path)); }
    QListWidget *columns() const { return wizard->findChild<QListWidget *>(S("ColumnsList")); }
    void selectColumn(const char *text)
    {
        const auto found = columns()->findItems(S(text), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        columns()->setCurrentItem(found.first());
    }

    dialogtest::TestClassLookup lookup;
    TCacheClass *person = nullptr;
    TCacheClass *company = nullptr;
    std::unique_ptr<TQueryWizardForm> wizard;
};

TEST_F(QueryWizardTest, TheTreeListsPlainPropertiesAndExpandsReferences)
{
    QTreeWidgetItem *root = wizard->tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), S("Properties"));
    EXPECT_EQ(childTexts(root), QStringList({S("Age"), S("Company"), S("Home"), S("Name"), S("Spouse")}));
    EXPECT_EQ(childTexts(wizard->findNode({S("Company")})), QStringList({S("Temporary Empty Property")}));
    EXPECT_TRUE(childTexts(wizard->findNode({S("Age")})).isEmpty());

    wizard->expandNode(wizard->findNode({S("Company")}));
    EXPECT_EQ(childTexts(wizard->findNode({S("Company")})), QStringList({S("->Boss"), S("->Name")}));
    wizard->expandNode(wizard->findNode({S("Home")}));
    EXPECT_EQ(childTexts(wizard->findNode({S("Home")})), QStringList({S("_City"), S("_Street")}));

    auto *fields = wizard->findChild<QComboBox *>(S("FieldNameCB"));
    // The choices keep the class's order, inherited properties first.
    ASSERT_EQ(fields->count(), 5);
    EXPECT_EQ(fields->itemText(0), S("Name"));
    EXPECT_EQ(fields->itemText(4), S("Home"));
}

TEST_F(QueryWizardTest, RemovedColumnsReturnToTheTreeWithTheirRecord)
{
    wizard->expandNode(wizard->findNode({S("Company")}));
    select({S("Company"), S("->Name")});
    wizard->AddProperty();
    select({S("Age")});
    wizard->AddProperty();
    EXPECT_EQ(columnTexts(), QStringList({S("Company->Name"), S("Age")}));
    EXPECT_EQ(wizard->findNode({S("Company"), S("->Name")}), nullptr);
    EXPECT_EQ(wizard->findNode({S("Age")}), nullptr);

    selectColumn("Company->Name");
    wizard->RemoveProperty();
    selectColumn("Age");
    wizard->RemoveProperty();
    EXPECT_TRUE(columnTexts().isEmpty());
    ASSERT_NE(wizard->findNode({S("Company"), S("->Name")}), nullptr);
    ASSERT_NE(wizard->findNode({S("Age")}), nullptr);

    // Added again, the restored node still yields the property's name and type.
    select({S("Company"), S("->Name")});
    wizard->AddProperty();
    EXPECT_EQ(ComposeRowSpec(wizard->Columns()), S("Name:%CacheString"));
}

TEST_F(QueryWizardTest, AddingAReferenceAddsEveryLeafBelowIt)
{
    wizard->expandNode(wizard->findNode({S("Home")}));
    select({S("Home")});
    wizard->AddProperty();
    EXPECT_EQ(columnTexts(), QStringList({S("Home_City"), S("Home_Street")}));
    // A reference not opened is one column, never its placeholder.
    select({S("Spouse")});
    wizard->AddProperty();
    EXPECT_EQ(columnTexts().last(), S("Spouse"));
    EXPECT_EQ(ComposeRowSpec(wizard->Columns()), S("City:%String,Street:%String,Spouse:User.Person"));
}

TEST_F(QueryWizardTest, AddAllStopsOnASelfReferencingClass)
{
    wizard->AddAllProperties();
    EXPECT_EQ(columnTexts(), QStringList({S("Age"), S("Company->Boss"), S("Company->Name"), S("Home_City"),
                                          S("Home_Street"), S("Name"), S("Spouse")}));
    EXPECT_EQ(ComposeRowSpec(wizard->Columns()),
              S("Age:%Integer,Boss:User.Person,Name:%CacheString,City:%String,Street:%String,"
                "Name:%CacheString,Spouse:User.Person"));
    EXPECT_EQ(wizard->tree()->topLevelItem(0)->childCount(), 0);

    wizard->RemoveAllProperties();
    EXPECT_TRUE(columnTexts().isEmpty());
    EXPECT_EQ(wizard->tree()->topLevelItem(0)->childCount(), 5);
}

TEST_F(QueryWizardTest, AddAllFollowsAChainOfClassesToItsEnd)
{
    // Person -> Company -> Department -> Site: each class once, so the whole chain opens.
    TCacheClass *site = lookup.addClass(S("User.Site"));
    site->Persistent = true;
    lookup.addProperty(site, "Town", "%String");
    TCacheClass *department = lookup.addClass(S("User.Department"));
    department->Persistent = true;
    lookup.addProperty(department, "Site", "User.Site");
    lookup.addProperty(company, "Department", "User.Department");
    wizard->Prepare(S("User.Person"));
    wizard->AddAllProperties();
    EXPECT_TRUE(columnTexts().contains(S("Company->Department->Site->Town")));
}

TEST_F(QueryWizardTest, ColumnOrderFollowsMoveUpAndDown)
{
    for (const char *name : {"Age", "Name", "Spouse"}) {
        select({S(name)});
        wizard->AddProperty();
    }
    selectColumn("Spouse");
    wizard->MoveColumn(-1);
    wizard->MoveColumn(-1);
    wizard->MoveColumn(-1); // already first: stays
    selectColumn("Age");
    wizard->MoveColumn(1);
    EXPECT_EQ(ComposeSelectList(wizard->Columns()), S("Spouse,Name,Age"));
    EXPECT_EQ(ComposeRowSpec(wizard->Columns()), S("Spouse:User.Person,Name:%CacheString,Age:%Integer"));
    EXPECT_FALSE(ComposeContainsId(wizard->Columns()));
}

TEST_F(QueryWizardTest, StepsCheckTheNameAndOfferTheParameters)
{
    auto *name = wizard->findChild<QLineEdit *>(S("QNameEdit"));
    auto *params = wizard->findChild<QLineEdit *>(S("QParamsEdit"));
    auto *next = wizard->findChild<QPushButton *>(S("NextBtn"));
    auto *back = wizard->findChild<QPushButton *>(S("BackBtn"));
    EXPECT_EQ(wizard->CurrentStep(), 1);
    EXPECT_FALSE(back->isEnabled());

    name->setText(S("Existing"));
    EXPECT_THROW(wizard->NextBtnClick(), EDravexUserError);
    EXPECT_EQ(wizard->CurrentStep(), 1);

    name->setText(S("ByAge"));
    params->setText(S("a:%String,b:%Integer"));
    wizard->NextBtnClick();
    EXPECT_EQ(wizard->CurrentStep(), 2);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_EQ(wizard->windowTitle(), S("Cache SQL Query Wizard Step 2 of 4"));
    auto *expressions = wizard->findChild<QComboBox *>(S("ExpressionCB"));
    ASSERT_EQ(expressions->count(), 2);
    EXPECT_EQ(expressions->itemText(1), S(":b"));

    wizard->NextBtnClick();
    wizard->NextBtnClick();
    EXPECT_EQ(next->text(), S("&Finish"));
    wizard->NextBtnClick();
    EXPECT_EQ(wizard->result(), int(QDialog::Accepted));
    EXPECT_EQ(wizard->QueryName(), S("ByAge"));

    wizard->FormShow();
    EXPECT_EQ(wizard->CurrentStep(), 1);
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_EQ(next->text(), S("&Next"));
}

TEST_F(QueryWizardTest, ConditionRowsKeepTheirConnectives)
{
    auto *field = wizard->findChild<QComboBox *>(S("FieldNameCB"));
    auto *condition = wizard->findChild<QComboBox *>(S("ConditionCB"));
    auto *expression = wizard->findChild<QComboBox *>(S("ExpressionCB"));
    auto *list = wizard->findChild<QTreeWidget *>(S("ConditionList"));

    field->setCurrentText(S("Age"));
    condition->setCurrentIndex(4);
    expression->setCurrentText(S(":a"));
    wizard->AddCondition(1); // OR on the first row gives no connective
    field->setCurrentText(S("Company->Name"));
    condition->setCurrentIndex(6);
    expression->setCurrentText(S(":n"));
    wizard->AddCondition(2);
    wizard->AddCondition(1);
    EXPECT_EQ(ComposeWhere(wizard->Answers().Conditions),
              S("(Age > :a)AND(Company->Name %STARTSWITH :n)OR(Company->Name %STARTSWITH :n)"));

    list->setCurrentItem(list->topLevelItem(0));
    wizard->DeleteCondition();
    EXPECT_EQ(ComposeWhere(wizard->Answers().Conditions),
              S("(Company->Name %STARTSWITH :n)OR(Company->Name %STARTSWITH :n)"));

    auto *orderField = wizard->findChild<QComboBox *>(S("OrderFNCB"));
    auto *direction = wizard->findChild<QComboBox *>(S("DirectionCB"));
    orderField->setCurrentText(S("A"));
    wizard->AddOrder();
    orderField->setCurrentText(S("B"));
    direction->setCurrentIndex(1);
    wizard->AddOrder();
    EXPECT_EQ(ComposeOrderBy(wizard->Answers().Orders), S("A ,B DESC"));
}

} // namespace querywizard_test
