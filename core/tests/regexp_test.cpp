#include "core/tests/latin1.h"
#include <gtest/gtest.h>

#include "core/tests/qtprinters.h"

#include "core/errors.h"
#include "core/regexp.h"

namespace {

struct Item {
    int position, length;
    const char *text;
};

TEST(RegExp, FindListsTheMatchAndTakingPartGroupsWithOneBasedPositions)
{
    struct Case {
        const char *text, *pattern;
        int flags;
        std::vector<Item> items;
    };
    const Case cases[] = {
        {"abc123def", "([a-z]+)(\\d+)(x)?", reModifierG, {{1, 6, "abc123"}, {1, 3, "abc"}, {4, 3, "123"}}},
        {"xx ab", "a(b)", 0, {{4, 2, "ab"}, {5, 1, "b"}}},
        {"key=", "(\\w+)=(\\w*)", reModifierG, {{1, 4, "key="}, {1, 3, "key"}, {5, 0, ""}}},
        {"zzz", "(a)|(z)", 0, {{1, 1, "z"}, {1, 1, "z"}}},   // group 1 took no part
        {"one two", "\\w+", reModifierG, {{1, 3, "one"}}},   // run once: the first match only
    };
    for (const Case &c : cases) {
        TRegExpResultList list;
        list.Add(99, 9, S("stale"));
        ASSERT_TRUE(RegExprFind(S(c.text), S(c.pattern), &list, c.flags)) << c.pattern;
        ASSERT_EQ(list.Count(), int(c.items.size())) << c.pattern;
        for (int i = 0; i < list.Count(); ++i) {
            TRegExpResultItem item;
            ASSERT_TRUE(list.GetItem(i, item));
            EXPECT_EQ(item.Position, c.items[i].position) << c.pattern << " item " << i;
            EXPECT_EQ(item.Length, c.items[i].length) << c.pattern << " item " << i;
            EXPECT_EQ(item.Text, S(c.items[i].text)) << c.pattern << " item " << i;
            EXPECT_EQ(S(c.text).mid(item.Position - 1, item.Length), item.Text);
        }
    }
}

TEST(RegExp, NoMatchOrNoListGivesFalse)
{
    TRegExpResultList list;
    list.Add(1, 1, S("stale"));
    EXPECT_FALSE(RegExprFind(S("abc"), S("x"), &list, 0));
    EXPECT_EQ(list.Count(), 0); // cleared before the run
    EXPECT_FALSE(RegExprFind(S("abc"), S("a"), nullptr, 0));

    TRegExpResultItem item{7, 8, S("kept")};
    list.Add(1, 2, S("ab"));
    EXPECT_FALSE(list.GetItem(1, item));
    EXPECT_FALSE(list.GetItem(-1, item));
    EXPECT_EQ(item.Position, 7);
    EXPECT_EQ(item.Text, S("kept"));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(RegExp, ModifierBitsSwitchBothWays)
{
    struct Case {
        const char *text, *pattern;
        int flags;
        bool matches;
    };
    const Case cases[] = {
        {"ABC", "abc", 0, false},
        {"ABC", "abc", reModifierI, true},
        {"a\nb", "a.b", 0, false},
        {"a\nb", "a.b", reModifierS, true},
        {"x\ny", "^y$", 0, false},
        {"x\ny", "^y$", reModifierM, true},
        {"ab", "a b # comment", 0, false},
        {"ab", "a b # comment", reModifierX, true},
        {"ABC", "abc", reModifierR | reModifierG, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RegExprMatches(S(c.text), S(c.pattern), c.flags), c.matches) << c.pattern << " flags " << c.flags;

    // Without g quantifiers are lazy.
    TRegExpResultList list;
    ASSERT_TRUE(RegExprFind(S("aaa"), S("a+"), &list, reModifierG));
    TRegExpResultItem greedy;
    list.GetItem(0, greedy);
    EXPECT_EQ(greedy.Length, 3);
    ASSERT_TRUE(RegExprFind(S("aaa"), S("a+"), &list, 0));
    TRegExpResultItem lazy;
    list.GetItem(0, lazy);
    EXPECT_EQ(lazy.Length, 1);
}

TEST(RegExp, BadExpressionIsAClearError)
{
    try {
        RegExprMatches(S("abc"), S("a(b"), 0);
        FAIL() << "no error";
    } catch (const EDravexUserError &error) {
        EXPECT_TRUE(error.message().contains(S("a(b"))) << error.what();
    }
    TRegExpResultList list;
    EXPECT_THROW(RegExprFind(S("abc"), S("[z-a]"), &list, 0), EDravexUserError);
}

} // namespace
