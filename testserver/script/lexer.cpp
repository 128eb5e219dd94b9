#include "testserver/script/lexer.h"

#include <cstring>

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

bool Scanner::readString(QByteArray *value)
{
    if (peek() != '"')
        return false;
    ++FPos;
    value->clear();
    // Taken in runs up to the next quote, into a value made once at its full size: a literal
    // may carry many kilobytes (BLOB blocks).
    const char *data = FText.constData();
    const qsizetype size = FText.size();
    qsizetype end = size;
    qsizetype doubled = 0;
    for (qsizetype from = FPos; from < size;) {
        const auto *quote = static_cast<const char *>(std::memchr(data + from, '"', size_t(size - from)));
        if (!quote)
            break;
        const qsizetype at = quote - data;
        if (at + 1 < size && data[at + 1] == '"') {
            ++doubled;
            from = at + 2;
            continue;
        }
        end = at;
        break;
    }
    value->reserve(end - FPos - doubled);
    while (FPos < size) {
        const auto *quote = static_cast<const char *>(std::memchr(data + FPos, '"', size_t(size - FPos)));
        if (!quote) {
            value->append(data + FPos, size - FPos);
            FPos = int(size);
            break;
        }
        const auto at = int(quote - data);
        value->append(data + FPos, at - FPos);
        FPos = at + 1;
        if (peek() == '"') {
            value->append('"');
            ++FPos;
            continue;
        }
        return true;
    }
    return false;
}

QByteArray Scanner::readBalancedArgument()
{
    const int start = FPos;
    int depth = 0;
    while (!atEnd()) {
        const char c = peek();
        if (c == '"') {
            QByteArray ignored;
            if (!readString(&ignored))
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
