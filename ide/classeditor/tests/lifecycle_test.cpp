// A class's way through the workspace against the test server: listed, loaded with its read
// hooks, modified under the server lock, saved; the hook routine refusing each step, another
// job holding the lock, a class mapped from another namespace, and the question about unsaved
// classes.

#include "ide/classeditor/tests/workspacetestsupport.h"

#include "core/prompts.h"
#include "ide/shell/statuspanels.h"

namespace lifecycle_test {
namespace {

using namespace workspacetest;

class ClassLifecycleTest : public WorkspaceTest {
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        defineClass("Shop.Base", "%Library.RegisteredObject", {"Open", "Close"});
        defineClass("Shop.Order", "Shop.Base", {"Close", "Ship"}, {"Total"});
        installHookRoutine();
        shown();
        clearHookLog();
        prompts->clearRecords();
    }

    TCacheClass &order() { return *ws().FindClass(S("Shop.Order")); }
    void selectOrder() { ws().ClassTree->SelectNode(classNode("Shop.Order")); }
};

TEST_F(ClassLifecycleTest, ListedLoadedModifiedLockedAndSaved)
{
    // Listed: known by name and superclasses only.
    EXPECT_TRUE(order().ExistsOnServer);
    EXPECT_FALSE(order().Loaded);
    EXPECT_EQ(order().Super, S("Shop.Base"));

    // Loaded, between the two read hooks; the explorer shows its members.
    selectOrder();
    EXPECT_TRUE(order().Loaded);
    EXPECT_EQ(hookLog(), (QStringList{S("PreRead:Shop.Order:CLS"), S("PostRead:Shop.Order:CLS")}));
    EXPECT_EQ(ws().CurrentClassName(), S("Shop.Order"));
    EXPECT_TRUE(ws().ClassTree->FindClassTreeNode(NodeKind::Method, S("Shop.Order"), nullptr, S("Ship")));

    // Modified: the modify hook, and the server lock that keeps another job out.
    auto other = otherJob();
    ws().MarkClassModified(classNode("Shop.Order"), true);
    EXPECT_TRUE(order().Modified);
    EXPECT_EQ(classNode("Shop.Order")->Image(), NodeImage::ModifiedClass);
    EXPECT_EQ(hookLog().last(), S("PostModify:Shop.Order:CLS"));
    EXPECT_FALSE(lockClass(*other, "Shop.Order"));

    // Saved: the save hooks, the lock released, the server's definition replaced.
    order().AddMethod(S("Pay"))->Implementation = QStringList{S(" q 1")};
    ws().SaveServerClass(S("Shop.Order"));
    EXPECT_FALSE(order().Modified);
    EXPECT_EQ(classNode("Shop.Order")->Image(), NodeImage::Class);
    const QStringList log = hookLog();
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{S("PreSave:Shop.Order:CLS"), S("PostSave:Shop.Order:CLS")}));
    EXPECT_TRUE(ws().ClassTree->FindClassTreeNode(NodeKind::Method, S("Shop.Order"), nullptr, S("Pay")));
    EXPECT_EQ(conn().Eval("##class(%Dictionary.MethodDefinition).%ExistsId(\"Shop.Order||Pay\")"), "1");
    // The time stamp the class keeps is the server's, as a horolog.
    const QByteArray serverStamp = conn().Eval("##class(%RoutineMgr).TS(\"Shop.Order.cls\")");
    EXPECT_EQ(order().TimeChanged, QString::fromLatin1(conn().Eval("$zdth(\"" + serverStamp + "\",5)")));
    EXPECT_TRUE(lockClass(*other, "Shop.Order"));

    // Saving a class that is not modified does nothing, not even a hook.
    clearHookLog();
    ws().SaveServerClass(S("Shop.Order"));
    EXPECT_TRUE(hookLog().isEmpty());
}

TEST_F(ClassLifecycleTest, TheHookRoutineRefusesEachStep)
{
    // PreRead mode 2: the class is not read.
    scriptHook("PreRead", "2~0~");
    selectOrder();
    EXPECT_FALSE(order().Loaded);
    EXPECT_EQ(hookLog(), QStringList{S("PreRead:Shop.Order:CLS")});

    // PostRead mode 1: read, but read-only ("RO" in the status bar).
    scriptHook("PreRead", "");
    scriptHook("PostRead", "1~0~");
    ws().OpenServerClass(S("Shop.Order"), false);
    ws().SelectCurrentClass(classNode("Shop.Order"));
    EXPECT_TRUE(order().Loaded);
    EXPECT_TRUE(lifecycle().IsObjectLocked(S("Shop.Order"), ObjectKind::Class));
    EXPECT_TRUE(lifecycle().IsCurrentObjectLocked());
    EXPECT_EQ(form->STB->PanelText(5), S("RO"));

    // PostModify mode 1: not modified and no lock taken.
    scriptHook("PostModify", "1~0~");
    auto other = otherJob();
    ws().MarkClassModified(classNode("Shop.Order"), true);
    EXPECT_FALSE(order().Modified);
    EXPECT_TRUE(lockClass(*other, "Shop.Order"));
    other->Execute("Lock -^oddDEF(\"Shop.Order\")");

    // PreSave mode 1: the save ends; the class stays modified and locked.
    scriptHook("PostModify", "");
    ws().MarkClassModified(classNode("Shop.Order"), true);
    ASSERT_TRUE(order().Modified);
    order().AddMethod(S("Refused"));
    scriptHook("PreSave", "1~0~");
    ws().SaveServerClass(S("Shop.Order"));
    EXPECT_TRUE(order().Modified);
    EXPECT_EQ(conn().Eval("##class(%Dictionary.MethodDefinition).%ExistsId(\"Shop.Order||Refused\")"), "0");
    EXPECT_FALSE(lockClass(*other, "Shop.Order"));
    EXPECT_TRUE(prompts->records().isEmpty()); // refusals say nothing of their own
}

TEST_F(ClassLifecycleTest, AnErrorResultShowsTheMessageAndOpensReadWrite)
{
    scriptHook("PostRead", "1~5~Checked out by somebody else");
    selectOrder();
    EXPECT_TRUE(order().Loaded);
    EXPECT_EQ(promptTexts(), QStringList{S("Checked out by somebody else")});
    EXPECT_FALSE(lifecycle().IsObjectLocked(S("Shop.Order"), ObjectKind::Class));
    // The call's own variables do not outlive it.
    EXPECT_EQ(conn().Eval("$d(KRVOpenMode)+$d(KRVMessage)"), "0");
}

TEST_F(ClassLifecycleTest, ALockHeldByAnotherJobRefusesTheFirstChange)
{
    selectOrder();
    auto other = otherJob();
    ASSERT_TRUE(lockClass(*other, "Shop.Order"));
    ws().MarkClassModified(classNode("Shop.Order"), true);
    EXPECT_FALSE(order().Modified);
    EXPECT_EQ(promptTexts(), QStringList{S("Can not edit class \"Shop.Order\" - it is being edited by another user.")});
    other->Execute("Lock -^oddDEF(\"Shop.Order\")");
    ws().MarkClassModified(classNode("Shop.Order"), true);
    EXPECT_TRUE(order().Modified);
}

TEST_F(ClassLifecycleTest, MappedClassesOpenReadOnly)
{
    conn().Execute("s ^%SYS(\"MappedPackage\",\"Lib\")=\"LIBRARY\"");
    defineClass("Lib.Tools", "");
    defineClass("%Library.ShopTool", "");
    ws().RefreshAllClasses();
    prompts->clearRecords();
    ws().ClassTree->SelectNode(classNode("Lib.Tools"));
    EXPECT_EQ(promptTexts(),
              QStringList{S("Class \"Lib.Tools\" is mapped from another namespace.\r\nIt will be opened in Read Only mode.")});
    EXPECT_TRUE(lifecycle().IsObjectLocked(S("Lib.Tools"), ObjectKind::Class));
    prompts->clearRecords();
    ws().ClassTree->SelectNode(classNode("%Library.ShopTool"));
    EXPECT_TRUE(prompts->records().isEmpty());
    EXPECT_TRUE(lifecycle().IsObjectLocked(S("%Library.ShopTool"), ObjectKind::Class));
    EXPECT_FALSE(lifecycle().IsObjectLocked(S("Shop.Order"), ObjectKind::Class));
}

TEST_F(ClassLifecycleTest, NoForAnUnsavedClassReleasesOnlyItsLock)
{
    defineClass("Shop.Item", "");
    ws().RefreshAllClasses();
    for (const char *name : {"Shop.Order", "Shop.Item"}) {
        ws().OpenServerClass(S(name), false);
        ws().MarkClassModified(classNode(name), true);
    }
    ws().ClassTree->SelectNode(classNode("Shop.Order"));
    auto other = otherJob();
    // Shop.Item comes first in the catalogue: its question gets No, Shop.Order's Cancel.
    prompts->answer(mrNo);
    prompts->answer(mrCancel);
    EXPECT_FALSE(ws().AskSaveClasses());
    EXPECT_EQ(prompts->records().size(), 2);
    EXPECT_EQ(prompts->records().first().text, S("Class 'Shop.Item' was changed. Do\r\nyou want to save changes?"));
    EXPECT_TRUE(lockClass(*other, "Shop.Item"));
    EXPECT_FALSE(lockClass(*other, "Shop.Order"));
    EXPECT_TRUE(ws().FindClass(S("Shop.Item"))->Modified);
}

} // namespace
} // namespace lifecycle_test
