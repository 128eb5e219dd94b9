// The project tree in memory: class folders from paths, folder names and paths, the sibling
// order, the drop rules, moving, renaming and deleting folders.

#include "ide/projects/projecttree.h"

#include "core/errors.h"
#include "ide/interchange/project.h"

#include <gtest/gtest.h>

namespace projecttreetest {
namespace {

QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// A tree with a root and its "Classes" section, and the classes of a project at their paths.
class TreeTest : public ::testing::Test {
protected:
    // The callback is set first and also counts reports from a test's own preparations. Tests that
    // measure a step therefore zero modifiedCalls after laying out their folders.
    void SetUp() override
    {
        tree.OnModified = [this] { ++modifiedCalls; };
        tree.Building = true;
        root = tree.AddProjectTreeNode(nullptr, ProjectNode::Root, S("P"), 0);
        classes = tree.AddProjectTreeNode(root, ProjectNode::Classes, S("Classes"), 1);
        tree.Building = false;
    }
    // The node gets a pointer to the item, through which the tree later writes changed folder
    // paths back into forms. This relies on the collection keeping its items in place as it grows.
    QTreeWidgetItem *addClass(const QString &name, const QString &folder)
    {
        TFormItem &item = forms.Add();
        item.Name = name;
        item.Folder = folder;
        return tree.AddProjectTreeNode(tree.FindOrCreateClassFolder(folder), ProjectNode::Class, name, 3, &item);
    }
    QStringList captions(QTreeWidgetItem *parent) const
    {
        QStringList list;
        for (int i = 0; i < parent->childCount(); ++i)
            list << parent->child(i)->text(0);
        return list;
    }

    TProjectTree tree;
    TProjectCollection<TFormItem> forms;
    QTreeWidgetItem *root = nullptr;
    QTreeWidgetItem *classes = nullptr;
    int modifiedCalls = 0;
};

// The class in A\B comes before the one in A, yet only one folder A results, because existing
// parts of a path are reused. Z.Top is added first and listed last: the sibling order decides the
// position, not the order of adding.
TEST_F(TreeTest, FoldersComeFromClassPathsAndCarryTheirPaths)
{
    addClass(S("Z.Top"), QString());
    QTreeWidgetItem *inner = addClass(S("X.Inner"), S("A\\B"));
    addClass(S("Y.Outer"), S("A"));

    // One folder A holding folder B; folders sort before classes.
    ASSERT_EQ(captions(classes), QStringList({S("A"), S("Z.Top")}));
    QTreeWidgetItem *a = classes->child(0);
    EXPECT_EQ(captions(a), QStringList({S("B"), S("Y.Outer")}));
    EXPECT_EQ(TProjectTree::FolderPath(a->child(0)), S("A\\B"));
    // For a class this gives the path of the folder that holds it, and an empty string directly
    // under Classes.
    EXPECT_EQ(TProjectTree::FolderPathOfNode(inner), S("A\\B"));
    EXPECT_EQ(TProjectTree::FolderPathOfNode(classes->child(1)), QString());
    // An empty path stands for the section itself, which is how addClass puts classes at the top
    // level.
    EXPECT_EQ(tree.FindOrCreateClassFolder(QString()), classes);
    EXPECT_TRUE(tree.HasClassFolders());
}

TEST_F(TreeTest, SiblingOrderIsFoldersFirstThenByteOrder)
{
    addClass(S("b.Class"), QString());
    addClass(S("B.Class"), QString());
    tree.FindOrCreateClassFolder(S("zeta"));
    tree.FindOrCreateClassFolder(S("Alpha"));
    // Kind outranks name, so zeta precedes B.Class. Within a kind the comparison is
    // case-sensitive: "B" is 0x42 and "b" is 0x62, so B.Class comes first.
    EXPECT_EQ(captions(classes), QStringList({S("Alpha"), S("zeta"), S("B.Class"), S("b.Class")}));
    // Any pair with another kind answers -1 both ways.
    EXPECT_EQ(TProjectTree::CompareNodes(root, classes), -1);
    EXPECT_EQ(TProjectTree::CompareNodes(classes, root), -1);
}

// The proposal is the lowest free number under the given parent: with 1 and 3 taken it is 2.
TEST_F(TreeTest, NewFolderNamesFillGapsAndNeverRepeatATakenName)
{
    tree.FindOrCreateClassFolder(S("New Folder 1"));
    tree.FindOrCreateClassFolder(S("New Folder 3"));
    EXPECT_EQ(tree.NewFolderName(classes), S("New Folder 2"));

    // With every name up to 1000 taken the next free one is proposed, not a taken one.
    for (int n = 1; n <= 1000; ++n) {
        // Folders 1 and 3 exist already; adding them again would put duplicates under Classes.
        if (n != 1 && n != 3)
            tree.AddProjectTreeNode(classes, ProjectNode::Folder, QStringLiteral("New Folder %1").arg(n), 4);
    }
    EXPECT_EQ(tree.NewFolderName(classes), S("New Folder 1001"));
}

TEST_F(TreeTest, NewFolderGoesWhereTheSelectionSays)
{
    QTreeWidgetItem *top = addClass(S("T.Top"), QString());
    QTreeWidgetItem *inFolder = addClass(S("T.In"), S("F"));
    modifiedCalls = 0;

    QTreeWidgetItem *byTopClass = tree.NewFolder(top);
    EXPECT_EQ(byTopClass->parent(), classes);
    EXPECT_EQ(TProjectTree::FolderPath(byTopClass), byTopClass->text(0)); // no leading "\"

    // Numbering is per parent, so F starts at 1 whatever folders Classes already holds.
    QTreeWidgetItem *byInnerClass = tree.NewFolder(inFolder);
    EXPECT_EQ(byInnerClass->parent(), inFolder->parent());
    EXPECT_EQ(TProjectTree::FolderPath(byInnerClass), S("F\\New Folder 1"));

    // The root holds sections, not folders, so a selection there falls back to Classes.
    QTreeWidgetItem *byRoot = tree.NewFolder(root);
    EXPECT_EQ(byRoot->parent(), classes);
    EXPECT_EQ(modifiedCalls, 3);
}

// A class as target stands for the folder that holds it. A drop is refused if the source is
// already in that place, if the place is the source or lies inside it, if the target is the root,
// or if the source is a section.
TEST_F(TreeTest, DropRules)
{
    QTreeWidgetItem *a = tree.FindOrCreateClassFolder(S("A"));
    QTreeWidgetItem *ab = tree.FindOrCreateClassFolder(S("A\\B"));
    QTreeWidgetItem *c = tree.FindOrCreateClassFolder(S("C"));
    QTreeWidgetItem *inA1 = addClass(S("A.One"), S("A"));
    QTreeWidgetItem *inA2 = addClass(S("A.Two"), S("A"));
    QTreeWidgetItem *inC = addClass(S("C.One"), S("C"));
    QTreeWidgetItem *top = addClass(S("Top"), QString());
    const struct {
        QTreeWidgetItem *source, *target;
        bool accepted;
        const char *why;
    } cases[] = {
        {inA1, c, true, "class onto another folder"},
        {inA1, a, false, "class onto its own folder"},
        {inA1, classes, true, "class onto Classes from a folder"},
        {top, classes, false, "class onto Classes, its parent"},
        {inA1, inA2, false, "class onto a class of the same folder"},
        {inA1, inC, true, "class onto a class of another folder"},
        {a, ab, false, "folder onto its own sub-folder"},
        {a, a, false, "folder onto itself"},
        {ab, c, true, "folder onto another folder"},
        {ab, a, false, "folder onto its parent"},
        {ab, classes, true, "sub-folder onto Classes"},
        {a, classes, false, "top folder onto Classes, its parent"},
        {ab, top, true, "folder onto a class of another level"},
        {inA1, root, false, "class onto the root"},
        {classes, a, false, "a section is never dragged"},
    };
    // CanDrop only answers and moves nothing, so every case sees the same tree.
    for (const auto &c : cases)
        EXPECT_EQ(TProjectTree::CanDrop(c.source, c.target), c.accepted) << c.why;
}

TEST_F(TreeTest, DroppingMovesAndRewritesPaths)
{
    QTreeWidgetItem *a = tree.FindOrCreateClassFolder(S("A"));
    tree.FindOrCreateClassFolder(S("C"));
    // Creates B under the existing A. Deep is the first class added, so its item is forms[0].
    QTreeWidgetItem *deep = addClass(S("Deep"), S("A\\B"));
    QTreeWidgetItem *target = addClass(S("C.One"), S("C"));
    modifiedCalls = 0;

    // Folder A onto a class in C: A (with B and Deep) moves into C.
    ASSERT_TRUE(tree.DropNode(a, target));
    EXPECT_EQ(a->parent(), target->parent());
    EXPECT_EQ(TProjectTree::FolderPath(a), S("C\\A"));
    EXPECT_EQ(TProjectTree::FolderPath(deep->parent()), S("C\\A\\B"));
    // The stored path follows the move even though the class sits two levels below the top: A\B
    // becomes C\A\B.
    EXPECT_EQ(forms[0].Folder, S("C\\A\\B"));
    // One report for the whole drop, however many nodes moved with the folder.
    EXPECT_EQ(modifiedCalls, 1);

    // A refused drop changes nothing.
    EXPECT_FALSE(tree.DropNode(a, a->child(0)));
    EXPECT_EQ(modifiedCalls, 1);
}

TEST_F(TreeTest, RenamingKeepsNamesUniqueAndMarksModified)
{
    QTreeWidgetItem *a = tree.FindOrCreateClassFolder(S("A"));
    tree.FindOrCreateClassFolder(S("B"));
    addClass(S("In.A"), S("A"));
    modifiedCalls = 0;

    // B is taken by a sibling, so the old caption stays and nothing is reported.
    tree.FolderRenamed(a, S("B"));
    EXPECT_EQ(a->text(0), S("A"));
    EXPECT_EQ(modifiedCalls, 0);

    tree.FolderRenamed(a, S("Renamed"));
    EXPECT_EQ(a->text(0), S("Renamed"));
    EXPECT_EQ(forms[0].Folder, S("Renamed"));
    // Setting a caption in code raises the same change signal as editing it, yet the rename must
    // be reported once, not twice.
    EXPECT_EQ(modifiedCalls, 1);

    // Editing in place goes the same way.
    a->setText(0, S("Edited"));
    EXPECT_EQ(forms[0].Folder, S("Edited"));
    EXPECT_EQ(modifiedCalls, 2);
}

// A folder counts as empty only without children of any kind; Full holds no class directly, just
// the folder Inner.
TEST_F(TreeTest, OnlyEmptyFoldersAreDeleted)
{
    QTreeWidgetItem *outer = tree.FindOrCreateClassFolder(S("Outer"));
    QTreeWidgetItem *empty = tree.FindOrCreateClassFolder(S("Outer\\Empty"));
    addClass(S("After"), QString());
    // The call returns the last folder of the path, Inner, so its parent is Full.
    QTreeWidgetItem *full = tree.FindOrCreateClassFolder(S("Full\\Inner"))->parent();
    addClass(S("Deep"), S("Full\\Inner"));
    modifiedCalls = 0;

    EXPECT_THROW(tree.DeleteFolder(full), EDravexUserError);
    EXPECT_NE(tree.FindProjectNode(ProjectNode::Folder, S("Full")), nullptr);
    tree.DeleteFolder(empty);
    // Asked of the parent, because the deleted node must not be touched again. Outer itself stays
    // although it has lost its last child.
    EXPECT_EQ(outer->childCount(), 0);
    EXPECT_EQ(modifiedCalls, 1);
}

TEST(ProjectTreeDrag, StartsOnlyAfterTenPixelsWithOneButton)
{
    const QPoint press(100, 100);
    // Each axis is judged by itself: 9 and 9 add up to 18 pixels, but neither reaches ten.
    EXPECT_FALSE(TProjectTree::DragStarts(Qt::LeftButton, Qt::NoModifier, press, QPoint(109, 109)));
    EXPECT_TRUE(TProjectTree::DragStarts(Qt::LeftButton, Qt::NoModifier, press, QPoint(110, 100)));
    // Distance counts in either direction, here ten pixels upwards, and the right button drags as
    // well.
    EXPECT_TRUE(TProjectTree::DragStarts(Qt::RightButton, Qt::NoModifier, press, QPoint(100, 90)));
    // A second button, or a modifier key in the next check, blocks the drag even at 30 pixels.
    EXPECT_FALSE(TProjectTree::DragStarts(Qt::LeftButton | Qt::RightButton, Qt::NoModifier, press, QPoint(130, 100)));
    EXPECT_FALSE(TProjectTree::DragStarts(Qt::LeftButton, Qt::ShiftModifier, press, QPoint(130, 100)));
}

// Without folders the only place for a class is Classes, where it already is, so a drag could lead
// nowhere. The first folder changes the answer for the same node.
TEST_F(TreeTest, ClassesAreDraggedOnlyOnceFoldersExist)
{
    QTreeWidgetItem *cls = addClass(S("Lonely"), QString());
    EXPECT_FALSE(tree.MayDrag(cls));
    QTreeWidgetItem *folder = tree.FindOrCreateClassFolder(S("F"));
    EXPECT_TRUE(tree.MayDrag(cls));
    EXPECT_TRUE(tree.MayDrag(folder));
    EXPECT_FALSE(tree.MayDrag(classes));
}

} // namespace
} // namespace projecttreetest
