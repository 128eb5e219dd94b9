// Script items installed into a fresh test server through the wizard's connection: the package's
// own items, the namespace map, include exports, paths that try to leave the folder, and the ways
// an item fails.

#include "installertestsupport.h"

#include "core/helpers.h"
#include "core/routinelines.h"
#include "core/tests/server/fixture.h"
#include "ide/classmodel/cacheclass.h"
#include "platform/installer/bootstrapexecutor.h"
#include "platform/installer/clock.h"
#include "testserver/system/dictionarymodel.h"
#include "tools/krvsrvinst/scriptitems.h"
#include "tools/krvsrvinst/wizardutils.h"
#include "tools/krvsrvinst/xmlwizard.h"

namespace scriptitems_test_p {

using namespace installertest;

namespace {

class ScriptItemsTest : public ::testing::Test {
protected:
    void start(ts::VersionProfile profile = ts::VersionProfile::V50)
    {
        folder = dir.filePath(QStringLiteral("package"));
        copyPackage(folder);
        ts::TestServerOptions options;
        options.profile = profile;
        options.loadFolders = {folder};
        server = std::make_unique<ts::TestServer>(options);
        connection = servertest::connectLocal(server->start());
        connection->OnTerminalOutput = [this](TMConnect *, const QByteArray &value) {
            if (!value.trimmed().isEmpty())
                compilerOutput += value;
        };
        utils = std::make_unique<TWizardUtils>(*connection, clock);
        utils->SetExecutors(executor.Factory());
        TScriptItemInstaller::Host host;
        host.LogProgress = [this](const QString &text, int line) {
            if (line >= 0 && line < log.size()) {
                log[line] += QLatin1Char('\t') + text;
                return line;
            }
            log.append(text);
            return int(log.size()) - 1;
        };
        host.Stopped = [this] { return stopped; };
        host.ChooseNamespace = [this](const QString &label, const QStringList &namespaces, bool *useForAll) {
            questions.append(label);
            offered = namespaces;
            *useForAll = true;
            return answer;
        };
        installer = std::make_unique<TScriptItemInstaller>(*connection, *utils, std::move(host), folder);
    }

    void TearDown() override
    {
        installer.reset();
        utils.reset();
        connection.reset();
        if (server)
            server->stop();
    }

    QByteArray eval(const QByteArray &expression) { return connection->Eval(expression); }
    int countSent(const QByteArray &fragment)
    {
        int n = 0;
        for (const QByteArray &m : server->protocol().transcript().received(connection->Job().toInt()))
            n += m.contains(fragment) ? 1 : 0;
        return n;
    }
    TFileItemInfo classItem(const QString &file, const QString &nameSpace, int compile)
    {
        TFileItemInfo item;
        item.Kind = fkClass;
        item.FileName = item.Cache5FileName = file;
        item.DisplayName = file;
        item.NameSpace = nameSpace;
        item.Compile = quint8(compile);
        return item;
    }
    TFileItemInfo routineItem(const QString &file, const QString &runPoint = QString())
    {
        TFileItemInfo item;
        item.Kind = fkRoutine;
        item.FileName = item.Cache5FileName = file;
        item.NameSpace = QStringLiteral("USER");
        item.RunPoint = runPoint;
        return item;
    }
    void writeClass(const QString &file, const QString &name, const QByteArray &body)
    {
        writeFile(QDir(folder).filePath(file), "class " + name.toLatin1() + "\n{\n\tsuper = %RegisteredObject;\n" + body + "}\n");
    }
    static QByteArray method(const QByteArray &name, const QByteArray &code)
    {
        return "\tmethod " + name + "()\n\t{\n\t\tclassmethod;\n\t\tcode = \n\t\t{\n\t\t\t: " + code + "\n\t\t}\n\n\t}\n";
    }

    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<ts::TestServer> server;
    std::unique_ptr<TMConnect> connection;
    FakeClock clock;
    FakeBootstrapExecutor executor;
    std::unique_ptr<TWizardUtils> utils;
    std::unique_ptr<TScriptItemInstaller> installer;
    QStringList log;
    QStringList questions;
    QStringList offered;
    QString answer = QStringLiteral("USER");
    QByteArray compilerOutput;
    bool stopped = false;
};

} // namespace

TEST_F(ScriptItemsTest, PackageItemsInstallIntoAFreshServerAndCompile)
{
    start();
    TXMLWizard script;
    script.Load(QDir(folder).filePath(QStringLiteral("install.xml")));
    executor.AnswerP0(kVersion5); // the routine item asks for the version
    ASSERT_TRUE(installer->InstallScriptItems(script.Items)) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log, (QStringList{QStringLiteral("Importing KRVInstall include routine...\tDone."),
                                QStringLiteral("Importing Korvel.InstallCheck class...\tDone."),
                                QStringLiteral("Importing KRVInstallDemo routine...\tDone."),
                                QStringLiteral("Running routine: d ^KRVInstallDemo...\tDone."),
                                QStringLiteral("Done.")}));
    // One question for the first item; the answer is kept for the others.
    EXPECT_EQ(questions, QStringList{QStringLiteral("Choose namespace for KRVInstall include")});
    EXPECT_EQ(offered, (QStringList{QStringLiteral("%SYS"), QStringLiteral("SAMPLES"), QStringLiteral("USER")}));
    EXPECT_EQ(installer->RememberedNamespace, QStringLiteral("USER"));

    // The include routine, readable as any routine.
    QStringList lines;
    EXPECT_EQ(LoadRoutineLines(connection.get(), QStringLiteral("KRVInstall.INC"), lines), 2);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("#define KRVInstallProduct \"Korvel\""), QStringLiteral("#define KRVInstallVersion 1")}));
    EXPECT_EQ(eval("^rINC(\"KRVInstall\",0)"), "67200,43200");
    EXPECT_EQ(eval("^rINC(\"KRVInstall\",0,\"SIZE\")"), QByteArray::number(lines.join(QString()).size()));
    // The class compiled with the include's macro, and it runs.
    EXPECT_TRUE(compilerOutput.contains("Compilation finished successfully.")) << compilerOutput.constData();
    EXPECT_EQ(countSent("CompileList^%apiOBJ(\"Korvel.InstallCheck\",\"u\",.MArCompileResult)"), 1);
    EXPECT_EQ(eval("##class(Korvel.InstallCheck).Hello(\"Ada\")"), "Hello, Ada, from Korvel");
    EXPECT_EQ(eval("$d(^ZQRVXDInstallWizardTMP)"), "0") << "the hand-over global is gone";
    // The routine was loaded by the server and its run point ran.
    EXPECT_EQ(eval("$d(^rOBJ(\"KRVInstallDemo\"))"), "1");
    EXPECT_NE(eval("$g(^KRVInstall(\"Installed\"))"), "");
    EXPECT_FALSE(clock.Waits().contains(800)) << "the compile result is not read after a delay";

    // The fix-ups before the save.
    TCacheClass saved;
    saved.Connection = connection.get();
    saved.SetClassName(QStringLiteral("Korvel.InstallCheck"));
    saved.LoadClassFromServer();
    ASSERT_EQ(saved.Properties.Count(), 1);
    EXPECT_EQ(saved.Properties[0]->InitialExpression, QStringLiteral("\"\""));
}

TEST_F(ScriptItemsTest, OlderServerLoadsTheRoutineSaveFiles)
{
    start(ts::VersionProfile::V41);
    TXMLWizard script;
    script.Load(QDir(folder).filePath(QStringLiteral("install.xml")));
    EXPECT_TRUE(installer->ItemPath(script.Items.at(2)).endsWith(QStringLiteral("/routines/KRVInstallDemo.rsa")));
    executor.AnswerP0(kVersion4);
    ASSERT_TRUE(installer->InstallScriptItems(script.Items)) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(countSent("$$rload^%Wr("), 1);
    EXPECT_EQ(countSent("$System.OBJ.Load"), 0);
    EXPECT_NE(eval("$g(^KRVInstall(\"Installed\"))"), "");
    EXPECT_EQ(eval("##class(Korvel.InstallCheck).Hello(\"Bo\")"), "Hello, Bo, from Korvel");
}

TEST_F(ScriptItemsTest, ClassesAreCompiledOncePerNamespaceAsTheItemsAsk)
{
    start();
    writeClass(QStringLiteral("a.cdl"), QStringLiteral("T.A"), method("V", "Quit 1"));
    writeClass(QStringLiteral("b.cdl"), QStringLiteral("T.B"), method("V", "Quit 2"));
    writeClass(QStringLiteral("c.cdl"), QStringLiteral("T.C"), method("V", "Quit 3"));
    writeClass(QStringLiteral("d.cdl"), QStringLiteral("T.D"), method("V", "Quit 4"));
    installer->RememberedNamespace = QStringLiteral("USER");
    const QList<TFileItemInfo> items{classItem(QStringLiteral("a.cdl"), QStringLiteral("user"), 1),
                                     classItem(QStringLiteral("b.cdl"), QString(), 1),
                                     classItem(QStringLiteral("c.cdl"), QStringLiteral("USER"), 0),
                                     classItem(QStringLiteral("d.cdl"), QStringLiteral("SAMPLES"), 0)};
    ASSERT_TRUE(installer->InstallScriptItems(items)) << log.join(QLatin1Char('\n')).toStdString() << compilerOutput.constData();
    EXPECT_TRUE(questions.isEmpty()) << "a remembered namespace asks nothing";
    ASSERT_EQ(installer->NamespaceMap.size(), 1);
    EXPECT_EQ(installer->NamespaceMap.at(0).first, QStringLiteral("USER"));
    EXPECT_EQ(installer->NamespaceMap.at(0).second, (QStringList{QStringLiteral("T.A"), QStringLiteral("T.B")}));
    EXPECT_EQ(countSent("CompileList^%apiOBJ("), 1);
    EXPECT_EQ(countSent("CompileList^%apiOBJ(\"T.A,T.B\""), 1);
    // Every class is saved all the same, each into its namespace.
    EXPECT_EQ(eval("##class(T.C).V()"), "3");
    EXPECT_EQ(eval("($d(^|\"SAMPLES\"|oddDEF(\"T.D\"))>0)_$d(^oddDEF(\"T.D\"))_$d(^|\"SAMPLES\"|oddDEF(\"T.C\"))"), "100");
    EXPECT_EQ(connection->NameSpace(), QStringLiteral("USER")) << "the connection stays where it compiled last";
}

TEST_F(ScriptItemsTest, CompileErrorsFailTheRun)
{
    start();
    writeClass(QStringLiteral("bad.cdl"), QStringLiteral("T.Bad"), method("V", "Quit (1"));
    EXPECT_FALSE(installer->InstallScriptItems({classItem(QStringLiteral("bad.cdl"), QStringLiteral("USER"), 1)}));
    EXPECT_EQ(log.last(), QStringLiteral("Cache' Compiler Errors!"));
    EXPECT_TRUE(compilerOutput.contains("ERROR")) << compilerOutput.constData();
}

TEST_F(ScriptItemsTest, FailedSaveKeepsTheClassThatWasThere)
{
    start();
    writeClass(QStringLiteral("a.cdl"), QStringLiteral("T.A"), method("V", "Quit 1"));
    ASSERT_TRUE(installer->InstallScriptItems({classItem(QStringLiteral("a.cdl"), QStringLiteral("USER"), 0)}));
    writeClass(QStringLiteral("a.cdl"), QStringLiteral("T.A"), method("V", "Quit 2") + method("W", "Quit 3"));
    ts::dictstore::injectSaveFailure(server->store(), "T.A", "the disk is full");
    log.clear();
    EXPECT_FALSE(installer->InstallScriptItems({classItem(QStringLiteral("a.cdl"), QStringLiteral("USER"), 0)}));
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.first(), QStringLiteral("Importing a.cdl class...\tErrors during import CDL file."));
    EXPECT_TRUE(log.last().contains(QStringLiteral("the disk is full"))) << "the server's reason is shown";
    EXPECT_EQ(eval("##class(T.A).V()"), "1") << "the old class is whole";
    EXPECT_EQ(countSent("Delete^%apiOBJ"), 0);
}

TEST_F(ScriptItemsTest, IncludeExportsAreStoredFromTheLineAfterTheirHeader)
{
    start();
    struct Case {
        const char *name;
        QByteArray text;
        bool stored;
        QByteArray include;
        QList<QByteArray> lines;
        QByteArray stamp;
    };
    const Case cases[] = {
        {"header on the third line", "Korvel routines^INC^x\r\nSaved\r\nMYINC.INC^INC^67001,9\r\nline one\r\n\tline \"two\"\r\n\r\n\r\n",
         true, "MYINC", {"line one", "\tline \"two\""}, "67001,9"},
        {"header first", "HDR^INC^66000,5^x\nonly\n", true, "HDR", {"only"}, "66000,5"},
        {"no header", "Korvel routines^INC^x\r\nno stamp here\r\n", false, "", {}, ""},
        {"name that is no routine name", "x\"y.INC^INC^1,2\r\nk ^ALL\r\n", false, "", {}, ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString path = QDir(folder).filePath(QStringLiteral("inc%1.rsa").arg(++n));
        writeFile(path, c.text);
        EXPECT_EQ(installer->ImportIncludeFile(path), c.stored) << c.name;
        if (!c.stored)
            continue;
        const QByteArray node = "^rINC(\"" + c.include + "\",0";
        EXPECT_EQ(eval(node + ",0)"), QByteArray::number(c.lines.size())) << c.name;
        for (int i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(eval(node + "," + QByteArray::number(i + 1) + ")"), c.lines.at(i)) << c.name;
        EXPECT_EQ(eval(node + ")"), c.stamp) << c.name;
    }
    EXPECT_EQ(eval("$d(^ALL)"), "0");
    EXPECT_TRUE(TScriptItemInstaller::IsIncludeFile(QDir(folder).filePath(QStringLiteral("routines/KRVInstall.inc.rsa"))));
    EXPECT_FALSE(TScriptItemInstaller::IsIncludeFile(QDir(folder).filePath(QStringLiteral("routines/KRVInstallDemo.rsa"))));
    writeFile(QDir(folder).filePath(QStringLiteral("wide.rsa")), QByteArray("x^INC^\0\0", 8));
    EXPECT_FALSE(TScriptItemInstaller::IsIncludeFile(QDir(folder).filePath(QStringLiteral("wide.rsa"))));
}

TEST_F(ScriptItemsTest, ItemPathsStayInsideTheProgramsFolder)
{
    start();
    writeFile(QDir(folder).filePath(QStringLiteral("sub/ok.cdl")), "class T.Ok { }");
    QTemporaryDir outside;
    writeFile(QDir(outside.path()).filePath(QStringLiteral("secret.cdl")), "class T.Secret { }");
    ASSERT_TRUE(QFile::link(outside.path(), QDir(folder).filePath(QStringLiteral("escape"))));
    struct Case {
        const char *relative;
        const char *file;
        bool allowed;
    };
    const Case cases[] = {
        {"sub", "ok.cdl", true},       {"sub\\", "ok.cdl", true},     {"", "sub/ok.cdl", true},
        {"sub/../sub", "ok.cdl", true}, {"..", "secret.cdl", false},   {"sub/../..", "x", false},
        {"/etc", "passwd", false},     {"C:\\Windows", "x", false},   {"", "../secret.cdl", false},
        {"escape", "secret.cdl", false}, {"sub", "", false},
    };
    for (const Case &c : cases) {
        TFileItemInfo item = classItem(QString::fromLatin1(c.file), QStringLiteral("USER"), 0);
        item.RelativePath = QString::fromLatin1(c.relative);
        QString refusal;
        const QString path = installer->ItemPath(item, &refusal);
        EXPECT_EQ(!path.isEmpty(), c.allowed) << c.relative << " " << c.file;
        EXPECT_EQ(refusal.isEmpty(), c.allowed) << c.relative << " " << c.file;
        if (c.allowed) {
            EXPECT_EQ(path, QDir(folder).filePath(QStringLiteral("sub/ok.cdl")));
        }
    }
    TFileItemInfo item = classItem(QStringLiteral("secret.cdl"), QStringLiteral("USER"), 1);
    item.RelativePath = QStringLiteral("escape");
    EXPECT_FALSE(installer->InstallScriptItems({item}));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("Error: File "))) << log.first().toStdString();
    EXPECT_EQ(eval("$d(^KRVClassDef(\"T.Secret\"))"), "0");

    connection->SetActive(false);
    EXPECT_TRUE(installer->ItemPath(classItem(QStringLiteral("sub/ok.cdl"), QString(), 0)).isEmpty())
        << "no path while the connection is closed";
}

TEST_F(ScriptItemsTest, RoutineItemsFailWhenTheLoadOrTheirRunPointFails)
{
    start();
    writeFile(QDir(folder).filePath(QStringLiteral("junk.xml")), "<Export><Routine name=\"X\" type=\"INT\">");
    executor.AnswerP0(kVersion5);
    EXPECT_FALSE(installer->InstallScriptItems({routineItem(QStringLiteral("junk.xml"), QStringLiteral("d ^X"))}));
    EXPECT_EQ(log, QStringList{QStringLiteral("Importing junk.xml routine...\tError.")}) << "no run point after a failed load";

    log.clear();
    executor.AnswerP0(kVersion5);
    EXPECT_FALSE(installer->InstallScriptItems(
        {routineItem(QStringLiteral("routines/KRVInstallDemo.xml"), QStringLiteral("d ^NoSuchRoutine"))}));
    EXPECT_EQ(log, (QStringList{QStringLiteral("Importing routines/KRVInstallDemo.xml routine...\tDone."),
                                QStringLiteral("Running routine: d ^NoSuchRoutine...\tError.")}));

    log.clear();
    executor.AnswerP0(kVersion5);
    EXPECT_TRUE(installer->InstallScriptItems({routineItem(QStringLiteral("routines/KRVInstallDemo.xml"), QStringLiteral("  "))}));
    EXPECT_EQ(log, QStringList{QStringLiteral("Importing routines/KRVInstallDemo.xml routine...\tDone.")}) << "a blank run point runs nothing";
    EXPECT_EQ(eval("$d(^KRVInstall)"), "0");

    log.clear();
    EXPECT_FALSE(installer->InstallScriptItems({routineItem(QStringLiteral("absent.xml"))}));
    EXPECT_EQ(log, QStringList{QStringLiteral("Error: File %1 is absent.").arg(QDir(folder).filePath(QStringLiteral("absent.xml")))});
}

TEST_F(ScriptItemsTest, ConnectionThatDiedIsOpenedAgainBeforeACommand)
{
    start();
    executor.Default.P0 = "500001:%ZQRVXD"; // every job scan finds the dispatcher running
    const int job = connection->Job().toInt();
    server->protocol().dropNow(job);
    ASSERT_TRUE(server->protocol().waitForJobEnd(job, std::chrono::milliseconds(5000)));
    QString message;
    EXPECT_TRUE(utils->ExecuteViaConnection("s ^KRVAgain=1", false, &message));
    EXPECT_EQ(message, QStringLiteral("Done."));
    EXPECT_NE(connection->Job().toInt(), job);
    EXPECT_EQ(eval("^KRVAgain"), "1");
    EXPECT_FALSE(executor.Commands().contains(kRun)) << "a running dispatcher is not started again";

    EXPECT_FALSE(utils->EvaluateViaConnection("1/0", [](const QByteArray &) { return true; }, &message));
    EXPECT_EQ(message, QStringLiteral("Error."));
}

TEST_F(ScriptItemsTest, StoppedRunInstallsNothingMore)
{
    start();
    writeClass(QStringLiteral("b.cdl"), QStringLiteral("T.B"), method("V", "Quit 2"));
    stopped = true;
    EXPECT_FALSE(installer->InstallScriptItems({classItem(QStringLiteral("b.cdl"), QStringLiteral("USER"), 1)}));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(countSent("CompileList"), 0);
    EXPECT_EQ(eval("$d(^KRVClassDef(\"T.B\"))"), "0");
}

} // namespace scriptitems_test_p
