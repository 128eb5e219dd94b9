// The report dialogs as start-up wires them: made once and found by name, the program's report
// designer naming reports for the class shown in the explorer, and the designer given up with
// the services.

#include "ide/shell/mainform.h"
#include "ide/shell/services.h"

#include "ide/shell/tests/shelltestsupport.h"

#include "ide/classeditor/classworkspace.h"
#include "ide/reportdialogs/reportdesign.h"
#include "ide/reportdialogs/reportsform.h"
#include "platform/report/reportobjects.h"

namespace {

using namespace shelltest;

class ReportWiringTest : public SampleShellTest {};

TEST_F(ReportWiringTest, TheReportsDialogNamesReportsOfTheClassShown)
{
    TDM &data = connected();
    auto form = std::make_unique<TMainForm>(data);
    auto services = std::make_unique<TIdeServices>(*form);
    form->FormShow();

    auto *reports = qobject_cast<TReportsForm *>(form->Dialog(S("ReportsForm")));
    ASSERT_NE(reports, nullptr);
    EXPECT_NE(qobject_cast<TCopyReportForm *>(form->Dialog(S("CopyReportForm"))), nullptr);
    EXPECT_NE(qobject_cast<TRenameReportForm *>(form->Dialog(S("RenameReportForm"))), nullptr);
    ASSERT_EQ(TReportDesignSession::Settings, &services->ReportDialogs().Designer());

    TCacheClass *person = services->Classes().FindClass(S("Sample.Person"));
    ASSERT_NE(person, nullptr);
    ASSERT_TRUE(services->Classes().SelectClassNode(*person));
    QStringList asked;
    services->ReportDialogs().Hooks().RunDialog = [&asked](TReportsForm &dialog) {
        asked.append(dialog.Prefix + (dialog.SaveMode() ? S(" save") : S(" open")));
        dialog.ReportName = S("Chosen");
        return true;
    };
    QString name;
    bool opened = false;
    TReportDesignSession::Settings->OnLoadReport(nullptr, name, opened);
    EXPECT_TRUE(opened);
    EXPECT_EQ(name, S("Chosen"));
    EXPECT_EQ(asked, QStringList{S("Sample.Person open")});

    services.reset();
    EXPECT_EQ(TReportDesignSession::Settings, nullptr);
    form.reset();
}

} // namespace
