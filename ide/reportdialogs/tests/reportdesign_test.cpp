// The report Data row of the object inspector on a designed form, with a stand-in for the report
// designer window that edits the report and answers like the window would: what the component
// keeps after OK, Cancel and a designer that cannot open, the restrictions the designer runs with
// and gets back, and the designer's save and load hooks naming reports with the reports dialog
// against the test server.
#include "core/tests/server/fixture.h"
#include "ide/designer/tests/designertestsupport.h"

#include "ide/designer/designereditors.h"

#include "ide/reportdialogs/reportdesign.h"
#include "ide/reportdialogs/reportsform.h"
#include "platform/designer/objectinspector.h"
#include "platform/report/designereditors.h"
#include "platform/report/designerform.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/reportobjects.h"
#include "platform/report/reporttemplate.h"

#include <QLineEdit>
#include <QListWidget>

namespace reportdesigntest {
namespace {

using designersupport::DesignerBench;

// Runs Edit on the Data row while TReportDesignSession's static members supply the designer and
// its settings. A test writes a template and a name into the form document, sets a Design callback
// that edits the report and then returns or throws, calls Edit on a freshly fetched row, and reads
// the document back. storedTemplate and titleOf save and load in opposite order, so a title is
// enough to tell which version the component holds. The callbacks often refer to locals, so they
// have to be replaced before another test runs Edit.
QByteArray storedTemplate(const QString &title)
{
    TfrReport report;
    report.Title = title;
    return ReportTemplate::wrap(ReportTemplate::save(report));
}

QString titleOf(const QByteArray &stored)
{
    TfrReport report;
    ReportTemplate::load(report, ReportTemplate::unwrap(stored));
    return report.Title;
}

// A form on the designer with one report component, and what the inspector and the design say of it.
struct ReportOnForm {
    // bench has to exist before report, because InsertComponent runs on its designer and returns
    // the name the new component goes by. The declaration order of the members decides this, not
    // the order written here.
    ReportOnForm()
        : bench(std::make_unique<DesignerBench>()),
          report(bench->d->InsertComponent(QStringLiteral("CFReport"), bench->doc().Root().name, QRect(8, 8, 0, 0)))
    {
    }
    // Selecting the component again makes the inspector show it; the path then finds the Data row,
    // and column 1 is its value cell, where the editor sits. Tests call this again after a change
    // instead of keeping the pointer.
    TPropertyEditor *dataRow()
    {
        bench->d->SelectComponents({report});
        TInspectorModel &model = bench->d->ObjectInspector()->Model();
        return model.EditorAt(model.IndexOfPath({QStringLiteral("Data")}).siblingAtColumn(1));
    }
    QByteArray reportForm()
    {
        const FormProperty *p = bench->doc().Find(report)->findProperty(QStringLiteral("ReportForm"));
        return p ? p->value.bytes : QByteArray();
    }
    QString data()
    {
        const FormProperty *p = bench->doc().Find(report)->findProperty(QStringLiteral("Data"));
        return p ? p->value.text : QString();
    }
    void store(const char *path, const FormValue &value) { bench->doc().SetProperty({report}, QString::fromLatin1(path), value); }

    std::unique_ptr<DesignerBench> bench;
    QString report;
};

// How the stand-in designer ends.
enum class Outcome { Kept, Cancelled, Unavailable, Failed };

class ReportDataEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        TPropertyEditorRegistry::instance().Clear();
        RegisterKorvelDesignerEditors(TPropertyEditorRegistry::instance());
        RegisterReportDesignEditor(TPropertyEditorRegistry::instance());
        designed = std::make_unique<ReportOnForm>();
        // Two flags that differ from the three the session sets for its own run, so a test can
        // tell the flags seen during editing from those put back afterwards.
        settings.Restrictions = TfrDesigner::frdrDontEditObj | TfrDesigner::frdrDontSaveReport;
        TReportDesignSession::Settings = &settings;
    }
    void TearDown() override
    {
        // The last Design may be a lambda with references to locals of the finished test, and
        // Settings points at a member of this object. Both are static and would otherwise outlive
        // what they refer to.
        TReportDesignSession::Design = DesignReport;
        TReportDesignSession::Settings = nullptr;
        designed.reset();
    }

    std::unique_ptr<ReportOnForm> designed;
    TfrDesigner settings;
};

TEST_F(ReportDataEditor, TheRowShowsTheTemplatesNameOrNone)
{
    TPropertyEditor *row = designed->dataRow();
    ASSERT_NE(dynamic_cast<TReportDesignProperty *>(row), nullptr);
    EXPECT_EQ(row->GetValue(), QStringLiteral("(None)"));
    EXPECT_TRUE(row->Attributes() & paDialog);
    EXPECT_TRUE(row->Attributes() & paNotTyped);
    row->SetValue(QStringLiteral("Typed")); // not typed
    EXPECT_EQ(designed->data(), QString());
    designed->store("Data", FormValue::stringValue(QStringLiteral("Sales")));
    EXPECT_EQ(designed->dataRow()->GetValue(), QStringLiteral("Sales"));
}

TEST_F(ReportDataEditor, OkKeepsTheDesignCancelAndFailuresPutTheTemplateBack)
{
    const QByteArray original = storedTemplate(QStringLiteral("Original"));
    // Every case starts from Data "Sales" and the title "Original". Kept with savedAs "Invoice"
    // ends as Invoice and Edited; kept with "" leaves Filename at Sales, so just the template
    // changes. The other outcomes must undo both, including what Save stored midway, whether the
    // designer returns false or throws.
    const struct {
        const char *what;
        Outcome outcome;
        const char *savedAs;   // the file name the designer leaves, "" for none
        bool storesMidway;     // the designer's Save wrote into the component first
        const char *data;      // Data afterwards
        const char *title;     // the component's template afterwards
    } cases[] = {
        {"kept under a new name", Outcome::Kept, "Invoice", false, "Invoice", "Edited"},
        {"kept without saving", Outcome::Kept, "", false, "Sales", "Edited"},
        {"cancelled", Outcome::Cancelled, "Invoice", false, "Sales", "Original"},
        {"cancelled after a save", Outcome::Cancelled, "Invoice", true, "Sales", "Original"},
        {"no designer", Outcome::Unavailable, "", true, "Sales", "Original"},
        {"failed", Outcome::Failed, "", true, "Sales", "Original"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        designed->store("ReportForm", FormValue::binary(original));
        designed->store("Data", FormValue::stringValue(QStringLiteral("Sales")));
        designed->bench->prompts->clearRecords();
        int restrictionsSeen = -1;
        QString titleSeen, nameSeen, midway;
        // Capturing by reference holds because Edit calls Design within this same pass of the
        // loop. The order inside matters: Title changes before Store, so the midway read must find
        // Edited, and the throws come last, so a failing designer already has changes to undo.
        TReportDesignSession::Design = [&](TfrReport *r, TfrDesigner *d, QWidget *) {
            restrictionsSeen = d->Restrictions;
            titleSeen = r->Title;
            nameSeen = r->Filename;
            r->Title = QStringLiteral("Edited");
            if (*c.savedAs)
                r->Filename = QString::fromLatin1(c.savedAs);
            if (c.storesMidway) {
                TReportDesignSession::Store(r);
                midway = titleOf(designed->reportForm());
            }
            if (c.outcome == Outcome::Unavailable)
                throw EReportError(QStringLiteral("The report designer is not available in this program"));
            if (c.outcome == Outcome::Failed)
                throw EDravexUserError(QStringLiteral("lost"));
            return c.outcome == Outcome::Kept;
        };
        TPropertyEditor *row = designed->dataRow();
        // EReportError ends inside Edit as a prompt, while EDravexUserError passes through to the
        // caller. The session has to restore its state on both ways out, so the checks below run
        // for the throwing cases too.
        if (c.outcome == Outcome::Failed)
            EXPECT_THROW(row->Edit(), EDravexUserError);
        else
            row->Edit();
        // An exact match: the session replaces the caller's flags instead of adding to them, so
        // frdrDontSaveReport is off and the designer can save during the run.
        EXPECT_EQ(restrictionsSeen, TfrDesigner::frdrDontCreateReport | TfrDesigner::frdrDontLoadReport
                                        | TfrDesigner::frdrDontPreviewReport);
        EXPECT_EQ(titleSeen, QStringLiteral("Original"));
        EXPECT_EQ(nameSeen, QStringLiteral("Sales"));
        EXPECT_EQ(midway, c.storesMidway ? QStringLiteral("Edited") : QString());
        EXPECT_EQ(settings.Restrictions, TfrDesigner::frdrDontEditObj | TfrDesigner::frdrDontSaveReport);
        EXPECT_FALSE(TReportDesignSession::Store);
        EXPECT_EQ(designed->data(), QString::fromLatin1(c.data));
        // Comparing bytes shows that the old value itself came back; a title check would also pass
        // for a template that was loaded and saved again.
        if (QByteArray(c.title) == "Original")
            EXPECT_EQ(designed->reportForm(), original); // byte for byte
        else
            EXPECT_EQ(titleOf(designed->reportForm()), QString::fromLatin1(c.title));
        EXPECT_EQ(designed->bench->promptTexts(), c.outcome == Outcome::Unavailable
                                            ? QStringList{"The report designer is not available in this program"}
                                            : QStringList());
    }
}

// The row opens the program's own designer window, with the three commands off and the rest on.
TEST_F(ReportDataEditor, TheRowOpensTheDesignerWindow)
{
    const QByteArray original = storedTemplate(QStringLiteral("Original"));
    designed->store("ReportForm", FormValue::binary(original));
    bool sawWindow = false;
    // Design keeps its default here, so Edit goes through DesignReport and a real window. ExecHook
    // takes the place of running a dialog modally, and its return value is the user's choice.
    DesignerDialogs::ExecHook = [&](QDialog &dialog) {
        auto *window = qobject_cast<TfrDesignerForm *>(&dialog);
        if (!window)
            return int(QDialog::Rejected);
        sawWindow = true;
        for (const char *off : {"actNew", "actOpen", "actPreview"})
            EXPECT_FALSE(window->action(QString::fromLatin1(off))->isEnabled()) << off;
        for (const char *on : {"actSave", "actSaveAs", "actInsertMemo"})
            EXPECT_TRUE(window->action(QString::fromLatin1(on))->isEnabled()) << on;
        EXPECT_EQ(window->report()->Title, QStringLiteral("Original"));
        window->report()->Title = QStringLiteral("Edited");
        return int(QDialog::Rejected);
    };
    designed->dataRow()->Edit();
    // The hook is static and refers to sawWindow, so it must not outlive this test.
    DesignerDialogs::ExecHook = nullptr;
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(designed->reportForm(), original) << "a cancelled window puts the template back";
    EXPECT_EQ(settings.Restrictions, TfrDesigner::frdrDontEditObj | TfrDesigner::frdrDontSaveReport);
}

TEST_F(ReportDataEditor, ANewReportStartsEmptyAndAnUnreadableTemplateIsReported)
{
    // With neither a template nor Data set, the report arrives as Untitled with one page.
    // Returning true keeps the template, but the name is still Untitled, so Data stays empty and
    // the row goes on showing (None).
    TReportDesignSession::Design = [](TfrReport *r, TfrDesigner *, QWidget *) {
        EXPECT_EQ(r->Filename, QStringLiteral("Untitled"));
        EXPECT_EQ(r->Pages().size(), 1);
        r->Title = QStringLiteral("Fresh");
        return true;
    };
    designed->dataRow()->Edit();
    EXPECT_EQ(titleOf(designed->reportForm()), QStringLiteral("Fresh"));
    EXPECT_EQ(designed->data(), QString()); // never named: no name to copy
    EXPECT_EQ(designed->dataRow()->GetValue(), QStringLiteral("(None)"));

    const QByteArray broken = ReportTemplate::wrap("<NotAReport/>");
    designed->store("ReportForm", FormValue::binary(broken));
    bool ran = false;
    TReportDesignSession::Design = [&ran](TfrReport *, TfrDesigner *, QWidget *) { return ran = true; };
    designed->dataRow()->Edit();
    EXPECT_FALSE(ran);
    EXPECT_EQ(designed->reportForm(), broken);
    EXPECT_EQ(designed->bench->promptTexts().size(), 1);
    EXPECT_EQ(settings.Restrictions, TfrDesigner::frdrDontEditObj | TfrDesigner::frdrDontSaveReport);
}

// ---- The designer's hooks with the reports dialog on the test server -----------------------------

class ReportDesignerHooks : public servertest::ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // blobs is raised before use, so the ids are 41 to 43. The report of Test.Form2 is there
        // to show that the listing stays within one class.
        for (const char *key : {"Test.Form1.KRVReport.Invoice", "Test.Form1.KRVReport.Sales", "Test.Form2.KRVReport.Other"})
            ASSERT_TRUE(server->store().set("BLOB", {key, QByteArray::number(++blobs)}, ts::StoredValue{"", false}));
        TPropertyEditorRegistry::instance().Clear();
        RegisterReportDesignEditor(TPropertyEditorRegistry::instance());
        designed = std::make_unique<ReportOnForm>();
        dialog = std::make_unique<TReportsForm>(*connection);
        hooks = std::make_unique<TReportDesignerHooks>(*dialog, [] { return QStringLiteral("Test.Form1"); });
        hooks->Bind(settings);
        // The user picks a listed name or types one; each answer is one showing of the dialog.
        hooks->RunDialog = [this](TReportsForm &form) {
            shown.append(QString(form.SaveMode() ? QStringLiteral("save ") : QStringLiteral("open ")) + form.Prefix);
            form.FormShow();
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            // MatchExactly respects case, so "invoice" does not find Invoice; in save mode it is
            // typed instead, and btnOKClick does the refusing. In open mode an unlisted answer
            // selects nothing, which leaves OK without a name to take. When the answers run out,
            // the text is empty.
            const QList<QListWidgetItem *> listed = form.lbReports->findItems(answer, Qt::MatchExactly);
            if (!listed.isEmpty()) {
                form.lbReports->setCurrentItem(listed.first());
                form.lbReportsClick();
            } else if (form.SaveMode()) {
                form.edtName->setText(answer);
            }
            form.btnOKClick();
            return form.result() == QDialog::Accepted;
        };
        TReportDesignSession::Settings = &settings;
    }
    void TearDown() override
    {
        TReportDesignSession::Design = DesignReport;
        TReportDesignSession::Settings = nullptr;
        designed.reset();
        ServerTest::TearDown();
    }
    int blobs = 40;
    std::unique_ptr<ReportOnForm> designed;
    TfrDesigner settings;
    // Members are destroyed in reverse order, so hooks goes before the dialog it was built on and
    // before settings.
    std::unique_ptr<TReportsForm> dialog;
    std::unique_ptr<TReportDesignerHooks> hooks;
    QStringList answers, shown;
};

TEST_F(ReportDesignerHooks, SavingANewReportAsksForAFreeNameAndTheRowShowsIt)
{
    struct Save {
        bool saveAs;
        bool saved;
        QString name;
        QString stored; // the component's template title right after the hook
    };
    QList<Save> saves;
    TReportDesignSession::Design = [&](TfrReport *r, TfrDesigner *d, QWidget *) {
        // Two plain saves and one Save As in a single session. saves grows at the end of each
        // pass, so the titles are Pass 0, Pass 1 and Pass 2 and show which pass last reached the
        // component.
        for (bool saveAs : {false, false, true}) {
            r->Title = QStringLiteral("Pass %1").arg(saves.size());
            // Cleared before the hook so that Modified afterwards speaks for this call alone:
            // passes 0 and 1 write and set it, while pass 2 still finds Pass 1 stored and must
            // leave it off.
            designed->bench->doc().SetModified(false);
            Save s{saveAs, false, r->Filename, {}};
            d->OnSaveReport(r, s.name, saveAs, s.saved);
            s.stored = titleOf(designed->reportForm());
            EXPECT_EQ(designed->bench->doc().Modified(), s.stored == r->Title);
            saves.append(s);
        }
        return true;
    };
    // "invoice" is Invoice in other letters: refused, and the user gives up; then Summary. Save As
    // offers Sales, which is taken.
    answers = {QStringLiteral("invoice"), QStringLiteral("Summary"), QStringLiteral("Sales")};
    designed->dataRow()->Edit();

    ASSERT_EQ(saves.size(), 3);
    // The first Save wrote the template, then asked for a name and was cancelled.
    EXPECT_FALSE(saves[0].saved);
    EXPECT_EQ(saves[0].stored, QStringLiteral("Pass 0"));
    EXPECT_TRUE(saves[1].saved);
    EXPECT_EQ(saves[1].name, QStringLiteral("Summary"));
    EXPECT_EQ(saves[1].stored, QStringLiteral("Pass 1"));
    // Save As cancelled writes nothing.
    EXPECT_FALSE(saves[2].saved);
    EXPECT_EQ(saves[2].stored, QStringLiteral("Pass 1"));
    EXPECT_EQ(shown, QStringList({"save Test.Form1", "save Test.Form1", "save Test.Form1"}));
    EXPECT_EQ(designed->bench->promptTexts(), QStringList({"Report with the same name already exists!",
                                                 "Report with the same name already exists!"}));
    // The callback does not assign Filename itself, so the name shown here came through the hook.
    EXPECT_EQ(designed->dataRow()->GetValue(), QStringLiteral("Summary"));
    // OK stores the report as it stands when the designer closes, so the title set before the
    // cancelled Save As is kept although that pass wrote nothing.
    EXPECT_EQ(titleOf(designed->reportForm()), QStringLiteral("Pass 2"));
}

TEST_F(ReportDesignerHooks, ANamedReportSavesWithoutAskingAndLoadingPicksAListedReport)
{
    QString loaded;
    bool opened = false, saved = false;
    TReportDesignSession::Design = [&](TfrReport *r, TfrDesigner *d, QWidget *) {
        r->Title = QStringLiteral("Named");
        QString name = r->Filename;
        d->OnSaveReport(r, name, false, saved);
        EXPECT_EQ(name, QStringLiteral("Sales"));
        d->OnLoadReport(r, loaded, opened);
        return false;
    };
    designed->bench->doc().SetProperty({designed->report}, QStringLiteral("Data"), FormValue::stringValue(QStringLiteral("Sales")));
    // One answer for one showing. Had the save asked for a name, it would have used this up and
    // shown would hold two entries.
    answers = {QStringLiteral("Invoice")};
    designed->dataRow()->Edit();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(opened);
    EXPECT_EQ(loaded, QStringLiteral("Invoice"));
    EXPECT_EQ(shown, QStringList{"open Test.Form1"}); // the save asked nothing
    EXPECT_EQ(dialog->lbReports->count(), 2);           // Test.Form2's report is not offered
    // The designer was cancelled: the save it made is undone.
    EXPECT_EQ(designed->reportForm(), QByteArray());
    EXPECT_EQ(designed->dataRow()->GetValue(), QStringLiteral("Sales"));

    // Open mode takes nothing that is not listed.
    answers = {QStringLiteral("Other")};
    loaded.clear();
    // opened is still true from the session above, so finding it false shows that the hook itself
    // wrote the refusal.
    hooks->LoadReport(nullptr, loaded, opened);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(loaded.isEmpty());
}

} // namespace
} // namespace reportdesigntest
