// The BLOB layout the clients read directly (^BLOB(id) header, blocks, filing by kind), without
// a server in between.

#include "testserver/system/blobstore.h"

#include <gtest/gtest.h>
#include <functional>
#include <thread>
#include <zlib.h>

using namespace ts;

namespace {

QByteArray header(GlobalStore &store, qint64 id)
{
    const auto v = store.get("BLOB", {QByteArray::number(id)});
    return v ? v->text : QByteArray("<none>");
}

QByteArray inflateAll(const QByteArray &z)
{
    QByteArray out(1 << 16, Qt::Uninitialized);
    uLongf size = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(z.constData()),
                   uLong(z.size())) != Z_OK)
        return "<bad zlib>";
    out.resize(qsizetype(size));
    return out;
}

} // namespace

TEST(BlobStore, LayoutOfCreateAddClearDelete)
{
    GlobalStore store;
    const qint64 a = blob::create(store, "Bitmap");
    const qint64 b = blob::create(store, "Memo");
    EXPECT_NE(a, b);
    EXPECT_EQ(header(store, a).split('~').value(1), "0");
    EXPECT_EQ(store.data("BLOB", {"Bitmap", QByteArray::number(a)}), 1);
    EXPECT_EQ(store.data("BLOB", {"Memo", QByteArray::number(b)}), 1);

    const QByteArray binary("a\0\"b\r\n", 6);
    EXPECT_EQ(blob::addBlock(store, a, binary), 1);
    EXPECT_EQ(blob::addBlock(store, a, "tail"), 2);
    EXPECT_EQ(header(store, a).split('~').value(1), "2");
    EXPECT_EQ(store.get("BLOB", {QByteArray::number(a), "1"})->text, binary);
    EXPECT_EQ(blob::read(store, a)->bytes, binary + "tail");

    ASSERT_TRUE(blob::clear(store, a, false));
    EXPECT_EQ(header(store, a).split('~').value(1), "0");
    EXPECT_EQ(store.data("BLOB", {QByteArray::number(a), "2"}), 0);
    EXPECT_EQ(blob::read(store, a)->bytes, "");
    EXPECT_EQ(blob::read(store, a)->kind, "Bitmap");

    blob::remove(store, a);
    EXPECT_EQ(store.data("BLOB", {QByteArray::number(a)}), 0);
    EXPECT_EQ(store.data("BLOB", {"Bitmap", QByteArray::number(a)}), 0);
    EXPECT_EQ(store.data("BLOB", {QByteArray::number(b)}), 1) << "another BLOB was touched";
    blob::remove(store, a); // absent: nothing happens

    // Operations on an id that was never created change nothing.
    EXPECT_FALSE(blob::clear(store, 999, false));
    EXPECT_FALSE(blob::addBlock(store, 999, "x"));
    EXPECT_EQ(store.data("BLOB", {"999"}), 0);
    EXPECT_FALSE(blob::read(store, 999));
}

TEST(BlobStore, IdsNeverReusedAfterDeleteOrForeignData)
{
    GlobalStore store;
    const qint64 a = blob::create(store, "Blob");
    blob::remove(store, a);
    EXPECT_GT(blob::create(store, "Blob"), a);
    // A store filled elsewhere without the counter: new ids go past the highest in use.
    store.set("BLOB", {"500"}, StoredValue{"Blob~0~0", false});
    EXPECT_EQ(blob::create(store, "Blob"), 501);
}

TEST(BlobStore, ConcurrentCreatesGetDistinctIds)
{
    GlobalStore store;
    std::vector<qint64> ids(400);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i)
                ids[size_t(t * 100 + i)] = blob::create(store, "Blob");
        });
    for (auto &t : threads)
        t.join();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST(BlobStore, CreateWithCompressesAndCutsBlocks)
{
    GlobalStore store;
    QByteArray content;
    for (int i = 0; i < 500; ++i)
        content += QByteArray::number(i * 7919 % 1000) + ',';
    const qint64 plain = blob::createWith(store, "Memo", content, false, 1000);
    EXPECT_EQ(header(store, plain).split('~').value(1), QByteArray::number((content.size() + 999) / 1000));
    EXPECT_FALSE(blob::compressed(store, plain));
    EXPECT_EQ(blob::read(store, plain)->bytes, content);

    const qint64 packed = blob::createWith(store, "FRC", content, true, 64);
    EXPECT_TRUE(blob::compressed(store, packed));
    EXPECT_EQ(inflateAll(blob::read(store, packed)->bytes), content);
    // Clearing for an uncompressed write drops the flag.
    blob::clear(store, packed, false);
    EXPECT_FALSE(blob::compressed(store, packed));
}

TEST(BlobStore, AddingABlockCountsItInAnyHeader)
{
    // Headers written by others: the count piece is read as the clients read it (0 when it is
    // no positive number) and written back one higher; the pieces around it stay as they were.
    struct Case {
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"Blob~3~1", "Blob~4~1"},
        {"Blob~0~0", "Blob~1~0"},
        {"Blob~9~0~kept", "Blob~10~0~kept"},
        {"Blob~99~0", "Blob~100~0"},
        {"Blob~007~0", "Blob~8~0"},
        {"Blob~ 3~1", "Blob~4~1"},
        {"Blob~+3~1", "Blob~4~1"},
        {"Blob", "Blob~1~0"},
        {"Blob~", "Blob~1~0"},
        {"Blob~x~1", "Blob~1~1"},
        {"Blob~-4~1", "Blob~1~1"},
        {"Blob~9223372036854775807~0", "Blob~1~0"}, // no count past the largest
        {"~~", "~1~"},
        {"", "~1~0"},
    };
    for (const Case &c : cases) {
        GlobalStore store;
        store.set("BLOB", {"5"}, StoredValue{c.before, false});
        // A header read before keeps what it read: the count is not changed under it.
        const std::optional<StoredValue> read = store.get("BLOB", {"5"});
        EXPECT_EQ(blob::addBlock(store, 5, "data"), c.after.split('~').value(1).toLongLong()) << c.before.constData();
        EXPECT_EQ(header(store, 5), c.after) << c.before.constData();
        EXPECT_EQ(read->text, c.before) << c.before.constData();
        EXPECT_EQ(store.get("BLOB", {"5", c.after.split('~').value(1)})->text, "data") << c.before.constData();
    }
}

// The copy into place: each block of one BLOB read and added to another, block after block.
// The copy shares the stored bytes; killing, rewriting or refilling the source afterwards leaves
// the copy as it was, and the source reads what was done to it.
TEST(BlobStore, ACopyBlockByBlockOutlivesWhatHappensToItsSource)
{
    GlobalStore store;
    QByteArray content;
    for (int i = 0; i < 5 * 2048 + 100; ++i)
        content.append(char('a' + i % 26));
    const auto copyOf = [&store](qint64 from) {
        const qint64 to = blob::create(store, "copy");
        const qint64 blocks = QByteArray(header(store, from)).split('~').value(1).toLongLong();
        for (qint64 n = 1; n <= blocks; ++n) {
            const auto block = store.get("BLOB", {QByteArray::number(from), QByteArray::number(n)});
            EXPECT_TRUE(block.has_value()) << n;
            EXPECT_EQ(blob::addBlock(store, to, block ? block->text : QByteArray()), n);
        }
        return to;
    };
    struct Case {
        const char *name;
        std::function<void(qint64 source)> change;
        QByteArray sourceAfter; // "<none>": the source is gone
    };
    const Case cases[] = {
        {"source deleted", [&](qint64 id) { blob::remove(store, id); }, "<none>"},
        {"source cleared and refilled",
         [&](qint64 id) {
             blob::clear(store, id, false);
             blob::addBlock(store, id, "new");
         },
         "new"},
        {"a source block rewritten",
         [&](qint64 id) { store.set("BLOB", {QByteArray::number(id), "2"}, StoredValue{"X", false}); },
         content.first(2048) + "X" + content.sliced(2 * 2048)},
        {"a source block killed and written again, one added",
         [&](qint64 id) {
             store.kill("BLOB", {QByteArray::number(id), "3"});
             store.set("BLOB", {QByteArray::number(id), "3"}, StoredValue{"Y", false});
             blob::addBlock(store, id, "tail");
         },
         content.first(2 * 2048) + "Y" + content.sliced(3 * 2048) + "tail"},
    };
    for (const Case &c : cases) {
        const qint64 source = blob::createWith(store, "src", content, false);
        const qint64 copy = copyOf(source);
        c.change(source);
        const auto copied = blob::read(store, copy);
        ASSERT_TRUE(copied.has_value()) << c.name;
        EXPECT_EQ(copied->bytes, content) << c.name;
        const auto left = blob::read(store, source);
        EXPECT_EQ(left ? left->bytes : QByteArray("<none>"), c.sourceAfter) << c.name;
        // A second copy after the change copies the source as it is now.
        if (left) {
            const auto again = blob::read(store, copyOf(source));
            ASSERT_TRUE(again.has_value()) << c.name;
            EXPECT_EQ(again->bytes, c.sourceAfter) << c.name;
        }
    }
}
