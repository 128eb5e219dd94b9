#include "testserver/script/lexer.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ts {

bool Scanner::accept(const char *word)
{
    const int n = int(std::strlen(word));
    if (FPos + n > FText.size() || std::memcmp(FText.constData() + FPos, word, size_t(n)) != 0)
        return false;
    FPos += n;
    return true;
}

bool Scanner::acceptNoCase(const char *word)
{
    const int n = int(std::strlen(word));
    if (FPos + n > FText.size())
        return false;
    for (int i = 0; i < n; ++i) {
        char a = FText.at(FPos + i);
        char b = word[i];
        if (a >= 'a' && a <= 'z')
            a = char(a - 32);
        if (b >= 'a' && b <= 'z')
            b = char(b - 32);
        if (a != b)
            return false;
    }
    FPos += n;
    return true;
}

int Scanner::skipBlanks()
{
    int n = 0;
    while (isBlank(peek())) {
        ++FPos;
        ++n;
    }
    return n;
}

QByteArray Scanner::readName()
{
    if (!isNameStart(peek()))
        return {};
    const int start = FPos++;
    while (isAlpha(peek()) || isDigit(peek()))
        ++FPos;
    return FText.mid(start, FPos - start);
}

QByteArray Scanner::readDottedName()
{
    const int start = FPos;
    while (isAlpha(peek()) || isDigit(peek()) || peek() == '%' || peek() == '.' || peek() == '_')
        ++FPos;
    return FText.mid(start, FPos - start);
}

QByteArray Scanner::readDigits()
{
    const int start = FPos;
    while (isDigit(peek()))
        ++FPos;
    return FText.mid(start, FPos - start);
}

QByteArray Scanner::readNumber()
{
    const int start = FPos;
    while (isDigit(peek()))
        ++FPos;
    if (peek() == '.' && isDigit(peek(1))) {
        ++FPos;
        while (isDigit(peek()))
            ++FPos;
    } else if (FPos > start && peek() == '.' && !isAlpha(peek(1)) && peek(1) != '.') {
        // "1." is a number too; "1.x" would be a member access on a literal, which M has not.
        ++FPos;
    }
    if (FPos == start)
        return {};
    if ((peek() == 'E' || peek() == 'e')) {
        int ahead = 1;
        if (peek(1) == '-' || peek(1) == '+')
            ahead = 2;
        if (isDigit(peek(ahead))) {
            FPos += ahead;
            while (isDigit(peek()))
                ++FPos;
        }
    }
    return FText.mid(start, FPos - start);
}

namespace {

// The first double quote in data[from, size), or size when there is none. A literal may carry
// many kilobytes with quotes every few dozen bytes (BLOB blocks): sixteen bytes are looked at a
// time where the machine can.
qsizetype nextQuote(const char *data, qsizetype from, qsizetype size)
{
#if defined(__SSE2__)
    const __m128i quotes = _mm_set1_epi8('"');
    for (; size - from >= 16; from += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + from));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, quotes));
        if (mask)
            return from + __builtin_ctz(unsigned(mask));
    }
#endif
    const auto *quote = static_cast<const char *>(std::memchr(data + from, '"', size_t(size - from)));
    return quote ? quote - data : size;
}

} // namespace

qsizetype Scanner::stringEnd(qsizetype from, qsizetype *doubled, bool remember) const
{
    for (const KnownLiteral &k : FKnown) {
        if (k.from == from) {
            if (doubled)
                *doubled = k.doubled;
            return k.closing;
        }
    }
    const char *data = FText.constData();
    const qsizetype size = FText.size();
    const qsizetype start = from;
    qsizetype pairs = 0;
    for (;;) {
        const qsizetype at = nextQuote(data, from, size);
        if (at >= size)
            return -1;
        if (at + 1 < size && data[at + 1] == '"') {
            ++pairs;
            from = at + 2;
            continue;
        }
        if (remember) {
            FKnown[FKnownNext] = {start, at, pairs};
            FKnownNext = (FKnownNext + 1) % KnownLiterals;
        }
        if (doubled)
            *doubled = pairs;
        return at;
    }
}

bool Scanner::skipString()
{
    if (peek() != '"')
        return false;
    const qsizetype closing = stringEnd(FPos + 1, nullptr, true);
    FPos = int(closing < 0 ? FText.size() : closing + 1);
    return closing >= 0;
}

char *Scanner::sharedRoom(qsizetype bytes, qsizetype textLeft)
{
    if (bytes + 1 > SharedBufferBytes)
        return nullptr;
    if (FShared.isNull() || FSharedUsed + bytes + 1 > FShared.size()) {
        // No more than the rest of the text can fill: every literal in it is shorter than its
        // source, its closing quote included.
        FShared = QByteArray(qBound(bytes + 1, textLeft, SharedBufferBytes), Qt::Uninitialized);
        FSharedUsed = 0;
    }
    // Written through the buffer's own pointer: the pieces handed out already share it, and
    // the bytes past them belong to nobody yet.
    char *room = FShared.data_ptr().ptr + FSharedUsed;
    FSharedUsed += bytes + 1;
    return room;
}

namespace {

// Copies a literal's body from data[from] to out, a doubled quote as one, until its closing quote
// (from is left there: true), the end of the source (end) or the room (outEnd) comes first
// (false). Sixteen bytes at a time where the machine can: each load is stored as it is, and at
// its first quote the next load starts past it, one quote kept of a pair. Stores stay within
// [out, outEnd).
bool copyLiteral(const char *data, qsizetype &from, qsizetype end, char *&out, char *outEnd)
{
#if defined(__SSE2__)
    const __m128i quotes = _mm_set1_epi8('"');
    for (;;) {
        // As many loads as both the source and the room have sixteen bytes for, up to a quote.
        qsizetype loads = std::min(end - from, qsizetype(outEnd - out)) / 16;
        if (!loads)
            break;
        const char *src = data + from;
        char *dst = out;
        int mask = 0;
        do {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), chunk);
            mask = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, quotes));
            if (mask)
                break;
            src += 16;
            dst += 16;
        } while (--loads);
        from = src - data;
        out = dst;
        if (!mask)
            continue;
        const int at = __builtin_ctz(unsigned(mask));
        if (from + at + 1 < end && data[from + at + 1] == '"') {
            from += at + 2;
            out += at + 1;
            continue;
        }
        from += at;
        out += at;
        return true;
    }
#endif
    while (from < end) {
        const char c = data[from];
        if (c == '"' && (from + 1 >= end || data[from + 1] != '"'))
            return true;
        if (out == outEnd)
            return false;
        *out++ = c;
        from += c == '"' ? 2 : 1;
    }
    return false;
}

} // namespace

bool Scanner::readString(QByteArray *value)
{
    if (peek() != '"')
        return false;
    value->clear();
    if (!isKnown(FPos + 1)) {
        const Read read = readInOnePass(value);
        if (read != Read::Unsure)
            return read == Read::Closed;
    }
    qsizetype doubled = 0;
    const qsizetype closing = stringEnd(FPos + 1, &doubled, false);
    if (closing < 0) {
        FPos = int(FText.size());
        return false;
    }
    const char *data = FText.constData();
    qsizetype from = FPos + 1;
    FPos = int(closing + 1);
    // Made at exactly its size, or as a piece of the shared buffer: a literal may become a
    // stored value as it is (a BLOB block), and growing room would double what the store holds.
    const qsizetype length = closing - from - doubled;
    char *out = length >= SharedLiteralBytes ? sharedRoom(length, FText.size() - from) : nullptr;
    if (out) {
        out[length] = '\0';
        QByteArray::DataPointer piece = FShared.data_ptr(); // one more holder of the buffer
        piece.ptr = out;
        piece.size = length;
        *value = QByteArray(std::move(piece));
    } else {
        *value = QByteArray(length, Qt::Uninitialized);
        out = value->data();
    }
    if (doubled == 0)
        std::memcpy(out, data + from, size_t(closing - from));
    else
        copyLiteral(data, from, closing + 1, out, out + length);
    return true;
}

bool Scanner::isKnown(qsizetype from) const
{
    return std::any_of(FKnown.begin(), FKnown.end(), [from](const KnownLiteral &k) { return k.from == from; });
}

Scanner::Read Scanner::readInOnePass(QByteArray *value)
{
    const char *data = FText.constData();
    const qsizetype size = FText.size();
    qsizetype from = FPos + 1;
    // Short literals are made at their own size, so their first bytes wait on the stack until
    // the literal is known to be short or long.
    char head[SharedLiteralBytes];
    char *out = head;
    if (copyLiteral(data, from, size, out, head + SharedLiteralBytes)) {
        const qsizetype length = out - head;
        *value = QByteArray(length, Qt::Uninitialized);
        std::memcpy(value->data(), head, size_t(length));
        FPos = int(from + 1);
        return Read::Closed;
    }
    if (from >= size) {
        FPos = int(size);
        return Read::Unclosed;
    }
    // A long one goes on in the shared buffer. It is shorter than the rest of the source (its
    // closing quote included), which a new buffer has room for up to its limit.
    const qsizetype textLeft = size - (FPos + 1);
    if (FShared.isNull() || FShared.size() - FSharedUsed < qMin(textLeft, SharedRoomWanted)) {
        FShared = QByteArray(qMin(textLeft, SharedBufferBytes), Qt::Uninitialized);
        FSharedUsed = 0;
    }
    char *const start = FShared.data_ptr().ptr + FSharedUsed;
    char *const end = FShared.data_ptr().ptr + FShared.size() - 1; // the NUL's place kept
    if (end - start < SharedLiteralBytes)
        return Read::Unsure;
    std::memcpy(start, head, sizeof head);
    out = start + sizeof head;
    if (!copyLiteral(data, from, size, out, end)) {
        if (from < size)
            return Read::Unsure; // longer than the room: measured first after all
        FPos = int(size);
        return Read::Unclosed;
    }
    const qsizetype length = out - start;
    start[length] = '\0';
    FSharedUsed += length + 1;
    QByteArray::DataPointer piece = FShared.data_ptr(); // one more holder of the buffer
    piece.ptr = start;
    piece.size = length;
    *value = QByteArray(std::move(piece));
    FPos = int(from + 1);
    return Read::Closed;
}

QByteArray Scanner::readBalancedArgument()
{
    const int start = FPos;
    int depth = 0;
    while (!atEnd()) {
        const char c = peek();
        if (c == '"') {
            if (!skipString())
                break;
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth == 0)
                break;
            --depth;
        } else if (c == ',' && depth == 0) {
            break;
        }
        ++FPos;
    }
    return FText.mid(start, FPos - start);
}

} // namespace ts
