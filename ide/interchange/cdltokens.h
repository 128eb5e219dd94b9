#pragma once
// The tokens the CDL parser walks, as a scoped copy of the scanner's. The scanner's token kinds
// and the class model's type kinds share names (tkString, tkInteger ...), so the parser reaches
// the scanner only through this seam and never includes both in one unit.

#include <QByteArray>
#include <QString>

#include <vector>

// The same numbers as the scanner's token kinds.
enum class CdlTokenKind {
    Comment = 0,
    End = 1,
    Other = 2,
    HexNumber = 3,
    Identifier = 4,
    Integer = 5,
    Keyword = 6,
    Float = 7,
    SpecialChar = 8,
    String = 9,
};

struct CdlToken {
    CdlTokenKind Kind = CdlTokenKind::End;
    QString Text;
    qint64 Position = 0; // byte offset of the token's start
    int Line = 1;
    int Column = 1;
};

// The tokens of a class-definition file: identifiers may hold ".,$%^+-*\_", comments are "//"
// and "/* */", the special characters are the double quote and ;={}()[]; the keywords are
// those given (compared with letter case).
std::vector<CdlToken> tokenizeCDL(const QByteArray &source, const QStringList &keywords);
// The tokens of a type-parameter list (MAXLEN=50,NAME="x"): "," and "=" stand alone,
// identifiers may hold "{}().$%^;_", no keywords.
std::vector<CdlToken> tokenizeParameterList(const QByteArray &text);
