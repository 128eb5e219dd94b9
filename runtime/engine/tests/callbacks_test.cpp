// The callback commands as server code sends them, each with the answer the server receives.

#include "enginefixture.h"

#include "runtime/objects/handles.h"
#include "runtime/objects/tests/testwrappers.h"

#include "platform/vcl/controlloading.h"

#include "core/cachelist.h"

#include <QPointer>

namespace enginetest {
namespace {

void registerOnce()
{
    static const bool done = [] {
        registerTestWrappers();
        return true;
    }();
    (void)done;
}

class CallbackTest : public EngineTest {
protected:
    void SetUp() override
    {
        registerOnce();
        EngineTest::SetUp();
    }

    // "no": a new wrapper of the class; null when the answer names none.
    TMComponent *create(const char *className, int ownerHandle, const QByteArray &oref)
    {
        const QByteArray answer = serverCallback(lb({"no", className, ownerHandle, oref}));
        return HandleRegistry::find(ArgToInt(answer));
    }
};

QByteArray handleOf(const TMComponent *wrapper)
{
    return QByteArray::number(wrapper->Handle());
}

TEST_F(CallbackTest, EachCommandAnswersInItsOwnLayout)
{
    QPointer<TMComponent> form = create("%TMTestControl", 0, "10@User.Form");
    ASSERT_TRUE(form);
    QPointer<TMComponent> button = create("TMTestButton", form->Handle(), "11");
    ASSERT_TRUE(button);
    auto *typed = dynamic_cast<TMTestButton *>(button.data());
    ASSERT_NE(typed, nullptr);
    // Bound as the server named it, owned by the form's widget, talking through MCC.
    EXPECT_EQ(form->Oref(), QStringLiteral("10"));
    EXPECT_EQ(button->Oref(), QStringLiteral("11"));
    EXPECT_EQ(button->Connection(), dm->MCC());
    EXPECT_EQ(typed->Button()->parentWidget(), form->WrappedObject());
    EXPECT_EQ(button->parent(), form->WrappedObject());

    const QByteArray h = handleOf(button);
    const struct {
        QByteArray command;
        QByteArray answer;
    } steps[] = {
        {lb({"sp", h, "Caption", "Go \"now\""}), ""},
        {lb({"gp", h, "caption"}), "Go \"now\""},
        {lb({"gp", h, "NoSuchProperty"}), ""},
        {lb({"gp", h, "Shift"}), TCacheList::EncodeEmpty()},
        {lb({"sp", h, "Enabled", "false"}), ""},
        {lb({"gp", h, "Enabled"}), "False"},
        {lb({"rm", h, "Sum", lb({2, 3})}), "5"},
        {lb({"rm", h, "sum", lb({2, 3})}), ""},
        {lb({"gp", 999999, "Caption"}), ""},   // names no wrapper: nothing happens
        {lb({"zz", h}), ""},                    // unknown command
        {lb({"cb", 2, lb({"sp", h, "Caption", "A"}), lb({"sp", h, "Hint", "B"})}), ""},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.command.toHex().toStdString());
        EXPECT_EQ(serverCallback(step.command), step.answer);
    }
    EXPECT_EQ(typed->Caption(), QStringLiteral("A"));
    EXPECT_EQ(typed->Hint(), QStringLiteral("B"));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();

    // "gpso": the font sub-wrapper's handle, and the sub-wrapper is bound to the server's peer.
    TMComponent *font = typed->Font();
    EXPECT_EQ(serverCallback(lb({"gpso", h, "Font", "12@%TMFont"})), handleOf(font));
    EXPECT_EQ(font->Oref(), QStringLiteral("12"));
    EXPECT_EQ(font->Connection(), dm->MCC());
    // "so" rebinds a wrapper; a number up to 1000 names none.
    EXPECT_EQ(serverCallback(lb({"so", h, "13"})), "");
    EXPECT_EQ(button->Oref(), QStringLiteral("13"));
    EXPECT_EQ(serverCallback(lb({"so", 5, "14"})), "");

    // "co": the wrapper and its control go, without a death notice (the server closed it).
    QPointer<QWidget> control = typed->Button();
    takeSent();
    EXPECT_EQ(serverCallback(lb({"co", h})), "");
    EXPECT_TRUE(button.isNull());
    EXPECT_TRUE(control.isNull());
    for (const QByteArray &sent : takeSent())
        EXPECT_FALSE(sent.contains("KRVOrefs")) << sent.constData();
    EXPECT_TRUE(form);
}

TEST_F(CallbackTest, FailuresAreShownAndAnswerWhatWasWrittenBefore)
{
    QPointer<TMComponent> button = create("TMTestButton", 0, "20");
    ASSERT_TRUE(button);
    const QByteArray h = handleOf(button);
    const int liveBefore = HandleRegistry::liveCount();
    const struct {
        QByteArray command;
        QByteArray answer;
        const char *shown;
    } cases[] = {
        // A failed creation answers no handle at all.
        {lb({"no", "TMNope", 0, "21"}), "", "Class TMNope not found"},
        {lb({"sp", h, "Enabled", "1"}), "", "Invalid enumeration value"},
        {lb({"sp", h, "Scale", "2,5"}), "", "'2,5' is not a valid floating point value"},
        // A name the class neither publishes nor forwards binds nothing.
        {lb({"sp", h, "OnNothing", lb({"5", "Click"})}), "", "Property OnNothing does not exist in class TMTestButton"},
        // Event targets and methods stand in a command text: only numbers and identifiers.
        {lb({"se", h, "OnClick", "1 k ^X", "Click"}), "", "Invalid event target: 1 k ^X"},
        {lb({"se", h, "OnClick", "5", "Click() k ^X"}), "", "Invalid event method: Click() k ^X"},
        // A method's own failure is reported by the wrapper; its result is empty.
        {lb({"rm", h, "Fail", lb({"x"})}), "", "MethodName: Fail ExceptionMessage: no value for x"},
        // Copying from a wrapper that cannot be copied reaches the dispatcher.
        {lb({"rm", h, "Assign", lb({dynamic_cast<TMTestButton *>(button.data())->Font()->Handle()})}), "",
         "MethodName: Assign ExceptionMessage: Cannot assign a TMTestFont to a TMTestButton"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        prompts->clearRecords();
        EXPECT_EQ(serverCallback(c.command), c.answer);
        EXPECT_EQ(promptTexts(), QStringList{QString::fromLatin1(c.shown)});
    }
    EXPECT_EQ(dm->EventTable().size(), 0);
    EXPECT_EQ(HandleRegistry::liveCount(), liveBefore);

    // In a batch each command stands alone: the failing one is shown, the others run; a count
    // beyond the commands given runs those there are.
    prompts->clearRecords();
    EXPECT_EQ(serverCallback(lb({"cb", 99, lb({"sp", h, "Left", "7"}), lb({"sp", h, "Enabled", "maybe"}),
                                 lb({"sp", h, "Hint", "after"})})),
              "");
    EXPECT_EQ(promptTexts(), QStringList{QStringLiteral("Invalid enumeration value")});
    auto *typed = dynamic_cast<TMTestButton *>(button.data());
    EXPECT_EQ(typed->Left(), 7);
    EXPECT_EQ(typed->Hint(), QStringLiteral("after"));
}

TEST_F(CallbackTest, CreateAdoptAndReachSubObjectsInOneBatch)
{
    // The form the start-up made itself, adopted by handle.
    auto *startupForm = new TMTestControl(nullptr);
    startupForm->AfterConstruction();
    std::unique_ptr<TMComponent> formOwner(startupForm);
    const QByteArray formHandle = handleOf(startupForm);

    const QByteArray tuples = lb({"0", "30", formHandle, "TMForm",       // adopt
                                  "30", "31", "", "TMTestButton",         // create on the form
                                  "31", "32", "Font", "",                 // the button's font
                                  "30", "33", "", "%TMTestControl"});     // '%' dropped
    const QByteArray answer = serverCallback(lb({"cac", 1, tuples}));

    const TCacheList parts(answer);
    ASSERT_EQ(parts.Count(), 12) << answer.toHex().constData();
    TMComponent *button = HandleRegistry::find(parts.GetPieceInt(5));
    TMComponent *control = HandleRegistry::find(parts.GetPieceInt(11));
    ASSERT_NE(dynamic_cast<TMTestButton *>(button), nullptr);
    ASSERT_NE(dynamic_cast<TMTestControl *>(control), nullptr);
    TMComponent *font = static_cast<TMTestButton *>(button)->Font();
    const QByteArray expected = lb({"30", formHandle, 0}) + lb({"31", handleOf(button), formHandle.toInt()})
                                + lb({"32", handleOf(font), button->Handle()})
                                + lb({"33", handleOf(control), formHandle.toInt()});
    EXPECT_EQ(answer, expected);
    EXPECT_EQ(button->WrappedObject()->parent(), startupForm->WrappedObject());
    EXPECT_EQ(button->Oref(), QStringLiteral("31"));
    EXPECT_EQ(font->Oref(), QStringLiteral("32"));
    EXPECT_EQ(dm->NameMap().size(), 4);

    // Without the reset the map grows; the same line is never added twice.
    serverCallback(lb({"cac", 0, lb({"0", "30", formHandle, "TMForm"})}));
    EXPECT_EQ(dm->NameMap().size(), 4);

    // A failing tuple: the parts before it, then its own part without a handle; nothing after.
    prompts->clearRecords();
    const int liveBefore = HandleRegistry::liveCount();
    const QByteArray failing = serverCallback(
        lb({"cac", 0,
            lb({"30", "40", "", "TMTestButton", "30", "41", "", "TMNope", "30", "42", "", "TMTestButton"})}));
    const TCacheList failed(failing);
    ASSERT_EQ(failed.Count(), 6) << failing.toHex().constData();
    EXPECT_EQ(failed.GetPiece(4), "41");
    EXPECT_EQ(failed.GetPiece(5), "");
    EXPECT_EQ(HandleRegistry::liveCount(), liveBefore + 2); // the one button and its font
    EXPECT_EQ(promptTexts(), QStringList{QStringLiteral("Class TMNope not found")});

    // An owner reference that is neither "0" nor mapped stops the command.
    prompts->clearRecords();
    const QByteArray unknownOwner = serverCallback(lb({"cac", 0, lb({"77", "50", "", "TMTestButton"})}));
    EXPECT_EQ(unknownOwner, lb({"50", "", 0}));
    EXPECT_EQ(promptTexts(), QStringList{QStringLiteral("List index out of bounds (-1)")});

    // The reset flag empties the map first; a dead wrapper's lines leave it at once.
    const QByteArray controlHandle = handleOf(control);
    const qsizetype linesBefore = dm->NameMap().size();
    delete control;
    EXPECT_EQ(dm->NameMap().size(), linesBefore - 1);
    for (const TDM::NameMapLine &line : dm->NameMap())
        EXPECT_NE(line.Handle, controlHandle);
    serverCallback(lb({"cac", 1, lb({"0", "60", formHandle, "TMForm"})}));
    ASSERT_EQ(dm->NameMap().size(), 1);
    EXPECT_EQ(dm->NameMap().first().Oref, "60");
}

TEST_F(CallbackTest, ControlsMadeWhileLoadingAreFinishedWhenTheStateReturnsToWait)
{
    QPointer<TMComponent> form = create("TMTestControl", 0, "70");
    dm->SetLoadState(TClientState::Loading);
    QPointer<TMComponent> button = create("TMTestButton", form->Handle(), "71");
    ASSERT_TRUE(button);
    QObject *control = button->WrappedObject();
    EXPECT_TRUE(IsControlLoading(control));
    EXPECT_EQ(dm->LoadingCount(), 1);
    // Events are not sent while loading.
    dm->SetObjectEvent(*button, QStringLiteral("OnClick"), "9", "Click");
    takeSent();
    static_cast<TMTestButton *>(button.data())->Button()->click();
    EXPECT_TRUE(takeSent().empty());

    dm->SetLoadState(TClientState::NoWait);
    EXPECT_TRUE(IsControlLoading(control));
    dm->SetLoadState(TClientState::Wait);
    EXPECT_FALSE(IsControlLoading(control));
    EXPECT_EQ(dm->LoadingCount(), 0);
}

} // namespace
} // namespace enginetest
