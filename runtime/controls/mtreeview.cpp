#include "runtime/controls/mtreeview.h"

#include "runtime/controls/viewsupport.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/handles.h"

#include "platform/vcl/vclcolors.h"

#include <QPainter>

namespace mtreeview_p {
namespace {

const QString TreeNodePeerClass = QStringLiteral("%TMTreeNode");

TMTreeView *liveTree(int handle)
{
    return liveWrapper<TMTreeView>(handle);
}

QString nodeOref(const vcl::TreeNode *node)
{
    return TMTreeNode::ElementOref(node);
}

QString nodeOrefOrZero(const vcl::TreeNode *node)
{
    const QString oref = nodeOref(node);
    return oref.isEmpty() ? QStringLiteral("0") : oref;
}

vcl::TreeNode *newUnlistedNode(TMTreeNodes *nodes)
{
    vcl::TreeView *tree = nodes ? nodes->Tree() : nullptr;
    return tree ? new vcl::TreeNode(tree) : nullptr;
}

template <typename F>
void guarded(TMTreeView &tree, const char *what, F f)
{
    guardedForward(tree, what, f);
}

// The node of the node argument i (0: none).
vcl::TreeNode *nodeArg(const TMArgs &a, int i)
{
    TMTreeNode *wrapper = TMTreeNode::FromArgOrNone<TMTreeNode>(a, i);
    return wrapper ? wrapper->GetElement() : nullptr;
}

vcl::TreeNode &requiredNodeArg(const TMArgs &a, int i)
{
    return *TMTreeNode::FromArg<TMTreeNode>(a, i).GetElement();
}

} // namespace
} // namespace mtreeview_p

// ---- TMTreeNode ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMTreeNode)

void TMTreeNode::declare(TMClassBuilder<TMTreeNode> &c)
{
    using mtreeview_p::nodeOref;
    using mtreeview_p::requiredNodeArg;
    c.property("AbsoluteIndex", [](TMTreeNode &w) { return w.Node().absoluteIndex(); }, [](TMTreeNode &, int) {})
        .property("Count", [](TMTreeNode &w) { return w.Node().count(); }, [](TMTreeNode &, int) {})
        .property("Cut", [](TMTreeNode &w) { return w.Node().cut(); }, [](TMTreeNode &w, bool v) { w.Node().setCut(v); })
        .property("Data", [](TMTreeNode &w) { return w.Data; }, [](TMTreeNode &w, qint32 v) { w.Data = v; })
        .property("Deleting", [](TMTreeNode &w) { return w.Node().deleting(); }, [](TMTreeNode &, bool) {})
        .property("DropTarget", [](TMTreeNode &w) { return w.Node().dropTarget(); },
                  [](TMTreeNode &w, bool v) { w.Node().setDropTarget(v); })
        .property("Expanded", [](TMTreeNode &w) { return w.Node().expanded(); },
                  [](TMTreeNode &w, bool v) { w.Node().setNodeExpanded(v); })
        .property("Focused", [](TMTreeNode &w) { return w.Node().focused(); },
                  [](TMTreeNode &w, bool v) { w.Node().setFocused(v); })
        .property("HasChildren", [](TMTreeNode &w) { return w.Node().hasChildren(); },
                  [](TMTreeNode &w, bool v) { w.Node().setHasChildren(v); })
        .property("ImageIndex", [](TMTreeNode &w) { return w.Node().imageIndex(); },
                  [](TMTreeNode &w, int v) { w.Node().setImageIndex(v); })
        .property("Index", [](TMTreeNode &w) { return w.Node().index(); }, [](TMTreeNode &, int) {})
        .property("IsVisible", [](TMTreeNode &w) { return w.Node().isVisible(); }, [](TMTreeNode &, bool) {})
        .property("Level", [](TMTreeNode &w) { return w.Node().level(); }, [](TMTreeNode &, int) {})
        .property("OverlayIndex", [](TMTreeNode &w) { return w.Node().overlayIndex(); },
                  [](TMTreeNode &w, int v) { w.Node().setOverlayIndex(v); })
        .property("Owner", [](TMTreeNode &w) { return w.Nodes(); }, [](TMTreeNode &, TMTreeNodes *) {})
        .orefProperty("ParentNode", [](TMTreeNode &w) { return mtreeview_p::nodeOrefOrZero(w.Node().parentNode()); })
        .property("Selected", [](TMTreeNode &w) { return w.Node().selectedNode(); },
                  [](TMTreeNode &w, bool v) { w.Node().setSelectedNode(v); })
        .property("SelectedIndex", [](TMTreeNode &w) { return w.Node().selectedIndex(); },
                  [](TMTreeNode &w, int v) { w.Node().setSelectedIndex(v); })
        .property("StateIndex", [](TMTreeNode &w) { return w.Node().stateIndex(); },
                  [](TMTreeNode &w, int v) { w.Node().setStateIndex(v); })
        .property("Text", [](TMTreeNode &w) { return w.Node().text(); },
                  [](TMTreeNode &w, const QString &v) { w.Node().setText(v); })
        .property("TreeView", [](TMTreeNode &w) { return w.TreeViewWrapper(); }, [](TMTreeNode &, TMTreeView *) {})
        .method("AlphaSort", [](TMTreeNode &w) { return w.Node().alphaSort(); })
        .method("Collapse", [](TMTreeNode &w, const TMArgs &a) { w.Node().collapse(a.Bool(1)); })
        .method("Delete", [](TMTreeNode &w) {
            // The node and its subtree go; the tree's deletion forwarder frees this wrapper once
            // the call has returned.
            vcl::TreeNode &node = w.Node();
            delete &node;
        })
        .method("DeleteChildren", [](TMTreeNode &w) { w.Node().deleteChildren(); })
        .method("DisplayRect", [](TMTreeNode &w, const TMArgs &a) { return RectToList(w.Node().displayRect(a.Bool(1))); })
        .method("EditText", [](TMTreeNode &w) { return w.Node().editText(); })
        .method("EndEdit", [](TMTreeNode &w, const TMArgs &a) { w.Node().endEdit(a.Bool(1)); })
        .method("Expand", [](TMTreeNode &w, const TMArgs &a) { w.Node().expand(a.Bool(1)); })
        .method("GetFirstChild", [](TMTreeNode &w) { return nodeOref(w.Node().firstChild()); })
        .method("GetLastChild", [](TMTreeNode &w) { return nodeOref(w.Node().lastChild()); })
        .method("GetNext", [](TMTreeNode &w) { return nodeOref(w.Node().next()); })
        .method("GetNextChild", [](TMTreeNode &w, const TMArgs &a) {
            w.Node();
            return nodeOref(requiredNodeArg(a, 1).nextSibling());
        })
        .method("GetNextSibling", [](TMTreeNode &w) { return nodeOref(w.Node().nextSibling()); })
        .method("GetNextVisible", [](TMTreeNode &w) { return nodeOref(w.Node().nextVisible()); })
        .method("GetPrev", [](TMTreeNode &w) { return nodeOref(w.Node().prev()); })
        .method("GetPrevChild", [](TMTreeNode &w, const TMArgs &a) {
            w.Node();
            return nodeOref(requiredNodeArg(a, 1).prevSibling());
        })
        .method("GetPrevSibling", [](TMTreeNode &w) { return nodeOref(w.Node().prevSibling()); })
        .method("GetPrevVisible", [](TMTreeNode &w) { return nodeOref(w.Node().prevVisible()); })
        .method("HasAsParent", [](TMTreeNode &w, const TMArgs &a) { return w.Node().hasAsParent(&requiredNodeArg(a, 1)); })
        .method("IndexOf", [](TMTreeNode &w, const TMArgs &a) { return w.Node().indexOfChild(&requiredNodeArg(a, 1)); })
        .method("MakeVisible", [](TMTreeNode &w) { w.Node().makeVisible(); })
        .method("MoveTo", [](TMTreeNode &w, const TMArgs &a) {
            vcl::TreeNode &node = w.Node();
            vcl::TreeNode &destination = requiredNodeArg(a, 1);
            const TNodeAttachMode mode = RequireEnumArg<TNodeAttachMode>(a.Bytes(2));
            node.moveTo(&destination, vcl::TreeAttachMode(int(mode)));
        });
}

TMTreeNode::TMTreeNode(TMTreeNodes *owner) : TMElementWrapper(owner, mtreeview_p::newUnlistedNode(owner))
{
    if (vcl::TreeNode *node = GetElement())
        node->setDataSlot(quintptr(Handle()));
}

TMTreeNode::TMTreeNode(TMTreeNodes *nodes, vcl::TreeNode *node) : TMElementWrapper(nodes, node)
{
    // The node's own slot names its wrapper: by handle, never by address.
    if (node)
        node->setDataSlot(quintptr(Handle()));
}

vcl::TreeNode &TMTreeNode::Node() const
{
    vcl::TreeNode *node = GetElement();
    if (!node)
        throw EVentilException(QStringLiteral("The tree node no longer exists"));
    return *node;
}

TMTreeNodes *TMTreeNode::Nodes() const
{
    return dynamic_cast<TMTreeNodes *>(parent());
}

TMTreeView *TMTreeNode::TreeViewWrapper() const
{
    const TMTreeNodes *nodes = Nodes();
    return nodes ? nodes->TreeViewWrapper() : nullptr;
}

// ---- TMTreeNodes --------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMTreeNodes)

void TMTreeNodes::declare(TMClassBuilder<TMTreeNodes> &c)
{
    using mtreeview_p::nodeArg;
    c.property("Count", [](TMTreeNodes &w) { return w.Tree() ? w.Tree()->nodeCount() : 0; },
               [](TMTreeNodes &, int) {})
        .property("Owner", [](TMTreeNodes &w) { return w.TreeViewWrapper(); }, [](TMTreeNodes &, TMTreeView *) {})
        .method("Add", [](TMTreeNodes &w, const TMArgs &a) {
            return w.Bind(w.TreeRef().addSibling(nodeArg(a, 1), a.Text(2), false), a, 0, 3);
        })
        .method("AddFirst", [](TMTreeNodes &w, const TMArgs &a) {
            return w.Bind(w.TreeRef().addSibling(nodeArg(a, 1), a.Text(2), true), a, 0, 3);
        })
        .method("AddChild", [](TMTreeNodes &w, const TMArgs &a) {
            return w.Bind(w.TreeRef().addChild(nodeArg(a, 1), a.Text(2), false), a, 0, 3);
        })
        .method("AddChildFirst", [](TMTreeNodes &w, const TMArgs &a) {
            return w.Bind(w.TreeRef().addChild(nodeArg(a, 1), a.Text(2), true), a, 0, 3);
        })
        .method("AddObject", [](TMTreeNodes &w, const TMArgs &a) {
            return w.Bind(w.TreeRef().addSibling(nodeArg(a, 1), a.Text(2), false), a, 3, 4);
        })
        .method("AddObjectFirst", [](TMTreeNodes &w, const TMArgs &a) {
            return w.Bind(w.TreeRef().addSibling(nodeArg(a, 1), a.Text(2), true), a, 3, 4);
        })
        .method("AddChildObject", [](TMTreeNodes &w, const TMArgs &a) {
            return w.Bind(w.TreeRef().addChild(nodeArg(a, 1), a.Text(2), false), a, 3, 4);
        })
        .method("AddChildObjectFirst", [](TMTreeNodes &w, const TMArgs &a) {
            return w.Bind(w.TreeRef().addChild(nodeArg(a, 1), a.Text(2), true), a, 3, 4);
        })
        .method("Insert", [](TMTreeNodes &w, const TMArgs &a) {
            return w.Bind(w.TreeRef().insertBefore(nodeArg(a, 1), a.Text(2)), a, 0, 3);
        })
        .method("InsertObject", [](TMTreeNodes &w, const TMArgs &a) {
            return w.Bind(w.TreeRef().insertBefore(nodeArg(a, 1), a.Text(2)), a, 3, 4);
        })
        .method("BeginUpdate", [](TMTreeNodes &w) { w.TreeRef().beginUpdate(); })
        .method("EndUpdate", [](TMTreeNodes &w) { w.TreeRef().endUpdate(); })
        .method("Clear", [](TMTreeNodes &w) { w.TreeRef().clearNodes(); })
        .method("Delete", [](TMTreeNodes &w, const TMArgs &a) {
            vcl::TreeView &tree = w.TreeRef();
            if (vcl::TreeNode *node = nodeArg(a, 1))
                tree.deleteNode(node);
        })
        .method("GetFirstNode", [](TMTreeNodes &w) { return mtreeview_p::nodeOref(w.TreeRef().firstNode()); })
        .method("GetItems", [](TMTreeNodes &w, const TMArgs &a) {
            vcl::TreeNode *node = w.TreeRef().nodeAt(a.Int(1));
            if (!node)
                throw EVentilException(QStringLiteral("List index out of bounds (%1)").arg(a.Int(1)));
            return mtreeview_p::nodeOref(node);
        });
}

TMTreeNodes::TMTreeNodes(TMTreeView *owner) : TMComponent(owner), FTree(owner ? owner->Tree() : nullptr) {}

TMTreeNodes::TMTreeNodes(TMTreeView *owner, vcl::TreeView *tree) : TMComponent(owner), FTree(tree) {}

vcl::TreeView &TMTreeNodes::TreeRef() const
{
    if (!FTree)
        throw EVentilException(QStringLiteral("The nodes belong to no tree view"));
    return *FTree;
}

TMTreeView *TMTreeNodes::TreeViewWrapper() const
{
    if (auto *owner = dynamic_cast<TMTreeView *>(parent()))
        return owner;
    return FTree ? dynamic_cast<TMTreeView *>(wrapperOfObject(FTree.data())) : nullptr;
}

QByteArray TMTreeNodes::Bind(vcl::TreeNode *node, const TMArgs &args, int dataAt, int peerAt)
{
    auto *wrapper = createWrapper<TMTreeNode>(this, node);
    if (dataAt > 0)
        wrapper->Data = args.Int(dataAt);
    // A peer the server made comes as a reference in its place; whatever stands after it is not
    // looked at.
    const QByteArray peer = OrefBeforeAt(args.Bytes(peerAt).trimmed());
    QByteArray answer;
    if (!peer.isEmpty()) {
        if (!isNumericOref(peer) || ArgToInt(peer) == 0)
            throw EVentilException(QStringLiteral("Invalid object reference: %1").arg(args.Text(peerAt)));
        wrapper->BindServerPeer(fromServer(peer));
        answer = QByteArray::number(wrapper->Handle());
    } else {
        TMTreeView *view = TreeViewWrapper();
        TMConnect *connection = view ? view->Connection() : Connection();
        if (!connection)
            throw EVentilException(QStringLiteral("The wrapper has no connection to the server"));
        answer = toServer(wrapper->CreateServerPeer(*connection, mtreeview_p::TreeNodePeerClass));
    }
    wrapper->SetConnection(Connection());
    return answer;
}

// ---- TMTreeView ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMTreeView)

void TMTreeView::declare(TMClassBuilder<TMTreeView> &c)
{
    c.property("AutoExpand", [](TMTreeView &w) { return w.TreeRef().autoExpand(); },
               [](TMTreeView &w, bool v) { w.TreeRef().setAutoExpand(v); })
        .property("BorderStyle", [](TMTreeView &w) { return w.TreeRef().bordered() ? bsSingle : bsNone; },
                  [](TMTreeView &w, TBorderStyle v) { w.TreeRef().setBordered(v != bsNone); })
        .property("Canvas", &TMTreeView::Canvas, &TMTreeView::SetCanvas)
        .property("ChangeDelay", [](TMTreeView &w) { return w.TreeRef().changeDelay(); },
                  [](TMTreeView &w, int v) { w.TreeRef().setChangeDelay(v); })
        .property("DragMode", [](TMTreeView &w) { return w.DragMode; }, [](TMTreeView &w, TDragMode v) { w.DragMode = v; })
        .orefProperty("DropTarget", [](TMTreeView &w) { return mtreeview_p::nodeOrefOrZero(w.TreeRef().dropTarget()); },
                      [](TMTreeView &w, TMTreeNode *v) { w.TreeRef().setDropTarget(w.nodeOf(v)); })
        .property("HideSelection", [](TMTreeView &w) { return w.TreeRef().hideSelection(); },
                  [](TMTreeView &w, bool v) { w.TreeRef().setHideSelection(v); })
        .property("HotTrack", [](TMTreeView &w) { return w.TreeRef().hotTrack(); },
                  [](TMTreeView &w, bool v) { w.TreeRef().setHotTrack(v); })
        .property("Images", &TMTreeView::Images, &TMTreeView::SetImages)
        .property("Indent", [](TMTreeView &w) { return w.TreeRef().indentation(); },
                  [](TMTreeView &w, int v) { w.TreeRef().setIndentation(std::max(0, v)); })
        .property("Items", &TMTreeView::Items, [](TMTreeView &, TMTreeNodes *) {})
        .property("ReadOnly", [](TMTreeView &w) { return w.TreeRef().readOnly(); },
                  [](TMTreeView &w, bool v) { w.TreeRef().setReadOnly(v); })
        .property("RightClickSelect", [](TMTreeView &w) { return w.TreeRef().rightClickSelect(); },
                  [](TMTreeView &w, bool v) { w.TreeRef().setRightClickSelect(v); })
        .property("RowSelect", [](TMTreeView &w) { return w.TreeRef().rowSelect(); },
                  [](TMTreeView &w, bool v) { w.TreeRef().setRowSelect(v); })
        .orefProperty("Selected", [](TMTreeView &w) { return mtreeview_p::nodeOrefOrZero(w.TreeRef().selectedNode()); },
                      [](TMTreeView &w, TMTreeNode *v) { w.TreeRef().setSelectedNode(w.nodeOf(v)); })
        .property("ShowButtons", [](TMTreeView &w) { return w.TreeRef().showButtons(); },
                  [](TMTreeView &w, bool v) { w.TreeRef().setShowButtons(v); })
        .property("ShowLines", [](TMTreeView &w) { return w.TreeRef().showLines(); },
                  [](TMTreeView &w, bool v) { w.TreeRef().setShowLines(v); })
        .property("ShowRoot", [](TMTreeView &w) { return w.TreeRef().showRoot(); },
                  [](TMTreeView &w, bool v) { w.TreeRef().setShowRoot(v); })
        .property("SortType", [](TMTreeView &w) { return TSortType(int(w.TreeRef().sortType())); },
                  [](TMTreeView &w, TSortType v) { w.TreeRef().setSortType(vcl::TreeSortType(int(v))); })
        .property("StateImages", &TMTreeView::StateImages, &TMTreeView::SetStateImages)
        .property("ToolTips", [](TMTreeView &w) { return w.TreeRef().toolTips(); },
                  [](TMTreeView &w, bool v) { w.TreeRef().setToolTips(v); })
        .property("TopItem",
                  [](TMTreeView &w) -> TMTreeNode * {
                      return static_cast<TMTreeNode *>(TMTreeNode::WrapperOf(w.TreeRef().topNode()));
                  },
                  [](TMTreeView &w, TMTreeNode *v) {
                      if (vcl::TreeNode *node = w.nodeOf(v))
                          w.TreeRef().setTopNode(node);
                  })
        .event("OnChange")
        .event("OnChanging")
        .event("OnCollapsed")
        .event("OnCollapsing")
        .event("OnCompare")
        .event("OnCustomDraw")
        .event("OnCustomDrawItem")
        .event("OnDeletion")
        .event("OnEdited")
        .event("OnEditing")
        .event("OnExpanded")
        .event("OnExpanding")
        .event("OnGetImageIndex")
        .event("OnGetSelectedIndex")
        .method("AlphaSort", [](TMTreeView &w) { return w.TreeRef().sortChildren(nullptr, true); })
        .method("FullCollapse", [](TMTreeView &w) { w.TreeRef().fullCollapse(); })
        .method("FullExpand", [](TMTreeView &w) { w.TreeRef().fullExpand(); })
        .method("GetHitTestInfoAt", [](TMTreeView &w, const TMArgs &a) {
            return HitTestsToText(THitTests::fromBits(w.TreeRef().hitTest(QPoint(a.Int(1), a.Int(2)))));
        })
        .method("GetNodeAt", [](TMTreeView &w, const TMArgs &a) {
            return mtreeview_p::nodeOref(w.TreeRef().nodeAtPoint(QPoint(a.Int(1), a.Int(2))));
        })
        .method("IsEditing", [](TMTreeView &w) { return w.TreeRef().isEditing(); });
}

TMTreeView::TMTreeView(QObject *owner) : TMWinControl(owner)
{
    auto *tree = new vcl::TreeView();
    SetControl(tree, owner);
    FCanvasObject = new CanvasObject(tree);
    FCanvas = createWrapper<TMCanvas>(this);
    FCanvas->AttachCanvas(FCanvasObject);
    FCanvasRef = FCanvas;
    FItems = createWrapper<TMTreeNodes>(this, tree);
    tree->resize(121, 97);
}

int TMTreeView::DefaultColor() const
{
    return vcl::clWindow;
}

void TMTreeView::SetConnection(TMConnect *connection)
{
    TMWinControl::SetConnection(connection);
    if (FItems)
        FItems->SetConnection(connection);
    if (FCanvas)
        FCanvas->SetConnection(connection);
}

vcl::TreeNode *TMTreeView::nodeOf(TMComponent *wrapper) const
{
    auto *node = dynamic_cast<TMTreeNode *>(wrapper);
    if (!node)
        return nullptr;
    vcl::TreeNode *element = node->GetElement();
    if (!element || element->tree() != Tree())
        throw EVentilException(QStringLiteral("The node is not in this tree view"));
    return element;
}

void TMTreeView::SetImages(TMImageList *value)
{
    FImages = value;
    TreeRef().imagesChanged();
}

void TMTreeView::SetStateImages(TMImageList *value)
{
    FStateImages = value;
    TreeRef().imagesChanged();
}

QPixmap TMTreeView::picture(vcl::TreeImageKind kind, int index, int overlay) const
{
    return imageListPicture(kind == vcl::TreeImageKind::Normal ? FImages.data() : FStateImages.data(), index, overlay);
}

void TMTreeView::BindEvents()
{
    using mtreeview_p::guarded;
    using mtreeview_p::liveTree;
    using mtreeview_p::nodeOref;
    if (vcl::TreeView *tree = Tree()) {
        setTag(tree, Handle());
        const int handle = Handle();
        vcl::TreeViewEvents &e = tree->events;
        e.deletion = [handle](vcl::TreeNode *node) {
            if (TMTreeView *self = liveTree(handle))
                guarded(*self, "OnDeletion", [&] { self->FireEvent(QStringLiteral("OnDeletion"), {nodeOref(node)}); });
            TMTreeNode::ElementDeleted(node);
        };
        e.released = [](vcl::TreeNode *node) { TMTreeNode::ElementDeleted(node); };
        // Events with a Boolean to read back: (node, Allow) -> Allow from element 3.
        auto allowEvent = [handle](const char *name) {
            return [handle, name](vcl::TreeNode *node) {
                TMTreeView *self = liveTree(handle);
                if (!self)
                    return true;
                bool allow = true;
                guarded(*self, name, [&] {
                    allow = self->FireEvent(QString::fromLatin1(name), {nodeOref(node), true}).Bool(3);
                });
                return allow;
            };
        };
        auto nodeEvent = [handle](const char *name) {
            return [handle, name](vcl::TreeNode *node) {
                if (TMTreeView *self = liveTree(handle))
                    guarded(*self, name, [&] { self->FireEvent(QString::fromLatin1(name), {nodeOref(node)}); });
            };
        };
        e.changing = allowEvent("OnChanging");
        e.change = nodeEvent("OnChange");
        e.collapsing = allowEvent("OnCollapsing");
        e.collapsed = nodeEvent("OnCollapsed");
        e.expanding = allowEvent("OnExpanding");
        e.expanded = nodeEvent("OnExpanded");
        e.editing = allowEvent("OnEditing");
        e.getImageIndex = nodeEvent("OnGetImageIndex");
        e.getSelectedIndex = nodeEvent("OnGetSelectedIndex");
        e.compare = [handle](vcl::TreeNode *a, vcl::TreeNode *b, int data, int compare) {
            TMTreeView *self = liveTree(handle);
            return self ? forwardCompare(*self, nodeOref(a), nodeOref(b), data, compare) : compare;
        };
        e.customDraw = [handle](const QRect &rect, QPainter &painter) {
            TMTreeView *self = liveTree(handle);
            return !self || forwardCustomDraw(*self, *self->FCanvasObject, rect, painter);
        };
        e.customDrawItem = [handle](vcl::TreeNode *node, unsigned state, QPainter &painter) {
            TMTreeView *self = liveTree(handle);
            return !self || forwardCustomDrawItem(*self, *self->FCanvasObject, nodeOref(node), state, painter);
        };
        e.edited = [handle](vcl::TreeNode *node, QString &text) {
            if (TMTreeView *self = liveTree(handle))
                guarded(*self, "OnEdited",
                        [&] { text = self->FireEvent(QStringLiteral("OnEdited"), {nodeOref(node), text}).Text(3); });
        };
        e.image = [handle](vcl::TreeImageKind kind, int index, int overlay) {
            TMTreeView *self = liveTree(handle);
            return self ? self->picture(kind, index, overlay) : QPixmap();
        };
    }
    TMWinControl::BindEvents();
}
