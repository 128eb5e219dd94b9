// The tree view and its nodes against the test server: every add form, with a peer the client
// makes or one the server made; deleting subtrees with the requests each node sends; the vetoes the
// server answers; finding nodes by position; moving; and sorting through the server.

#include "viewfixture.h"

#include "runtime/controls/mtreeview.h"

#include <QLineEdit>
#include <QPointer>

namespace treeview_test {
namespace {

using viewtest::lb;

class TreeViewTest : public viewtest::ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        tree = create<TMTreeView>("%TMTreeView", "tree");
        ASSERT_TRUE(tree);
        tree->TreeRef().resize(300, 200);
        nodes = tree->Items();
        takeSent();
    }

    vcl::TreeView &view() { return tree->TreeRef(); }
    TMTreeNode *wrapperOf(vcl::TreeNode *node) { return static_cast<TMTreeNode *>(TMTreeNode::WrapperOf(node)); }
    // A node made with a client-made peer, by the server's "AddChild"; its wrapper.
    TMTreeNode *addChild(TMTreeNode *parent, const char *text)
    {
        const QByteArray oref = call(*nodes, "AddChild", lb({parent ? parent->Handle() : 0, text}));
        for (vcl::TreeNode *node = view().firstNode(); node; node = node->next()) {
            if (TMTreeNode *w = wrapperOf(node); w && w->Oref().toLatin1() == oref)
                return w;
        }
        return nullptr;
    }
    QByteArray serverPeer() { return dm->MCC()->Eval("+##class(%TMTreeNode).%New()"); }
    QString texts()
    {
        QStringList all;
        for (vcl::TreeNode *node = view().firstNode(); node; node = node->next())
            all << QString(node->level(), QLatin1Char('.')) + node->text();
        return all.join(QLatin1Char(' '));
    }

    TMTreeView *tree = nullptr;
    TMTreeNodes *nodes = nullptr;
};

TEST_F(TreeViewTest, EveryAddFormPlacesTheNodeAndBindsItsPeer)
{
    TMTreeNode *root = addChild(nullptr, "root");
    TMTreeNode *child = addChild(root, "child");
    ASSERT_TRUE(root && child);
    takeSent();
    struct Case {
        const char *method;
        int node; // 0: none, 1: root, 2: child
        int data;
        bool serverPeer;
        const char *stray; // an element after the peer's place, which must change nothing
        const char *after;
    };
    const Case cases[] = {
        {"Add", 0, -1, false, nullptr, "root .child A"},
        {"Add", 2, -1, true, nullptr, "root .child .B A"},
        {"AddFirst", 2, -1, false, nullptr, "root .C .child .B A"},
        {"AddChild", 1, -1, true, "stray", "root .C .child .B .D A"},
        {"AddChildFirst", 1, -1, false, nullptr, "root .E .C .child .B .D A"},
        {"AddObject", 0, 12, true, nullptr, "root .E .C .child .B .D A F"},
        {"AddObjectFirst", 0, 13, false, nullptr, "G root .E .C .child .B .D A F"},
        {"AddChildObject", 2, 14, false, "stray", "G root .E .C .child ..H .B .D A F"},
        {"AddChildObjectFirst", 2, 15, true, "", "G root .E .C .child ..I ..H .B .D A F"},
        {"Insert", 2, -1, false, nullptr, "G root .E .C .J .child ..I ..H .B .D A F"},
        {"InsertObject", 0, 16, true, nullptr, "G root .E .C .J .child ..I ..H .B .D A F K"},
    };
    char text = 'A';
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        const TMTreeNode *target = c.node == 1 ? root : c.node == 2 ? child : nullptr;
        std::vector<TCacheList::Value> args{target ? target->Handle() : 0, QByteArray(1, text++)};
        if (c.data >= 0)
            args.emplace_back(c.data);
        const QByteArray peer = c.serverPeer ? serverPeer() : QByteArray();
        if (c.serverPeer || c.stray)
            args.emplace_back(peer);
        if (c.stray)
            args.emplace_back(QByteArray(c.stray));
        takeSent();
        const QByteArray answer = call(*nodes, c.method, TCacheList::Build(args));
        ASSERT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(texts(), QString::fromLatin1(c.after));
        TMTreeNode *made = nullptr;
        for (vcl::TreeNode *node = view().firstNode(); node; node = node->next()) {
            if (node->text() == QString(QChar::fromLatin1(text - 1)))
                made = wrapperOf(node);
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(made->Data, c.data < 0 ? 0 : c.data);
        // The node's own slot names its wrapper (by handle).
        EXPECT_EQ(int(made->Node().dataSlot()), made->Handle());
        const std::vector<QByteArray> sent = takeSent();
        if (c.serverPeer) {
            EXPECT_EQ(answer, QByteArray::number(made->Handle()));
            EXPECT_EQ(made->Oref().toLatin1(), peer);
            EXPECT_EQ(countSent(sent, "%New("), 0);
        } else {
            EXPECT_EQ(answer, made->Oref().toLatin1());
            EXPECT_NE(answer, nodes->Oref().toLatin1());
            EXPECT_EQ(countSent(sent, "%New("), 1);
            EXPECT_EQ(dm->MCC()->Eval("%KRVOrefs(" + answer + ").Address").toInt(), made->Handle());
        }
    }
    // A peer's place holding something that is no reference is refused, and no peer is made.
    EXPECT_EQ(call(*nodes, "Add", lb({0, "Z", "12; k ^X"})), "");
    ASSERT_EQ(promptTexts().size(), 1);
    EXPECT_TRUE(promptTexts().first().contains(QStringLiteral("Invalid object reference")));
}

TEST_F(TreeViewTest, DeletingASubtreeReportsAndKillsEachNodeOnce)
{
    // Keyed "n" and the node's Oref: a node closed by the server is sent with the empty text.
    writeRoutine({"Deletion(t,a) n k s k=\"n\"_$li(a,2),^KRVT(\"del\",k)=$g(^KRVT(\"del\",k))+1 q 1"});
    bind(*tree, "OnDeletion", "Deletion");
    TMTreeNode *a = addChild(nullptr, "a");
    TMTreeNode *b = addChild(a, "b");
    TMTreeNode *c = addChild(b, "c");
    TMTreeNode *d = addChild(a, "d");
    TMTreeNode *other = addChild(nullptr, "other");
    QList<QPointer<TMTreeNode>> subtree{a, b, c, d};
    QList<QByteArray> orefs;
    for (TMTreeNode *n : {a, b, c, d})
        orefs << n->Oref().toLatin1();
    takeSent();
    call(*nodes, "Delete", lb({a->Handle()}));
    settle();
    const std::vector<QByteArray> sent = takeSent();
    for (int i = 0; i < orefs.size(); ++i) {
        SCOPED_TRACE(orefs.at(i).constData());
        EXPECT_TRUE(subtree.at(i).isNull());
        EXPECT_EQ(global("^KRVT(\"del\",\"n" + orefs.at(i) + "\")"), "1");
        EXPECT_EQ(countSent(sent, "k %KRVOrefs(+\"" + orefs.at(i) + "\")"), 1);
    }
    EXPECT_EQ(texts(), QStringLiteral("other"));
    EXPECT_EQ(serverCallback(lb({"gp", nodes->Handle(), "Count"})), "1");

    // Handle 0 deletes nothing.
    call(*nodes, "Delete", lb({0}));
    EXPECT_EQ(texts(), QStringLiteral("other"));

    // A node's own "Delete" frees its wrapper after the call; a node closed by the server goes
    // without a kill (the server dropped the peer itself).
    TMTreeNode *e = addChild(other, "e");
    const QByteArray eOref = e->Oref().toLatin1();
    QPointer<TMTreeNode> eGuard = e;
    takeSent();
    call(*e, "Delete");
    settle();
    EXPECT_TRUE(eGuard.isNull());
    EXPECT_EQ(countSent(takeSent(), "k %KRVOrefs(+\"" + eOref + "\")"), 1);
    const QByteArray otherOref = other->Oref().toLatin1();
    QPointer<TMTreeNode> otherGuard = other;
    serverCallback(lb({"co", other->Handle()}));
    settle();
    EXPECT_TRUE(otherGuard.isNull());
    EXPECT_EQ(texts(), QString());
    EXPECT_EQ(countSent(takeSent(), "k %KRVOrefs("), 0);

    // The tree going kills each bound node's entry and sends no deletion events.
    TMTreeNode *f = addChild(nullptr, "f");
    const QByteArray fOref = f->Oref().toLatin1();
    takeSent();
    serverCallback(lb({"co", tree->Handle()}));
    tree = nullptr;
    settle();
    EXPECT_EQ(countSent(takeSent(), "k %KRVOrefs(+\"" + fOref + "\")"), 1);
    EXPECT_EQ(global("^KRVT(\"del\",\"n" + fOref + "\")"), "");
    EXPECT_EQ(global("^KRVT(\"del\",\"n\")"), "1"); // only the node the server closed
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(TreeViewTest, TheServersAnswersCanRefuseSelectionExpansionAndEditing)
{
    TMTreeNode *a = addChild(nullptr, "a");
    TMTreeNode *b = addChild(nullptr, "b");
    addChild(a, "a1");
    writeRoutine({
        "No(t,a) s ^KRVT(\"asked\",$i(^KRVT(\"n\")))=$li(a,2),$li(a,3)=\"False\" q 1",
        "Yes(t,a) s ^KRVT(\"asked\",$i(^KRVT(\"n\")))=$li(a,2) q 1",
        "Rename(t,a) s $li(a,3)=\"server's \"_$li(a,3) q 1",
    });
    // Selection: allowed, then refused.
    bind(*tree, "OnChanging", "Yes");
    serverCallback(lb({"sp", tree->Handle(), "Selected", a->Handle()}));
    EXPECT_EQ(serverCallback(lb({"gp", tree->Handle(), "Selected"})), a->Oref().toLatin1());
    bind(*tree, "OnChanging", "No");
    serverCallback(lb({"sp", tree->Handle(), "Selected", b->Handle()}));
    EXPECT_EQ(serverCallback(lb({"gp", tree->Handle(), "Selected"})), a->Oref().toLatin1());
    EXPECT_EQ(global("^KRVT(\"asked\",2)"), b->Oref().toLatin1());
    // The user's click is refused the same way.
    const QRect bRect = b->Node().displayRect(true);
    view().setCurrentItem(&b->Node());
    EXPECT_EQ(view().selectedNode(), &a->Node());
    (void)bRect;

    // Expansion and collapse.
    bind(*tree, "OnExpanding", "No");
    call(*a, "Expand", lb({"False"}));
    EXPECT_FALSE(a->Node().isExpanded());
    bind(*tree, "OnExpanding", "Yes");
    call(*a, "Expand", lb({"False"}));
    EXPECT_TRUE(a->Node().isExpanded());
    bind(*tree, "OnCollapsing", "No");
    serverCallback(lb({"sp", a->Handle(), "Expanded", "False"}));
    EXPECT_TRUE(a->Node().isExpanded());
    // A collapse by the user's hand asks too.
    view().collapseItem(&a->Node());
    EXPECT_TRUE(a->Node().isExpanded());

    // Editing: refused; allowed, and the server's text replaces the typed one.
    bind(*tree, "OnEditing", "No");
    EXPECT_EQ(call(*a, "EditText"), "False");
    bind(*tree, "OnEditing", "Yes");
    bind(*tree, "OnEdited", "Rename");
    EXPECT_EQ(call(*a, "EditText"), "True");
    auto *editor = view().findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("typed"));
    call(*a, "EndEdit", lb({"False"}));
    EXPECT_EQ(a->Node().text(), QStringLiteral("server's typed"));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(TreeViewTest, NodesAreFoundByPositionAndNamesOutsideTheTableAreErrors)
{
    TMTreeNode *a = addChild(nullptr, "a");
    TMTreeNode *b = addChild(nullptr, "b");
    TMTreeNode *a1 = addChild(a, "a1");
    view().expandAll();
    QApplication::processEvents();
    const QRect row = b->Node().displayRect(false);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(call(*tree, "GetNodeAt", lb({row.center().x(), row.center().y()})), b->Oref().toLatin1());
    EXPECT_EQ(call(*tree, "GetNodeAt", lb({5, 195})), "");
    const QByteArray hits = call(*tree, "GetHitTestInfoAt", lb({row.center().x(), row.center().y()}));
    EXPECT_TRUE(hits.contains("htOnItem")) << hits.constData();
    EXPECT_EQ(call(*tree, "GetHitTestInfoAt", lb({5, 195})), TCacheList::Build({"htNowhere"}));

    // Nothing selected reads 0; the drop target is set by handle, read by Oref, cleared by 0; the
    // top node reads as a handle.
    EXPECT_EQ(get(*tree, "Selected"), "0");
    serverCallback(lb({"sp", tree->Handle(), "DropTarget", b->Handle()}));
    EXPECT_EQ(get(*tree, "DropTarget"), b->Oref().toLatin1());
    serverCallback(lb({"sp", tree->Handle(), "DropTarget", 0}));
    EXPECT_EQ(get(*tree, "DropTarget"), "0");
    EXPECT_EQ(get(*tree, "TopItem"), QByteArray::number(a->Handle()));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();

    // Navigation answers Orefs; an absolute index outside the tree is an error.
    EXPECT_EQ(call(*a, "GetNext"), a1->Oref().toLatin1());
    EXPECT_EQ(call(*a1, "GetNext"), b->Oref().toLatin1());
    EXPECT_EQ(call(*b, "GetPrev"), a1->Oref().toLatin1());
    EXPECT_EQ(call(*nodes, "GetItems", lb({0})), a->Oref().toLatin1());
    EXPECT_EQ(serverCallback(lb({"gp", a->Handle(), "ParentNode"})), "0");
    EXPECT_EQ(serverCallback(lb({"gp", a1->Handle(), "ParentNode"})), a->Oref().toLatin1());
    EXPECT_EQ(call(*a, "HasAsParent", lb({a1->Handle()})), "False");
    EXPECT_EQ(call(*a1, "HasAsParent", lb({a->Handle()})), "True");

    struct Case {
        TMComponent *wrapper;
        const char *method;
        QByteArray args;
        const char *message;
    };
    const Case cases[] = {
        {nodes, "GetItems", lb({3}), "List index out of bounds (3)"},
        {b, "MoveTo", lb({a->Handle(), "naOnTop"}), "Invalid TNodeAttachMode value: naOnTop"},
        {b, "MoveTo", lb({0, "naAdd"}), "0 names no TMTreeNode"},
        {a, "MoveTo", lb({a1->Handle(), "naAddChild"}), "A node cannot move into its own subtree"},
        {a, "IndexOf", lb({tree->Handle()}), "names no TMTreeNode"},
        {a, "GetNextChild", lb({999999}), "999999 names no TMTreeNode"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        prompts->clearRecords();
        EXPECT_EQ(call(*c.wrapper, c.method, c.args), "");
        ASSERT_EQ(promptTexts().size(), 1);
        EXPECT_TRUE(promptTexts().first().contains(QString::fromLatin1(c.message))) << promptTexts().first().toStdString();
    }
    EXPECT_EQ(texts(), QStringLiteral("a .a1 b"));
    // The right mode moves the node with its subtree, keeping it expanded.
    prompts->clearRecords();
    call(*a, "MoveTo", lb({b->Handle(), "naAddChild"}));
    EXPECT_EQ(texts(), QStringLiteral("b .a ..a1"));
    EXPECT_TRUE(a->Node().isExpanded());
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(TreeViewTest, SortingAsksTheServerAndCollapsingOnlyWhatItIsTold)
{
    TMTreeNode *top = addChild(nullptr, "top");
    for (const char *text : {"b", "c", "a"})
        addChild(top, text);
    TMTreeNode *first = wrapperOf(top->Node().firstChild());
    addChild(first, "deep");
    EXPECT_EQ(call(*top, "AlphaSort"), "True");
    EXPECT_EQ(texts(), QStringLiteral("top .a .b ..deep .c"));
    writeRoutine({"Compare(t,a) s ^KRVT(\"cmp\")=$g(^KRVT(\"cmp\"))+1,$li(a,5)=-$li(a,5) q 1"});
    bind(*tree, "OnCompare", "Compare");
    EXPECT_EQ(call(*tree, "AlphaSort"), "True");
    EXPECT_EQ(texts(), QStringLiteral("top .c .b ..deep .a"));
    EXPECT_GE(global("^KRVT(\"cmp\")").toInt(), 2);

    // "Collapse" with False leaves the subtree as it was.
    call(*top, "Expand", lb({"True"}));
    TMTreeNode *b = wrapperOf(top->Node().childAt(1));
    EXPECT_TRUE(b->Node().isExpanded());
    call(*top, "Collapse", lb({"False"}));
    EXPECT_FALSE(top->Node().isExpanded());
    EXPECT_TRUE(b->Node().isExpanded());
    call(*top, "Collapse", lb({"True"}));
    EXPECT_FALSE(b->Node().isExpanded());
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

} // namespace
} // namespace treeview_test
