// The event table, events reaching the server's methods (nested inside callbacks to three levels),
// by-reference values and the notice of a wrapper's death.

#include "enginefixture.h"

#include "runtime/objects/handles.h"
#include "runtime/objects/tests/testwrappers.h"

#include "core/cachelist.h"

#include <QPointer>

namespace enginetest {
namespace {

class EventTest : public EngineTest {
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            registerTestWrappers();
            return true;
        }();
        (void)registered;
        EngineTest::SetUp();
    }

    TMTestButton *newButton(const QByteArray &oref, TMComponent *owner = nullptr)
    {
        auto *button = static_cast<TMTestButton *>(dm->CreateNewObject(QStringLiteral("TMTestButton"), owner, oref));
        return button;
    }
};

TEST_F(EventTest, BindingsAreOnePerWrapperAndEventAndKeepOnlyTheReferenceNumber)
{
    std::unique_ptr<TMTestButton> button(newButton("1"));
    std::unique_ptr<TMTestButton> other(newButton("2"));
    const QString onClick = QStringLiteral("OnClick");
    dm->SetObjectEvent(*button, onClick, "5@User.Form", "First");
    dm->SetObjectEvent(*other, onClick, "6", "Other");
    dm->SetObjectEvent(*button, onClick, "7@User.Form", "Second");
    ASSERT_EQ(dm->EventTable().size(), 2);
    const EventBinding &binding = dm->EventTable().at(dm->IndexOfHandler(*button, onClick));
    EXPECT_EQ(binding.Target, "7");
    EXPECT_EQ(binding.Method, "Second");
    EXPECT_EQ(dm->IndexOfHandler(*button, QStringLiteral("onclick")), -1);

    // An empty method (or target) unbinds.
    dm->SetObjectEvent(*button, onClick, "7", "");
    EXPECT_EQ(dm->IndexOfHandler(*button, onClick), -1);
    EXPECT_EQ(dm->EventTable().size(), 1);

    // Long names are cut to 255 characters and found by the cut name only.
    const QString longName = QString(300, QLatin1Char('E'));
    dm->SetObjectEvent(*button, longName, "8", "M");
    EXPECT_EQ(dm->IndexOfHandler(*button, longName), -1);
    EXPECT_GE(dm->IndexOfHandler(*button, longName.left(255)), 0);

    // A binding by property: "sp" of an event property, or of an event forwarded unpublished.
    serverCallback(lb({"sp", button->Handle(), "onclick", lb({"9", "ByProperty"})}));
    serverCallback(lb({"sp", button->Handle(), "OnKeyPress", lb({"9", "Key"})}));
    EXPECT_GE(dm->IndexOfHandler(*button, onClick), 0);
    EXPECT_GE(dm->IndexOfHandler(*button, QStringLiteral("OnKeyPress")), 0);

    // A dying wrapper takes its bindings along and leaves the others in order.
    button.reset();
    ASSERT_EQ(dm->EventTable().size(), 1);
    EXPECT_EQ(dm->EventTable().first().Method, "Other");
}

TEST_F(EventTest, ABoundClickCallsTheServerMethodWithTheOrefList)
{
    writeRoutine({"Click(t,a) s ^KRVT(\"t\")=t,^KRVT(\"a\")=a,^KRVT(\"n\")=$g(^KRVT(\"n\"))+1 q 1"});
    std::unique_ptr<TMTestButton> button(newButton("15@User.Form"));
    std::unique_ptr<TMTestButton> unbound(newButton("16"));
    serverCallback(lb({"se", button->Handle(), "OnClick", "42", "Click"}));
    takeSent();

    button->Button()->click();
    EXPECT_EQ(global("^KRVT(\"n\")"), "1");
    EXPECT_EQ(global("^KRVT(\"t\")"), "42");
    EXPECT_EQ(global("^KRVT(\"a\")"), lb({"15"}));
    // Exactly one request for the click, naming the target, the method and the $C() list.
    int eventRequests = 0;
    for (const QByteArray &sent : takeSent()) {
        if (sent.contains("HandleEvent")) {
            ++eventRequests;
            EXPECT_TRUE(sent.contains("##class(%TMPersistent).HandleEvent(42,\"Click\"," + asCode(lb({"15"})) + ")"))
                << sent.constData();
        }
    }
    EXPECT_EQ(eventRequests, 1);

    // Unbound events, and every event outside the Wait state, send nothing.
    unbound->Button()->click();
    dm->SetLoadState(TClientState::NoWait);
    button->Button()->click();
    dm->SetLoadState(TClientState::Wait);
    for (const QByteArray &sent : takeSent())
        EXPECT_FALSE(sent.contains("HandleEvent")) << sent.constData();
    EXPECT_EQ(global("^KRVT(\"n\")"), "1");
}

TEST_F(EventTest, ByReferenceValuesComeBackFromTheServerMethod)
{
    // Element 2 is the Boolean the forwarder reads back.
    writeRoutine({"Check(t,a) s a=$lb($li(a,1),\"False\",$li(a,3)+1,$li(a,4)) q 1"});
    std::unique_ptr<TMTestButton> button(newButton("17"));
    EXPECT_TRUE(button->checkEvent(true, 1, 2)); // unbound: the values as sent
    dm->SetObjectEvent(*button, QStringLiteral("OnCheck"), "3", "Check");
    EXPECT_FALSE(button->checkEvent(true, 1, 2));
    // A read event without a binding gives an empty result and sends nothing.
    takeSent();
    EXPECT_EQ(button->FireReadEvent(QStringLiteral("OnRead"), {1}).Result(), "");
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(EventTest, EventsAndCommandsNestThreeLevelsDeep)
{
    // The first button's click method presses the second button; its click method sets the third
    // button's caption and reads the first one's, all while the outer requests wait.
    writeRoutine({
        "Outer(t,a) s ^KRVT(\"outer\")=$$Callback^%ZQRVXD($lb(\"rm\",^KRVT(\"b2\"),\"Click\",\"\")) q 1",
        "Inner(t,a) s x=$$Callback^%ZQRVXD($lb(\"cb\",2,$lb(\"sp\",^KRVT(\"b3\"),\"Caption\",\"deep\"),$lb(\"sp\",^KRVT(\"b1\"),\"Hint\",\"seen\")))",
        " s ^KRVT(\"inner\")=$$Callback^%ZQRVXD($lb(\"gp\",^KRVT(\"b3\"),\"Caption\")) q 1",
    });
    std::unique_ptr<TMTestButton> b1(newButton("21"));
    std::unique_ptr<TMTestButton> b2(newButton("22"));
    std::unique_ptr<TMTestButton> b3(newButton("23"));
    TMConnect *mcc = dm->MCC();
    mcc->Execute("s ^KRVT(\"b1\")=" + QByteArray::number(b1->Handle()) + ",^KRVT(\"b2\")="
                 + QByteArray::number(b2->Handle()) + ",^KRVT(\"b3\")=" + QByteArray::number(b3->Handle()));
    dm->SetObjectEvent(*b1, QStringLiteral("OnClick"), "1", "Outer");
    dm->SetObjectEvent(*b2, QStringLiteral("OnClick"), "2", "Inner");

    // Level 1: the server itself asks for the first click.
    EXPECT_EQ(serverCallback(lb({"rm", b1->Handle(), "Click", ""})), "");
    EXPECT_EQ(b3->Caption(), QStringLiteral("deep"));
    EXPECT_EQ(b1->Hint(), QStringLiteral("seen"));
    EXPECT_EQ(b1->clicks, 1);
    EXPECT_EQ(b2->clicks, 1);
    EXPECT_EQ(global("^KRVT(\"inner\")"), "deep");
    EXPECT_EQ(global("^KRVT(\"outer\")"), "");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(mcc->busyCount(), 0);
}

TEST_F(EventTest, AWrapperThatDiesUnorderedTellsTheServerOnce)
{
    const QByteArray peer = newServerPeer();
    ASSERT_FALSE(peer.isEmpty());
    QPointer<TMTestButton> button = newButton(peer + "@KRVTest.Peer");
    ASSERT_TRUE(button);
    EXPECT_EQ(dm->MCC()->Eval("$isobject(%KRVOrefs(" + peer + "))"), "1");
    delete button.data();
    EXPECT_EQ(dm->MCC()->Eval("$d(%KRVOrefs(" + peer + "))"), "0");

    // The server closed the other one itself: no notice.
    const QByteArray closedPeer = newServerPeer();
    TMTestButton *closed = newButton(closedPeer);
    serverCallback(lb({"co", closed->Handle()}));
    EXPECT_EQ(dm->MCC()->Eval("$d(%KRVOrefs(" + closedPeer + "))"), "1");

    // A reference that is no number never enters a command.
    std::unique_ptr<TMTestButton> odd(newButton("1 k ^X"));
    takeSent();
    odd.reset();
    for (const QByteArray &sent : takeSent())
        EXPECT_FALSE(sent.contains("KRVOrefs")) << sent.constData();
}

} // namespace
} // namespace enginetest
