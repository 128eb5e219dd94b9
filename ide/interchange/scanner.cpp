#include "ide/interchange/scanner.h"

#include "core/servertext.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <climits>

namespace {

constexpr uchar TAB = 9;
constexpr uchar LF = 10;
constexpr uchar CR = 13;
constexpr uchar Space = 32;

// States of NextToken's machine. The numbers are the ones the token rules are written in, so a
// rule and its code are easy to hold side by side.
enum State {
    sStart = 0,
    sIdentifier = 1,
    sIdentifierDone = 2,
    sInteger = 3,
    sIntegerDone = 4,
    sFraction = 5,
    sFloatDone = 6,
    sSingleQuoted = 7,
    sStringDone = 8,
    sDoubleQuoted = 9,
    sSpecialDone = 10,
    sLineComment = 11,
    sCommentDone = 12,
    sAfterZero = 13,
    sHexDigits = 14,
    sHexDone = 15,
    sAfterDollar = 16,
    sBlockComment = 18,
    sOtherDone = 98,
    sEndDone = 99,
};

bool isBlank(uchar c) { return c == TAB || c == LF || c == CR || c == Space; }
bool isDigit(uchar c) { return c >= '0' && c <= '9'; }
bool isHexDigit(uchar c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isAsciiLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Upper case of 8-bit text: ASCII and the Latin-1 letters, one character for one, so that texts
// of equal length stay comparable character by character.
char16_t upperLatin1Char(char16_t u)
{
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
        return char16_t(u - 0x20);
    return u;
}

QString upperLatin1(const QString &text)
{
    QString result = text;
    for (QChar &ch : result)
        ch = QChar(upperLatin1Char(ch.unicode()));
    return result;
}

// Lines and columns stop counting rather than overflow on absurdly long input.
void bump(int &counter)
{
    if (counter < INT_MAX)
        ++counter;
}

TTokenKind kindOfFinalState(int state)
{
    switch (state) {
    case sIdentifierDone: return tkIdentifier;
    case sIntegerDone: return tkInteger;
    case sFloatDone: return tkFloat;
    case sStringDone: return tkString;
    case sSpecialDone: return tkSpecialChar;
    case sCommentDone: return tkComment;
    case sHexDone: return tkHexNumber;
    case sOtherDone: return tkOther;
    default: return tkEnd;
    }
}

// One-character texts (special characters, most tkOther tokens) are shared rather than built
// for every token: a class file is mostly punctuation.
const QString &oneCharText(uchar c)
{
    static const std::array<QString, 256> texts = [] {
        std::array<QString, 256> all;
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = QString(QChar(char16_t(i)));
        return all;
    }();
    return texts[c];
}

bool isFinalState(int state)
{
    switch (state) {
    case sIdentifierDone:
    case sIntegerDone:
    case sFloatDone:
    case sStringDone:
    case sSpecialDone:
    case sCommentDone:
    case sHexDone:
    case sOtherDone:
    case sEndDone:
        return true;
    default:
        return false;
    }
}

} // namespace

TScanner::TScanner()
{
    SetAdditionalChars(QString());
    FCommentLine = QStringLiteral("//");
    FCommentBegin = QStringLiteral("{");
    FCommentEnd = QStringLiteral("}");
}

TScanner::~TScanner() = default;

// ---- Settings --------------------------------------------------------------------------------

TScanner::CharSet TScanner::charSetOf(const QString &chars)
{
    CharSet set;
    for (const QChar ch : chars) {
        if (ch.unicode() <= 0xFF)
            set.set(ch.unicode());
    }
    return set;
}

QString TScanner::charsOf(const CharSet &set)
{
    QString result;
    for (int c = 0; c < 256; ++c) {
        if (set[size_t(c)])
            result.append(QChar(char16_t(c)));
    }
    return result;
}

QString TScanner::GetAdditionalChars() const
{
    QString result;
    for (int c = 0; c < 256; ++c) {
        if (FIdentifierChars[size_t(c)] && !isAsciiLetter(c))
            result.append(QChar(char16_t(c)));
    }
    return result;
}

void TScanner::SetAdditionalChars(const QString &Value)
{
    FIdentifierChars = charSetOf(Value);
    for (int c = 'A'; c <= 'Z'; ++c) {
        FIdentifierChars.set(size_t(c));
        FIdentifierChars.set(size_t(c + ('a' - 'A')));
    }
}

QString TScanner::GetSpecialChars() const { return charsOf(FSpecialChars); }

void TScanner::SetSpecialChars(const QString &Value) { FSpecialChars = charSetOf(Value); }

QByteArray TScanner::leadBytes() const { return toServer(charsOf(FLeadBytes)); }

void TScanner::setLeadBytes(const QByteArray &Value) { FLeadBytes = charSetOf(fromServer(Value)); }

void TScanner::SetKeywords(const QStringList &Value)
{
    FKeywords = Value;
    std::sort(FKeywords.begin(), FKeywords.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    FKeywords.erase(std::unique(FKeywords.begin(), FKeywords.end()), FKeywords.end());
    rebuildKeywordKeys();
}

void TScanner::SetKeywordsCaseSensitive(bool Value)
{
    FKeywordsCaseSensitive = Value;
    rebuildKeywordKeys();
}

QString TScanner::keywordKey(const QString &word) const
{
    return FKeywordsCaseSensitive ? word : upperLatin1(word);
}

void TScanner::rebuildKeywordKeys()
{
    FKeywordKeys.clear();
    for (const QString &keyword : std::as_const(FKeywords))
        FKeywordKeys.insert(keywordKey(keyword));
}

bool TScanner::SameKeyword(const QString &A, const QString &B) const { return keywordKey(A) == keywordKey(B); }

// A hash of the keys finds exactly the words a search of the list by SameKeyword would find.
bool TScanner::IsKeyword(const QString &Word) const { return FKeywordKeys.contains(keywordKey(Word)); }

// ---- Tokens ----------------------------------------------------------------------------------

TToken *TScanner::GetToken(int Index)
{
    return Index >= 0 && Index < TokenCount() ? &FTokens[size_t(Index)] : nullptr;
}

const TToken *TScanner::GetToken(int Index) const
{
    return Index >= 0 && Index < TokenCount() ? &FTokens[size_t(Index)] : nullptr;
}

void TScanner::ClearTokens() { FTokens.clear(); }

void TScanner::Tokenize(const QByteArray &Source)
{
    FSource = Source;
    FPos = 0;
    ClearTokens();
    FLine = 1;
    FColumn = 1;
    FInBlockComment = false;
    ReadTokens();
}

void TScanner::Tokenize(QIODevice *Stream)
{
    QByteArray bytes;
    if (Stream) {
        if (!Stream->isSequential())
            Stream->seek(0);
        bytes = Stream->readAll();
    }
    Tokenize(bytes);
}

// ---- Character access ------------------------------------------------------------------------

// The next N bytes, cut at a zero byte; empty when fewer than N are left. A zero byte therefore
// never matches a marker.
QByteArray TScanner::PeekChars(int N) const
{
    if (N <= 0 || FSource.size() - FPos < N)
        return QByteArray();
    QByteArray bytes = FSource.mid(FPos, N);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return bytes;
}

// The end of the input and a zero byte both look like a line end, so every state that waits
// for a line end also stops there.
uchar TScanner::PeekChar() const
{
    if (FPos < FSource.size() && FSource.at(FPos) != '\0')
        return uchar(FSource.at(FPos));
    return LF;
}

uchar TScanner::ReadChar()
{
    if (FPos >= FSource.size()) {
        FAtEnd = true;
        return 0;
    }
    uchar c = uchar(FSource.at(FPos++));
    if (c == CR && FPos < FSource.size() && FSource.at(FPos) == char(LF)) {
        ++FPos;
        c = LF;
    }
    if (c == CR || c == LF) {
        bump(FLine);
        FColumn = 1;
    } else {
        bump(FColumn);
    }
    return c;
}

// Nothing is appended at the end of the input: there is no byte to take.
void TScanner::TakeChar()
{
    if (FPos >= FSource.size()) {
        ReadChar();
        return;
    }
    const uchar c = ReadChar();
    FTokenText.append(char(c));
    if (FLeadBytes[c] && FPos < FSource.size())
        FTokenText.append(char(ReadChar()));
}

// Skips N bytes (a marker's length). Counting bytes rather than reads matters for a marker with
// CR LF in it: one read consumes both.
void TScanner::SkipChars(int N)
{
    const qsizetype target = FPos + qMax(N, 0);
    while (FPos < target && !FAtEnd)
        ReadChar();
}

// Same result as comparing PeekChars(marker length) with the marker by SameKeyword, without
// building texts for every character that could begin a token.
bool TScanner::markerFollows(const QString &marker) const
{
    if (FSource.size() - FPos < marker.size())
        return false;
    for (qsizetype i = 0; i < marker.size(); ++i) {
        const uchar byte = uchar(FSource.at(FPos + i));
        char16_t want = marker.at(i).unicode();
        if (byte == 0 || want > 0xFF)
            return false;
        char16_t have = byte;
        if (!FKeywordsCaseSensitive) {
            have = upperLatin1Char(have);
            want = upperLatin1Char(want);
        }
        if (have != want)
            return false;
    }
    return true;
}

void TScanner::recordStart()
{
    FTokenPosition = FPos;
    FTokenLine = FLine;
    FTokenColumn = FColumn;
}

// Comment lines lose the spaces (only the space character) around them. In block comments the
// start column moves past the leading ones; a line comment's column stays at its marker's end.
void TScanner::trimComment(bool adjustColumn)
{
    qsizetype first = 0;
    while (first < FTokenText.size() && FTokenText.at(first) == ' ')
        ++first;
    qsizetype last = FTokenText.size();
    while (last > first && FTokenText.at(last - 1) == ' ')
        --last;
    FTokenText = FTokenText.mid(first, last - first);
    if (adjustColumn) {
        for (qsizetype i = 0; i < first; ++i)
            bump(FTokenColumn);
    }
}

// ---- The machine -----------------------------------------------------------------------------

TTokenKind TScanner::NextToken()
{
    FTokenText.truncate(0); // keeps the buffer for the next token
    if (FInBlockComment) {
        FState = sBlockComment;
        recordStart();
    } else {
        FState = sStart;
    }
    // At the end of the input there is only the end token, also inside an open block comment:
    // no line is left there to report.
    if (FAtEnd || FPos >= FSource.size()) {
        FAtEnd = true;
        recordStart();
        FState = sEndDone;
        return tkEnd;
    }

    while (!isFinalState(FState)) {
        const uchar c = PeekChar();
        switch (FState) {
        case sStart:
            if (FAtEnd || FPos >= FSource.size()) {
                FAtEnd = true;
                recordStart();
                FState = sEndDone;
            } else if (isIdentifierChar(c)) {
                recordStart();
                TakeChar();
                FState = sIdentifier;
            } else if (c == '"') {
                recordStart();
                ReadChar();
                FState = sDoubleQuoted;
            } else if (c == '$') {
                recordStart();
                TakeChar();
                FState = sAfterDollar;
            } else if (c == '\'') {
                recordStart();
                ReadChar();
                FState = sSingleQuoted;
            } else if (c == '0') {
                recordStart();
                TakeChar();
                FState = sAfterZero;
            } else if (isDigit(c)) {
                recordStart();
                TakeChar();
                FState = sInteger;
            } else if (isBlank(c)) {
                ReadChar();
            } else if (!FCommentLine.isEmpty() && markerFollows(FCommentLine)) {
                SkipChars(int(FCommentLine.size()));
                recordStart();
                FState = sLineComment;
            } else if (!FCommentBegin.isEmpty() && markerFollows(FCommentBegin)) {
                SkipChars(int(FCommentBegin.size()));
                recordStart();
                FState = sBlockComment;
            } else if (FSpecialChars[c]) {
                recordStart();
                TakeChar();
                FState = sSpecialDone;
            } else {
                recordStart();
                TakeChar();
                FState = sOtherDone;
            }
            break;

        case sIdentifier:
            // The end check matters when a line end is an identifier character: the end of the
            // input peeks as one and would otherwise be taken for ever.
            if (FPos < FSource.size() && (isIdentifierChar(c) || (FAllowFigures && isDigit(c))))
                TakeChar();
            else
                FState = sIdentifierDone;
            break;

        case sInteger:
            if (c == ',' || c == '.') {
                const QByteArray next = PeekChars(2);
                if (next.size() == 2 && isDigit(uchar(next.at(1)))) {
                    TakeChar();
                    FState = sFraction;
                } else {
                    FState = sIntegerDone;
                }
            } else if (isDigit(c)) {
                TakeChar();
            } else {
                FState = sIntegerDone;
            }
            break;

        case sFraction:
            if (isDigit(c))
                TakeChar();
            else
                FState = sFloatDone;
            break;

        case sSingleQuoted:
        case sDoubleQuoted: {
            const uchar quote = FState == sSingleQuoted ? '\'' : '"';
            if (c == LF || c == CR) {
                FState = sOtherDone; // unterminated: the text so far; the line end stays
            } else if (c == quote) {
                ReadChar();
                FState = sStringDone;
            } else {
                TakeChar();
            }
            break;
        }

        case sLineComment:
            if (c == CR || c == LF) {
                ReadChar();
                FState = sCommentDone;
                trimComment(false);
            } else {
                TakeChar();
            }
            break;

        case sAfterZero:
            if (c == ',' || c == '.') {
                TakeChar();
                FState = sFraction;
            } else if (isDigit(c)) {
                TakeChar();
                FState = sInteger;
            } else if (c == 'X' || c == 'x') {
                TakeChar();
                FTokenText.truncate(0);
                FState = sHexDigits;
            } else {
                FState = sIntegerDone;
            }
            break;

        case sHexDigits:
            if (isHexDigit(c))
                TakeChar();
            else
                FState = sHexDone;
            break;

        case sAfterDollar:
            if (FSpecialChars['$']) {
                FState = sSpecialDone;
            } else if (isHexDigit(c)) {
                FTokenText.truncate(0);
                TakeChar();
                FState = sHexDigits;
            } else {
                TakeChar();
                FState = sOtherDone;
            }
            break;

        case sBlockComment:
            FInBlockComment = true;
            if (c == CR || c == LF) {
                ReadChar();
                FState = sCommentDone;
                trimComment(true);
            } else if (!FCommentEnd.isEmpty() && markerFollows(FCommentEnd)) {
                SkipChars(int(FCommentEnd.size()));
                FState = sCommentDone;
                FInBlockComment = false;
                trimComment(true);
            } else {
                TakeChar();
            }
            break;

        default:
            // Not reachable: every state above moves on or ends. Ending here keeps a slip from
            // ever turning into an endless loop.
            FState = sOtherDone;
            break;
        }
    }
    return kindOfFinalState(FState);
}

void TScanner::ReadTokens()
{
    FAtEnd = false;
    // Class files run to about one token in six bytes; a guess saves most regrowing.
    FTokens.reserve(FTokens.size() + size_t(qMin<qsizetype>(FSource.size() / 6, 1 << 16)) + 1);
    TToken scratch;
    for (;;) {
        const TTokenKind kind = NextToken();
        scratch.Kind = kind;
        scratch.Text = FTokenText.size() == 1 ? oneCharText(uchar(FTokenText.at(0))) : fromServer(FTokenText);
        scratch.Position = FTokenPosition;
        scratch.Line = FTokenLine;
        scratch.Column = FTokenColumn;
        scratch.Data = 0;
        if (scratch.Kind == tkIdentifier && IsKeyword(scratch.Text))
            scratch.Kind = tkKeyword;
        if (scratch.Kind == tkIdentifier && !FAllowIdentifier)
            scratch.Kind = tkOther;

        bool addToList = true;
        bool stop = false;
        if (OnTokenRead)
            OnTokenRead(this, scratch, addToList, stop);
        if (addToList)
            FTokens.push_back(scratch);
        // The scanner's own kind decides the end, so a handler that retypes the end token
        // cannot keep the loop running.
        if (kind == tkEnd || stop)
            break;
    }
}
