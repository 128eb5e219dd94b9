// Feeds arbitrary bytes to the tokenizer under the configurations the CDL reader uses, the
// default one and a deliberately hostile one (line ends and quotes as identifier characters,
// lead bytes everywhere, an endless block comment, a marker longer than any peek buffer).
// Besides the sanitizers it checks the scanner's promises and aborts when one breaks:
// - every run ends in exactly one end token, and each other token used up at least one byte;
// - offsets never go back, lines never go back, and an end token sits at the end of the input;
// - identifiers, numbers, special characters and strings stand in the input at their offset,
//   and their line and column are those of that offset;
// - with LF line ends turned into CR LF the tokens, lines and columns stay the same;
// - a handler that drops and stops sees the same tokens and stores only what it kept.
#include "fuzz/fuzzcheck.h"
#include "ide/interchange/scanner.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

void configureClassFiles(TScanner &scanner)
{
    scanner.SetAdditionalChars(QStringLiteral(".,$%^+-*\\_"));
    scanner.SetCommentBegin(QStringLiteral("/*"));
    scanner.SetCommentEnd(QStringLiteral("*/"));
    scanner.SetCommentLine(QStringLiteral("//"));
    scanner.SetSpecialChars(QStringLiteral("\";={}()[]"));
    scanner.SetKeywordsCaseSensitive(true);
    scanner.SetKeywords({QStringLiteral("class"), QStringLiteral("attribute"), QStringLiteral("type"),
                         QStringLiteral("not"), QStringLiteral("storage")});
}

void configureParameterLists(TScanner &scanner)
{
    scanner.SetAdditionalChars(QStringLiteral("{}().$%^;_"));
    scanner.SetCommentBegin(QStringLiteral("/*"));
    scanner.SetCommentEnd(QStringLiteral("*/"));
    scanner.SetSpecialChars(QStringLiteral(",="));
    scanner.SetKeywordsCaseSensitive(true);
}

void configureDefault(TScanner &scanner)
{
    scanner.SetSpecialChars(QStringLiteral(";=(),.$"));
    scanner.SetKeywords({QStringLiteral("begin"), QStringLiteral("end")});
}

void configureHostile(TScanner &scanner)
{
    scanner.SetAdditionalChars(QString::fromLatin1("\n\r\t\"'0", 6) + QChar(0));
    scanner.SetAllowFigures(false);
    scanner.SetAllowIdentifier(false);
    scanner.SetCommentLine(QString(300, QLatin1Char('#')));
    scanner.SetCommentBegin(QStringLiteral("(*"));
    scanner.SetCommentEnd(QString());
    QString specials;
    for (int c = 0; c < 256; c += 3)
        specials.append(QChar(char16_t(c)));
    scanner.SetSpecialChars(specials);
    QByteArray lead;
    for (int c = 0x80; c < 256; ++c)
        lead.append(char(c));
    scanner.setLeadBytes(lead);
}

// Line and column of every offset (and of the end), counted independently of the scanner:
// CR LF, a lone CR and a lone LF each end a line.
struct Places {
    std::vector<int> line;
    std::vector<int> column;
};

Places placesOf(const QByteArray &bytes)
{
    Places places;
    places.line.reserve(size_t(bytes.size()) + 1);
    places.column.reserve(size_t(bytes.size()) + 1);
    int line = 1;
    int column = 1;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        places.line.push_back(line);
        places.column.push_back(column);
        if (i == bytes.size())
            break;
        const char c = bytes.at(i);
        if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n') {
            places.line.push_back(line); // inside the pair; no token starts there
            places.column.push_back(column);
            ++i;
            ++line;
            column = 1;
        } else if (c == '\r' || c == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return places;
}

void checkRun(const TScanner &scanner, const QByteArray &bytes, const Places *places)
{
    const std::vector<TToken> &tokens = scanner.Tokens();
    require(!tokens.empty());
    require(tokens.back().Kind == tkEnd);
    require(tokens.back().Position == bytes.size());
    require(qsizetype(tokens.size()) <= bytes.size() + 1);
    qint64 lastPosition = 0;
    int lastLine = 1;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TToken &token = tokens[i];
        require(token.Kind != tkEnd || i + 1 == tokens.size());
        require(token.Position >= lastPosition && token.Position <= bytes.size());
        require(token.Line >= lastLine && token.Column >= 1);
        require(token.Data == 0);
        require(token.Text.size() <= bytes.size());
        lastPosition = token.Position;
        lastLine = token.Line;
        if (!places)
            continue;

        const qsizetype at = qsizetype(token.Position);
        qsizetype textAt = -1;
        switch (token.Kind) {
        case tkIdentifier:
        case tkKeyword:
        case tkInteger:
        case tkFloat:
        case tkSpecialChar:
            textAt = at;
            break;
        case tkHexNumber:
            textAt = bytes.at(at) == '$' ? at + 1 : at + 2;
            break;
        case tkString: {
            const char quote = bytes.at(at);
            require(quote == '"' || quote == '\'');
            textAt = at + 1;
            require(textAt + token.Text.size() < bytes.size());
            require(bytes.at(textAt + token.Text.size()) == quote);
            break;
        }
        default:
            break;
        }
        if (textAt >= 0) {
            require(bytes.mid(textAt, token.Text.size()) == token.Text.toLatin1());
            require(token.Line == places->line[size_t(at)]);
            require(token.Column == places->column[size_t(at)]);
        }
    }
}

QByteArray withCrLf(const QByteArray &bytes)
{
    QByteArray result;
    result.reserve(bytes.size() * 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\n' && (i == 0 || bytes.at(i - 1) != '\r'))
            result.append('\r');
        result.append(bytes.at(i));
    }
    return result;
}

void sameApartFromOffsets(const TScanner &a, const TScanner &b)
{
    require(a.TokenCount() == b.TokenCount());
    for (int i = 0; i < a.TokenCount(); ++i) {
        const TToken &x = *a.GetToken(i);
        const TToken &y = *b.GetToken(i);
        require(x.Kind == y.Kind && x.Text == y.Text && x.Line == y.Line && x.Column == y.Column);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Scanners live across inputs, as a parser's does across files; each run must start afresh.
    struct Pair {
        void (*configure)(TScanner &);
        TScanner lf;
        TScanner crlf;
    };
    static Pair pairs[] = {{configureClassFiles, {}, {}}, {configureParameterLists, {}, {}},
                           {configureDefault, {}, {}}};
    static TScanner hostile;
    static const bool configured = [] {
        for (Pair &pair : pairs) {
            pair.configure(pair.lf);
            pair.configure(pair.crlf);
        }
        configureHostile(hostile);
        return true;
    }();
    (void)configured;

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray crlf = withCrLf(bytes);
    const Places placesLf = placesOf(bytes);
    const Places placesCrLf = placesOf(crlf);

    for (Pair &pair : pairs) {
        pair.lf.Tokenize(bytes);
        checkRun(pair.lf, bytes, &placesLf);
        pair.crlf.Tokenize(crlf);
        checkRun(pair.crlf, crlf, &placesCrLf);
        sameApartFromOffsets(pair.lf, pair.crlf);
    }

    // The rest is about the run, not the configuration: one configuration per input does.
    Pair &pair = pairs[size % std::size(pairs)];
    TScanner &scanner = pair.lf;
    const std::vector<TToken> first = scanner.Tokens();
    TScanner fresh;
    pair.configure(fresh);
    fresh.Tokenize(bytes);
    require(fresh.Tokens() == first);

    // Drop every second token and stop after a few: the kept ones are those seen.
    const int stopAfter = int(size % 11);
    int seen = 0;
    std::vector<TToken> kept;
    scanner.OnTokenRead = [&](TScanner *, TToken &token, bool &addToList, bool &stop) {
        require(token == first[size_t(seen)]);
        addToList = seen % 2 == 0;
        if (addToList)
            kept.push_back(token);
        stop = seen == stopAfter;
        ++seen;
    };
    scanner.Tokenize(bytes);
    scanner.OnTokenRead = nullptr;
    require(scanner.Tokens() == kept);

    hostile.Tokenize(bytes);
    checkRun(hostile, bytes, nullptr);
    return 0;
}
