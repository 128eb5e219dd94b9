#pragma once
// The class explorer's tree: one root node per shown class, its four member folders with their
// "Inherited" placeholders and member nodes (classnode.h). The tree keeps the nodes' order and
// finds nodes; what selecting, leaving, expanding or double-clicking a node does is the class
// workspace's (its handlers are set on the On... members).
//
// Siblings are kept in order when a node is added (captions compared character by character,
// letter case counting); SortClassTree orders the whole tree by the locale's order of the
// lower-cased captions, as the explorer shows it after a load. Bulk changes run between
// BeginUpdate and EndUpdate so that the tree repaints once; ClearNodes and anything done while
// DetachEvents is alive fire none of the handlers.

#include "ide/classeditor/classnode.h"

#include <QHash>
#include <QIcon>
#include <QTreeWidget>

#include <functional>

class TClassTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TClassTree(QWidget *parent = nullptr);
    ~TClassTree() override;

    // ---- Handlers --------------------------------------------------------------------------------
    // Another node is about to become the selected one: clearing allowChange keeps the old one.
    std::function<void(TClassTreeNode *node, bool &allowChange)> OnChanging;
    // The selected node changed (also to none).
    std::function<void(TClassTreeNode *node)> OnChange;
    std::function<void(TClassTreeNode *node)> OnExpanding;
    // A node is being deleted (its data still whole).
    std::function<void(TClassTreeNode *node)> OnDeletion;
    std::function<void()> OnDblClick;
    // A key press; true when the handler used it.
    std::function<bool(QKeyEvent *event)> OnKeyDown;
    // The right button went down on the tree (global position of the pointer).
    std::function<void(const QPoint &globalPos)> OnRightClick;

    // ---- Nodes -------------------------------------------------------------------------------------
    // A new node with its data (Inherited clear), the caption of its kind and the image, placed
    // among the parent's children (or the roots) in order.
    TClassTreeNode *AddClassTreeNode(TClassTreeNode *parent, TCacheClass *cls, int image, int kind,
                                     const TNodeMember &member = {});
    // A class node with its children, not yet placed in the tree (PlaceRootNodes places many).
    TClassTreeNode *NewClassNode(TCacheClass *cls, int image);
    // Adds root nodes made by NewClassNode in one step; SortClassTree orders them afterwards.
    void PlaceRootNodes(const QList<TClassTreeNode *> &nodes);
    // Replaces the children of a class node: the four folders, an "Inherited" placeholder in each
    // when the class has superclasses, and a node per own member in the model's order.
    void BuildClassNodeChildren(TClassTreeNode *classNode);
    // After a save: own member nodes whose member is gone are deleted, members without a node
    // get one (inherited nodes and placeholders stay).
    void RefreshClassNodeChildren(TClassTreeNode *classNode);

    // Walks the nodes after start (from the first when start is none) for a node of the kind
    // (NodeKind::Any for every kind) of the class (the first one met when className is empty)
    // whose caption is text. The walk ends at the first node of the kind that belongs to another
    // class after the wanted class's nodes began; class nodes of other classes are passed over
    // with their subtrees. Comparisons are exact.
    TClassTreeNode *FindClassTreeNode(int kind, const QString &className, TClassTreeNode *start,
                                      const QString &text) const;
    // The class node of a class (by its current name), or none.
    TClassTreeNode *ClassNode(const QString &className) const;
    // The name a class node is found by changed (the class was renamed).
    void ClassNodeRenamed(TClassTreeNode *node, const QString &oldName);

    int RootCount() const { return topLevelItemCount(); }
    TClassTreeNode *RootNode(int index) const { return static_cast<TClassTreeNode *>(topLevelItem(index)); }
    TClassTreeNode *FirstNode() const { return RootCount() > 0 ? RootNode(0) : nullptr; }
    TClassTreeNode *SelectedNode() const { return static_cast<TClassTreeNode *>(currentItem()); }
    // Selects the node as a click would (the handlers run); none clears the selection.
    void SelectNode(TClassTreeNode *node);
    // Deletes the node and its subtree (OnDeletion for each, no selection handlers).
    void DeleteNode(TClassTreeNode *node);
    void DeleteChildren(TClassTreeNode *node);
    // Deletes every node; none of the handlers but OnDeletion runs.
    void ClearNodes();

    void SetNodeImage(TClassTreeNode *node, int image);
    // Orders every level by the locale's order of the lower-cased captions.
    void SortClassTree();

    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateDepth > 0; }

    // While one lives, selection and expansion changes fire no handlers.
    class DetachEvents {
    public:
        explicit DetachEvents(TClassTree &tree) : FTree(tree) { ++FTree.FDetached; }
        ~DetachEvents() { --FTree.FDetached; }
        DetachEvents(const DetachEvents &) = delete;
        DetachEvents &operator=(const DetachEvents &) = delete;

    private:
        TClassTree &FTree;
    };

    // The explorer's pictures: class, the four folders, member, inherited, modified class.
    static QIcon Image(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    friend class TClassTreeNode;
    void nodeDeleted(TClassTreeNode *node);
    void currentNodeChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void placeChild(QTreeWidgetItem *parent, TClassTreeNode *node);
    void sortLevel(QTreeWidgetItem *parent);
    void addMemberNodes(TClassTreeNode *classNode, int memberKind);

    QHash<QString, TClassTreeNode *> FClassNodes; // class name -> root node
    int FUpdateDepth = 0;
    int FDetached = 0;
    bool FDestroying = false;
};
