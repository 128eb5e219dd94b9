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
#include <QtEndian>

#include <bit>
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
    // Encodes `text` by the typing rule (encodeText) and puts it at `index`. Inline: lists are
    // built by pieces one short text after the last element, which is written in place here;
    // every other case goes the general way.
    void SetPieceText(int index, const QByteArray &text)
    {
        // A count above 0 is always a known one. The read position stays where it is: the
        // elements before the new one keep their places.
        if (FCount > 0 && index == FCount + 1 && appendShortText(FData, FRoomLimit, text)) {
            FCount = index;
            return;
        }
        setPieceTextAnyWhere(index, text);
    }
    // Puts the integer n at `index`.
    void SetPieceInt(int index, int n);

    // Data with every double-quote byte doubled, to stand inside an ObjectScript string literal.
    QByteArray QuotedData() const;

    // One encoded element each. EncodeString raises EDravexUserError (MAX LIST LENGTH) for texts
    // of 65535 bytes or more, which no header can describe.
    static QByteArray EncodeString(QByteArrayView text);
    // The same element appended to out, and the number of bytes it takes.
    static void AppendString(QByteArray &out, QByteArrayView text);
    static constexpr qsizetype EncodedStringSize(qsizetype length) { return length + (length <= 253 ? 2 : 4); }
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

    // Walks the elements of encoded bytes in order, each byte once, without copying string
    // data: the way to read a whole list. Data that Count() calls malformed (and a lone byte)
    // give no element at all, as they do there. The bytes must outlive the reader.
    class Reader {
    public:
        explicit Reader(QByteArrayView data);
        explicit Reader(const TCacheList &list) : Reader(QByteArrayView(list.Data())) {}

        // Moves to the next element (the first on the first call); false after the last.
        bool next();
        // The current element's text, the same as GetPiece gives: for a string a view into the
        // data, for a number into the reader. Valid until the next call of next().
        QByteArrayView text();
        QByteArray toByteArray() { return text().toByteArray(); }
        // The current element as GetPieceInt reads it.
        int toInt();

    private:
        const char *FData = nullptr;
        qsizetype FSize = 0;
        qsizetype FNext = 0;    // where the element after the current one starts
        qsizetype FCurrent = -1; // where the current one starts; -1 before the first
        char FDigits[24];
        QByteArray FDecimal;    // the text of a decimal element, made only when asked for
    };

private:
    // Appends the element encodeText makes.
    static void appendText(QByteArray &out, QByteArrayView text);
    static void appendNumberOrString(QByteArray &out, QByteArrayView text);
    // SetPieceText for every index and text.
    void setPieceTextAnyWhere(int index, const QByteArray &text);

    static constexpr char ShortStringType = 1;
    static constexpr char ShortIntegerType = 4; // 5 when negative
    // The element of a short text (a string of at most 12 bytes, or the canonical text of an
    // integer of at most nine digits) appended in place, the same bytes encodeText gives, when
    // the data own their bytes and have room for it and the closing zero (roomLimit, see
    // FRoomLimit). False, with nothing changed, for every other text and when there is no room.
    static constexpr qsizetype ShortText = 12;
    static constexpr qsizetype ShortRoom = ShortText + 3; // header, type, text, closing zero
    static bool appendShortText(QByteArray &out, qsizetype roomLimit, QByteArrayView text)
    {
        QByteArray::DataPointer &d = out.data_ptr();
        const qsizetype length = text.size();
        if (length > ShortText || d.size > roomLimit || d.needsDetach())
            return false;
        const char *p = text.data();
        const qsizetype at = d.size;
        char *w = d.data() + at;
        // A number starts with a blank, a sign, the point or a digit, all below 64: one bit each.
        constexpr quint64 NumberStarts = quint64(1) << ' ' | quint64(1) << '+' | quint64(1) << '-'
                                         | quint64(1) << '.' | quint64(0x3FF) << '0';
        const auto first = length > 0 ? static_cast<unsigned char>(p[0]) : 0u;
        if (first >= 64 || length == 0 || !((NumberStarts >> first) & 1)) {
            // A string: no number starts like this. The room holds the header, the text and
            // the closing zero; up to six bytes of text go out with them as one word.
            quint64 word = quint64(length + 2) | quint64(ShortStringType) << 8;
            if (length <= 6) {
                for (qsizetype i = 0; i < length; ++i)
                    word |= quint64(static_cast<unsigned char>(p[i])) << (16 + 8 * i);
                qToUnaligned(qToLittleEndian(word), w);
            } else {
                qToUnaligned(qToLittleEndian(quint16(word)), w);
                for (qsizetype i = 0; i < length; ++i)
                    w[2 + i] = p[i];
                w[length + 2] = '\0';
            }
            d.size = at + length + 2;
            return true;
        }
        const bool negative = first == '-';
        const char *q = p + (negative ? 1 : 0);
        const qsizetype digits = length - (negative ? 1 : 0);
        // At most nine digits, the first of them no "0" unless it is the whole text ("0"): the
        // canonical text of an integer. Everything else goes the general way.
        if (quint64(digits - 1) > 8 || (*q == '0' && length > 1))
            return false;
        quint32 magnitude = 0;
        for (qsizetype i = 0; i < digits; ++i) {
            const quint32 c = quint32(static_cast<unsigned char>(q[i])) - '0';
            if (c > 9)
                return false;
            magnitude = magnitude * 10 + c;
        }
        // Nine digits fit 32 bits. A negative value -v is ~(v - 1) in two's complement: its bytes
        // are those of v - 1, each 255 less itself. Header, type and value go out as one word
        // whose bytes past the element are zero, so the same store writes the closing zero; the
        // room holds more than the word.
        const quint32 m = negative ? magnitude - 1 : magnitude;
        // Bytes that count: (bit width + 7) / 8, the width taken of 2m + 1 (never 0) less one.
        const unsigned n = unsigned(std::bit_width(quint64(m) << 1 | 1) + 6) / 8;
        const quint64 value = negative ? ~quint64(m) & ((quint64(1) << (8 * n)) - 1) : quint64(m);
        const quint64 word = quint64(n + 2) | quint64(ShortIntegerType + (negative ? 1 : 0)) << 8 | value << 16;
        qToUnaligned(qToLittleEndian(word), w);
        d.size = at + n + 2;
        return true;
    }

    void invalidate() const;
    qsizetype elementOffset(int index) const;

    QByteArray FData;
    // The number of elements while FCountValid; 0 whenever it is not.
    mutable int FCount = 0;
    mutable bool FCountValid = false;
    // While the data's size is at most this, the buffer FData holds has ShortRoom bytes free
    // after them, for SetPieceText to write a short element in place. Worked out where a list
    // built by pieces grows, -1 after every other change (copies share it with the buffer,
    // whose sharing SetPieceText checks itself).
    qsizetype FRoomLimit = -1;
    // Where the element last visited starts, so that reading in order walks each byte once.
    mutable int FCursorIndex = 0; // 0: no cursor
    mutable qsizetype FCursorOffset = 0;
};
