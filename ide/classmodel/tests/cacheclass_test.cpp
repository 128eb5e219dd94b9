// The class object in memory: names, members, lookups, copies, resources and clearing.

#include "core/tests/latin1.h"
#include "ide/classmodel/cacheclass.h"

#include <QBuffer>

#include "ide/classmodel/tests/testprint.h"

#include <gtest/gtest.h>

namespace {

TEST(CacheClass, ObjectVarNameKeepsOnlyLettersAndDigits)
{
    struct Case {
        const char *className;
        const char *varName;
    };
    const Case cases[] = {
        {"User.Form1", "CClassUseraForm1"},
        {"%Library.Persistent", "CClassLibraryaPersistent"},
        {"A B", "CClassAaB"},
        {"Person", "CClassPerson"},
        // A name from a file cannot carry code into the command lines the local appears in.
        {"X=1 k ^Data s Y", "CClassX1akaDataasaY"},
        {"A\"),$zf(-1,\"rm\")", "CClassAzf1rm"},
        {"Pkg.%Sub;Q", "CClassPkgaSubQ"},
        {"", "CClass"},
    };
    for (const Case &c : cases) {
        TCacheClass cls;
        cls.SetClassName(S(c.className));
        EXPECT_EQ(cls.ObjectVarName(), S(c.varName)) << c.className;
    }
}

TEST(CacheClass, NewObjectHasTheDocumentedDefaults)
{
    TCacheClass c;
    EXPECT_EQ(c.SqlCategory, S("STRING"));
    EXPECT_EQ(c.Language, S("cache"));
    EXPECT_EQ(c.ClientDataType, S("VARCHAR"));
    EXPECT_EQ(c.OdbcType, S("VARCHAR"));
    EXPECT_TRUE(c.SoapBindingStyle.isEmpty());
    EXPECT_FALSE(c.Loaded || c.Modified || c.Compiled || c.ExistsOnServer || c.IsForm || c.Persistent);
    EXPECT_EQ(c.MajorVersionCache, -1);
    EXPECT_EQ(c.VersionNumberCache, 0);
    EXPECT_EQ(c.Undo().Capacity(), 25);
    EXPECT_TRUE(c.Design.isOpen());
}

TEST(CacheClass, AddOperationsAppendRecordsOfTheClass)
{
    TCacheClass c;
    c.SetClassName(S("User.A"));
    TCacheProperty *p = c.AddProperty(S("Name"));
    TCacheMethod *m = c.AddMethod(S("Run"));
    TCacheProjection *j = c.AddProjection(S("Java"));
    TCacheIndex *x = c.AddIndex(S("NameIdx"));
    TStorageDefinition *st = c.AddStorage(S("Default"));

    EXPECT_EQ(p->ClassName, S("User.A"));
    EXPECT_EQ(p->Collection, ckNone);
    EXPECT_EQ(m->CodeMode, S("code"));
    EXPECT_EQ(m->Language, S("cache"));
    EXPECT_EQ(m->SoapBindingStyle, S("document"));
    EXPECT_EQ(m->SoapBodyUse, S("literal"));
    EXPECT_EQ(m->ClassName, S("User.A"));
    EXPECT_EQ(j->Type, S("%Projection.Java"));
    EXPECT_TRUE(j->ClassName.isEmpty());
    EXPECT_EQ(x->ClassName, S("User.A"));
    EXPECT_EQ(st->Name, S("Default"));
    EXPECT_EQ(st->ClassName, S("User.A"));

    // No duplicate check: a second member of the same name is appended.
    TCacheProperty *again = c.AddProperty(S("Name"));
    EXPECT_NE(again, p);
    EXPECT_EQ(c.Properties.Count(), 2);
    EXPECT_EQ(c.Properties[1], again);
}

TEST(CacheClass, LookupsAreExactAndTheFirstMatchWins)
{
    TCacheClass c;
    c.Loaded = true; // no server behind FindMethod
    TCacheProperty *first = c.AddProperty(S("Name"));
    first->Description = S("first");
    c.AddProperty(S("Other"));
    c.AddProperty(S("Name"))->Description = S("second");
    c.AddMethod(S("Go"));

    EXPECT_EQ(c.FindProperty(S("Name")), first);
    EXPECT_EQ(c.FindProperty(S("name")), nullptr);
    EXPECT_EQ(c.IndexOfProperty(S("name")), -1);
    EXPECT_EQ(c.IndexOfProperty(S("Other")), 1);
    EXPECT_EQ(c.FindMethod(S("go")), nullptr);
    EXPECT_NE(c.FindMethod(S("Go")), nullptr);

    c.DeleteProperty(S("Name"));
    ASSERT_EQ(c.Properties.Count(), 2);
    EXPECT_EQ(c.FindProperty(S("Name"))->Description, S("second"));
    c.DeleteProperty(S("Missing"));
    EXPECT_EQ(c.Properties.Count(), 2);
}

TEST(CacheClass, IndexForeignKeyAndTriggerLookupsSearchTheirOwnLists)
{
    TCacheClass c;
    c.AddIndex(S("A"));
    c.AddIndex(S("B"));
    c.AddIndex(S("K"));
    c.AddForeignKey(S("K"))->ReferencedClass = S("User.Ref");
    c.AddTrigger(S("K"))->Event = S("INSERT");

    ASSERT_NE(c.GetForeignKey(S("K")), nullptr);
    EXPECT_EQ(c.GetForeignKey(S("K"))->ReferencedClass, S("User.Ref"));
    EXPECT_EQ(c.IndexOfForeignKey(S("K")), 0);
    ASSERT_NE(c.GetTrigger(S("K")), nullptr);
    EXPECT_EQ(c.GetTrigger(S("K"))->Event, S("INSERT"));
    EXPECT_EQ(c.GetIndex(S("K")), c.Indices[2]);
    EXPECT_EQ(c.GetForeignKey(S("A")), nullptr);
}

TEST(CacheClass, SetClassNameStampsEveryStorage)
{
    TCacheClass c;
    c.AddStorage(S("One"));
    c.AddStorage(S("Two"));
    c.SetClassName(S("User.Renamed"));
    for (const TStorageDefinition &s : c.Storages)
        EXPECT_EQ(s.ClassName, S("User.Renamed"));
}

TEST(CacheClass, AddResourceCopiesTheWholeStreamWhereverItStands)
{
    TCacheClass c;
    QBuffer stream;
    stream.setData(QByteArrayLiteral("\x00\x01picture bytes"));
    stream.open(QIODevice::ReadOnly);
    stream.seek(stream.size()); // positioned at its end
    const int first = c.AddResource(S("Form1.Image1.Picture"), &stream, 10, 20);
    EXPECT_EQ(stream.pos(), stream.size());
    const int second = c.AddResource(S("Form1.Image2.Picture"), QByteArrayLiteral("x"), 30, 40);

    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    ASSERT_EQ(c.Resources.size(), 2);
    EXPECT_EQ(c.Resources[0].Data, stream.data());
    EXPECT_EQ(c.Resources[0].StartPos, 10);
    EXPECT_EQ(c.Resources[0].EndPos, 20);
    // The item's own copy: changing the source afterwards does not reach it.
    stream.buffer()[2] = 'P';
    EXPECT_NE(c.Resources[0].Data, stream.data());
}

// A source class with something of every kind.
void fillSource(TCacheClass &src)
{
    src.SetClassName(S("User.Source"));
    src.Super = S("%Persistent");
    src.Description = S("line 1\r\nline 2");
    src.Persistent = true;
    src.SoapBodyUse = S("encoded");
    src.StorageStrategy = S("Default");
    src.Modified = true;
    src.ExistsOnServer = true;
    src.IsForm = true;
    TCacheProperty *p = src.AddProperty(S("Name"));
    p->Parameters = QStringList{S("MAXLEN=50")};
    p->UDLTexts.append(TCacheUDLTextDefinition::New(S("Note")));
    p->UDLTexts.last().Content = QStringList{S("text")};
    src.AddMethod(S("Run"))->Implementation = QStringList{S(" q 1")};
    src.AddParameter(S("P1"))->Default = S("1");
    src.AddQuery(S("ByName"))->SqlQuery = S("SELECT 1");
    src.AddIndex(S("Idx"));
    src.AddForeignKey(S("Fk"));
    src.AddTrigger(S("Tr"));
    src.AddProjection(S("Pr"));
    src.AddUDLText(S("U"));
    TStorageDefinition *st = src.AddStorage(S("Default"));
    st->DataDefinitions.Add()->Name = S("Data");
    src.SetDesignBytes(QByteArrayLiteral("object Form1: TForm\r\nend\r\n"));
    src.AddResource(S("r"), QByteArrayLiteral("r"), 1, 2);
}

TEST(CacheClass, AssignCopiesKeywordsStoragesFourMemberKindsAndDesign)
{
    TCacheClass src;
    fillSource(src);

    TCacheClass dst;
    dst.SetClassName(S("User.Target"));
    dst.AddProperty(S("Existing"));
    dst.AddResource(S("old"), QByteArrayLiteral("o"), 0, 0);
    dst.Assign(src);

    EXPECT_EQ(static_cast<const TClassKeywords &>(dst), static_cast<const TClassKeywords &>(src));
    EXPECT_EQ(dst.ClassName(), S("User.Target"));
    EXPECT_FALSE(dst.IsForm);

    ASSERT_EQ(dst.Properties.Count(), 2);
    EXPECT_EQ(dst.Properties[0]->Name, S("Existing"));
    const TCacheProperty &copied = *dst.Properties[1];
    EXPECT_EQ(copied.Name, S("Name"));
    EXPECT_EQ(copied.ClassName, S("User.Target"));
    EXPECT_EQ(copied.Parameters, src.Properties[0]->Parameters);
    EXPECT_EQ(copied.UDLTexts, src.Properties[0]->UDLTexts);
    EXPECT_EQ(dst.Methods[0]->Implementation, src.Methods[0]->Implementation);
    EXPECT_EQ(dst.Methods[0]->ClassName, S("User.Target"));
    EXPECT_EQ(dst.Parameters[0]->Default, S("1"));
    EXPECT_EQ(dst.Queries[0]->SqlQuery, S("SELECT 1"));

    ASSERT_EQ(dst.Storages.Count(), 1);
    EXPECT_EQ(dst.Storages[0]->ClassName, S("User.Target"));
    EXPECT_EQ(dst.Storages[0]->DataDefinitions.Count(), 1);
    EXPECT_NE(dst.Storages[0], src.Storages[0]);

    EXPECT_EQ(dst.DesignBytes(), src.DesignBytes());
    EXPECT_TRUE(dst.Resources.isEmpty());
    EXPECT_EQ(dst.Indices.Count() + dst.ForeignKeys.Count() + dst.Triggers.Count() + dst.Projections.Count()
                  + dst.UDLTexts.Count(),
              0);

    // The copies share nothing with the source.
    dst.Properties[1]->Parameters.append(S("X=1"));
    EXPECT_EQ(src.Properties[0]->Parameters.size(), 1);
}

TEST(CacheClass, CopyClassKeywordsLeavesIdentityAndMembersAlone)
{
    TCacheClass src;
    fillSource(src);
    src.OldName = S("Src");
    src.MajorVersionCache = 5;

    TCacheClass dst;
    dst.SetClassName(S("User.T"));
    CopyClassKeywords(src, dst);
    EXPECT_EQ(dst.Super, src.Super);
    EXPECT_EQ(dst.SoapBodyUse, S("encoded"));
    EXPECT_TRUE(dst.Modified);
    EXPECT_TRUE(dst.ExistsOnServer);
    EXPECT_EQ(dst.ClassName(), S("User.T"));
    EXPECT_TRUE(dst.OldName.isEmpty());
    EXPECT_FALSE(dst.IsForm);
    EXPECT_EQ(dst.MajorVersionCache, -1);
    EXPECT_EQ(dst.Properties.Count(), 0);
    EXPECT_TRUE(dst.DesignBytes().isEmpty());
}

TEST(CacheClass, ClearMembersEmptiesEverythingButTheKeywords)
{
    TCacheClass c;
    fillSource(c);
    c.Undo().Push(uaAdded, *c.Properties[0]);
    int undoSignals = 0;
    c.Undo().UndoChanged = [&](TClassUndo *) { ++undoSignals; };

    c.ClearMembers();
    EXPECT_EQ(c.Properties.Count() + c.Methods.Count() + c.Queries.Count() + c.Parameters.Count()
                  + c.Indices.Count() + c.ForeignKeys.Count() + c.Triggers.Count() + c.Projections.Count()
                  + c.UDLTexts.Count() + c.Storages.Count(),
              0);
    EXPECT_TRUE(c.DesignBytes().isEmpty());
    EXPECT_TRUE(c.Resources.isEmpty());
    EXPECT_FALSE(c.Undo().CanUndo());
    EXPECT_EQ(undoSignals, 1);
    EXPECT_EQ(c.Super, S("%Persistent"));
    EXPECT_EQ(c.ClassName(), S("User.Source"));
    EXPECT_TRUE(c.IsForm);
}

TEST(CacheClass, ProgressGoesToTheHandlerWithTheClassName)
{
    TCacheClass c;
    c.SetClassName(S("User.P"));
    c.DoProgress(LoadingClassMessage(), 10); // no handler: nothing happens
    QStringList seen;
    c.OnProgress = [&](TCacheClass *sender, const QString &format, const QString &name, int percent) {
        EXPECT_EQ(sender, &c);
        seen.append(format + QLatin1Char('|') + name + QLatin1Char('|') + QString::number(percent));
    };
    c.DoProgress(LoadingClassMessage(), 50);
    EXPECT_EQ(seen, QStringList{S("Loading class '%s'...|User.P|50")});
}

} // namespace
