// Routine sources in the routine globals: node layouts after save, copy, rename and delete,
// failures that must lose nothing, locks of another job, names that are refused.

#include "ide/sources/routinestore.h"
#include "ide/sources/tests/sourcesfixture.h"
#include "testserver/script/mlist.h"

namespace routinestore_test {

class RoutineStoreTest : public sourcestest::SourcesTest {
protected:
    void SetUp() override
    {
        SourcesTest::SetUp();
        routineStore = std::make_unique<TRoutineStore>(
            *connection, [this] { return connection->ServerVersion(); }, lifecycle.get());
    }
    QByteArray node(const QByteArray &g, const ts::Subscripts &subs) { return global(g, subs); }
    QList<QByteArray> storedLines(const QByteArray &g, const QByteArray &name)
    {
        QList<QByteArray> lines;
        const int n = node(g, {name, "0", "0"}).toInt();
        for (int i = 1; i <= n; ++i)
            lines.append(node(g, {name, "0", QByteArray::number(i)}));
        return lines;
    }
    int lineNodes(const QByteArray &g, const QByteArray &name)
    {
        int n = 0;
        for (int i = 1; i < 50; ++i)
            n += hasNode(g, {name, "0", QByteArray::number(i)}) ? 1 : 0;
        return n;
    }
    std::unique_ptr<TRoutineStore> routineStore;
};

TEST(RoutineNames, SplitAndValidate)
{
    struct Case {
        const char *name;
        const char *global;
        bool valid;
    } const cases[] = {
        {"ABC.MAC", "rMAC", true},     {"ABC.INC", "rINC", true},    {"ABC.INT", "ROUTINE", true},
        {"ABC.BAS", "ROUTINE", true},  {"%Z.A.MAC", "rMAC", true},   {"abc.mac", "", false},
        {"ABC", "", false},            {"A\"B.MAC", "rMAC", false},  {"1ABC.MAC", "rMAC", false},
        {".MAC", "rMAC", false},       {"A B.INT", "ROUTINE", false},
    };
    for (const Case &c : cases) {
        TRoutineName parts;
        TRoutineStore::SplitRoutineName(QString::fromLatin1(c.name), parts);
        EXPECT_EQ(parts.Global, QString::fromLatin1(c.global)) << c.name;
        EXPECT_EQ(TRoutineStore::IsValidRoutineName(QString::fromLatin1(c.name)), c.valid) << c.name;
    }
    EXPECT_EQ(TRoutineStore::TextLength({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), 9);
}

TEST_F(RoutineStoreTest, SavedLayoutByKind)
{
    routineStore->WriteRoutine(QStringLiteral("B1.BAS"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    routineStore->WriteRoutine(QStringLiteral("M1.MAC"), {QStringLiteral("M1\t; x"), QStringLiteral(" q")});

    EXPECT_EQ(storedLines("ROUTINE", "B1"), (QList<QByteArray>{"a", "b", "c"}));
    EXPECT_EQ(node("ROUTINE", {"B1", "LANG"}), "9");
    EXPECT_EQ(node("ROUTINE", {"B1", "0", "SIZE"}), "9");
    EXPECT_TRUE(node("ROUTINE", {"B1", "0"}).contains(','));
    const std::vector<ts::Value> index = ts::listElements(node("rINDEX", {"B1", "BAS"}));
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].toBytes().size(), 19); // YYYY-MM-DD HH:MM:SS
    EXPECT_EQ(index[1].toBytes(), "9");

    EXPECT_EQ(storedLines("rMAC", "M1"), (QList<QByteArray>{"M1 ; x", " q"}));
    EXPECT_EQ(node("rMAC", {"M1", "LANG"}), "0");
    EXPECT_FALSE(hasNode("rMAC", {"M1", "0", "SIZE"}));
    EXPECT_EQ(ts::listElements(node("rINDEX", {"M1", "MAC"}))[1].toBytes(), "12");
    EXPECT_FALSE(hasNode("%krvS", {}));
    EXPECT_FALSE(hasNode("%krvL", {}));
    // Read back through the shared reader, the stored text is the one written.
    EXPECT_EQ(routineStore->ReadRoutine(QStringLiteral("M1.MAC")), (QStringList{QStringLiteral("M1 ; x"), QStringLiteral(" q")}));
}

TEST_F(RoutineStoreTest, ShorterSaveTrimsTheOldLines)
{
    sourcestest::storeRoutine(store(), "rMAC", "M2", {"1", "2", "3", "4", "5"});
    routineStore->WriteRoutine(QStringLiteral("M2.MAC"), {QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(storedLines("rMAC", "M2"), (QList<QByteArray>{"x", "y"}));
    EXPECT_EQ(lineNodes("rMAC", "M2"), 2);
    // An empty text leaves no lines.
    routineStore->WriteRoutine(QStringLiteral("M2.MAC"), {});
    EXPECT_EQ(node("rMAC", {"M2", "0", "0"}), "0");
    EXPECT_EQ(lineNodes("rMAC", "M2"), 0);
}

TEST_F(RoutineStoreTest, FailedSaveLeavesTheRoutineAsItWas)
{
    sourcestest::storeRoutine(store(), "rMAC", "M3", {"old 1", "old 2", "old 3"});
    // A line too long for one request fails half-way through the text.
    const QStringList lines{QStringLiteral("new 1"), QString(40000, QLatin1Char('x')), QStringLiteral("new 3")};
    EXPECT_ANY_THROW(routineStore->WriteRoutine(QStringLiteral("M3.MAC"), lines));
    EXPECT_EQ(storedLines("rMAC", "M3"), (QList<QByteArray>{"old 1", "old 2", "old 3"}));
    EXPECT_FALSE(hasNode("%krvS", {}));
}

TEST_F(RoutineStoreTest, CopyWritesSizeAndIndexAndKeepsTheSource)
{
    routineStore->WriteRoutine(QStringLiteral("S.MAC"), {QStringLiteral("a"), QStringLiteral("b")});
    QString error;
    ASSERT_TRUE(routineStore->CopyRoutine(QStringLiteral("S.MAC"), QStringLiteral("T.BAS"), false, error)) << error.toStdString();
    EXPECT_EQ(storedLines("ROUTINE", "T"), (QList<QByteArray>{"a", "b"}));
    EXPECT_EQ(node("ROUTINE", {"T", "LANG"}), "9");
    EXPECT_EQ(node("ROUTINE", {"T", "0", "SIZE"}), "6");
    EXPECT_EQ(ts::listElements(node("rINDEX", {"T", "BAS"}))[1].toBytes(), "6");
    EXPECT_EQ(storedLines("rMAC", "S"), (QList<QByteArray>{"a", "b"}));
}

TEST_F(RoutineStoreTest, RenameMovesBetweenGlobals)
{
    routineStore->WriteRoutine(QStringLiteral("ABC.MAC"), {QStringLiteral("ABC ;"), QStringLiteral(" q")});
    store().set("rOBJ", {"ABC"}, ts::StoredValue{"1", false});
    QString error;
    ASSERT_TRUE(routineStore->CopyRoutine(QStringLiteral("ABC.MAC"), QStringLiteral("ABC.INT"), true, error));
    EXPECT_FALSE(hasNode("rMAC", {"ABC", "0", "0"}));
    EXPECT_FALSE(hasNode("rINDEX", {"ABC", "MAC"}));
    EXPECT_EQ(storedLines("ROUTINE", "ABC"), (QList<QByteArray>{"ABC ;", " q"}));
    EXPECT_EQ(node("ROUTINE", {"ABC", "LANG"}), "0");
    EXPECT_TRUE(hasNode("rINDEX", {"ABC", "INT"}));

    // .INT to .BAS of the same name shares the node: it is relabelled, not lost.
    ASSERT_TRUE(routineStore->CopyRoutine(QStringLiteral("ABC.INT"), QStringLiteral("ABC.BAS"), true, error)) << error.toStdString();
    EXPECT_EQ(storedLines("ROUTINE", "ABC"), (QList<QByteArray>{"ABC ;", " q"}));
    EXPECT_EQ(node("ROUTINE", {"ABC", "LANG"}), "9");
    EXPECT_FALSE(hasNode("rINDEX", {"ABC", "INT"}));
    EXPECT_TRUE(hasNode("rINDEX", {"ABC", "BAS"}));
    // The object code is not the source's business.
    EXPECT_TRUE(hasNode("rOBJ", {"ABC"}));
}

TEST_F(RoutineStoreTest, CopyRefusals)
{
    routineStore->WriteRoutine(QStringLiteral("S.MAC"), {QStringLiteral("s")});
    routineStore->WriteRoutine(QStringLiteral("T.MAC"), {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")});
    routineStore->WriteRoutine(QStringLiteral("I.INT"), {QStringLiteral("i")});
    struct Case {
        const char *from;
        const char *to;
        bool deleteOld;
        const char *error;
    } const cases[] = {
        {"S.MAC", "T.MAC", true, "Routine \"T.MAC\" already exists."},
        {"S.MAC", "T.MAC", false, "Routine \"T.MAC\" already exists."},
        {"I.INT", "I.BAS", false, "Routine \"I.BAS\" already exists."},
        {"S.MAC", "S.MAC", true, "Routine \"S.MAC\" already exists."},
        {"S.mac", "U.MAC", true, "Unknown routine format S.mac"},
        {"S.MAC", "U\").MAC", true, "Unknown routine format U\").MAC"},
    };
    for (const Case &c : cases) {
        QString error;
        transcript().clear();
        EXPECT_FALSE(routineStore->CopyRoutine(QString::fromLatin1(c.from), QString::fromLatin1(c.to), c.deleteOld, error));
        EXPECT_EQ(error, QString::fromLatin1(c.error));
        EXPECT_FALSE(anySent("U\")")) << c.to;
    }
    EXPECT_EQ(storedLines("rMAC", "S"), (QList<QByteArray>{"s"}));
    EXPECT_EQ(storedLines("rMAC", "T"), (QList<QByteArray>{"t1", "t2", "t3"}));
    EXPECT_EQ(node("ROUTINE", {"I", "LANG"}), "0");
}

TEST_F(RoutineStoreTest, AnotherUsersLockIsRespected)
{
    routineStore->WriteRoutine(QStringLiteral("S.MAC"), {QStringLiteral("s")});
    auto other = connect();
    ASSERT_EQ(other->Eval("##class(%Routine).LockRoutine(\"S.MAC\",1)"), "1");
    QString error;
    EXPECT_FALSE(routineStore->CopyRoutine(QStringLiteral("S.MAC"), QStringLiteral("N.MAC"), true, error));
    EXPECT_EQ(error, QStringLiteral("Routine \"S.MAC\" is being edited by another user."));
    EXPECT_FALSE(routineStore->DeleteRoutine(QStringLiteral("S.MAC"), error));
    EXPECT_TRUE(hasNode("rMAC", {"S", "0", "0"}));
    EXPECT_FALSE(hasNode("rMAC", {"N", "0", "0"}));
    // A plain copy reads the source only; the target's lock is what counts.
    EXPECT_TRUE(routineStore->CopyRoutine(QStringLiteral("S.MAC"), QStringLiteral("N.MAC"), false, error));
    ASSERT_EQ(other->Eval("##class(%Routine).LockRoutine(\"P.MAC\",1)"), "1");
    EXPECT_FALSE(routineStore->CopyRoutine(QStringLiteral("S.MAC"), QStringLiteral("P.MAC"), false, error));
    EXPECT_FALSE(hasNode("rMAC", {"P", "0", "0"}));
    // The locks this program took for the operations are gone again: the other job gets them.
    EXPECT_EQ(other->Eval("##class(%Routine).LockRoutine(\"N.MAC\",1)"), "1");

    // This program's own editing lock does not stand in its own way, and stays held.
    other->Execute("d ##class(%Routine).LockRoutine(\"S.MAC\",0)");
    ASSERT_TRUE(lifecycle->LockOnServer(QStringLiteral("S.MAC"), okMacro));
    EXPECT_TRUE(routineStore->DeleteRoutine(QStringLiteral("S.MAC"), error)) << error.toStdString();
    EXPECT_FALSE(hasNode("rMAC", {"S", "0", "0"}));
    EXPECT_EQ(other->Eval("##class(%Routine).LockRoutine(\"S.MAC\",1)"), "0");
}

TEST_F(RoutineStoreTest, DeleteKeepsObjectCode)
{
    routineStore->WriteRoutine(QStringLiteral("D.MAC"), {QStringLiteral("D ;"), QStringLiteral(" q")});
    ASSERT_TRUE(ts::compileRoutine(store(), "D.MAC").errors.isEmpty());
    EXPECT_TRUE(TRoutineStore::RoutineExists(*connection, QStringLiteral("D.MAC")));
    QString error;
    EXPECT_TRUE(routineStore->DeleteRoutine(QStringLiteral("D.MAC"), error));
    EXPECT_FALSE(TRoutineStore::RoutineExists(*connection, QStringLiteral("D.MAC")));
    EXPECT_FALSE(hasNode("rINDEX", {"D", "MAC"}));
    EXPECT_TRUE(hasNode("rOBJ", {"D"}));
}

} // namespace routinestore_test
