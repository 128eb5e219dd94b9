#include "ide/interchange/scanner.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A byte string literal with any embedded zero bytes kept.
template <size_t N>
QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1));
}

QString kindName(TTokenKind kind)
{
    static const char *const names[] = {"com", "end", "oth", "hex", "id", "int", "kw", "flt", "sp", "str"};
    return QString::fromLatin1(names[kind]);
}

QString describe(const TToken &token) { return kindName(token.Kind) + QLatin1Char(':') + token.Text; }

QStringList scan(TScanner &scanner, const QByteArray &input)
{
    scanner.Tokenize(input);
    QStringList result;
    for (const TToken &token : scanner.Tokens())
        result.append(describe(token));
    return result;
}

// Expected tokens, written as "kind:text" in Latin-1; the end token is implied.
QStringList tokens(const std::vector<const char *> &items)
{
    QStringList result;
    for (const char *item : items)
        result.append(QString::fromLatin1(item));
    result.append(QStringLiteral("end:"));
    return result;
}

struct ScanCase {
    QByteArray input;
    std::vector<const char *> expected;
};

void expectScans(TScanner &scanner, const std::vector<ScanCase> &cases)
{
    for (const ScanCase &c : cases)
        EXPECT_EQ(scan(scanner, c.input), tokens(c.expected)) << "input: " << c.input.toStdString();
}

// The class-file configuration of the CDL reader, with a few of its keywords.
void configureForClassFiles(TScanner &scanner)
{
    scanner.SetAdditionalChars(QStringLiteral(".,$%^+-*\\_"));
    scanner.SetCommentBegin(QStringLiteral("/*"));
    scanner.SetCommentEnd(QStringLiteral("*/"));
    scanner.SetCommentLine(QStringLiteral("//"));
    scanner.SetSpecialChars(QStringLiteral("\";={}()[]"));
    scanner.SetKeywordsCaseSensitive(true);
    scanner.SetKeywords({QStringLiteral("class"), QStringLiteral("attribute"), QStringLiteral("type"),
                         QStringLiteral("description"), QStringLiteral("not")});
}

TEST(ScannerTest, TokenKindsWithDefaultMarkers)
{
    TScanner scanner;
    scanner.SetSpecialChars(QStringLiteral(";=(),."));
    expectScans(scanner, {
        {raw(""), {}},
        {raw("   \t\r\n"), {}},
        {raw("abc a1 b_2"), {"id:abc", "id:a1", "id:b", "oth:_", "int:2"}},
        {raw("42 007 0"), {"int:42", "int:007", "int:0"}},
        {raw("1.5 1,5 12.25x"), {"flt:1.5", "flt:1,5", "flt:12.25", "id:x"}},
        // A separator without a digit after it is not part of the number.
        {raw("1."), {"int:1", "sp:."}},
        {raw("1.x 2,,"), {"int:1", "sp:.", "id:x", "int:2", "sp:,", "sp:,"}},
        // After a leading zero the separator is taken without looking ahead.
        {raw("0."), {"flt:0."}},
        {raw("0,x"), {"flt:0,", "id:x"}},
        {raw("0x1F;"), {"hex:1F", "sp:;"}},
        {raw("0x "), {"hex:"}},
        {raw("0XaG"), {"hex:a", "id:G"}},
        {raw("$FF $0c"), {"hex:FF", "hex:0c"}},
        {raw("$g"), {"oth:$g"}},
        {raw("$"), {"oth:$"}},
        {raw("'ab' \"cd\""), {"str:ab", "str:cd"}},
        {raw("\"it's\" ''"), {"str:it's", "str:"}},
        // A doubled quote ends one string and opens the next.
        {raw("\"a\"\"b\""), {"str:a", "str:b"}},
        // Unterminated strings: the text after the opening quote; the line end is scanned afresh.
        {raw("'x"), {"oth:x"}},
        {raw("\"ab\ncd\""), {"oth:ab", "id:cd", "oth:"}},
        {raw("\"ab\r\n"), {"oth:ab"}},
        {raw("a\0b"), {"id:a", "id:b"}},
        {raw("# ?"), {"oth:#", "oth:?"}},
        {raw("f(x)=1;"), {"id:f", "sp:(", "id:x", "sp:)", "sp:=", "int:1", "sp:;"}},
        {raw("'caf\xe9' \xe9t\xe9"), {"str:caf\xe9", "oth:\xe9", "id:t", "oth:\xe9"}},
        {raw("// note  \nx"), {"com:note", "id:x"}},
        {raw("x//"), {"id:x", "com:"}},
        {raw("{ one }x"), {"com:one", "id:x"}},
        {raw("{a\n b\n c}"), {"com:a", "com:b", "com:c"}},
        // Markers count only where a token could begin.
        {raw("'a//b' 'c{d}'"), {"str:a//b", "str:c{d}"}},
    });
}

TEST(ScannerTest, ClassFileConfiguration)
{
    TScanner scanner;
    configureForClassFiles(scanner);
    expectScans(scanner, {
        {raw("%Persistent,%XML.Adaptor"), {"id:%Persistent,%XML.Adaptor"}},
        {raw("-1 x.5"), {"id:-1", "id:x.5"}},
        {raw("class Sample.Person {"), {"kw:class", "id:Sample.Person", "sp:{"}},
        {raw("Class not NOT"), {"id:Class", "kw:not", "id:NOT"}},
        {raw("type = %String(MAXLEN=50);"),
         {"kw:type", "sp:=", "id:%String", "sp:(", "id:MAXLEN", "sp:=", "int:50", "sp:)", "sp:;"}},
        // The double quote is a special character here, yet it still opens strings.
        {raw("description = \"a\"\"b\";"), {"kw:description", "sp:=", "str:a", "str:b", "sp:;"}},
        {raw("$ZF(1) ^X.S"), {"id:$ZF", "sp:(", "int:1", "sp:)", "id:^X.S"}},
        {raw("[a] { }"), {"sp:[", "id:a", "sp:]", "sp:{", "sp:}"}},
        {raw("a/b x // y"), {"id:a", "oth:/", "id:b", "id:x", "com:y"}},
        {raw("/* c1\r\n   c2 */ x"), {"com:c1", "com:c2", "id:x"}},
        // Inside an identifier a marker is just more identifier: "*" continues it.
        {raw("a*/b"), {"id:a*", "oth:/", "id:b"}},
    });
}

TEST(ScannerTest, ParameterListConfiguration)
{
    TScanner scanner;
    scanner.SetAdditionalChars(QStringLiteral("{}().$%^;_"));
    scanner.SetCommentBegin(QStringLiteral("/*"));
    scanner.SetCommentEnd(QStringLiteral("*/"));
    scanner.SetSpecialChars(QStringLiteral(",="));
    scanner.SetKeywordsCaseSensitive(true);
    expectScans(scanner, {
        {raw("MAXLEN=50,TRUNCATE=1"), {"id:MAXLEN", "sp:=", "int:50", "sp:,", "id:TRUNCATE", "sp:=", "int:1"}},
        {raw("A=\"x\"\"y\""), {"id:A", "sp:=", "str:x", "str:y"}},
        {raw("V=$c(1)"), {"id:V", "sp:=", "id:$c(1)"}},
    });
}

TEST(ScannerTest, IdentifierSettings)
{
    TScanner scanner;
    scanner.SetKeywords({QStringLiteral("class")});

    scanner.SetAllowFigures(false);
    EXPECT_EQ(scan(scanner, "a1 b"), tokens({"id:a", "int:1", "id:b"}));
    scanner.SetAllowFigures(true);

    // Only identifiers that are not keywords are refused.
    scanner.SetAllowIdentifier(false);
    EXPECT_EQ(scan(scanner, "a CLASS"), tokens({"oth:a", "kw:CLASS"}));
    scanner.SetAllowIdentifier(true);

    // The identifier set is tested first: a character that is also special begins identifiers.
    scanner.SetAdditionalChars(QStringLiteral("#"));
    scanner.SetSpecialChars(QStringLiteral("#;"));
    EXPECT_EQ(scan(scanner, "#a# ;"), tokens({"id:#a#", "sp:;"}));

    // A special "$" stands alone and what follows it is scanned afresh.
    scanner.SetSpecialChars(QStringLiteral("$"));
    EXPECT_EQ(scan(scanner, "$FF $1"), tokens({"sp:$", "id:FF", "sp:$", "int:1"}));

    // A line end among the identifier characters must not keep the end of the input as one.
    TScanner lineEnds;
    lineEnds.SetAdditionalChars(QStringLiteral("\n"));
    EXPECT_EQ(scan(lineEnds, "ab\ncd"), tokens({"id:ab\ncd"}));
    EXPECT_EQ(scan(lineEnds, "x \n"), tokens({"id:x", "id:\n"}));
    EXPECT_EQ(scan(lineEnds, "x "), tokens({"id:x"}));
}

TEST(ScannerTest, SettingsReadBack)
{
    TScanner scanner;
    EXPECT_EQ(scanner.GetAdditionalChars(), QString());
    scanner.SetAdditionalChars(QStringLiteral("_$a_9Z") + QChar(0x20AC));
    EXPECT_EQ(scanner.GetAdditionalChars(), QStringLiteral("$9_"));
    EXPECT_EQ(scan(scanner, "$9_a"), tokens({"id:$9_a"}));

    scanner.SetSpecialChars(QStringLiteral(";(;)") + QChar(0x20AC));
    EXPECT_EQ(scanner.GetSpecialChars(), QStringLiteral("();"));
    scanner.SetSpecialChars(QStringLiteral("="));
    EXPECT_EQ(scanner.GetSpecialChars(), QStringLiteral("="));
    EXPECT_EQ(scan(scanner, "(;="), tokens({"oth:(", "oth:;", "sp:="}));
}

TEST(ScannerTest, KeywordMatching)
{
    struct Case {
        bool caseSensitive;
        QStringList keywords;
        QString word;
        bool keyword;
    };
    const QString cafe = QString::fromLatin1("caf\xe9");
    const QString cafeUpper = QString::fromLatin1("CAF\xc9");
    const std::vector<Case> cases = {
        {false, {QStringLiteral("class")}, QStringLiteral("CLASS"), true},
        {false, {QStringLiteral("class")}, QStringLiteral("Class"), true},
        {false, {QStringLiteral("class")}, QStringLiteral("classes"), false},
        {true, {QStringLiteral("class")}, QStringLiteral("CLASS"), false},
        {true, {QStringLiteral("class")}, QStringLiteral("class"), true},
        // Both spellings stay keywords when case matters.
        {true, {QStringLiteral("Class"), QStringLiteral("class")}, QStringLiteral("Class"), true},
        {true, {QStringLiteral("Class"), QStringLiteral("class")}, QStringLiteral("class"), true},
        {false, {cafe}, cafeUpper, true},
        {false, {}, QStringLiteral("x"), false},
    };
    for (const Case &c : cases) {
        TScanner scanner;
        scanner.SetKeywordsCaseSensitive(c.caseSensitive);
        scanner.SetKeywords(c.keywords);
        EXPECT_EQ(scanner.IsKeyword(c.word), c.keyword) << c.word.toStdString() << " " << c.caseSensitive;
    }

    // Switching the case rule after the words were set applies to them too.
    TScanner scanner;
    scanner.SetKeywords({QStringLiteral("Begin"), QStringLiteral("end")});
    EXPECT_EQ(scan(scanner, "BEGIN End"), tokens({"kw:BEGIN", "kw:End"}));
    scanner.SetKeywordsCaseSensitive(true);
    EXPECT_EQ(scan(scanner, "BEGIN Begin end"), tokens({"id:BEGIN", "kw:Begin", "kw:end"}));
    scanner.SetKeywordsCaseSensitive(false);
    EXPECT_TRUE(scanner.SameKeyword(QStringLiteral("abc"), QStringLiteral("ABC")));
    EXPECT_FALSE(scanner.SameKeyword(QStringLiteral("abc"), QStringLiteral("ABD")));
    EXPECT_TRUE(scanner.Keywords().contains(QStringLiteral("Begin")));
}

TEST(ScannerTest, CommentMarkersFollowTheKeywordCaseRule)
{
    TScanner scanner;
    scanner.SetCommentLine(QStringLiteral("#rem"));
    scanner.SetCommentBegin(QStringLiteral("<*"));
    scanner.SetCommentEnd(QStringLiteral("*x>"));
    EXPECT_EQ(scan(scanner, "#REM hi\n<* a *X> b"), tokens({"com:hi", "com:a", "id:b"}));
    scanner.SetKeywordsCaseSensitive(true);
    EXPECT_EQ(scan(scanner, "#REM hi"), tokens({"oth:#", "id:REM", "id:hi"}));
    EXPECT_EQ(scan(scanner, "<* a *X>\nb *x>c"), tokens({"com:a *X>", "com:b", "id:c"}));

    // A marker may span a line end; skipping it takes exactly its bytes.
    TScanner spanning;
    spanning.SetCommentBegin(QStringLiteral("<\r\n"));
    spanning.SetCommentEnd(QStringLiteral(">"));
    EXPECT_EQ(scan(spanning, "<\r\nab> c"), tokens({"com:ab", "id:c"}));

    // Without markers nothing is a comment; without an end marker a block comment never ends.
    TScanner none;
    none.SetCommentLine(QString());
    none.SetCommentBegin(QString());
    EXPECT_EQ(scan(none, "// {x}"), tokens({"oth:/", "oth:/", "oth:{", "id:x", "oth:}"}));
    TScanner endless;
    endless.SetCommentEnd(QString());
    EXPECT_EQ(scan(endless, "{a}\nb"), tokens({"com:a}", "com:b"}));
    EXPECT_TRUE(endless.InBlockComment());
}

TEST(ScannerTest, CommentPositions)
{
    struct Expected {
        const char *text;
        qint64 position;
        int line;
        int column;
    };
    struct Case {
        QByteArray input;
        std::vector<Expected> comments;
    };
    const std::vector<Case> cases = {
        // A line comment starts just after its marker.
        {raw("x = 1; // tail  \r\ny"), {{"tail", 9, 1, 10}}},
        // Block comment lines: the start column moves past the blanks that were trimmed; the
        // end marker's line loses the marker.
        {raw("x {  first\n   second\n  third } y"),
         {{"first", 3, 1, 6}, {"second", 11, 2, 4}, {"third", 21, 3, 3}}},
        {raw("{}{ }"), {{"", 1, 1, 2}, {"", 3, 1, 5}}},
    };
    for (const Case &c : cases) {
        TScanner scanner;
        scanner.Tokenize(c.input);
        std::vector<Expected> seen;
        for (const TToken &token : scanner.Tokens()) {
            if (token.Kind == tkComment) {
                ASSERT_LT(seen.size(), c.comments.size()) << c.input.toStdString();
                const Expected &want = c.comments[seen.size()];
                EXPECT_EQ(token.Text, QString::fromLatin1(want.text)) << c.input.toStdString();
                EXPECT_EQ(token.Position, want.position) << c.input.toStdString();
                EXPECT_EQ(token.Line, want.line) << c.input.toStdString();
                EXPECT_EQ(token.Column, want.column) << c.input.toStdString();
                seen.push_back(want);
            }
        }
        EXPECT_EQ(seen.size(), c.comments.size()) << c.input.toStdString();
        EXPECT_FALSE(scanner.InBlockComment());
    }
}

TEST(ScannerTest, UnterminatedBlockCommentRunsToTheEnd)
{
    TScanner scanner;
    EXPECT_EQ(scan(scanner, "x { a\nb"), tokens({"id:x", "com:a", "com:b"}));
    EXPECT_TRUE(scanner.InBlockComment());
    // A final line end leaves no further line to report.
    EXPECT_EQ(scan(scanner, "{ a\r\n"), tokens({"com:a"}));
    EXPECT_EQ(scan(scanner, "{ a\n\nb"), tokens({"com:a", "com:", "com:b"}));
    EXPECT_TRUE(scanner.InBlockComment());
    // A new run starts outside any comment.
    EXPECT_EQ(scan(scanner, "c}"), tokens({"id:c", "oth:}"}));
    EXPECT_FALSE(scanner.InBlockComment());
}

TEST(ScannerTest, LinesAndColumns)
{
    struct Case {
        QByteArray input;
        QStringList expected; // text@line:column of every token, the end included
    };
    const std::vector<Case> cases = {
        {raw("a\r\nb\nc\rd\n\re"), {"a@1:1", "b@2:1", "c@3:1", "d@4:1", "e@6:1", "@6:2"}},
        {raw("  x\ty  z"), {"x@1:3", "y@1:5", "z@1:8", "@1:9"}},
        {raw("'s' 12\r\n  0x1f $A"), {"s@1:1", "12@1:5", "1f@2:3", "A@2:8", "@2:10"}},
        {raw("\"ab\r\n\"cd\""), {"ab@1:1", "cd@2:1", "@2:5"}},
        {raw("\r\r\n\n"), {"@4:1"}},
        {raw(""), {"@1:1"}},
    };
    for (const Case &c : cases) {
        TScanner scanner;
        scanner.Tokenize(c.input);
        QStringList seen;
        for (const TToken &token : scanner.Tokens())
            seen.append(QStringLiteral("%1@%2:%3").arg(token.Text).arg(token.Line).arg(token.Column));
        EXPECT_EQ(seen, c.expected) << c.input.toStdString();
        ASSERT_GT(scanner.TokenCount(), 0);
        EXPECT_EQ(scanner.GetToken(scanner.TokenCount() - 1)->Position, c.input.size());
    }
}

// A file saved with CR LF line ends scans to the same tokens, lines and columns as the same file
// with LF; only the byte offsets move, by one for every line break before the token.
TEST(ScannerTest, LineEndStyleDoesNotChangeTheTokens)
{
    const QByteArray lf = raw(
        "/// class comment\n"
        "class Sample.Person {\n"
        "  attribute Name { type = %String(MAXLEN=50); description = \"a\"\"b\n"
        "  /*  block\n"
        "      comment */ x = 1.5; y = 0x1F; z = $g; 'open\n"
        "  $FF 2. 7,5 \n"
        "}\n");
    const QByteArray crlf = QByteArray(lf).replace("\n", "\r\n");
    TScanner forLf;
    TScanner forCrLf;
    configureForClassFiles(forLf);
    configureForClassFiles(forCrLf);
    forLf.Tokenize(lf);
    forCrLf.Tokenize(crlf);
    ASSERT_EQ(forLf.TokenCount(), forCrLf.TokenCount());
    ASSERT_GT(forLf.TokenCount(), 30);
    for (int i = 0; i < forLf.TokenCount(); ++i) {
        const TToken &a = *forLf.GetToken(i);
        const TToken &b = *forCrLf.GetToken(i);
        EXPECT_EQ(describe(a), describe(b)) << i;
        EXPECT_EQ(a.Line, b.Line) << i;
        EXPECT_EQ(a.Column, b.Column) << i;
        EXPECT_EQ(b.Position - a.Position, a.Line - 1) << i;
    }
    EXPECT_EQ(forLf.GetToken(forLf.TokenCount() - 1)->Line, 8);
}

TEST(ScannerTest, TokenReadEvent)
{
    TScanner scanner;
    scanner.SetKeywords({QStringLiteral("begin")});
    QStringList seen;
    scanner.OnTokenRead = [&](TScanner *sender, TToken &token, bool &addToList, bool &stop) {
        EXPECT_EQ(sender, &scanner);
        EXPECT_EQ(token.Data, 0);
        seen.append(describe(token));
        addToList = token.Kind != tkComment;
        token.Data = int(seen.size());
        stop = token.Text == QStringLiteral("stop");
    };
    // The handler sees keywords already told apart; dropped tokens are not stored; Data set by
    // the handler is kept; a stop ends scanning after the stopping token, which is stored.
    EXPECT_EQ(scan(scanner, "begin // c\nx stop y"), QStringList({"kw:begin", "id:x", "id:stop"}));
    EXPECT_EQ(seen, QStringList({"kw:begin", "com:c", "id:x", "id:stop"}));
    EXPECT_EQ(scanner.GetToken(1)->Data, 3);

    // A stopping token that is also dropped is not stored.
    scanner.OnTokenRead = [](TScanner *, TToken &token, bool &addToList, bool &stop) {
        stop = token.Text == QStringLiteral("b");
        addToList = !stop;
    };
    EXPECT_EQ(scan(scanner, "a b c"), QStringList({"id:a"}));

    // Retyping the end token does not keep the scanner going.
    scanner.OnTokenRead = [](TScanner *, TToken &token, bool &, bool &) {
        if (token.Kind == tkEnd)
            token.Kind = tkOther;
    };
    EXPECT_EQ(scan(scanner, "a"), QStringList({"id:a", "oth:"}));
}

TEST(ScannerTest, TokenListAccess)
{
    TScanner scanner;
    scanner.Tokenize(QByteArray("a b"));
    EXPECT_EQ(scanner.TokenCount(), 3);
    EXPECT_EQ(scanner.GetToken(-1), nullptr);
    EXPECT_EQ(scanner.GetToken(3), nullptr);
    ASSERT_NE(scanner.GetToken(2), nullptr);
    EXPECT_EQ(scanner.GetToken(2)->Kind, tkEnd);

    // Callers retype tokens in place.
    scanner.GetToken(0)->Kind = tkKeyword;
    EXPECT_EQ(scanner.Tokens().front().Kind, tkKeyword);
    TToken copy;
    copy.Assign(*scanner.GetToken(1));
    EXPECT_EQ(copy, *scanner.GetToken(1));

    // A new run replaces the old tokens; ClearTokens empties the list.
    scanner.Tokenize(QByteArray("c"));
    EXPECT_EQ(scan(scanner, "c"), tokens({"id:c"}));
    scanner.ClearTokens();
    EXPECT_EQ(scanner.TokenCount(), 0);
    EXPECT_EQ(scanner.GetToken(0), nullptr);
}

TEST(ScannerTest, ReadsADeviceFromItsStart)
{
    QBuffer buffer;
    buffer.setData("one two");
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    buffer.seek(4);
    TScanner scanner;
    scanner.Tokenize(&buffer);
    QStringList seen;
    for (const TToken &token : scanner.Tokens())
        seen.append(describe(token));
    EXPECT_EQ(seen, tokens({"id:one", "id:two"}));

    scanner.Tokenize(static_cast<QIODevice *>(nullptr));
    EXPECT_EQ(scanner.TokenCount(), 1);
}

TEST(ScannerTest, LeadBytesTakeTheirTrailByte)
{
    TScanner scanner;
    scanner.setLeadBytes(QByteArray("\x81\x82"));
    EXPECT_EQ(scanner.leadBytes(), QByteArray("\x81\x82"));
    EXPECT_EQ(scan(scanner, raw("\x81" "a \"\x82\"\" \x81")), tokens({"oth:\x81" "a", "str:\x82\"", "oth:\x81"}));
    // Without lead bytes the same text splits differently.
    scanner.setLeadBytes(QByteArray());
    EXPECT_EQ(scan(scanner, raw("\x81" "a \"\x82\"\"")), tokens({"oth:\x81", "id:a", "str:\x82", "oth:"}));
}

} // namespace
