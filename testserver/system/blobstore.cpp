#include "testserver/system/blobstore.h"

#include <zlib.h>

#include <charconv>
#include <cstring>
#include <limits>

namespace ts::blob {

namespace {

const QByteArray kGlobal = QByteArrayLiteral("BLOB");

// Every block written makes two of these (its BLOB's id and its own number): made in one
// allocation, without the locale-aware conversion.
QByteArray idText(qint64 id)
{
    char digits[24];
    const auto counted = std::to_chars(digits, digits + sizeof digits, id);
    return QByteArray(digits, counted.ptr - digits);
}

struct Header {
    QByteArray kind;
    qint64 blocks = 0;
    bool compressed = false;
};

// A header that is not in our form (a BLOB imported from elsewhere) still reads: missing or
// non-numeric pieces count as 0, as the clients read them. Read in place: every block written
// reads and rewrites its BLOB's header.
Header parseHeader(const QByteArray &text)
{
    const QByteArrayView all(text);
    // The piece that starts at from, up to the next "~"; from is moved past it.
    const auto piece = [&all](qsizetype &from) {
        const qsizetype tilde = all.indexOf('~', from);
        const qsizetype end = tilde < 0 ? all.size() : tilde;
        const QByteArrayView p = from <= all.size() ? all.sliced(from, end - from) : QByteArrayView();
        from = end + 1;
        return p;
    };
    qsizetype at = 0;
    Header h;
    h.kind = piece(at).toByteArray();
    bool ok = false;
    const qint64 n = piece(at).toLongLong(&ok);
    h.blocks = ok && n > 0 ? n : 0;
    h.compressed = piece(at).toLongLong(&ok) != 0 && ok;
    return h;
}

StoredValue headerValue(const Header &h)
{
    // Made in one piece: it is written again with every block.
    char count[24];
    const auto counted = std::to_chars(count, count + sizeof count, h.blocks);
    QByteArray text;
    text.reserve(h.kind.size() + (counted.ptr - count) + 3);
    text.append(h.kind).append('~').append(count, counted.ptr - count).append('~').append(h.compressed ? '1' : '0');
    return StoredValue{std::move(text), false};
}

// The header counts one more block: its count piece is written anew, the pieces around it kept
// as they are. Answers the new count.
qint64 countBlock(StoredValue &header)
{
    QByteArray &text = header.text;
    const char *data = text.constData();
    const qsizetype size = text.size();
    const qsizetype first = text.indexOf('~');
    const qsizetype countStart = first < 0 ? size : first + 1;
    const qsizetype second = first < 0 ? -1 : text.indexOf('~', countStart);
    const qsizetype countEnd = second < 0 ? size : second;
    // Plain digits, as this store writes them, are read directly; any other form (blanks or a
    // sign around the digits) as a number text is read.
    qint64 n = 0;
    const auto parsed = std::from_chars(data + countStart, data + countEnd, n);
    const bool plain = countStart < countEnd && parsed.ec == std::errc() && parsed.ptr == data + countEnd;
    bool ok = plain;
    if (!plain && countStart < size)
        n = QByteArrayView(text).sliced(countStart, countEnd - countStart).toLongLong(&ok);
    const qint64 blocks = (ok && n > 0 && n < std::numeric_limits<qint64>::max() ? n : 0) + 1;
    char count[24];
    const auto counted = std::to_chars(count, count + sizeof count, blocks);
    const qsizetype digits = counted.ptr - count;
    header.number = false;
    // Mostly the count keeps its width: its digits are overwritten where they stand.
    if (plain && digits == countEnd - countStart) {
        std::memcpy(text.data() + countStart, count, size_t(digits));
        return blocks;
    }
    // A header without its pieces gets the form a new BLOB has.
    const QByteArrayView all(text);
    const QByteArrayView kind = first < 0 ? all : all.first(first);
    const QByteArrayView rest = second < 0 ? QByteArrayView("~0") : all.sliced(second);
    QByteArray out;
    out.reserve(kind.size() + 1 + digits + rest.size());
    out.append(kind).append('~').append(count, digits).append(rest);
    text = std::move(out);
    return blocks;
}

StoredValue numberValue(qint64 n) { return StoredValue{QByteArray::number(n), true}; }

std::optional<Header> header(const GlobalData &data, qint64 id)
{
    const auto v = data.get(kGlobal, {idText(id)});
    if (!v)
        return std::nullopt;
    return parseHeader(v->text);
}

qint64 nextId(const GlobalData &data)
{
    qint64 last = 0;
    if (const auto root = data.get(kGlobal, {}))
        last = root->text.toLongLong();
    // Ids already in use (a store filled by other means) are never handed out again.
    if (const GlobalTree *tree = data.tree(kGlobal)) {
        const auto &children = tree->root().children;
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (isCanonicalNumber(it->first)) {
                last = std::max(last, static_cast<qint64>(it->first.toDouble()));
                break;
            }
        }
    }
    return last + 1;
}

qint64 createLocked(GlobalData &data, const QByteArray &kind)
{
    const qint64 id = nextId(data);
    data.set(kGlobal, {}, numberValue(id));
    data.set(kGlobal, {idText(id)}, headerValue(Header{kind, 0, false}));
    // A kind name of "" cannot be a subscript; such a BLOB is simply not filed by kind.
    if (!kind.isEmpty())
        data.set(kGlobal, {kind, idText(id)}, StoredValue{});
    return id;
}

std::optional<qint64> addBlockLocked(GlobalData &data, qint64 id, const QByteArray &bytes)
{
    // Every block written passes here (twice: into the scratch BLOB, then into place): the
    // header is read, counted up and written back, and the block stored below it, in one walk.
    // Blocks come one after another to the same BLOB: its subscript list is made once.
    thread_local qint64 lastId = -1;
    thread_local Subscripts lastSubs;
    if (id != lastId || lastSubs.isEmpty()) {
        lastSubs = {idText(id)};
        lastId = id;
    }
    qint64 blocks = 0;
    const bool added = data.changeWithChild(kGlobal, lastSubs, [&](StoredValue &header) {
        blocks = countBlock(header);
        return std::pair<QByteArray, StoredValue>(idText(blocks), StoredValue{bytes, false});
    });
    if (!added)
        return std::nullopt;
    return blocks;
}

bool clearLocked(GlobalData &data, qint64 id, bool compressed)
{
    auto h = header(data, id);
    if (!h)
        return false;
    // Kill the whole node (blocks beyond the count too), then write the header back.
    data.kill(kGlobal, {idText(id)});
    h->blocks = 0;
    h->compressed = compressed;
    data.set(kGlobal, {idText(id)}, headerValue(*h));
    return true;
}

QByteArray deflate(const QByteArray &bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(bytes.constData()), static_cast<uLong>(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(static_cast<qsizetype>(size));
    return out;
}

} // namespace

qint64 create(GlobalStore &store, const QByteArray &kind)
{
    return store.withLock([&](GlobalData &data) { return createLocked(data, kind); });
}

bool clear(GlobalStore &store, qint64 id, bool compressed)
{
    return store.withLock([&](GlobalData &data) { return clearLocked(data, id, compressed); });
}

std::optional<qint64> addBlock(GlobalStore &store, qint64 id, const QByteArray &bytes)
{
    return store.withLock([&](GlobalData &data) { return addBlockLocked(data, id, bytes); });
}

void remove(GlobalStore &store, qint64 id)
{
    store.withLock([&](GlobalData &data) {
        const auto h = header(data, id);
        if (h && !h->kind.isEmpty())
            data.kill(kGlobal, {h->kind, idText(id)});
        data.kill(kGlobal, {idText(id)});
    });
}

bool compressed(GlobalStore &store, qint64 id)
{
    return store.withReadLock([&](const GlobalData &data) {
        const auto h = header(data, id);
        return h && h->compressed;
    });
}

std::optional<Content> read(const GlobalStore &store, qint64 id)
{
    return store.withReadLock([&](const GlobalData &data) -> std::optional<Content> {
        const auto h = header(data, id);
        if (!h)
            return std::nullopt;
        Content c{h->kind, {}, h->compressed};
        for (qint64 n = 1; n <= h->blocks; ++n) {
            if (const auto block = data.get(kGlobal, {idText(id), idText(n)}))
                c.bytes += block->text;
        }
        return c;
    });
}

qint64 createWith(GlobalStore &store, const QByteArray &kind, const QByteArray &bytes, bool compress,
                  int blockSize)
{
    const QByteArray stored = compress ? deflate(bytes) : bytes;
    return store.withLock([&](GlobalData &data) {
        const qint64 id = createLocked(data, kind);
        clearLocked(data, id, compress);
        for (qsizetype at = 0; at < stored.size(); at += blockSize)
            addBlockLocked(data, id, stored.mid(at, blockSize));
        return id;
    });
}

} // namespace ts::blob
