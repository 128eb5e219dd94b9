// What the runner lists and remembers: projects walked on the server, the form-class filter, the
// Reopen history and its captions.

#include "tools/larkit/runnerlists.h"

#include "core/tests/server/fixture.h"

namespace runnerlists_test_p {
namespace {

QString S(const char *text)
{
    return QString::fromLatin1(text);
}

TEST(FormClassFilter, OnlyClassesDerivedFromTheFormBaseAlone)
{
    const QList<std::pair<QString, QString>> rows = {
        {S("User.Orders"), S("%TMFormClass")},
        {S("User.Invoices"), S("%Library.TMFormClass")},
        {S("User.Both"), S("%TMFormClass,User.Mixin")},   // two superclasses
        {S("User.Hand"), S("%TMForm")},
        {S("User.Data"), S("%Persistent")},
        {S("User.None"), QString()},
        {S("User.Cased"), S("%tmformclass")},
    };
    EXPECT_EQ(FormClassesOf(rows, 5), (QStringList{S("User.Orders"), S("User.Invoices")}));
    // Servers of version 3 name the base without its package; both spellings still match.
    EXPECT_EQ(FormClassesOf(rows, 3), (QStringList{S("User.Orders"), S("User.Invoices")}));
}

TEST(ReopenHistory, EachNameOnceWithTheCommandThatRanItFirst)
{
    TReopenHistory history;
    EXPECT_TRUE(history.Add(S("Demo"), rkProject));
    EXPECT_FALSE(history.Add(S("Demo"), rkProject));
    EXPECT_FALSE(history.Add(S("Demo"), rkClass));
    EXPECT_TRUE(history.Add(S("demo"), rkClass));
    ASSERT_EQ(history.Entries().size(), 2);
    EXPECT_EQ(history.Entries().at(0).Kind, rkProject);
    EXPECT_EQ(history.Entries().at(1).Name, S("demo"));
    EXPECT_EQ(history.Entries().at(1).Kind, rkClass);

    EXPECT_EQ(MenuCaptionOf(S("Sales & Stock")), S("Sales && Stock"));
    EXPECT_EQ(MenuCaptionOf(S("&&")), S("&&&&"));
    EXPECT_EQ(MenuCaptionOf(S("Demo")), S("Demo"));
}

TEST(ProjectList, WalksTheStoredProjectsInOrder)
{
    servertest::ServerClient sample(ts::VersionProfile::V50, true);
    EXPECT_EQ(ListProjectNames(*sample.connection), (QStringList{S("ChartDemo"), S("Demo"), S("DemoClass")}));

    // Names with quotes and blanks are walked past, not broken by the request text.
    sample.server->store().set("KRVProject", {"Say \"hi\" now"}, ts::StoredValue{"x", false});
    sample.server->store().set("KRVProject", {"A\")_$$X^Y(\""}, ts::StoredValue{"x", false});
    EXPECT_EQ(ListProjectNames(*sample.connection),
              (QStringList{S("A\")_$$X^Y(\""), S("ChartDemo"), S("Demo"), S("DemoClass"), S("Say \"hi\" now")}));

    servertest::ServerClient empty;
    EXPECT_TRUE(ListProjectNames(*empty.connection).isEmpty());
}

} // namespace
} // namespace runnerlists_test_p
