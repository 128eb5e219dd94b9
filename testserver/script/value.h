#pragma once
// The interpreter's value: a byte string, a number or an object reference, and it remembers
// which, because the server does too: $lb(1) encodes an integer element, $lb("1") a string
// element. Arithmetic makes numbers, concatenation makes strings; a number used as a string is
// its canonical text, a string used as a number is its longest numeric prefix, an oref used as a
// string is "n@Class" and as a number n.
//
// One more state, Absent, stands for an argument that was left out ($lb(1,,3)) or a $LIST
// element that is undefined. It never lives in a variable; used as a string it is "" and as a
// number 0, and the built-in table refuses it for every argument that may not be omitted.

#include "testserver/script/merror.h"
#include "testserver/script/mnumber.h"
#include "testserver/store/globalstore.h"

#include <QByteArray>
#include <concepts>
#include <memory>

namespace ts {

class Object; // testserver/script/objectbase.h

// Longest string a value may hold (the server's long-string limit); longer results raise
// <MAXSTRING>.
inline constexpr qsizetype MaxStringLength = 3641144;

// bytes as a variable or the store keeps them: the same bytes, or a copy at their own size when
// their allocation is much larger than they are and not shared out among enough other holders to
// account for it (a long literal cut from a command's shared literal buffer and kept while the
// rest of the buffer goes unused). A kept value then never holds far more memory alive than is
// counted for it, while literals that fill their buffer between them (a command of BLOB blocks)
// are kept without a copy.
QByteArray keptBytes(QByteArray bytes);
// Whether size bytes account for an allocation of allocated bytes when holders hold pieces of it
// (keptBytes's rule): not much more than twice their size each.
constexpr bool accountsFor(qsizetype size, qsizetype allocated, qsizetype holders = 1)
{
    return allocated <= (2 * size + 64) * holders;
}

class Value {
public:
    enum class Kind : quint8 { String, Number, Object, Absent };

    Value() = default; // the empty string
    Value(const QByteArray &bytes) : FBytes(bytes) {}
    Value(QByteArray &&bytes) : FBytes(std::move(bytes)) {}
    Value(const char *bytes) : FBytes(bytes) {}
    // Any integer type (bool gives 1 or 0). A char is refused: 'a' is meant as text, not 97.
    template <std::integral T>
        requires(!std::is_same_v<T, char>)
    Value(T number) : FKind(Kind::Number), FNumber(fromIntegral(number)) {}
    Value(const MNumber &number) : FKind(Kind::Number), FNumber(number) {}
    Value(std::shared_ptr<Object> object);

    static Value absent();
    static Value fromBool(bool b) { return Value(b ? 1 : 0); }
    // A number written as text (a stored number, a literal): parsed as its numeric prefix.
    static Value numberFromText(const QByteArray &text) { return Value(MNumber::parse(text)); }
    // The same for a literal of code: its canonical text is made once, not each time it is used
    // as a string (a subscript, most often).
    static Value numberLiteral(const QByteArray &text);

    Kind kind() const { return FKind; }
    bool isString() const { return FKind == Kind::String; }
    bool isNumber() const { return FKind == Kind::Number; }
    bool isObject() const { return FKind == Kind::Object; }
    bool isAbsent() const { return FKind == Kind::Absent; }

    // String form: the bytes, the canonical number text or "n@Class".
    QByteArray toBytes() const;
    // The same, taken out of a value that is going: a string's bytes get no second holder.
    QByteArray takeBytes() && { return FKind == Kind::String ? std::move(FBytes) : toBytes(); }
    // A string's own bytes, without a copy (only for a string: kind() == Kind::String).
    const QByteArray &stringBytes() const { return FBytes; }
    // Numeric interpretation (a string's numeric prefix, an oref's number, 0 when absent).
    MNumber toNumber() const;
    // The numeric value truncated toward zero and saturated at the qint64 bounds.
    qint64 toInt64() const { return toNumber().toInt64(); }
    // Same, clamped to int.
    int toInt() const;
    // M truth: the numeric value is not zero ("1abc" is true, "abc" is false).
    bool toBool() const { return !toNumber().isZero(); }
    // True when the string form is a canonical number (a number always is).
    bool isCanonicalNumberText() const;
    // The referenced object, or null when the value is not an oref.
    const std::shared_ptr<Object> &object() const { return FObject; }
    // Numbers keep their kind; strings that are canonical numbers become numbers. Used where
    // the server treats a canonical string like the number it spells ($lb of a subscript, ...).
    Value normalizedNumber() const;

    // The bytes the value keeps on the heap (a job's memory limit counts them).
    qsizetype heapBytes() const { return FKind == Kind::Number ? 0 : FBytes.size(); }

    // Globals keep the text (as keptBytes gives it) and whether it was a number.
    StoredValue toStored() const { return StoredValue{keptBytes(toBytes()), FKind == Kind::Number}; }
    // The value as a variable keeps it: the same, its bytes as keptBytes gives them.
    Value kept() const;
    static Value fromStored(const StoredValue &stored);

    // Same kind and same string form (for tests and caches; M's "=" is ts::equals).
    friend bool operator==(const Value &a, const Value &b);

private:
    template <std::integral T>
    static MNumber fromIntegral(T number)
    {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(qint64))
            return MNumber::fromUInt64(quint64(number));
        else
            return MNumber::fromInt(qint64(number));
    }

    Kind FKind = Kind::String;
    // A string's bytes; a number literal's canonical text (empty for other numbers).
    QByteArray FBytes;
    MNumber FNumber;
    std::shared_ptr<Object> FObject;
};

// Arithmetic (operands are taken as numbers; results are numbers).
Value add(const Value &a, const Value &b);
Value sub(const Value &a, const Value &b);
Value mul(const Value &a, const Value &b);
Value div(const Value &a, const Value &b);    // <DIVIDE> for 0
Value intDiv(const Value &a, const Value &b); // "\" truncates toward zero
Value mod(const Value &a, const Value &b);    // "#" takes the divisor's sign
Value pow(const Value &a, const Value &b);    // "**"
Value neg(const Value &a);                    // unary "-"
Value plus(const Value &a);                   // unary "+"
Value logicalNot(const Value &a);             // unary "'": 1 or 0

// "_": always a string; <MAXSTRING> past MaxStringLength.
Value concat(const Value &a, const Value &b);

// Comparisons (results are plain bools; wrap with Value::fromBool).
bool equals(const Value &a, const Value &b);     // "=": string forms equal
bool numLess(const Value &a, const Value &b);    // "<"
bool numGreater(const Value &a, const Value &b); // ">"
bool contains(const Value &a, const Value &b);   // "[": b occurs in a ("" always does)
bool follows(const Value &a, const Value &b);    // "]": a after b in byte order
bool sortsAfter(const Value &a, const Value &b); // "]]": a after b in subscript collation

// Raises <MAXSTRING> when a result would be longer than MaxStringLength.
void checkStringLength(qsizetype length);

} // namespace ts
