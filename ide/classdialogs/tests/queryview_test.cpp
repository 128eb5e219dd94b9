// The query viewer: argument typing, the field entries of a query, and queries run on the test
// server (Extent of a stored class, a declared query with an argument).

#include "dialogtestsupport.h"

#include "core/dataset/dbtypes.h"
#include "core/errors.h"
#include "core/tests/server/fixture.h"
#include "ide/classdialogs/queryviewform.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace queryview_test {
using dialogtest::S;

TEST(QueryArguments, IntegersExceptMinusOneGoAsNumbers)
{
    const QVariantList args = ParseQueryArguments(S("5,abc,-1,0,,7x"));
    ASSERT_EQ(args.size(), 6);
    const struct {
        QMetaType::Type type;
        const char *text;
    } expected[] = {{QMetaType::Int, "5"},       {QMetaType::QString, "abc"}, {QMetaType::QString, "-1"},
                    {QMetaType::Int, "0"},       {QMetaType::QString, ""},    {QMetaType::QString, "7x"}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(args.at(i).typeId(), int(expected[i].type));
        EXPECT_EQ(args.at(i).toString(), S(expected[i].text));
    }
    EXPECT_TRUE(ParseQueryArguments(QString()).isEmpty());
}

class QueryViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.connection->Execute(QByteArrayLiteral(
            "s ^KRVQueryDef(\"Sample.Person\",\"ByName\")=\"Name:%String:Surname,Age:%Integer\","
            "^KRVQueryDef(\"Sample.Person\",\"ByName\",\"Source\")=\"^KRVQ\","
            "^KRVQ(1)=\"Smith~42\",^KRVQ(2)=\"Meyer~37\",^KRVQ(3)=\"Schulz~51\""));
        TCacheClass *persistent = lookup.addClass(S("%Library.Persistent"));
        persistent->AddQuery(S("Extent"));
        TCacheClass *person = lookup.addClass(S("Sample.Person"), S("%Library.Persistent"));
        person->AddParameter(S("EXTENTQUERYSPEC"))->Default = S("Name,Age");
        TCacheQuery *byName = person->AddQuery(S("ByName"));
        byName->FormalSpec = S("prefix:%String");
        byName->Parameters = {S("CONTAINID=0"), S("ROWSPEC=Name:%String:Surname,Age:%Integer")};
        lookup.addClass(S("Sample.Address"));
        form = std::make_unique<TQueryViewForm>(lookup, server.connection.get());
        form->FormShow();
    }
    QStringList results() const
    {
        QStringList rows;
        auto *list = form->findChild<QTreeWidget *>(S("listResults"));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < list->columnCount(); ++c)
                cells << list->topLevelItem(i)->text(c);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    QLineEdit *parameters() const { return form->findChild<QLineEdit *>(S("edtParameters")); }

    servertest::ServerClient server{ts::VersionProfile::V50, true};
    dialogtest::TestClassLookup lookup;
    std::unique_ptr<TQueryViewForm> form;
};

TEST_F(QueryViewTest, ExtentOffersTheSpecWithIdAndRunsOnTheServer)
{
    form->SetQueryClass(S("Sample.Person"));
    EXPECT_EQ(form->findChild<QComboBox *>(S("cmbQueryName"))->count(), 2);
    form->SetQueryName(S("Extent"));
    EXPECT_EQ(form->FieldEntries(), QStringList({S("Name"), S("Age"), S("ID")}));
    form->CheckField(S("ID"));
    form->CheckField(S("Name"));
    form->btnExecuteClick();
    EXPECT_EQ(form->findChild<QTreeWidget *>(S("listResults"))->headerItem()->text(0), S("Name"));
    EXPECT_EQ(results(), QStringList({S("Smith|1"), S("Meyer|2")}));
}

TEST_F(QueryViewTest, ADeclaredQueryTakesItsArgumentsTyped)
{
    form->SetQueryClass(S("Sample.Person"));
    form->SetQueryName(S("ByName"));
    EXPECT_EQ(form->findChild<QLabel *>(S("lblParameters"))->text(), S("Parameters: (prefix:%String)"));
    EXPECT_EQ(form->FieldEntries(), QStringList({S("Name (Surname)"), S("Age")}));
    form->CheckField(S("Age"));
    form->CheckField(S("Name (Surname)"));
    parameters()->setText(S("S"));
    form->btnExecuteClick();
    EXPECT_EQ(results(), QStringList({S("Smith|42"), S("Schulz|51")}));

    server.server->protocol().transcript().clear();
    parameters()->setText(S("5,-1"));
    form->btnExecuteClick();
    EXPECT_TRUE(results().isEmpty());
    bool sent = false;
    for (const QByteArray &message : server.server->protocol().transcript().received(server.connection->Job().toInt()))
        sent = sent || message.contains("$$RunQuery^%ZQRTLK(\"Sample.Person\",\"ByName\",5,\"-1\")");
    EXPECT_TRUE(sent);
}

TEST_F(QueryViewTest, ChoicesAreCheckedBeforeAnythingRuns)
{
    EXPECT_THROW(form->btnExecuteClick(), EDravexUserError);
    form->SetQueryClass(S("Sample.Person"));
    EXPECT_THROW(form->btnExecuteClick(), EDravexUserError);
    form->SetQueryName(S("ByName"));
    try {
        form->btnExecuteClick();
        ADD_FAILURE() << "no field checked";
    } catch (const EDravexUserError &error) {
        EXPECT_EQ(error.message(), S("Fields for displaying must be selected!"));
    }

    // A field the query does not return, and a query the server does not know.
    form->SetQueryName(S("Extent"));
    form->CheckField(S("Name"));
    lookup.FindClass(S("Sample.Person"))->FindParameter(S("EXTENTQUERYSPEC"))->Default = S("Nickname");
    form->SetQueryName(S("ByName"));
    form->SetQueryName(S("Extent"));
    form->CheckField(S("Nickname"));
    EXPECT_THROW(form->btnExecuteClick(), EDatabaseError);
    form->SetQueryClass(S("Sample.Address"));
    EXPECT_TRUE(form->FieldEntries().isEmpty());
    EXPECT_TRUE(parameters()->text().isEmpty());
}

TEST_F(QueryViewTest, ChangingTheClassEmptiesParametersAndResults)
{
    form->SetQueryClass(S("Sample.Person"));
    form->SetQueryName(S("ByName"));
    form->CheckField(S("Age"));
    parameters()->setText(S("M"));
    form->btnExecuteClick();
    EXPECT_EQ(results(), QStringList({S("37")}));
    form->SetQueryClass(S("Sample.Address"));
    EXPECT_TRUE(parameters()->text().isEmpty());
    EXPECT_TRUE(results().isEmpty());
    EXPECT_EQ(form->findChild<QTreeWidget *>(S("listResults"))->columnCount(), 0);
    EXPECT_EQ(form->findChild<QLabel *>(S("lblParameters"))->text(), S("Parameters:"));
}

} // namespace queryview_test
