/*
 * Turns class-definition text or a type-parameter list into CdlToken values for the CDL parser.
 * Each entry point sets up its own TScanner, runs it over the bytes and returns a copy of its
 * tokens, so nothing is shared between calls and the scanner's types stay inside this unit.
 */
#include "ide/interchange/cdltokens.h"

#include "ide/interchange/scanner.h"

#include <QStringList>

namespace {

std::vector<CdlToken> copyTokens(const TScanner &scanner)
{
    std::vector<CdlToken> tokens;
    tokens.reserve(scanner.Tokens().size());
    // The cast through int holds only while CdlTokenKind keeps the scanner's numbers; a kind
    // renumbered on one side alone would be copied under a wrong meaning.
    for (const TToken &t : scanner.Tokens())
        tokens.push_back(CdlToken{CdlTokenKind(int(t.Kind)), t.Text, t.Position, t.Line, t.Column});
    return tokens;
}

} // namespace

std::vector<CdlToken> tokenizeCDL(const QByteArray &source, const QStringList &keywords)
{
    TScanner scanner;
    scanner.SetAdditionalChars(QStringLiteral(".,$%^+-*\\_"));
    scanner.SetAllowFigures(true);
    scanner.SetAllowIdentifier(true);
    scanner.SetCommentBegin(QStringLiteral("/*"));
    scanner.SetCommentEnd(QStringLiteral("*/"));
    scanner.SetCommentLine(QStringLiteral("//"));
    scanner.SetSpecialChars(QStringLiteral("\";={}()[]"));
    scanner.SetKeywordsCaseSensitive(true);
    scanner.SetKeywords(keywords);
    scanner.Tokenize(source);
    return copyTokens(scanner);
}

std::vector<CdlToken> tokenizeParameterList(const QByteArray &text)
{
    TScanner scanner;
    scanner.SetAdditionalChars(QStringLiteral("{}().$%^;_"));
    scanner.SetAllowFigures(true);
    scanner.SetAllowIdentifier(true);
    scanner.SetCommentLine(QStringLiteral("//"));
    scanner.SetCommentBegin(QStringLiteral("/*"));
    scanner.SetCommentEnd(QStringLiteral("*/"));
    scanner.SetSpecialChars(QStringLiteral(",="));
    scanner.SetKeywordsCaseSensitive(true);
    scanner.Tokenize(text);
    return copyTokens(scanner);
}
