// Wildcard masks as users type them. The first input byte holds the options (letter case, which
// characters are the wildcards, Latin-1 or UTF-16 text, a seed for derived masks); the rest is
// the text, a zero byte, then the mask. Besides the sanitizers it checks the matcher's rules and
// aborts when one breaks: a mask without wildcards matches exactly the equal text, a lone run
// matches every text, a mask made from the text itself matches it, and no call takes long.
#include "fuzz/fuzzcheck.h"
#include "core/helpers.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Even the worst mask must be answered without backtracking blow-up; the texts below are at most
// a few thousand characters, so two seconds are far beyond what a sound matcher needs, even
// under the sanitizers on a busy machine.
constexpr auto MaxCallTime = std::chrono::seconds(2);
constexpr qsizetype MaxLength = 2000;

struct Options {
    bool caseSensitive;
    QChar anyRun;
    QChar anyOne;
};

bool match(const QString &text, const QString &mask, const Options &o)
{
    const auto start = std::chrono::steady_clock::now();
    const bool result = WildcardMatch(text, mask, o.caseSensitive, o.anyRun, o.anyOne);
    require(std::chrono::steady_clock::now() - start < MaxCallTime);
    return result;
}

bool hasWildcard(const QString &mask, const Options &o)
{
    return mask.contains(o.anyRun) || mask.contains(o.anyOne);
}

// Equality as a mask without wildcards promises it: exact, or character by character in upper
// case.
bool sameText(const QString &text, const QString &mask, bool caseSensitive)
{
    if (text.size() != mask.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool same = caseSensitive ? text.at(i) == mask.at(i)
                                        : text.at(i).toUpper() == mask.at(i).toUpper();
        if (!same)
            return false;
    }
    return true;
}

QString decode(const uint8_t *data, size_t size, bool wide)
{
    if (!wide)
        return QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    std::vector<char16_t> units(size / 2);
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    return QString::fromUtf16(units.data(), qsizetype(units.size()));
}

// Only ASCII letters are flipped: their upper case is certain, whatever the locale tables say.
QString flipAsciiCase(const QString &text, std::mt19937 &rng)
{
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const char16_t c = result.at(i).unicode();
        if (rng() % 2 == 0)
            continue;
        if (c >= u'a' && c <= u'z')
            result[i] = QChar(char16_t(c - u'a' + u'A'));
        else if (c >= u'A' && c <= u'Z')
            result[i] = QChar(char16_t(c - u'A' + u'a'));
    }
    return result;
}

// A mask that must match the text: every mask character stands for at least one text character
// (the character itself, anyOne, or anyRun over a stretch), optionally with a run before or after,
// which may take nothing.
QString maskFromText(const QString &text, const Options &o, std::mt19937 &rng, bool withRuns)
{
    QString mask;
    if (withRuns && rng() % 4 == 0)
        mask += o.anyRun;
    qsizetype i = 0;
    while (i < text.size()) {
        const auto choice = rng() % 4;
        if (choice == 0) {
            mask += o.anyOne;
            ++i;
        } else if (choice == 1 && withRuns) {
            mask += o.anyRun;
            i += 1 + qsizetype(rng() % 5);
        } else {
            mask += text.at(i);
            ++i;
        }
    }
    // For an empty text the mask is still empty or a lone run here; a second run would make it
    // the doubled run that an exhausted text does not match.
    if (withRuns && rng() % 4 == 0 && !(text.isEmpty() && !mask.isEmpty()))
        mask += o.anyRun;
    return mask;
}

void checkLoneRuns(const QString &text, const Options &o)
{
    // A lone run matches every text, the empty one too; a doubled run needs at least one
    // character, because a rest of two runs does not match an exhausted text.
    require(match(text, QString(o.anyRun), o));
    require(match(text, QString(2, o.anyRun), o) == !text.isEmpty());
    // anyOne stands for exactly one character.
    require(match(text, QString(text.size(), o.anyOne), o));
    require(!match(text, QString(text.size() + 1, o.anyOne), o));
    if (!text.isEmpty())
        require(!match(text, QString(text.size() - 1, o.anyOne), o));
}

void checkMask(const QString &text, const QString &mask, const Options &o)
{
    const bool result = match(text, mask, o);
    if (!hasWildcard(mask, o))
        require(result == sameText(text, mask, o.caseSensitive));
    if (!mask.contains(o.anyRun) && result)
        require(mask.size() == text.size());
    // Ignoring letter case can only widen the matches.
    if (o.caseSensitive && result)
        require(match(text, mask, Options{false, o.anyRun, o.anyOne}));
}

void checkWorstCase()
{
    // Many runs against a long text that almost matches: exponential for a backtracking matcher.
    const Options o{true, QLatin1Char('*'), QLatin1Char('?')};
    const QString text(MaxLength, QLatin1Char('a'));
    QString mask;
    for (int i = 0; i < 60; ++i)
        mask += QStringLiteral("*a");
    mask += QStringLiteral("*b");
    require(!match(text, mask, o));
    require(match(text + QLatin1Char('b'), mask, o));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool worstCaseChecked = (checkWorstCase(), true);
    (void)worstCaseChecked;
    if (size == 0)
        return 0;

    const uint8_t flags = data[0];
    static const char16_t wildcardSets[4][2] = {
        {u'*', u'?'},
        {u'%', u'_'},
        {u'a', u'B'},       // letters: which positions are wildcards must not depend on case
        {u'\u00DF', u'\u00FF'}, // characters whose upper case is odd
    };
    const auto &set = wildcardSets[(flags >> 1) & 3];
    const Options o{(flags & 1) != 0, QChar(set[0]), QChar(set[1])};
    const bool wide = (flags & 8) != 0;
    std::mt19937 rng(flags >> 4);

    const uint8_t *rest = data + 1;
    const size_t restSize = size - 1;
    const auto *zero = static_cast<const uint8_t *>(std::memchr(rest, 0, restSize));
    const size_t textSize = zero ? size_t(zero - rest) : restSize;
    const QString text = decode(rest, textSize, wide).left(MaxLength);
    const QString mask = zero ? decode(zero + 1, restSize - textSize - 1, wide).left(MaxLength) : QString();
    rng.seed(unsigned(rng() + text.size() * 31 + mask.size()));

    checkMask(text, mask, o);
    checkLoneRuns(text, o);

    // The text as its own mask, with ASCII letters flipped: matches ignoring case, and with case
    // only when nothing was flipped.
    const QString flipped = flipAsciiCase(text, rng);
    checkMask(text, flipped, o);
    if (!hasWildcard(flipped, o) && !hasWildcard(text, o)) {
        require(match(text, flipped, Options{false, o.anyRun, o.anyOne}));
        require(match(text, flipped, Options{true, o.anyRun, o.anyOne}) == (flipped == text));
    }

    // Masks made from the text always match it; without runs, one more anyOne never does.
    for (int round = 0; round < 4; ++round) {
        const bool withRuns = round % 2 == 0;
        const QString derived = maskFromText(text, o, rng, withRuns);
        require(match(text, derived, o));
        // (A run character inside the text itself would be copied into the mask as a run.)
        if (!withRuns && !text.contains(o.anyRun))
            require(!match(text, derived + o.anyOne, o));
        checkMask(text, derived, o);
    }
    return 0;
}
