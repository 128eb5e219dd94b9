// The class's undo list: capacity, and undo of each action on members and on the keywords.

#include "core/tests/latin1.h"
#include "ide/classmodel/cacheclass.h"

#include "ide/classmodel/tests/testprint.h"

#include <gtest/gtest.h>

namespace {

TEST(ClassUndo, KeepsTheNewest25AndUndoesThemAll)
{
    TCacheClass c;
    c.Loaded = true;
    int signals_ = 0;
    c.Undo().UndoChanged = [&](TClassUndo *) { ++signals_; };
    for (int i = 0; i < 26; ++i)
        c.Undo().Push(uaAdded, *c.AddProperty(QStringLiteral("P%1").arg(i)));
    EXPECT_EQ(c.Undo().Count(), 25);
    EXPECT_EQ(c.Undo().EntryName(0), S("P1"));
    EXPECT_EQ(signals_, 26);

    for (int i = 0; i < 25; ++i)
        c.Undo().Undo();
    EXPECT_FALSE(c.Undo().CanUndo());
    // P0's step was pushed out, so P0 stays; every later property is gone again.
    ASSERT_EQ(c.Properties.Count(), 1);
    EXPECT_EQ(c.Properties[0]->Name, S("P0"));
    c.Undo().Undo(); // empty: nothing
    EXPECT_EQ(signals_, 51);
}

TEST(ClassUndo, UndoneDeletionComesBackAtTheEndWithWhatItOwned)
{
    TCacheClass c;
    c.SetClassName(S("User.U"));
    TCacheProperty *p = c.AddProperty(S("Gone"));
    p->Parameters = QStringList{S("MAXLEN=5")};
    p->UDLTexts.append(TCacheUDLTextDefinition::New(S("T")));
    c.AddProperty(S("Stays"));

    c.Undo().Push(uaDeleted, *p);
    c.DeleteProperty(S("Gone"));
    c.Undo().Undo();

    ASSERT_EQ(c.Properties.Count(), 2);
    const TCacheProperty *back = c.Properties[1];
    EXPECT_EQ(back->Name, S("Gone"));
    EXPECT_EQ(back->Parameters, QStringList{S("MAXLEN=5")});
    ASSERT_EQ(back->UDLTexts.size(), 1);
    EXPECT_EQ(back->ClassName, S("User.U"));
}

TEST(ClassUndo, UndoneChangeRestoresTheRecordWithoutDuplicatingItsLists)
{
    TCacheClass c;
    c.Loaded = true;
    TCacheProperty *p = c.AddProperty(S("P"));
    p->UDLTexts.append(TCacheUDLTextDefinition::New(S("T1")));
    p->Parameters = QStringList{S("A=1")};
    c.Undo().Push(uaChanged, *p);
    p->UDLTexts.append(TCacheUDLTextDefinition::New(S("T2")));
    p->Parameters = QStringList{S("A=2"), S("B=3")};
    p->Description = S("changed");

    TCacheMethod *m = c.AddMethod(S("M"));
    m->Implementation = QStringList{S(" q 1")};
    c.Undo().Push(uaChanged, *m);
    m->Implementation = QStringList{S(" q 2")};

    c.Undo().Undo();
    EXPECT_EQ(m->Implementation, QStringList{S(" q 1")});
    c.Undo().Undo();
    ASSERT_EQ(p->UDLTexts.size(), 1);
    EXPECT_EQ(p->UDLTexts[0].Name, S("T1"));
    EXPECT_EQ(p->Parameters, QStringList{S("A=1")});
    EXPECT_TRUE(p->Description.isEmpty());
}

TEST(ClassUndo, UndoneKeywordChangeRestoresKeywordsAndFlagsButNotTheName)
{
    TCacheClass c;
    c.SetClassName(S("User.Before"));
    c.StorageStrategy = S("Old");
    c.SoapBodyUse = S("encoded");
    c.Undo().Push(uaChanged, c);
    c.StorageStrategy = S("New");
    c.SoapBodyUse.clear();
    c.SoapBindingStyle = S("rpc");
    c.Modified = true;
    c.SetClassName(S("User.After"));
    EXPECT_EQ(c.Undo().EntryName(0), S("User.Before"));

    c.Undo().Undo();
    EXPECT_EQ(c.StorageStrategy, S("Old"));
    EXPECT_EQ(c.SoapBodyUse, S("encoded"));
    EXPECT_TRUE(c.SoapBindingStyle.isEmpty());
    EXPECT_FALSE(c.Modified);
    EXPECT_EQ(c.ClassName(), S("User.After"));
}

TEST(ClassUndo, UndoOfAMissingMemberChangesNothing)
{
    TCacheClass c;
    c.Loaded = true;
    TCacheParameter *p = c.AddParameter(S("Old"));
    c.Undo().Push(uaChanged, *p);
    p->Name = S("Renamed"); // the snapshot's name has no member left
    c.AddQuery(S("Q"));
    c.Undo().Push(uaAdded, *c.Queries[0]);
    c.DeleteQuery(S("Q"));

    c.Undo().Undo();
    c.Undo().Undo();
    ASSERT_EQ(c.Parameters.Count(), 1);
    EXPECT_EQ(c.Parameters[0]->Name, S("Renamed"));
    EXPECT_EQ(c.Queries.Count(), 0);
    EXPECT_EQ(c.Undo().EntryName(7), QString());
}

} // namespace
