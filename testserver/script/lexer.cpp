#include "testserver/script/lexer.h"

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

bool Scanner::readString(QByteArray *value)
{
    if (peek() != '"')
        return false;
    value->clear();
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
    if (doubled == 0) {
        std::memcpy(out, data + from, size_t(closing - from));
        return true;
    }
    // Sixteen bytes at a time where the machine can: each load is stored as it is, and at its
    // first quote (the first of a doubled pair, as the closing one lies beyond) the next load
    // starts past the pair, one quote kept. Stores stay within the literal's own room.
    const char *const outEnd = out + length;
#if defined(__SSE2__)
    const __m128i quotes = _mm_set1_epi8('"');
    while (closing - from >= 16 && outEnd - out >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + from));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), chunk);
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, quotes));
        if (!mask) {
            from += 16;
            out += 16;
            continue;
        }
        const int at = __builtin_ctz(unsigned(mask));
        from += at + 2;
        out += at + 1;
    }
#endif
    // The rest run by run.
    while (from < closing) {
        const qsizetype quote = nextQuote(data, from, closing);
        const qsizetype run = quote - from;
        std::memcpy(out, data + from, size_t(run));
        out += run;
        from += run;
        if (quote < closing) {
            *out++ = '"';
            from += 2;
        }
    }
    return true;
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
