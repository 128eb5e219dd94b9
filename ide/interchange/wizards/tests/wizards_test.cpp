// The export and import wizards stepped through by their buttons: the sample project carried to
// an empty namespace as a binary file and as an XML document, with pre/post actions; the
// open-project dialog; and the mistakes a user can make on the way.

#include "ide/interchange/wizards/tests/wizardtestsupport.h"

#include "core/errors.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/interchange/projectimport.h"
#include "ide/interchange/wizards/importprojectform.h"
#include "ide/interchange/wizards/openprojectform.h"
#include "ide/interchange/wizards/projectexportform.h"
#include "ide/interchange/wizards/shellservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>

using namespace wizardtest;

namespace {

template <class T>
T *child(QWidget *form, const char *name)
{
    T *found = form->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QStringList statusLines(QWidget *form)
{
    QStringList lines;
    auto *list = child<QListWidget>(form, "lbImportStatus");
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// The sample project with a picture, a routine, a global and the pre/post routine added.
struct SampleSource {
    SampleSource() : sc(ts::VersionProfile::V50, true), project(S("Demo"), false, sc.connection.get())
    {
        putPrePostRoutine(sc, "DEMOPP");
        sc.server->store().set("DemoData", {"1"}, ts::StoredValue{"one", false});
        project.LoadProject();
        project.AddImage(S("logo.png")).setBytes(QByteArray("\x89PNG fake", 9));
        project.AddRoutine(S("DEMOPP.MAC"));
        project.AddRoutine(S("KRVSAMPLE.INT"));
        project.AddGlobal(S("^DemoData"));
        project.PrePostRoutine = S("DEMOPP.MAC");
        project.SaveProject(true);
    }
    ServerClient sc;
    TKorvelProject project;
};

class ExportImportWizards : public WizardTest {
protected:
    // Runs the export wizard from the file page to the end with the given format.
    void exportWith(SampleSource &source, bool binary, const QStringList &expectedPages)
    {
        TServerClassCache classes(source.sc.connection.get());
        TProjectShellServices shell(source.sc.connection.get());
        TProjectExportForm form(source.sc.connection.get(), &settings, &classes, &shell, false);
        form.SetProject(&source.project);
        form.show();
        EXPECT_EQ(form.CurrentPageName(), S("Page1"));
        EXPECT_FALSE(form.btnBack()->isEnabled());
        // The side picture comes from the program's bitmap resources.
        const QLabel *picture = child<QLabel>(&form, "imgWizard");
        EXPECT_EQ(picture->pixmap().size(), QSize(164, 314));
        press(form.btnNext());
        ASSERT_EQ(form.CurrentPageName(), S("Page4"));
        // Entering the file page selects XML and proposes the folder joined with the name.
        EXPECT_TRUE(child<QRadioButton>(&form, "rbXML")->isChecked());
        EXPECT_EQ(child<QLineEdit>(&form, "edtFileName")->text(), dir.filePath(S("Demo.xml")));
        if (binary) {
            child<QRadioButton>(&form, "rbDPF")->click();
            EXPECT_EQ(child<QLineEdit>(&form, "edtFileName")->text(), dir.filePath(S("Demo.dpf")));
            EXPECT_FALSE(child<QCheckBox>(&form, "chWithoutData")->isEnabled());
        }
        QStringList pages;
        while (form.CurrentPageName() != S("Page5")) {
            press(form.btnNext());
            pages << form.CurrentPageName();
        }
        EXPECT_EQ(pages, expectedPages);
        const QString summary = child<QPlainTextEdit>(&form, "memoSummary")->toPlainText();
        EXPECT_TRUE(summary.startsWith(S("Project name: Demo\n\nClasses for export:\n\tSample.DemoAbout\n"))) << summary.toStdString();
        EXPECT_TRUE(summary.contains(S("Images for export:\n\tlogo.png\n")));
        press(form.btnNext());
        EXPECT_EQ(form.CurrentPageName(), S("Page6"));
        EXPECT_EQ(child<QLabel>(&form, "lblStatus")->text(), S("Project was exported successfully!"));
        EXPECT_EQ(form.btnCancel()->text(), S("Exit"));
        EXPECT_TRUE(form.btnCancel()->isEnabled());
        EXPECT_FALSE(form.btnNext()->isEnabled());
        if (!binary) {
            EXPECT_EQ(child<QPlainTextEdit>(&form, "moPrePostResults")->toPlainText(),
                      S("Runing pre-export method...\nw $$PreExport^DEMOPP(\"Demo\")\npre-export done\n\n"
                        "Runing post-export method...\nw $$PostExport^DEMOPP(\"Demo\")\n1"));
            EXPECT_EQ(global(source.sc, "PP", {"PreExport"}), "Demo");
            EXPECT_EQ(global(source.sc, "PP", {"PostExport"}), "Demo");
        }
        form.btnCancel()->click();
        EXPECT_FALSE(form.isVisible());
    }

    // Runs the import wizard over the file into the server; answers the status lines.
    QStringList importWith(ServerClient &target, TServerClassCache &classes, const QString &file,
                           const QStringList &expectedPages, bool compile)
    {
        TImportProjectForm form(target.connection.get(), &settings);
        form.BindEvents(&classes);
        form.edtFileName()->setText(file);
        form.show();
        press(form.btnNext());
        EXPECT_EQ(form.CurrentPageName(), S("Page2"));
        QStringList pages;
        while (form.CurrentPageName() != S("Page5")) {
            press(form.btnNext());
            pages << form.CurrentPageName();
            if (pages.size() > 10)
                break;
        }
        EXPECT_EQ(pages, expectedPages);
        EXPECT_EQ(child<QTreeWidget>(&form, "lstClasses")->topLevelItemCount(), 2);
        child<QCheckBox>(&form, "cbCompileProject")->setChecked(compile);
        press(form.btnNext());
        EXPECT_EQ(form.CurrentPageName(), S("Page6"));
        EXPECT_EQ(form.btnCancel()->text(), S("Exit"));
        EXPECT_FALSE(form.btnBack()->isEnabled());
        return statusLines(&form);
    }
};

TEST_F(ExportImportWizards, BinaryFileCarriesTheSampleProjectToAnEmptyNamespace)
{
    SampleSource source;
    ServerClient target;
    ScriptedUserPrompts *prompts = nullptr;
    {
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        prompts = scripted.get();
        ScopedUserPrompts scope(std::move(scripted));
        exportWith(source, true,
                   {S("Page2"), S("SelectRoutinesPage"), S("SelectGlobalsPage"), S("Page3"), S("Page5")});
        QFile file(dir.filePath(S("Demo.dpf")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith("KRVP"));

        TServerClassCache classes(target.connection.get());
        const QStringList log = importWith(target, classes, dir.filePath(S("Demo.dpf")),
                                           {S("Page3"), S("Page4"), S("Page5")}, true);
        EXPECT_TRUE(log.contains(S("Importing class 'Sample.DemoForm'...")));
        // The imported form classes compile on the target.
        EXPECT_TRUE(log.contains(S("Compiling class Sample.DemoForm"))) << log.join(S("|")).toStdString();
        EXPECT_FALSE(log.join(S("|")).contains(S("ERROR"))) << log.join(S("|")).toStdString();
        EXPECT_EQ(log.last(), S("Project was successfully imported!")) << log.join(S("|")).toStdString();
        // The classes went through the environment's handler: cached and stored.
        ASSERT_NE(classes.FindClass(S("Sample.DemoForm")), nullptr);
        EXPECT_EQ(target.connection->Eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"Sample.DemoAbout\")"), "1");
        EXPECT_EQ(prompts->records().size(), 0) << prompts->records().constFirst().text.toStdString();
    }
    TKorvelProject imported(S("Demo"), false, target.connection.get());
    imported.LoadProject();
    projecttest::expectSameProject(source.project, imported);
}

TEST_F(ExportImportWizards, XmlDocumentRunsThePrePostActionsOnBothSides)
{
    SampleSource source;
    ServerClient target;
    ScopedUserPrompts scope(std::make_unique<FailingPrompts>());
    exportWith(source, false, {S("Page2"), S("SelectRoutinesPage"), S("SelectGlobalsPage"), S("Page3"), S("Page5")});

    TServerClassCache classes(target.connection.get());
    const QStringList log = importWith(target, classes, dir.filePath(S("Demo.xml")),
                                       {S("Page3"), S("SelectRoutines"), S("SelectGlobals"), S("Page4"), S("Page5")}, false);
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.first(), S("Importing pre-post routine...")) << log.join(S("|")).toStdString();
    EXPECT_GT(log.indexOf(S("Compiling pre-post routine...")), 0);
    EXPECT_TRUE(log.contains(S("Process pre-post actions...")));
    const qsizetype pre = log.indexOf(S("Runing pre import procedure..."));
    ASSERT_GE(pre, 0) << log.join(S("|")).toStdString();
    EXPECT_EQ(log.mid(pre + 1, 2), QStringList({S("w $$PreImport^DEMOPP(\"Demo\")"), S("pre-import done")}));
    EXPECT_LT(pre, log.indexOf(S("Importing class 'Sample.DemoForm'...")));
    EXPECT_GT(log.indexOf(S("Runing post import procedure...")), log.indexOf(S("Importing class 'Sample.DemoForm'...")));
    EXPECT_EQ(log.last(), S("Project was successfully imported!")) << log.join(S("|")).toStdString();
    EXPECT_EQ(global(target, "PP", {"PreImport"}), "Demo");
    EXPECT_EQ(global(target, "PP", {"PostImport"}), "Demo");
    EXPECT_EQ(global(target, "DemoData", {"1"}), "one");
    EXPECT_EQ(classes.GlobalRefreshes, 1);
    EXPECT_GE(classes.RoutineRefreshes, 2);
    TKorvelProject imported(S("Demo"), false, target.connection.get());
    imported.LoadProject();
    projecttest::expectSameProject(source.project, imported);
}

TEST_F(ExportImportWizards, ExportWithoutDataSkipsTheItemPagesAndWritesOnlyPictures)
{
    SampleSource source;
    ScopedUserPrompts scope(std::make_unique<FailingPrompts>());
    TServerClassCache classes(source.sc.connection.get());
    TProjectShellServices shell(source.sc.connection.get());
    TProjectExportForm form(source.sc.connection.get(), &settings, &classes, &shell, false);
    form.SetProject(&source.project);
    form.show();
    press(form.btnNext());
    child<QCheckBox>(&form, "chWithoutData")->setChecked(true);
    press(form.btnNext());
    EXPECT_EQ(form.CurrentPageName(), S("Page5"));
    press(form.btnBack());
    EXPECT_EQ(form.CurrentPageName(), S("Page4"));
    press(form.btnNext());
    press(form.btnNext());
    EXPECT_EQ(child<QLabel>(&form, "lblStatus")->text(), S("Project was exported successfully!"));
    QFile file(dir.filePath(S("Demo.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    EXPECT_TRUE(xml.contains("<Image name=\"logo.png\"")) << xml.constData();
    EXPECT_FALSE(xml.contains("<Class "));
    EXPECT_FALSE(xml.contains("<Routine "));
}

// A file name without a known extension, an existing file the user keeps, and an export that
// fails on the server: none of them reports success or leaves a file behind.
TEST_F(ExportImportWizards, ExportMistakesAreReportedAndWriteNothing)
{
    SampleSource source;
    TServerClassCache classes(source.sc.connection.get());
    TProjectShellServices shell(source.sc.connection.get());
    auto scripted = std::make_unique<ScriptedUserPrompts>();
    ScriptedUserPrompts &prompts = *scripted;
    ScopedUserPrompts scope(std::move(scripted));

    TProjectExportForm form(source.sc.connection.get(), &settings, &classes, &shell, false);
    form.SetProject(&source.project);
    form.show();
    press(form.btnNext());
    auto *fileName = child<QLineEdit>(&form, "edtFileName");
    fileName->setText(path("Demo.txt"));
    prompts.answer(mrOk);
    press(form.btnNext());
    EXPECT_EQ(form.CurrentPageName(), S("Page4"));
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records().last().type, mtError);
    EXPECT_FALSE(QFile::exists(path("Demo.txt")));

    QFile existing(path("Keep.xml"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    fileName->setText(path("Keep.xml"));
    prompts.answer(mrNo);
    press(form.btnNext());
    EXPECT_EQ(form.CurrentPageName(), S("Page4"));
    EXPECT_EQ(prompts.records().last().text, S("File \"%1\" already exists.\r\nDo you want to replace it?").arg(path("Keep.xml")));

    // The project was never stored under this name, so the server's global export fails.
    source.project.Name = S("Ghost");
    child<QRadioButton>(&form, "rbDPF")->click();
    fileName->setText(path("Ghost.dpf"));
    while (form.CurrentPageName() != S("Page5"))
        press(form.btnNext());
    prompts.answer(mrOk);
    press(form.btnNext());
    EXPECT_EQ(child<QLabel>(&form, "lblStatus")->text(), S("The project was not exported."));
    EXPECT_EQ(prompts.records().last().text, S("Error while exporting class!"));
    EXPECT_FALSE(QFile::exists(path("Ghost.dpf")));
    EXPECT_EQ(form.btnCancel()->text(), S("Exit"));
    EXPECT_EQ(prompts.unscriptedPrompts(), 0);
}

TEST_F(ExportImportWizards, ImportFilePageRefusesWhatIsNotAProjectFile)
{
    ServerClient target;
    auto scripted = std::make_unique<ScriptedUserPrompts>();
    ScriptedUserPrompts &prompts = *scripted;
    ScopedUserPrompts scope(std::move(scripted));
    QFile text(path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello");
    text.close();
    QFile xml(path("other.xml"));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write("<?xml version=\"1.0\"?>\n<Other/>\n");
    xml.close();
    QFile dpf(path("empty.dpf"));
    ASSERT_TRUE(dpf.open(QIODevice::WriteOnly));
    dpf.write("KRVP");
    dpf.write(QByteArray("\x00\x04\x00\x00\x00" "Demo" "\x00\x00\x00\x00" "\x00\x00\x00\x00", 17));
    dpf.close();

    TImportProjectForm form(target.connection.get(), &settings);
    form.show();
    press(form.btnNext());
    const struct {
        QString file;
        QString message;
    } cases[] = {
        {QString(), S("You need define filename!")},
        {path("missing.xml"), S("File %1 does not exist.").arg(path("missing.xml"))},
        {path("notes.txt"), S("File %1 is not a project file: choose a .dpf or an .xml file.").arg(path("notes.txt"))},
        {path("other.xml"), S("Invalid project format.\r\nTag \"Export\" not found.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        form.edtFileName()->setText(c.file);
        prompts.answer(mrOk);
        form.btnNextClick(); // the button itself is disabled while the name is empty
        EXPECT_EQ(form.CurrentPageName(), S("Page2"));
        ASSERT_FALSE(prompts.records().isEmpty());
        EXPECT_EQ(prompts.records().last().text, c.message);
    }
    // A binary file with no class and no picture goes straight to the summary.
    form.edtFileName()->setText(path("empty.dpf"));
    press(form.btnNext());
    EXPECT_EQ(form.CurrentPageName(), S("Page5"));
    EXPECT_EQ(child<QPlainTextEdit>(&form, "memoSummary")->toPlainText(), S("Project name: Demo\n"));
    press(form.btnBack());
    EXPECT_EQ(form.CurrentPageName(), S("Page2"));
    EXPECT_EQ(prompts.unscriptedPrompts(), 0);
    EXPECT_FALSE(form.Import().Failed());
}

TEST_F(ExportImportWizards, OpenProjectDialogAnswersTheStoredName)
{
    ServerClient sc(ts::VersionProfile::V50, true);
    TKorvelProject other(S("Zeta \"q\""), false, sc.connection.get());
    other.SaveProject(true);
    TOpenProjectForm form(sc.connection.get());
    form.show();
    auto *list = child<QListWidget>(&form, "lstProjects");
    // Every stored project, in collation order.
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    EXPECT_TRUE(shown.contains(S("Demo")));
    ASSERT_EQ(shown.last(), S("Zeta \"q\""));
    QStringList sorted = shown;
    sorted.sort();
    EXPECT_EQ(shown, sorted);
    list->setCurrentRow(list->count() - 1);
    auto *edit = child<QComboBox>(&form, "edtProject");
    EXPECT_EQ(edit->currentText(), S("Zeta \"q\""));
    edit->setEditText(S("nothing"));
    child<QPushButton>(&form, "Button1")->click();
    EXPECT_TRUE(form.isVisible());
    edit->setEditText(S("demo"));
    child<QPushButton>(&form, "Button1")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.ProjectName, S("Demo"));
    EXPECT_EQ(edit->findText(S("Demo")), 0);
}

} // namespace
