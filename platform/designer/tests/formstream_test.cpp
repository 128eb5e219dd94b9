// The design text and the binary form: real form files read and written back byte for byte, the
// writer's layout rules, the binary encoding, and malformed input refused with its line.

#include "platform/designer/formbinary.h"
#include "platform/designer/formtext.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString formsDir() { return QStringLiteral(KORVEL_FORMS_DIR); }

// Line ends as the writer makes them, and without a byte-order mark.
QByteArray normalized(QByteArray text)
{
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    text.replace("\r\n", "\n");
    text.replace("\n", "\r\n");
    if (!text.endsWith("\r\n"))
        text.append("\r\n");
    return text;
}

TEST(FormText, RealTextFormsComeBackByteForByte)
{
    const QStringList files = QDir(formsDir()).entryList({QStringLiteral("*.txt.dfm")}, QDir::Files);
    ASSERT_GE(files.size(), 4);
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray text = normalized(readFile(formsDir() + QLatin1Char('/') + name));
        const FormObject root = readFormText(text);
        EXPECT_FALSE(root.className.isEmpty());
        EXPECT_EQ(writeFormText(root), text);
        // Through the binary form: the structure survives, and after one pass (which writes
        // numbers in their shortest form) the text is stable.
        const FormObject viaBinary = readFormBinary(writeFormBinary(root, true));
        EXPECT_EQ(viaBinary.children.size(), root.children.size());
        EXPECT_EQ(viaBinary.properties.size(), root.properties.size());
        const QByteArray once = writeFormText(viaBinary);
        EXPECT_EQ(formBinaryToText(writeFormBinary(readFormText(once))), once);
    }
}

TEST(FormBinary, RealBinaryFormsConvertToTextAndBack)
{
    const QStringList files = QDir(formsDir()).entryList({QStringLiteral("*.bin.dfm")}, QDir::Files);
    ASSERT_GE(files.size(), 3);
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readFile(formsDir() + QLatin1Char('/') + name);
        ASSERT_TRUE(isBinaryForm(bytes));
        const QByteArray text = formBinaryToText(bytes);
        EXPECT_TRUE(text.startsWith("object ")) << text.left(40).constData();
        EXPECT_FALSE(isBinaryForm(text));
        // The text reads back to the same tree, and that tree writes the same text.
        const FormObject again = readFormText(text);
        EXPECT_EQ(writeFormText(again), text);
        // Written as a resource again, the stream is the original one (these files use the
        // smallest integer types and short strings, as the writer does).
        const qsizetype start = bytes.indexOf("TPF0");
        EXPECT_EQ(writeFormBinary(again).toHex(), bytes.mid(start).toHex());
    }
}

TEST(FormBinary, KnownFileReadsItsHeaderAndProperties)
{
    const QByteArray bytes = readFile(formsDir() + QStringLiteral("/PassDlg.bin.dfm"));
    ASSERT_FALSE(bytes.isEmpty());
    const FormObject root = readFormBinary(bytes);
    EXPECT_EQ(root.className, QStringLiteral("TPasswordDlg"));
    EXPECT_EQ(root.name, QStringLiteral("PasswordDlg"));
    ASSERT_NE(root.findProperty(QStringLiteral("Caption")), nullptr);
    EXPECT_EQ(root.findProperty(QStringLiteral("Caption"))->value.text, QStringLiteral("Set Password"));
    EXPECT_EQ(root.findProperty(QStringLiteral("Left"))->value.integer, 411);
    EXPECT_EQ(root.findProperty(QStringLiteral("BorderStyle"))->value.text, QStringLiteral("bsDialog"));
    ASSERT_FALSE(root.children.empty());
    EXPECT_EQ(root.children.front().className, QStringLiteral("TLabel"));
}

TEST(FormText, WriterLayout)
{
    FormObject form;
    form.name = QStringLiteral("Form1");
    form.className = QStringLiteral("TForm1");
    form.setProperty(QStringLiteral("Caption"), FormValue::stringValue(QStringLiteral("It's")));
    form.setProperty(QStringLiteral("Hint"), FormValue::stringValue(QStringLiteral("a\r\nb") + QChar(0x416)));
    form.setProperty(QStringLiteral("Anchors"), FormValue::set({QStringLiteral("akLeft"), QStringLiteral("akTop")}));
    form.setProperty(QStringLiteral("Font.Style"), FormValue::set({}));
    form.setProperty(QStringLiteral("Scale"), FormValue::floatValue(QStringLiteral("1.5")));
    form.setProperty(QStringLiteral("Ratio"), FormValue::floatValue(QStringLiteral("2.25"), FormValue::FloatType::Single));
    form.setProperty(QStringLiteral("Data"), FormValue::binary(QByteArray(33, '\xAB')));
    form.setProperty(QStringLiteral("Empty"), FormValue::binary({}));
    form.setProperty(QStringLiteral("Items.Strings"),
                     FormValue::list({FormValue::stringValue(QStringLiteral("a")), FormValue::stringValue({})}));
    FormValue columns = FormValue::emptyCollection();
    columns.collection.push_back(FormCollectionItem{{}, {FormProperty{QStringLiteral("Width"), FormValue::integerValue(-20)}}});
    columns.collection.push_back(FormCollectionItem{7, {}});
    form.setProperty(QStringLiteral("Columns"), columns);
    form.setProperty(QStringLiteral("Panels"), FormValue::emptyCollection());
    FormObject page;
    page.className = QStringLiteral("TPage");
    page.childPos = 2;
    form.children.push_back(page);

    const QByteArray expected = "object Form1: TForm1\r\n"
                                "  Caption = 'It'#39's'\r\n"
                                "  Hint = 'a'#13#10'b'#1046\r\n"
                                "  Anchors = [akLeft, akTop]\r\n"
                                "  Font.Style = []\r\n"
                                "  Scale = 1.5\r\n"
                                "  Ratio = 2.25s\r\n"
                                "  Data = {\r\n"
                                "    ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB\r\n"
                                "    AB}\r\n"
                                "  Empty = {}\r\n"
                                "  Items.Strings = (\r\n"
                                "    'a'\r\n"
                                "    '')\r\n"
                                "  Columns = <\r\n"
                                "    item\r\n"
                                "      Width = -20\r\n"
                                "    end\r\n"
                                "    item [7]\r\n"
                                "    end>\r\n"
                                "  Panels = <>\r\n"
                                "  object TPage [2]\r\n"
                                "  end\r\n"
                                "end\r\n";
    EXPECT_EQ(writeFormText(form), expected);
    EXPECT_EQ(readFormText(expected), form);
    EXPECT_EQ(readFormBinary(writeFormBinary(form)), form);
}

// Strings longer than one line start on their own line and are cut after 64 characters; a run of
// codes counts one character each, and a line never ends with a dangling " +".
TEST(FormText, LongStringsAreCutAtSixtyFourCharacters)
{
    const QString exactly64(64, QLatin1Char('x'));
    const QString text65 = exactly64 + QLatin1Char('y');
    const QString withCodes = QString(62, QLatin1Char('a')) + QStringLiteral("\r\n") + QStringLiteral("tail");
    const struct {
        QString value;
        QByteArray written;
    } cases[] = {
        {exactly64, "'" + exactly64.toLatin1() + "'"},
        {text65, "\r\n    '" + exactly64.toLatin1() + "' +\r\n    'y'"},
        {withCodes, "\r\n    '" + QByteArray(62, 'a') + "'#13#10 +\r\n    'tail'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        FormObject o;
        o.className = QStringLiteral("TLabel");
        o.setProperty(QStringLiteral("Caption"), FormValue::stringValue(c.value));
        const QByteArray text = writeFormText(o);
        EXPECT_EQ(text, "object TLabel\r\n  Caption = " + c.written + "\r\nend\r\n");
        EXPECT_EQ(readFormText(text).findProperty(QStringLiteral("Caption"))->value.text, c.value);
    }
}

TEST(FormBinary, ValueEncodings)
{
    FormObject o;
    o.className = QStringLiteral("TX");
    o.name = QStringLiteral("X");
    o.setProperty(QStringLiteral("A"), FormValue::integerValue(-1));
    o.setProperty(QStringLiteral("B"), FormValue::integerValue(300));
    o.setProperty(QStringLiteral("C"), FormValue::integerValue(70000));
    o.setProperty(QStringLiteral("D"), FormValue::integerValue(5000000000LL));
    o.setProperty(QStringLiteral("E"), FormValue::identifier(QStringLiteral("True")));
    o.setProperty(QStringLiteral("F"), FormValue::stringValue(QString(300, QLatin1Char('z'))));
    o.setProperty(QStringLiteral("G"), FormValue::stringValue(QString(QChar(0x416))));
    o.setProperty(QStringLiteral("H"), FormValue::floatValue(QStringLiteral("0.1")));
    const QByteArray b = writeFormBinary(o);
    EXPECT_EQ(b.left(4), "TPF0");
    EXPECT_TRUE(b.contains(QByteArray::fromHex("0141" "02ff")));             // vaInt8 -1
    EXPECT_TRUE(b.contains(QByteArray::fromHex("0142" "032c01")));           // vaInt16 300
    EXPECT_TRUE(b.contains(QByteArray::fromHex("0143" "0470110100")));       // vaInt32 70000
    EXPECT_TRUE(b.contains(QByteArray::fromHex("0144" "1300f2052a01000000"))); // vaInt64
    EXPECT_TRUE(b.contains(QByteArray::fromHex("0145" "09")));               // vaTrue
    EXPECT_TRUE(b.contains(QByteArray::fromHex("0146" "0c2c010000")));       // vaLString 300
    EXPECT_TRUE(b.contains(QByteArray::fromHex("0147" "12010000001604")));   // vaWString
    const FormObject back = readFormBinary(b);
    EXPECT_EQ(back, o);
    // Extended numbers keep every digit the text gave.
    EXPECT_EQ(writeFormText(back), writeFormText(o));
    for (long double x : {0.1L, -1.5L, 1e300L, 3.0L, 1e-4000L, 0.0L}) {
        EXPECT_EQ(extendedValue(extendedBytes(x).constData()), x);
    }
    EXPECT_EQ(extendedBytes(1.0L).toHex(), "0000000000000080ff3f");
}

TEST(FormText, MalformedTextIsRefusedWithItsLine)
{
    const struct {
        QByteArray text;
        const char *message;
    } cases[] = {
        {"", "Line 1: 'object' expected"},
        {"object A: TA\r\n  X = \r\nend", "Line 3: 'end' expected"},
        {"object A: TA\r\n  X = ]\r\nend", "Line 2: Invalid property value"},
        {"object A: TA\r\n  X = 'open\r\nend\r\n", "Line 2: Unterminated string"},
        {"object A: TA\r\n  X = 1\r\n", "Line 3: 'end' expected"},
        {"object A: TA\r\n  D = {0A1}\r\nend", "Line 2: Invalid binary value"},
        {"object A: TA\r\n  D = {0AZZ}\r\nend", "Line 2: Invalid binary value"},
        {"object A: TA\r\n  S = [a b]\r\nend", "Line 2: ',' expected"},
        {"object A: TA\r\n  C = < x >\r\nend", "Line 2: 'item' expected"},
        {"object A: TA\r\n  N = 99999999999999999999\r\nend", "Line 2: Number out of range"},
        {"object A: TA\r\n  N = 'a' + 5\r\nend", "Line 2: String expected"},
        {"object A: TA\r\nend\r\nobject B: TB\r\nend", "Text after the end of the form"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.constData());
        try {
            readFormText(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const EFormStreamError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
    // Deep nesting is refused, not run into the stack's end.
    QByteArray deep;
    for (int i = 0; i < 300; ++i)
        deep += "object A: TA\n";
    EXPECT_THROW(readFormText(deep), EFormStreamError);
    QByteArray lists = "object A: TA\n X = ";
    lists += QByteArray(5000, '(');
    EXPECT_THROW(readFormText(lists), EFormStreamError);
}

TEST(FormBinary, MalformedBinaryIsRefused)
{
    const QByteArray good = writeFormBinary(readFormText("object A: TA\r\n  X = 'abc'\r\nend\r\n"), true);
    for (qsizetype n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_THROW(readFormBinary(good.left(n)), EFormStreamError);
    }
    QByteArray unknownType = writeFormBinary(readFormText("object A: TA\r\n  X = 1\r\nend\r\n"));
    unknownType[unknownType.indexOf('X') + 1] = char(99);
    EXPECT_THROW(readFormBinary(unknownType), EFormStreamError);
    EXPECT_THROW(readFormBinary(good + "junk"), EFormStreamError);
    EXPECT_NO_THROW(readFormBinary(good + QByteArray(3, '\0')));
    // Behind the header of a 32-bit resource file (an empty first entry, then the form's).
    const QByteArray stream = good.mid(good.indexOf("TPF0"));
    QByteArray res = QByteArray::fromHex("00000000" "20000000" "ffff0000" "ffff0000" "00000000" "0000" "0000"
                                         "00000000" "00000000");
    QByteArray entry(4, '\0');
    qToLittleEndian(quint32(stream.size()), entry.data());
    entry += QByteArray::fromHex("20000000" "ffff0a00" "ffff0100" "00000000" "00000000" "00000000" "00000000");
    res += entry + stream;
    ASSERT_EQ(res.indexOf("TPF0"), 64);
    EXPECT_TRUE(isBinaryForm(res));
    EXPECT_EQ(readFormBinary(res), readFormBinary(good));
    EXPECT_FALSE(isBinaryForm("object A: TA"));
}

} // namespace
