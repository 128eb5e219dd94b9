#include "testserver/script/mlist.h"

#include <algorithm>
#include <cstring>

namespace ts {

namespace {

// Little-endian bytes of an integer with the high-order 00 (v >= 0) or FF (v < 0) bytes left off,
// written to out (room for 8); answers how many.
int integerBytes(qint64 v, char *out)
{
    int n = 0;
    if (v >= 0) {
        quint64 u = quint64(v);
        while (u != 0) {
            out[n++] = char(u & 0xFF);
            u >>= 8;
        }
    } else {
        quint64 w = quint64(-(v + 1)); // -v - 1 without overflow for the minimum
        while (w != 0) {
            out[n++] = char(0xFF - (w & 0xFF));
            w >>= 8;
        }
    }
    return n;
}

// Size of an element's header for size bytes of data after the type byte, the type byte
// included: one length byte up to 254 in all, then 0 and two length bytes, then 0, 0, 0 and four.
qsizetype headerSize(qsizetype size)
{
    const qsizetype n = size + 1; // type byte and data
    return n + 1 <= 255 ? 2 : n <= 0xFFFF ? 4 : 8;
}

// Writes the header and the type byte at out; answers the bytes written.
qsizetype writeHeader(char *out, char type, qsizetype size)
{
    const qsizetype n = size + 1;
    if (n + 1 <= 255) {
        out[0] = char(n + 1);
        out[1] = type;
        return 2;
    }
    if (n <= 0xFFFF) {
        out[0] = '\0';
        out[1] = char(n & 0xFF);
        out[2] = char((n >> 8) & 0xFF);
        out[3] = type;
        return 4;
    }
    out[0] = out[1] = out[2] = '\0';
    for (int i = 0; i < 4; ++i)
        out[3 + i] = char((quint64(n) >> (8 * i)) & 0xFF);
    out[7] = type;
    return 8;
}

// A number's whole element (header, type and data: at most 2 + 9 bytes) written at out; answers
// its size.
int writeNumber(const MNumber &n, char *out)
{
    // Most numbers are integers held without a power of ten: nothing to scale or range-check.
    if (n.exponent() == 0 || n.fitsInt64()) {
        const qint64 v = n.exponent() == 0 ? n.mantissa() : n.toInt64();
        const int size = integerBytes(v, out + 2);
        writeHeader(out, v >= 0 ? '\4' : '\5', size);
        return 2 + size;
    }
    const int e = n.exponent();
    out[2] = char(e < 0 ? 256 + e : e);
    const int size = 1 + integerBytes(n.mantissa(), out + 3);
    writeHeader(out, n.isNegative() ? '\7' : '\6', size);
    return 2 + size;
}

constexpr int MaxNumberElement = 11;

// The string form a value is encoded by, when it is not a number: a string's own bytes without a
// copy; an object's text is made into scratch.
const QByteArray &elementBytes(const Value &value, QByteArray &scratch)
{
    if (value.isString())
        return value.stringBytes();
    scratch = value.toBytes();
    return scratch;
}

// The bytes one element takes.
qsizetype elementSize(const Value &value)
{
    switch (value.kind()) {
    case Value::Kind::Absent:
        return 1;
    case Value::Kind::Number: {
        char bytes[MaxNumberElement];
        return writeNumber(value.toNumber(), bytes);
    }
    case Value::Kind::String:
    case Value::Kind::Object:
        break;
    }
    QByteArray scratch;
    const qsizetype size = elementBytes(value, scratch).size();
    return headerSize(size) + size;
}

// One element written at out, which has room for elementSize(value) bytes; answers its size.
qsizetype writeElement(char *out, const Value &value)
{
    switch (value.kind()) {
    case Value::Kind::Absent:
        out[0] = '\1';
        return 1;
    case Value::Kind::Number:
        return writeNumber(value.toNumber(), out);
    case Value::Kind::String:
    case Value::Kind::Object:
        break;
    }
    QByteArray scratch;
    const QByteArray &bytes = elementBytes(value, scratch);
    const qsizetype header = writeHeader(out, '\1', bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(out + header, bytes.constData(), size_t(bytes.size()));
    return header + bytes.size();
}

[[noreturn]] void badList() { throw MError(merr::List); }

// Integer from little-endian bytes; missing high-order bytes are 00 for type 4, FF for type 5.
quint64 readBits(const char *p, qsizetype n, bool negative)
{
    if (n > 8)
        badList();
    quint64 v = negative ? ~quint64(0) : 0;
    for (qsizetype i = 0; i < n; ++i) {
        v &= ~(quint64(0xFF) << (8 * i));
        v |= quint64(uchar(p[i])) << (8 * i);
    }
    return v;
}

} // namespace

QByteArray listEncodeElement(const Value &value)
{
    QByteArray out(elementSize(value), Qt::Uninitialized);
    writeElement(out.data(), value);
    return out;
}

QByteArray listBuild(const std::vector<Value> &values)
{
    // Measured first and made once at its exact size: a list may carry many kilobytes (BLOB
    // blocks read several at a time), and one past the longest string fails before any of it
    // is made.
    qsizetype size = 0;
    for (const Value &v : values)
        size += elementSize(v);
    checkStringLength(size);
    // With room in front for the header of the message that may carry it to the client: the
    // header then goes there instead of the list being copied behind it.
    constexpr qsizetype HeaderRoom = 32;
    QByteArray out(HeaderRoom + size, Qt::Uninitialized);
    char *at = out.data() + HeaderRoom;
    for (const Value &v : values)
        at += writeElement(at, v);
    // Dropping bytes in front moves none: the room stays there.
    out.remove(0, HeaderRoom);
    return out;
}

void ListReader::header(qsizetype *dataStart, qsizetype *dataSize, qsizetype *elementEnd) const
{
    const qsizetype n = FList.size();
    const uchar *p = reinterpret_cast<const uchar *>(FList.constData());
    const uchar h = p[FPos];
    if (h == 1) {
        *dataStart = FPos + 1;
        *dataSize = -1;
        *elementEnd = FPos + 1;
        return;
    }
    qsizetype start, total;
    if (h != 0) {
        start = FPos + 1;
        total = h - 1;
    } else {
        if (FPos + 3 > n)
            badList();
        const qsizetype n16 = p[FPos + 1] | (qsizetype(p[FPos + 2]) << 8);
        if (n16 != 0) {
            start = FPos + 3;
            total = n16;
        } else {
            if (FPos + 7 > n)
                badList();
            quint64 n32 = 0;
            for (int i = 0; i < 4; ++i)
                n32 |= quint64(p[FPos + 3 + i]) << (8 * i);
            start = FPos + 7;
            total = qsizetype(n32);
        }
    }
    if (total < 1 || start + total > n)
        badList();
    *dataStart = start + 1; // after the type byte
    *dataSize = total - 1;
    *elementEnd = start + total;
}

QByteArray ListReader::skip()
{
    if (atEnd())
        badList();
    qsizetype start, size, end;
    header(&start, &size, &end);
    const QByteArray element = FList.mid(FPos, end - FPos);
    FPos = end;
    return element;
}

Value ListReader::next()
{
    if (atEnd())
        badList();
    qsizetype start, size, end;
    header(&start, &size, &end);
    const qsizetype typePos = start - 1;
    FPos = end;
    if (size < 0)
        return Value::absent();
    const char *data = FList.constData() + start;
    switch (uchar(FList.at(typePos))) {
    case 1:
        // A long last element (a request's command text, many kilobytes of BLOB blocks) shares
        // the list's bytes: it ends where the list ends, at the list's own NUL. Only when it is
        // most of the list: whoever keeps the element (a variable, a global) would otherwise keep
        // the whole list alive after the list itself is gone, and nothing counts the list as a
        // holder that accounts for the rest (as the pieces of a literal buffer do).
        if (size >= SharedElementBytes && end == FList.size() && FList.data_ptr().d && data[size] == '\0'
            && accountsFor(size, FList.capacity())) {
            QByteArray::DataPointer piece = FList.data_ptr();
            piece.ptr += start;
            piece.size = size;
            return Value(QByteArray(std::move(piece)));
        }
        return Value(QByteArray(data, size));
    case 2: { // 16-bit characters; this server's strings are 8-bit
        if (size % 2 != 0)
            badList();
        QByteArray out;
        out.reserve(size / 2);
        for (qsizetype i = 0; i < size; i += 2) {
            const int c = uchar(data[i]) | (uchar(data[i + 1]) << 8);
            out += char(c <= 0xFF ? c : '?');
        }
        return Value(std::move(out));
    }
    case 4:
        if (size == 8 && (uchar(data[7]) & 0x80))
            return Value(MNumber::fromUInt64(readBits(data, size, false)));
        return Value(MNumber::fromInt(qint64(readBits(data, size, false))));
    case 5:
        if (size == 8 && !(uchar(data[7]) & 0x80))
            badList();
        return Value(MNumber::fromInt(qint64(readBits(data, size, true))));
    case 6:
    case 7: {
        if (size < 1)
            badList();
        const int s = uchar(data[0]);
        const int exponent = s < 128 ? s : s - 256;
        const bool negative = uchar(FList.at(typePos)) == 7;
        const quint64 bits = readBits(data + 1, size - 1, negative);
        if (!negative && (bits >> 63))
            return Value(MNumber::fromUInt64(bits) * MNumber::fromParts(1, exponent));
        return Value(MNumber::fromParts(qint64(bits), exponent));
    }
    case 8:
    case 9: { // IEEE double
        if (size != 8)
            badList();
        double d;
        std::memcpy(&d, data, 8);
        return Value(MNumber::fromLongDouble(d));
    }
    default:
        badList();
    }
}

std::vector<Value> listElements(const QByteArray &list)
{
    std::vector<Value> out;
    ListReader reader(list);
    while (!reader.atEnd())
        out.push_back(reader.next());
    return out;
}

bool listIsValid(const QByteArray &list)
{
    try {
        ListReader reader(list);
        while (!reader.atEnd())
            reader.next();
        return true;
    } catch (const MError &) {
        return false;
    }
}

} // namespace ts
