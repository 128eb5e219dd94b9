// The $LIST family.

#include "testserver/script/builtins_p.h"
#include "testserver/script/mlist.h"

namespace ts {

using namespace builtins;

namespace {

[[noreturn]] void rangeError() { throw MError(QByteArrayLiteral("<RANGE>")); }

// The encoded elements of a list, each with its own header.
std::vector<QByteArray> encodedElements(const QByteArray &list)
{
    std::vector<QByteArray> out;
    ListReader reader(list);
    while (!reader.atEnd())
        out.push_back(reader.skip());
    return out;
}

// A position argument: -1 is the last element; below -1 is out of range.
qint64 position(qint64 pos, qint64 count)
{
    if (pos < -1)
        rangeError();
    return pos == -1 ? count : pos;
}

// Padding a list up to a position costs a byte per element; refuse what no string can hold.
void checkPadding(qint64 pos)
{
    if (pos > MaxStringLength)
        throw MError(merr::MaxString);
}

QByteArray joinElements(const std::vector<QByteArray> &elements, size_t from, size_t to)
{
    QByteArray out;
    for (size_t i = from; i < to && i < elements.size(); ++i)
        out += elements[i];
    return out;
}

Value fListBuild(BuiltinEnv &, const Args &a)
{
    if (a.empty())
        return Value(listEncodeElement(Value::absent()));
    return Value(listBuild(a));
}

Value fList(BuiltinEnv &, const Args &a)
{
    const QByteArray list = a[0].toBytes();
    if (a.size() <= 2) {
        const std::vector<Value> elements = listElements(list);
        const qint64 count = qint64(elements.size());
        const qint64 pos = position(a.size() > 1 ? a[1].toInt64() : 1, count);
        if (pos < 1 || pos > count || elements[size_t(pos - 1)].isAbsent())
            throw MError(merr::NullValue);
        return elements[size_t(pos - 1)];
    }
    const std::vector<QByteArray> elements = encodedElements(list);
    const qint64 count = qint64(elements.size());
    qint64 from = position(a[1].toInt64(), count);
    const qint64 to = position(a[2].toInt64(), count);
    if (from < 1)
        from = 1;
    if (to < from)
        return Value(QByteArray());
    return Value(joinElements(elements, size_t(from - 1), size_t(std::min(to, count))));
}

Value fListGet(BuiltinEnv &, const Args &a)
{
    const std::vector<Value> elements = listElements(a[0].toBytes());
    const qint64 count = qint64(elements.size());
    const qint64 pos = position(a.size() > 1 ? a[1].toInt64() : 1, count);
    if (pos < 1 || pos > count || elements[size_t(pos - 1)].isAbsent())
        return a.size() > 2 ? a[2] : Value(QByteArray());
    return elements[size_t(pos - 1)];
}

Value fListLength(BuiltinEnv &, const Args &a)
{
    return Value(qint64(encodedElements(a[0].toBytes()).size()));
}

Value fListData(BuiltinEnv &, const Args &a)
{
    const std::vector<Value> elements = listElements(a[0].toBytes());
    const qint64 count = qint64(elements.size());
    const qint64 pos = position(a.size() > 1 ? a[1].toInt64() : 1, count);
    return Value::fromBool(pos >= 1 && pos <= count && !elements[size_t(pos - 1)].isAbsent());
}

Value fListFind(BuiltinEnv &, const Args &a)
{
    const std::vector<Value> elements = listElements(a[0].toBytes());
    const qint64 count = qint64(elements.size());
    const qint64 after = a.size() > 2 ? position(a[2].toInt64(), count) : 0;
    for (qint64 i = std::max<qint64>(after, 0); i < count; ++i) {
        const Value &e = elements[size_t(i)];
        if (!e.isAbsent() && equals(e, a[1]))
            return Value(i + 1);
    }
    return Value(0);
}

Value fListToString(BuiltinEnv &, const Args &a)
{
    const std::vector<Value> elements = listElements(a[0].toBytes());
    const QByteArray delim = has(a, 1) ? a[1].toBytes() : QByteArrayLiteral(",");
    const qint64 flags = integer(a, 2, 0);
    QByteArray out;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0)
            out += delim;
        if (elements[i].isAbsent()) {
            if (!(flags & 1))
                throw MError(merr::NullValue);
            continue;
        }
        out += elements[i].toBytes();
        checkStringLength(out.size());
    }
    return Value(std::move(out));
}

Value fListFromString(BuiltinEnv &, const Args &a)
{
    const QByteArray s = a[0].toBytes();
    const QByteArray delim = has(a, 1) ? a[1].toBytes() : QByteArrayLiteral(",");
    if (s.isEmpty())
        return Value(QByteArray());
    std::vector<Value> pieces;
    if (delim.isEmpty()) {
        pieces.push_back(Value(s));
    } else {
        qsizetype start = 0;
        while (true) {
            const qsizetype at = s.indexOf(delim, start);
            if (at < 0) {
                pieces.push_back(Value(s.mid(start)));
                break;
            }
            pieces.push_back(Value(s.mid(start, at - start)));
            start = at + delim.size();
        }
    }
    return Value(listBuild(pieces));
}

Value fListValid(BuiltinEnv &, const Args &a) { return Value::fromBool(listIsValid(a[0].toBytes())); }

Value fListSame(BuiltinEnv &, const Args &a)
{
    const std::vector<Value> x = listElements(a[0].toBytes());
    const std::vector<Value> y = listElements(a[1].toBytes());
    if (x.size() != y.size())
        return Value(0);
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].isAbsent() != y[i].isAbsent())
            return Value(0);
        if (!x[i].isAbsent() && !equals(x[i], y[i]))
            return Value(0);
    }
    return Value(1);
}

} // namespace

QByteArray mSetListElement(const QByteArray &list, qint64 pos, const Value &value)
{
    std::vector<QByteArray> elements = encodedElements(list);
    const qint64 count = qint64(elements.size());
    pos = position(pos, count);
    if (pos == 0 && count == 0)
        pos = 1; // -1 on an empty list names its first element
    if (pos < 1)
        rangeError();
    checkPadding(pos);
    while (qint64(elements.size()) < pos)
        elements.push_back(listEncodeElement(Value::absent()));
    elements[size_t(pos - 1)] = listEncodeElement(value);
    const QByteArray out = joinElements(elements, 0, elements.size());
    checkStringLength(out.size());
    return out;
}

QByteArray mSetListRange(const QByteArray &list, qint64 from, qint64 to, const QByteArray &valueList)
{
    std::vector<QByteArray> elements = encodedElements(list);
    const std::vector<QByteArray> replacement = encodedElements(valueList);
    const qint64 count = qint64(elements.size());
    from = position(from, count);
    to = position(to, count);
    if (from < 1)
        from = 1;
    checkPadding(from);
    while (qint64(elements.size()) < from - 1)
        elements.push_back(listEncodeElement(Value::absent()));
    const size_t begin = size_t(from - 1);
    const size_t end = to < from ? begin : size_t(std::min<qint64>(to, qint64(elements.size())));
    QByteArray out = joinElements(elements, 0, begin);
    out += joinElements(replacement, 0, replacement.size());
    out += joinElements(elements, std::max(begin, end), elements.size());
    checkStringLength(out.size());
    return out;
}

namespace builtins {

void addListBuiltins(std::vector<Builtin> &t)
{
    t.push_back({"LISTBUILD", "LB", 0, -1, true, fListBuild});
    t.push_back({"LIST", "LI", 1, 3, false, fList});
    t.push_back({"LISTGET", "LG", 1, 3, false, fListGet});
    t.push_back({"LISTLENGTH", "LL", 1, 1, false, fListLength});
    t.push_back({"LISTDATA", "LD", 1, 2, false, fListData});
    t.push_back({"LISTFIND", "LF", 2, 3, false, fListFind});
    t.push_back({"LISTTOSTRING", "LTS", 1, 3, true, fListToString});
    t.push_back({"LISTFROMSTRING", "LFS", 1, 2, false, fListFromString});
    t.push_back({"LISTVALID", "LV", 1, 1, false, fListValid});
    t.push_back({"LISTSAME", "LS", 2, 2, false, fListSame});
}

} // namespace builtins

} // namespace ts
