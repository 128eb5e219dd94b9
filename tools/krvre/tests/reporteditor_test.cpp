// The report editor against the in-process test server: the template and project lists (empty,
// dotted names), a project's images by kind through the two picture hooks and "Select image",
// opening a template in the designer and saving it back, "Save as" with its checks, names that
// look like server code, and the start-up with its connection values.

#include "tools/krvre/reditmainform.h"
#include "tools/krvre/reporteditor.h"
#include "tools/krvre/templatenames.h"

#include "core/mconnect.h"
#include "core/tests/server/fixture.h"
#include "core/tests/testapplication.h"
#include "ide/connection/connectvalues.h"
#include "platform/report/designereditors.h"
#include "platform/report/designerform.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/reportobjects.h"
#include "platform/report/reporttemplate.h"
#include "platform/report/selectimage.h"
#include "testserver/system/blobstore.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QtEndian>

namespace reporteditor_test_p {
namespace {

QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// A report whose title band says the greeting.
QByteArray templateDocument(const char *greeting)
{
    TfrReport report;
    TfrPage *page = report.Pages().first();
    auto *title = new TfrBand(page);
    title->SetName(S("Title"));
    title->BandType = TfrBand::btReportTitle;
    auto *memo = new TfrMemoView;
    memo->SetName(S("Greeting"));
    memo->Memo = QStringList{S(greeting)};
    title->AddView(memo);
    return ReportTemplate::save(report);
}

QStringList itemsOf(const QListWidget &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

QStringList itemsOf(const QComboBox &combo)
{
    QStringList out;
    for (int i = 0; i < combo.count(); ++i)
        out << combo.itemText(i);
    return out;
}

QStringList offeredFor(TForm11 &form, const char *kind)
{
    QStringList offered;
    form.ListProjectImages(S(kind), [&offered](const QString &name) { offered << name; });
    return offered;
}

// A server holding what a test seeds, a main window connected to it, and recorded prompts.
class ReportEditor : public servertest::ServerTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(haveWidgetApplication());
        ServerTest::SetUp();
        form = std::make_unique<TForm11>();
        servertest::openLocal(*form->CacheConnect, port);
        form->Design = [this](TfrReport *report, TfrDesigner *settings, QWidget *) {
            ++designed;
            return design ? design(report, settings) : true;
        };
    }
    void TearDown() override
    {
        form.reset();
        ServerTest::TearDown();
    }

    void prepareServer(ts::TestServer &testServer) override
    {
        for (const auto &[kind, bytes, compressed] : seeds)
            seededIds[kind] = int(ts::blob::createWith(testServer.store(), kind, bytes, compressed));
        for (const QByteArray &project : projects)
            testServer.store().set("KRVProject", {project}, ts::StoredValue{"x", false});
    }

    // Lists as showing the window does.
    void refresh()
    {
        const qsizetype before = prompts->records().size();
        form->RefreshBtnClick();
        ASSERT_EQ(prompts->records().size(), before) << prompts->records().last().text.toStdString();
    }
    void select(const QString &name)
    {
        const QList<QListWidgetItem *> found = form->NamesListBox->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        form->NamesListBox->setCurrentItem(found.first());
    }
    std::optional<ts::blob::Content> blob(int id) { return ts::blob::read(server->store(), id); }
    // The last BLOB id the server handed out.
    int lastBlobId() { return global("BLOB", {}).toInt(); }
    // The id filed under the kind "KRVReport.<name>"; 0 when none.
    int filedId(const QByteArray &name)
    {
        return server->store().order("BLOB", {"KRVReport." + name, ""}).toInt();
    }
    QStringList messages()
    {
        QStringList out;
        for (const PromptRecord &r : prompts->records())
            if (r.kind == PromptRecord::Message)
                out << r.text;
        return out;
    }

    struct Seed {
        QByteArray kind;
        QByteArray bytes;
        bool compressed = false;
    };
    QList<Seed> seeds;
    QList<QByteArray> projects;
    std::map<QByteArray, int> seededIds;
    std::unique_ptr<TForm11> form;
    std::function<bool(TfrReport *, TfrDesigner *)> design;
    int designed = 0;
};

TEST_F(ReportEditor, AnEmptyNamespaceOffersNothing)
{
    refresh();
    EXPECT_EQ(form->NamesListBox->count(), 0);
    EXPECT_EQ(form->Projects->count(), 0);
    EXPECT_EQ(form->Projects->currentIndex(), -1);
    EXPECT_TRUE(offeredFor(*form, "BMP").isEmpty());
    EXPECT_TRUE(offeredFor(*form, "ICO").isEmpty());
    TSelectImage chooser(form->FReport);
    EXPECT_EQ(chooser.ListBox1->count(), 0);
    EXPECT_EQ(chooser.GetSelectedImageName(), QString());
    QByteArray bytes("untouched");
    form->LoadProjectImage(bytes, S("logo.bmp"), S("BMP"));
    EXPECT_EQ(bytes, QByteArray("untouched"));
    // Edit and Save as with no line selected do nothing at all.
    const int before = lastBlobId();
    form->EditBtnClick();
    form->btnSaveAsClick();
    EXPECT_EQ(designed, 0);
    EXPECT_EQ(lastBlobId(), before);
    EXPECT_TRUE(prompts->records().isEmpty());
}

class ReportEditorListing : public ReportEditor {
protected:
    void prepareServer(ts::TestServer &testServer) override
    {
        const QByteArray stored = ReportTemplate::wrap(templateDocument("Hi"));
        // "Gamma" and "Gamma.v2" together: a walk that went on from the name cut at its first dot
        // would find "Gamma.v2" again and again.
        for (const char *kind : {"KRVReport.Gamma.v2", "KRVReport.Alpha", "KRVReport.Gamma", "KRVReport.Say \"hi\"",
                                 "KRVReportX.Other", "KRVReport", "Demo.logo.bmp", "krvreport.lower"})
            seeds.append({kind, stored});
        projects = {"Demo", "Archive"};
        ReportEditor::prepareServer(testServer);
    }
};

TEST_F(ReportEditorListing, ListsEveryTemplateOnceAndEveryProject)
{
    refresh();
    EXPECT_EQ(itemsOf(*form->NamesListBox), (QStringList{S("Alpha"), S("Gamma"), S("Gamma.v2"), S("Say \"hi\"")}));
    EXPECT_EQ(itemsOf(*form->Projects), (QStringList{S("Archive"), S("Demo")}));
    EXPECT_EQ(form->Projects->currentText(), S("Archive"));
    // Refresh reads the lists anew instead of adding to them.
    seeds.clear();
    ts::blob::createWith(server->store(), "KRVReport.Beta", "x", false);
    server->store().kill("KRVProject", {"Archive"});
    refresh();
    EXPECT_EQ(itemsOf(*form->NamesListBox),
              (QStringList{S("Alpha"), S("Beta"), S("Gamma"), S("Gamma.v2"), S("Say \"hi\"")}));
    EXPECT_EQ(itemsOf(*form->Projects), (QStringList{S("Demo")}));
    EXPECT_EQ(form->Projects->currentIndex(), 0);
}

TEST_F(ReportEditorListing, ShowingTheWindowListsAndADottedTemplateOpens)
{
    form->show();
    EXPECT_EQ(form->NamesListBox->count(), 4);
    EXPECT_EQ(form->windowTitle(), S("Dravex Report Editor"));
    select(S("Gamma.v2"));
    form->EditBtnClick();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(S("|")).toStdString();
    EXPECT_EQ(designed, 1);
    EXPECT_EQ(form->CurrentBlobId(), seededIds["KRVReport.Gamma.v2"]);
    EXPECT_EQ(form->FReport->Data, S("Gamma.v2"));
}

class ReportEditorImages : public ReportEditor {
protected:
    void prepareServer(ts::TestServer &testServer) override
    {
        seeds = {{"Demo.logo.bmp", "BM-logo-bytes", true},
                 {"Demo.app.ICO", "icon-bytes"},
                 {"Demo.photo.v2.jpg", "jpeg-bytes"},
                 {"DemoX.other.bmp", "not Demo's"},
                 {"Demo", "no image name"}};
        projects = {"Demo"};
        ReportEditor::prepareServer(testServer);
    }
};

TEST_F(ReportEditorImages, TheOnlyProjectIsChosenAndItsImagesComeByKind)
{
    refresh();
    ASSERT_EQ(form->Projects->currentText(), S("Demo"));
    struct Case {
        const char *kind;
        QStringList offered;
    } cases[] = {
        {"BMP", {S("logo.bmp"), S("photo.v2.jpg")}},
        {"ICO", {S("app.ICO")}},
        {"ico", {S("app.ICO")}},
        {"JPG", {S("logo.bmp"), S("photo.v2.jpg")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(offeredFor(*form, c.kind), c.offered) << c.kind;

    // "Select image" asks the report's hook for bitmaps.
    TSelectImage chooser(form->FReport);
    EXPECT_EQ(itemsOf(*chooser.ListBox1), (QStringList{S("logo.bmp"), S("photo.v2.jpg")}));
    chooser.ListBox1->setCurrentRow(0);
    const QString chosen = chooser.GetSelectedImageName();
    EXPECT_EQ(chosen, S("logo.bmp"));

    // The load hook replaces the bytes with the image's (inflated where the server compressed it).
    QByteArray bytes("old");
    form->FReport->OnImageLoad(bytes, chosen, S("BMP"));
    EXPECT_EQ(bytes, QByteArray("BM-logo-bytes"));
    form->LoadProjectImage(bytes, S("app.ICO"), S("ICO"));
    EXPECT_EQ(bytes, QByteArray("icon-bytes"));
    // A name the project has no image of leaves the bytes as they were.
    form->LoadProjectImage(bytes, S("missing.bmp"), S("BMP"));
    EXPECT_EQ(bytes, QByteArray("icon-bytes"));
    EXPECT_TRUE(prompts->records().isEmpty());
}

class ReportEditorTemplates : public ReportEditor {
protected:
    void prepareServer(ts::TestServer &testServer) override
    {
        stored = ReportTemplate::wrap(templateDocument("Hello"), ReportTemplate::RuntimeVersion);
        seeds = {{"KRVReport.People", stored, true}, {"KRVReport.Orders", stored}, {"KRVReport.Broken", "not a template"}};
        ReportEditor::prepareServer(testServer);
    }
    static QString greetingOf(const QByteArray &storedBytes)
    {
        TfrReport report;
        ReportTemplate::load(report, ReportTemplate::unwrap(storedBytes));
        auto *memo = qobject_cast<TfrMemoView *>(report.FindObject(S("Greeting")));
        return memo ? memo->Memo.join(S("\n")) : S("(no memo)");
    }
    QByteArray stored;
};

TEST_F(ReportEditorTemplates, SavingFromTheDesignerWritesVersion24IntoTheSameBlob)
{
    refresh();
    const int id = seededIds["KRVReport.People"];
    int restrictions = -1;
    QString dataSeen;
    design = [&](TfrReport *report, TfrDesigner *settings) {
        restrictions = settings->Restrictions;
        dataSeen = report->Data;
        auto *memo = qobject_cast<TfrMemoView *>(report->FindObject(S("Greeting")));
        EXPECT_NE(memo, nullptr);
        if (memo)
            memo->Memo = QStringList{S("Changed")};
        QString reportName = S("ignored");
        bool saved = false;
        settings->OnSaveReport(report, reportName, true, saved);
        EXPECT_TRUE(saved);
        return true;
    };
    select(S("People"));
    // A double click edits as the Edit button does.
    Q_EMIT form->NamesListBox->itemDoubleClicked(form->NamesListBox->currentItem());
    ASSERT_EQ(designed, 1);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(S("|")).toStdString();
    EXPECT_EQ(dataSeen, S("People"));
    EXPECT_EQ(restrictions, TfrDesigner::frdrDontDeletePage | TfrDesigner::frdrDontCreatePage
                                | TfrDesigner::frdrDontCreateReport | TfrDesigner::frdrDontLoadReport
                                | TfrDesigner::frdrDontPreviewReport);

    EXPECT_EQ(form->CurrentBlobId(), id);
    EXPECT_EQ(filedId("People"), id);
    const auto content = blob(id);
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->kind, QByteArray("KRVReport.People"));
    ASSERT_GE(content->bytes.size(), 8);
    EXPECT_EQ(qFromLittleEndian<qint32>(content->bytes.constData()), 24);
    EXPECT_EQ(greetingOf(content->bytes), S("Changed"));
    // The other templates are untouched.
    EXPECT_EQ(blob(seededIds["KRVReport.Orders"])->bytes, stored);
}

// The program's own designer window: its Save reaches the program's save hook, and the File
// commands the program does not offer are not there.
TEST_F(ReportEditorTemplates, TheDesignerWindowSavesThroughTheProgram)
{
    refresh();
    const int id = seededIds["KRVReport.People"];
    form->Design = DesignReport;
    bool sawWindow = false;
    DesignerDialogs::ExecHook = [&](QDialog &dialog) {
        auto *designer = qobject_cast<TfrDesignerForm *>(&dialog);
        if (!designer)
            return int(QDialog::Rejected);
        sawWindow = true;
        EXPECT_FALSE(designer->action(S("actNew"))->isEnabled());
        EXPECT_FALSE(designer->action(S("actOpen"))->isEnabled());
        EXPECT_FALSE(designer->action(S("actPreview"))->isEnabled());
        EXPECT_TRUE(designer->action(S("actSave"))->isEnabled());
        auto *memo = qobject_cast<TfrMemoView *>(designer->report()->FindObject(S("Greeting")));
        EXPECT_NE(memo, nullptr);
        if (memo)
            memo->Memo = QStringList{S("From the window")};
        designer->action(S("actSave"))->trigger();
        return int(QDialog::Accepted);
    };
    select(S("People"));
    form->EditBtnClick();
    DesignerDialogs::ExecHook = nullptr;
    ASSERT_TRUE(sawWindow);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(S("|")).toStdString();
    EXPECT_EQ(filedId("People"), id);
    const auto content = blob(id);
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(qFromLittleEndian<qint32>(content->bytes.constData()), 24);
    EXPECT_EQ(greetingOf(content->bytes), S("From the window"));
}

TEST_F(ReportEditorTemplates, TemplatesThatCannotBeOpenedAreReportedAndTheWindowGoesOn)
{
    refresh();
    struct Case {
        const char *name;
        std::function<void()> before;
        const char *message;
    } cases[] = {
        {"Broken", [] {}, nullptr},
        {"Orders", [this] { ts::blob::remove(server->store(), seededIds["KRVReport.Orders"]); },
         "'' is not a valid integer value"},
    };
    for (const Case &c : cases) {
        prompts->clearRecords();
        select(S(c.name));
        c.before();
        form->EditBtnClick();
        ASSERT_EQ(prompts->records().size(), 1) << c.name;
        EXPECT_EQ(prompts->records().first().type, mtError);
        if (c.message)
            EXPECT_EQ(prompts->records().first().text, S(c.message));
        else
            EXPECT_FALSE(prompts->records().first().text.isEmpty());
    }
    EXPECT_EQ(designed, 0);
    // People still opens afterwards, with what it holds.
    prompts->clearRecords();
    select(S("People"));
    form->EditBtnClick();
    EXPECT_EQ(designed, 1);
    EXPECT_TRUE(prompts->records().isEmpty());
}

TEST_F(ReportEditorTemplates, SaveAsRefusesNamesThatExistOnTheServerOrInTheList)
{
    refresh();
    // Stored by someone else after the list was read.
    ts::blob::createWith(server->store(), "KRVReport.Late", "x", false);
    const int before = lastBlobId();
    for (const char *name : {"Orders", "orders", "Late", "People"}) {
        prompts->clearRecords();
        select(S("People"));
        prompts->answerInput(S(name));
        prompts->answer(mrOk);
        form->btnSaveAsClick();
        ASSERT_EQ(prompts->records().size(), 2) << name;
        const PromptRecord &input = prompts->records().at(0);
        EXPECT_EQ(input.caption, S("Save report People as"));
        EXPECT_EQ(input.text, S("Enter new name:"));
        EXPECT_EQ(input.proposed, S("People"));
        const PromptRecord &error = prompts->records().at(1);
        EXPECT_EQ(error.text, QStringLiteral("Report %1 already exists.").arg(S(name)));
        EXPECT_EQ(error.type, mtError);
        EXPECT_EQ(error.buttons, TMsgDlgButtons(mbOK));
    }
    EXPECT_EQ(lastBlobId(), before);
    EXPECT_EQ(filedId("orders"), 0);
}

TEST_F(ReportEditorTemplates, SaveAsCopiesTheBytesIntoANewBlobShownAfterRefresh)
{
    refresh();
    select(S("Orders"));
    prompts->answerInput(S("Orders 2024"));
    form->btnSaveAsClick();
    EXPECT_EQ(prompts->unscriptedPrompts(), 0);
    const int copy = filedId("Orders 2024");
    ASSERT_GT(copy, 0);
    EXPECT_NE(copy, seededIds["KRVReport.Orders"]);
    EXPECT_EQ(blob(copy)->bytes, stored);
    EXPECT_EQ(blob(seededIds["KRVReport.Orders"])->bytes, stored);
    // The list is read again only on Refresh.
    EXPECT_TRUE(form->NamesListBox->findItems(S("Orders 2024"), Qt::MatchExactly).isEmpty());
    prompts->clearRecords();
    refresh();
    EXPECT_EQ(itemsOf(*form->NamesListBox),
              (QStringList{S("Broken"), S("Orders"), S("Orders 2024"), S("People")}));

    // A compressed source is copied as its content reads, and the copy opens as the source does.
    select(S("People"));
    prompts->answerInput(S("People copy"));
    form->btnSaveAsClick();
    const int peopleCopy = filedId("People copy");
    ASSERT_GT(peopleCopy, 0);
    EXPECT_FALSE(blob(peopleCopy)->compressed);
    EXPECT_EQ(blob(peopleCopy)->bytes, stored);

    // Cancelling the input box copies nothing.
    const int before = lastBlobId();
    prompts->cancelInput();
    form->btnSaveAsClick();
    EXPECT_EQ(lastBlobId(), before);
}

TEST_F(ReportEditorTemplates, NamesThatLookLikeServerCodeAreStoredAsTyped)
{
    refresh();
    const QString hostile = S("X\"),^KRVHACK=1,^BLOB(\"KRVReport.Y");
    select(S("Orders"));
    prompts->answerInput(hostile);
    form->btnSaveAsClick();
    EXPECT_EQ(prompts->unscriptedPrompts(), 0);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(S("|")).toStdString();
    EXPECT_FALSE(hasNode("KRVHACK", {}));
    EXPECT_EQ(filedId("Y"), 0);
    const int copy = filedId(hostile.toLatin1());
    ASSERT_GT(copy, 0);
    EXPECT_EQ(blob(copy)->bytes, stored);
    refresh();
    EXPECT_FALSE(form->NamesListBox->findItems(hostile, Qt::MatchExactly).isEmpty());
    // The name opens again through the same quoting.
    select(hostile);
    form->EditBtnClick();
    EXPECT_EQ(designed, 1);
    EXPECT_EQ(form->CurrentBlobId(), copy);

    // Names the server would not get back as typed are refused before anything is sent.
    const int before = lastBlobId();
    for (const QString &name : {QString(), S("Tab\there"), QStringLiteral("Report \u20ac")}) {
        prompts->clearRecords();
        select(S("Orders"));
        prompts->answerInput(name);
        form->btnSaveAsClick();
        ASSERT_EQ(messages().size(), 1) << name.toStdString();
        EXPECT_EQ(messages().first(), TemplateNameProblem(name));
        EXPECT_FALSE(TemplateNameProblem(name).isEmpty());
    }
    EXPECT_EQ(lastBlobId(), before);
}

// ---- Start-up ---------------------------------------------------------------------------------

TEST(ReportEditorValues, TheTimeOutIsInMinutesAndDefaultsToTheLongest)
{
    struct Case {
        const char *timeOut;
        int milliseconds;
    } cases[] = {{"", 6000000}, {"abc", 6000000}, {"5", 300000}, {" 7 ", 420000}, {"500", 6000000}, {"0", 6000000}};
    for (const Case &c : cases) {
        TForm11 form;
        ApplyReportEditorValues(*form.CacheConnect, TConnectValues{S("127.0.0.1"), S("h"), S("1972"), S("USER"),
                                                                   S(c.timeOut), S("me"), S("pw")});
        EXPECT_EQ(form.CacheConnect->TimeOut(), c.milliseconds) << c.timeOut;
        EXPECT_EQ(form.CacheConnect->ServerPort(), 1972);
        EXPECT_EQ(form.CacheConnect->NameSpace(), S("USER"));
        EXPECT_TRUE(form.CacheConnect->Authorization()->Active());
        EXPECT_EQ(form.CacheConnect->Authorization()->UserName(), S("me"));
    }
}

class ReportEditorStartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(haveWidgetApplication());
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        prompts = scripted.get();
        scope = std::make_unique<ScopedUserPrompts>(std::move(scripted));
        environment.SettingsFile = S("unused.ini");
        environment.AskConnection = [this](TConnectValues &values) {
            ++asked;
            if (!answer)
                return false;
            values = *answer;
            return true;
        };
        environment.RunWindow = [this](TForm11 &window) {
            ++windows;
            if (onWindow)
                onWindow(window);
        };
    }

    ScriptedUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scope;
    TReportEditorEnvironment environment;
    std::optional<TConnectValues> answer;
    std::function<void(TForm11 &)> onWindow;
    int asked = 0;
    int windows = 0;
};

TEST_F(ReportEditorStartUp, TheSampleNamespaceOpensWithItsTemplateAndProjects)
{
    servertest::ServerClient sample(ts::VersionProfile::V50, true);
    answer = TConnectValues{S("127.0.0.1"), S("localhost"), QString::number(sample.server->port()), S("USER"),
                            QString(), S("dev"), QString()};
    onWindow = [](TForm11 &window) {
        EXPECT_TRUE(window.CacheConnect->Active());
        EXPECT_EQ(window.CacheConnect->TimeOut(), 6000000);
        window.show();
        EXPECT_EQ(itemsOf(*window.NamesListBox), (QStringList{S("People")}));
        EXPECT_EQ(itemsOf(*window.Projects), (QStringList{S("ChartDemo"), S("Demo"), S("DemoClass")}));
        EXPECT_EQ(window.Projects->currentText(), S("ChartDemo"));
        window.Projects->setCurrentIndex(1);
        EXPECT_EQ(offeredFor(window, "ICO"), (QStringList{S("sample.ico")}));
        window.ExitBtn->click();
        EXPECT_FALSE(window.isVisible());
    };
    EXPECT_EQ(ReportEditorMain(environment), ReportEditorOk);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), S("Dravex Report Editor"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(prompts->records().isEmpty());
}

TEST_F(ReportEditorStartUp, CancelOrAFailedConnectionEndsWithoutAWindow)
{
    EXPECT_EQ(ReportEditorMain(environment), ReportEditorCancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(prompts->records().isEmpty());

    // A port nobody listens on: the connection's error is shown once and the dialog is not asked again.
    ts::TestServer gone{ts::TestServerOptions{}};
    const std::uint16_t closedPort = gone.start();
    gone.stop();
    answer = TConnectValues{S("127.0.0.1"), S("localhost"), QString::number(closedPort), S("USER"), S("1"), S("dev"),
                            QString()};
    asked = 0;
    EXPECT_EQ(ReportEditorMain(environment), ReportEditorFailed);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(windows, 0);
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(prompts->records().first().type, mtError);
}

} // namespace
} // namespace reporteditor_test_p
