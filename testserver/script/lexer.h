#pragma once
// Character-level scanning of ObjectScript text. M's grammar is context-sensitive (a single
// blank ends a command word, two blanks mark an argumentless command, "." may start a number,
// a by-reference argument or a dot block), so the parser pulls lexemes from this scanner one at
// a time instead of reading a token stream prepared in advance.

#include <QByteArray>

#include <array>
#include <cstddef>

namespace ts {

// A word of the language (command, $ function, special variable) with its abbreviation and
// what it stands for.
template <class Id>
struct Keyword {
    const char *full;
    const char *abbrev;
    Id id;
};

// The entry whose full or abbreviated form is upper (already upper case), or null.
template <class Id, std::size_t N>
const Keyword<Id> *findKeyword(const Keyword<Id> (&table)[N], const QByteArray &upper)
{
    // Every command word and $ name a parse meets is looked up: only words with the same first
    // letter are compared in full.
    if (upper.isEmpty()) {
        for (const Keyword<Id> &k : table) {
            if (!*k.full || !*k.abbrev)
                return &k;
        }
        return nullptr;
    }
    const char first = upper.front();
    for (const Keyword<Id> &k : table) {
        if ((k.full[0] == first && upper == k.full) || (k.abbrev[0] == first && upper == k.abbrev))
            return &k;
    }
    return nullptr;
}

class Scanner {
public:
    explicit Scanner(const QByteArray &text, int pos = 0) : FText(text), FPos(pos) {}
    // A look-ahead over the same text: literals it passes are found again without a second scan.
    // It cuts literals from a shared buffer of its own: room this scanner hands out later must
    // not be room the probe already handed out.
    Scanner probe() const
    {
        Scanner p = *this;
        p.FShared = QByteArray();
        p.FSharedUsed = 0;
        return p;
    }
    // Takes over what a probe learnt about the literals it passed.
    void learnFrom(const Scanner &probe)
    {
        FKnown = probe.FKnown;
        FKnownNext = probe.FKnownNext;
    }

    int pos() const { return FPos; }
    void setPos(int pos) { FPos = pos; }
    const QByteArray &text() const { return FText; }
    bool atEnd() const { return FPos >= FText.size(); }
    char peek(int ahead = 0) const
    {
        const int at = FPos + ahead;
        return at < FText.size() ? FText.at(at) : '\0';
    }
    char get() { return atEnd() ? '\0' : FText.at(FPos++); }
    bool accept(char c)
    {
        if (peek() != c)
            return false;
        ++FPos;
        return true;
    }
    bool accept(const char *word);          // exact bytes
    bool acceptNoCase(const char *word);    // letters compared without case

    // Blanks (space or tab) at the cursor; returns how many were skipped.
    int skipBlanks();
    // The rest of the text from the cursor.
    QByteArray rest() const { return FText.mid(FPos); }
    // The letters at the cursor, upper-cased; the cursor does not move.
    QByteArray upperWordAhead() const
    {
        QByteArray w;
        for (int i = 0; isAlpha(peek(i)); ++i)
            w.append(peek(i));
        return w.toUpper();
    }

    // A name: "%" or a letter first, then letters and digits. Empty when none is at the cursor.
    QByteArray readName();
    // A class or package name: letters, digits, "%" and ".". Used inside ##class( ).
    QByteArray readDottedName();
    // Digits only (labels may be all digits).
    QByteArray readDigits();
    // A numeric literal: digits with an optional fraction and an optional exponent ("E"
    // followed by digits, optionally signed). Empty when none is at the cursor.
    QByteArray readNumber();
    // A string literal at the cursor (which must be a double quote); doubled quotes stand for
    // one. Returns false when the literal is not closed.
    bool readString(QByteArray *value);
    // The same literal passed over without taking its value.
    bool skipString();
    // Raw text of a balanced argument (for macro arguments): stops at "," or ")" at depth 0,
    // skipping over strings and nested parentheses.
    QByteArray readBalancedArgument();

private:
    // The position of the quote that closes a literal whose body starts at from, and how many
    // doubled quotes the body holds; -1 when it is not closed. remember: the literal is passed
    // over now and read later, so its end is kept for then.
    qsizetype stringEnd(qsizetype from, qsizetype *doubled, bool remember) const;

    // The last literals passed over: a command may carry many kilobytes of literal data (BLOB
    // blocks), and look-aheads pass over a literal before it is read.
    struct KnownLiteral {
        qsizetype from = -1;
        qsizetype closing = -1;
        qsizetype doubled = 0;
    };
    static constexpr int KnownLiterals = 4;
    mutable std::array<KnownLiteral, KnownLiterals> FKnown;
    mutable int FKnownNext = 0;

    // Long literals (a command may carry a dozen BLOB blocks) are not given memory of their own
    // each: they are cut from one buffer that the scanner fills literal after literal, and share
    // it. Each is followed by a NUL in the buffer, as a string of its own would be.
    static constexpr qsizetype SharedLiteralBytes = 512;
    static constexpr qsizetype SharedBufferBytes = 64 * 1024;
    // Room for bytes + 1 in the shared buffer (a new one, for textLeft bytes of source at most,
    // when the old one is full); the start of that room. Null when the literal is too long to
    // share a buffer.
    char *sharedRoom(qsizetype bytes, qsizetype textLeft);
    // Room below which a new shared buffer is taken for a literal read in one pass, when the rest
    // of the source is longer than that.
    static constexpr qsizetype SharedRoomWanted = 8 * 1024;

    // Whether the literal whose body starts at from was passed over already (its end is known).
    bool isKnown(qsizetype from) const;
    // The literal at the cursor read in one pass, its end found as it is copied. Unsure (with
    // nothing consumed) when a long one does not fit the room it was given: it is then measured
    // before it is copied.
    enum class Read { Closed, Unclosed, Unsure };
    Read readInOnePass(QByteArray *value);
    QByteArray FShared;
    qsizetype FSharedUsed = 0;

public:
    static bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (uchar(c) >= 0x80); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isBlank(char c) { return c == ' ' || c == '\t'; }
    static bool isNameStart(char c) { return isAlpha(c) || c == '%'; }

private:
    QByteArray FText;
    int FPos = 0;
};

} // namespace ts
