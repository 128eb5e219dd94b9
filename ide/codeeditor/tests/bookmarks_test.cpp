#include "ide/codeeditor/bookmarks.h"

#include <gtest/gtest.h>

#include <memory>

namespace bookmarks_test {

TEST(GlobalBookmarks, EachNumberOnceAcrossMethodsAndTabs)
{
    TGlobalBookmarksInfo marks;
    auto tab = std::make_unique<QObject>();
    marks.SetTabBookmark(3, tab.get(), 1, 10);
    marks.SetNodeBookmark(5, QStringLiteral("P:A"), 2, 4);
    marks.SetNodeBookmark(6, QStringLiteral("P:A"), 1, 9);
    // Setting 3 in a method moves it there.
    marks.SetNodeBookmark(3, QStringLiteral("P:B"), 4, 2);
    EXPECT_EQ(marks.Count(), 3);
    EXPECT_TRUE(marks.GetTabBookmarks(tab.get()).isEmpty());
    TGlobalBookmark b;
    ASSERT_TRUE(marks.FindBookmark(3, b));
    EXPECT_EQ(b.OwnerKind, 0);
    EXPECT_EQ(b.Method, QStringLiteral("P:B"));
    EXPECT_EQ(b.Line, 2);

    // The list offered to an editor: its own, then the others' numbers it lacks.
    QList<TGlobalBookmark> list = marks.GetNodeBookmarks(QStringLiteral("P:A"));
    ASSERT_EQ(list.size(), 2);
    marks.AddGlobalBookmarks(list);
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(list.last().Number, 3);

    // Deleting a method drops all of its bookmarks.
    marks.RemoveNodeBookmarks(QStringLiteral("P:A"));
    EXPECT_EQ(marks.Numbers(), QSet<int>{3});
    marks.RemoveBookmark(3);
    EXPECT_FALSE(marks.FindBookmark(3, b));

    // A closed tab takes its bookmarks with it.
    marks.SetTabBookmark(1, tab.get(), 1, 1);
    marks.SetTabBookmark(2, tab.get(), 1, 2);
    tab.reset();
    EXPECT_EQ(marks.Count(), 0);
    EXPECT_FALSE(marks.FindBookmark(1, b));
}

} // namespace bookmarks_test
