// Object code test and routine compile against the in-process test server, in both compile
// forms (terminal output from version 4 on, output and error arrays before).

#include "core/tests/server/fixture.h"
#include "ide/classmodel/cacheroutine.h"

#include <QStringList>

namespace {

class CacheRoutineTest : public servertest::ServerTest {
protected:
    void prepareServer(ts::TestServer &s) override { s.system().setProfile(profile); }

    // Stores a routine's source lines as the editors write them.
    void storeRoutine(const QByteArray &global, const QByteArray &name, const QList<QByteArray> &lines)
    {
        server->store().kill(global, {name});
        server->store().set(global, {name, "0", "0"}, ts::StoredValue{QByteArray::number(lines.size()), true});
        for (int i = 0; i < lines.size(); ++i)
            server->store().set(global, {name, "0", QByteArray::number(i + 1)}, ts::StoredValue{lines.at(i), false});
    }

    // The compile's terminal output as the connection reported it, one entry per event.
    void collectTerminal()
    {
        chunks.clear();
        connection->OnTerminalOutput = [this](TMConnect *, const QByteArray &value) { chunks.append(value); };
    }
    QByteArray terminalText() const { return chunks.join(); }

    ts::VersionProfile profile = ts::VersionProfile::V50;
    QList<QByteArray> chunks;
};

class CacheRoutineV3Test : public CacheRoutineTest {
protected:
    CacheRoutineV3Test() { profile = ts::VersionProfile::V3; }
};

const QList<QByteArray> kGoodSource = {
    "ABC ; a routine with a macro from an include file",
    " #include ABCINC",
    "Twice(x) q x*$$$Factor",
    " q",
};

const QList<QByteArray> kTwoErrors = {
    "ABC ; two broken lines",
    " s x=(1",
    " w \"fine\",!",
    " s y=$zzunknown(1)",
    " q",
};

} // namespace

TEST_F(CacheRoutineTest, ObjectCodeIsAskedByTheNameBeforeItsLastDot)
{
    server->store().set("rOBJ", {"ABC"}, ts::StoredValue{"66000,1", false});
    server->store().set("rOBJ", {"X.Y"}, ts::StoredValue{"66000,1", false});
    server->store().set("rOBJ", {"Sub"}, ts::StoredValue{"66000,1", false});
    server->store().set("rOBJ", {"Sub", "1"}, ts::StoredValue{"child", false});
    struct Case {
        QString name;
        QByteArray expression;
        bool exists;
    };
    const Case cases[] = {
        {QStringLiteral("ABC.MAC"), "$d(^rOBJ(\"ABC\"))", true},
        {QStringLiteral("ABC"), "$d(^rOBJ(\"ABC\"))", true},
        {QStringLiteral("X.Y.INT"), "$d(^rOBJ(\"X.Y\"))", true},
        {QStringLiteral("NONE.MAC"), "$d(^rOBJ(\"NONE\"))", false},
        // $d answers 11 for a node with children: only "1" counts.
        {QStringLiteral("Sub.MAC"), "$d(^rOBJ(\"Sub\"))", false},
        {QStringLiteral("Q\"T.MAC"), "$d(^rOBJ(\"Q\"\"T\"))", false},
    };
    for (const Case &c : cases) {
        transcript().clear();
        EXPECT_EQ(TCacheRoutine::ObjectCodeExists(connection.get(), c.name), c.exists) << c.name.toStdString();
        EXPECT_TRUE(anySent(c.expression)) << c.name.toStdString();
    }
}

TEST_F(CacheRoutineTest, CompileStreamsTheReportAndWritesObjectCode)
{
    storeRoutine("rINC", "ABCINC", {"#define Factor 2"});
    storeRoutine("rMAC", "ABC", kGoodSource);
    collectTerminal();
    QStringList errors;
    transcript().clear();

    EXPECT_TRUE(TCacheRoutine::Compile(connection.get(), QStringLiteral("ABC.MAC"), &errors));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(chunks.isEmpty());
    EXPECT_TRUE(terminalText().contains("Compiling routine ABC.MAC")) << terminalText().constData();
    EXPECT_FALSE(terminalText().contains("ERROR"));
    EXPECT_TRUE(anySent("s RtnObj=##class(%Routine).%New(\"ABC.MAC\")"));
    EXPECT_TRUE(anySent("s TmpRes=RtnObj.Compile()"));
    EXPECT_FALSE(anySent(".Compile(.output"));
    EXPECT_EQ(connection->Eval("$d(RtnObj)"), "0");

    EXPECT_TRUE(TCacheRoutine::ObjectCodeExists(connection.get(), QStringLiteral("ABC.MAC")));
    // The compiled code is what runs.
    EXPECT_EQ(connection->Eval("$$Twice^ABC(21)"), "42");
}

TEST_F(CacheRoutineTest, CompileErrorIsAFailureWithTheServersMessage)
{
    storeRoutine("rMAC", "ABC", kTwoErrors);
    server->store().set("rOBJ", {"ABC"}, ts::StoredValue{"66000,1", false});
    collectTerminal();
    QStringList errors;

    EXPECT_FALSE(TCacheRoutine::Compile(connection.get(), QStringLiteral("ABC.MAC"), &errors));
    // The report streamed with the errors and their line numbers...
    EXPECT_TRUE(terminalText().contains("ABC.MAC(2)")) << terminalText().constData();
    EXPECT_TRUE(terminalText().contains("ABC.MAC(4)")) << terminalText().constData();
    EXPECT_FALSE(terminalText().contains("ABC.MAC(3)"));
    // ...and the status's error texts reach the caller's list.
    ASSERT_EQ(errors.size(), 2) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(errors.at(0).contains(QLatin1String("ABC.MAC(2)")));
    EXPECT_TRUE(errors.at(0).contains(QLatin1String("<SYNTAX>")));
    EXPECT_TRUE(errors.at(1).contains(QLatin1String("ABC.MAC(4)")));
    // Object code of the broken source is gone.
    EXPECT_FALSE(TCacheRoutine::ObjectCodeExists(connection.get(), QStringLiteral("ABC.MAC")));

    // Without a list the answer is the same.
    EXPECT_FALSE(TCacheRoutine::Compile(connection.get(), QStringLiteral("ABC.MAC")));
}

TEST_F(CacheRoutineTest, RefusedRoutineObjectAndBrokenConnectionAnswerFalse)
{
    // No extension: the server makes no routine object.
    transcript().clear();
    EXPECT_FALSE(TCacheRoutine::Compile(connection.get(), QStringLiteral("ABC")));
    EXPECT_FALSE(anySent("Compile("));
    EXPECT_EQ(connection->Eval("$d(RtnObj)"), "0");

    // A routine the server does not have.
    QStringList errors;
    EXPECT_FALSE(TCacheRoutine::Compile(connection.get(), QStringLiteral("MISSING.INT"), &errors));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.at(0).contains(QLatin1String("does not exist")));

    // A name with a double quote reaches the server quote-doubled and is refused there, not
    // misparsed.
    transcript().clear();
    EXPECT_FALSE(TCacheRoutine::Compile(connection.get(), QStringLiteral("A\"B.MAC")));
    EXPECT_TRUE(anySent("%New(\"A\"\"B.MAC\")"));

    // Every exception becomes false.
    connection->SetActive(false);
    EXPECT_NO_THROW(EXPECT_FALSE(TCacheRoutine::Compile(connection.get(), QStringLiteral("ABC.MAC"))));
}

TEST_F(CacheRoutineV3Test, ErrorLinesAreReadFromTheErrorArrayInOrder)
{
    storeRoutine("ROUTINE", "ABC", kTwoErrors);
    collectTerminal();
    QStringList errors{QStringLiteral("kept")};
    transcript().clear();

    EXPECT_FALSE(TCacheRoutine::Compile(connection.get(), QStringLiteral("ABC.INT"), &errors));
    ASSERT_EQ(errors.size(), 3) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(errors.at(0), QLatin1String("kept"));
    EXPECT_TRUE(errors.at(1).startsWith(QLatin1String("ABC.INT(2)"))) << errors.at(1).toStdString();
    EXPECT_TRUE(errors.at(2).startsWith(QLatin1String("ABC.INT(4)"))) << errors.at(2).toStdString();
    EXPECT_TRUE(terminalText().isEmpty()) << "the old form reports through the arrays only";

    EXPECT_TRUE(anySent("s TmpRes=RtnObj.Compile(.output,.errmsgs)"));
    EXPECT_TRUE(anySent("$G(errmsgs(0),0)"));
    EXPECT_TRUE(anySent("$G(errmsgs(2),\"\")"));
    EXPECT_TRUE(anySent("d RtnObj.%Close()"));
    EXPECT_EQ(connection->Eval("$d(output)_$d(errmsgs)_$d(RtnObj)"), "000");

    // Without a list the count is still read, and the lines are not.
    transcript().clear();
    EXPECT_FALSE(TCacheRoutine::Compile(connection.get(), QStringLiteral("ABC.INT")));
    EXPECT_TRUE(anySent("$G(errmsgs(0),0)"));
    EXPECT_FALSE(anySent("$G(errmsgs(1),\"\")"));

    // Mended, the same routine compiles.
    storeRoutine("ROUTINE", "ABC", {"ABC ; fixed", " q 1"});
    errors.clear();
    EXPECT_TRUE(TCacheRoutine::Compile(connection.get(), QStringLiteral("ABC.INT"), &errors));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(TCacheRoutine::ObjectCodeExists(connection.get(), QStringLiteral("ABC.INT")));
}
