// The import engine run unattended (no prompt may appear), the pre/post routine checks, and the
// compile options dialog's round trip through the settings.

#include "ide/interchange/wizards/tests/wizardtestsupport.h"

#include "core/errors.h"
#include "ide/interchange/prepostaction.h"
#include "ide/interchange/projectimport.h"
#include "ide/interchange/projectxml.h"
#include "ide/interchange/wizards/compileoptionsform.h"
#include "ide/interchange/wizards/shellservices.h"
#include "ide/interchange/xmldocument.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>

using namespace wizardtest;

namespace {

class ImportEngine : public WizardTest {
protected:
    void writeDpf(ServerClient &source, const QString &projectName, const QStringList &classLines, const QString &fileName)
    {
        TServerClassCache classes(source.connection.get());
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ExportProjectDpf(&file, source.connection.get(), projectName, {}, classLines, &classes);
    }
};

// krvimp's sequence: load, collect, import, compile, with a log file and no prompt at all, even
// where the import overwrites a project that exists and the CDL parser has warnings.
TEST_F(ImportEngine, UnattendedImportAndCompileNeverPrompts)
{
    ServerClient source(ts::VersionProfile::V50, true);
    ServerClient target;
    ScopedUserPrompts scope(std::make_unique<FailingPrompts>());
    writeDpf(source, S("Demo"), {S("Sample.Address=Address")}, path("Demo.dpf"));

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TProjectImport engine(target.connection.get());
        engine.FileName = path("Demo.dpf");
        engine.Silent = true;
        engine.LogFileName = path("import.log");
        engine.CompileOptions = S("ck");
        ASSERT_TRUE(engine.LoadProjectFile());
        engine.CollectSelected();
        EXPECT_EQ(engine.Selected(ilClasses), QStringList({S("Sample.Address")}));
        engine.ImportSelected();
        engine.CompileImported();
        EXPECT_FALSE(engine.Failed()) << engine.Log().join(S("|")).toStdString();
        EXPECT_TRUE(engine.Log().contains(S("Compiling class Sample.Address")));
    }
    const QStringList logged = readLines(path("import.log"));
    EXPECT_EQ(logged.count(S("Importing class 'Sample.Address'...")), 2);
    EXPECT_EQ(logged.count(S("Compiling project...")), 2);

    // The XML path asks whether to overwrite the stored project; unattended, that is answered
    // and logged, not shown.
    TKorvelProject demo(S("Demo"), false, source.connection.get());
    demo.LoadProject();
    writeProjectXml(source.connection.get(), demo, path("Demo.xml"));
    TProjectImport engine(target.connection.get());
    engine.FileName = path("Demo.xml");
    engine.Silent = true;
    ASSERT_TRUE(engine.LoadProjectFile());
    engine.CollectSelected();
    EXPECT_TRUE(engine.RunImport(false)) << engine.Log().join(S("|")).toStdString();
    EXPECT_EQ(engine.Log().last(), S("Project was successfully imported!"));
}

// A routine that does not compile fails the import and says which; the classes still compile.
TEST_F(ImportEngine, AFailedRoutineCompileFailsTheImport)
{
    ServerClient source(ts::VersionProfile::V50, true);
    ServerClient target;
    ScopedUserPrompts scope(std::make_unique<FailingPrompts>());
    putRoutine(source, "rMAC", "BAD", {"BAD ; broken", " s x=(1", " q"});
    putRoutine(source, "rMAC", "GOOD", {"GOOD ; fine", " q"});
    TKorvelProject demo(S("Demo"), false, source.connection.get());
    demo.LoadProject();
    demo.AddRoutine(S("BAD.MAC"));
    demo.AddRoutine(S("GOOD.MAC"));
    writeProjectXml(source.connection.get(), demo, path("Demo.xml"));

    TProjectImport engine(target.connection.get());
    engine.FileName = path("Demo.xml");
    engine.Silent = true;
    engine.LogFileName = path("import.log");
    ASSERT_TRUE(engine.LoadProjectFile());
    engine.CollectSelected();
    EXPECT_FALSE(engine.RunImport(true));
    EXPECT_TRUE(engine.Failed());
    const QStringList log = engine.Log();
    EXPECT_TRUE(log.contains(S("Error while compiling routine 'BAD.MAC'!"))) << log.join(S("|")).toStdString();
    EXPECT_FALSE(log.contains(S("Error while compiling routine 'GOOD.MAC'!")));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString &l) { return l.contains(S("BAD.MAC(2)")); }));
    EXPECT_EQ(log.last(), S("Project imported failed!"));
    EXPECT_EQ(readLines(path("import.log")).last(), S("Project imported failed!"));
    EXPECT_EQ(target.connection->Eval("$d(^rOBJ(\"GOOD\"))"), "1");
}

// A pre/post routine that does not compile: unattended the import stops without asking;
// interactively, No stops it too. Either way nothing is imported and the result is a failure.
TEST_F(ImportEngine, APrePostRoutineThatDoesNotCompileStopsTheImport)
{
    ServerClient source(ts::VersionProfile::V50, true);
    putRoutine(source, "rMAC", "PPBAD", {"PPBAD ; broken", "PreImport(p) s x=(1", " q 1"});
    TKorvelProject demo(S("Demo"), false, source.connection.get());
    demo.LoadProject();
    demo.AddRoutine(S("PPBAD.MAC"));
    demo.PrePostRoutine = S("PPBAD.MAC");
    writeProjectXml(source.connection.get(), demo, path("Demo.xml"));

    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent);
        ServerClient target;
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        ScriptedUserPrompts &prompts = *scripted;
        ScopedUserPrompts scope(std::move(scripted));
        if (!silent)
            prompts.answer(mrNo);
        TProjectImport engine(target.connection.get());
        engine.FileName = path("Demo.xml");
        engine.Silent = silent;
        ASSERT_TRUE(engine.LoadProjectFile());
        EXPECT_EQ(engine.PrePostRoutine(), S("PPBAD.MAC"));
        engine.CollectSelected();
        EXPECT_FALSE(engine.RunImport(true));
        EXPECT_TRUE(engine.Declined());
        EXPECT_EQ(prompts.records().size(), silent ? 0 : 1);
        EXPECT_EQ(engine.Log().last(), S("Project imported failed!"));
        EXPECT_FALSE(engine.Log().contains(S("Compiling project...")));
        EXPECT_FALSE(engine.Log().contains(S("Runing pre import procedure...")));
        EXPECT_EQ(target.connection->Eval("$d(^KRVProject(\"Demo\"))"), "0");
        EXPECT_EQ(target.connection->Eval("$d(^PP)"), "0");
    }
}

TEST_F(ImportEngine, LogFileAndStatusListTakeLinesAsWritten)
{
    TProjectImport engine(nullptr);
    engine.LogFileName = path("log.txt");
    QStringList shown;
    engine.OnLogLines = [&](const QStringList &lines) { shown << lines; };
    engine.AddLog(S("first"));
    engine.AddLog(QString());
    engine.AddLog(S("two\r\nlines"));
    EXPECT_EQ(shown, QStringList({S("first"), S("two"), S("lines")}));
    QFile file(path("log.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first\n\ntwo\r\nlines\n"));

    engine.Silent = true;
    engine.ReportError(S("went wrong"));
    EXPECT_TRUE(engine.Failed());
    engine.Silent = false;
    EXPECT_THROW(engine.ReportError(S("again")), EDravexUserError);
}

TEST(PrePostRoutineName, OnlyRoutineNamesReachTheServer)
{
    const struct {
        const char *name;
        bool valid;
    } cases[] = {{"ORDPP", true},    {"%ZPP", true},     {"My.Pkg.Routine", true}, {"A1", true},
                 {"", false},        {"1ABC", false},    {"A..B", false},          {"A.", false},
                 {"%%A", false},     {"A B", false},     {"A\")_$$X^Y(\"", false}, {"A^B", false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsValidRoutineName(S(c.name)), c.valid) << c.name;
    // A name that is not valid is never sent: no connection is needed to refuse it.
    const QStringList lines = RunPrePostCall(nullptr, S("PreImport"), S("Runing pre import procedure..."),
                                             S("X\")_$$Evil^Y(\".MAC"), S("P"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(S("Invalid pre-post routine name"))) << lines[1].toStdString();
}

TEST_F(WizardTest, CompileOptionsRoundTripThroughTheSetting)
{
    settings.Set(S("CompileOptions"), S("cuko2"));
    for (const bool ok : {false, true}) {
        TCompileOptionsForm form(&settings);
        form.show();
        EXPECT_TRUE(form.FlagBox(S("u"))->isChecked());
        EXPECT_TRUE(form.FlagBox(S("k"))->isChecked());
        EXPECT_TRUE(form.FlagBox(S("o2"))->isChecked());
        EXPECT_FALSE(form.FlagBox(S("o1"))->isChecked());
        EXPECT_FALSE(form.FlagBox(S("b"))->isChecked());
        form.FlagBox(S("u"))->setChecked(false);
        form.FlagBox(S("b"))->setChecked(true);
        form.findChild<QPushButton *>(ok ? S("Button1") : S("Button2"))->click();
        EXPECT_EQ(form.result(), ok ? QDialog::Accepted : QDialog::Rejected);
        // Cancel stores nothing; OK stores "c" and the ticked flags in table order.
        EXPECT_EQ(settings.Get(S("CompileOptions")).toString(), ok ? S("cbko2") : S("cuko2"));
    }
    TVRegistry reread;
    reread.setSettingsFile(settings.settingsFile());
    reread.setRootKey(settings.RootKey());
    reread.AddEntry(S("CompileOptions"), QString(), S("u"), etString);
    reread.Loaded();
    EXPECT_EQ(reread.Get(S("CompileOptions")).toString(), S("cbko2"));
}

TEST_F(WizardTest, CompileOptionsReadEveryStoredForm)
{
    struct Case {
        const char *stored;
        const char *ticked; // blank-separated letters
    };
    // The default without "c", the options dialog's form, every flag, and a setting changed by
    // hand from "abu" to "u".
    const Case cases[] = {{"u", "u"},
                          {"cu", "u"},
                          {"cabdefhklpqrsuvyo1o2o3", "a b d e f h k l p q r s u v y o1 o2 o3"},
                          {"abu", "a b u"},
                          {"u", "u"},
                          {"co3", "o3"},
                          {"", ""}};
    TCompileOptionsForm form(&settings);
    for (const Case &c : cases) {
        settings.Set(S("CompileOptions"), S(c.stored));
        form.FormShow();
        const QStringList ticked = S(c.ticked).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &letters : TCompileOptionsForm::Flags())
            EXPECT_EQ(form.FlagBox(letters)->isChecked(), ticked.contains(letters)) << c.stored << " " << letters.toStdString();
        // What OK writes reads back as the same boxes.
        form.Button1Click();
        EXPECT_EQ(settings.Get(S("CompileOptions")).toString(), TCompileOptionsForm::FlagsText(ticked)) << c.stored;
    }
    EXPECT_EQ(TCompileOptionsForm::FlagsText(TCompileOptionsForm::Flags()), S("cabdefhklpqrsuvyo1o2o3"));
    EXPECT_EQ(form.findChild<QCheckBox *>(S("cby"))->accessibleName().left(20), S("Include classes that"));
}

} // namespace
