// Status panels and their server peers, and events bound the two ways the server binds them, all
// through the data module against the test server.

#include "runtime/engine/tests/enginefixture.h"

#include "runtime/controls/mbuttons.h"
#include "runtime/controls/mstatusbar.h"

#include "runtime/objects/handles.h"

#include "core/cachelist.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

namespace familyserver_test {
namespace {

using enginetest::lb;

class FamilyServerTest : public enginetest::EngineTest {
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            registerControlWrappers();
            return true;
        }();
        (void)registered;
        EngineTest::SetUp();
    }

    // A wrapper made as the server's "no" command makes it, bound to `oref`.
    template <typename W>
    W *create(const char *serverClass, const QByteArray &oref)
    {
        const int handle = serverCallback(lb({"no", serverClass, 0, oref})).toInt();
        return dynamic_cast<W *>(HandleRegistry::find(handle));
    }

    QByteArray addPanel(int panelsHandle, int at = -1)
    {
        return at < 0 ? serverCallback(lb({"rm", panelsHandle, "Add", ""}))
                      : serverCallback(lb({"rm", panelsHandle, "Insert", lb({at})}));
    }

    // The client's panel wrapper bound to that server reference.
    static TMStatusPanel *panelOf(const QByteArray &oref)
    {
        for (TMComponent *wrapper : HandleRegistry::liveWrappers()) {
            auto *panel = dynamic_cast<TMStatusPanel *>(wrapper);
            if (panel && panel->Oref() == QString::fromLatin1(oref))
                return panel;
        }
        return nullptr;
    }
};

// With the server's own run-time classes, whose peers keep the client's handle as their Address.
class PanelPeerTest : public FamilyServerTest {
protected:
    bool useOwnEventEntry() const override { return true; }
};

TEST_F(PanelPeerTest, PanelsMadeOnTheClientGetServerPeersInTheirPlaces)
{
    QPointer<TMStatusBar> bar = create<TMStatusBar>("%TMStatusBar", newServerPeer());
    ASSERT_TRUE(bar);
    const int panels = serverCallback(lb({"gpso", bar->Handle(), "Panels", newServerPeer()})).toInt();
    ASSERT_EQ(panels, bar->Panels()->Handle());

    const QByteArray first = addPanel(panels);
    ASSERT_FALSE(first.isEmpty());
    // The peer's Address is the panel wrapper's handle, and the wrapper holds the peer.
    TMStatusPanel *firstPanel = panelOf(first);
    ASSERT_NE(firstPanel, nullptr);
    EXPECT_EQ(dm->MCC()->Eval("%KRVOrefs(" + first + ").Address").toInt(), firstPanel->Handle());
    EXPECT_EQ(dm->MCC()->Eval("$classname(%KRVOrefs(" + first + "))"), "%TMStatusPanel");
    EXPECT_EQ(serverCallback(lb({"gp", panels, "Count"})), "1");
    EXPECT_EQ(serverCallback(lb({"rm", panels, "GetItem", lb({0})})), first);

    // Insert at 0 puts the new panel first.
    const QByteArray front = addPanel(panels, 0);
    ASSERT_FALSE(front.isEmpty());
    EXPECT_NE(front, first);
    EXPECT_EQ(serverCallback(lb({"rm", panels, "GetItem", lb({0})})), front);
    EXPECT_EQ(serverCallback(lb({"rm", panels, "GetItem", lb({1})})), first);
    EXPECT_EQ(serverCallback(lb({"rm", panels, "FindItemID", lb({1})})), front); // IDs follow creation
    EXPECT_EQ(bar->Bar().panel(0), &panelOf(front)->Panel());
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('\n')).toStdString();

    // Out of range: reported, empty result, nothing made.
    EXPECT_EQ(serverCallback(lb({"rm", panels, "GetItem", lb({5})})), "");
    EXPECT_EQ(serverCallback(lb({"rm", panels, "Insert", lb({9})})), "");
    EXPECT_EQ(serverCallback(lb({"gp", panels, "Count"})), "2");
    EXPECT_EQ(promptTexts().size(), 2);

    // The server's own close of a panel leaves its table entry to the server; closing the bar
    // takes the other peer's entry with it.
    const int frontHandle = panelOf(front)->Handle();
    serverCallback(lb({"co", frontHandle}));
    EXPECT_EQ(HandleRegistry::find(frontHandle), nullptr);
    EXPECT_EQ(dm->MCC()->Eval("$d(%KRVOrefs(" + front + "))"), "1");
    EXPECT_EQ(bar->Bar().count(), 2); // the panel stays in the bar
    EXPECT_EQ(serverCallback(lb({"rm", panels, "GetItem", lb({0})})), ""); // it has no wrapper now
    EXPECT_EQ(dm->MCC()->Eval("$d(%KRVOrefs(" + first + "))"), "1");
    serverCallback(lb({"co", bar->Handle()}));
    EXPECT_TRUE(bar.isNull());
    EXPECT_EQ(dm->MCC()->Eval("$d(%KRVOrefs(" + first + "))"), "0");
}

TEST_F(FamilyServerTest, AClientMadePanelsEventsReachTheServerOnceItBindsThem)
{
    writeRoutine({"PanelClick(t,a) s ^KRVT(\"clicked\")=$li(a,1) q 1",
                  "Hint(t,a) s $li(a,3)=\"server's \"_$li(a,3),^KRVT(\"bar\")=$li(a,1) q 1"});
    TMStatusBar *bar = create<TMStatusBar>("%TMStatusBar", newServerPeer());
    ASSERT_NE(bar, nullptr);
    const int panels = serverCallback(lb({"gpso", bar->Handle(), "Panels", newServerPeer()})).toInt();
    const QByteArray oref = addPanel(panels);
    TMStatusPanel *panel = panelOf(oref);
    ASSERT_NE(panel, nullptr);
    auto clickPanel = [bar] {
        const QPointF at(bar->Bar().panelRect(0).center());
        QMouseEvent release(QEvent::MouseButtonRelease, at, bar->Bar().mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&bar->Bar(), &release);
    };
    bar->Bar().resize(300, 20);
    clickPanel(); // not bound yet: nothing to call, nothing lost
    EXPECT_EQ(global("^KRVT(\"clicked\")"), "");
    const QByteArray target = newServerPeer();
    serverCallback(lb({"sp", panel->Handle(), "OnClick", lb({target, "PanelClick"})}));
    serverCallback(lb({"se", panel->Handle(), "OnHintText", target, "Hint"}));
    clickPanel();
    EXPECT_EQ(global("^KRVT(\"clicked\")"), oref);
    EXPECT_EQ(panel->DoHintText(bar->Bar().id(), QStringLiteral("proposed")), QStringLiteral("server's proposed"));
    EXPECT_EQ(global("^KRVT(\"bar\")"), QByteArray::number(bar->Bar().id()));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FamilyServerTest, TheSpeedButtonsDropDownReachesABindingUnderEitherSpelling)
{
    writeRoutine({"Drop(t,a) s ^KRVT(\"drop\")=$g(^KRVT(\"drop\"))_\"p\",$li(a,2)=\"False\" q 1",
                  "DropByName(t,a) s ^KRVT(\"drop\")=$g(^KRVT(\"drop\"))_\"n\",$li(a,3)=\"False\" q 1"});
    TMSpeedButton *button = create<TMSpeedButton>("%TMSpeedButton", newServerPeer());
    ASSERT_NE(button, nullptr);
    const QByteArray target = newServerPeer();
    // Bound through the published property, spelt "OnDropdown".
    serverCallback(lb({"sp", button->Handle(), "OnDropdown", lb({target, "Drop"})}));
    bool showMenu = true;
    bool removeClicks = true;
    button->DoDropDown(showMenu, removeClicks);
    EXPECT_FALSE(showMenu);
    EXPECT_TRUE(removeClicks);
    // Bound by the event's own name, "OnDropDown": that binding hears of it.
    serverCallback(lb({"se", button->Handle(), "OnDropDown", target, "DropByName"}));
    showMenu = true;
    button->DoDropDown(showMenu, removeClicks);
    EXPECT_TRUE(showMenu);
    EXPECT_FALSE(removeClicks);
    EXPECT_EQ(global("^KRVT(\"drop\")"), "pn");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace familyserver_test
