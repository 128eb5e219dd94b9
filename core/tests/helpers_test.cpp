#include "core/tests/latin1.h"
#include <gtest/gtest.h>

#include "core/tests/qtprinters.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/servertext.h"
#include "core/tests/testapplication.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>

namespace {

// ---- Text functions ---------------------------------------------------------------------------

TEST(TextHelpers, ReplaceAllNeverRescansInsertedText)
{
    struct Case {
        const char *text, *oldText, *newText, *expected;
    };
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},  // inserted "a"s are not replaced again
        {"aaaa", "aa", "a", "aa"},     // left to right, each match once
        {"abcabc", "bc", "", "aa"},
        {"abc", "", "x", "abc"},       // an empty old text changes nothing
        {"abc", "d", "x", "abc"},
        {"ABC", "b", "x", "ABC"},      // letter case counts
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ReplaceAll(S(c.text), S(c.oldText), S(c.newText)), S(c.expected))
            << c.text << " / " << c.oldText;
    }
    EXPECT_EQ(ReplaceChar(S("a.b.c"), QLatin1Char('.'), QLatin1Char('/')), S("a/b/c"));
}

TEST(TextHelpers, QuotesDoubleAndUndoubleRoundTrip)
{
    struct Case {
        const char *doubled, *plain;
    };
    // A server literal body and the text it stands for.
    const Case cases[] = {
        {"", ""},
        {"no quotes", "no quotes"},
        {"say \"\"hi\"\"", "say \"hi\""},
        {"\"\"\"\"", "\"\""},
        {"a\"\"b", "a\"b"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UndoubleQuotes(S(c.doubled)), S(c.plain)) << c.doubled;
        EXPECT_EQ(DoubleQuotes(S(c.plain)), S(c.doubled)) << c.plain;
        EXPECT_EQ(doubleQuotes(QByteArray(c.plain)), QByteArray(c.doubled)) << c.plain;
        QByteArray command("s x=\"");
        appendDoubleQuoted(command, c.plain);
        EXPECT_EQ(command, "s x=\"" + QByteArray(c.doubled)) << c.plain;
    }
    // Quotes at every place of a text that is longer than a few words, and texts of every
    // short length: each quote doubled, nothing else touched.
    for (int length = 0; length <= 24; ++length) {
        for (int quote = -1; quote < length; ++quote) {
            QByteArray plain(length, 'x');
            for (int i = 0; i < length; ++i)
                plain[i] = char('a' + i);
            if (quote >= 0)
                plain[quote] = '"';
            QByteArray expected = plain;
            expected.replace("\"", "\"\"");
            QByteArray command("d X(\"");
            appendDoubleQuoted(command, plain);
            EXPECT_EQ(command, "d X(\"" + expected) << length << ' ' << quote;
        }
    }
    // Two quotes anywhere in texts around the sixteen bytes looked at together (next to each
    // other, in one group of sixteen or across two), and texts of quotes only.
    for (int length = 0; length <= 40; ++length) {
        for (int first = 0; first < length; ++first) {
            for (int second = first; second < length; ++second) {
                QByteArray plain(length, 'x');
                for (int i = 0; i < length; ++i)
                    plain[i] = char('a' + i % 26);
                plain[first] = '"';
                plain[second] = '"';
                QByteArray expected = plain;
                expected.replace("\"", "\"\"");
                QByteArray command("d X(\"");
                appendDoubleQuoted(command, plain);
                ASSERT_EQ(command, "d X(\"" + expected) << length << ' ' << first << ' ' << second;
            }
        }
        QByteArray command;
        appendDoubleQuoted(command, QByteArray(length, '"'));
        EXPECT_EQ(command, QByteArray(2 * length, '"')) << length;
    }
    // A quote without its partner is dropped, wherever it stands.
    EXPECT_EQ(UndoubleQuotes(S("a\"b")), S("ab"));
    EXPECT_EQ(UndoubleQuotes(S("\"a\"\"\"")), S("a\""));
    EXPECT_EQ(UndoubleQuotes(S("end\"")), S("end"));
    // The byte form agrees with the text form on every byte, NUL and high bytes included.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    all.append("\"\"");
    EXPECT_EQ(doubleQuotes(all), toServer(DoubleQuotes(fromServer(all))));
    EXPECT_EQ(doubleQuotes(QByteArray("a\"b")), QByteArray("a\"\"b"));
}

TEST(TextHelpers, PiecesOfNamesAndPaths)
{
    struct Case {
        const char *text;
        const char *afterLastDot, *stripExtension, *stripLastExtension, *fileName;
    };
    const Case cases[] = {
        {"User.Shop.Person", "Person", "User.Shop", "User.Shop", "User.Shop.Person"},
        {"Person", "Person", "", "Person", "Person"},
        {"name.", "", "name", "name", "name."},
        {"/home/me/file.txt", "txt", "/home/me/file", "/home/me/file", "file.txt"},
        {"C:\\dir\\file.xml", "xml", "C:\\dir\\file", "C:\\dir\\file", "file.xml"},
        {"C:file", "C:file", "", "C:file", "file"},
        {"", "", "", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TextAfterLastChar(S(c.text), QLatin1Char('.')), S(c.afterLastDot)) << c.text;
        EXPECT_EQ(StripExtension(S(c.text)), S(c.stripExtension)) << c.text;
        EXPECT_EQ(StripLastExtension(S(c.text)), S(c.stripLastExtension)) << c.text;
        EXPECT_EQ(ExtractFileNameOf(S(c.text)), S(c.fileName)) << c.text;
    }
}

TEST(TextHelpers, SmallOnes)
{
    struct CutCase {
        const char *text, *expected;
    };
    for (const CutCase &c : {CutCase{"a,b,c", "a"}, CutCase{",x", ""}, CutCase{"none", "none"}, CutCase{"", ""}}) {
        QString text = S(c.text);
        CutAtComma(text);
        EXPECT_EQ(text, S(c.expected)) << c.text;
    }
    EXPECT_EQ(RepeatChar(QLatin1Char('-'), 3), S("---"));
    EXPECT_EQ(RepeatChar(QLatin1Char('-'), 0), QString());
    EXPECT_EQ(RepeatChar(QLatin1Char('-'), -2), QString());
    EXPECT_EQ(MinInt(-3, 2), -3);
    EXPECT_EQ(MinInt(7, 7), 7);

    const QStringList lines{S("Width=10"), S("Height=20")};
    EXPECT_TRUE(ListHasPrefix(lines, S("Height")));
    EXPECT_FALSE(ListHasPrefix(lines, S("height"))); // letter case counts
    EXPECT_FALSE(ListHasPrefix(lines, S("Width=100")));
    EXPECT_FALSE(ListHasPrefix(QStringList(), QString()));
}

// ---- Wildcards --------------------------------------------------------------------------------

TEST(TextHelpers, LinesAndTrimming)
{
    struct Case {
        const char *text;
        QStringList lines;
    } const cases[] = {
        {"", {}},
        {"a", {QStringLiteral("a")}},
        {"a\r\n", {QStringLiteral("a")}},
        {"a\rb\nc\r\n\r\nd", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString(), QStringLiteral("d")}},
        {"\n\n", {QString(), QString()}},
        {"x\n\r", {QStringLiteral("x"), QString()}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitTextLines(QString::fromLatin1(c.text)), c.lines) << c.text;

    EXPECT_EQ(TrimControlChars(QStringLiteral("\t \x01 a b\r\n")), QStringLiteral("a b"));
    EXPECT_EQ(TrimControlChars(QStringLiteral(" \t\r\n")), QString());
}

TEST(WildcardMatchTest, Table)
{
    struct Case {
        const char *text, *mask;
        bool caseSensitive;
        char run, one;
        bool expected;
    };
    const Case cases[] = {
        {"abc", "a*c", false, '*', '?', true},
        {"abc", "a?c", false, '*', '?', true},
        {"abc", "a*", false, '*', '?', true},
        {"abc", "*b", false, '*', '?', false},
        {"abcb", "*b", false, '*', '?', true},
        {"abc", "*", false, '*', '?', true},
        {"", "*", false, '*', '?', true},
        {"", "**", false, '*', '?', false},  // only a single run matches an exhausted text
        {"a", "a**", false, '*', '?', false},
        {"", "", false, '*', '?', true},
        {"a", "", false, '*', '?', false},
        {"", "?", false, '*', '?', false},
        {"abc", "??", false, '*', '?', false},
        {"abc", "???", false, '*', '?', true},
        {"abc", "a*b*c", false, '*', '?', true},
        {"abcxbc", "a*bc", false, '*', '?', true},   // the run must reach the last "bc"
        {"abcxbd", "a*bc", false, '*', '?', false},
        {"Routine.MAC", "*.mac", false, '*', '?', true},
        {"Routine.MAC", "*.mac", true, '*', '?', false},
        {"Routine.MAC", "*.MAC", true, '*', '?', true},
        {"straße", "STRASSE", false, '*', '?', false}, // folding is per character, never "ß" to "SS"
        {"Korvel Report Resource Begin: {X}", "*Korvel Report Resource Begin:*", true, '*', '?', true},
        // Other wildcard characters hold after a run too; "*" and "?" are then plain characters.
        {"abcd", "a%c_", false, '%', '_', true},
        {"aXYc_", "a%c_", false, '%', '_', true},
        {"a*b", "a*b", false, '%', '_', true},
        {"axb", "a*b", false, '%', '_', false},
        {"a?b", "a%?b", false, '%', '_', true},
        {"axb", "a%?b", false, '%', '_', false},
        // A letter as wildcard stays a wildcard when case is folded, and only in its own case.
        {"abc", "axc", false, '*', 'x', true},
        {"abc", "aXc", false, '*', 'x', false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WildcardMatch(QString::fromUtf8(c.text), QString::fromUtf8(c.mask), c.caseSensitive,
                                QLatin1Char(c.run), QLatin1Char(c.one)),
                  c.expected)
            << "text \"" << c.text << "\" mask \"" << c.mask << "\" case " << c.caseSensitive;
    }
}

TEST(WildcardMatchTest, ManyRunsStayFast)
{
    // A backtracking matcher takes exponential time here; the answer must come at once.
    const QString text(4000, QLatin1Char('a'));
    const QString mask = QStringLiteral("*a*a*a*a*a*a*a*a*a*a*a*a*b");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WildcardMatch(text, mask, true));
    EXPECT_TRUE(WildcardMatch(text + QLatin1Char('b'), mask, true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// ---- Number grouping --------------------------------------------------------------------------

TEST(FormatThousandsTest, GroupsTheIntegerPartOnly)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const QLocale *locale;
        const char *text, *expected;
    };
    const Case cases[] = {
        {&english, "-1234567.89", "-1,234,567.89"},
        {&english, "123", "123"},
        {&english, "1234", "1,234"},
        {&english, "-123", "-123"},        // never a separator right after the sign
        {&english, "+123456", "+123,456"},
        {&english, "1234567E10", "1,234,567E10"},
        {&english, "12345e-3", "12,345e-3"},
        {&english, "1234.5678", "1,234.5678"}, // digits after the point stay as they are
        {&english, ".5", ".5"},
        {&english, "", ""},
        {&german, "1234567,891", "1.234.567,891"},
        {&german, "-1000", "-1.000"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatThousands(S(c.text), true, *c.locale), S(c.expected)) << c.text;
        EXPECT_EQ(FormatThousands(S(c.text), false, *c.locale), S(c.text)) << c.text;
    }
}

// ---- Hexadecimal lines ------------------------------------------------------------------------

TEST(HexLines, EveryByteRoundTrips)
{
    for (int value = 0; value < 256; ++value) {
        const QString hex = ByteToHex(static_cast<quint8>(value));
        ASSERT_EQ(hex.size(), 2);
        EXPECT_EQ(hex, hex.toUpper());
        EXPECT_EQ(HexToByte(hex), value) << hex.toStdString();
        EXPECT_EQ(HexToByte(hex.toLower()), value) << hex.toStdString();
    }
    for (const char *bad : {"G0", "0g", " 1", "1", "123", ""})
        EXPECT_THROW(HexToByte(S(bad)), EConvertError) << bad;
}

TEST(HexLines, LineLengthBoundaries)
{
    struct Case {
        int bytes, lineLength;
        std::vector<int> lineSizes;
    };
    const Case cases[] = {
        {0, 8, {0}},
        {3, 8, {6}},
        {4, 8, {8, 0}},       // exactly full: an empty last line follows
        {5, 8, {8, 2}},
        {8, 8, {8, 8, 0}},
        {3, 3, {4, 2}},       // an odd length closes a line once it is reached or passed
        {2, 0, {2, 2, 0}},    // below one byte per line: one byte per line
    };
    for (const Case &c : cases) {
        QByteArray bytes;
        for (int i = 0; i < c.bytes; ++i)
            bytes.append(static_cast<char>(0xA0 + i));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(bytes.size()); // read from the start whatever the position
        QStringList lines{S("kept")};
        StreamToHexLines(&buffer, lines, c.lineLength);
        ASSERT_EQ(lines.size(), qsizetype(c.lineSizes.size()) + 1) << c.bytes << "/" << c.lineLength;
        EXPECT_EQ(lines.first(), S("kept"));
        for (size_t i = 0; i < c.lineSizes.size(); ++i)
            EXPECT_EQ(lines.at(qsizetype(i) + 1).size(), c.lineSizes[i]) << c.bytes << "/" << c.lineLength;
        EXPECT_EQ(HexLinesToBytes(lines.mid(1)), bytes);
    }
}

TEST(HexLines, StreamRoundTripFromPositionZero)
{
    QByteArray original(1000, '\0');
    QRandomGenerator generator(42);
    for (char &b : original)
        b = static_cast<char>(generator.bounded(256));
    QStringList lines;
    BytesToHexLines(original, lines, 80);
    EXPECT_EQ(lines.size(), 1000 * 2 / 80 + 1);

    QByteArray target("garbage that is longer than nothing");
    QBuffer buffer(&target);
    buffer.open(QIODevice::ReadWrite);
    buffer.seek(5);
    HexLinesToStream(&buffer, lines);
    EXPECT_EQ(target.left(original.size()), original);
}

TEST(HexLines, ReadingIgnoresOddLastDigitAndSurroundingBlanks)
{
    struct Case {
        QStringList lines;
        QByteArray expected;
    };
    const Case cases[] = {
        {{S("0A0B0"), S("FF")}, QByteArray("\x0A\x0B\xFF", 3)},
        {{S("  0a0b\r"), S("\tff ")}, QByteArray("\x0A\x0B\xFF", 3)},
        {{S(""), S("7"), S("41")}, QByteArray("A")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HexLinesToBytes(c.lines), c.expected) << c.lines.join(QLatin1Char('|')).toStdString();
}

TEST(HexLines, BadDigitWritesNothing)
{
    QByteArray target("untouched");
    QBuffer buffer(&target);
    buffer.open(QIODevice::ReadWrite);
    try {
        HexLinesToStream(&buffer, {S("4142"), S("41ZZ")});
        FAIL() << "no error for a bad digit";
    } catch (const EConvertError &error) {
        EXPECT_TRUE(error.message().contains(S("line 2"))) << error.what();
    }
    EXPECT_EQ(target, QByteArray("untouched"));
}

// ---- Name buffers -----------------------------------------------------------------------------

TEST(NameBuffers, KeepNamesOfAnyLength)
{
    struct Case {
        QString text, expected;
    };
    const QString long100 = QString(100, QLatin1Char('N')) + S(".MAC");
    const QString exact64 = QString(64, QLatin1Char('x'));
    const Case cases[] = {
        {S("ROUTINE.MAC"), S("ROUTINE.MAC")},
        {S("  padded  "), S("padded")},
        {QString(), QString()},
        {exact64, exact64},
        {long100, long100},                // longer than the block: kept whole, nothing overruns
        {QString::fromLatin1("Gr\xFC\xDF"), QString::fromLatin1("Gr\xFC\xDF")},
        {S("61234,5678"), S("61234,5678")},
    };
    for (const Case &c : cases) {
        TNameBuffer *buffer = NewNameBuffer(c.text);
        EXPECT_EQ(NameBufferToStr(buffer), c.expected) << c.text.toStdString();
        FreeNameBuffer(buffer);
    }
    // Refilling clears what a longer name left behind.
    TNameBuffer *buffer = NewNameBuffer(long100);
    StrToNameBuffer(S("short"), buffer);
    EXPECT_EQ(NameBufferToStr(buffer), S("short"));
    FreeNameBuffer(buffer);

    EXPECT_EQ(NameBufferToStr(nullptr), QString());
    FreeNameBuffer(nullptr);
    StrToNameBuffer(S("x"), nullptr);
}

// ---- Routines ---------------------------------------------------------------------------------

TEST(Routines, KindByExtension)
{
    struct Case {
        const char *name;
        int kind;
        const char *global;
        int image, selectedImage;
    };
    const Case cases[] = {
        {"Inc.INC", 2, "rINC", 0, 1},
        {"Code.INT", 3, "ROUTINE", 2, 3},
        {"Macro.MAC", 4, "rMAC", 6, 7},
        {"Basic.BAS", 5, "ROUTINE", 4, 5},
        {"%Z.Dotted.Name.MAC", 4, "rMAC", 6, 7},
        {"lower.mac", 0, "", -1, -1},   // extensions are compared exactly
        {"NoExtension", 0, "", -1, -1},
        {"Page.CSP", 0, "", -1, -1},
        {"MAC", 0, "", -1, -1},
        {"", 0, "", -1, -1},
    };
    for (const Case &c : cases) {
        QString global = S("stale");
        int image = 99, selectedImage = 99;
        EXPECT_EQ(RoutineKindByExt(S(c.name), global, image, selectedImage), c.kind) << c.name;
        EXPECT_EQ(global, S(c.global)) << c.name;
        EXPECT_EQ(image, c.image) << c.name;
        EXPECT_EQ(selectedImage, c.selectedImage) << c.name;
    }
}

TEST(Routines, UserCodeMarkers)
{
    const QString begin = S(" ;Beginning of user code");
    const QString oldBegin = S(" ;Begining of user code");
    const QString end = S(" ;End of user code");
    struct Case {
        QStringList lines;
        int start;
        bool empty;
    };
    const Case cases[] = {
        {{S("Header"), begin, end}, 1, true},
        {{S("Header"), oldBegin, end}, 1, true},
        {{S("Header"), begin, S(" s x=1"), end}, 1, false},
        {{oldBegin, S("x"), begin, end}, 2, true},       // the correct spelling wins wherever it is
        {{S("a"), S("b")}, -1, false},
        {{end, S("x")}, -1, false},                      // no begin marker: never "empty"
        {{S("x"), begin}, 1, false},                     // begin on the last line
        {{S("x"), S(" ;beginning of user code"), end}, -1, false},
        {{S("x"), begin + S(" "), end}, -1, false},      // lines are compared exactly
        {{}, -1, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UserCodeStart(c.lines), c.start) << c.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(UserCodeBlockEmpty(c.lines), c.empty) << c.lines.join(QLatin1Char('|')).toStdString();
    }
}

TEST(Routines, HookTemplateShape)
{
    const QString text = HookRoutineTemplate();
    ASSERT_TRUE(text.endsWith(S("\r\n")));
    QStringList lines = text.split(S("\r\n"));
    lines.removeLast(); // after the final line end
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), S(" ; KRVStudio hook routine. See corresponding functions for details."));

    const QStringList entries = {
        S("PostRead(UserName, ObjectName, ObjectType, &OpenMode, &Message)"),
        S("PreRead(UserName, ObjectName, ObjectType, &OpenMode, &Message)"),
        S("PreSave(UserName, ObjectName, ObjectType, &OpenMode, &Message)"),
        S("PostSave(UserName, ObjectName, ObjectType, &OpenMode, &Message)"),
        S("PostModify(UserName, ObjectName, ObjectType, &OpenMode, &Message)"),
        S("PostClose(Username, ObjectName, ObjectType, &OpenMode, &Message)"),
    };
    // Every line is a comment, an entry point or its " q 0"; entry points come in order, each
    // after one to four comment lines and followed by " q 0", and nothing follows the last.
    qsizetype next = 0;
    int comments = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.startsWith(S(" ;"))) {
            ++comments;
            continue;
        }
        ASSERT_LT(next, entries.size()) << "unexpected line " << line.toStdString();
        ASSERT_EQ(line, entries.at(next));
        EXPECT_GE(comments, 1) << line.toStdString();
        if (next > 0) {
            EXPECT_LE(comments, 4) << line.toStdString();
        }
        ASSERT_LT(i + 1, lines.size());
        EXPECT_EQ(lines.at(i + 1), S(" q 0"));
        ++i;
        ++next;
        comments = 0;
    }
    EXPECT_EQ(next, entries.size());
    EXPECT_EQ(comments, 0);
    const qsizetype headerEnd = text.indexOf(entries.first());
    for (const char *type : {"\"CLS\"", "\"INT\"", "\"MAC\"", "\"BAS\"", "\"CSP\"", "\"CSR\"", "&OpenMode", "&Message"})
        EXPECT_TRUE(text.left(headerEnd).contains(S(type))) << type;
}

// ---- Environment ------------------------------------------------------------------------------

TEST(Environment, TickCountAdvancesInMilliseconds)
{
    const quint32 first = TickCount();
    QThread::msleep(30);
    const quint32 text = TickCountText().toUInt();
    const quint32 second = TickCount();
    EXPECT_GE(quint32(second - first), 25u);
    EXPECT_LT(quint32(second - first), 5000u);
    EXPECT_GE(quint32(text - first), 25u);
    EXPECT_LE(quint32(second - text), 1000u);
}

TEST(Environment, AppendLineToFileCreatesThenAppends)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(S("log.txt"));
    AppendLineToFile(path, S("first"));
    AppendLineToFile(path, QString::fromUtf8("zweite Zeile \xC3\xA4"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first\nzweite Zeile \xC3\xA4\n"));
    EXPECT_THROW(AppendLineToFile(dir.filePath(S("missing/dir/log.txt")), S("x")), EDravexUserError);
}

TEST(Environment, VersionInfoFromApplicationMetadata)
{
    ensureTestApplication();
    QCoreApplication *app = QCoreApplication::instance();
    const QString oldOrganisation = QCoreApplication::organizationName();
    const QString oldName = QCoreApplication::applicationName();
    const QString oldVersion = QCoreApplication::applicationVersion();

    QStringList lines{S("stale")};
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_FALSE(ReadVersionInfo(lines));
    EXPECT_TRUE(lines.isEmpty());

    QCoreApplication::setOrganizationName(S("Dravex"));
    QCoreApplication::setApplicationName(S("krvtest"));
    QCoreApplication::setApplicationVersion(S("5.2.1"));
    app->setProperty("LegalCopyright", S("(c) Dravex"));
    app->setProperty("FileVersion", S("5.2.1.77"));
    ASSERT_TRUE(ReadVersionInfo(lines));
    app->setProperty("LegalCopyright", QVariant());
    app->setProperty("FileVersion", QVariant());
    QCoreApplication::setOrganizationName(oldOrganisation);
    QCoreApplication::setApplicationName(oldName);
    QCoreApplication::setApplicationVersion(oldVersion);

    // In key order; keys without a value (trademarks, comments) are left out.
    QStringList keys;
    for (const QString &line : lines)
        keys.append(line.section(QLatin1Char('='), 0, 0));
    EXPECT_EQ(keys, (QStringList{S("CompanyName"), S("FileDescription"), S("FileVersion"), S("InternalName"),
                                 S("LegalCopyright"), S("OriginalFileName"), S("ProductName"), S("ProductVersion")}));
    EXPECT_TRUE(lines.contains(S("CompanyName=Dravex")));
    EXPECT_TRUE(lines.contains(S("LegalCopyright=(c) Dravex")));
    EXPECT_TRUE(lines.contains(S("FileVersion=5.2.1.77")));
    EXPECT_TRUE(lines.contains(S("ProductVersion=5.2.1")));
    EXPECT_TRUE(lines.contains(S("ProductName=krvtest")));
}

// ---- Class names ------------------------------------------------------------------------------

TEST(ClassNames, QualifyForNewerServers)
{
    struct Case {
        const char *name;
        int version;
        const char *package, *expected;
    };
    const Case cases[] = {
        {"%String", 5, "", "%Library.String"},
        {"%String", 4, "Shop", "%Library.String"},  // a system class never takes the package
        {"Person", 5, "", "User.Person"},
        {"Person", 5, "Shop", "Shop.Person"},
        {"Shop.Person", 5, "Other", "Shop.Person"},
        {"%Library.String", 5, "", "%Library.String"},
        {"Person", 3, "Shop", "Person"},
        {"%String", 3, "", "%String"},
        {"", 5, "Shop", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QualifyClassName(S(c.name), c.version, S(c.package)), S(c.expected)) << c.name << " v" << c.version;
}

TEST(ClassNames, ServerFormBothWays)
{
    struct Case {
        const char *name;
        int version;
        const char *expected;
    };
    const Case cases[] = {
        {"%Library.String", 3, "%String"},
        {"%Library.Persistent", 2, "%Persistent"},
        {"User.Person", 3, "Person"},
        {"Shop.Sub.Person", 3, "Person"},
        {"Person", 3, "Person"},
        {"%String", 3, "%String"},
        {"%String", 4, "%Library.String"},
        {"%Library.String", 5, "%Library.String"},
        {"Person", 5, "User.Person"},
        {"Shop.Person", 5, "Shop.Person"},
        {"", 3, ""},
        {"", 5, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClassNameForServer(S(c.name), c.version), S(c.expected)) << c.name << " v" << c.version;
    // A name in the older form reaches the newer one and back unchanged.
    for (const char *shortName : {"%String", "Person", "%Persistent"}) {
        const QString full = ClassNameForServer(S(shortName), 5);
        EXPECT_EQ(ClassNameForServer(full, 3), S(shortName));
        EXPECT_EQ(QualifyClassName(S(shortName), 5), full);
    }
}

TEST(ClassNames, JoinNamesByVersion)
{
    struct Case {
        QStringList texts;
        int version;
        const char *expected;
    };
    const Case cases[] = {
        {{S("%Library.ClassDefinition"), S("ClassInfo")}, 3, "%Library.ClassDefinition.ClassInfo"},
        {{S("%Library.ClassDefinition"), S("ClassInfo")}, 4, "%Library.ClassDefinition:ClassInfo"},
        {{S("a"), S("b"), S("c")}, 5, "a:b:c"},
        {{S("a")}, 3, "a"},
        {{}, 3, ""},
        {{S(""), S(""), S("a")}, 3, "a"},        // no separator while the result is still empty
        {{S("a"), S(""), S("b")}, 3, "a..b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JoinNames(c.texts, c.version), S(c.expected)) << c.expected;
}

} // namespace
