// %ZGLEXIM: a global subtree to and from a BLOB, for the project transfer files.
//
//   $$ExportToBLOB^%ZGLEXIM(id, ref)    fills BLOB id with every node at and below ref; the
//                                       number of nodes, 0 when there is none or no such BLOB
//   $$ImportFromBLOB^%ZGLEXIM(id, ref)  replaces the subtree at ref with the nodes of the BLOB,
//                                       in one step; the number of nodes, or 0 (nothing changed)
//                                       for a BLOB that is absent, empty or malformed
//   $$ListBLOB^%ZGLEXIM(id)             writes one line "(subscripts)=value" per node to the
//                                       terminal; the number of nodes, 0 as above
//
// ref is a global reference with literal subscripts: ^G, ^G("a",1). Nodes are kept relative to
// ref, so an export may be restored under another reference.
//
// BLOB content: "KRVGX1", then per node: a 16-bit subscript count, each subscript as a flag
// byte (1: number) and a 32-bit length with its bytes, then the value the same way (all
// little-endian). Every length is checked against the bytes left.

#include "testserver/script/process.h"
#include "testserver/system/blobstore.h"
#include "testserver/system/facilities.h"
#include "testserver/system/projectclass.h"

#include <QtEndian>

namespace ts {

namespace {

const QByteArray kMagic = QByteArrayLiteral("KRVGX1");

struct Node {
    Subscripts subs; // relative to the reference
    StoredValue value;
};

struct Reference {
    QByteArray global;
    Subscripts subs;
};

bool isNameChar(char c, bool first)
{
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    return first ? (letter || c == '%') : (letter || digit || c == '.');
}

// ^NAME or ^NAME(sub,...) with string literals ("" for a quote) or numeric literals.
Reference parseReference(const QByteArray &text)
{
    auto bad = [&]() -> Reference { throw MError("<SYNTAX>", "ZGLEXIM reference " + text.left(100)); };
    Reference ref;
    qsizetype i = 0;
    if (text.isEmpty() || text.at(0) != '^')
        return bad();
    ++i;
    while (i < text.size() && isNameChar(text.at(i), i == 1))
        ref.global += text.at(i++);
    if (ref.global.isEmpty() || !isValidGlobalName(ref.global))
        return bad();
    if (i == text.size())
        return ref;
    if (text.at(i++) != '(')
        return bad();
    for (;;) {
        QByteArray sub;
        if (i < text.size() && text.at(i) == '"') {
            ++i;
            for (;;) {
                if (i >= text.size())
                    return bad();
                if (text.at(i) == '"') {
                    if (i + 1 < text.size() && text.at(i + 1) == '"') {
                        sub += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                sub += text.at(i++);
            }
        } else {
            while (i < text.size() && text.at(i) != ',' && text.at(i) != ')')
                sub += text.at(i++);
            if (!isCanonicalNumber(sub))
                return bad();
        }
        if (sub.isEmpty())
            throw MError("<SUBSCRIPT>", text.left(100));
        ref.subs << sub;
        if (i >= text.size())
            return bad();
        const char c = text.at(i++);
        if (c == ')')
            break;
        if (c != ',')
            return bad();
    }
    if (i != text.size())
        return bad();
    return ref;
}

void putInt(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void putText(QByteArray &out, const QByteArray &text, bool number)
{
    out += char(number ? 1 : 0);
    putInt(out, quint32(text.size()));
    out += text;
}

QByteArray encode(const std::vector<Node> &nodes)
{
    QByteArray out = kMagic;
    for (const Node &n : nodes) {
        char count[2];
        qToLittleEndian(quint16(n.subs.size()), count);
        out.append(count, 2);
        for (const QByteArray &s : n.subs)
            putText(out, s, isCanonicalNumber(s));
        putText(out, n.value.text, n.value.number);
    }
    return out;
}

// Nothing for malformed content.
std::optional<std::vector<Node>> decode(const QByteArray &bytes)
{
    if (!bytes.startsWith(kMagic))
        return std::nullopt;
    qsizetype at = kMagic.size();
    auto take = [&](qsizetype n, QByteArray *out) {
        if (n < 0 || n > bytes.size() - at)
            return false;
        if (out)
            *out = bytes.mid(at, n);
        at += n;
        return true;
    };
    auto text = [&](QByteArray *out, bool *number) {
        QByteArray head;
        if (!take(5, &head))
            return false;
        *number = head.at(0) == 1;
        const quint32 length = qFromLittleEndian<quint32>(head.constData() + 1);
        return length <= quint32(MaxStringLength) && take(qsizetype(length), out);
    };
    std::vector<Node> nodes;
    while (at < bytes.size()) {
        QByteArray count;
        if (!take(2, &count))
            return std::nullopt;
        const quint16 n = qFromLittleEndian<quint16>(count.constData());
        if (n > MaxSubscripts)
            return std::nullopt;
        Node node;
        for (quint16 k = 0; k < n; ++k) {
            QByteArray sub;
            bool number = false;
            if (!text(&sub, &number) || sub.isEmpty())
                return std::nullopt;
            node.subs << sub;
        }
        if (!text(&node.value.text, &node.value.number))
            return std::nullopt;
        nodes.push_back(std::move(node));
    }
    return nodes;
}

std::optional<std::vector<Node>> nodesOfBlob(const GlobalStore &store, qint64 id)
{
    const auto content = blobContent(store, id);
    if (!content)
        return std::nullopt;
    return decode(*content);
}

Value exportToBlob(RoutineCall &call)
{
    GlobalStore &store = call.process.store();
    const qint64 id = call.args.value(0).toInt64();
    const Reference ref = parseReference(call.args.value(1).toBytes());
    std::vector<Node> nodes;
    store.withReadLock([&](const GlobalData &data) {
        if (const GlobalTree *tree = data.tree(ref.global)) {
            tree->forEachUnder(ref.subs, [&](const Subscripts &subs, const StoredValue &value) {
                nodes.push_back(Node{subs.mid(ref.subs.size()), value});
            });
        }
    });
    if (nodes.empty() || !replaceBlobContent(store, id, encode(nodes)))
        return Value(0);
    return Value(qint64(nodes.size()));
}

Value importFromBlob(RoutineCall &call)
{
    GlobalStore &store = call.process.store();
    const qint64 id = call.args.value(0).toInt64();
    const Reference ref = parseReference(call.args.value(1).toBytes());
    const auto nodes = nodesOfBlob(store, id);
    if (!nodes || nodes->empty())
        return Value(0);
    for (const Node &n : *nodes) {
        if (ref.subs.size() + n.subs.size() > MaxSubscripts)
            return Value(0);
    }
    store.withLock([&](GlobalData &data) {
        data.kill(ref.global, ref.subs);
        for (const Node &n : *nodes)
            data.set(ref.global, ref.subs + n.subs, n.value);
    });
    return Value(qint64(nodes->size()));
}

Value listBlob(RoutineCall &call)
{
    const auto nodes = nodesOfBlob(call.process.store(), call.args.value(0).toInt64());
    if (!nodes)
        return Value(0);
    for (const Node &n : *nodes) {
        QByteArray line = "(";
        for (qsizetype i = 0; i < n.subs.size(); ++i) {
            if (i)
                line += ',';
            line += isCanonicalNumber(n.subs[i]) ? n.subs[i] : '"' + QByteArray(n.subs[i]).replace("\"", "\"\"") + '"';
        }
        line += ")=";
        line += n.value.number ? n.value.text : '"' + QByteArray(n.value.text).replace("\"", "\"\"") + '"';
        call.process.write(line + "\r\n");
    }
    return Value(qint64(nodes->size()));
}

} // namespace

void registerGlobalExim(NativeRegistry &registry, SystemContext &system)
{
    Q_UNUSED(system);
    NativeRoutine routine("%ZGLEXIM");
    routine.label("ExportToBLOB", exportToBlob);
    routine.label("ImportFromBLOB", importFromBlob);
    routine.label("ListBLOB", listBlob);
    registry.addRoutine(std::move(routine));
}

} // namespace ts
