// The explorer's tree offscreen: the nodes a class gets, the order of siblings, finding nodes as
// the explorer finds them, resynchronising after a save, and what deleting tells the handlers.

#include "ide/classeditor/classtree.h"

#include "core/tests/testapplication.h"
#include "ide/classmodel/cacheclass.h"

#include <gtest/gtest.h>

namespace classtree_test {
namespace {

QString S(const char *text)
{
    return QString::fromLatin1(text);
}

QStringList childTexts(const QTreeWidgetItem *node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts.append(node->child(i)->text(0));
    return texts;
}

class ClassTreeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(haveWidgetApplication()); }

    TCacheClass &make(const char *name, const char *super)
    {
        classes.push_back(std::make_unique<TCacheClass>());
        TCacheClass &cls = *classes.back();
        cls.SetClassName(S(name));
        cls.Super = S(super);
        return cls;
    }
    TClassTreeNode *folder(TClassTreeNode *classNode, int kind)
    {
        return tree.FindClassTreeNode(kind, classNode->Class()->ClassName(), classNode, FolderCaption(kind));
    }

    std::vector<std::unique_ptr<TCacheClass>> classes;
    TClassTree tree;
};

TEST_F(ClassTreeTest, ClassNodesHaveFoldersPlaceholdersAndOwnMembers)
{
    TCacheClass &plain = make("Shop.Plain", "");
    TCacheClass &order = make("Shop.Order", "%Library.Persistent");
    order.AddMethod(S("Ship"));
    order.AddMethod(S("Cancel"));
    order.AddProperty(S("Total"));
    order.AddQuery(S("ByDate"));
    TClassTreeNode *plainNode = tree.AddClassTreeNode(nullptr, &plain, NodeImage::Class, NodeKind::Class);
    tree.BuildClassNodeChildren(plainNode);
    TClassTreeNode *orderNode = tree.AddClassTreeNode(nullptr, &order, NodeImage::Class, NodeKind::Class);
    tree.BuildClassNodeChildren(orderNode);

    // Siblings in the order of their captions, letter case counting.
    EXPECT_EQ(childTexts(orderNode), (QStringList{S("Methods"), S("Parameters"), S("Properties"), S("Queries")}));
    EXPECT_EQ(childTexts(tree.invisibleRootItem()), (QStringList{S("Shop.Order"), S("Shop.Plain")}));
    // Without superclasses no "Inherited" placeholder; with them one per folder.
    for (int i = 0; i < plainNode->childCount(); ++i)
        EXPECT_EQ(plainNode->child(i)->childCount(), 0);
    EXPECT_EQ(childTexts(folder(orderNode, NodeKind::MethodsFolder)), (QStringList{S("Cancel"), S("Inherited"), S("Ship")}));
    EXPECT_EQ(childTexts(folder(orderNode, NodeKind::ParametersFolder)), QStringList{S("Inherited")});

    TClassTreeNode *ship = tree.FindClassTreeNode(NodeKind::Method, S("Shop.Order"), nullptr, S("Ship"));
    ASSERT_TRUE(ship);
    EXPECT_EQ(NodeMethod(ship->Data), order.FindLoadedMethod(S("Ship")));
    EXPECT_EQ(ship->Image(), NodeImage::Member);
    EXPECT_EQ(ship->classNode(), orderNode);
    TClassTreeNode *placeholder = tree.FindClassTreeNode(NodeKind::InheritedQueries, S("Shop.Order"), nullptr, S("Inherited"));
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->Image(), NodeImage::Inherited);
    EXPECT_EQ(NodeName(placeholder->Data), S("Inherited"));
}

TEST_F(ClassTreeTest, FindingStaysWithinTheWantedClass)
{
    TCacheClass &a = make("A.One", "Base");
    a.AddProperty(S("Name"));
    TCacheClass &b = make("B.Two", "Base");
    b.AddProperty(S("Name"));
    b.AddProperty(S("Other"));
    for (TCacheClass *cls : {&a, &b})
        tree.BuildClassNodeChildren(tree.AddClassTreeNode(nullptr, cls, NodeImage::Class, NodeKind::Class));

    struct Case {
        int kind;
        const char *cls;
        const char *text;
        const char *foundIn; // "" when nothing is found
    };
    const Case cases[] = {
        {NodeKind::Property, "B.Two", "Name", "B.Two"},
        {NodeKind::Property, "A.One", "Name", "A.One"},
        {NodeKind::Property, "A.One", "Other", ""},   // B.Two's property is not A.One's
        {NodeKind::Property, "", "Name", "A.One"},    // the first class met is the wanted one
        {NodeKind::Property, "", "Other", ""},        // ... and the walk ends after its nodes
        {NodeKind::Class, "B.Two", "B.Two", "B.Two"},
        {NodeKind::Class, "B.Two", "A.One", ""},
        {NodeKind::Any, "B.Two", "Properties", "B.Two"},
        {NodeKind::Method, "A.One", "Name", ""},
    };
    for (const Case &c : cases) {
        const TClassTreeNode *found = tree.FindClassTreeNode(c.kind, S(c.cls), nullptr, S(c.text));
        if (*c.foundIn == 0) {
            EXPECT_EQ(found, nullptr) << c.cls << " " << c.text;
        } else {
            ASSERT_TRUE(found) << c.cls << " " << c.text;
            EXPECT_EQ(found->Class()->ClassName(), S(c.foundIn));
        }
    }
    // From a start node the walk begins after it.
    TClassTreeNode *firstName = tree.FindClassTreeNode(NodeKind::Property, S("B.Two"), nullptr, S("Name"));
    EXPECT_EQ(tree.FindClassTreeNode(NodeKind::Property, S("B.Two"), firstName, S("Name")), nullptr);
}

TEST_F(ClassTreeTest, RefreshAfterASaveFollowsTheModel)
{
    TCacheClass &cls = make("Shop.Order", "Base");
    cls.AddMethod(S("Keep"));
    cls.AddMethod(S("Drop"));
    TClassTreeNode *node = tree.AddClassTreeNode(nullptr, &cls, NodeImage::Class, NodeKind::Class);
    tree.BuildClassNodeChildren(node);
    TClassTreeNode *methods = folder(node, NodeKind::MethodsFolder);
    // An inherited node of the same name as a member that goes must stay.
    TCacheMethod inheritedDrop = TCacheMethod::New(S("Drop"), S("Base"));
    TClassTreeNode *inherited = tree.AddClassTreeNode(methods, &cls, NodeImage::Inherited, NodeKind::Method, &inheritedDrop);
    inherited->Data.Inherited = true;

    cls.DeleteMethod(S("Drop"));
    cls.AddMethod(S("Added"));
    tree.RefreshClassNodeChildren(node);
    EXPECT_EQ(childTexts(methods), (QStringList{S("Added"), S("Drop"), S("Inherited"), S("Keep")}));
    EXPECT_TRUE(tree.FindClassTreeNode(NodeKind::Method, S("Shop.Order"), nullptr, S("Drop"))->Data.Inherited);
    EXPECT_EQ(NodeMethod(tree.FindClassTreeNode(NodeKind::Method, S("Shop.Order"), nullptr, S("Keep"))->Data),
              cls.FindLoadedMethod(S("Keep")));
}

TEST_F(ClassTreeTest, SortingIgnoresLetterCaseAndDeletingTellsTheHandler)
{
    for (const char *name : {"beta", "Alpha", "gamma", "Delta"})
        tree.BuildClassNodeChildren(tree.AddClassTreeNode(nullptr, &make(name, ""), NodeImage::Class, NodeKind::Class));
    EXPECT_EQ(childTexts(tree.invisibleRootItem()), (QStringList{S("Alpha"), S("Delta"), S("beta"), S("gamma")}));
    tree.SortClassTree();
    EXPECT_EQ(childTexts(tree.invisibleRootItem()), (QStringList{S("Alpha"), S("beta"), S("Delta"), S("gamma")}));

    QStringList deleted;
    int changes = 0;
    tree.OnDeletion = [&deleted](TClassTreeNode *node) { deleted.append(node->text(0)); };
    tree.OnChange = [&changes](TClassTreeNode *) { ++changes; };
    TClassTreeNode *beta = tree.ClassNode(S("beta"));
    ASSERT_TRUE(beta);
    tree.DeleteNode(beta);
    EXPECT_EQ(deleted.size(), 5); // the class node and its four folders
    EXPECT_EQ(deleted.first(), S("beta"));
    EXPECT_EQ(tree.ClassNode(S("beta")), nullptr);
    tree.ClearNodes();
    EXPECT_EQ(tree.RootCount(), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(ClassTreeTest, ARefusedChangeKeepsTheSelection)
{
    TClassTreeNode *first = tree.AddClassTreeNode(nullptr, &make("A", ""), NodeImage::Class, NodeKind::Class);
    TClassTreeNode *second = tree.AddClassTreeNode(nullptr, &make("B", ""), NodeImage::Class, NodeKind::Class);
    tree.SelectNode(first);
    bool allow = false;
    QList<TClassTreeNode *> changed;
    tree.OnChanging = [&allow](TClassTreeNode *, bool &allowChange) { allowChange = allow; };
    tree.OnChange = [&changed](TClassTreeNode *node) { changed.append(node); };
    tree.SelectNode(second);
    EXPECT_EQ(tree.SelectedNode(), first);
    EXPECT_TRUE(changed.isEmpty());
    allow = true;
    tree.SelectNode(second);
    EXPECT_EQ(tree.SelectedNode(), second);
    EXPECT_EQ(changed, QList<TClassTreeNode *>{second});
}

} // namespace
} // namespace classtree_test
