// The lookup options dialog over classes in memory: persistent classes only, columns from the
// query's row specification or, for "Extent", from EXTENTQUERYSPEC and the ID, OK's refusals,
// Clear, and a query class that no longer exists.

#include "ide/formwizard/lookupoptionsform.h"
#include "ide/formwizard/tests/memoryhost.h"

#include "core/errors.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace lookupoptions_test {
namespace {

// Reads the entries in display order, so comparing the result checks the sorting as well as the
// content.
QStringList items(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list.append(box->itemText(i));
    return list;
}

// Drives the dialog without showing it: the tests call FormShow and the handlers directly, over a
// host with two persistent classes. User.Person has a query with a row specification, one without,
// and Extent, which covers each source of columns.
class LookupOptions : public testing::Test {
protected:
    void SetUp() override
    {
        // Given out of alphabetical order, so the expected list proves that the dialog sorts.
        host.Persistent = {QStringLiteral("User.Person"), QStringLiteral("User.Order")};
        host.AddQuery(QStringLiteral("User.Person"), QStringLiteral("ByName"),
                      {QStringLiteral("ROWSPEC=Name:%String,Age:%Integer")});
        host.AddQuery(QStringLiteral("User.Person"), QStringLiteral("Plain"), {QStringLiteral("CONTAINID=1")});
        host.AddQuery(QStringLiteral("User.Person"), QStringLiteral("Extent"), {});
        host.AddParameter(QStringLiteral("User.Person"), QStringLiteral("EXTENTQUERYSPEC"), QStringLiteral("Name,Age"));
    }
    // Stands in for the user's picks. Setting an index from code doesn't emit activated, so each
    // handler is called by hand, the class before the query because the first call fills the query
    // box.
    void choose(const QString &cls, const QString &query)
    {
        form.cmbQueryClass->setCurrentIndex(form.cmbQueryClass->findText(cls));
        form.cmbQueryClassChange();
        form.cmbQueryName->setCurrentIndex(form.cmbQueryName->findText(query));
        form.cmbQueryNameChange();
    }
    // Presses OK by its handler, not the button, whose connection would catch the error and show
    // it. An empty answer means the choice was accepted.
    QString refusal()
    {
        try {
            form.Button1Click();
        } catch (const EDravexUserError &e) {
            return e.message();
        }
        return QString();
    }
    // Declared before the form, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    wizardtest::MemoryWizardHost host;
    TLookupOptionsForm form{host};
};

TEST_F(LookupOptions, ColumnsComeFromTheRowSpecOrTheExtentSpec)
{
    form.FormShow();
    EXPECT_EQ(items(form.cmbQueryClass), (QStringList{"User.Order", "User.Person"}));
    EXPECT_FALSE(form.cmbQueryName->isEnabled());
    choose(QStringLiteral("User.Person"), QStringLiteral("ByName"));
    // Query names keep the host's order; only classes and columns are sorted.
    EXPECT_EQ(items(form.cmbQueryName), (QStringList{"ByName", "Plain", "Extent"}));
    EXPECT_EQ(items(form.cmbLookupField), (QStringList{"Age", "Name"}));
    // The blank entry appears in the ID list alone, because the lookup field is mandatory.
    EXPECT_EQ(items(form.cmbIdField), (QStringList{"", "Age", "Name"}));

    choose(QStringLiteral("User.Person"), QStringLiteral("Extent"));
    EXPECT_EQ(items(form.cmbLookupField), (QStringList{"Age", "ID", "Name"}));

    // A query without a row specification offers nothing: OK is refused until another is chosen.
    choose(QStringLiteral("User.Person"), QStringLiteral("Plain"));
    EXPECT_EQ(items(form.cmbIdField), QStringList{QString()});
    EXPECT_TRUE(items(form.cmbLookupField).isEmpty());
    EXPECT_EQ(refusal(), QStringLiteral("Lookup field must be specified!"));
    // Still the initial value, so the refused OK did not close the dialog.
    EXPECT_EQ(form.result(), 0);
}

TEST_F(LookupOptions, OkChecksInOrderAndStoresTheChoice)
{
    form.FormShow();
    EXPECT_EQ(refusal(), QStringLiteral("Query class must be specified!"));
    // Sets only the class, so the check moves on from the missing class to the missing query.
    form.cmbQueryClass->setCurrentIndex(form.cmbQueryClass->findText(QStringLiteral("User.Person")));
    form.cmbQueryClassChange();
    EXPECT_EQ(refusal(), QStringLiteral("Query name must be specified!"));
    choose(QStringLiteral("User.Person"), QStringLiteral("ByName"));
    form.cmbLookupField->setCurrentIndex(form.cmbLookupField->findText(QStringLiteral("Name")));
    EXPECT_EQ(refusal(), QString());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.QueryClass, QStringLiteral("User.Person"));
    EXPECT_EQ(form.QueryName, QStringLiteral("ByName"));
    // The ID field was never picked; its index of -1 is stored as an empty string and doesn't
    // block OK.
    EXPECT_EQ(form.IdField, QString());
    EXPECT_EQ(form.LookupField, QStringLiteral("Name"));
}

TEST_F(LookupOptions, ShowSelectsWhatIsHandedInAndClearDeselects)
{
    form.QueryClass = QStringLiteral("User.Person");
    form.QueryName = QStringLiteral("ByName");
    form.IdField = QStringLiteral("Age");
    form.LookupField = QStringLiteral("Name");
    form.FormShow();
    EXPECT_EQ(form.cmbQueryName->currentText(), QStringLiteral("ByName"));
    EXPECT_EQ(form.cmbIdField->currentText(), QStringLiteral("Age"));
    EXPECT_EQ(form.cmbLookupField->currentText(), QStringLiteral("Name"));
    form.Button3Click();
    for (QComboBox *box : {form.cmbQueryClass, form.cmbQueryName, form.cmbIdField, form.cmbLookupField})
        EXPECT_EQ(box->currentIndex(), -1) << box->objectName().toStdString();
    // Clear disables only the boxes that depend on the class.
    EXPECT_TRUE(form.cmbQueryClass->isEnabled());
    EXPECT_FALSE(form.cmbLookupField->isEnabled());
    // Clear and Cancel: what was handed in stays.
    form.reject();
    EXPECT_EQ(form.QueryName, QStringLiteral("ByName"));

    // A class that is gone: nothing selected, the dependent lists empty.
    form.QueryClass = QStringLiteral("User.Gone");
    // QueryName is still "ByName", so FormShow goes through both change handlers.
    form.FormShow();
    EXPECT_EQ(form.cmbQueryClass->currentIndex(), -1);
    // The boxes held User.Person's entries until now; a zero total shows that the handlers empty
    // their lists even when nothing is selected above them.
    EXPECT_EQ(form.cmbQueryName->count() + form.cmbIdField->count() + form.cmbLookupField->count(), 0);
}

} // namespace
} // namespace lookupoptions_test
