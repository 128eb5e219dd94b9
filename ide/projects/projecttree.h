#pragma once
// The project tree: the open project's sections and items, with the project's classes arranged in
// folders. Every node carries its kind and what it shows (an item of the project, which the node
// does not own); a folder node carries its path below "Classes" (pieces joined with "\", no
// leading separator). Folders and classes are kept sorted among their siblings: folders first,
// then byte order of the captions; other nodes stay in the order they were added.
//
// Classes and folders are rearranged by dragging (only within "Classes"); folders are renamed in
// place. Every change that alters the project calls OnModified.

#include <QPoint>
#include <QTreeWidget>

#include <functional>

namespace ProjectNode {
enum Kind : int {
    None = 0,
    Folder = 1,
    Root = 2,
    Classes = 3,
    Images = 4,
    Icons = 5,
    StringTables = 6,
    Class = 7,
    Image = 8,
    Icon = 9,
    StringTable = 10,
    Includes = 11,
    Include = 12,
    Routines = 13,
    Routine = 14,
    CSPPages = 15,
    CSPPage = 16,
    Globals = 17,
    Global = 18,
};
} // namespace ProjectNode

struct TFormItem;

class TProjectTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TProjectTree(QWidget *parent = nullptr);

    // A change of the project made in the tree (a node added, moved, renamed or deleted).
    std::function<void()> OnModified;
    // Suppresses OnModified while the tree is built from a project.
    bool Building = false;

    // ---- Nodes
    static int NodeKind(const QTreeWidgetItem *node);
    static void *NodeRef(const QTreeWidgetItem *node);
    template <class T>
    static T *NodeItem(const QTreeWidgetItem *node)
    {
        return static_cast<T *>(NodeRef(node));
    }
    static QString FolderPath(const QTreeWidgetItem *node);
    static int NodeImage(const QTreeWidgetItem *node);
    // Adds a node (top-level when parent is null); folders and classes go to their sorted place.
    // Marks the project modified unless the tree is being built.
    QTreeWidgetItem *AddProjectTreeNode(QTreeWidgetItem *parent, int kind, const QString &caption, int image,
                                        void *ref = nullptr);
    // Deletes a node and everything below it.
    void DeleteNode(QTreeWidgetItem *node);

    QTreeWidgetItem *FindProjectNode(int kind, const QString &caption = QString()) const;
    QTreeWidgetItem *FindNextProjectNode(int kind, const QString &caption, QTreeWidgetItem *after) const;
    QTreeWidgetItem *ClassesNode() const { return FindNextProjectNode(ProjectNode::Classes, QStringLiteral("Classes"), nullptr); }
    // Every node in tree order (depth first).
    QList<QTreeWidgetItem *> AllNodes() const;

    // ---- Folders
    QTreeWidgetItem *FindOrCreateClassFolder(const QString &path);
    QString NewFolderName(QTreeWidgetItem *parent) const;
    static QString FolderPathOfNode(const QTreeWidgetItem *node);
    void UpdateFolderPaths(QTreeWidgetItem *node, bool onlyThis);
    static QTreeWidgetItem *FindChildNode(QTreeWidgetItem *parent, const QString &caption);
    static bool FolderHoldsNoClass(const QTreeWidgetItem *folder);
    bool HasClassFolders() const;
    // Whether other lies below node (node itself does not count).
    static bool IsAncestorNode(const QTreeWidgetItem *node, const QTreeWidgetItem *other);
    // The sibling order of folders and classes; -1 for any pair with another kind.
    static int CompareNodes(const QTreeWidgetItem *a, const QTreeWidgetItem *b);

    // New folder by the selected node; the new node is opened for editing.
    QTreeWidgetItem *NewFolder(QTreeWidgetItem *selected);
    // EDravexUserError "Can't delete non-empty folder!" when a class lies below it.
    void DeleteFolder(QTreeWidgetItem *folder);
    // The end of an in-place rename: a caption taken at that level keeps the old one.
    void FolderRenamed(QTreeWidgetItem *folder, const QString &newCaption);

    // ---- Dragging
    static bool CanDrop(const QTreeWidgetItem *source, const QTreeWidgetItem *target);
    // Moves source as a drop onto target does; true when it moved.
    bool DropNode(QTreeWidgetItem *source, QTreeWidgetItem *target);
    // Whether a press on the node may start a drag (a folder, or a class once folders exist).
    bool MayDrag(const QTreeWidgetItem *node) const;
    // Whether a move with these buttons and this distance from the press starts the drag.
    static bool DragStarts(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint press, QPoint now);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void insertSorted(QTreeWidgetItem *parent, QTreeWidgetItem *node);
    void modified();
    void itemEdited(QTreeWidgetItem *item, int column);

    QPoint FPressPoint;
    bool FPressed = false;
    QTreeWidgetItem *FDragged = nullptr;
    bool FRenaming = false;
};

// The tree's picture for an image number of the project tree.
QIcon ProjectTreeIcon(int image);
