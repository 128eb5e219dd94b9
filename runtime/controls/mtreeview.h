#pragma once
// TMTreeView: the wrapper of a tree view (vcl::TreeView), with its node collection (TMTreeNodes)
// and node wrappers (TMTreeNode).
//
// Nodes are element wrappers (elementwrapper.h). The collection's add methods make a node with its
// wrapper and bind it to a server peer: one the server made, when its reference comes in the peer's
// place of the arguments (answered with the new wrapper's handle), or one the client makes
// (answered with its Oref). A node's wrapper lives as long as its node: the tree's deletion
// forwarder frees it for every node that goes, after sending "OnDeletion".

#include "runtime/controls/mcontrol.h"
#include "runtime/controls/viewtypes.h"

#include "runtime/objects/canvas.h"
#include "runtime/objects/elementwrapper.h"
#include "runtime/objects/imagelist.h"

#include "platform/vcl/treeview.h"

#include <QPointer>

class TMTreeView;
class TMTreeNodes;

class TMTreeNode : public TMElementWrapper<vcl::TreeNode> {
    KORVEL_WRAPPER(TMTreeNode, TMElementWrapper<vcl::TreeNode>)
public:
    // Over a new node of the collection's tree that is not in it yet (over nothing when the
    // collection has no tree). Nodes are never made by name: only their collection makes them.
    explicit TMTreeNode(TMTreeNodes *owner);
    // Over a node the collection made.
    TMTreeNode(TMTreeNodes *nodes, vcl::TreeNode *node);

    vcl::TreeNode &Node() const;
    TMTreeNodes *Nodes() const;
    TMTreeView *TreeViewWrapper() const;

    // The server's own number on the node.
    qint32 Data = 0;
};

class TMTreeNodes : public TMComponent {
    KORVEL_WRAPPER(TMTreeNodes, TMComponent)
public:
    // Over the tree of the tree view wrapper (only a tree view makes its node collection).
    explicit TMTreeNodes(TMTreeView *owner);
    TMTreeNodes(TMTreeView *owner, vcl::TreeView *tree);

    vcl::TreeView *Tree() const { return FTree.data(); }
    vcl::TreeView &TreeRef() const;
    TMTreeView *TreeViewWrapper() const;

    // The wrapper of a node just made: Data set, peer bound as the arguments say; the answer the
    // add method gives.
    QByteArray Bind(vcl::TreeNode *node, const TMArgs &args, int dataAt, int peerAt);

private:
    QPointer<vcl::TreeView> FTree;
};

class TMTreeView : public TMWinControl {
    KORVEL_WRAPPER(TMTreeView, TMWinControl)
public:
    explicit TMTreeView(QObject *owner);

    vcl::TreeView *Tree() const { return Wrapped<vcl::TreeView>(); }
    vcl::TreeView &TreeRef() const { return WrappedRef<vcl::TreeView>(); }
    TMTreeNodes *Items() const { return FItems; }

    void SetConnection(TMConnect *connection) override;
    void BindEvents() override;

    TMCanvas *Canvas() const { return FCanvasRef.data(); }
    void SetCanvas(TMCanvas *value) { FCanvasRef = value; }
    TMImageList *Images() const { return FImages.data(); }
    void SetImages(TMImageList *value);
    TMImageList *StateImages() const { return FStateImages.data(); }
    void SetStateImages(TMImageList *value);

    // The node a wrapper stands for, in this tree; null for none (raises for a node elsewhere).
    vcl::TreeNode *nodeOf(TMComponent *wrapper) const;

protected:
    int DefaultColor() const override;

private:
    QPixmap picture(vcl::TreeImageKind kind, int index, int overlay) const;

    TMTreeNodes *FItems = nullptr;
    TMCanvas *FCanvas = nullptr;
    CanvasObject *FCanvasObject = nullptr;
    QPointer<TMCanvas> FCanvasRef;
    QPointer<TMImageList> FImages;
    QPointer<TMImageList> FStateImages;
};
