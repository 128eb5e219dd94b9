// The report template dialogs against the test server: the listing walk over ^BLOB, choosing in
// open and save modes, and the duplicate checks of the copy and rename dialogs. Names with quotes
// and brackets are stored and compared literally; nothing typed runs on the server.
#include "core/tests/server/fixture.h"

#include "ide/reportdialogs/reportsform.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

namespace reportsformtest {
namespace {

// Drives the three dialogs mostly by calling their click handlers directly instead of running them
// modally, and judges them by result(), the recorded prompts and the requests sent. SetUp fills
// ^BLOB with keys that sit before, within and after one class's reports, and the dialog tests
// build their forms on that data. A dialog keeps its result and the recorders keep their entries,
// so repeated steps reset them first; otherwise a check would read the previous answer.
const QString Duplicate = QStringLiteral("Report with the same name already exists!");
// Placed between quotes without doubling its own, this text would end the literal and the call and
// then set ^PWNED. Tests look for that node to see whether the name was treated as plain text.
const QByteArray Injected = "x\")) s ^PWNED=1 w ((\"";

class ReportDialogs : public servertest::ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A class's form resources sort before its reports; another class's and a package's after.
        for (const QByteArray &key :
             {QByteArray("A.Form1.Bitmap"), QByteArray("A.KRVReport.Alpha"), QByteArray("A.KRVReport.Say \"hi\""),
              QByteArray("A.KRVReport.v1.2"), QByteArray("A.KRVReport"), QByteArray("A.Other.A.KRVReport.q"),
              QByteArray("AB.KRVReport.Other"), QByteArray("KRVReport.Sales"), QByteArray("KRVReport." + Injected)})
            blob(key);
    }
    // Each BLOB gets a number as second subscript, because the existence check looks for one below
    // the name. The first key has 101, and KRVReport.Sales, the eighth, has 108.
    void blob(const QByteArray &name)
    {
        ASSERT_TRUE(server->store().set("BLOB", {name, QByteArray::number(++blobs)}, ts::StoredValue{"", false}));
    }
    QStringList messages() const
    {
        QStringList out;
        for (const PromptRecord &r : prompts->records())
            out.append(r.text);
        return out;
    }
    static QStringList listed(const QListWidget &list)
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out.append(list.item(i)->text());
        return out;
    }
    int blobs = 100;
};

TEST_F(ReportDialogs, TheWalkListsOneClassesReportsInFullAndStopsAtTheFirstOtherKey)
{
    // The stored key A.KRVReport lacks the final dot, so it is not a report of A. For A the walk
    // reads three names and ends at A.Other.A.KRVReport.q, which makes four requests; Empty needs
    // just one.
    const struct {
        const char *prefix;
        QStringList names;
    } cases[] = {
        {"A", {"Alpha", "Say \"hi\"", "v1.2"}}, // not AB's, not A.Other.A's
        {"AB", {"Other"}},
        {"A.Other.A", {"q"}},
        {"Empty", {}},
        {"Z", {}}, // past the last key
    };
    for (const auto &c : cases) {
        transcript().clear();
        EXPECT_EQ(ListClassReports(*connection, QString::fromLatin1(c.prefix)), c.names) << c.prefix;
        // One request per report and one that ends the walk.
        EXPECT_EQ(countSent("$o(^BLOB("), c.names.size() + 1) << c.prefix;
    }
}

TEST_F(ReportDialogs, OpenModeChoosesOnlyListedReports)
{
    TReportsForm form(*connection);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Korvel Reports"));
    form.SetSaveMode(false);
    form.Prefix = QStringLiteral("A");
    form.FormShow();
    EXPECT_TRUE(form.edtName->isReadOnly());
    EXPECT_EQ(listed(*form.lbReports), QStringList({"Alpha", "Say \"hi\"", "v1.2"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    form.btnOKClick(); // nothing chosen: nothing happens
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(form.ReportName.isEmpty());

    // setCurrentRow moves the selection, and lbReportsClick copies the row's text into the name
    // box. Row 2 is v1.2, whose dot shows that a name is all that follows the prefix, not its last
    // piece.
    form.lbReports->setCurrentRow(2);
    form.lbReportsClick();
    EXPECT_EQ(form.edtName->text(), QStringLiteral("v1.2"));
    form.btnOKClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.ReportName, QStringLiteral("v1.2"));

    // A class without reports offers nothing to choose.
    form.setResult(QDialog::Rejected);
    form.Prefix = QStringLiteral("Empty");
    form.FormShow();
    EXPECT_EQ(form.lbReports->count(), 0);
    // The box held v1.2 from the earlier choice, so FormShow has to empty it; otherwise OK could
    // take a name this class does not have.
    EXPECT_TRUE(form.edtName->text().isEmpty());
    form.btnOKClick();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(ReportDialogs, SaveModeRefusesListedNamesIgnoringCaseAndTakesNewOnes)
{
    TReportsForm form(*connection);
    form.SetSaveMode(true);
    form.Prefix = QStringLiteral("A");
    form.FormShow();
    EXPECT_FALSE(form.edtName->isReadOnly());
    for (const char *typed : {"ALPHA", "alpha", "Say \"HI\"", "V1.2"}) {
        prompts->clearRecords();
        form.edtName->setText(QString::fromLatin1(typed));
        form.btnOKClick();
        EXPECT_EQ(form.result(), QDialog::Rejected) << typed;
        EXPECT_EQ(messages(), QStringList{Duplicate}) << typed;
        EXPECT_TRUE(form.ReportName.isEmpty()) << typed;
    }
    // AB's report and a name with quotes and brackets are new names for class A.
    for (const QByteArray &typed : {QByteArray("Other"), Injected}) {
        prompts->clearRecords();
        form.setResult(QDialog::Rejected);
        form.edtName->setText(QString::fromLatin1(typed));
        form.btnOKClick();
        EXPECT_EQ(form.result(), QDialog::Accepted) << typed.constData();
        EXPECT_TRUE(messages().isEmpty());
        EXPECT_EQ(form.ReportName, QString::fromLatin1(typed));
    }

    // A class without reports takes any name.
    form.setResult(QDialog::Rejected);
    // Alpha is taken in class A yet free here, since names are compared with the rows listed for
    // the current Prefix.
    form.Prefix = QStringLiteral("Empty");
    form.FormShow();
    form.edtName->setText(QStringLiteral("Alpha"));
    form.btnOKClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(hasNode("PWNED", {}));
}

TEST_F(ReportDialogs, AFailingListingRestoresTheCursorAndReachesTheCaller)
{
    TReportsForm form(*connection);
    form.Prefix = QStringLiteral("A");
    // Limits the wait for the stopped server. The listing raises before the dialog runs, so exec
    // ends with the exception and does not wait for a user.
    connection->setTimeOutMs(2000);
    server->stop();
    EXPECT_ANY_THROW(form.exec());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(ReportDialogs, RenameAsksTheServerForTheNewName)
{
    TRenameReportForm form(*connection);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Rename report"));
    form.SetOldName(QStringLiteral("Draft"));
    EXPECT_TRUE(form.edtOldName->isReadOnly());
    // Unlike save mode, this check asks the server for the exact key, so "sales" is free beside
    // Sales. The last text would delete ^BLOB if it ran, which is why the Sales node is looked up
    // at the end.
    const struct {
        QByteArray typed;
        bool accepted;
    } cases[] = {
        {"", false},              // nothing happens, no question to the server
        {"Sales", false},         // a template has it
        {Injected, false},        // so has this one, literally
        {"sales", true},          // template names are exact
        {"Sales\")) k ^BLOB s x=(\"", true},
    };
    for (const auto &c : cases) {
        prompts->clearRecords();
        transcript().clear();
        form.setResult(QDialog::Rejected);
        form.edtNewName->setText(QString::fromLatin1(c.typed));
        form.Button1Click();
        EXPECT_EQ(form.result() == QDialog::Accepted, c.accepted) << c.typed.constData();
        EXPECT_EQ(messages(), c.accepted || c.typed.isEmpty() ? QStringList() : QStringList{Duplicate}) << c.typed.constData();
        EXPECT_EQ(countSent("^BLOB("), c.typed.isEmpty() ? 0 : 1);
    }
    EXPECT_FALSE(hasNode("PWNED", {}));
    EXPECT_TRUE(hasNode("BLOB", {"KRVReport.Sales", "108"}));
}

TEST_F(ReportDialogs, CopyTakesANewNameOnlyWhenNoTemplateHasIt)
{
    TCopyReportForm form(*connection);
    form.SetReports({QStringLiteral("Sales"), QStringLiteral("Stock")});
    ASSERT_EQ(form.lwReportsNames->topLevelItemCount(), 2);
    form.lwReportsNames->setCurrentItem(form.lwReportsNames->topLevelItem(1));

    // Scripted in pairs: the input gives the name, and mrOk closes the duplicate message that
    // follows. The free name further down has no mrOk, and the final unscriptedPrompts check shows
    // that no message came up for it.
    prompts->answerInput(QStringLiteral("Sales")); // taken
    prompts->answer(mrOk);
    form.lwReportsNamesDblClick();
    prompts->answerInput(QString::fromLatin1(Injected)); // taken, literally
    prompts->answer(mrOk);
    form.lwReportsNamesDblClick();
    prompts->cancelInput();
    form.lwReportsNamesDblClick();
    EXPECT_EQ(form.lwReportsNames->topLevelItem(1)->text(1), QStringLiteral("Stock"));
    EXPECT_EQ(messages().count(Duplicate), 2);
    EXPECT_EQ(prompts->records().first().text, QStringLiteral("Name:"));

    prompts->answerInput(QStringLiteral("Stock 2026"));
    form.lwReportsNamesDblClick();
    EXPECT_EQ(form.lwReportsNames->topLevelItem(1)->text(1), QStringLiteral("Stock 2026"));
    // Column 0 carries the check box and column 1 the new name. With Sales unchecked its row drops
    // out, which leaves one pair.
    form.lwReportsNames->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(form.CheckedReports(), (QList<QPair<QString, QString>>{{"Stock", "Stock 2026"}}));
    EXPECT_EQ(prompts->unscriptedPrompts(), 0);
}

} // namespace
} // namespace reportsformtest
