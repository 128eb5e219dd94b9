// Events, by-reference events and server peers against the protocol server: what the server
// receives is decoded there and checked here.

#include "fixture.h"

#include "runtime/objects/eventcall.h"
#include "runtime/objects/ventilexception.h"

#include "core/cachelist.h"

#include <QPointer>

#include <memory>

namespace rttest {
namespace {

using EventCallTest = ServerTest;

QByteArray request(const QByteArray &kind, const QByteArray &text)
{
    return TMConnect::RequestMessage(kind, TCacheList::EncodeString(text));
}

TEST_F(EventCallTest, AFiredEventReachesTheBoundMethodAndByReferenceValuesComeBack)
{
    record->methods["Checked"] = [](QByteArray &args) {
        TCacheList list(args);
        list.SetPieceText(2, "False"); // the method refuses the check
        args = list.Data();
        return QByteArray();
    };
    record->methods["Clicked"] = [](QByteArray &) { return QByteArray(); };
    auto button = std::unique_ptr<TMTestButton>(createWrapper<TMTestButton>(nullptr));
    button->SetOref(QStringLiteral("12@User.Button"));
    QByteArray method = "Checked";
    button->OnEvent = [&](TMComponent *, const QString &, QByteArray &args) {
        args = SendHandleEvent(*connection, "5", method, args);
    };

    EXPECT_FALSE(button->checkEvent(true, 3, 4));
    ASSERT_EQ(record->events.size(), 1u);
    EXPECT_EQ(record->events[0].target, "5");
    EXPECT_EQ(record->events[0].method, "Checked");
    EXPECT_EQ(record->events[0].args, TCacheList::EncodeString("12") + TCacheList::EncodeString("True")
                                          + TCacheList::EncodeInt(3) + TCacheList::EncodeInt(4));

    // The exact request of a click: the list passed as its character codes.
    takeReceived();
    method = "Clicked";
    button->Button()->click();
    EXPECT_EQ(takeReceived(),
              std::vector<QByteArray>{request("r", "##class(%TMPersistent).HandleEvent(5,\"Clicked\",$C(4,1,49,50))")});

    // An empty argument list travels as the empty string.
    EXPECT_EQ(SendHandleEvent(*connection, "6", "Clicked", QByteArray()), QByteArray());
    EXPECT_EQ(takeReceived(),
              std::vector<QByteArray>{request("r", "##class(%TMPersistent).HandleEvent(6,\"Clicked\",\"\")")});
}

TEST_F(EventCallTest, TargetsAndMethodsThatCouldBreakOutOfTheCommandAreRefused)
{
    takeReceived();
    const struct {
        const char *target;
        const char *method;
    } cases[] = {{"5 k ^X", "M"}, {"", "M"}, {"5@User.X", "M"}, {"5", "a\"b"}, {"5", "M(1)"}, {"5", ""}, {"5", "1M"}};
    for (const auto &c : cases) {
        EXPECT_THROW(SendHandleEvent(*connection, c.target, c.method, "x"), EVentilException) << c.target << c.method;
        QByteArray args = "x";
        EXPECT_THROW(SendReadEvent(*connection, c.target, c.method, args), EVentilException) << c.target << c.method;
    }
    EXPECT_TRUE(takeReceived().empty());
}

TEST_F(EventCallTest, AByReferenceEventReturnsItsValueAndLeavesNoVariablesBehind)
{
    record->methods["GetText"] = [](QByteArray &args) {
        TCacheList list(args);
        list.SetPieceText(2, "changed");
        args = list.Data();
        return QByteArray("the value");
    };
    record->methods["Broken"] = [](QByteArray &) -> QByteArray {
        throw ts::ErrorReply("<UNDEFINED>zGetText+1^User.Form *x");
    };
    QByteArray args = TCacheList::Build({"12", "original", 7});
    EXPECT_EQ(SendReadEvent(*connection, "5", "GetText", args), "the value");
    EXPECT_EQ(args, TCacheList::Build({"12", "changed", 7}));
    ASSERT_EQ(record->events.size(), 1u);
    EXPECT_EQ(record->events[0].target, "5");
    EXPECT_EQ(record->events[0].args, TCacheList::Build({"12", "original", 7}));
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        EXPECT_TRUE(record->locals.isEmpty()) << record->locals.keys().join(' ').constData();
    }

    // A failing method: the error reaches the caller, the variables are gone all the same.
    args = TCacheList::Build({"12"});
    EXPECT_THROW(SendReadEvent(*connection, "5", "Broken", args), EMConnectError);
    EXPECT_EQ(args, TCacheList::Build({"12"}));
    std::lock_guard<std::mutex> lock(record->mutex);
    EXPECT_TRUE(record->locals.isEmpty()) << record->locals.keys().join(' ').constData();
}

TEST_F(EventCallTest, NewServerObjectPassesTheHandleWithQuotesDoubled)
{
    // A handle whose low byte is a double quote puts one into the encoded list.
    std::vector<std::unique_ptr<TMComponent>> made;
    made.emplace_back(new TMComponent);
    while ((made.back()->Handle() & 0xFF) != '"')
        made.emplace_back(new TMComponent);
    const TMComponent &wrapper = *made.back();
    const QByteArray list = TCacheList::Build({"", wrapper.Handle()});
    ASSERT_TRUE(list.contains('"'));

    takeReceived();
    const QString oref = NewServerObject(*connection, QStringLiteral("%TMTreeNode"), wrapper);
    ASSERT_TRUE(isNumericOref(toServer(oref)));
    std::lock_guard<std::mutex> lock(record->mutex);
    const Peer &peer = record->peers.at(oref.toInt());
    EXPECT_EQ(peer.className, "%TMTreeNode");
    EXPECT_EQ(peer.constructorArg, list);
    EXPECT_EQ(TCacheList(peer.constructorArg).GetPieceInt(2), wrapper.Handle());
    EXPECT_EQ(takeReceived(), std::vector<QByteArray>{request("r", "+##class(%TMTreeNode).%New(\""
                                                                       + TCacheList(list).QuotedData() + "\")")});
}

TEST_F(EventCallTest, PeerCommandsRefuseNamesThatAreNotNames)
{
    TMComponent wrapper;
    takeReceived();
    for (const char *name : {"%X(1)", "A B", "", "User.", "X\")"})
        EXPECT_THROW(NewServerObject(*connection, QString::fromLatin1(name), wrapper), EVentilException) << name;
    for (const char *oref : {"12\") k ^X(\"", "", "12@User.X"})
        EXPECT_THROW(KillServerOref(*connection, QString::fromLatin1(oref)), EVentilException) << oref;
    EXPECT_TRUE(takeReceived().empty());

    KillServerOref(*connection, QStringLiteral("12"));
    EXPECT_EQ(takeReceived(), std::vector<QByteArray>{request("x", "k %KRVOrefs(+\"12\")")});
}

} // namespace
} // namespace rttest
