/*
 * Turns a value into its string, number or object form and builds the M operators on those
 * conversions. An operator first reads its operands through toBytes, toNumber or toBool and then
 * works on the result, so operands of different kinds can be mixed freely. The kind still matters
 * to operator==, to normalizedNumber and to the round trip through the store. Strings that are
 * kept for long pass through keptBytes, which decides between sharing a buffer and copying out of
 * it.
 */
#include "testserver/script/value.h"

#include "testserver/script/objectbase.h"
#include "testserver/store/mtree.h"

#include <cstring>
#include <limits>

namespace ts {

// A null pointer leaves the defaults, so the value is the empty string. toBytes and toNumber rely
// on this: they dereference FObject for Kind::Object without testing it.
Value::Value(std::shared_ptr<Object> object)
{
    if (object) {
        FKind = Kind::Object;
        FObject = std::move(object);
    }
}

Value Value::absent()
{
    Value v;
    v.FKind = Kind::Absent;
    return v;
}

QByteArray Value::toBytes() const
{
    switch (FKind) {
    case Kind::String:
        return FBytes;
    case Kind::Number:
        // FBytes is filled only for numbers made by numberLiteral; other numbers build their text
        // on each call.
        return FBytes.isEmpty() ? FNumber.toText() : FBytes;
    case Kind::Object:
        return QByteArray::number(FObject->orefNumber()) + '@' + FObject->className();
    case Kind::Absent:
        break;
    }
    return QByteArray();
}

MNumber Value::toNumber() const
{
    switch (FKind) {
    case Kind::String:
        return MNumber::parse(FBytes);
    case Kind::Number:
        return FNumber;
    case Kind::Object:
        return MNumber::fromInt(FObject->orefNumber());
    case Kind::Absent:
        break;
    }
    return MNumber();
}

int Value::toInt() const
{
    // toInt64 has already saturated, so only the int bounds are left to check: 3000000000 gives
    // 2147483647.
    const qint64 v = toInt64();
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

bool Value::isCanonicalNumberText() const
{
    if (FKind == Kind::Number)
        return true;
    if (FKind != Kind::String)
        return false;
    return MNumber::isCanonicalText(FBytes);
}

Value Value::normalizedNumber() const
{
    // Only canonical text changes kind: "5" becomes the number 5, while "05" stays a string and
    // keeps its leading zero.
    if (FKind == Kind::String && MNumber::isCanonicalText(FBytes))
        return Value(MNumber::parse(FBytes));
    return *this;
}

Value Value::numberLiteral(const QByteArray &text)
{
    Value v(MNumber::parse(text));
    // The text comes from the parsed number, not from the argument, so a literal 1.50 is used as
    // the string 1.5.
    v.FBytes = v.FNumber.toText();
    return v;
}

QByteArray keptBytes(QByteArray bytes)
{
    // An array without a header points at static or raw data, or at nothing, so there is no
    // allocation to weigh.
    const QArrayData *d = bytes.data_ptr().d_ptr();
    if (!d)
        return bytes;
    // The holders of the allocation other than this parameter, and what each of them accounts for.
    const qsizetype holders = qMax(1, d->ref_.loadRelaxed() - 1);
    // For 10 bytes with one holder, an allocation of up to 84 bytes is accepted (2 * 10 + 64);
    // with five holders, up to 420. Beyond that the bytes are copied.
    if (accountsFor(bytes.size(), d->constAllocatedCapacity(), holders))
        return bytes;
    return QByteArray(bytes.constData(), bytes.size());
}

Value Value::kept() const
{
    if (FKind != Kind::String)
        return *this;
    Value out = *this;
    // Moved out of the copy, which would otherwise count as one more holder of the buffer.
    out.FBytes = keptBytes(std::move(out.FBytes));
    return out;
}

Value Value::fromStored(const StoredValue &stored)
{
    if (stored.number)
        return Value(MNumber::parse(stored.text));
    return Value(stored.text);
}

bool operator==(const Value &a, const Value &b)
{
    // The number 1 and the string "1" differ here, though equals finds them equal. For numbers
    // FBytes is left out, so a literal 5 matches a computed 5.
    if (a.FKind != b.FKind)
        return false;
    switch (a.FKind) {
    case Value::Kind::String:
        return a.FBytes == b.FBytes;
    case Value::Kind::Number:
        return a.FNumber == b.FNumber;
    case Value::Kind::Object:
        return a.FObject == b.FObject;
    case Value::Kind::Absent:
        return true;
    }
    return false;
}

void checkStringLength(qsizetype length)
{
    if (length > MaxStringLength)
        throw MError(merr::MaxString);
}

Value add(const Value &a, const Value &b) { return Value(a.toNumber() + b.toNumber()); }
Value sub(const Value &a, const Value &b) { return Value(a.toNumber() - b.toNumber()); }
Value mul(const Value &a, const Value &b) { return Value(a.toNumber() * b.toNumber()); }
Value div(const Value &a, const Value &b) { return Value(MNumber::divide(a.toNumber(), b.toNumber())); }
Value intDiv(const Value &a, const Value &b) { return Value(MNumber::intDivide(a.toNumber(), b.toNumber())); }
Value mod(const Value &a, const Value &b) { return Value(MNumber::modulo(a.toNumber(), b.toNumber())); }
Value pow(const Value &a, const Value &b) { return Value(MNumber::power(a.toNumber(), b.toNumber())); }
Value neg(const Value &a) { return Value(-a.toNumber()); }
Value plus(const Value &a) { return Value(a.toNumber()); }
Value logicalNot(const Value &a) { return Value::fromBool(!a.toBool()); }

Value concat(const Value &a, const Value &b)
{
    QByteArray left = a.toBytes();
    const QByteArray right = b.toBytes();
    // Checked before the append, so a result that is too long is never allocated.
    checkStringLength(left.size() + right.size());
    left += right;
    return Value(std::move(left));
}

bool equals(const Value &a, const Value &b)
{
    // A mixed pair is compared as text: 1 equals "1" but not "1.0".
    if (a.isNumber() && b.isNumber())
        return a.toNumber() == b.toNumber(); // normalised, so equal values have equal parts
    return a.toBytes() == b.toBytes();
}

bool numLess(const Value &a, const Value &b) { return a.toNumber().compare(b.toNumber()) < 0; }
bool numGreater(const Value &a, const Value &b) { return a.toNumber().compare(b.toNumber()) > 0; }

bool contains(const Value &a, const Value &b)
{
    const QByteArray needle = b.toBytes();
    return needle.isEmpty() || a.toBytes().contains(needle);
}

bool follows(const Value &a, const Value &b)
{
    const QByteArray x = a.toBytes(), y = b.toBytes();
    const qsizetype n = std::min(x.size(), y.size());
    // memcmp compares bytes as unsigned. When the common part ties, the longer string follows:
    // "ab" follows "a", and a string never follows itself.
    const int c = n ? std::memcmp(x.constData(), y.constData(), size_t(n)) : 0;
    return c > 0 || (c == 0 && x.size() > y.size());
}

// Canonical numbers collate by value, so "10" sorts after "9" here, while follows puts "9" after
// "10".
bool sortsAfter(const Value &a, const Value &b) { return collate(a.toBytes(), b.toBytes()) > 0; }

} // namespace ts
