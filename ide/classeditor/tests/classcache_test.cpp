// The class catalogue in memory: loading row sets of both layouts, the family lists and their
// completion in any row order, lookups, superclass resolution and inherited members.

#include "ide/classeditor/classcache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace classcache_test {
namespace {

QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// A row of the older layout: flags in columns 3 (datatype), 6 (persistent) and 7 (serial).
TClassListRow flagRow(const char *name, const char *super, const char *hidden = "0", const char *datatype = "0",
                      const char *system = "0", const char *persistent = "0", const char *serial = "0")
{
    return TClassListRow{S(name), S(super), S(hidden), S(datatype), S(system), S(persistent), S(serial)};
}

// A row of the newer layout: the class type as text in column 3.
TClassListRow typeRow(const char *name, const char *super, const char *type)
{
    return TClassListRow{S(name), S(super), S("0"), S(type), S("0"), S("not a number"), S("")};
}

class ClassCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cache.ServerVersion = [this] { return major; };
        cache.ApiVersion = [this] { return api; };
        // Classes are "opened" in memory: whatever they hold counts as their definition.
        cache.OpenClass = [this](const QString &name) {
            opened.append(name);
            if (TCacheClass *cls = cache.FindClass(name))
                cls->Loaded = true;
        };
    }

    TCacheClass &loaded(const char *name, const char *super)
    {
        auto cls = std::make_unique<TCacheClass>();
        cls->SetClassName(S(name));
        cls->Super = S(super);
        cls->Loaded = true;
        return *cache.AddClassToCache(std::move(cls));
    }

    TClassCache cache;
    int major = 5;
    int api = 50;
    QStringList opened;
};

TEST_F(ClassCacheTest, RowsOfEitherLayoutGiveTheTypeFlags)
{
    cache.LoadRows({flagRow("%Library.String", "%Library.DataType", "0", "1", "2"),
                    flagRow("Shop.Order", "%Library.Persistent", "0", "0", "0", "1", "0"),
                    flagRow("Shop.Address", "%Library.SerialObject", "0", "0", "0", "x", "1")},
                   false);
    ASSERT_EQ(cache.Count(), 3);
    const TCacheClass *string = cache.FindClass(S("%String"));
    ASSERT_TRUE(string);
    EXPECT_TRUE(string->Datatype && string->System && !string->Persistent);
    EXPECT_TRUE(cache.FindClass(S("Shop.Order"))->Persistent);
    // Text that is no number counts as 0.
    EXPECT_FALSE(cache.FindClass(S("Shop.Address"))->Persistent);
    EXPECT_TRUE(cache.FindClass(S("Shop.Address"))->Serial);
    for (const TCacheClass *cls : cache.Classes()) {
        EXPECT_TRUE(cls->ExistsOnServer);
        EXPECT_FALSE(cls->Loaded);
    }

    cache.LoadRows({typeRow("Shop.Order", "%Library.Persistent", "persistent"),
                    typeRow("Shop.Address", "%Library.SerialObject", "serial"),
                    typeRow("%Library.String", "%Library.DataType", "datatype"),
                    typeRow("Shop.Flag", "%Library.Persistent", "Persistent")},
                   true);
    EXPECT_EQ(cache.Count(), 4); // the catalogue is emptied first
    EXPECT_TRUE(cache.FindClass(S("Shop.Order"))->Persistent);
    EXPECT_TRUE(cache.FindClass(S("Shop.Address"))->Serial);
    EXPECT_TRUE(cache.FindClass(S("%Library.String"))->Datatype);
    // The comparison is exact.
    EXPECT_FALSE(cache.FindClass(S("Shop.Flag"))->Persistent);
}

TEST_F(ClassCacheTest, FamiliesAreCompleteInAnyRowOrder)
{
    // Deep chains of every family, a form class made of two superclasses, a hidden class in the
    // middle of a chain.
    QList<TClassListRow> rows = {
        flagRow("%Library.Query", ""),
        flagRow("Q.One", "%Library.Query"),
        flagRow("Q.Two", "Q.One"),
        flagRow("Q.Three", "Q.Two"),
        flagRow("%Library.TMPersistent", "%Library.RegisteredObject"),
        flagRow("%Library.TMComponent", "%Library.TMPersistent"),
        flagRow("%Library.TMForm", "%Library.TMComponent"),
        flagRow("%Library.Storage", ""),
        flagRow("S.Mine", "%Library.Storage"),
        flagRow("%Library.SerialState", ""),
        flagRow("SS.Mine", "%Library.SerialState"),
        flagRow("F.Base", "%Library.TMFormClass"),
        flagRow("F.Hidden", "F.Base", "1"),
        flagRow("F.Below", "F.Hidden"),
        flagRow("F.Mixed", "Shop.Item,F.Base"),
    };
    const QStringList expectedQueries = {S("%Library.Query"), S("Q.One"), S("Q.Two"), S("Q.Three")};
    // (A form made of two superclasses joins only in the first pass: FamilyRulesOfTheFirstPass.)
    const QStringList expectedForms = {S("%Library.TMFormClass"), S("F.Base"), S("F.Hidden"), S("F.Below")};
    // The server's order, reversed (every subclass before its superclass), and shuffles.
    std::vector<QList<TClassListRow>> orders{rows, QList<TClassListRow>(rows.rbegin(), rows.rend())};
    std::mt19937 random(21);
    for (int i = 0; i < 30; ++i) {
        std::shuffle(rows.begin(), rows.end(), random);
        orders.push_back(rows);
    }
    for (const QList<TClassListRow> &order : orders) {
        cache.FormClassNames.clear();
        cache.ComponentClassNames.clear();
        cache.LoadRows(order, false);
        QStringList queries = cache.QueryClassNames.Names();
        queries.sort();
        QStringList sortedQueries = expectedQueries;
        sortedQueries.sort();
        EXPECT_EQ(queries, sortedQueries);
        for (const QString &form : expectedForms)
            EXPECT_TRUE(cache.FormClassNames.contains(form)) << form.toStdString();
        EXPECT_FALSE(cache.FormClassNames.contains(S("Shop.Item")));
        EXPECT_TRUE(cache.ComponentClassNames.contains(S("%Library.TMForm")));
        // The bases themselves are no storage or serial-state class to choose.
        EXPECT_EQ(cache.StorageClassNames.Names(), QStringList{S("S.Mine")});
        EXPECT_EQ(cache.SerialStateClassNames.Names(), QStringList{S("SS.Mine")});
        // A hidden class is not cached, but classes below it still join its family.
        EXPECT_FALSE(cache.FindClass(S("F.Hidden")));
        ASSERT_TRUE(cache.FindClass(S("F.Below")));
        ASSERT_TRUE(cache.FindClass(S("F.Mixed")));
    }
}

TEST_F(ClassCacheTest, FamilyRulesOfTheFirstPass)
{
    cache.HideHiddenClasses = false;
    cache.LoadRows({flagRow("%Library.TMFormClass", "%Library.TMPersistent"), flagRow("%Library.Query", ""),
                    flagRow("A.Form", "%Library.TMFormClass"), flagRow("A.Query", "%Library.Query,X.Other"),
                    flagRow("A.Late", "A.Form"), flagRow("A.Later", "A.Lazy"), flagRow("A.Lazy", "A.Form")},
                   false);
    // The form base is a form; its subclasses found in the first pass are forms; the query
    // family tests the whole superclass text, so two superclasses keep a class out.
    EXPECT_TRUE(cache.FindClass(S("%Library.TMFormClass"))->IsForm);
    EXPECT_TRUE(cache.FindClass(S("A.Late"))->IsForm);
    EXPECT_FALSE(cache.QueryClassNames.contains(S("A.Query")));
    // Found only by the completing passes: in the list, but its flag stays as the row left it.
    EXPECT_TRUE(cache.FormClassNames.contains(S("A.Later")));
    EXPECT_FALSE(cache.FindClass(S("A.Later"))->IsForm);
}

TEST_F(ClassCacheTest, LookupsAndBookkeeping)
{
    loaded("%Library.String", "");
    loaded("Shop.Order", "");
    loaded("Shop.Item", "");
    loaded("User.Thing", "");
    EXPECT_EQ(cache.FindClass(S("%Library.CacheString")), cache.FindClass(S("%String")));
    EXPECT_EQ(cache.FindClass(S("Thing")), cache.FindClass(S("User.Thing")));
    EXPECT_EQ(cache.FindClass(S("shop.order")), nullptr);
    EXPECT_EQ(cache.ClassNamesText(), S("%Library.String\r\nShop.Order\r\nShop.Item\r\nUser.Thing"));

    TCacheClass *item = cache.FindClass(S("Shop.Item"));
    cache.RenameClassInCache(*item, S("Shop.Line"));
    EXPECT_EQ(cache.FindClass(S("Shop.Line")), item);
    EXPECT_EQ(cache.FindClass(S("Shop.Item")), nullptr);

    // Removing a class keeps every later class findable at its new place.
    EXPECT_TRUE(cache.RemoveClass(S("Shop.Order")));
    EXPECT_EQ(cache.Count(), 3);
    EXPECT_EQ(cache.FindClass(S("Shop.Line")), item);
    EXPECT_EQ(cache.FindClass(S("User.Thing"))->ClassName(), S("User.Thing"));
    EXPECT_FALSE(cache.RemoveClass(S("Shop.Order")));
    cache.ClearClassCache();
    EXPECT_EQ(cache.ClassNamesText(), QString());
    EXPECT_EQ(PackageOfClassName(S("A.B.C")), S("A.B"));
    EXPECT_EQ(PackageOfClassName(S("Plain")), QString());
}

TEST_F(ClassCacheTest, SuperclassWithoutPackageResolvesToTheOwnPackage)
{
    loaded("Shop.Item", "");
    loaded("Shop.Order", "Item");
    EXPECT_EQ(cache.ResolveSuperName(S("Shop.Order"), S("Item")), S("Shop.Item"));
    // Known as given (User.Item), with a package, from a class without one, or an older API.
    loaded("User.Item", "");
    EXPECT_EQ(cache.ResolveSuperName(S("Shop.Order"), S("Item")), S("Item"));
    cache.RemoveClass(S("User.Item"));
    EXPECT_EQ(cache.ResolveSuperName(S("Shop.Order"), S("Other.Item")), S("Other.Item"));
    EXPECT_EQ(cache.ResolveSuperName(S("Order"), S("Item")), S("Item"));
    api = 32;
    EXPECT_EQ(cache.ResolveSuperName(S("Shop.Order"), S("Item")), S("Item"));
}

TEST_F(ClassCacheTest, InheritedMembersKeepTheAncestorsPlaces)
{
    TCacheClass &base = loaded("Shop.Base", "");
    base.AddMethod(S("Open"));
    base.AddMethod(S("Close"));
    base.AddProperty(S("Name"));
    TCacheClass &mixin = loaded("Shop.Mixin", "");
    mixin.AddMethod(S("Log"));
    TCacheClass &order = loaded("Shop.Order", "Base,Shop.Mixin");
    order.AddMethod(S("Close"));
    order.AddMethod(S("Ship"));

    const QList<TCacheMethod *> all = cache.ListClassMembers<TCacheMethod>(S("Shop.Order"), true);
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0], base.FindLoadedMethod(S("Open")));
    // The subclass's Close stands where the ancestor's came first.
    EXPECT_EQ(all[1], order.FindLoadedMethod(S("Close")));
    EXPECT_EQ(all[2], mixin.FindLoadedMethod(S("Log")));
    EXPECT_EQ(all[3], order.FindLoadedMethod(S("Ship")));

    const QList<TCacheMethod *> inherited = cache.ListClassMembers<TCacheMethod>(S("Shop.Order"), false);
    ASSERT_EQ(inherited.size(), 3);
    EXPECT_EQ(inherited[1], base.FindLoadedMethod(S("Close")));
    EXPECT_EQ(cache.FindMethod(order, S("Open")), base.FindLoadedMethod(S("Open")));
    EXPECT_EQ(cache.FindMethod(order, S("Close")), order.FindLoadedMethod(S("Close")));
    EXPECT_EQ(cache.FindProperty(order, S("Name")), base.FindProperty(S("Name")));
    EXPECT_EQ(cache.FindQuery(order, S("Name")), nullptr);
}

TEST_F(ClassCacheTest, MemberListsOpenClassesAndSurviveOddSuperclasses)
{
    TCacheClass &a = loaded("Loop.A", "Loop.B");
    a.AddProperty(S("FromA"));
    TCacheClass &b = loaded("Loop.B", "Loop.A,Missing.Class");
    b.AddProperty(S("FromB"));
    b.Loaded = false;
    // A loop of superclasses ends, a superclass nobody lists adds nothing, and a class not yet
    // loaded is opened first.
    const QList<TCacheProperty *> members = cache.ListClassMembers<TCacheProperty>(S("Loop.A"), true);
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[0]->Name, S("FromB"));
    EXPECT_EQ(members[1]->Name, S("FromA"));
    EXPECT_TRUE(opened.contains(S("Loop.B")));
}

} // namespace
} // namespace classcache_test
