#include "core/tests/latin1.h"
#include <gtest/gtest.h>

#include "core/prompts.h"
#include "core/tests/qtprinters.h"

namespace {

TEST(Prompts, DefaultButtonIsTheOneEnterPresses)
{
    struct Case {
        TMsgDlgButtons buttons;
        TModalResult expected;
    };
    const Case cases[] = {
        {mbOK, mrOk},
        {mbOKCancel, mrOk},
        {mbYesNo, mrYes},
        {mbYesNoCancel, mrYes},
        {mbAbortRetryIgnore, mrRetry},
        {mbNo | mbCancel, mrNo},
        {mbYesToAll | mbNoToAll, mrNoToAll},  // no OK, Yes or Retry: the first in button order
        {mbCancel | mbIgnore, mrCancel},
        {TMsgDlgButtons(), mrNone},
    };
    for (const Case &c : cases)
        EXPECT_EQ(defaultResultOf(c.buttons), c.expected);
}

TEST(Prompts, ButtonResultsKeepTheSystemNumbers)
{
    // Stored and sent answers rely on these numbers.
    EXPECT_EQ(modalResultOf(mbOK), 1);
    EXPECT_EQ(modalResultOf(mbCancel), 2);
    EXPECT_EQ(modalResultOf(mbYes), 6);
    EXPECT_EQ(modalResultOf(mbNo), 7);
    EXPECT_EQ(modalResultOf(mbYesToAll), 10);
}

TEST(Prompts, ScriptedAnswersInOrderAndRecordsEveryPrompt)
{
    auto owned = std::make_unique<ScriptedUserPrompts>();
    ScriptedUserPrompts *prompts = owned.get();
    ScopedUserPrompts scope(std::move(owned));
    prompts->answer(mrNo);
    prompts->answer(mrYes);
    prompts->answerInput(S("NewName.MAC"));
    prompts->cancelInput();
    prompts->answer(mrOk); // an input box accepted as it was proposed

    EXPECT_FALSE(ConfirmYesNo(S("Delete it?"), S("Korvel Studio")));
    EXPECT_TRUE(ConfirmYesNo(S("Really?")));
    QString name = S("Old.MAC");
    EXPECT_TRUE(InputQuery(S("Save as"), S("New name"), name));
    EXPECT_EQ(name, S("NewName.MAC"));
    EXPECT_EQ(InputBox(S("Rename"), S("Name:"), S("keep")), S("keep"));
    QString proposed = S("Proposed");
    EXPECT_TRUE(InputQuery(S("Q"), S("P"), proposed));
    EXPECT_EQ(proposed, S("Proposed"));
    EXPECT_EQ(prompts->pendingAnswers(), 0);

    // Nothing left: the default answer, marked as unexpected.
    EXPECT_EQ(MessageDlgCentered(S("Server does not response."), mtError, mbOK), mrOk);
    InfoMessage(S("Done"));
    EXPECT_EQ(prompts->unscriptedPrompts(), 2);

    const QList<PromptRecord> &records = prompts->records();
    ASSERT_EQ(records.size(), 7);
    EXPECT_EQ(records[0].kind, PromptRecord::Message);
    EXPECT_EQ(records[0].text, S("Delete it?"));
    EXPECT_EQ(records[0].caption, S("Korvel Studio"));
    EXPECT_EQ(records[0].type, mtConfirmation);
    EXPECT_EQ(records[0].buttons, mbYesNo);
    EXPECT_EQ(records[0].result, mrNo);
    EXPECT_EQ(records[1].caption, QString()); // the application's title is the dialog's business
    EXPECT_EQ(records[2].kind, PromptRecord::Input);
    EXPECT_EQ(records[2].caption, S("Save as"));
    EXPECT_EQ(records[2].text, S("New name"));
    EXPECT_EQ(records[2].proposed, S("Old.MAC"));
    EXPECT_TRUE(records[2].accepted);
    EXPECT_FALSE(records[3].accepted);
    EXPECT_TRUE(records[4].scripted);
    EXPECT_FALSE(records[5].scripted);
    EXPECT_EQ(records[5].type, mtError);
    EXPECT_EQ(records[6].type, mtInformation);
    EXPECT_EQ(records[6].buttons, TMsgDlgButtons(mbOK));
}

TEST(Prompts, SilentNeverAcceptsAnInputBox)
{
    SilentUserPrompts silent;
    QString value = S("unchanged");
    // A caller that asks again until the answer is valid must not loop for ever unattended.
    EXPECT_FALSE(silent.inputQuery(S("c"), S("p"), value));
    EXPECT_EQ(value, S("unchanged"));
    EXPECT_EQ(silent.inputBox(S("c"), S("p"), S("default")), S("default"));
    EXPECT_TRUE(silent.confirmYesNo(S("Overwrite?"))); // Yes is what Enter would press
    EXPECT_EQ(silent.message(S("m"), mtWarning, mbYesNoCancel, QString()), mrYes);
    EXPECT_EQ(silent.records().size(), 4);
}

TEST(Prompts, ScopesRestoreThePreviousPromptsAndNoneIsNeverNull)
{
    IUserPrompts *outer = userPrompts();
    ASSERT_NE(outer, nullptr);
    {
        auto owned = std::make_unique<ScriptedUserPrompts>();
        IUserPrompts *inner = owned.get();
        ScopedUserPrompts scope(std::move(owned));
        EXPECT_EQ(userPrompts(), inner);
        {
            ScopedUserPrompts nothing(nullptr);
            ASSERT_NE(userPrompts(), nullptr); // falls back to a silent one
            EXPECT_NE(userPrompts(), inner);
            EXPECT_EQ(MessageDlgCentered(S("x"), mtWarning, mbOKCancel), mrOk);
        }
        EXPECT_EQ(userPrompts(), inner);
    }
    EXPECT_EQ(userPrompts(), outer);
}

} // namespace
