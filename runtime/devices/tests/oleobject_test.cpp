// TMOleObject's dispatcher against a provider of the tests' own: each call family reaches the
// object with its own flags and its argument order, named calls carry their ids, results come
// back as value items, objects as numbers of the engine's table, and every failure takes the
// wrapper's exception path.

#include "runtime/devices/molecontainer.h"
#include "runtime/devices/moleobject.h"
#include "runtime/devices/olevalues.h"

#include "fakeautomation.h"
#include "recordingprompts.h"

#include "runtime/objects/classbuilder.h"

#include "core/cachelist.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

using devtest::FakeSheet;

QByteArray valueItem(const QByteArray &text, int type)
{
    return TCacheList::Build({text, type});
}

class OleObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wrapper.reset(createWrapper<TMOleObject>(nullptr));
        wrapper->SetOref(QStringLiteral("17"));
    }

    QByteArray call(const QString &method, std::initializer_list<TCacheList::Value> args = {})
    {
        return wrapper->CallMethod(method, TCacheList::Build(args));
    }

    // The sheet the wrapper made last.
    FakeSheet &sheet() { return *fake.provider->made.last().lock(); }

    QStringList promptTexts() const { return prompts.texts(); }

    devtest::ScopedFakeProvider fake;
    devtest::RecordingPrompts prompts;
    std::unique_ptr<TMOleObject> wrapper;
};

TEST_F(OleObjectTest, EachCallFamilyReachesTheObjectWithItsFlagsAndArgumentOrder)
{
    ASSERT_EQ(call("CreateObject", {"korvel.fake"}), "");
    ASSERT_EQ(fake.provider->made.size(), 1);
    const QByteArray a = valueItem("3", varInteger);
    const QByteArray b = valueItem("10", varInteger);
    const QByteArray x = valueItem("x", varOleStr);
    struct Case {
        const char *method;
        std::vector<TCacheList::Value> args;
        int id;
        int flags;
        int argCount;
        QList<int> named;
        bool wantResult;
    };
    const QList<Case> cases = {
        {"CallOleProcedureNoParams", {"title"}, 2, dispMethod | dispPropertyGet, 0, {}, false},
        {"CallOleProcedureNoParamsByID", {2}, 2, dispMethod | dispPropertyGet, 0, {}, false},
        {"CallOleFunctionNoParams", {"Title"}, 2, dispMethod | dispPropertyGet, 0, {}, true},
        {"CallOleFunctionNoParamsByID", {"2"}, 2, dispMethod | dispPropertyGet, 0, {}, true},
        {"CallOleProcedure", {"Subtract", TCacheList::Build({a, b})}, 1, dispMethod, 2, {}, false},
        {"CallOleProcedureByID", {1, TCacheList::Build({a, b})}, 1, dispMethod, 2, {}, false},
        {"CallOleFunction", {"Subtract", TCacheList::Build({a, b})}, 1, dispMethod, 2, {}, true},
        {"CallOleFunctionByID", {1, TCacheList::Build({a, b})}, 1, dispMethod, 2, {}, true},
        {"CallOleProcedureNamedParams", {"Subtract", TCacheList::Build({a, b}), TCacheList::Build({"subtrahend", "MINUEND"})}, 1, dispMethod, 2, {1, 0}, false},
        {"CallOleFunctionNamedParams", {"Subtract", TCacheList::Build({a, b}), TCacheList::Build({"subtrahend", "minuend"})}, 1, dispMethod, 2, {1, 0}, true},
        {"GetOleProperty", {"Cell", TCacheList::Build({a, b})}, 6, dispPropertyGet, 2, {}, true},
        {"GetOlePropertyByID", {6, TCacheList::Build({a, b})}, 6, dispPropertyGet, 2, {}, true},
        {"SetOleProperty", {"Cell", x, TCacheList::Build({a, b})}, 6, dispPropertyPut, 3, {DispIdPropertyPut}, false},
        {"SetOlePropertyByID", {6, x, TCacheList::Build({a, b})}, 6, dispPropertyPut, 3, {DispIdPropertyPut}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        sheet().calls.clear();
        wrapper->CallMethod(QString::fromLatin1(c.method), TCacheList::Build(c.args));
        ASSERT_EQ(sheet().calls.size(), 1);
        const devtest::RecordedCall &made = sheet().calls.first();
        EXPECT_EQ(made.id, c.id);
        EXPECT_EQ(made.flags, c.flags);
        EXPECT_EQ(made.args.size(), c.argCount);
        EXPECT_EQ(made.named, c.named);
        EXPECT_EQ(made.wantResult, c.wantResult);
    }
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
    // A written property: the value first, then the index arguments as listed.
    const devtest::RecordedCall &put = sheet().calls.first();
    EXPECT_EQ(put.args[0].Scalar.toString(), QStringLiteral("x"));
    EXPECT_EQ(put.args[1].Scalar.toInt(), 3);
    EXPECT_EQ(put.args[2].Scalar.toInt(), 10);
}

TEST_F(OleObjectTest, ResultsComeBackAsValueItemsWithTheListedArgumentLastFirst)
{
    call("CreateObject", {"Korvel.Fake"});
    // A then B: B is the first parameter, so Subtract(10, 3).
    EXPECT_EQ(call("CallOleFunction", {"Subtract", TCacheList::Build({valueItem("3", 3), valueItem("10", 3)})}),
              valueItem("7", varInteger));
    // Named: item n goes with name n, whatever the order.
    EXPECT_EQ(call("CallOleFunctionNamedParams", {"Subtract", TCacheList::Build({valueItem("3", 3), valueItem("10", 3)}),
                                                  TCacheList::Build({"subtrahend", "minuend"})}),
              valueItem("7", varInteger));
    EXPECT_EQ(call("CallOleFunctionNamedParams", {"Subtract", TCacheList::Build({valueItem("3", 3), valueItem("10", 3)}),
                                                  TCacheList::Build({"minuend", "subtrahend"})}),
              valueItem("-7", varInteger));
    // A date goes there and back unchanged; a one-byte signed result has no text.
    EXPECT_EQ(call("CallOleFunction", {"Echo", TCacheList::Build({valueItem("60000,43200", varDate)})}),
              valueItem("60000,43200", varDate));
    EXPECT_DOUBLE_EQ(sheet().calls.last().args[0].Scalar.toDouble(), 38452.5);
    EXPECT_EQ(call("CallOleFunctionNoParams", {"Tiny"}), valueItem("", varShortInt));
    // Properties by name, indexed ones with their index.
    call("SetOleProperty", {"Title", valueItem("Budget", varOleStr), ""});
    EXPECT_EQ(call("GetOleProperty", {"title", ""}), valueItem("Budget", varOleStr));
    call("SetOleProperty", {"Cell", valueItem("42", varOleStr), TCacheList::Build({valueItem("2", 3), valueItem("5", 3)})});
    EXPECT_EQ(call("GetOleProperty", {"Cell", TCacheList::Build({valueItem("2", 3), valueItem("5", 3)})}),
              valueItem("42", varOleStr));
    EXPECT_EQ(sheet().cells.value(QStringLiteral("5:2")), QStringLiteral("42"));
    // The last result is kept by the controller.
    EXPECT_EQ(wrapper->Controller().LastResult().Scalar.toString(), QStringLiteral("42"));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(OleObjectTest, ObjectsTravelAsTableNumbersBetweenWrappers)
{
    call("CreateObject", {"Korvel.Fake"});
    const TCacheList made(call("CallOleFunctionNoParams", {"Make"}));
    ASSERT_EQ(made.GetPieceInt(2), varDispatch);
    const int number = made.GetPieceInt(1);
    EXPECT_GT(number, 1000);

    std::unique_ptr<TMOleObject> second(createWrapper<TMOleObject>(nullptr));
    second->CallMethod(QStringLiteral("AssignIDispatch"), TCacheList::Build({valueItem(QByteArray::number(number), 9)}));
    EXPECT_EQ(second->CallMethod(QStringLiteral("CallOleFunctionNoParams"), TCacheList::Build({"Title"})),
              valueItem("Sheet", varOleStr));
    // The wrapper's Value is its object, by the same number.
    const TMPropertyInfo *value = second->classInfo().FindProperty(u"Value");
    EXPECT_EQ(value->GetText(*second), valueItem(QByteArray::number(number), varDispatch));
    std::unique_ptr<TMOleObject> third(createWrapper<TMOleObject>(nullptr));
    value->SetText(*third, valueItem(QByteArray::number(number), varDispatch));
    EXPECT_TRUE(third->Controller().HasObject());
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();

    // Numbers it never handed out name nothing: nothing is called, the failure is reported.
    const QByteArray address = QByteArray::number(quintptr(&sheet()));
    second->CallMethod(QStringLiteral("AssignIDispatch"), TCacheList::Build({valueItem(address, 9)}));
    ASSERT_EQ(promptTexts().size(), 1);
    EXPECT_TRUE(promptTexts().first().startsWith(QStringLiteral("MethodName: AssignIDispatch ExceptionMessage: ")));
    second->CallMethod(QStringLiteral("AssignIDispatch"), TCacheList::Build({valueItem("Sheet", varOleStr)}));
    EXPECT_EQ(promptTexts().last(), QStringLiteral("MethodName: AssignIDispatch ExceptionMessage: Variant does not "
                                                   "reference an OLE automation object"));

    // The numbers go with the wrapper that handed them out; objects others hold stay theirs.
    wrapper.reset();
    EXPECT_EQ(OleObjectTable::Find(number), nullptr);
    EXPECT_EQ(third->CallMethod(QStringLiteral("CallOleFunctionNoParams"), TCacheList::Build({"Title"})),
              valueItem("Sheet", varOleStr));
}

TEST_F(OleObjectTest, FailuresTakeTheExceptionPathAndAnswerNothing)
{
    // Not configured: the failure is the wrapper's, reported with the exception's class.
    QList<QByteArray> events;
    wrapper->OnIsEventBound = [](const TMComponent *, const QString &name) { return name == QLatin1String("OnException"); };
    wrapper->OnEvent = [&](TMComponent *, const QString &name, QByteArray &args) {
        events.append(name.toLatin1() + ':' + args);
    };
    EXPECT_EQ(call("CreateObject", {"Sheets.Application"}), "");
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first(),
              "OnException:" + TCacheList::Build({"17", "CreateObject", "EOleSysError", "Invalid class string"}));
    wrapper->OnEvent = nullptr;

    // Not running: the null item, and no failure.
    EXPECT_EQ(call("GetActiveObject", {"Korvel.Fake"}), valueItem("", varNull));
    EXPECT_EQ(call("GetActiveObject", {"Sheets.Application"}), valueItem("", varNull));
    fake.provider->running = std::make_shared<FakeSheet>();
    EXPECT_EQ(call("GetActiveObject", {"Korvel.Fake"}), "");
    EXPECT_EQ(call("CallOleFunctionNoParams", {"Title"}), valueItem("Sheet", varOleStr));
    EXPECT_EQ(fake.provider->running->calls.size(), 1);
    EXPECT_TRUE(promptTexts().isEmpty());

    call("CreateObject", {"Korvel.Fake"});
    std::vector<TCacheList::Value> many;
    for (int i = 0; i < 65; ++i)
        many.push_back(valueItem("1", varInteger));
    const QByteArray tooMany = TCacheList::Build(many);
    const QByteArray two = TCacheList::Build({valueItem("1", 3), valueItem("2", 3)});
    struct Refused {
        const char *method;
        std::vector<TCacheList::Value> args;
        const char *message;
    };
    const QList<Refused> refused = {
        {"CallOleFunction", {"Nope", ""}, "Method or property Nope not supported by OLE object"},
        {"GetOleProperty", {"", ""}, "Method or property  not supported by OLE object"},
        // A name short: the second argument has the empty name.
        {"CallOleFunctionNamedParams", {"Subtract", two, TCacheList::Build({"minuend"})},
         "Method or property Subtract not supported by OLE object"},
        {"CallOleProcedureNamedParams", {"Subtract", "", ""}, "A call with named parameters passes 1 to 64 arguments, not 0"},
        {"CallOleFunctionNamedParams", {"Subtract", tooMany, ""}, "Too many arguments: 65 (at most 64)"},
        {"CallOleProcedure", {"Subtract", tooMany}, "Too many arguments: 65 (at most 64)"},
        {"CallOleFunction", {"Subtract", TCacheList::Build({valueItem("1", 12)})},
         "Not implemented casting in StringToVariant!\r\nVarType = 12"},
        {"CallOleFunction", {"Subtract", TCacheList::Build({valueItem("1", 3)})}, "Invalid number of parameters."},
        {"CallOleFunctionByID", {99, ""}, "Member not found."},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.method);
        const qsizetype before = sheet().calls.size();
        EXPECT_EQ(wrapper->CallMethod(QString::fromLatin1(r.method), TCacheList::Build(r.args)), "");
        ASSERT_FALSE(promptTexts().isEmpty());
        EXPECT_EQ(promptTexts().last(), QStringLiteral("MethodName: %1 ExceptionMessage: %2")
                                            .arg(QString::fromLatin1(r.method), QString::fromLatin1(r.message)));
        // Refused before the call unless the object itself refused.
        const bool reachedObject = QByteArray(r.message).endsWith('.');
        EXPECT_EQ(sheet().calls.size(), before + (reachedObject ? 1 : 0));
    }
    // Without an object nothing can be called.
    std::unique_ptr<TMOleObject> empty(createWrapper<TMOleObject>(nullptr));
    empty->CallMethod(QStringLiteral("CallOleProcedureNoParams"), TCacheList::Build({"Title"}));
    EXPECT_EQ(promptTexts().last(), QStringLiteral("MethodName: CallOleProcedureNoParams ExceptionMessage: Variant does "
                                                   "not reference an OLE automation object"));
    // Unknown method names are no error.
    EXPECT_EQ(call("callolefunction", {"Title", ""}), "");
    EXPECT_EQ(promptTexts().size(), refused.size() + 1);
}

TEST_F(OleObjectTest, TheContainerHasNoAutomationObjectToGive)
{
    QWidget form;
    std::unique_ptr<TMOleContainer> container(createWrapper<TMOleContainer>(&form));
    EXPECT_EQ(call("AssignOleContainer", {0}), "");
    EXPECT_TRUE(promptTexts().isEmpty());
    call("AssignOleContainer", {container->Handle()});
    ASSERT_EQ(promptTexts().size(), 1);
    EXPECT_EQ(promptTexts().first(), QStringLiteral("MethodName: AssignOleContainer ExceptionMessage: Embedded objects "
                                                    "are not supported on this platform"));
    call("AssignOleContainer", {wrapper->Handle()});
    EXPECT_EQ(promptTexts().last(), QStringLiteral("MethodName: AssignOleContainer ExceptionMessage: %1 names no OLE "
                                                   "container")
                                        .arg(wrapper->Handle()));
    EXPECT_FALSE(wrapper->Controller().HasObject());
}

} // namespace
