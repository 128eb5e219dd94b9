// The class explorer offscreen in the main window, on the test server: which classes it shows,
// the filter (and that typing it sends nothing), inherited members, the documentation address,
// a class that cannot be read, and the hierarchy view.

#include "ide/classeditor/tests/workspacetestsupport.h"

#include "core/prompts.h"
#include "core/vregistry.h"
#include "ide/workbench/filtercontrol.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QUrlQuery>

namespace explorer_test {
namespace {

using namespace workspacetest;

class ExplorerTest : public WorkspaceTest {
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        defineClass("Shop.Base", "%Library.RegisteredObject", {"Open", "Close"}, {"Name"});
        defineClass("Shop.Order", "Shop.Base", {"Close", "Ship"});
        defineClass("User.Foo", "");
        defineClass("user.foo", "");
        TCacheClass &string = defineClass("%Library.String", "");
        string.System = true;
        string.Datatype = true;
        string.Modified = true;
        string.SaveClassToServer();
        TCacheClass &persistent = defineClass("%Library.Persistent", "");
        persistent.System = true;
        persistent.Modified = true;
        persistent.SaveClassToServer();
        defineClass("%Library.TMPersistent", "");
        defineClass("%Library.TMForm", "%Library.TMPersistent");
        shown();
    }
    TFilterControl *filter() { return form->FilterBar(TBrowserTab::Classes); }
    void setting(const char *name, bool on) { dm->VR->Set(S(name), on, S("ClassExplorer")); }
};

TEST_F(ExplorerTest, VisibilityFollowsTheSettingsAndTheFilter)
{
    const QStringList all = rootTexts(ws().ClassTree);
    EXPECT_EQ(all.size(), 8);

    setting("System", false);
    setting("KRVCL", false);
    ws().ApplyClassTreeFilter();
    // A system datatype class stays while datatypes are shown; components go with KRVCL.
    const QStringList shownNow = rootTexts(ws().ClassTree);
    EXPECT_TRUE(shownNow.contains(S("%Library.String")));
    EXPECT_FALSE(shownNow.contains(S("%Library.Persistent")));
    EXPECT_FALSE(shownNow.contains(S("%Library.TMForm")));
    EXPECT_FALSE(shownNow.contains(S("%Library.TMPersistent")));
    setting("System", true);
    setting("KRVCL", true);

    filter()->SetFilter(S("Shop.*;User.?oo"));
    filter()->SetActive(true);
    EXPECT_EQ(rootTexts(ws().ClassTree), (QStringList{S("Shop.Base"), S("Shop.Order"), S("User.Foo")}));
    // The first shown class is selected and current.
    EXPECT_EQ(ws().ClassTree->SelectedNode(), classNode("Shop.Base"));

    prompts->clearRecords();
    // Off, a new text (not applied while off), then on: one search, one message.
    filter()->SetActive(false);
    filter()->SetFilter(S("Nothing.*"));
    filter()->SetActive(true);
    EXPECT_EQ(promptTexts(), QStringList{S("No classes found for current filter expression.")});
    EXPECT_FALSE(filter()->Active());
    EXPECT_EQ(rootTexts(ws().ClassTree).size(), 8);
}

TEST_F(ExplorerTest, TypingTheFilterSendsNothingUntilItIsApplied)
{
    filter()->SetActive(true);
    QLineEdit *edit = filter()->combo()->lineEdit();
    edit->clear();
    transcript().clear();
    typeText(edit, S("Shop.O*"));
    EXPECT_EQ(edit->text(), S("Shop.O*"));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(rootTexts(ws().ClassTree).size(), 8);
    pressKey(edit, Qt::Key_Return);
    EXPECT_EQ(rootTexts(ws().ClassTree), QStringList{S("Shop.Order")});
}

TEST_F(ExplorerTest, InheritedMembersShowAndHide)
{
    ws().ClassTree->SelectNode(classNode("Shop.Order"));
    TClassTreeNode *placeholder =
        ws().ClassTree->FindClassTreeNode(NodeKind::InheritedMethods, S("Shop.Order"), nullptr, S("Inherited"));
    ASSERT_TRUE(placeholder);
    TClassTreeNode *methods = placeholder->parentNode();
    ws().ClassTree->SelectNode(placeholder);
    ws().OpenInheritedFolder(placeholder);
    // The placeholder gives way to the ancestor's methods; a redefined one shows twice.
    EXPECT_EQ(childTexts(methods), (QStringList{S("Close"), S("Close"), S("Open"), S("Ship")}));
    EXPECT_TRUE(methods->Data.Inherited);
    const TCacheClass *base = ws().FindClass(S("Shop.Base"));
    int inherited = 0;
    for (int i = 0; i < methods->childCount(); ++i) {
        const TClassTreeNode *child = methods->childNode(i);
        if (child->Data.Inherited) {
            ++inherited;
            EXPECT_EQ(child->Image(), NodeImage::Inherited);
            EXPECT_EQ(child->Class(), ws().FindClass(S("Shop.Order")));
            EXPECT_EQ(NodeMethod(child->Data)->ClassName, base->ClassName());
        }
    }
    EXPECT_EQ(inherited, 2);

    ws().ClassTree->SelectNode(methods);
    ws().PopupMenu2Popup();
    EXPECT_TRUE(ws().PopupMenu2->findChild<QAction *>(S("HideInherited"))->isEnabled());
    ws().HideInheritedClick();
    EXPECT_EQ(childTexts(methods), (QStringList{S("Close"), S("Inherited"), S("Ship")}));
    EXPECT_FALSE(methods->Data.Inherited);
    ws().PopupMenu2Popup();
    EXPECT_FALSE(ws().PopupMenu2->findChild<QAction *>(S("HideInherited"))->isEnabled());
    // No project is open.
    EXPECT_FALSE(ws().PopupMenu2->findChild<QAction *>(S("Addtoproject3"))->isEnabled());
}

TEST_F(ExplorerTest, TheDocumentationAddressCarriesEveryNameIntact)
{
    conn().Execute("s ^%SYS(\"WebServer\",\"Port\")=57772");
    defineClass("User.Odd", "", {"%OnNew"});
    ws().RefreshAllClasses();
    ws().ClassTree->SelectNode(classNode("User.Odd"));
    TClassTreeNode *method = ws().ClassTree->FindClassTreeNode(NodeKind::Method, S("User.Odd"), nullptr, S("%OnNew"));
    ASSERT_TRUE(method);
    QString opened;
    ws().OnShellOpen = [&opened](const QString &address) { opened = address; };
    ws().ClassTree->SelectNode(method);
    form->Command(S("miShowDocumentation"))->trigger();
    EXPECT_EQ(opened, S("http://127.0.0.1:57772/csp/documatic/%25CSP.Documatic.cls?LIBRARY=USER&CLASSNAME=User.Odd"
                        "&MEMBER=%25OnNew"));
    const QUrlQuery query(QUrl(opened).query());
    EXPECT_EQ(query.queryItemValue(S("MEMBER"), QUrl::FullyDecoded), S("%OnNew"));
    EXPECT_EQ(QUrl(opened).path(QUrl::FullyDecoded), S("/csp/documatic/%CSP.Documatic.cls"));
    // The class node itself names no member.
    ws().ShowClassDocumentation(classNode("User.Odd"));
    EXPECT_TRUE(opened.endsWith(S("&CLASSNAME=User.Odd&MEMBER="))) << opened.toStdString();
}

TEST_F(ExplorerTest, AClassThatCannotBeReadCanStillBeDeleted)
{
    // Another job deletes the class after the list was read.
    auto other = otherJob();
    other->Execute("d Delete^%apiOBJ(\"User.Foo\")");
    prompts->clearRecords();
    ws().ClassTree->SelectNode(classNode("User.Foo"));
    EXPECT_FALSE(ws().FindClass(S("User.Foo"))->Loaded);
    EXPECT_FALSE(form->Command(S("miSave"))->isEnabled());
    EXPECT_FALSE(form->Command(S("miCompile"))->isEnabled());
    EXPECT_TRUE(form->Command(S("miDelete"))->isEnabled());
    EXPECT_TRUE(form->Command(S("tbDelete"))->isEnabled());
    EXPECT_FALSE(form->PC->isTabVisible(form->PC->indexOf(form->EditorSheet(S("tsClass")))));
    prompts->answer(mrYes);
    ws().DeleteSelectedNode();
    EXPECT_EQ(ws().FindClass(S("User.Foo")), nullptr);
    EXPECT_EQ(classNode("User.Foo"), nullptr);
    // Another class opens and the commands come back.
    ws().ClassTree->SelectNode(classNode("Shop.Order"));
    EXPECT_TRUE(form->Command(S("miSave"))->isEnabled());
}

TEST_F(ExplorerTest, TheHierarchyShowsEveryCachedSubclass)
{
    defineClass("Shop.Special", "Order"); // no package: taken as Shop.Order
    defineClass("Shop.Loop1", "Shop.Loop2");
    defineClass("Shop.Loop2", "Shop.Loop1");
    ws().RefreshAllClasses();
    QTreeWidget hierarchy;
    ws().BuildHierarchy(&hierarchy, S("Shop.Base"));
    ASSERT_EQ(hierarchy.topLevelItemCount(), 1);
    QTreeWidgetItem *root = hierarchy.topLevelItem(0);
    EXPECT_EQ(root->text(0), S("Shop.Base"));
    EXPECT_EQ(childTexts(root), QStringList{S("Shop.Order")});
    EXPECT_EQ(childTexts(root->child(0)), QStringList{S("Shop.Special")});
    ws().BuildHierarchy(&hierarchy, S("User.Foo"));
    EXPECT_EQ(hierarchy.topLevelItem(0)->childCount(), 0);
    // Superclasses in a loop end where a class would repeat.
    ws().BuildHierarchy(&hierarchy, S("Shop.Loop1"));
    EXPECT_EQ(childTexts(hierarchy.topLevelItem(0)), QStringList{S("Shop.Loop2")});
    EXPECT_EQ(childTexts(hierarchy.topLevelItem(0)->child(0)), QStringList{S("Shop.Loop1")});
    EXPECT_EQ(hierarchy.topLevelItem(0)->child(0)->child(0)->childCount(), 0);

    // A double click on a class the filter hides adds its node and selects it.
    filter()->SetFilter(S("User.*"));
    filter()->SetActive(true);
    ASSERT_EQ(classNode("Shop.Special"), nullptr);
    ws().BuildHierarchy(&hierarchy, S("Shop.Base"));
    hierarchy.setCurrentItem(hierarchy.topLevelItem(0)->child(0)->child(0));
    const TCacheClass *special = ws().FindClass(S("Shop.Special"));
    ws().treeHierarchyDblClick(&hierarchy);
    ASSERT_TRUE(classNode("Shop.Special"));
    EXPECT_EQ(ws().ClassTree->SelectedNode(), classNode("Shop.Special"));
    EXPECT_EQ(ws().FindClass(S("Shop.Special")), special); // the same class, not a second one
    EXPECT_TRUE(special->Loaded);
}

} // namespace
} // namespace explorer_test
