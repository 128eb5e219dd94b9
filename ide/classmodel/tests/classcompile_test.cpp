// Compiling classes on the server in terminal mode: streamed messages, the result local, and
// the command's quoting, against the test server's sample classes.

#include "core/tests/server/fixture.h"
#include "ide/classmodel/classcompile.h"

#include <gtest/gtest.h>

namespace {

class ClassCompileTest : public servertest::ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        connection->OnTerminalOutput = [this](TMConnect *, const QByteArray &text) { output += text; };
    }
    void prepareServer(ts::TestServer &) override {}

    bool compile(const QString &classes, const QString &flags = QStringLiteral("ck"))
    {
        output.clear();
        return CompileClassList(*connection, classes, flags);
    }
    bool resultLocalGone() { return connection->Eval("$d(MArCompileResult)") == "0"; }

    // A stored class with one method, written into the dictionary's globals by server code.
    void storeClass(const QByteArray &name, const QByteArray &codeLine, const QByteArray &formalSpec = {})
    {
        const QByteArray quoted = QByteArray(codeLine).replace("\"", "\"\"");
        const QByteArray spec = QByteArray(formalSpec).replace("\"", "\"\"");
        connection->Execute("s c=##class(%Dictionary.ClassDefinition).%New(\"" + name + "\"),m=##class(%Dictionary.MethodDefinition).%New(\"" + name
                            + ":Run\"),m.Name=\"Run\",m.FormalSpec=\"" + spec + "\" d m.Implementation.WriteLine(\"" + quoted
                            + "\"),c.Methods.Insert(m) s st=c.%Save()");
        ASSERT_EQ(connection->Eval("st"), "1");
    }

    QByteArray output;
};

TEST_F(ClassCompileTest, GoodClassesCompileAndStreamTheirMessages)
{
    storeClass("Test.Good", " Set x=1 Quit x");
    storeClass("Test.Other", " Quit $piece(\"a,b\",\",\",2)");
    // Typed arguments, a by-reference one and a default that holds a comma.
    storeClass("Test.Typed", " Set out=a_b Quit c", "a:%String,&out:%String,b:%Integer=1,c:%String=\"x,y\"");
    EXPECT_TRUE(compile(QStringLiteral("Test.Good, Test.Other,Test.Typed")));
    EXPECT_TRUE(output.contains("Compiling class Test.Typed\r\n"));
    EXPECT_TRUE(output.contains("Compiling class Test.Good\r\n"));
    EXPECT_TRUE(output.contains("Compiling class Test.Other\r\n"));
    EXPECT_FALSE(output.contains("ERROR"));
    EXPECT_TRUE(resultLocalGone());
    EXPECT_TRUE(anySent("d CompileList^%apiOBJ(\"Test.Good, Test.Other,Test.Typed\",\"ck\",.MArCompileResult)"));
}

TEST_F(ClassCompileTest, FailuresAnswerFalse)
{
    storeClass("Test.Broken", " Set x=(1");
    storeClass("Test.BadSpec", " Quit 1", "a:%String=");
    struct Case {
        QString classes;
        QByteArray message;
    } cases[] = {
        {QStringLiteral("Test.Broken"), "ERROR: Test.Broken.Run(+1): <SYNTAX>"},
        {QStringLiteral("Test.BadSpec"), "ERROR: Test.BadSpec.Run: invalid formal spec 'a:%String='"},
        {QStringLiteral("No.Such"), "ERROR: Class 'No.Such' does not exist"},
        // Quotes in the list are doubled in the command and reach the server as one class name.
        {QStringLiteral("A\"B"), "ERROR: Class 'A\"B' does not exist"},
        {QString(), "ERROR: No classes to compile"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.classes.toStdString());
        EXPECT_FALSE(compile(c.classes));
        EXPECT_TRUE(output.contains(c.message)) << output.constData();
        EXPECT_TRUE(resultLocalGone());
    }
}

TEST(ClassCompileCommand, QuotesAreDoubled)
{
    EXPECT_EQ(CompileListCommand(QStringLiteral("A\"B,C"), QStringLiteral("c\"k")),
              QByteArray("d CompileList^%apiOBJ(\"A\"\"B,C\",\"c\"\"k\",.MArCompileResult)"));
    EXPECT_EQ(MArCompileResult(), QByteArray("MArCompileResult"));
}

} // namespace

// The sample namespace's classes, form classes with their event methods included, compile clean.
TEST(ClassCompileSample, EverySampleClassCompiles)
{
    servertest::ServerClient sample(ts::VersionProfile::V50, true);
    TMConnect &connection = *sample.connection;
    QByteArray output;
    connection.OnTerminalOutput = [&output](TMConnect *, const QByteArray &text) { output += text; };
    const QString classes = QStringLiteral("Sample.Address,Sample.Person,Sample.Everything,Sample.LegacyTable,"
                                           "Sample.CustomerForm,Sample.DemoForm,Sample.DemoAbout,Sample.BenchForm,"
                                           "Sample.ChartData,Sample.ChartDemoForm");
    EXPECT_TRUE(CompileClassList(connection, classes, QStringLiteral("ck"))) << output.constData();
    EXPECT_FALSE(output.contains("ERROR")) << output.constData();
}
