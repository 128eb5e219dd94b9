/*
 * Each round hands InputQuery the answer of the round before, so a refused name can be corrected
 * instead of typed again.
 */
#include "ide/sources/newnamequery.h"

#include "core/prompts.h"

std::optional<QString> QueryNewName(const QString &caption, const QString &prompt, const QString &old,
                                    const std::function<bool(const QString &answer)> &valid)
{
    QString answer = old;
    do {
        if (!InputQuery(caption, prompt, answer))
            return std::nullopt;
    } while (answer.isEmpty() || answer == old || !valid(answer));
    return answer;
}
