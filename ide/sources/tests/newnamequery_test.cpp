// The rename question: what it asks again, what ends it, and what it proposes each time.

#include "ide/sources/newnamequery.h"

#include "core/prompts.h"

#include <gtest/gtest.h>

#include <optional>

namespace newnamequerytest {
namespace {

TEST(QueryNewName, AsksAgainUntilANewNameTheCheckAcceptsOrACancel)
{
    const auto valid = [](const QString &name) { return !name.contains(QLatin1Char('!')); };
    const struct {
        QStringList answers; // "<cancel>" cancels
        std::optional<QString> result;
        QStringList proposed;
    } cases[] = {
        {{"New"}, QStringLiteral("New"), {"Old"}},
        {{"", "Old", "Bad!", "Good"}, QStringLiteral("Good"), {"Old", "", "Old", "Bad!"}},
        {{"<cancel>"}, std::nullopt, {"Old"}},
        {{"Bad!", "<cancel>"}, std::nullopt, {"Old", "Bad!"}},
    };
    for (const auto &c : cases) {
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        ScriptedUserPrompts *prompts = scripted.get();
        ScopedUserPrompts scope(std::move(scripted));
        for (const QString &answer : c.answers) {
            if (answer == QLatin1String("<cancel>"))
                prompts->cancelInput();
            else
                prompts->answerInput(answer);
        }
        const std::optional<QString> result = QueryNewName(QStringLiteral("Rename"), QStringLiteral("New name"), QStringLiteral("Old"), valid);
        EXPECT_EQ(result, c.result) << c.answers.join(QLatin1Char(',')).toStdString();
        QStringList proposed;
        for (const PromptRecord &r : prompts->records()) {
            EXPECT_EQ(r.caption, QStringLiteral("Rename"));
            EXPECT_TRUE(r.scripted);
            proposed.append(r.proposed);
        }
        EXPECT_EQ(proposed, c.proposed) << c.answers.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(prompts->pendingAnswers(), 0);
    }
}

} // namespace
} // namespace newnamequerytest
