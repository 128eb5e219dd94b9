#include "core/cachelist.h"
#include "core/helpers.h"

#include "core/delphifloat.h"
#include "core/errors.h"
#include "core/servertext.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>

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

// Appends header, type byte and data: the short form while type and data fit in 254 bytes.
void appendElement(QByteArray &out, char type, const char *data, qsizetype length)
{
    const qsizetype body = 1 + length;
    if (body <= 254) {
        out.append(char(body + 1));
    } else {
        if (body > 0xFFFF)
            throw EDravexUserError(maxLengthMessage());
        out.append('\0');
        out.append(char(body & 0xFF));
        out.append(char(body >> 8));
    }
    out.append(type);
    out.append(data, length);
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

void appendInteger(QByteArray &out, qint64 value)
{
    char buf[8];
    const int n = integerBytes(value, buf);
    appendElement(out, value >= 0 ? TypeInteger : TypeNegativeInteger, buf, n);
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

QByteArray decimalText(quint64 magnitude, bool minus)
{
    char buf[24];
    char *const end = buf + sizeof buf;
    char *p = end;
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (minus)
        *--p = '-';
    return QByteArray(p, end - p);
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

QByteArray decodeInteger(const unsigned char *data, qsizetype length, bool negative)
{
    quint64 w = 0;
    if (!integerValue(data, length, negative, &w))
        return {};
    if (!negative)
        return decimalText(w, false);
    // The value is -(w + 1); w + 1 is 2^64 for eight bytes of zeros.
    if (w == UINT64_MAX)
        return QByteArrayLiteral("-18446744073709551616");
    return decimalText(w + 1, true);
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

// The text of one whole element of `size` bytes.
QByteArray decodeElement(const char *element, qsizetype size)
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
        return QByteArray(data, length);
    case TypeInteger:
    case TypeNegativeInteger:
        return decodeInteger(bytes, length, type == TypeNegativeInteger);
    case TypeDecimal:
    case TypeNegativeDecimal:
        return decodeDecimal(bytes, length, type == TypeNegativeDecimal);
    default:
        return {};
    }
}

bool parseCanonicalInt64(QByteArrayView text, qint64 *value)
{
    if (text.isEmpty() || text.size() > 20)
        return false;
    bool ok = false;
    const qint64 parsed = text.toLongLong(&ok, 10);
    if (!ok || QByteArray::number(parsed) != text)
        return false;
    *value = parsed;
    return true;
}

int parseInt32(const QByteArray &text)
{
    const char *p = text.constData();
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
    QByteArray out;
    for (const Value &value : values) {
        std::visit(
            [&out](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, Undefined>)
                    out.append(UndefinedElement);
                else if constexpr (std::is_same_v<T, int>)
                    appendInteger(out, v);
                else if constexpr (std::is_same_v<T, long double>)
                    appendDecimal(out, v);
                else
                    appendElement(out, TypeString, v.constData(), v.size());
            },
            value.FValue);
        if (out.size() > MaxListLength)
            throw EDravexUserError(maxLengthMessage());
    }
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
    return parseInt32(GetPiece(index));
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

void TCacheList::SetPieceText(int index, const QByteArray &text)
{
    SetPiece(index, encodeText(text));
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
    qint64 integer = 0;
    if (parseCanonicalInt64(text, &integer))
        return EncodeInt(integer);

    // Numbers are decided with "." only, as they travel: a user's "1,5" stays the text it is.
    // A text that is no number would be read as 0, whose rendering "0" is already an integer:
    // such texts are strings.
    long double number = 0;
    if (!parseFloat(text, '.', &number))
        return EncodeString(text);
    qint64 mantissa = 0;
    const int precision = int(std::min<qsizetype>(text.size() - 1, INT_MAX));
    if (number < 1e12L && formatFloatGeneral(number, precision, '.') == text
        && decimalMantissa(number, &mantissa)) {
        // Only when the server will see exactly this text again: more than eight places, tiny
        // values and exponent forms would come back changed, so they stay strings.
        QByteArray element;
        appendScaledDecimal(element, mantissa);
        if (decodeElement(element.constData(), element.size()) == text)
            return element;
    }
    return EncodeString(text);
}
