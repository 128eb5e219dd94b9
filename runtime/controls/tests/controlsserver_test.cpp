// Edits and buttons driven by server code through the data module: a form built by one batch,
// a click whose server method reads the edit and sets the caption, and an event whose server
// method sets a property that fires another event, three requests deep.

#include "runtime/engine/tests/enginefixture.h"

#include "runtime/controls/mbutton.h"
#include "runtime/controls/medit.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/handles.h"

#include "core/cachelist.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

using enginetest::lb;

// A plain container for the tests' forms, written the way every control wrapper is.
class TMTestPanel : public TMWinControl {
    KORVEL_WRAPPER(TMTestPanel, TMWinControl)
public:
    explicit TMTestPanel(QObject *owner) : TMWinControl(owner) { SetControl(new QWidget(), owner); }
};

KORVEL_DEFINE_WRAPPER(TMTestPanel)
void TMTestPanel::declare(TMClassBuilder<TMTestPanel> &) {}

class ControlServerTest : public enginetest::EngineTest {
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            registerControlWrappers();
            RegisterClasses<TMTestPanel>();
            return true;
        }();
        (void)registered;
        EngineTest::SetUp();
        // One batch: the panel, an edit and a button on it.
        const QByteArray answer = serverCallback(
            lb({"cac", 1,
                lb({"0", "1", "", "%TMTestPanel", "1", "2", "", "%TMEdit", "1", "3", "", "%TMButton"})}));
        const TCacheList parts(answer);
        panel.reset(dynamic_cast<TMTestPanel *>(HandleRegistry::find(parts.GetPieceInt(2))));
        edit = dynamic_cast<TMEdit *>(HandleRegistry::find(parts.GetPieceInt(5)));
        button = dynamic_cast<TMButton *>(HandleRegistry::find(parts.GetPieceInt(8)));
        ASSERT_TRUE(panel && edit && button) << answer.toHex().constData();
        dm->MCC()->Execute("s ^KRVT(\"edit\")=" + QByteArray::number(edit->Handle()) + ",^KRVT(\"button\")="
                           + QByteArray::number(button->Handle()));
    }

    void TearDown() override
    {
        panel.reset();
        EngineTest::TearDown();
    }

    std::unique_ptr<TMTestPanel> panel;
    TMEdit *edit = nullptr;
    TMButton *button = nullptr;
};

TEST_F(ControlServerTest, ClickReadsTheEditOnTheServerAndSetsTheCaption)
{
    EXPECT_EQ(edit->Edit()->parentWidget(), panel->Control());
    EXPECT_EQ(button->Oref(), QStringLiteral("3"));
    writeRoutine({"Click(t,a) s txt=$$Callback^%ZQRVXD($lb(\"gp\",^KRVT(\"edit\"),\"Text\"))",
                  " s x=$$Callback^%ZQRVXD($lb(\"sp\",^KRVT(\"button\"),\"Caption\",\"Hello \"_txt)) q 1"});
    serverCallback(lb({"sp", button->Handle(), "OnClick", lb({"3", "Click"})}));
    edit->EditRef().setText(QStringLiteral("world"));
    button->ButtonRef().click();
    EXPECT_EQ(button->ButtonRef().text(), QStringLiteral("Hello world"));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ControlServerTest, AnEventsServerMethodFiresAnotherEventThreeRequestsDeep)
{
    // Click (request 1) -> the server sets the edit's text (callback) -> the edit's change event
    // (request 2) -> the server sets the button's hint and reads the edit (callbacks, level 3).
    writeRoutine({
        "Click(t,a) s x=$$Callback^%ZQRVXD($lb(\"sp\",^KRVT(\"edit\"),\"Text\",\"typed by server\")) q 1",
        "Change(t,a) s ^KRVT(\"seen\")=$$Callback^%ZQRVXD($lb(\"gp\",^KRVT(\"edit\"),\"Text\"))",
        " s x=$$Callback^%ZQRVXD($lb(\"sp\",^KRVT(\"button\"),\"Hint\",\"changed \"_$li(a,1))) q 1",
    });
    serverCallback(lb({"se", button->Handle(), "OnClick", "3", "Click"}));
    serverCallback(lb({"sp", edit->Handle(), "OnChange", lb({"2", "Change"})}));
    button->ButtonRef().click();
    EXPECT_EQ(edit->EditRef().text(), QStringLiteral("typed by server"));
    EXPECT_EQ(global("^KRVT(\"seen\")"), "typed by server");
    EXPECT_EQ(button->Hint(), QStringLiteral("changed 2"));
    EXPECT_EQ(dm->MCC()->busyCount(), 0);
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ControlServerTest, TheServerClosesAButtonFromInsideItsOwnClick)
{
    writeRoutine({"Click(t,a) s x=$$Callback^%ZQRVXD($lb(\"co\",^KRVT(\"button\"))) q 1"});
    serverCallback(lb({"se", button->Handle(), "OnClick", "3", "Click"}));
    const int handle = button->Handle();
    QPointer<QPushButton> control = button->Button();
    control->click();
    EXPECT_EQ(HandleRegistry::find(handle), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(control.isNull());
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

} // namespace
