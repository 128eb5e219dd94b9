#pragma once
// TScanner: a small configurable tokenizer over 8-bit text. It knows no language of its own: the
// caller says which characters form identifiers, which words are keywords, which characters stand
// alone and how comments are marked. The CDL parser runs two of them, one over whole class files
// and one over type-parameter lists.
//
// The input is bytes (CDL files are 8-bit); token texts are those bytes as Latin-1 text, one
// character per byte, so nothing is lost. CR LF, a lone CR and a lone LF are each one line break,
// so a file scans to the same tokens, lines and columns whichever line ends it was saved with;
// only the byte offsets (Position) differ.
//
// Nothing is raised: an unterminated string or a character that fits no rule becomes a tkOther
// token, an unterminated block comment keeps delivering comment lines up to the end (and leaves
// InBlockComment() set, so that a caller can report it). Every input ends in one tkEnd token
// unless OnTokenRead stops earlier.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <bitset>
#include <functional>
#include <vector>

class QIODevice;
class TScanner;

// The numbers are part of the interface: callers test and store them.
enum TTokenKind {
    tkComment = 0, // one line of a comment, markers removed, spaces trimmed
    tkEnd = 1, // end of input; always the last token
    tkOther = 2, // fits no rule, unterminated string, "$" without hex digit, identifier not allowed
    tkHexNumber = 3, // the digits only, without "0x" or "$"
    tkIdentifier = 4,
    tkInteger = 5,
    tkKeyword = 6,
    tkFloat = 7, // digits, "." or ",", digits (the separator is kept as written)
    tkSpecialChar = 8,
    tkString = 9, // what stands between the quotes
};

struct TToken {
    TTokenKind Kind = tkEnd;
    QString Text;
    qint64 Position = 0; // 0-based byte offset of the token's start
    int Line = 1; // 1-based
    int Column = 1; // 1-based; a TAB counts as one column
    int Data = 0; // 0 from the scanner; free for the caller

    void Assign(const TToken &Source) { *this = Source; }
    bool operator==(const TToken &) const = default;
};

// Called for every token before it is stored. The handler may change the token (its Data, say);
// AddToList = false drops it, Stop = true ends scanning after it.
using TTokenEvent = std::function<void(TScanner *Sender, TToken &Token, bool &AddToList, bool &Stop)>;

// Progress of a parse that runs over a scanner's tokens: MessageStr is an unformatted message
// (with "%s" for ClassName), Progress a percentage. Sender is the object raising the event.
using TScannerProgress =
    std::function<void(void *Sender, const QString &MessageStr, int Progress, const QString &ClassName)>;

class TScanner {
public:
    TScanner();
    ~TScanner();
    TScanner(const TScanner &) = delete;
    TScanner &operator=(const TScanner &) = delete;

    // ---- Settings ----------------------------------------------------------------------------
    // Characters that may begin and continue an identifier besides A-Z and a-z. Writing replaces
    // the set; reading gives the set less those letters, in ascending code order. Characters
    // above U+00FF cannot occur in 8-bit text and are ignored.
    QString GetAdditionalChars() const;
    void SetAdditionalChars(const QString &Value);
    QString AdditionalChars() const { return GetAdditionalChars(); }
    // The digits may continue (never begin) an identifier. Default true.
    bool AllowFigures() const { return FAllowFigures; }
    void SetAllowFigures(bool Value) { FAllowFigures = Value; }
    // When false, identifiers that are not keywords come out as tkOther. Default true.
    bool AllowIdentifier() const { return FAllowIdentifier; }
    void SetAllowIdentifier(bool Value) { FAllowIdentifier = Value; }
    // Comment markers; empty means none. Defaults "//", "{" and "}". They are recognised only
    // where a token could begin, and compared as keywords are.
    QString CommentLine() const { return FCommentLine; }
    void SetCommentLine(const QString &Value) { FCommentLine = Value; }
    QString CommentBegin() const { return FCommentBegin; }
    void SetCommentBegin(const QString &Value) { FCommentBegin = Value; }
    QString CommentEnd() const { return FCommentEnd; }
    void SetCommentEnd(const QString &Value) { FCommentEnd = Value; }
    // The keywords, kept sorted (without regard to case; exact duplicates dropped).
    const QStringList &Keywords() const { return FKeywords; }
    void SetKeywords(const QStringList &Value);
    // When false (the default), keywords and comment markers match whatever their case.
    bool KeywordsCaseSensitive() const { return FKeywordsCaseSensitive; }
    void SetKeywordsCaseSensitive(bool Value);
    // Characters that each form a one-character tkSpecialChar token. Writing replaces the set;
    // reading gives it in ascending code order. Characters above U+00FF are ignored.
    QString GetSpecialChars() const;
    void SetSpecialChars(const QString &Value);
    QString SpecialChars() const { return GetSpecialChars(); }

    // Lead bytes of a double-byte code page: such a byte takes the next one along into the
    // token. The system's 8-bit text is Latin-1, which has none, so the set starts empty.
    QByteArray leadBytes() const;
    void setLeadBytes(const QByteArray &Value);

    TTokenEvent OnTokenRead;

    // ---- Scanning ----------------------------------------------------------------------------
    // Scans the whole text, replacing the tokens of any earlier run.
    void Tokenize(const QByteArray &Source);
    // The same over a device, read whole from its start (a device that cannot seek is read from
    // where it stands). A read error counts as the end of the input.
    void Tokenize(QIODevice *Stream);

    int TokenCount() const { return int(FTokens.size()); }
    // The token at a 0-based index; nullptr outside 0..TokenCount()-1. Callers may change the
    // tokens in place (the parser retypes some).
    TToken *GetToken(int Index);
    const TToken *GetToken(int Index) const;
    const std::vector<TToken> &Tokens() const { return FTokens; }
    void ClearTokens();

    bool IsKeyword(const QString &Word) const;
    bool SameKeyword(const QString &A, const QString &B) const;

    // State after a run: the end of the input was read; a block comment was still open there.
    bool AtEnd() const { return FAtEnd; }
    bool InBlockComment() const { return FInBlockComment; }

protected:
    // Character access; all positions are byte offsets into the source.
    QByteArray PeekChars(int N) const;
    uchar PeekChar() const;
    uchar ReadChar();
    void TakeChar();
    void SkipChars(int N);

    TTokenKind NextToken();
    void ReadTokens();

private:
    using CharSet = std::bitset<256>;

    static CharSet charSetOf(const QString &chars);
    static QString charsOf(const CharSet &set);
    bool isIdentifierChar(uchar c) const { return FIdentifierChars[c]; }
    bool markerFollows(const QString &marker) const;
    QString keywordKey(const QString &word) const;
    void rebuildKeywordKeys();
    void recordStart();
    void trimComment(bool adjustColumn);

    // Settings
    CharSet FIdentifierChars;
    CharSet FSpecialChars;
    CharSet FLeadBytes;
    bool FAllowFigures = true;
    bool FAllowIdentifier = true;
    QString FCommentLine;
    QString FCommentBegin;
    QString FCommentEnd;
    QStringList FKeywords;
    QSet<QString> FKeywordKeys; // the keywords as keywordKey() gives them, for IsKeyword
    bool FKeywordsCaseSensitive = false;

    // Run state
    QByteArray FSource;
    qsizetype FPos = 0;
    std::vector<TToken> FTokens;
    int FLine = 1;
    int FColumn = 1;
    bool FAtEnd = false;
    bool FInBlockComment = false;
    int FState = 0;
    QByteArray FTokenText;
    qint64 FTokenPosition = 0;
    int FTokenLine = 1;
    int FTokenColumn = 1;
};
