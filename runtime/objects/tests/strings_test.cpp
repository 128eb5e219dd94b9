// String lists: the list operations the server calls by name, comma text, and the chunked moves
// between a client list and server streams and BLOBs, against the in-process test server.

#include "graphicstestserver.h"

#include "runtime/objects/strings.h"

#include "core/cachelist.h"

#include <QPointer>
#include <QTemporaryDir>

namespace rttest {
namespace {

class StringsTest : public WrapperTest {
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        registerStringWrappers();
        list.reset(createWrapper<TMStringList>(nullptr));
    }
    QByteArray call(const char *method, const QByteArray &a = QByteArray())
    {
        return list->CallMethod(QString::fromLatin1(method), a);
    }
    QStringList entries() const { return list->List().entries(); }

    std::unique_ptr<TMStringList> list;
};

TEST_F(StringsTest, MethodsByNameWorkOnTheListAndAnswerAsTheServerReads)
{
    EXPECT_EQ(call("Add", args({"b=2"})), "0");
    EXPECT_EQ(call("AddObject", args({"c", 9})), "1");
    call("Append", args({"D"}));
    call("InsertObject", args({0, "a", 5}));
    EXPECT_EQ(entries(), (QStringList{"a", "b=2", "c", "D"}));
    EXPECT_EQ(call("GetObjects", args({0})), "5");
    EXPECT_EQ(call("IndexOfObject", args({9})), "2");
    // The list compares without regard to case; a missing entry is -1.
    EXPECT_EQ(call("IndexOf", args({"d"})), "3");
    EXPECT_EQ(call("IndexOf", args({"zz"})), "-1");
    EXPECT_EQ(call("GetNames", args({1})), "b");
    EXPECT_EQ(call("GetNames", args({0})), "");
    EXPECT_EQ(call("GetValues", args({"B"})), "2");
    call("SetValues", args({"e", "5"}));
    call("SetValues", args({"b", ""})); // an empty value removes the entry
    EXPECT_EQ(entries(), (QStringList{"a", "c", "D", "e=5"}));
    call("Exchange", args({0, 3}));
    call("Move", args({0, 2}));
    call("SetStrings", args({0, "C"}));
    call("Delete", args({3}));
    EXPECT_EQ(entries(), (QStringList{"C", "D", "e=5"}));
    EXPECT_EQ(call("GetText"), "C\r\nD\r\ne=5\r\n");
    // Strings and Text read the same; Count follows the list.
    const TMClassInfo &info = list->classInfo();
    EXPECT_EQ(info.FindProperty(u"Strings")->GetText(*list), info.FindProperty(u"Text")->GetText(*list));
    EXPECT_EQ(info.FindProperty(u"Count")->GetText(*list), "3");
}

TEST_F(StringsTest, BadIndexesAndAMissingListAreReportedAndChangeNothing)
{
    call("SetText", args({"x\ry\nz\r\n"}));
    ASSERT_EQ(entries(), (QStringList{"x", "y", "z"}));
    for (const QByteArray &bad : {QByteArray(call("Delete", args({3}))), call("GetStrings", args({-1})),
                                  call("Insert", args({5, "q"})), call("Move", args({0, 9}))})
        EXPECT_EQ(bad, "");
    EXPECT_EQ(entries(), (QStringList{"x", "y", "z"}));
    EXPECT_EQ(promptTexts().size(), 4);
    EXPECT_TRUE(promptTexts().first().contains(QStringLiteral("List index out of bounds (3)")));

    // A sub-wrapper whose owner has not attached a list yet: methods fail, reads answer empty.
    TMComponent owner;
    auto strings = std::unique_ptr<TMStrings>(createWrapper<TMStrings>(&owner));
    prompts->clearRecords();
    EXPECT_EQ(strings->CallMethod(QStringLiteral("Add"), args({"a"})), "");
    EXPECT_EQ(promptTexts().size(), 1);
    EXPECT_EQ(strings->classInfo().FindProperty(u"Count")->GetText(*strings), "0");
}

TEST_F(StringsTest, CommaTextQuotesWhatNeedsItAndReadsItBack)
{
    const struct {
        QStringList entries;
        QString text;
    } cases[] = {{{"a", "b c", "d,e", "say \"hi\""}, "a,\"b c\",\"d,e\",\"say \"\"hi\"\"\""},
                 {{""}, "\"\""},
                 {{"a", "", "b"}, "a,,b"},
                 {{}, ""}};
    for (const auto &c : cases) {
        EXPECT_EQ(stringsToCommaText(c.entries), c.text);
        EXPECT_EQ(commaTextToStrings(c.text), c.entries) << c.text.toStdString();
    }
    // Blanks separate like commas; a trailing comma adds an empty entry.
    EXPECT_EQ(commaTextToStrings(QStringLiteral("  open.bmp save.bmp,")), (QStringList{"open.bmp", "save.bmp", ""}));
}

TEST_F(StringsTest, ChangesAreSentAsChangingThenChangeAndUpdateBracketsSendOnePair)
{
    QStringList sent;
    list->OnEvent = [&](TMComponent *, const QString &name, QByteArray &a) {
        EXPECT_EQ(TCacheList(a).Count(), 1); // the Oref only
        sent << name;
    };
    call("Add", args({"a"}));
    call("Add", args({"b"}));
    EXPECT_EQ(sent, (QStringList{"OnChanging", "OnChange", "OnChanging", "OnChange"}));
    sent.clear();
    call("SetText", args({"1\r\n2\r\n3"}));
    EXPECT_EQ(sent, (QStringList{"OnChanging", "OnChange"}));
}

TEST_F(StringsTest, EqualsAssignAndAddStringsTakeAnotherListByHandle)
{
    auto other = std::unique_ptr<TMStringList>(createWrapper<TMStringList>(nullptr));
    other->List().setText(QStringLiteral("p\r\nq\r\n"));
    call("SetText", args({"p\r\nq\r\n"}));
    EXPECT_EQ(call("Equals", args({other->Handle()})), "True");
    other->List().add(QStringLiteral("r"));
    EXPECT_EQ(call("Equals", args({other->Handle()})), "False");
    call("AddStrings", args({other->Handle()}));
    EXPECT_EQ(entries(), (QStringList{"p", "q", "p", "q", "r"}));
    call("Assign", args({other->Handle()}));
    EXPECT_EQ(entries(), (QStringList{"p", "q", "r"}));
    call("Assign", args({0})); // no wrapper: nothing changes
    EXPECT_EQ(entries(), (QStringList{"p", "q", "r"}));
}

TEST_F(StringsTest, TheAttachRuleFreesTheOwnListOnceAndNeverAnAttachedOne)
{
    QPointer<QObject> own = list->WrappedObject();
    StringListObject first, second;
    list->AttachStrings(nullptr);
    EXPECT_EQ(list->WrappedObject(), own.data());
    list->AttachStrings(&first);
    EXPECT_TRUE(own.isNull());
    EXPECT_TRUE(list->IsAttached());
    list->AttachStrings(&second);
    list->List().add(QStringLiteral("x"));
    EXPECT_EQ(second.count(), 1);
    EXPECT_EQ(first.count(), 0);
    list.reset(); // an attached wrapper leaves the list alone
    EXPECT_EQ(second.entries(), QStringList{QStringLiteral("x")});
}

TEST_F(StringsTest, FilesAreReadAndWrittenAtThePathGiven)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    call("SetText", args({"one\r\ntwo\xE9\r\n"}));
    call("SaveToFile", args({toServer(path)}));
    call("Clear");
    call("LoadFromFile", args({toServer(path)}));
    EXPECT_EQ(list->List().textBytes(), QByteArray("one\r\ntwo\xE9\r\n"));
}

// ---- Transfers --------------------------------------------------------------------------------

class StringsTransferTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        registerStringWrappers();
        list.reset(createWrapper<TMStringList>(nullptr));
        list->SetConnection(connection.get());
    }

    int countReceived(const QByteArray &text)
    {
        int n = 0;
        for (const QByteArray &m : takeReceived())
            n += m.contains(text) ? 1 : 0;
        return n;
    }

    std::unique_ptr<TMStringList> list;
};

QByteArray text40000()
{
    QByteArray text;
    int line = 0;
    while (text.size() < 40000) {
        QByteArray entry = "line " + QByteArray::number(line++) + " \"quoted\" ";
        entry = entry.left(qMin<qsizetype>(entry.size(), 40000 - text.size() - 2));
        text += entry + "\r\n";
    }
    return text;
}

TEST_F(StringsTransferTest, FortyThousandCharactersGoToTheServerAndBackInChunks)
{
    const QByteArray text = text40000();
    ASSERT_EQ(text.size(), 40000);
    list->List().setTextBytes(text);
    const QByteArray stream = newStream(QByteArray());
    takeReceived();

    EXPECT_EQ(list->CallMethod(QStringLiteral("SaveToStream"), args({stream})), "");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(' ').toStdString();
    EXPECT_EQ(countReceived(".Write(TmpVarName22)"), 3); // 16384 + 16384 + 7232
    EXPECT_EQ(streamContent(stream), text);
    EXPECT_FALSE(localDefined("TmpVarName"));
    EXPECT_FALSE(localDefined("TmpVarName22"));

    auto back = std::unique_ptr<TMStringList>(createWrapper<TMStringList>(nullptr));
    back->SetConnection(connection.get());
    takeReceived();
    back->CallMethod(QStringLiteral("LoadFromStream"), args({stream + "@%Stream.GlobalBinary"}));
    // Three passes with data and a last one that reads nothing.
    EXPECT_EQ(countReceived(".Read(.TmpVarName22)"), 4);
    EXPECT_EQ(back->List().textBytes(), text);
    EXPECT_EQ(back->List().count(), list->List().count());
    EXPECT_FALSE(localDefined("TmpVarName"));
}

TEST_F(StringsTransferTest, ChunkEdgesAndTheEmptyList)
{
    // Exactly one chunk.
    QByteArray exact(16382, 'x');
    exact += "\r\n";
    list->List().setTextBytes(exact);
    const QByteArray stream = newStream("old content");
    takeReceived();
    list->SaveToStream(stream);
    EXPECT_EQ(countReceived(".Write("), 1);
    EXPECT_EQ(streamContent(stream), exact);
    // An empty list clears the stream and sends no chunk.
    list->List().clear();
    list->SaveToStream(stream);
    const std::vector<QByteArray> sent = takeReceived();
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](const QByteArray &m) { return m.contains(".Write("); }));
    EXPECT_EQ(streamContent(stream), QByteArray());
    EXPECT_FALSE(localDefined("TmpVarName22"));
}

TEST_F(StringsTransferTest, ReferencesThatAreNoNumbersNeverReachACommand)
{
    takeReceived();
    for (const char *bad : {"1 k ^X", "", "..Stream", "1)) d ^%ZSTOP((1", "-3"}) {
        list->CallMethod(QStringLiteral("LoadFromStream"), args({bad}));
        list->CallMethod(QStringLiteral("SaveToStream"), args({bad}));
    }
    EXPECT_TRUE(takeReceived().empty());
    EXPECT_EQ(promptTexts().size(), 10);
    EXPECT_TRUE(promptTexts().first().contains(QStringLiteral("Invalid stream reference")));
}

TEST_F(StringsTransferTest, AFailedTransferStillKillsItsServerVariables)
{
    list->List().setText(QStringLiteral("a\r\nb\r\n"));
    // 999999 names no object: the rewind of the empty reference fails on the server.
    list->CallMethod(QStringLiteral("SaveToStream"), args({"999999"}));
    ASSERT_EQ(promptTexts().size(), 1);
    EXPECT_FALSE(localDefined("TmpVarName"));
    EXPECT_FALSE(localDefined("TmpVarName22"));
    EXPECT_EQ(list->List().count(), 2);
    list->CallMethod(QStringLiteral("LoadFromStream"), args({"999999"}));
    EXPECT_EQ(promptTexts().size(), 2);
    EXPECT_FALSE(localDefined("TmpVarName"));
    EXPECT_EQ(list->List().count(), 2); // the list keeps its entries
}

TEST_F(StringsTransferTest, ATransferInsideAnotherKeepsItsOwnVariables)
{
    auto inner = std::unique_ptr<TMStringList>(createWrapper<TMStringList>(nullptr));
    inner->SetConnection(connection.get());
    inner->List().setText(QStringLiteral("inner\r\n"));
    const QByteArray innerStream = newStream(QByteArray());
    connection->OnCallback = [&](TMConnect *, const QByteArray &command, QByteArray &answer) {
        if (command.contains("nest"))
            inner->SaveToStream(innerStream);
        answer = "1";
    };
    list->List().setText(QStringLiteral("outer 1\r\nouter 2\r\n"));
    const QByteArray outerStream = newStream(QByteArray(), "User.NestingStream");
    nestOnRewind = true;
    EXPECT_EQ(list->CallMethod(QStringLiteral("SaveToStream"), args({outerStream})), "");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(' ').toStdString();
    EXPECT_FALSE(nestOnRewind); // the nested transfer did run
    EXPECT_EQ(streamContent(outerStream), "outer 1\r\nouter 2\r\n");
    EXPECT_EQ(streamContent(innerStream), "inner\r\n");
    for (const char *name : {"TmpVarName", "TmpVarName22", "TmpVarNameN2", "TmpVarName22N2"})
        EXPECT_FALSE(localDefined(name)) << name;
}

TEST_F(StringsTransferTest, BlobsHoldTheWholeText)
{
    const int id = connection->CreateBlob("Memo");
    ASSERT_GT(id, 0);
    const QByteArray text = text40000();
    list->List().setTextBytes(text);
    list->CallMethod(QStringLiteral("SaveToBLOB"), args({id}));
    auto back = std::unique_ptr<TMStringList>(createWrapper<TMStringList>(nullptr));
    back->SetConnection(connection.get());
    back->CallMethod(QStringLiteral("LoadFromBLOB"), args({id}));
    EXPECT_EQ(back->List().textBytes(), text);
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(' ').toStdString();
}

} // namespace
} // namespace rttest
