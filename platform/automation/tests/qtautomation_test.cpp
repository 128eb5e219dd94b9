// Late binding to in-process Qt objects: names to ids, calls with the call array's argument order,
// named arguments, property reads and writes, objects as results, failures with their status
// texts; plugins from the configured folder only; the registry refuses what nobody configured.

#include "platform/automation/qtautomation.h"
#include "platform/automation/tests/automationtesting.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <stdexcept>

class TestSheet : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(int Rows READ Rows)

public:
    explicit TestSheet(QObject *parent = nullptr) : QObject(parent) {}
    QString Title() const { return FTitle; }
    void SetTitle(const QString &value) { FTitle = value; }
    int Rows() const { return 12; }

    Q_INVOKABLE int Subtract(int minuend, int subtrahend) { return minuend - subtrahend; }
    Q_INVOKABLE QString Describe(const QString &name, int age, bool active)
    {
        return QStringLiteral("%1/%2/%3").arg(name).arg(age).arg(active ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    Q_INVOKABLE int Count() { return 0; }
    Q_INVOKABLE int Count(int from) { return from + 1; }
    Q_INVOKABLE QObject *Child()
    {
        if (!FChild)
            FChild = new TestSheet(this);
        return FChild;
    }
    Q_INVOKABLE QString NameOf(TestSheet *sheet) { return sheet ? sheet->Title() : QStringLiteral("none"); }
    Q_INVOKABLE void Refuse() { throw std::runtime_error("the sheet refused"); }
    Q_INVOKABLE qint8 Tiny() { return -3; }

private:
    QString FTitle = QStringLiteral("Sheet");
    QPointer<TestSheet> FChild;
};

namespace {

using automationtest::idOf;
using automationtest::statusOf;

class QtAutomationTest : public ::testing::Test {
protected:
    std::shared_ptr<QtAutomationObject> sheet = QtAutomationObject::owning(new TestSheet);

    OleValue call(const QString &member, int flags, const QList<OleValue> &args, const QList<int> &named = {})
    {
        return sheet->Invoke(idOf(*sheet, member), flags, args, named, 2048, true);
    }
};

TEST_F(QtAutomationTest, NamesGiveStableIdsWithoutRegardToCaseAndOnlyForTheObjectsOwnMembers)
{
    const int title = idOf(*sheet, QStringLiteral("Title"));
    EXPECT_GT(title, 0);
    EXPECT_EQ(idOf(*sheet, QStringLiteral("tITLE")), title);
    auto other = QtAutomationObject::owning(new TestSheet);
    EXPECT_EQ(idOf(*other, QStringLiteral("Subtract")), idOf(*sheet, QStringLiteral("subtract")));
    EXPECT_NE(idOf(*sheet, QStringLiteral("Subtract")), title);
    // Overloads share one member.
    EXPECT_EQ(sheet->GetIDsOfNames({QStringLiteral("Count")}, 0).size(), 1);
    // What every Qt object has is not offered; unknown names are refused.
    for (const char *name : {"deleteLater", "objectName", "NoSuchMember", ""})
        EXPECT_EQ(statusOf([&] { sheet->GetIDsOfNames({QString::fromLatin1(name)}, 0); }), olestatus::UnknownName)
            << name;
    // Parameter names give their positions.
    EXPECT_EQ(sheet->GetIDsOfNames({QStringLiteral("Describe"), QStringLiteral("ACTIVE"), QStringLiteral("name")}, 0),
              (QList<int>{idOf(*sheet, QStringLiteral("Describe")), 2, 0}));
    EXPECT_EQ(statusOf([&] { sheet->GetIDsOfNames({QStringLiteral("Describe"), QStringLiteral("colour")}, 0); }),
              olestatus::UnknownName);
}

TEST_F(QtAutomationTest, TheCallArrayHoldsTheLastParameterFirstAndNamedArgumentsInFront)
{
    // Subtract(minuend, subtrahend) with the array [3, 10]: 10 - 3.
    EXPECT_EQ(call("Subtract", dispMethod, {OleValue::integer(varInteger, 3), OleValue::integer(varInteger, 10)})
                  .Scalar.toInt(),
              7);
    // Named only, in any order.
    const QList<int> ids = sheet->GetIDsOfNames({QStringLiteral("Subtract"), QStringLiteral("subtrahend"),
                                                 QStringLiteral("minuend")}, 0);
    EXPECT_EQ(sheet->Invoke(ids[0], dispMethod, {OleValue::integer(varInteger, 3), OleValue::integer(varInteger, 10)},
                            {ids[1], ids[2]}, 0, true)
                  .Scalar.toInt(),
              7);
    // Named in front, then the positional ones last first: Describe("Ann", 30, active:=True).
    const OleValue described = call("Describe", dispMethod,
                                    {OleValue::boolean(true), OleValue::integer(varInteger, 30), OleValue::text(QStringLiteral("Ann"))},
                                    {2});
    EXPECT_EQ(described.Type, varOleStr);
    EXPECT_EQ(described.Scalar.toString(), QStringLiteral("Ann/30/yes"));
    // The overload is the one with as many parameters as passed.
    EXPECT_EQ(call("Count", dispMethod | dispPropertyGet, {}).Scalar.toInt(), 0);
    EXPECT_EQ(call("Count", dispMethod, {OleValue::integer(varSmallint, 4)}).Scalar.toInt(), 5);
    // Numbers in text convert; other text does not.
    EXPECT_EQ(call("Subtract", dispMethod, {OleValue::text(QStringLiteral("1")), OleValue::text(QStringLiteral("5"))})
                  .Scalar.toInt(),
              4);
    EXPECT_EQ(statusOf([&] { call("Subtract", dispMethod, {OleValue::text(QStringLiteral("x")), OleValue::integer(varInteger, 1)}); }),
              olestatus::TypeMismatch);
    EXPECT_EQ(statusOf([&] { call("Describe", dispMethod, {OleValue::text(QStringLiteral("yes")), OleValue::integer(varInteger, 1), OleValue::text(QStringLiteral("A"))}); }),
              olestatus::TypeMismatch);
}

TEST_F(QtAutomationTest, FlagsChooseBetweenMethodsAndPropertyReadsAndWrites)
{
    EXPECT_EQ(call("Title", dispPropertyGet, {}).Scalar.toString(), QStringLiteral("Sheet"));
    EXPECT_EQ(call("Title", dispMethod | dispPropertyGet, {}).Scalar.toString(), QStringLiteral("Sheet"));
    call("Title", dispPropertyPut, {OleValue::text(QStringLiteral("Sales"))}, {DispIdPropertyPut});
    EXPECT_EQ(call("title", dispPropertyGet, {}).Scalar.toString(), QStringLiteral("Sales"));

    struct Case {
        const char *member;
        int flags;
        QList<OleValue> args;
        QList<int> named;
        qint32 status;
    };
    const QList<Case> refused = {
        {"Title", dispMethod, {}, {}, olestatus::MemberNotFound},                                  // a property is no method
        {"Rows", dispPropertyPut, {OleValue::integer(varInteger, 1)}, {DispIdPropertyPut}, olestatus::MemberNotFound}, // read-only
        {"Title", dispPropertyGet, {OleValue::integer(varInteger, 1)}, {}, olestatus::BadParamCount}, // no index arguments
        {"Title", dispPropertyPut, {OleValue::text(QStringLiteral("a")), OleValue::integer(varInteger, 1)}, {DispIdPropertyPut}, olestatus::BadParamCount},
        {"Subtract", dispPropertyGet, {}, {}, olestatus::MemberNotFound},                           // a method is no property
        {"Subtract", dispPropertyPut, {OleValue::integer(varInteger, 1)}, {DispIdPropertyPut}, olestatus::MemberNotFound},
        {"Subtract", dispMethod, {OleValue::integer(varInteger, 1)}, {}, olestatus::BadParamCount},
        {"Subtract", dispMethod, {OleValue::integer(varInteger, 1), OleValue::integer(varInteger, 2)}, {0, 0}, olestatus::ParamNotFound},
        {"Subtract", dispMethod, {OleValue::integer(varInteger, 1), OleValue::integer(varInteger, 2)}, {7}, olestatus::ParamNotFound},
    };
    for (const Case &c : refused)
        EXPECT_EQ(statusOf([&] { call(QString::fromLatin1(c.member), c.flags, c.args, c.named); }), c.status) << c.member;
    EXPECT_EQ(statusOf([&] { sheet->Invoke(9999, dispMethod, {}, {}, 0, true); }), olestatus::MemberNotFound);
}

TEST_F(QtAutomationTest, ObjectsComeBackAsAutomationObjectsAndGoBackAsTheirQtObjects)
{
    const OleValue child = call("Child", dispMethod, {});
    ASSERT_TRUE(child.isObject());
    EXPECT_EQ(child.Type, varDispatch);
    child.Object->Invoke(idOf(*child.Object, QStringLiteral("Title")), dispPropertyPut,
                         {OleValue::text(QStringLiteral("Inner"))}, {DispIdPropertyPut}, 0, false);
    // Passed back as an argument, the object is the sheet it stands for.
    EXPECT_EQ(call("NameOf", dispMethod, {child}).Scalar.toString(), QStringLiteral("Inner"));
    EXPECT_EQ(call("NameOf", dispMethod, {OleValue::null()}).Scalar.toString(), QStringLiteral("none"));
    EXPECT_EQ(statusOf([&] { call("NameOf", dispMethod, {OleValue::integer(varInteger, 5)}); }), olestatus::TypeMismatch);
    // The result does not keep the object: once its parent is gone, calls say so.
    sheet.reset();
    EXPECT_THROW(child.Object->GetIDsOfNames({QStringLiteral("Title")}, 0), EOleException);
}

TEST_F(QtAutomationTest, TheObjectsOwnFailureAndOddResultTypesComeBackAsTheyShould)
{
    try {
        call("Refuse", dispMethod, {});
        ADD_FAILURE() << "no exception";
    } catch (const EOleException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("the sheet refused"));
    }
    const OleValue tiny = call("Tiny", dispMethod, {});
    EXPECT_EQ(tiny.Type, varShortInt);
    EXPECT_EQ(tiny.Scalar.toInt(), -3);
}

TEST(VariantToOleValue, QtValuesTakeTheAutomationTypeThatKeepsThem)
{
    struct Case {
        QVariant in;
        int type;
        QVariant scalar;
    };
    const QList<Case> cases = {
        {QVariant(), varEmpty, QVariant()},
        {QVariant(true), varBoolean, QVariant(true)},
        {QVariant::fromValue(short(-2)), varSmallint, QVariant(qint64(-2))},
        {QVariant::fromValue(uchar(200)), varByte, QVariant(qint64(200))},
        {QVariant(7), varInteger, QVariant(qint64(7))},
        {QVariant(3000000000u), varDouble, QVariant(3e9)},
        {QVariant(qlonglong(-40)), varInteger, QVariant(qint64(-40))},
        {QVariant(qlonglong(1) << 60), varOleStr, QVariant(QStringLiteral("1152921504606846976"))},
        {QVariant(1.5f), varSingle, QVariant(1.5)},
        {QVariant(QByteArray("ab\xe9")), varOleStr, QVariant(QString::fromLatin1("ab\xe9"))},
        {QVariant(QDateTime(QDate(1899, 12, 31), QTime(12, 0))), varDate, QVariant(1.5)},
    };
    for (const Case &c : cases) {
        const OleValue v = variantToOleValue(c.in);
        EXPECT_EQ(v.Type, c.type) << c.in.typeName();
        EXPECT_EQ(v.Scalar, c.scalar) << c.in.typeName();
    }
    EXPECT_THROW(variantToOleValue(QVariant(QStringList{QStringLiteral("a")})), EOleSysError);
}

TEST(QtAutomationProvider, PluginsComeOnlyFromTheConfiguredFolder)
{
    QtAutomationProvider withPlugins;
    withPlugins.SetPluginFolder(QStringLiteral(KORVEL_TEST_PLUGIN_FOLDER));
    ASSERT_TRUE(withPlugins.Knows(QStringLiteral("korvel.testcounter")));
    EXPECT_FALSE(withPlugins.Knows(QStringLiteral("Korvel.Other")));
    auto counter = withPlugins.CreateObject(QStringLiteral("Korvel.TestCounter"));
    ASSERT_NE(counter, nullptr);
    const int add = idOf(*counter, QStringLiteral("Add"));
    counter->Invoke(add, dispMethod, {OleValue::integer(varInteger, 5)}, {}, 0, false);
    EXPECT_EQ(counter->Invoke(add, dispMethod, {OleValue::integer(varInteger, 2)}, {}, 0, true).Scalar.toInt(), 7);
    EXPECT_EQ(counter->Invoke(idOf(*counter, QStringLiteral("value")), dispPropertyGet, {}, {}, 0, true).Scalar.toInt(), 7);

    QtAutomationProvider elsewhere;
    elsewhere.SetPluginFolder(QStringLiteral(KORVEL_TEST_PLUGIN_FOLDER) + QStringLiteral("/.."));
    EXPECT_FALSE(elsewhere.Knows(QStringLiteral("Korvel.TestCounter")));
    EXPECT_EQ(statusOf([&] { elsewhere.CreateObject(QStringLiteral("Korvel.TestCounter")); }), olestatus::ClassString);
    QtAutomationProvider none;
    EXPECT_FALSE(none.Knows(QStringLiteral("Korvel.TestCounter")));
}

TEST(AutomationRegistry, CreatesOnlyWhatAProviderWasConfiguredFor)
{
    AutomationRegistry &registry = AutomationRegistry::instance();
    registry.Reset(false);
    auto provider = std::make_shared<QtAutomationProvider>();
    provider->RegisterClass(QStringLiteral("Korvel.Sheet"), [] { return new TestSheet; });
    registry.AddProvider(provider);

    auto made = registry.CreateObject(QStringLiteral("KORVEL.SHEET"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(idOf(*made, QStringLiteral("Title")), idOf(*QtAutomationObject::owning(new TestSheet), QStringLiteral("Title")));
    try {
        registry.CreateObject(QStringLiteral("Korvel.Unknown"));
        ADD_FAILURE() << "no exception";
    } catch (const EOleSysError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid class string"));
    }
    EXPECT_EQ(statusOf([&] { registry.ActiveObject(QStringLiteral("Korvel.Sheet")); }), olestatus::Unavailable);
    TestSheet running;
    running.SetTitle(QStringLiteral("Running"));
    provider->RegisterActiveObject(QStringLiteral("Korvel.Sheet"), &running);
    auto active = registry.ActiveObject(QStringLiteral("korvel.sheet"));
    EXPECT_EQ(active->Invoke(idOf(*active, QStringLiteral("Title")), dispPropertyGet, {}, {}, 0, true).Scalar.toString(),
              QStringLiteral("Running"));
    registry.Reset(false);
}

} // namespace

#include "qtautomation_test.moc"
