// Element wrappers: the two identities, peers made by either side, and the three ways to die,
// each freeing the element once and killing the peer's entry at most once.

#include "fixture.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/elementwrapper.h"

#include "core/cachelist.h"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>

namespace rttest {
namespace {

// A stand-in control with elements that are not QObjects; it raises its deletion event for every
// element that goes, whoever frees it.
class TestList;

struct TestItem {
    explicit TestItem(TestList *list) : owner(list) {}
    ~TestItem();
    TestList *owner;
};

class TestList {
public:
    ~TestList()
    {
        while (!items.empty())
            deleteItem(items.back());
    }
    TestItem *add()
    {
        items.push_back(new TestItem(this));
        return items.back();
    }
    void deleteItem(TestItem *item) { delete item; }
    void deleting(TestItem *item);

    std::vector<TestItem *> items;
    int deletionEvents = 0;
};

// Columns: QObjects without a deletion event.
class TestColumn : public QObject {};

struct ColumnTraits {
    static void free(TestColumn *column) { delete column; }
    static constexpr bool hasDeletionEvent = false;
};

class TMTestItem : public TMElementWrapper<TestItem> {
    KORVEL_WRAPPER(TMTestItem, TMElementWrapper<TestItem>)
public:
    TMTestItem(TMComponent *collection, TestItem *item) : TMElementWrapper(collection, item) {}
};

KORVEL_DEFINE_WRAPPER(TMTestItem)

void TMTestItem::declare(TMClassBuilder<TMTestItem> &c)
{
    c.method("Delete", [](TMTestItem &w) {
        // The item deletes its own element: the wrapper dies on the way, after this call returns.
        if (TestItem *item = w.GetElement())
            item->owner->deleteItem(item);
    });
    c.keepsOrefWhenClosed();
}

class TMTestColumn : public TMElementWrapper<TestColumn, ColumnTraits> {
    KORVEL_WRAPPER(TMTestColumn, TMElementWrapper<TestColumn, ColumnTraits>)
public:
    TMTestColumn(TMComponent *collection, TestColumn *column) : TMElementWrapper(collection, column) {}
};

KORVEL_DEFINE_WRAPPER(TMTestColumn)

void TMTestColumn::declare(TMClassBuilder<TMTestColumn> &) {}

TestItem::~TestItem()
{
    owner->deleting(this);
}

void TestList::deleting(TestItem *item)
{
    ++deletionEvents;
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
    TMTestItem::ElementDeleted(item);
}

class ElementWrapperTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        collection = std::make_unique<TMComponent>();
        collection->SetConnection(connection.get());
        collection->SetProject(QStringLiteral("Shop"));
    }
    void TearDown() override
    {
        collection.reset();
        ServerTest::TearDown();
    }

    std::vector<QByteArray> kills()
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        return record->kills;
    }

    std::unique_ptr<TMComponent> collection;
};

TEST_F(ElementWrapperTest, AClientMadePeerKnowsTheWrappersHandle)
{
    TestList list;
    TestItem *item = list.add();
    auto *wrapper = new TMTestItem(collection.get(), item);
    EXPECT_EQ(wrapper->Connection(), connection.get());
    EXPECT_EQ(wrapper->ProjectName(), QStringLiteral("Shop"));
    EXPECT_EQ(TMTestItem::WrapperOf(item), wrapper);
    EXPECT_EQ(TMTestItem::ElementOref(item), QString()); // no peer yet

    const QString oref = wrapper->CreateServerPeer(*connection, QStringLiteral("%TMListItem"));
    EXPECT_FALSE(oref.isEmpty());
    EXPECT_EQ(TMTestItem::ElementOref(item), oref);
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        const Peer &peer = record->peers.at(oref.toInt());
        EXPECT_EQ(peer.className, "%TMListItem");
        EXPECT_EQ(TCacheList(peer.constructorArg).GetPieceInt(2), wrapper->Handle());
    }
    EXPECT_TRUE(wrapper->HasWrappedObject());
    EXPECT_TRUE(TMTestItem::staticClassInfo().KeepsOrefWhenClosed());
    EXPECT_FALSE(TMTestItem::staticClassInfo().IsCreatable());
    // Elements without a wrapper are named by the empty text.
    EXPECT_EQ(TMTestItem::ElementOref(list.add()), QString());
    EXPECT_EQ(TMTestItem::ElementOref(nullptr), QString());
}

TEST_F(ElementWrapperTest, EachWayOfDyingFreesTheItemOnceAndKillsAtMostOnce)
{
    enum class Way { ControlDeletes, WrapperFreed, ClosedByServer, OwnMethodDeletes, CollectionFreed, ControlDestroyed };
    const struct {
        Way way;
        bool bound;
        bool killed;
    } cases[] = {
        {Way::ControlDeletes, true, true},   {Way::ControlDeletes, false, false},
        {Way::WrapperFreed, true, true},     {Way::ClosedByServer, true, false},
        {Way::OwnMethodDeletes, true, true}, {Way::CollectionFreed, true, true},
        {Way::ControlDestroyed, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "way " << int(c.way) << (c.bound ? " bound" : " unbound"));
        {
            std::lock_guard<std::mutex> lock(record->mutex);
            record->kills.clear();
        }
        auto owner = std::make_unique<TMComponent>();
        owner->SetConnection(connection.get());
        auto list = std::make_unique<TestList>();
        TestItem *item = list->add();
        QPointer<TMTestItem> wrapper = new TMTestItem(owner.get(), item);
        if (c.bound)
            wrapper->BindServerPeer(QStringLiteral("40@User.Item"));
        const int handle = wrapper->Handle();
        int notices = 0;
        wrapper->OnDestroy = [&](TMComponent *sender) {
            // What the engine's death notice looks at: nothing may be left to tell.
            EXPECT_TRUE(sender->Oref().isEmpty());
            ++notices;
        };

        switch (c.way) {
        case Way::ControlDeletes:
            list->deleteItem(item);
            break;
        case Way::WrapperFreed:
            wrapper->Free();
            break;
        case Way::ClosedByServer:
            wrapper->SetOref(QString()); // the close command of a node
            wrapper->Free();
            break;
        case Way::OwnMethodDeletes:
            EXPECT_EQ(wrapper->CallMethod(QStringLiteral("Delete"), QByteArray()), QByteArray());
            break;
        case Way::CollectionFreed:
            owner.reset();
            break;
        case Way::ControlDestroyed:
            list.reset();
            break;
        }
        EXPECT_TRUE(wrapper.isNull());
        EXPECT_EQ(HandleRegistry::find(handle), nullptr);
        EXPECT_EQ(notices, 1);
        if (list) {
            EXPECT_TRUE(list->items.empty());
            EXPECT_EQ(list->deletionEvents, 1);
        }
        EXPECT_EQ(kills(), c.killed ? std::vector<QByteArray>{"40"} : std::vector<QByteArray>{});
    }
}

TEST_F(ElementWrapperTest, ColumnsDecideByTheirOref)
{
    QObject view;
    // Bound: the view is going away; the column stays with it, the peer's entry is killed.
    QPointer<TestColumn> kept = new TestColumn;
    kept->setParent(&view);
    auto *boundWrapper = new TMTestColumn(collection.get(), kept);
    boundWrapper->BindServerPeer(QStringLiteral("41"));
    EXPECT_FALSE(boundWrapper->HasWrappedObject());
    EXPECT_EQ(TMTestColumn::Wrappers().size(), 1);
    delete boundWrapper;
    EXPECT_FALSE(kept.isNull());
    EXPECT_EQ(kills(), std::vector<QByteArray>{"41"});
    EXPECT_TRUE(TMTestColumn::Wrappers().isEmpty());

    // Unbound (the server closed it): the column goes, nothing is killed.
    QPointer<TestColumn> dropped = new TestColumn;
    dropped->setParent(&view);
    auto *closedWrapper = new TMTestColumn(collection.get(), dropped);
    delete closedWrapper;
    EXPECT_TRUE(dropped.isNull());
    EXPECT_EQ(kills(), std::vector<QByteArray>{"41"});

    // A column the view destroyed on its own leaves a wrapper that frees nothing twice.
    QPointer<TestColumn> gone = new TestColumn;
    auto *orphan = new TMTestColumn(collection.get(), gone);
    delete gone.data();
    EXPECT_EQ(orphan->GetElement(), nullptr);
    EXPECT_EQ(TMTestColumn::WrapperOf(kept), nullptr);
    delete orphan;
    EXPECT_TRUE(TMTestColumn::Wrappers().isEmpty());
}

} // namespace
} // namespace rttest
