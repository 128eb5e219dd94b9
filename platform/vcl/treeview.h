#pragma once
// A tree view in the manner of the classic tree control: nodes with a text, images for the normal
// and selected look, a state image and an overlay, expanded and collapsed by the user or the
// program, with vetoes asked before the selection moves, a node expands or collapses, or a text is
// edited.
//
// Every node that goes is reported through the deletion event while it is still in the tree: a
// node deleted with its subtree reports its children first, then itself; clearing the tree and
// destroying the control report every node too.
//
// Sorting is the control's own stable sort over the children of a node: every comparison goes
// through the compare event, which gets the control's text comparison as its default. Nodes deleted
// during a sort drop out of it.
//
// GUI thread only.

#include "platform/vcl/viewbits.h"

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>

class QPainter;

namespace vcl {

class TreeView;
class TreeViewDelegate;
class TreeSelectionModel;

enum class TreeAttachMode { Add, AddFirst, AddChild, AddChildFirst, Insert };
enum class TreeSortType { None, Data, Text, Both };
enum class TreeImageKind { Normal, State };


class TreeNode : public QTreeWidgetItem {
public:
    // A node of the tree that is not in it yet (the owner may insert it later).
    explicit TreeNode(TreeView *tree);
    // Deletes the children first, each reporting itself, then reports this node.
    ~TreeNode() override;

    TreeView *tree() const { return FTree.data(); }
    // True while the node is being deleted.
    bool deleting() const { return FDeleting; }
    // Whether the node is in its tree.
    bool inTree() const;

    QString text() const { return QTreeWidgetItem::text(0); }
    void setText(const QString &value);
    int imageIndex() const { return FImageIndex; }
    void setImageIndex(int value);
    int selectedIndex() const { return FSelectedIndex; }
    void setSelectedIndex(int value);
    int stateIndex() const { return FStateIndex; }
    void setStateIndex(int value);
    int overlayIndex() const { return FOverlayIndex; }
    void setOverlayIndex(int value);
    bool cut() const { return FCut; }
    void setCut(bool value);
    bool dropTarget() const;
    void setDropTarget(bool value);
    bool focused() const;
    void setFocused(bool value);
    bool selectedNode() const;
    void setSelectedNode(bool value);
    bool hasChildren() const;
    void setHasChildren(bool value);
    bool expanded() const { return isExpanded(); }
    // Through the vetoes of the tree.
    void setNodeExpanded(bool value);
    // The node's own slot: a number the control never looks at.
    quintptr dataSlot() const { return FData; }
    void setDataSlot(quintptr value) { FData = value; }

    // Position among its siblings; -1 outside the tree.
    int index() const;
    int absoluteIndex() const;
    int level() const;
    int count() const { return childCount(); }
    // Every ancestor is expanded.
    bool isVisible() const;
    TreeNode *parentNode() const { return static_cast<TreeNode *>(QTreeWidgetItem::parent()); }
    TreeNode *childAt(int index) const { return static_cast<TreeNode *>(child(index)); }
    TreeNode *firstChild() const { return childAt(0); }
    TreeNode *lastChild() const { return childAt(childCount() - 1); }
    TreeNode *nextSibling() const;
    TreeNode *prevSibling() const;
    // Over the whole tree in display order (pre-order), collapsed parts included.
    TreeNode *next() const;
    TreeNode *prev() const;
    TreeNode *nextVisible() const;
    TreeNode *prevVisible() const;
    int indexOfChild(const TreeNode *child) const;
    bool hasAsParent(const TreeNode *node) const;

    void collapse(bool recurse);
    void expand(bool recurse);
    void makeVisible();
    bool editText();
    void endEdit(bool cancel);
    QRect displayRect(bool textOnly) const;
    bool alphaSort();
    // Raises when the destination is the node itself or lies in its subtree.
    void moveTo(TreeNode *destination, TreeAttachMode mode);
    void deleteChildren();

    QVariant data(int column, int role) const override;

private:
    friend class TreeView;
    QPointer<TreeView> FTree;
    int FImageIndex = 0;
    int FSelectedIndex = 0;
    int FStateIndex = -1;
    int FOverlayIndex = -1;
    bool FCut = false;
    bool FDeleting = false;
    quintptr FData = 0;
};

struct TreeViewEvents {
    // A node in the tree is being deleted (still in it).
    std::function<void(TreeNode *)> deletion;
    // Any node is about to be freed, in the tree or not (after its deletion event).
    std::function<void(TreeNode *)> released;
    std::function<bool(TreeNode *)> changing;
    std::function<void(TreeNode *)> change;
    std::function<bool(TreeNode *)> collapsing;
    std::function<void(TreeNode *)> collapsed;
    std::function<bool(TreeNode *)> expanding;
    std::function<void(TreeNode *)> expanded;
    // The comparison result; `compare` is the control's own text comparison.
    std::function<int(TreeNode *, TreeNode *, int data, int compare)> compare;
    std::function<bool(const QRect &, QPainter &)> customDraw;
    std::function<bool(TreeNode *, unsigned drawState, QPainter &)> customDrawItem;
    std::function<void(TreeNode *, QString &text)> edited;
    std::function<bool(TreeNode *)> editing;
    std::function<void(TreeNode *)> getImageIndex;
    std::function<void(TreeNode *)> getSelectedIndex;
    std::function<QPixmap(TreeImageKind, int index, int overlay)> image;
};

class TreeView : public QTreeWidget {
public:
    explicit TreeView(QWidget *parent = nullptr);
    // Deletes every node (each reported) while the control is still whole.
    ~TreeView() override;

    TreeViewEvents events;

    // ---- The nodes ------------------------------------------------------------------------------
    int nodeCount() const;
    TreeNode *nodeAt(int absoluteIndex) const;
    TreeNode *firstNode() const;
    // parent null: top level. Asks nothing.
    TreeNode *addChild(TreeNode *parent, const QString &text, bool first);
    TreeNode *addSibling(TreeNode *sibling, const QString &text, bool first);
    TreeNode *insertBefore(TreeNode *sibling, const QString &text);
    void deleteNode(TreeNode *node);
    void clearNodes();

    // ---- State ----------------------------------------------------------------------------------
    TreeNode *selectedNode() const;
    void setSelectedNode(TreeNode *node);
    TreeNode *dropTarget() const { return FDropTarget; }
    void setDropTarget(TreeNode *node);
    TreeNode *topNode() const;
    void setTopNode(TreeNode *node);
    TreeNode *nodeAtPoint(const QPoint &point) const;
    unsigned hitTest(const QPoint &point) const;
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    void fullExpand();
    void fullCollapse();
    // Through the vetoes; false when refused.
    bool setNodeExpanded(TreeNode *node, bool value);
    // Sorts the children of the parent (null: the top level), every level below too when `deep`.
    bool sortChildren(TreeNode *parent, bool deep);
    void beginUpdate();
    void endUpdate();

    bool autoExpand() const { return FAutoExpand; }
    void setAutoExpand(bool value) { FAutoExpand = value; }
    int changeDelay() const { return FChangeDelay; }
    void setChangeDelay(int value) { FChangeDelay = value; }
    bool hideSelection() const { return FHideSelection; }
    void setHideSelection(bool value);
    bool hotTrack() const { return FHotTrack; }
    void setHotTrack(bool value);
    bool readOnly() const { return FReadOnly; }
    void setReadOnly(bool value);
    bool rightClickSelect() const { return FRightClickSelect; }
    void setRightClickSelect(bool value) { FRightClickSelect = value; }
    bool rowSelect() const { return FRowSelect; }
    void setRowSelect(bool value);
    bool showButtons() const { return FShowButtons; }
    void setShowButtons(bool value);
    bool showLines() const { return FShowLines; }
    void setShowLines(bool value);
    bool showRoot() const { return rootIsDecorated(); }
    void setShowRoot(bool value) { setRootIsDecorated(value); }
    TreeSortType sortType() const { return FSortType; }
    void setSortType(TreeSortType value);
    bool toolTips() const { return FToolTips; }
    void setToolTips(bool value);
    bool bordered() const { return frameShape() != QFrame::NoFrame; }
    void setBordered(bool value) { setFrameShape(value ? QFrame::StyledPanel : QFrame::NoFrame); }
    void imagesChanged();

    // Every live node of this tree (in it or not).
    bool isLive(const TreeNode *node) const { return FLive.contains(node); }
    void cancelEdit();
    void submitEdit();

protected:
    void paintEvent(QPaintEvent *event) override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    friend class TreeNode;
    friend class TreeViewDelegate;
    friend class TreeSelectionModel;

    void userExpansion(const QModelIndex &index, bool expanded);
    void selectionMoved();
    void nodeDying(TreeNode *node);
    int sortedPosition(QTreeWidgetItem *parent, const QString &text) const;
    void placeNode(TreeNode *node, QTreeWidgetItem *parent, int position);
    QTreeWidgetItem *container(TreeNode *node) const;

    TreeViewDelegate *FDelegate;
    TreeSelectionModel *FSelection;
    QSet<const TreeNode *> FLive;
    TreeNode *FDropTarget = nullptr;
    TreeNode *FLastSelected = nullptr;
    int FExpansionGuard = 0;
    int FUpdating = 0;
    bool FAutoExpand = false;
    int FChangeDelay = 0;
    bool FHideSelection = true;
    bool FHotTrack = false;
    bool FReadOnly = false;
    bool FRightClickSelect = false;
    bool FRowSelect = false;
    bool FShowButtons = true;
    bool FShowLines = true;
    TreeSortType FSortType = TreeSortType::None;
    bool FToolTips = true;
    bool FDestroying = false;
};

} // namespace vcl
