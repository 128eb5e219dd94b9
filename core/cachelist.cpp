#include "core/cachelist.h"
#include "core/helpers.h"

#include "core/delphifloat.h"
#include "core/errors.h"
#include "core/servertext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

enum : char {
    TypeString = 1,
    TypeInteger = 4,
    TypeNegativeInteger = 5,
    TypeDecimal = 6,
    TypeNegativeDecimal = 7,
};

constexpr char UndefinedElement = '\x01';
// Scale byte of every decimal the client writes: 10^-8.
constexpr char DecimalScale = char(256 - TCacheList::DecimalPlaces);

QString maxLengthMessage()
{
    return QStringLiteral("MAX LIST LENGTH (32768) EXCEEDED");
}

// Bytes of the element that starts at `pos`, or -1 when its header or its body runs past `size`.
qsizetype elementSize(const char *data, qsizetype size, qsizetype pos)
{
    const auto header = static_cast<unsigned char>(data[pos]);
    if (header != 0)
        return header <= size - pos ? qsizetype(header) : -1;
    if (size - pos < 3)
        return -1;
    const qsizetype n = static_cast<unsigned char>(data[pos + 1])
                        + 256 * qsizetype(static_cast<unsigned char>(data[pos + 2])) + 3;
    return n <= size - pos ? n : -1;
}

bool isSingleElement(const QByteArray &element)
{
    return !element.isEmpty() && elementSize(element.constData(), element.size(), 0) == element.size();
}

// Bytes of an element whose type byte and data take 1 + length bytes.
constexpr qsizetype elementLength(qsizetype length)
{
    return TCacheList::EncodedStringSize(length);
}

// Writes the header and the type byte of such an element; returns where its data go. The
// caller has checked that the length fits a header.
char *putHeader(char *w, char type, qsizetype length)
{
    const qsizetype body = 1 + length;
    if (body <= 254) {
        *w++ = char(body + 1);
    } else {
        *w++ = '\0';
        *w++ = char(body & 0xFF);
        *w++ = char(body >> 8);
    }
    *w++ = type;
    return w;
}

// Room for n more bytes at the end of out; returns where they start. The data grow
// geometrically, so appending element after element costs linear time. While the reserved room
// holds the bytes (and the closing zero) and nobody shares the data, only the size moves: a list
// built element by element then pays for its few reallocations, not for a call per element.
Q_NEVER_INLINE char *growByResizing(QByteArray &out, qsizetype n)
{
    const qsizetype old = out.size();
    out.resize(old + n);
    return out.data() + old;
}

Q_ALWAYS_INLINE char *grow(QByteArray &out, qsizetype n)
{
    QByteArray::DataPointer &d = out.data_ptr();
    const qsizetype old = d.size;
    if (Q_UNLIKELY(d.needsDetach() || d.freeSpaceAtEnd() <= n))
        return growByResizing(out, n);
    d.size = old + n;
    d.data()[old + n] = '\0';
    return d.data() + old;
}

// Appends header, type byte and data: the short form while type and data fit in 254 bytes.
void appendElement(QByteArray &out, char type, const char *data, qsizetype length)
{
    if (1 + length > 0xFFFF)
        throw EDravexUserError(maxLengthMessage());
    char *w = putHeader(grow(out, elementLength(length)), type, length);
    if (length > 0)
        std::memcpy(w, data, size_t(length));
}

QByteArray withHeader(char type, const char *data, qsizetype length)
{
    QByteArray out;
    out.reserve(length + 4);
    appendElement(out, type, data, length);
    return out;
}

// Little-endian magnitude bytes of an integer: for v >= 0 the bytes of v without high-order
// zeros; for v < 0 the bytes of v without high-order 255s (computed on w = -v - 1, which cannot
// overflow, as 255 - (w mod 256) per byte). Returns the number of bytes written (at most 8).
int integerBytes(qint64 value, char *out)
{
    int n = 0;
    if (value >= 0) {
        for (auto u = quint64(value); u != 0; u >>= 8)
            out[n++] = char(u & 0xFF);
    } else {
        for (quint64 w = ~quint64(value); w != 0; w >>= 8)
            out[n++] = char(255 - (w & 0xFF));
    }
    return n;
}

// The number of bytes integerBytes writes for the value.
int integerByteCount(qint64 value)
{
    const quint64 magnitude = value >= 0 ? quint64(value) : ~quint64(value);
    return magnitude == 0 ? 0 : (64 - std::countl_zero(magnitude) + 7) / 8;
}

char *putInteger(char *w, qint64 value)
{
    const int n = integerByteCount(value);
    w = putHeader(w, value >= 0 ? TypeInteger : TypeNegativeInteger, n);
    return w + integerBytes(value, w);
}

void appendInteger(QByteArray &out, qint64 value)
{
    putInteger(grow(out, elementLength(integerByteCount(value))), value);
}

void appendScaledDecimal(QByteArray &out, qint64 mantissa)
{
    char buf[9];
    buf[0] = DecimalScale;
    const int n = integerBytes(mantissa, buf + 1);
    appendElement(out, mantissa >= 0 ? TypeDecimal : TypeNegativeDecimal, buf, 1 + n);
}

// x * 10^8 rounded half-even, when it fits a signed 64-bit mantissa.
bool decimalMantissa(long double x, qint64 *mantissa)
{
    if (!std::isfinite(x))
        return false;
    const long double scaled = roundHalfEven(x * 100000000.0L);
    if (!(scaled >= -0x1p63L && scaled < 0x1p63L))
        return false;
    *mantissa = static_cast<qint64>(scaled);
    return true;
}

void appendDecimal(QByteArray &out, long double value)
{
    qint64 mantissa = 0;
    if (decimalMantissa(value, &mantissa)) {
        appendScaledDecimal(out, mantissa);
    } else {
        const QByteArray text = floatToBytesDot(value);
        appendElement(out, TypeString, text.constData(), text.size());
    }
}

qsizetype decimalElementLength(long double value)
{
    qint64 mantissa = 0;
    if (decimalMantissa(value, &mantissa))
        return elementLength(1 + integerByteCount(mantissa));
    return elementLength(floatToBytesDot(value).size());
}

char *putDecimal(char *w, long double value)
{
    qint64 mantissa = 0;
    if (decimalMantissa(value, &mantissa)) {
        const int n = integerByteCount(mantissa);
        w = putHeader(w, mantissa >= 0 ? TypeDecimal : TypeNegativeDecimal, 1 + n);
        *w++ = DecimalScale;
        return w + integerBytes(mantissa, w);
    }
    const QByteArray text = floatToBytesDot(value);
    w = putHeader(w, TypeString, text.size());
    std::memcpy(w, text.constData(), size_t(text.size()));
    return w + text.size();
}

constexpr std::array<long double, 129> makePowersOfTen()
{
    std::array<long double, 129> powers{};
    long double p = 1;
    for (auto &entry : powers) {
        entry = p;
        p *= 10;
    }
    return powers;
}
constexpr auto PowersOfTen = makePowersOfTen();

// The decimal text of an integer into buf (24 bytes); returns the view of it.
QByteArrayView decimalText(quint64 magnitude, bool minus, char *buf)
{
    char *const end = buf + 24;
    char *p = end;
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (minus)
        *--p = '-';
    return QByteArrayView(p, end - p);
}

// The integer element's value: false for data longer than 64 bits (malformed). A negative value
// is -(w + 1), kept as w and the sign so that -2^64 survives.
bool integerValue(const unsigned char *data, qsizetype length, bool negative, quint64 *w)
{
    // High-order padding carries no value; what is left must fit in 64 bits, as every integer
    // the server writes does. Longer data are malformed and read as the empty text.
    const unsigned char pad = negative ? 0xFF : 0x00;
    while (length > 0 && data[length - 1] == pad)
        --length;
    if (length > 8)
        return false;
    *w = 0;
    for (qsizetype i = length - 1; i >= 0; --i)
        *w = (*w << 8) | (negative ? 255u - data[i] : data[i]);
    return true;
}

QByteArrayView integerText(const unsigned char *data, qsizetype length, bool negative, char *buf)
{
    quint64 w = 0;
    if (!integerValue(data, length, negative, &w))
        return {};
    if (!negative)
        return decimalText(w, false, buf);
    // The value is -(w + 1); w + 1 is 2^64 for eight bytes of zeros.
    if (w == UINT64_MAX)
        return QByteArrayView("-18446744073709551616");
    return decimalText(w + 1, true, buf);
}

// The decimal element's value; false without a scale byte.
bool decimalValue(const unsigned char *data, qsizetype length, bool negative, long double *value)
{
    if (length < 1)
        return false; // no scale byte
    const unsigned scale = data[0];
    long double mantissa = 0;
    for (qsizetype i = length - 1; i >= 1; --i)
        mantissa = mantissa * 256 + (negative ? 255u - data[i] : data[i]);
    if (negative)
        mantissa = -(mantissa + 1);
    // The scale byte is a signed power of ten: 128..255 are 10^(s - 256), the places the client
    // and ordinary server values use; 0..127 are 10^s, which the server uses for large values.
    *value = scale >= 128 ? mantissa / PowersOfTen[256 - scale] : mantissa * PowersOfTen[scale];
    return true;
}

QByteArray decodeDecimal(const unsigned char *data, qsizetype length, bool negative)
{
    long double value = 0;
    if (!decimalValue(data, length, negative, &value))
        return {};
    return floatToBytesDot(value);
}

// The text of one whole element of `size` bytes: for a string a view into the element, for an
// integer a view into digits (24 bytes), for a decimal a view of the text put into decimal.
QByteArrayView elementText(const char *element, qsizetype size, char *digits, QByteArray &decimal)
{
    const auto header = static_cast<unsigned char>(element[0]);
    const qsizetype typePos = header != 0 ? 1 : 3;
    const qsizetype length = size - typePos - 1;
    if (length < 0)
        return {}; // the undefined element (01, or a long header with N = 0)
    const char type = element[typePos];
    const char *data = element + typePos + 1;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    switch (type) {
    case TypeString:
        return QByteArrayView(data, length);
    case TypeInteger:
    case TypeNegativeInteger:
        return integerText(bytes, length, type == TypeNegativeInteger, digits);
    case TypeDecimal:
    case TypeNegativeDecimal:
        decimal = decodeDecimal(bytes, length, type == TypeNegativeDecimal);
        return decimal;
    default:
        return {};
    }
}

QByteArray decodeElement(const char *element, qsizetype size)
{
    char digits[24];
    QByteArray decimal;
    const QByteArrayView text = elementText(element, size, digits, decimal);
    return decimal.isNull() ? text.toByteArray() : decimal;
}

// The canonical decimal text of a 64-bit integer (no sign but "-", no leading zero, not "-0"),
// read without any allocation: every text of a list built by pieces passes here.
// Inlined: every number text of a list built piece by piece passes here.
Q_ALWAYS_INLINE bool parseCanonicalInt64(QByteArrayView text, qint64 *value)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    const qsizetype digits = end - p;
    if (digits < 1 || digits > 19 || *p < '0' || *p > '9' || (*p == '0' && (digits > 1 || negative)))
        return false;
    quint64 magnitude = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        magnitude = magnitude * 10 + quint64(*p - '0');
    }
    // Nineteen digits cannot overflow 64 unsigned bits; the signed range is checked here.
    if (magnitude > quint64(INT64_MAX) + (negative ? 1 : 0))
        return false;
    *value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

int parseInt32(QByteArrayView text)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end && *p == ' ')
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p == end)
        return 0;
    qint64 magnitude = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > qint64(INT_MAX) + 1)
            return 0;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    return value >= INT_MIN && value <= INT_MAX ? int(value) : 0;
}

} // namespace

TCacheList::Value::Value(const char *text)
{
    if (text)
        FValue = QByteArray(text);
    else
        FValue = Undefined{};
}

TCacheList::Value::Value(const QString &text) : FValue(toServer(text)) {}

TCacheList TCacheList::CreateFrom(std::initializer_list<Value> values)
{
    return TCacheList(Build(values));
}

TCacheList TCacheList::CreateFrom(std::span<const Value> values)
{
    return TCacheList(Build(values));
}

QByteArray TCacheList::Build(std::initializer_list<Value> values)
{
    return Build(std::span<const Value>(values.begin(), values.size()));
}

QByteArray TCacheList::Build(std::span<const Value> values)
{
    if (values.empty())
        return QByteArray();
    // One pass that writes every element straight into the bytes. Room for six bytes a value
    // holds every integer (header, type and four bytes) and the undefined element; a longer
    // string or a decimal makes more room first.
    constexpr qsizetype SmallElement = 6;
    QByteArray out(std::min<qsizetype>(qsizetype(values.size()) * SmallElement, MaxListLength + SmallElement),
                   Qt::Uninitialized);
    char *w = out.data();
    char *limit = w + out.size();
    const auto makeRoom = [&](qsizetype n) {
        const qsizetype used = w - out.data();
        if (used + n > MaxListLength)
            throw EDravexUserError(maxLengthMessage());
        out.resize(std::max(used + n, std::min(2 * out.size(), MaxListLength)));
        w = out.data() + used;
        limit = out.data() + out.size();
    };
    for (const Value &value : values) {
        switch (value.FValue.index()) {
        case 0: // Undefined
            if (limit - w < 1)
                makeRoom(1);
            *w++ = UndefinedElement;
            break;
        case 1: // int
            if (limit - w < SmallElement)
                makeRoom(SmallElement);
            w = putInteger(w, *std::get_if<int>(&value.FValue));
            break;
        case 2: { // long double
            const long double x = *std::get_if<long double>(&value.FValue);
            const qsizetype n = decimalElementLength(x);
            if (limit - w < n)
                makeRoom(n);
            w = putDecimal(w, x);
            break;
        }
        default: { // bytes
            const QByteArray &text = *std::get_if<QByteArray>(&value.FValue);
            if (1 + text.size() > 0xFFFF)
                throw EDravexUserError(maxLengthMessage());
            const qsizetype n = elementLength(text.size());
            if (limit - w < n)
                makeRoom(n);
            char *data = putHeader(w, TypeString, text.size());
            std::memcpy(data, text.constData(), size_t(text.size()));
            w = data + text.size();
            break;
        }
        }
    }
    const qsizetype used = w - out.data();
    if (used > MaxListLength)
        throw EDravexUserError(maxLengthMessage());
    out.truncate(used);
    // Most elements are shorter than the room made for them: give the rest back.
    if (out.capacity() > 2 * used + 64)
        out.squeeze();
    return out;
}

void TCacheList::invalidate() const
{
    FCountValid = false;
    FCount = 0;
    FCursorIndex = 0;
    FCursorOffset = 0;
}

void TCacheList::SetData(const QByteArray &data)
{
    FData = data;
    FRoomLimit = -1;
    invalidate();
}

int TCacheList::Count() const
{
    if (FCountValid)
        return FCount;
    qsizetype count = 0;
    const qsizetype size = FData.size();
    if (size != 1) {
        const char *data = FData.constData();
        qsizetype pos = 0;
        while (pos < size) {
            const qsizetype n = elementSize(data, size, pos);
            if (n < 0) {
                count = 0;
                break;
            }
            pos += n;
            ++count;
        }
    }
    FCount = int(std::min<qsizetype>(count, INT_MAX));
    FCountValid = true;
    return FCount;
}

// Start of element `index`, which must lie in 1..Count() (so the data are well formed).
qsizetype TCacheList::elementOffset(int index) const
{
    int i = 1;
    qsizetype pos = 0;
    if (FCursorIndex >= 1 && FCursorIndex <= index) {
        i = FCursorIndex;
        pos = FCursorOffset;
    }
    const char *data = FData.constData();
    const qsizetype size = FData.size();
    for (; i < index; ++i)
        pos += elementSize(data, size, pos);
    FCursorIndex = index;
    FCursorOffset = pos;
    return pos;
}

QByteArray TCacheList::GetPiece(int index) const
{
    if (index < 1 || index > Count())
        return {};
    const qsizetype pos = elementOffset(index);
    const qsizetype size = elementSize(FData.constData(), FData.size(), pos);
    return decodeElement(FData.constData() + pos, size);
}

int TCacheList::GetPieceInt(int index) const
{
    if (index < 1 || index > Count())
        return 0;
    const qsizetype pos = elementOffset(index);
    const qsizetype size = elementSize(FData.constData(), FData.size(), pos);
    char digits[24];
    QByteArray decimal;
    return parseInt32(elementText(FData.constData() + pos, size, digits, decimal));
}

bool TCacheList::GetPieceNumber(int index, long double *value) const
{
    if (index < 1 || index > Count())
        return false;
    const qsizetype pos = elementOffset(index);
    const qsizetype size = elementSize(FData.constData(), FData.size(), pos);
    const char *element = FData.constData() + pos;
    const qsizetype typePos = static_cast<unsigned char>(element[0]) != 0 ? 1 : 3;
    const qsizetype length = size - typePos - 1;
    if (length < 0)
        return false;
    const char type = element[typePos];
    const auto *bytes = reinterpret_cast<const unsigned char *>(element + typePos + 1);
    if (type == TypeInteger || type == TypeNegativeInteger) {
        quint64 w = 0;
        if (!integerValue(bytes, length, type == TypeNegativeInteger, &w))
            return false;
        *value = type == TypeNegativeInteger ? -(static_cast<long double>(w) + 1) : static_cast<long double>(w);
        return true;
    }
    if (type == TypeDecimal || type == TypeNegativeDecimal)
        return decimalValue(bytes, length, type == TypeNegativeDecimal, value);
    return false;
}

void TCacheList::SetPiece(int index, const QByteArray &element)
{
    if (index < 1)
        return;
    FRoomLimit = -1;
    const int count = Count();
    qsizetype at = 0;
    int newCount = count;
    if (count < index) {
        // Data that count 0 hold no element we could keep (empty, a lone byte, or malformed):
        // they are replaced, so that the element still lands at `index`.
        if (count == 0)
            FData.clear();
        const qsizetype gap = qsizetype(index) - count - 1;
        FData.append(gap, UndefinedElement);
        at = FData.size();
        FData.append(element);
        newCount = index;
    } else {
        at = elementOffset(index);
        FData.replace(at, elementSize(FData.constData(), FData.size(), at), element);
    }
    // One whole element keeps the list well formed, so the count and the cursor stay known;
    // anything else is counted again on the next read.
    if (isSingleElement(element) && FData.size() != 1) {
        FCount = newCount;
        FCountValid = true;
        FCursorIndex = index;
        FCursorOffset = at;
    } else {
        invalidate();
    }
}

void TCacheList::setPieceTextAnyWhere(int index, const QByteArray &text)
{
    static_assert(TypeString == ShortStringType && TypeInteger == ShortIntegerType
                      && TypeNegativeInteger == ShortIntegerType + 1,
                  "the short forms written in place are the list's own element types");
    const int count = FCountValid ? FCount : Count();
    if (index < 1 || index <= count) {
        SetPiece(index, encodeText(text));
        return;
    }
    // Past the end: the element is encoded straight onto the data, and the list stays well
    // formed, so its count and cursor stay known. A text no header can describe is refused
    // before anything changes.
    if (1 + text.size() > 0xFFFF)
        throw EDravexUserError(maxLengthMessage());
    if (count == 0)
        FData.clear();
    const qsizetype gap = qsizetype(index) - count - 1;
    // Lists built this way grow by one element after another, most of them short ones written
    // in place by SetPieceText while the room holds them: when it runs short, make room for
    // many more at once (twice what there is, and no less than a first batch).
    constexpr qsizetype FirstRoom = 256;
    if (const qsizetype need = FData.size() + gap + elementLength(text.size()) + 16; FData.capacity() < need)
        FData.reserve(std::max({need, 2 * FData.capacity(), FirstRoom}));
    if (gap > 0)
        std::memset(grow(FData, gap), UndefinedElement, size_t(gap));
    const qsizetype at = FData.size();
    appendText(FData, text);
    const QByteArray::DataPointer &d = FData.data_ptr();
    FRoomLimit = d.isMutable() ? d.size + d.freeSpaceAtEnd() - ShortRoom : -1;
    FCount = index;
    FCountValid = true;
    FCursorIndex = index;
    FCursorOffset = at;
}

void TCacheList::SetPieceInt(int index, int n)
{
    SetPiece(index, EncodeInt(n));
}

QByteArray TCacheList::QuotedData() const
{
    return doubleQuotes(FData);
}

QByteArray TCacheList::EncodeString(QByteArrayView text)
{
    return withHeader(TypeString, text.data(), text.size());
}

void TCacheList::AppendString(QByteArray &out, QByteArrayView text)
{
    appendElement(out, TypeString, text.data(), text.size());
}

QByteArray TCacheList::EncodeInt(qint64 value)
{
    QByteArray out;
    appendInteger(out, value);
    return out;
}

QByteArray TCacheList::EncodeDecimal(long double value)
{
    QByteArray out;
    appendDecimal(out, value);
    return out;
}

QByteArray TCacheList::EncodeEmpty()
{
    return QByteArray(1, UndefinedElement);
}

QByteArray TCacheList::encodeText(QByteArrayView text)
{
    QByteArray element;
    appendText(element, text);
    return element;
}

// Inlined where lists are built piece by piece: a call per element costs as much as the element.
Q_ALWAYS_INLINE void TCacheList::appendText(QByteArray &out, QByteArrayView text)
{
    // Numbers are decided with "." only, as they travel: a user's "1,5" stays the text it is.
    // A number starts with a blank, a sign, a digit or the point, so every other text is known
    // to be a string at its first byte.
    const char first = text.isEmpty() ? 'x' : text.front();
    const bool mayBeNumber =
        (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.' || first == ' ';
    qint64 integer = 0;
    if (!mayBeNumber) {
        const qsizetype length = text.size();
        if (1 + length > 0xFFFF)
            throw EDravexUserError(maxLengthMessage());
        char *data = putHeader(grow(out, elementLength(length)), TypeString, length);
        // Texts of lists built piece by piece are mostly a few bytes, for which a call costs
        // more than the copy.
        if (length <= 16) {
            for (qsizetype i = 0; i < length; ++i)
                data[i] = text[i];
        } else {
            std::memcpy(data, text.data(), size_t(length));
        }
    } else if (parseCanonicalInt64(text, &integer)) {
        const int n = integerByteCount(integer);
        char *data = putHeader(grow(out, elementLength(n)), integer >= 0 ? TypeInteger : TypeNegativeInteger, n);
        integerBytes(integer, data);
    } else {
        appendNumberOrString(out, text);
    }
}

void TCacheList::appendNumberOrString(QByteArray &out, QByteArrayView text)
{
    // A text that is no number would be read as 0, whose rendering "0" is already an integer:
    // such texts are strings.
    long double number = 0;
    qint64 mantissa = 0;
    const int precision = int(std::min<qsizetype>(text.size() - 1, INT_MAX));
    if (parseFloat(text, '.', &number) && number < 1e12L && formatFloatGeneral(number, precision, '.') == text
        && decimalMantissa(number, &mantissa)) {
        // Only when the server will see exactly this text again: more than eight places, tiny
        // values and exponent forms would come back changed, so they stay strings.
        QByteArray element;
        appendScaledDecimal(element, mantissa);
        if (decodeElement(element.constData(), element.size()) == text) {
            out.append(element);
            return;
        }
    }
    appendElement(out, TypeString, text.data(), text.size());
}

// ---- Reader ---------------------------------------------------------------------------------

TCacheList::Reader::Reader(QByteArrayView data)
{
    // The same rules as Count(): a lone byte, or any element cut short, leave nothing to read.
    const qsizetype size = data.size();
    if (size == 1)
        return;
    for (qsizetype pos = 0; pos < size;) {
        const qsizetype n = elementSize(data.data(), size, pos);
        if (n < 0)
            return;
        pos += n;
    }
    FData = data.data();
    FSize = size;
}

bool TCacheList::Reader::next()
{
    if (FNext >= FSize)
        return false;
    FCurrent = FNext;
    // The constructor has checked every header and length.
    const auto header = static_cast<unsigned char>(FData[FCurrent]);
    FNext += header != 0 ? qsizetype(header)
                         : 3 + static_cast<unsigned char>(FData[FCurrent + 1])
                               + 256 * qsizetype(static_cast<unsigned char>(FData[FCurrent + 2]));
    return true;
}

QByteArrayView TCacheList::Reader::text()
{
    if (FCurrent < 0 || FCurrent >= FSize)
        return {};
    const char *element = FData + FCurrent;
    const qsizetype size = FNext - FCurrent;
    // The common small forms first: a short string, a small integer of at most one byte.
    if (element[0] != 0 && size >= 2) {
        const char type = element[1];
        if (type == TypeString)
            return QByteArrayView(element + 2, size - 2);
        if (size <= 3 && (type == TypeInteger || type == TypeNegativeInteger)) {
            // 0..255, or -1 (no byte) and -1..-256 (255 - byte + 1).
            const unsigned byte = size == 3 ? static_cast<unsigned char>(element[2]) : 0;
            const unsigned magnitude = type == TypeInteger ? byte : size == 3 ? 256 - byte : 1;
            char *const end = FDigits + sizeof FDigits;
            char *p = end;
            unsigned m = magnitude;
            do {
                *--p = char('0' + m % 10);
                m /= 10;
            } while (m != 0);
            if (type == TypeNegativeInteger)
                *--p = '-';
            return QByteArrayView(p, end - p);
        }
    }
    return elementText(element, size, FDigits, FDecimal);
}

int TCacheList::Reader::toInt()
{
    return parseInt32(text());
}
