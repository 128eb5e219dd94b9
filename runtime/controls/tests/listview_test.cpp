// The list view, its items and columns against the test server: how elements are made (by the
// client or with a peer the server made), the ways they die with the requests each sends, virtual
// mode served by server code, sorting through the server's comparison, and the methods that must
// refuse names and handles they do not know.

#include "viewfixture.h"

#include "runtime/controls/mlistview.h"

#include "runtime/objects/imagelist.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QScrollBar>
#include <QSet>

namespace listview_test {
namespace {

using viewtest::lb;

class ListViewTest : public viewtest::ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        view = create<TMListView>("%TMListView", "view");
        ASSERT_TRUE(view);
        view->ViewRef().resize(300, 200);
        items = view->Items();
        takeSent();
    }

    vcl::ListItems &list() { return *view->ViewRef().items(); }
    TMListItem *wrapperAt(int row) { return static_cast<TMListItem *>(TMListItem::WrapperOf(list().at(row))); }
    // A peer made by server code, as the "Fast" methods take it.
    QByteArray lastPeer(const char *cls)
    {
        return dm->MCC()->Eval("+##class(" + QByteArray(cls) + ").%New()");
    }

    TMListView *view = nullptr;
    TMListItems *items = nullptr;
};

TEST_F(ListViewTest, EveryAddFormFillsTheItemAndAnswersAsItsFamilyDoes)
{
    const QByteArray peer1 = lastPeer("%TMListItem");
    const QByteArray peer2 = lastPeer("%TMListItem");
    const QByteArray peer3 = lastPeer("%TMListItem");
    takeSent();
    struct Case {
        const char *method;
        QByteArray args;
        int row;
        QString caption;
        int image;
        qint32 data;
        QStringList subItems;
        bool serverPeer;
    };
    const Case cases[] = {
        {"AddItem", lb({"a", "", "7", lb({"x", "y"})}), 0, "a", 0, 7, {"x", "y"}, false},
        {"AddItem", lb({"b", "-1", "z", ""}), 1, "b", -1, 0, {}, false},
        {"InsertItem", lb({0, "c", "0", 3, lb({"x", "y"})}), 0, "c", 0, 3, {"x", "y"}, false},
        {"FastAddItem", lb({peer1, "d", "", 4, lb({"p"})}), 3, "d", -1, 4, {"p"}, true},
        {"FastInsertItem", lb({peer2, "e", "2", 5, "l1\r\nl2", 1}), 1, "e", 2, 5, {"l1", "l2"}, true},
        {"FastInsert", lb({peer3, "", "", "", "", 2}), 2, "", 0, 0, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        const QByteArray answer = call(*items, c.method, c.args);
        ASSERT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
        TMListItem *item = wrapperAt(c.row);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Item().caption(), c.caption);
        EXPECT_EQ(item->Item().imageIndex(), c.image);
        EXPECT_EQ(item->Data, c.data);
        EXPECT_EQ(item->Item().subItems(), c.subItems);
        const std::vector<QByteArray> sent = takeSent();
        if (c.serverPeer) {
            // The server's peer is bound; the answer names the wrappers by handle; no request.
            EXPECT_EQ(countSent(sent, "%New("), 0);
            EXPECT_EQ(item->Oref().toLatin1(), TCacheList(c.args).GetPiece(1));
            const TCacheList list(answer);
            EXPECT_EQ(list.GetPieceInt(1), item->Handle());
            EXPECT_EQ(list.GetPieceInt(2), item->SubItems()->Handle());
            if (QByteArray(c.method) == "FastInsert" || QByteArray(c.method) == "FastInsertItem") {
                ASSERT_EQ(list.Count(), 6);
                for (int i = 3; i <= 6; ++i)
                    EXPECT_EQ(list.GetPiece(i), TCacheList(c.args).GetPiece(i)) << i;
            }
        } else {
            // One evaluation made the peer, whose address is the wrapper's handle.
            EXPECT_EQ(countSent(sent, "%New("), 1);
            EXPECT_EQ(QString::fromLatin1(answer), item->Oref());
            EXPECT_EQ(dm->MCC()->Eval("%KRVOrefs(" + answer + ").Address").toInt(), item->Handle());
        }
    }
    EXPECT_EQ(list().count(), 6);
    // "FastAdd" answers the list it was given with the two handles in front.
    const QByteArray peer4 = lastPeer("%TMListItem");
    const TCacheList fast(call(*items, "FastAdd", lb({peer4})));
    EXPECT_EQ(list().count(), 7);
    EXPECT_EQ(fast.GetPieceInt(1), wrapperAt(6)->Handle());
    EXPECT_EQ(fast.GetPieceInt(2), wrapperAt(6)->SubItems()->Handle());
}

TEST_F(ListViewTest, EachWayAnItemOrColumnDiesSendsItsOwnRequests)
{
    struct Road {
        const char *name;
        bool serverPeer;
        std::function<void(TMListItem &)> kill;
        int kills;
    };
    const auto closeView = [this](TMListItem &) {
        serverCallback(lb({"co", view->Handle()}));
        view = nullptr;
    };
    const Road roads[] = {
        {"the collection deletes it", false, [this](TMListItem &) { call(*items, "Delete", lb({0})); }, 1},
        {"the collection clears", false, [this](TMListItem &) { call(*items, "Clear"); }, 1},
        {"its own Delete", false, [this](TMListItem &item) { call(item, "Delete"); }, 1},
        {"the server closes it", false, [this](TMListItem &item) { serverCallback(lb({"co", item.Handle()})); }, 1},
        {"the list view goes", false, closeView, 1},
        {"a server-made peer goes with the list view", true, closeView, 1},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        if (!view) {
            view = create<TMListView>("%TMListView", "view");
            items = view->Items();
        }
        const QByteArray peer = road.serverPeer ? lastPeer("%TMListItem") : QByteArray();
        takeSent();
        if (road.serverPeer)
            call(*items, "FastAdd", lb({peer}));
        else
            call(*items, "AddItem", lb({"gone", 0, 0, ""}));
        QPointer<TMListItem> item = wrapperAt(0);
        ASSERT_TRUE(item);
        const QByteArray oref = item->Oref().toLatin1();
        if (view) {
            bind(*view, "OnDeletion", "Deletion");
            writeRoutine({"Deletion(t,a) s ^KRVT(\"del\")=$g(^KRVT(\"del\"))+1 q 1"});
        }
        const std::vector<QByteArray> made = takeSent();
        EXPECT_EQ(countSent(made, "%New("), road.serverPeer ? 0 : 1);
        dm->MCC()->Execute("k ^KRVT(\"del\")");
        takeSent();
        road.kill(*item);
        settle();
        const std::vector<QByteArray> sent = takeSent();
        EXPECT_EQ(countSent(sent, "k %KRVOrefs(+\"" + oref + "\")"), road.kills);
        EXPECT_TRUE(item.isNull());
        // A list view that is going sends no events.
        EXPECT_EQ(global("^KRVT(\"del\")").toInt(), view ? 1 : 0);
        EXPECT_EQ(dm->MCC()->Eval("$D(%KRVOrefs(" + oref + "))"), "0");
        if (view) {
            EXPECT_EQ(list().count(), 0);
        }
    }
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ListViewTest, ColumnsAreFoundAgainAndDieByTheirOref)
{
    TMListColumns *columns = view->Columns();
    const QByteArray first = call(*columns, "Add");
    const QByteArray second = call(*columns, "Add");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(countSent(takeSent(), "%New("), 2);
    EXPECT_EQ(call(*columns, "GetItems", lb({1})), second);
    EXPECT_EQ(dm->MCC()->Eval("%KRVOrefs(" + first + ").Address").toInt(),
              TListColumnMapper::Find(view->ViewRef().columns()->at(0))->Handle());
    // An index outside the columns is an error, not an empty answer taken for a column.
    EXPECT_EQ(call(*columns, "GetItems", lb({2})), "");
    ASSERT_EQ(promptTexts().size(), 1);
    EXPECT_TRUE(promptTexts().first().contains(QStringLiteral("MethodName: GetItems")));

    // Closed by the server: the column goes from the list view, and the server dropped the peer.
    serverCallback(lb({"co", TListColumnMapper::Find(view->ViewRef().columns()->at(0))->Handle()}));
    EXPECT_EQ(view->ViewRef().columns()->count(), 1);
    EXPECT_EQ(countSent(takeSent(), "k %KRVOrefs("), 0);
    // The list view going kills the remaining column's entry and leaves the column to the control.
    serverCallback(lb({"co", view->Handle()}));
    view = nullptr;
    EXPECT_EQ(countSent(takeSent(), "k %KRVOrefs(+\"" + second + "\")"), 1);
}

TEST_F(ListViewTest, AVirtualListAsksForEachRowOnceThroughOneDataItem)
{
    writeRoutine({
        "Data(t,a) n it,i s it=%KRVOrefs(+$li(a,2)),i=it.Index",
        " s ^KRVT(\"calls\")=$g(^KRVT(\"calls\"))+1,^KRVT(\"oref\",+$li(a,2))=\"\",^KRVT(\"row\",i)=$g(^KRVT(\"row\",i))+1",
        " s it.Caption=\"Row \"_i d it.SubItems.Add(\"sub \"_i) q 1",
    });
    vcl::ListView &v = view->ViewRef();
    serverCallback(lb({"sp", view->Handle(), "ViewStyle", "vsReport"}));
    view->Columns()->CallMethod(QStringLiteral("Add"), QByteArray());
    view->Columns()->CallMethod(QStringLiteral("Add"), QByteArray());
    serverCallback(lb({"sp", view->Handle(), "OwnerData", "True"}));
    serverCallback(lb({"sp", items->Handle(), "Count", 1000}));
    EXPECT_EQ(serverCallback(lb({"gp", items->Handle(), "Count"})), "1000");
    bind(*view, "OnData", "Data");
    takeSent();

    auto shownRows = [&] {
        QAbstractItemView *shown = v.currentView();
        const int top = shown->indexAt(QPoint(1, 1)).row();
        const int bottom = shown->indexAt(QPoint(1, shown->viewport()->height() - 2)).row();
        return std::make_pair(top, bottom < 0 ? 999 : bottom);
    };
    v.grab();
    const auto [top, bottom] = shownRows();
    ASSERT_EQ(top, 0);
    const int firstScreen = bottom - top + 1;
    EXPECT_GT(firstScreen, 3);
    EXPECT_EQ(global("^KRVT(\"calls\")").toInt(), firstScreen);
    // The row shows what the server set during its call.
    EXPECT_EQ(v.currentView()->model()->index(2, 0).data().toString(), QStringLiteral("Row 2"));
    EXPECT_EQ(v.currentView()->model()->index(2, 1).data().toString(), QStringLiteral("sub 2"));

    // Scrolled to the end and back: the new rows are asked for once, the old ones not again.
    v.currentView()->verticalScrollBar()->setValue(v.currentView()->verticalScrollBar()->maximum());
    v.grab();
    const auto [endTop, endBottom] = shownRows();
    EXPECT_EQ(endBottom, 999);
    v.currentView()->verticalScrollBar()->setValue(0);
    v.grab();
    const int asked = global("^KRVT(\"calls\")").toInt();
    EXPECT_EQ(asked, firstScreen + (endBottom - endTop + 1));
    EXPECT_EQ(dm->MCC()->Eval("$G(^KRVT(\"row\",999))"), "1");
    EXPECT_EQ(dm->MCC()->Eval("$G(^KRVT(\"row\",0))"), "1");
    // Always the same data item, with one peer made for it.
    EXPECT_EQ(dm->MCC()->Eval("$O(^KRVT(\"oref\",$O(^KRVT(\"oref\",\"\"))))"), "");
    const std::vector<QByteArray> sent = takeSent();
    EXPECT_EQ(countSent(sent, "%New("), 1);
    EXPECT_EQ(countSent(sent, "HandleEvent("), asked);
    ASSERT_TRUE(view->DataItem());
    const QByteArray dataOref = view->DataItem()->Oref().toLatin1();
    EXPECT_EQ(dm->MCC()->Eval("$O(^KRVT(\"oref\",\"\"))"), dataOref);
    EXPECT_EQ(view->DataItem()->Index(), -1); // outside a call it stands for no row

    // "UpdateItems" forgets rows, which are then asked for again.
    call(*view, "UpdateItems", lb({0, 1}));
    v.grab();
    EXPECT_EQ(global("^KRVT(\"calls\")").toInt(), asked + 2);

    // The list view going kills the data item's entry, once.
    serverCallback(lb({"co", view->Handle()}));
    view = nullptr;
    EXPECT_EQ(countSent(takeSent(), "k %KRVOrefs(+\"" + dataOref + "\")"), 1);
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ListViewTest, SortingAsksTheServerForEveryComparison)
{
    for (const char *caption : {"b", "c", "a"})
        call(*items, "AddItem", lb({caption, 0, 0, ""}));
    // Without a binding the control's own caption order stands.
    EXPECT_EQ(call(*view, "AlphaSort"), "True");
    EXPECT_EQ(list().at(0)->caption() + list().at(1)->caption() + list().at(2)->caption(), QStringLiteral("abc"));
    // The server reverses it.
    writeRoutine({"Compare(t,a) s ^KRVT(\"cmp\")=$g(^KRVT(\"cmp\"))+1,$li(a,5)=-$li(a,5) q 1"});
    bind(*view, "OnCompare", "Compare");
    EXPECT_EQ(call(*view, "AlphaSort"), "True");
    EXPECT_EQ(list().at(0)->caption() + list().at(1)->caption() + list().at(2)->caption(), QStringLiteral("cba"));
    EXPECT_GE(global("^KRVT(\"cmp\")").toInt(), 2);
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ListViewTest, NamesAndHandlesOutsideTheirTablesAreMethodErrors)
{
    call(*items, "AddItem", lb({"a", 0, 0, ""}));
    TMListItem *item = wrapperAt(0);
    const QByteArray column = call(*view->Columns(), "Add");
    const int columnHandle = TListColumnMapper::Find(view->ViewRef().columns()->at(0))->Handle();
    struct Case {
        TMComponent *wrapper;
        const char *method;
        QByteArray args;
        const char *message;
    };
    const Case cases[] = {
        {view, "Arrange", lb({"arSideways"}), "Invalid TListArrangement value: arSideways"},
        {view, "GetNearestItem", lb({lb({1, 1}), "sdUp"}), "Invalid TSearchDirection value: sdUp"},
        {view, "GetNextItem", lb({item->Handle(), "sdall", ""}), "Invalid TSearchDirection value: sdall"},
        {item, "DisplayRect", lb({"drEverything"}), "Invalid TDisplayCode value: drEverything"},
        // Handles must name a live item wrapper: 0, a column's handle and a stale number do not.
        {view, "GetNextItem", lb({0, "sdAll", ""}), "0 names no TMListItem"},
        {view, "GetNextItem", lb({columnHandle, "sdAll", ""}), "names no TMListItem"},
        {items, "IndexOf", lb({999999}), "999999 names no TMListItem"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        prompts->clearRecords();
        EXPECT_EQ(call(*c.wrapper, c.method, c.args), "");
        ASSERT_EQ(promptTexts().size(), 1);
        EXPECT_TRUE(promptTexts().first().contains(QString::fromLatin1(c.message)))
            << promptTexts().first().toStdString();
    }
    // The same names spelled right work.
    prompts->clearRecords();
    EXPECT_EQ(TCacheList(call(*item, "DisplayRect", lb({"drBounds"}))).Count(), 4);
    call(*view, "Arrange", lb({"arAlignTop"}));
    EXPECT_EQ(call(*items, "IndexOf", lb({item->Handle()})), "0");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
    (void)column;
}

TEST_F(ListViewTest, ItemsWithoutAWrapperAreNamedByTheEmptyText)
{
    writeRoutine({"Event(t,a) s ^KRVT(\"ev\",$i(^KRVT(\"ev\")))=$li(a,2) q 1"});
    bind(*view, "OnChange", "Event");
    bind(*view, "OnDeletion", "Event");
    // An item the control made on its own: no wrapper, no peer.
    vcl::ListItem *bare = list().add();
    bare->setCaption(QStringLiteral("bare"));
    EXPECT_EQ(global("^KRVT(\"ev\")"), ""); // no change event for it
    call(*items, "AddItem", lb({"known", 0, 0, ""}));
    TMListItem *known = wrapperAt(1);
    const int before = global("^KRVT(\"ev\")").toInt();
    known->Item().setCaption(QStringLiteral("renamed"));
    EXPECT_EQ(global("^KRVT(\"ev\")").toInt(), before + 1);
    EXPECT_EQ(global("^KRVT(\"ev\"," + QByteArray::number(before + 1) + ")"), known->Oref().toLatin1());
    call(*items, "Delete", lb({0}));
    EXPECT_EQ(global("^KRVT(\"ev\")").toInt(), before + 2);
    // The deletion is sent, with the empty text in the item's place.
    EXPECT_EQ(dm->MCC()->Eval("$D(^KRVT(\"ev\"," + QByteArray::number(before + 2) + "))"), "1");
    EXPECT_EQ(global("^KRVT(\"ev\"," + QByteArray::number(before + 2) + ")"), "");

    // Reading the selection: "0" for none, the wrapper's Oref for a selected item.
    EXPECT_EQ(serverCallback(lb({"gp", view->Handle(), "Selected"})), "0");
    serverCallback(lb({"sp", view->Handle(), "Selected", known->Handle()}));
    EXPECT_EQ(serverCallback(lb({"gp", view->Handle(), "Selected"})), known->Oref().toLatin1());
    serverCallback(lb({"sp", view->Handle(), "Selected", 0}));
    EXPECT_EQ(serverCallback(lb({"gp", view->Handle(), "SelCount"})), "0");
    EXPECT_EQ(call(*view, "GetItemAt", lb({290, 190})), "");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ListViewTest, WhileTheDataEventRunsTheDataItemStandsForTheRowAskedFor)
{
    writeRoutine({"Data(t,a) s it=%KRVOrefs(+$li(a,2)),^KRVT(\"index\",$i(^KRVT(\"n\")))=it.Index q 1"});
    serverCallback(lb({"sp", view->Handle(), "OwnerData", "True"}));
    serverCallback(lb({"sp", items->Handle(), "Count", 50}));
    bind(*view, "OnData", "Data");
    vcl::ListItems &rows = list();
    rows.rowItem(7);
    rows.rowItem(31);
    EXPECT_EQ(global("^KRVT(\"index\",1)"), "7");
    EXPECT_EQ(global("^KRVT(\"index\",2)"), "31");
}

TEST_F(ListViewTest, ImageListsReadAsTheyAreDeclaredAndSelectionEventsStopWithTheForm)
{
    std::unique_ptr<TMImageList> images(createWrapper<TMImageList>(nullptr));
    dm->BindWrapper(*images, QStringLiteral("77"));
    for (const char *property : {"LargeImages", "SmallImages", "StateImages"})
        serverCallback(lb({"sp", view->Handle(), property, images->Handle()}));
    // The large images read as the image list's Oref, the two others as its handle.
    EXPECT_EQ(get(*view, "LargeImages"), "77");
    EXPECT_EQ(get(*view, "SmallImages"), QByteArray::number(images->Handle()));
    EXPECT_EQ(get(*view, "StateImages"), QByteArray::number(images->Handle()));
    serverCallback(lb({"sp", view->Handle(), "SmallImages", 0}));
    EXPECT_EQ(get(*view, "SmallImages"), "0");

    writeRoutine({"Select(t,a) s ^KRVT(\"sel\",$i(^KRVT(\"n\")))=$li(a,3) q 1"});
    bind(*view, "OnSelectItem", "Select");
    call(*items, "AddItem", lb({"a", 0, 0, ""}));
    call(*items, "AddItem", lb({"b", 0, 0, ""}));
    wrapperAt(0)->Item().setSelected(true);
    EXPECT_EQ(global("^KRVT(\"n\")"), "1");
    EXPECT_EQ(global("^KRVT(\"sel\",1)"), "True");
    // The form holding the list view goes, with the selection: nothing more is sent.
    window.reset();
    view = nullptr;
    settle();
    EXPECT_EQ(global("^KRVT(\"n\")"), "1");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

} // namespace
} // namespace listview_test
