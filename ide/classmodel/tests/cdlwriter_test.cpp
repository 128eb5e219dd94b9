// The CDL writer: golden texts of one class of each kind, the value and flag forms, and the
// version- and storage-dependent shapes.

#include "ide/classmodel/cdlformresource.h"
#include "ide/classmodel/cdlwriter.h"
#include "ide/classmodel/tests/cdlsamples.h"

#include "core/errors.h"
#include "platform/designer/formbinary.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace cdlsamples;

namespace {

QString written(TCacheClass &c)
{
    QStringList lines;
    WriteCDL(c, lines);
    return CDLText(lines);
}

struct GoldenCase {
    const char *file;
    std::unique_ptr<TCacheClass> (*make)();
};

std::unique_ptr<TCacheClass> makePersistent() { return persistentClass(); }

} // namespace

TEST(CDLWriter, GoldenTextOfEachClassKind)
{
    const GoldenCase cases[] = {
        {"persistent.cdl", makePersistent},
        {"serial.cdl", serialClass},
        {"form.cdl", formClass},
        {"everymember.cdl", everyMemberClass},
        {"sqlstorage.cdl", sqlStorageClass},
    };
    for (const GoldenCase &c : cases) {
        SCOPED_TRACE(c.file);
        auto cls = c.make();
        const QString expected = fixtureText(L(c.file));
        ASSERT_FALSE(expected.isEmpty()) << "missing fixture " << c.file;
        const QString actual = written(*cls);
        EXPECT_EQ(actual, expected) << actual.toStdString();
        // Every line break of the saved text is CR LF.
        EXPECT_EQ(QString(actual).remove(L("\r\n")).count(QLatin1Char('\n')), 0);
        EXPECT_EQ(QString(actual).remove(L("\r\n")).count(QLatin1Char('\r')), 0);
    }
}

TEST(CDLWriter, WritingLeavesTheClassAsItWas)
{
    // A %CacheSQLStorage without an SQL definition is tested without adding one.
    auto c = newClass(L("A.B"));
    TStorageDefinition *storage = c->AddStorage(L("S"));
    storage->Type = L("%Library.CacheSQLStorage");
    written(*c);
    EXPECT_TRUE(storage->SQLMaps.isEmpty());
}

TEST(CDLWriter, EmptyClassOnEachServerGeneration)
{
    auto old = newClass(L("Bare"), 4, 1);
    EXPECT_EQ(written(*old), L("class Bare\r\n{\r\n\tabstract = 0;\r\n\tsystem = 0;\r\n\tddlallowed = 0;\r\n"
                               "\tsqlrowidprivate = 0;\r\n\tnot final;\r\n\tdatatype = 0;\r\n}\r\n"));
    // From 4.2 on the three keywords with defaults follow the datatype flag.
    auto current = newClass(L("Bare"), 4, 2);
    EXPECT_TRUE(written(*current).endsWith(
        L("\tdatatype = 0;\r\n\tlanguage = cache;\r\n\tclientdatatype = VARCHAR;\r\n\todbctype = VARCHAR;\r\n}\r\n")));
}

TEST(CDLWriter, ClassTypeLinesOnlyFromVersion42)
{
    for (const auto &[major, minor, expectClassType] : {std::tuple{4, 1, false}, std::tuple{4, 2, true}, std::tuple{5, 0, true}}) {
        SCOPED_TRACE(major * 10 + minor);
        auto c = persistentClass(major, minor);
        c->StorageStrategy = L("Custom");
        const QString text = written(*c);
        EXPECT_EQ(text.contains(L("\tclasstype = persistent;\r\n")), expectClassType);
        EXPECT_TRUE(text.contains(L("\tpersistent = Custom;\r\n")));
    }
}

TEST(CDLWriter, ValueForms)
{
    struct Case {
        const char *text;
        int level;
        bool colon;
        bool block;
        const char *expected;
    } cases[] = {
        // One line: inline, quotes doubled, the trailing line break dropped.
        {"Say \"hi\"\r\n", 1, false, false, "\"Say \"\"hi\"\"\";"},
        {"one\n", 2, false, false, "\"one\";"},
        // Several lines: a block on the next lines, one level deeper, no colons.
        {"a\r\nb", 1, false, false, "\r\n\t{\r\n\t\ta\r\n\t\tb\r\n\t}\r\n"},
        // Code: always a block, each line after a colon.
        {" Quit 1", 2, true, true, "\r\n\t\t{\r\n\t\t\t: Quit 1\r\n\t\t}\r\n"},
        // No line at all is a block too.
        {"", 1, true, false, "\r\n\t{\r\n\t}\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TCDLWriter::FormatCDLValue(L(c.text), c.level, L("{}"), c.colon, c.block), L(c.expected));
    }
    EXPECT_EQ(TCDLWriter::FlagOrZero(L("abstract"), true), L("abstract"));
    EXPECT_EQ(TCDLWriter::FlagOrZero(L("abstract"), false), L("abstract = 0"));
    EXPECT_EQ(TCDLWriter::FlagOrNot(L("final"), true), L("final"));
    EXPECT_EQ(TCDLWriter::FlagOrNot(L("final"), false), L("not final"));
}

TEST(CDLWriter, StorageKinds)
{
    auto c = newClass(L("S.T"));
    const char *types[] = {"%CacheStorage", "%Library.CacheSerialState", "%CacheSQLStorage", "%Library.CacheSQLStorage",
                           "%Other.Storage"};
    int n = 0;
    for (const char *type : types) {
        TStorageDefinition *s = c->AddStorage(QStringLiteral("S%1").arg(n++));
        s->Type = L(type);
    }
    // The last SQL storage has a map: its block carries the SQL part.
    c->Storages.GetItem(3)->GetSQLDefinition()->Maps.Add()->Name = L("M");
    const QString text = written(*c);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("\tstorage S%1\r\n").arg(i))) << i;
    EXPECT_FALSE(text.contains(L("storage S4")));
    EXPECT_EQ(text.count(L("\t\tsql\r\n")), 1);
    EXPECT_TRUE(text.contains(L("\t\t\tmap M\r\n")));

    // No type is the server's default storage, as its own export files leave it: written, with
    // no type line.
    auto plain = newClass(L("S.U"));
    plain->AddStorage(L("Default"))->DataLocation = L("^S.UD");
    const QString plainText = written(*plain);
    EXPECT_TRUE(plainText.contains(L("\tstorage Default\r\n\t{\r\n\t\tdatalocation = ^S.UD;\r\n")))
        << plainText.toStdString();
    EXPECT_FALSE(plainText.contains(L("\t\ttype =")));
}

TEST(CDLWriter, DataDefinitionFallbacks)
{
    auto c = newClass(L("S.T"));
    TStorageDefinition *s = c->AddStorage(L("Default"));
    s->Type = L("%Library.CacheStorage");
    TStorageDataDefinition *d = s->DataDefinitions.Add();
    d->Name = L("D");
    d->Attribute = L("Street");
    TStorageDataValueDefinition *blank = d->Values.Add();
    blank->Name = L("1");
    const QString text = written(*c);
    EXPECT_TRUE(text.contains(L("\t\t\tstructure = listnode;\r\n\t\t\tvalue = Street;\r\n")));
    EXPECT_FALSE(text.contains(L("value (1)")));
}

TEST(CDLWriter, FormClassWithDesignMethodsHasNoResourceBlock)
{
    auto c = formClass();
    c->AddMethod(L("DesignDefinition"))->Implementation = QStringList{L("#if 0"), L(" ;object Form1: TForm1"), L("#endif")};
    const QString text = written(*c);
    EXPECT_FALSE(text.contains(L("Form Resource")));
    EXPECT_TRUE(text.contains(L("\tmethod DesignDefinition()\r\n")));
}

// A binary design with every kind of value a form streams, written byte by byte: the converter
// gives the text form of each (lists, collections with and without an order, the four float
// encodings with their suffixes, and integers of every width).
TEST(CDLWriter, FormResourceConversionReadsEveryValueKind)
{
    QByteArray b("TPF0");
    auto str = [&](const char *s) {
        b += char(qstrlen(s));
        b += s;
    };
    auto le = [&](auto value) {
        char bytes[sizeof(value)];
        qToLittleEndian(value, bytes);
        b += QByteArray(bytes, sizeof(value));
    };
    str("TForm1");
    str("Form1");
    str("Items.Strings");
    b += char(1); // list
    b += char(6);
    str("first");
    b += char(2); // 8-bit integer inside a list
    b += char(-7);
    b += char(1); // a list inside the list
    b += char(6);
    str("inner");
    b += char(0);
    b += char(0);
    str("Columns");
    b += char(14); // collection
    b += char(1);  // an item without an order
    str("Width");
    b += char(4); // 32-bit integer
    le(qint32(-100000));
    str("Title.Caption");
    b += char(6);
    str("Name");
    b += char(0);
    b += char(2); // an item with the order 5
    b += char(5);
    b += char(1);
    str("Expanded");
    b += char(9); // True
    b += char(0);
    b += char(0); // end of the collection
    str("Big");
    b += char(19); // 64-bit integer
    le(qint64(-5000000000LL));
    str("Mid");
    b += char(3); // 16-bit integer
    le(qint16(-300));
    str("Ratio");
    b += char(5); // extended
    b += extendedBytes(1.5L);
    str("Half");
    b += char(21); // double
    le(double(0.25));
    str("Scale");
    b += char(15); // single
    le(float(2.5f));
    str("Price");
    b += char(16); // currency, in its 1/10000 units
    le(qint64(125000));
    str("When");
    b += char(17); // date
    le(double(36526.5));
    b += char(0); // end of the properties
    b += char(0); // no children

    const QStringList expected = {L("object Form1: TForm1"),
                                  L("  Items.Strings = ("),
                                  L("    'first'"),
                                  L("    -7"),
                                  L("    ("),
                                  L("      'inner'))"),
                                  L("  Columns = <"),
                                  L("    item"),
                                  L("      Width = -100000"),
                                  L("      Title.Caption = 'Name'"),
                                  L("    end"),
                                  L("    item [5]"),
                                  L("      Expanded = True"),
                                  L("    end>"),
                                  L("  Big = -5000000000"),
                                  L("  Mid = -300"),
                                  L("  Ratio = 1.5"),
                                  L("  Half = 0.25"),
                                  L("  Scale = 2.5s"),
                                  L("  Price = 125000c"),
                                  L("  When = 36526.5d"),
                                  L("end")};
    EXPECT_EQ(FormResourceToText(b).join(L("\n")).toStdString(), expected.join(L("\n")).toStdString());
    // Behind the resource header of a form file too.
    QByteArray withHeader = QByteArray::fromHex("ff0a00") + "TFORM1" + QByteArray(1, '\0') + QByteArray::fromHex("3010");
    QByteArray size(4, '\0');
    qToLittleEndian(quint32(b.size()), size.data());
    withHeader += size + b;
    EXPECT_EQ(FormResourceToText(withHeader), FormResourceToText(b));
}

TEST(CDLWriter, FormResourceConversionRejectsDamagedData)
{
    const QByteArray good = binaryFormDesign();
    EXPECT_EQ(FormResourceToText(good).constFirst(), L("object Form1: TForm1"));
    // Cut anywhere inside the component stream, the reader stops with an error instead of
    // reading past the end.
    for (qsizetype cut = good.indexOf("TPF0"); cut < good.size(); cut += 7)
        EXPECT_THROW(FormResourceToText(good.left(cut)), EConvertError) << cut;
    QByteArray badType = good;
    badType[badType.indexOf("Left") + 4] = char(0x63);
    EXPECT_THROW(FormResourceToText(badType), EConvertError);
}
