#pragma once
// TCacheList: one list in the server's $LIST binary encoding. Everything that crosses the wire
// as a list (request arguments, list results, callback commands and answers, pushed events)
// goes through this class, so it works on bytes only: element texts are server bytes that the
// caller turns into QString with fromServer().
//
// Element forms: 01 (undefined); short: T, type, data (T = 2 + data length, at most 255);
// long: 00, 16-bit little-endian N, type, data (N = 1 + data length). Types: 1 string,
// 4/5 non-negative/negative integer, 6/7 non-negative/negative decimal (scale byte, mantissa).
//
// Threads: an object may move between threads but is used by one thread at a time. Even the
// const readers update the count cache and the read cursor, so share copies, not one object.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <initializer_list>
#include <span>
#include <variant>

class TCacheList {
public:
    // The undefined element in Build/CreateFrom (nullptr means the same).
    struct Undefined {
        constexpr bool operator==(const Undefined &) const = default;
    };

    // One typed value for Build/CreateFrom. Only kinds the encoding can carry without loss
    // convert: int (32-bit), floating point, byte strings, Latin-1 text and the undefined marker.
    // Booleans, characters, 64-bit and unsigned integers, enums and pointers to anything else do
    // not compile, so no value can silently drop out and shift the elements after it.
    class Value {
    public:
        Value(int value) : FValue(value) {}
        Value(double value) : FValue(static_cast<long double>(value)) {}
        Value(long double value) : FValue(value) {}
        Value(float value) : FValue(static_cast<long double>(value)) {}
        Value(const QByteArray &text) : FValue(text) {}
        // A null character pointer is the undefined element, as a null pointer is.
        Value(const char *text);
        Value(char *text) : Value(static_cast<const char *>(text)) {}
        Value(const QString &text); // Latin-1, as all server text
        Value(std::nullptr_t) : FValue(Undefined{}) {}
        Value(Undefined) : FValue(Undefined{}) {}
        // Every other kind (bool, char, qint64, unsigned, enums, ...) is refused at compile time.
        template <typename T>
        Value(T) = delete;

    private:
        friend class TCacheList;
        std::variant<Undefined, int, long double, QByteArray> FValue;
    };

    // Longest encoded list Build accepts.
    static constexpr qsizetype MaxListLength = 32768;
    // Places after the decimal point of every decimal the client writes (scale byte 256 - 8).
    static constexpr int DecimalPlaces = 8;

    // Create: the empty list.
    TCacheList() = default;
    // A list over already encoded bytes (same as SetData).
    explicit TCacheList(const QByteArray &data) : FData(data) {}

    // A list built from values (see Build). Raises EDravexUserError when too long.
    static TCacheList CreateFrom(std::initializer_list<Value> values);
    static TCacheList CreateFrom(std::span<const Value> values);

    // The encoded list of the values, in order; no object state is involved. Raises
    // EDravexUserError "MAX LIST LENGTH (32768) EXCEEDED" once the bytes pass MaxListLength
    // (exactly MaxListLength is fine); nothing is returned then, so a target keeps its data.
    static QByteArray Build(std::initializer_list<Value> values);
    static QByteArray Build(std::span<const Value> values);

    // Replaces the encoded bytes whole.
    void SetData(const QByteArray &data);
    const QByteArray &Data() const { return FData; }

    // Number of elements. A one-byte list counts 0; data whose last element is cut short
    // (or whose long header is incomplete) are malformed and count 0, so every element reads empty.
    int Count() const;

    // Element `index` (from 1) as text: string bytes unchanged, integers and decimals as their
    // decimal text (decimals in the general float format with "."), the empty text for the
    // undefined element, unknown types, malformed elements and indices outside 1..Count().
    // Reading the elements in order costs linear time in all.
    QByteArray GetPiece(int index) const;
    // The element's text as a 32-bit integer (optional leading blanks, optional sign, decimal
    // digits); 0 when the text is anything else or out of range.
    int GetPieceInt(int index) const;
    // Element `index` as a number, read straight from an integer or decimal element (no text on
    // the way, for code that compares many of them). False, value untouched, for every other
    // element (strings, undefined, malformed) and for indices outside 1..Count().
    bool GetPieceNumber(int index, long double *value) const;

    // Puts one encoded element at `index` (from 1). Past the end, undefined elements fill the gap.
    // On data that count 0 (empty, one byte or malformed) the old bytes are replaced, so the
    // element always lands at `index`. An index below 1 changes nothing.
    void SetPiece(int index, const QByteArray &element);
    // Encodes `text` by the typing rule (encodeText) and puts it at `index`.
    void SetPieceText(int index, const QByteArray &text);
    // Puts the integer n at `index`.
    void SetPieceInt(int index, int n);

    // Data with every double-quote byte doubled, to stand inside an ObjectScript string literal.
    QByteArray QuotedData() const;

    // One encoded element each. EncodeString raises EDravexUserError (MAX LIST LENGTH) for texts
    // of 65535 bytes or more, which no header can describe.
    static QByteArray EncodeString(QByteArrayView text);
    static QByteArray EncodeInt(qint64 value);
    // x rounded half-even to DecimalPlaces places. When x * 10^8 does not fit a signed 64-bit
    // mantissa (or x is not finite), the element is the string of x's general-format text
    // (FloatToStrDot), which the server reads as the same number; nothing wraps or truncates.
    static QByteArray EncodeDecimal(long double value);
    static QByteArray EncodeEmpty();

    // The typing rule for texts: the canonical decimal text of a 64-bit integer becomes an
    // integer; a number below 10^12 in the general format (read and written with "." whatever
    // the locale) becomes a decimal when that element reads back as exactly the same text;
    // everything else travels as a string. So every text reads back byte for byte.
    static QByteArray encodeText(QByteArrayView text);

private:
    void invalidate() const;
    qsizetype elementOffset(int index) const;

    QByteArray FData;
    mutable int FCount = 0;
    mutable bool FCountValid = false;
    // Where the element last visited starts, so that reading in order walks each byte once.
    mutable int FCursorIndex = 0; // 0: no cursor
    mutable qsizetype FCursorOffset = 0;
};
