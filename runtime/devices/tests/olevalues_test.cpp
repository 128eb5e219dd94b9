// The value-item codec both ways, type by type, and the table that numbers the objects handed to
// the server.

#include "runtime/devices/olevalues.h"

#include "fakeautomation.h"

#include "core/cachelist.h"
#include "core/delphifloat.h"

#include <gtest/gtest.h>

namespace {

QByteArray item(const QByteArray &text, int type)
{
    return TCacheList::Build({text, type});
}

QByteArray message(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EOleError &e) {
        return e.message().toLatin1();
    }
    return QByteArray();
}

TEST(OleValueItems, FromTheServerTypeByType)
{
    struct Case {
        QByteArray item;
        int type;
        QVariant scalar;
    };
    const QList<Case> cases = {
        {item("anything", 0), varEmpty, QVariant()},
        {item("anything", 1), varNull, QVariant()},
        {item("-12", 2), varSmallint, QVariant(qint64(-12))},
        {item("40000", 2), varSmallint, QVariant(qint64(0))}, // no 16-bit number
        {item("x", 2), varSmallint, QVariant(qint64(0))},
        {item("123456", 3), varInteger, QVariant(qint64(123456))},
        {item("1.5", 3), varInteger, QVariant(qint64(0))},
        {item("0.1", 4), varSingle, QVariant(double(0.1f))},
        {item("2.25", 5), varDouble, QVariant(2.25)},
        {item("2,25", 5), varDouble, QVariant(0.0)}, // the server always writes "."
        {item("-1E3", 5), varDouble, QVariant(-1000.0)},
        {item("12.34565", 6), varCurrency, QVariant(qint64(123456))}, // halves to even
        {item("12.34575", 6), varCurrency, QVariant(qint64(123458))},
        {item("x", 6), varCurrency, QVariant(qint64(0))},
        {item("60000,43200", 7), varDate, QVariant(38452.5)},
        {item("60000", 7), varDate, QVariant(38452.0)},
        {item("caf\xe9", 8), varOleStr, QVariant(QString::fromLatin1("caf\xe9"))},
        {TCacheList::Build({"no type"}), varOleStr, QVariant(QStringLiteral("no type"))},
        {TCacheList::Build({"odd type", "x"}), varOleStr, QVariant(QStringLiteral("odd type"))},
        {item("-2147352572", 10), varError, QVariant(qint64(-2147352572))},
        {item("2147614724", 10), varError, QVariant(qint64(-2147352572))}, // 0x80020004 either way
        {item("False", 11), varBoolean, QVariant(false)},
        {item("0", 11), varBoolean, QVariant(false)},
        {item("", 11), varBoolean, QVariant(true)},
        {item("True", 11), varBoolean, QVariant(true)},
        {item("255", 17), varByte, QVariant(qint64(255))},
        {item("256", 17), varByte, QVariant(qint64(0))},
    };
    for (const Case &c : cases) {
        const OleValue v = ListTextToVariant(c.item);
        EXPECT_EQ(v.Type, c.type) << c.item.toHex().constData();
        EXPECT_EQ(v.Scalar, c.scalar) << c.item.toHex().constData();
    }
    // No object is named by 0 or nothing.
    for (int type : {varDispatch, varUnknown}) {
        const OleValue none = ListTextToVariant(item("0", type));
        EXPECT_EQ(none.Type, type);
        EXPECT_EQ(none.Object, nullptr);
    }
    for (int type : {12, 257, 4095, 8192, 16384, 14, 16, 256})
        EXPECT_EQ(message([&] { ListTextToVariant(item("1", type)); }),
                  "Not implemented casting in StringToVariant!\r\nVarType = " + QByteArray::number(type));
}

TEST(OleValueItems, ToTheServerTypeByType)
{
    setKorvelDecimalSeparator(',');
    struct Case {
        OleValue value;
        QByteArray text;
    };
    const QList<Case> cases = {
        {OleValue::empty(), ""},
        {OleValue::null(), ""},
        {OleValue::integer(varSmallint, -5), "-5"},
        {OleValue::integer(varInteger, 2000000000), "2000000000"},
        {OleValue::integer(varError, -2147352572), "-2147352572"},
        {OleValue::integer(varByte, 200), "200"},
        {OleValue::real(varSingle, double(0.1f)), "0,1"}, // the user's number format
        {OleValue::real(varDouble, 2.5), "2,5"},
        {OleValue::integer(varCurrency, 123456), "12,3456"},
        {OleValue::integer(varCurrency, 120000), "12"},
        {OleValue::integer(varCurrency, -5), "-0,0005"},
        {OleValue::date(38452.5), "60000,43200"},
        {OleValue::date(-1.25), "21547,21600"},
        {OleValue::text(QString::fromLatin1("caf\xe9")), "caf\xe9"},
        {OleValue{varString, QVariant(QStringLiteral("wide")), {}}, "wide"},
        {OleValue::boolean(true), "True"},
        {OleValue::boolean(false), "False"},
        {OleValue::integer(varShortInt, -3), ""}, // types the conversion has no rule for
        {OleValue::integer(varInt64, 5), ""},
    };
    for (const Case &c : cases) {
        const TCacheList out(VariantToListText(c.value, nullptr));
        EXPECT_EQ(out.GetPiece(1), c.text) << c.value.Type;
        EXPECT_EQ(out.GetPieceInt(2), c.value.Type) << c.value.Type;
    }
    resetKorvelDecimalSeparator();
    for (int type : {12, 13, 257, 4095, 8192, 16384})
        EXPECT_EQ(message([&] { VariantToListText(OleValue::integer(type, 1), nullptr); }),
                  "Not implemented casting in VariantToString!\r\nVarType = " + QByteArray::number(type));
    // A date goes out as it came in.
    EXPECT_EQ(VariantToListText(ListTextToVariant(item("60000,43200", 7)), nullptr), item("60000,43200", 7));
}

TEST(OleValueItems, ObjectsCrossAsNumbersOfTheTableNeverAsAddresses)
{
    const int holder = 0;
    const int other = 0;
    auto sheet = std::make_shared<devtest::FakeSheet>();
    const QByteArray out = VariantToListText(OleValue::object(sheet), &holder);
    const int number = TCacheList(out).GetPieceInt(1);
    EXPECT_GT(number, 1000);
    EXPECT_EQ(TCacheList(out).GetPieceInt(2), varDispatch);
    // The same object keeps its number; another gets a new one.
    EXPECT_EQ(OleObjectTable::NumberOf(sheet, &other), number);
    auto second = std::make_shared<devtest::FakeSheet>();
    const int secondNumber = OleObjectTable::NumberOf(second, &other);
    EXPECT_GT(secondNumber, number);

    const OleValue back = ListTextToVariant(item(QByteArray::number(number), varDispatch));
    EXPECT_EQ(back.Object, sheet);
    EXPECT_EQ(ListTextToVariant(item(QByteArray::number(number), varUnknown)).Type, varUnknown);
    // Numbers the table never gave out, and what an address would look like, name nothing.
    const QByteArray address = QByteArray::number(quintptr(sheet.get()));
    for (const QByteArray &bad : {QByteArray::number(secondNumber + 50), address, QByteArray("12x"), QByteArray("-1001")})
        EXPECT_TRUE(message([&] { ListTextToVariant(item(bad, varDispatch)); }).endsWith("names no automation object of this program"))
            << bad.constData();

    // The holder's entries go with it, and their numbers are never given out again.
    OleObjectTable::Release(&holder);
    EXPECT_EQ(OleObjectTable::Find(number), nullptr);
    EXPECT_EQ(OleObjectTable::Find(secondNumber), second);
    EXPECT_GT(OleObjectTable::NumberOf(sheet, &holder), secondNumber);
    OleObjectTable::Release(&holder);
    OleObjectTable::Release(&other);
}

TEST(OleValueItems, ArgumentListsHoldAtMostSixtyFourItems)
{
    std::vector<TCacheList::Value> items;
    for (int i = 0; i < 64; ++i)
        items.push_back(item(QByteArray::number(i), varInteger));
    const QList<OleValue> args = ListToArguments(TCacheList::Build(items));
    ASSERT_EQ(args.size(), 64);
    EXPECT_EQ(args[63].Scalar.toInt(), 63);
    items.push_back(item("64", varInteger));
    EXPECT_EQ(message([&] { ListToArguments(TCacheList::Build(items)); }), "Too many arguments: 65 (at most 64)");
    EXPECT_TRUE(ListToArguments(QByteArray()).isEmpty());
}

} // namespace
