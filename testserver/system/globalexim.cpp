// %ZGLEXIM: global subtrees to and from a BLOB, for the project transfer files and the class
// and form definition files.
//
//   $$ExportToBLOB^%ZGLEXIM(id, ref)    adds every node at and below ref to BLOB id, as one part
//                                       named by ref (a part of the same name is replaced); the
//                                       number of nodes, 0 (nothing changed) when there is none
//                                       or no such BLOB
//   $$ImportFromBLOB^%ZGLEXIM(id, ref[, target])
//                                       replaces the subtree at target (ref when not given) with
//                                       the nodes of the part named ref, in one step; a BLOB of
//                                       one part gives that part whatever its name. target may
//                                       be a local of the job (BLOB("x")). The number of nodes,
//                                       or 0 (nothing changed) for a BLOB that is absent, empty
//                                       or malformed, or holds no such part
//   $$ListBLOB^%ZGLEXIM(id)             the references of the parts, as a $LIST; "" as above
//
// ref is a global reference with literal subscripts: ^G, ^G("a",1). Nodes are kept relative to
// ref, so an export may be restored under another reference.
//
// BLOB content: "KRVGX2", then per part: its reference as text, a 32-bit node count, and the
// nodes. A node: a 16-bit subscript count, each subscript as a flag byte (1: number) and a 32-bit
// length with its bytes, then the value the same way (all little-endian). Every length and
// count is checked against the bytes left. Content "KRVGX1" followed by nodes (the older form)
// is one part without a name.

#include "testserver/script/mlist.h"
#include "testserver/script/process.h"
#include "testserver/system/blobstore.h"
#include "testserver/system/facilities.h"
#include "testserver/system/projectclass.h"

#include <QtEndian>

namespace ts {

namespace {

const QByteArray kMagic = QByteArrayLiteral("KRVGX1");
const QByteArray kPartsMagic = QByteArrayLiteral("KRVGX2");

struct Node {
    Subscripts subs; // relative to the reference
    StoredValue value;
};

struct Reference {
    QByteArray global; // or the local's name
    Subscripts subs;
    bool local = false;
};

// One exported subtree: the reference it was exported from (empty for the older content).
struct EximPart {
    QByteArray reference;
    std::vector<Node> nodes;
};

bool isNameChar(char c, bool first)
{
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    return first ? (letter || c == '%') : (letter || digit || c == '.');
}

// ^NAME or ^NAME(sub,...) with string literals ("" for a quote) or numeric literals; with
// allowLocal also a local NAME or NAME(sub,...).
Reference parseReference(const QByteArray &text, bool allowLocal = false)
{
    auto bad = [&]() -> Reference { throw MError("<SYNTAX>", "ZGLEXIM reference " + text.left(100)); };
    Reference ref;
    qsizetype i = 0;
    ref.local = allowLocal && !text.startsWith('^');
    if (text.isEmpty() || (!ref.local && text.at(0) != '^'))
        return bad();
    const qsizetype nameStart = ref.local ? 0 : 1;
    i = nameStart;
    while (i < text.size() && isNameChar(text.at(i), i == nameStart) && !(ref.local && text.at(i) == '.'))
        ref.global += text.at(i++);
    if (ref.global.isEmpty() || (!ref.local && !isValidGlobalName(ref.global)))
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

void putNode(QByteArray &out, const Node &n)
{
    char count[2];
    qToLittleEndian(quint16(n.subs.size()), count);
    out.append(count, 2);
    for (const QByteArray &s : n.subs)
        putText(out, s, isCanonicalNumber(s));
    putText(out, n.value.text, n.value.number);
}

QByteArray encodeParts(const std::vector<EximPart> &parts)
{
    QByteArray out = kPartsMagic;
    for (const EximPart &part : parts) {
        putText(out, part.reference, false);
        putInt(out, quint32(part.nodes.size()));
        for (const Node &n : part.nodes)
            putNode(out, n);
    }
    return out;
}

// Nothing for malformed content; no parts for an empty BLOB.
std::optional<std::vector<EximPart>> decodeParts(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::vector<EximPart>{};
    const bool older = bytes.startsWith(kMagic);
    if (!older && !bytes.startsWith(kPartsMagic))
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
    auto node = [&](Node &into) {
        QByteArray count;
        if (!take(2, &count))
            return false;
        const quint16 n = qFromLittleEndian<quint16>(count.constData());
        if (n > MaxSubscripts)
            return false;
        for (quint16 k = 0; k < n; ++k) {
            QByteArray sub;
            bool number = false;
            if (!text(&sub, &number) || sub.isEmpty())
                return false;
            into.subs << sub;
        }
        return text(&into.value.text, &into.value.number);
    };
    std::vector<EximPart> parts;
    if (older) {
        EximPart part;
        while (at < bytes.size()) {
            Node n;
            if (!node(n))
                return std::nullopt;
            part.nodes.push_back(std::move(n));
        }
        parts.push_back(std::move(part));
        return parts;
    }
    while (at < bytes.size()) {
        EximPart part;
        bool number = false;
        QByteArray count;
        if (!text(&part.reference, &number) || !take(4, &count))
            return std::nullopt;
        const quint32 n = qFromLittleEndian<quint32>(count.constData());
        // Every node takes at least seven bytes: a count cannot promise more than are left.
        if (qint64(n) * 7 > bytes.size() - at)
            return std::nullopt;
        for (quint32 k = 0; k < n; ++k) {
            Node item;
            if (!node(item))
                return std::nullopt;
            part.nodes.push_back(std::move(item));
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

std::optional<std::vector<EximPart>> partsOfBlob(const GlobalStore &store, qint64 id)
{
    const auto content = blobContent(store, id);
    if (!content)
        return std::nullopt;
    return decodeParts(*content);
}

// The reference in one spelling, so that a part is found however its name was written.
QByteArray canonicalReference(const Reference &ref)
{
    QByteArray text = (ref.local ? QByteArray() : QByteArrayLiteral("^")) + ref.global;
    if (ref.subs.isEmpty())
        return text;
    text += '(';
    for (qsizetype i = 0; i < ref.subs.size(); ++i) {
        if (i)
            text += ',';
        text += isCanonicalNumber(ref.subs[i]) ? ref.subs[i] : '"' + QByteArray(ref.subs[i]).replace("\"", "\"\"") + '"';
    }
    return text + ')';
}

Value exportToBlob(RoutineCall &call)
{
    GlobalStore &store = call.process.store();
    const qint64 id = call.args.value(0).toInt64();
    const Reference ref = parseReference(call.args.value(1).toBytes());
    auto parts = partsOfBlob(store, id);
    if (!parts)
        return Value(0);
    EximPart part;
    part.reference = canonicalReference(ref);
    store.withReadLock([&](const GlobalData &data) {
        if (const GlobalTree *tree = data.tree(ref.global)) {
            tree->forEachUnder(ref.subs, [&](const Subscripts &subs, const StoredValue &value) {
                part.nodes.push_back(Node{subs.mid(ref.subs.size()), value});
            });
        }
    });
    if (part.nodes.empty())
        return Value(0);
    const qint64 count = qint64(part.nodes.size());
    // Older content has no named part to keep; a part of the same name keeps its place.
    std::erase_if(*parts, [](const EximPart &p) { return p.reference.isEmpty(); });
    auto same = std::find_if(parts->begin(), parts->end(), [&](const EximPart &p) { return p.reference == part.reference; });
    if (same != parts->end())
        *same = std::move(part);
    else
        parts->push_back(std::move(part));
    if (!replaceBlobContent(store, id, encodeParts(*parts)))
        return Value(0);
    return Value(count);
}

QByteArray localName(const QByteArray &name, const Subscripts &subs)
{
    Reference ref;
    ref.global = name;
    ref.subs = subs;
    ref.local = true;
    return canonicalReference(ref);
}

Value importFromBlob(RoutineCall &call)
{
    GlobalStore &store = call.process.store();
    const qint64 id = call.args.value(0).toInt64();
    const Reference ref = parseReference(call.args.value(1).toBytes());
    const bool retarget = call.args.size() > 2;
    const Reference target = retarget ? parseReference(call.args.value(2).toBytes(), true) : ref;
    const auto parts = partsOfBlob(store, id);
    if (!parts || parts->empty())
        return Value(0);
    const QByteArray wanted = canonicalReference(ref);
    const EximPart *part = nullptr;
    for (const EximPart &p : *parts) {
        if (p.reference == wanted)
            part = &p;
    }
    if (!part && parts->size() == 1)
        part = &parts->front();
    if (!part || part->nodes.empty())
        return Value(0);
    for (const Node &n : part->nodes) {
        if (target.subs.size() + n.subs.size() > MaxSubscripts)
            return Value(0);
    }
    if (target.local) {
        call.process.killLocal(localName(target.global, target.subs));
        for (const Node &n : part->nodes) {
            const QByteArray name = localName(target.global, target.subs + n.subs);
            call.process.setLocal(name, n.value.number ? Value(MNumber::parse(n.value.text)) : Value(n.value.text));
        }
        return Value(qint64(part->nodes.size()));
    }
    store.withLock([&](GlobalData &data) {
        data.kill(target.global, target.subs);
        for (const Node &n : part->nodes)
            data.set(target.global, target.subs + n.subs, n.value);
    });
    return Value(qint64(part->nodes.size()));
}

Value listBlob(RoutineCall &call)
{
    const auto parts = partsOfBlob(call.process.store(), call.args.value(0).toInt64());
    if (!parts)
        return Value();
    std::vector<Value> references;
    for (const EximPart &part : *parts)
        references.emplace_back(part.reference);
    return Value(listBuild(references));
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
