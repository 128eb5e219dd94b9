// TMComponent: handles and tags, Oref, the wrapped object's lifetime, method dispatch, exception
// reports, firing events and freeing a wrapper from inside its own call.

#include "fixture.h"

#include "runtime/objects/ventilexception.h"

#include "core/cachelist.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <vector>

namespace rttest {
namespace {

using ComponentTest = WrapperTest;

std::unique_ptr<TMTestButton> newButton(QObject *owner = nullptr)
{
    return std::unique_ptr<TMTestButton>(createWrapper<TMTestButton>(owner));
}

TEST_F(ComponentTest, HandlesAreFreshNumbersAbove1000AndDieWithTheirWrapper)
{
    auto first = newButton();
    auto second = newButton();
    EXPECT_GT(first->Handle(), 1000);
    EXPECT_GT(second->Handle(), first->Handle());
    EXPECT_EQ(TMComponent::FindByHandle(first->Handle()), first.get());
    for (int number : {0, 1, 1000, -5, second->Handle() + 100000})
        EXPECT_EQ(TMComponent::FindByHandle(number), nullptr) << number;

    const int old = first->Handle();
    first.reset();
    EXPECT_EQ(TMComponent::FindByHandle(old), nullptr);
    auto third = newButton();
    EXPECT_GT(third->Handle(), second->Handle()); // never given out again
}

TEST_F(ComponentTest, OrefKeepsTheTextBeforeTheAtSign)
{
    auto wrapper = newButton();
    const struct {
        const char *given;
        const char *kept;
    } cases[] = {{"12@User.Form", "12"}, {"12", "12"}, {"", ""}, {"7@a@b", "7"}};
    for (const auto &c : cases) {
        wrapper->SetOref(QString::fromLatin1(c.given));
        EXPECT_EQ(wrapper->Oref(), QString::fromLatin1(c.kept)) << c.given;
    }
    // The server writes it as a property too.
    wrapper->classInfo().FindProperty(u"Oref")->SetText(*wrapper, "31@User.X");
    EXPECT_EQ(wrapper->Oref(), QStringLiteral("31"));
}

TEST_F(ComponentTest, PlatformObjectsFindTheirWrapperThroughTheTag)
{
    QWidget adopted;
    QObject stranger;
    int handle = 0;
    {
        TMComponent wrapper;
        wrapper.SetWrappedObject(&adopted, TMComponent::Ownership::Adopted);
        wrapper.SetOref(QStringLiteral("12@User.Label"));
        handle = wrapper.Handle();
        EXPECT_EQ(tagOf(&adopted), handle);
        EXPECT_EQ(wrapperOfObject(&adopted), &wrapper);
        EXPECT_EQ(TMComponent::OrefOf(&adopted), QStringLiteral("12"));
        EXPECT_EQ(TMComponent::OrefOf(&wrapper), QStringLiteral("12"));
    }
    // The wrapper died; the adopted object lives on with a tag that names nobody.
    EXPECT_EQ(tagOf(&adopted), handle);
    EXPECT_EQ(TMComponent::OrefOf(&adopted), QString());
    EXPECT_EQ(TMComponent::OrefOf(&stranger), QString());
    EXPECT_EQ(TMComponent::OrefOf(nullptr), QString());
}

// Tags are kept beside the objects, not in them: a tag must still go when its object goes, and an
// object made later at a freed address must not find the old tag. Enough objects are tagged that
// the table sweeps out the dead ones on the way.
TEST_F(ComponentTest, ATagGoesWithItsObjectAndNoLaterObjectInheritsIt)
{
    constexpr int Count = 3000;
    const auto tagAll = [](std::vector<std::unique_ptr<QObject>> &objects, int first) {
        for (int i = 0; i < Count; ++i) {
            objects.push_back(std::make_unique<QObject>());
            setTag(objects.back().get(), first + i);
        }
    };
    const auto wrongTags = [](const std::vector<std::unique_ptr<QObject>> &objects, int first) {
        int wrong = 0;
        for (int i = 0; i < Count; ++i)
            wrong += tagOf(objects[size_t(i)].get()) != first + i ? 1 : 0;
        return wrong;
    };
    {
        std::vector<std::unique_ptr<QObject>> early;
        tagAll(early, 5000);
        EXPECT_EQ(wrongTags(early, 5000), 0);
    }
    std::vector<std::unique_ptr<QObject>> later;
    for (int i = 0; i < Count; ++i)
        later.push_back(std::make_unique<QObject>());
    int inherited = 0;
    for (const auto &object : later)
        inherited += tagOf(object.get()) != 0 ? 1 : 0;
    EXPECT_EQ(inherited, 0);
    std::vector<std::unique_ptr<QObject>> retagged;
    tagAll(retagged, 20000);
    EXPECT_EQ(wrongTags(retagged, 20000), 0);

    // A tag is replaced by the next one, and 0 takes it away.
    QObject object;
    setTag(&object, 7001);
    setTag(&object, 7002);
    EXPECT_EQ(tagOf(&object), 7002);
    setTag(&object, 0);
    EXPECT_EQ(tagOf(&object), 0);
    EXPECT_EQ(tagOf(nullptr), 0);
    setTag(nullptr, 7003); // nothing to tag, nothing breaks
}

TEST_F(ComponentTest, OwnedObjectsDieWithTheWrapperAdoptedOnesDoNot)
{
    QPointer<QWidget> adopted = new QWidget;
    QPointer<QPushButton> owned;
    {
        auto button = newButton();
        owned = button->Button();
        ASSERT_TRUE(owned);
        TMComponent adopter;
        adopter.SetWrappedObject(adopted, TMComponent::Ownership::Adopted);
    }
    EXPECT_TRUE(owned.isNull());
    ASSERT_FALSE(adopted.isNull());
    delete adopted.data();
}

TEST_F(ComponentTest, AWrappedObjectDestroyedElsewhereLeavesNoDanglingPointer)
{
    auto button = newButton();
    delete button->Button();
    EXPECT_EQ(button->WrappedObject(), nullptr);
    EXPECT_TRUE(button->HasWrappedObject()); // it stood for one: the server must hear of its death
    EXPECT_THROW(button->classInfo().FindProperty(u"Caption")->GetText(*button), EVentilException);
    EXPECT_EQ(button->CallMethod(QStringLiteral("IsEnabled"), QByteArray()), QByteArray());
    EXPECT_EQ(promptTexts().size(), 1);
    EXPECT_EQ(button->ReleaseWrappedObject(), nullptr);
    EXPECT_FALSE(button->HasWrappedObject());
}

TEST_F(ComponentTest, TheOwnerFreesItsWrappersAndEachTellsItsDeathOnce)
{
    auto form = std::make_unique<QWidget>();
    auto *button = createWrapper<TMTestButton>(form.get());
    EXPECT_EQ(button->Button()->parentWidget(), form.get());
    EXPECT_EQ(button->bindCount(), 1); // events bound once, after the constructor
    const int handle = button->Handle();
    std::vector<int> deaths;
    bool handleValidDuringNotice = false;
    bool orefDuringNotice = false;
    button->SetOref(QStringLiteral("55"));
    button->OnDestroy = [&](TMComponent *sender) {
        deaths.push_back(sender->Handle());
        handleValidDuringNotice = TMComponent::FindByHandle(sender->Handle()) == sender;
        orefDuringNotice = sender->Oref() == QStringLiteral("55") && sender->HasWrappedObject();
        throw EVentilException(QStringLiteral("the server is gone")); // swallowed
    };
    form.reset();
    EXPECT_EQ(deaths, std::vector<int>{handle});
    EXPECT_TRUE(handleValidDuringNotice);
    EXPECT_TRUE(orefDuringNotice);
    EXPECT_EQ(TMComponent::FindByHandle(handle), nullptr);
}

TEST_F(ComponentTest, MethodsAreCalledByExactNameUpTheClassChain)
{
    auto button = newButton();
    auto other = newButton();
    button->SetCaption(QStringLiteral("Mine"));
    other->SetCaption(QStringLiteral("Theirs"));
    const QByteArray otherHandle = TCacheList::Build({other->Handle()});

    const struct {
        const char *name;
        QByteArray args;
        QByteArray result;
        const char *captionAfter;
    } cases[] = {
        {"Sum", TCacheList::Build({3, 4}), "7", "Mine"},
        {"Sum", TCacheList::Build({"3", "x"}), "3", "Mine"},
        {"sum", TCacheList::Build({3, 4}), "", "Mine"},
        {"IsEnabled", QByteArray(), "True", "Mine"},
        {"SetBounds", TCacheList::Build({1, 2, 30, 40}), "", "Mine"},
        {"BoundsRect", QByteArray(), TCacheList::Build({1, 2, 31, 42}), "Mine"},
        {"NoSuchMethod", QByteArray(), "", "Mine"},
        {"assign", otherHandle, "", "Mine"},
        {"Assign", TCacheList::Build({0}), "", "Mine"},
        {"Assign", TCacheList::Build({123456789}), "", "Mine"},
        {"Assign", otherHandle, "", "Theirs"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(button->CallMethod(QString::fromLatin1(c.name), c.args), c.result);
        EXPECT_EQ(button->Caption(), QString::fromLatin1(c.captionAfter));
    }
    EXPECT_TRUE(promptTexts().isEmpty());
}

TEST_F(ComponentTest, AFailingMethodIsReportedOnceAndAnswersEmpty)
{
    auto button = newButton();
    auto font = std::unique_ptr<TMComponent>(createWrapper<TMTestFont>(nullptr));

    EXPECT_EQ(button->CallMethod(QStringLiteral("Fail"), TCacheList::Build({"x"})), QByteArray());
    EXPECT_EQ(button->CallMethod(QStringLiteral("Assign"), TCacheList::Build({font->Handle()})), QByteArray());
    EXPECT_EQ(promptTexts(),
              (QStringList{QStringLiteral("MethodName: Fail ExceptionMessage: no value for x"),
                           QStringLiteral("MethodName: Assign ExceptionMessage: Cannot assign a TMTestFont to a TMTestButton")}));

    // With "OnException" bound, the report goes to the server instead.
    prompts->clearRecords();
    button->SetOref(QStringLiteral("9"));
    std::vector<std::pair<QString, QByteArray>> sent;
    button->OnEvent = [&](TMComponent *, const QString &name, QByteArray &args) { sent.emplace_back(name, args); };
    button->OnIsEventBound = [](const TMComponent *, const QString &name) { return name == QStringLiteral("OnException"); };
    EXPECT_EQ(button->CallMethod(QStringLiteral("Fail"), TCacheList::Build({"y"})), QByteArray());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, QStringLiteral("OnException"));
    QByteArray expected;
    for (const char *text : {"9", "Fail", "EConvertError", "no value for y"})
        expected += TCacheList::EncodeString(QByteArrayView(text));
    EXPECT_EQ(sent[0].second, expected);
    EXPECT_TRUE(promptTexts().isEmpty());
}

TEST_F(ComponentTest, EventArgumentsAreEncodedByKind)
{
    auto partner = newButton();
    partner->SetOref(QStringLiteral("41"));
    QObject unwrapped;
    const struct {
        TMEventArg arg;
        QByteArray element;
    } cases[] = {
        {5, TCacheList::EncodeInt(5)},
        {qint64(1) << 40, TCacheList::EncodeInt(qint64(1) << 40)},
        {true, TCacheList::EncodeString("True")},
        {false, TCacheList::EncodeString("False")},
        {QStringLiteral("t\xe9xt"), TCacheList::EncodeString("t\xe9xt")},
        {QChar(u'k'), TCacheList::EncodeString("k")},
        {mbRight, TCacheList::EncodeString("mbRight")},
        {TShiftState{ssAlt, ssShift}, TCacheList::EncodeString(ShiftStateToText(TShiftState{ssShift, ssAlt}))},
        {TShiftState{}, TCacheList::EncodeString(QByteArray())},
        {QRect(1, 2, 3, 4), TCacheList::EncodeString(TCacheList::Build({1, 2, 4, 6}))},
        {QPoint(5, 6), TCacheList::EncodeString(TCacheList::Build({5, 6}))},
        {partner.get(), TCacheList::EncodeString("41")},
        {static_cast<const QObject *>(partner->Button()), TCacheList::EncodeString("41")},
        {&unwrapped, TCacheList::EncodeString(QByteArray())},
        {nullptr, TCacheList::EncodeString(QByteArray())},
        {TMEventArg::handle(partner.get()), TCacheList::EncodeInt(partner->Handle())},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].arg.encoded(), cases[i].element) << "case " << i;
}

TEST_F(ComponentTest, FiringSendsOrefFirstAndReadsBackByPosition)
{
    auto button = newButton();
    button->SetOref(QStringLiteral("8@User.Button"));

    // Unassigned: nothing goes out, by-reference values keep their own.
    TMEventReply reply = button->FireEvent(QStringLiteral("OnCheck"), {false, 3, 4});
    EXPECT_FALSE(reply.Sent());
    EXPECT_FALSE(reply.Bool(2));
    EXPECT_EQ(reply.Int(3), 3);
    EXPECT_EQ(reply.Text(1), QStringLiteral("8"));

    std::vector<QString> names;
    button->OnEvent = [&](TMComponent *sender, const QString &name, QByteArray &args) {
        EXPECT_EQ(sender, button.get());
        names.push_back(name);
        TCacheList list(args);
        list.SetPieceText(2, "0"); // the server's method set Enabled to false
        list.SetPieceInt(3, 99);
        args = list.Data();
    };
    EXPECT_FALSE(button->checkEvent(true, 3, 4));
    reply = button->FireEvent(QStringLiteral("OnCheck"), {true, 3, 4});
    EXPECT_TRUE(reply.Sent());
    EXPECT_EQ(reply.Int(3), 99);
    EXPECT_EQ(reply.Int(4), 4);

    // Silent while updating: the same event goes out once updating ends.
    names.clear();
    button->CallMethod(QStringLiteral("BeginUpdate"), QByteArray());
    EXPECT_EQ(button->CallMethod(QStringLiteral("PaintCell"), TCacheList::Build({1})), "False");
    button->FireEvent(QStringLiteral("OnClick")); // not silent
    button->CallMethod(QStringLiteral("EndUpdate"), QByteArray());
    EXPECT_EQ(button->CallMethod(QStringLiteral("PaintCell"), TCacheList::Build({1})), "True");
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("OnClick"), QStringLiteral("OnPaintCell")}));

    // A platform event reaches the forwarder.
    names.clear();
    button->Button()->click();
    EXPECT_EQ(names, std::vector<QString>{QStringLiteral("OnClick")});

    // Events with a result, and events whose Oref stands elsewhere.
    button->OnReadEvent = [](TMComponent *, const QString &name, QByteArray &args) {
        args += TCacheList::EncodeString("extra");
        return QByteArray("value of ") + toServer(name);
    };
    reply = button->FireReadEvent(QStringLiteral("OnGetText"), {7});
    EXPECT_EQ(reply.Result(), "value of OnGetText");
    EXPECT_EQ(reply.Count(), 3);
    QByteArray listed;
    button->OnEvent = [&](TMComponent *, const QString &, QByteArray &args) { listed = args; };
    button->FireEventAsListed(QStringLiteral("OnDrawPanel"), {12, button.get()});
    EXPECT_EQ(listed, TCacheList::EncodeInt(12) + TCacheList::EncodeString("8"));
}

TEST_F(ComponentTest, AWrapperClosedInsideItsOwnEventIsFreedWhenTheEventReturns)
{
    QPointer<TMTestButton> button = createWrapper<TMTestButton>(nullptr);
    const int handle = button->Handle();
    int eventsSeen = 0;
    button->OnEvent = [&](TMComponent *sender, const QString &, QByteArray &) {
        ++eventsSeen;
        sender->Free(); // the server closes the button from its click method
        EXPECT_TRUE(sender->IsFreePending());
        EXPECT_EQ(TMComponent::FindByHandle(handle), sender);
    };
    // Through a method (the server's "Click") that fires the event from inside the wrapper.
    button->CallMethod(QStringLiteral("Click"), QByteArray());
    EXPECT_EQ(eventsSeen, 1);
    EXPECT_TRUE(button.isNull());
    EXPECT_EQ(TMComponent::FindByHandle(handle), nullptr);

    // Not busy: freed at once.
    QPointer<TMTestButton> idle = createWrapper<TMTestButton>(nullptr);
    idle->Free();
    EXPECT_TRUE(idle.isNull());
}

} // namespace
} // namespace rttest
