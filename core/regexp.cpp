#include "core/regexp.h"
#include "core/errors.h"

#include <QRegularExpression>

void TRegExpResultList::Add(int position, int length, const QString &text)
{
    FItems.append(TRegExpResultItem{position, length, text});
}

void TRegExpResultList::Clear()
{
    FItems.clear();
}

int TRegExpResultList::Count() const
{
    return static_cast<int>(FItems.size());
}

bool TRegExpResultList::GetItem(int index, TRegExpResultItem &item) const
{
    if (index < 0 || index >= FItems.size())
        return false;
    item = FItems.at(index);
    return true;
}

void SetRegExprModifiers(QRegularExpression &expression, int flags)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (flags & reModifierI)
        options |= QRegularExpression::CaseInsensitiveOption;
    if (flags & reModifierS)
        options |= QRegularExpression::DotMatchesEverythingOption;
    if (!(flags & reModifierG))
        options |= QRegularExpression::InvertedGreedinessOption;
    if (flags & reModifierM)
        options |= QRegularExpression::MultilineOption;
    if (flags & reModifierX)
        options |= QRegularExpression::ExtendedPatternSyntaxOption;
    expression.setPatternOptions(options);
}

namespace {

QRegularExpression compiled(const QString &pattern, int flags)
{
    QRegularExpression expression(pattern);
    SetRegExprModifiers(expression, flags);
    if (!expression.isValid()) {
        throw EDravexUserError(QStringLiteral("Invalid regular expression \"%1\": %2 at position %3")
                                   .arg(pattern, expression.errorString())
                                   .arg(expression.patternErrorOffset() + 1));
    }
    return expression;
}

} // namespace

bool RegExprMatches(const QString &text, const QString &expression, int flags)
{
    return compiled(expression, flags).match(text).hasMatch();
}

bool RegExprFind(const QString &text, const QString &expression, TRegExpResultList *results, int flags)
{
    if (!results)
        return false;
    results->Clear();
    const QRegularExpressionMatch match = compiled(expression, flags).match(text);
    if (!match.hasMatch())
        return false;
    for (int group = 0; group <= match.lastCapturedIndex(); ++group) {
        const qsizetype start = match.capturedStart(group);
        if (start < 0)
            continue; // the group took no part in this match
        results->Add(static_cast<int>(start) + 1, static_cast<int>(match.capturedLength(group)),
                     match.captured(group));
    }
    return true;
}
