// The control wrappers without a server: the construction contract, property behaviour, methods
// and the forwarders' by-reference values (the event handler stands in for the server's reply).

#include "runtime/controls/mbutton.h"
#include "runtime/objects/menus.h"
#include "runtime/controls/medit.h"
#include "runtime/controls/mstdcontrols.h"

#include "runtime/objects/handles.h"
#include "runtime/objects/ventilexception.h"

#include "platform/vcl/vclcolors.h"

#include "core/cachelist.h"
#include "core/prompts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            registerControlWrappers();
            return true;
        }();
        (void)registered;
        form = std::make_unique<QWidget>();
        form->resize(400, 300);
    }

    template <typename W>
    W *make(QObject *owner)
    {
        return static_cast<W *>(GetClass(W::staticClassInfo().Name())->Create(owner));
    }

    // Every event the wrapper fires is answered by `reply`, which may change the list.
    void answerEvents(TMComponent &wrapper, std::function<void(const QString &, TCacheList &)> reply)
    {
        wrapper.OnEvent = [this, reply](TMComponent *, const QString &name, QByteArray &args) {
            fired << name;
            TCacheList list(args);
            reply(name, list);
            args = list.Data();
        };
    }

    std::unique_ptr<QWidget> form;
    QStringList fired;
    ScopedUserPrompts quiet{std::make_unique<SilentUserPrompts>()};
};

TEST_F(ControlTest, ConstructionFollowsTheContract)
{
    QPointer<TMEdit> edit = make<TMEdit>(form.get());
    QLineEdit *control = edit->Edit();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget(), form.get());
    EXPECT_EQ(wrapperOfObject(control), edit.data());
    EXPECT_EQ(edit->parent(), form.get());
    // The sub-wrappers point at the control's own font, constraints and brush.
    EXPECT_TRUE(edit->Font()->IsAttached());
    EXPECT_EQ(edit->Font()->Font(), controlFont(control));
    EXPECT_TRUE(edit->Constraints()->IsAttached());
    EXPECT_EQ(edit->Constraints()->Constraints(), controlConstraints(control));
    EXPECT_TRUE(edit->Brush()->IsAttached());

    // An owner that is no widget gives a control without parent.
    QObject plain;
    std::unique_ptr<TMButton> loose(make<TMButton>(&plain));
    EXPECT_EQ(loose->Button()->parentWidget(), nullptr);
    loose.reset();

    // Freeing the form frees the wrapper, its control and its sub-wrappers.
    const int handle = edit->Handle();
    form.reset();
    EXPECT_TRUE(edit.isNull());
    EXPECT_EQ(HandleRegistry::find(handle), nullptr);
}

TEST_F(ControlTest, ControlsAreVisibleWithTheirParent)
{
    // Made on a form not shown yet: not hidden, and visible once the form is shown.
    QPointer<TMButton> early = make<TMButton>(form.get());
    EXPECT_TRUE(early->Visible());
    EXPECT_FALSE(early->Button()->isVisible());
    // Hidden by the server before the form is shown: it stays hidden when the form shows.
    QPointer<TMButton> hidden = make<TMButton>(form.get());
    hidden->SetVisible(false);
    form->show();
    EXPECT_TRUE(early->Button()->isVisible());
    EXPECT_FALSE(hidden->Button()->isVisible());
    EXPECT_FALSE(hidden->Visible());
    // Made on a form already shown: visible at once.
    QPointer<TMButton> late = make<TMButton>(form.get());
    EXPECT_TRUE(late->Visible());
    EXPECT_TRUE(late->Button()->isVisible());
}

TEST_F(ControlTest, TabOrderFollowsCreationUntilSet)
{
    TMButton *first = make<TMButton>(form.get());
    TMEdit *second = make<TMEdit>(form.get());
    TMButton *third = make<TMButton>(form.get());
    EXPECT_EQ(first->TabOrder(), 0);
    EXPECT_EQ(second->TabOrder(), 1);
    EXPECT_EQ(third->TabOrder(), 2);
    // A control without a parent widget has no place among siblings.
    std::unique_ptr<TMEdit> loose(make<TMEdit>(nullptr));
    EXPECT_EQ(loose->TabOrder(), 0);
    // The server's value is kept, whatever the creation order says.
    third->SetTabOrder(0);
    EXPECT_EQ(third->TabOrder(), 0);
    EXPECT_EQ(second->TabOrder(), 1);
}

TEST_F(ControlTest, PropertiesReadAndWriteTheControl)
{
    TMButton *button = make<TMButton>(form.get());
    const TMClassInfo &info = button->classInfo();
    const struct {
        const char *property;
        QByteArray written;
        QByteArray read;
    } cases[] = {
        {"Caption", "O&K", "O&K"},
        {"Text", "Again", "Again"},
        {"Left", "12", "12"},
        {"Width", "-5", "0"},
        {"Color", QByteArray::number(0x0000FF), QByteArray::number(0x0000FF)},
        {"Cursor", "-21", "-21"},
        {"Cursor", "70000", "4464"}, // 16 bits
        {"TabOrder", "65535", "-1"}, // 16 bits, sign-extended
        {"Align", "alTop", "alTop"},
        {"Anchors", TCacheList::Build({"akRight", "akBottom"}), TCacheList::Build({"akRight", "akBottom"})},
        {"BevelEdges", TCacheList::Build({"beTop"}), TCacheList::Build({"beTop"})},
        {"DragKind", "DKDOCK", "dkDock"},
        {"ModalResult", "2", "2"},
        {"ControlCount", "9", "0"},  // read-only
        {"PopupMenu", "0", "0"},
        {"Hint", "Press", "Press"},
        {"Visible", "false", "False"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.property);
        const TMPropertyInfo *property = info.FindProperty(QString::fromLatin1(c.property));
        ASSERT_NE(property, nullptr);
        property->SetText(*button, c.written);
        EXPECT_EQ(property->GetText(*button), c.read);
    }
    EXPECT_EQ(button->Button()->text(), QStringLiteral("Again"));
    EXPECT_TRUE(button->Button()->isHidden());
    EXPECT_EQ(button->Button()->toolTip(), QStringLiteral("Press"));
    // Aligned to the top: the whole width of the form, at its top, once it takes part again.
    button->SetVisible(true);
    EXPECT_EQ(button->Button()->geometry().top(), 0);
    EXPECT_EQ(button->Button()->width(), form->contentsRect().width());
    // The font is written by copying the given font wrapper's font.
    std::unique_ptr<TMEdit> other(make<TMEdit>(nullptr));
    other->Font()->Font()->SetName(QStringLiteral("Courier"));
    info.FindProperty(u"Font")->SetText(*button, QByteArray::number(other->Font()->Handle()));
    EXPECT_EQ(button->Font()->Font()->Name(), QStringLiteral("Courier"));
    // A wrapper of another kind is refused by the property.
    EXPECT_THROW(info.FindProperty(u"Font")->SetText(*button, QByteArray::number(other->Handle())),
                 EVentilException);
    EXPECT_THROW(info.FindProperty(u"PopupMenu")->SetText(*button, QByteArray::number(other->Handle())),
                 EVentilException);
    // A popup menu wrapper is taken, read back, and popped up on the control's request.
    registerMenuWrappers();
    std::unique_ptr<TMComponent> popup(GetClass(u"TMPopupMenu")->Create(nullptr));
    bool poppedUp = false;
    popup->Wrapped<PopupMenuObject>()->OnPopup = [&poppedUp](PopupMenuObject *) { poppedUp = true; };
    info.FindProperty(u"PopupMenu")->SetText(*button, QByteArray::number(popup->Handle()));
    EXPECT_EQ(info.FindProperty(u"PopupMenu")->GetText(*button), QByteArray::number(popup->Handle()));
    EXPECT_EQ(button->Button()->contextMenuPolicy(), Qt::CustomContextMenu);
    Q_EMIT button->Button()->customContextMenuRequested(QPoint(1, 1));
    EXPECT_TRUE(poppedUp);
    popup->Wrapped<PopupMenuObject>()->menu()->close();
    info.FindProperty(u"PopupMenu")->SetText(*button, "0");
    EXPECT_EQ(info.FindProperty(u"PopupMenu")->GetText(*button), "0");
}

TEST_F(ControlTest, ClientHeightMovesTheBottomEdgeAndKeepsVisibility)
{
    TMEdit *edit = make<TMEdit>(form.get());
    edit->EditRef().setFrame(false);
    edit->SetBorderWidth(2);
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        edit->SetVisible(!hidden);
        edit->SetHeight(100);
        EXPECT_EQ(edit->ClientHeight(), 96);
        edit->SetClientHeight(50);
        EXPECT_EQ(edit->Height(), 54);
        EXPECT_EQ(edit->Visible(), !hidden);
    }
    edit->SetWidth(80);
    edit->SetClientWidth(30);
    EXPECT_EQ(edit->Width(), 34);
}

TEST_F(ControlTest, MethodsByExactName)
{
    form->show();
    TMEdit *edit = make<TMEdit>(form.get());
    edit->EditRef().setText(QStringLiteral("abc"));
    edit->SetLeft(30);
    edit->SetTop(40);
    EXPECT_EQ(edit->CallMethod(QStringLiteral("clear"), QByteArray()), "");
    EXPECT_EQ(edit->EditRef().text(), QStringLiteral("abc"));
    EXPECT_EQ(edit->CallMethod(QStringLiteral("Clear"), QByteArray()), "");
    EXPECT_EQ(edit->EditRef().text(), QString());
    EXPECT_EQ(edit->CallMethod(QStringLiteral("NoSuchMethod"), QByteArray()), "");
    EXPECT_EQ(edit->CallMethod(QStringLiteral("ManualDock"), QByteArray()), "");

    // Points come back in the list they were sent in; further elements stay.
    const QPoint origin = edit->EditRef().mapToGlobal(QPoint(0, 0));
    const QByteArray screen =
        edit->CallMethod(QStringLiteral("ClientToScreen"), TCacheList::Build({TCacheList::Build({10, 20, "z"})}));
    const TCacheList point(screen);
    EXPECT_EQ(point.GetPieceInt(1), origin.x() + 10);
    EXPECT_EQ(point.GetPieceInt(2), origin.y() + 20);
    EXPECT_EQ(point.GetPiece(3), "z");
    const TCacheList zero(edit->CallMethod(QStringLiteral("ClientToScreen"), QByteArray()));
    EXPECT_EQ(zero.GetPieceInt(1), origin.x());
    const TCacheList back(edit->CallMethod(QStringLiteral("ScreenToClient"), TCacheList::Build({screen})));
    EXPECT_EQ(back.GetPieceInt(1), 10);
    EXPECT_EQ(back.GetPieceInt(2), 20);

    edit->CallMethod(QStringLiteral("SetBounds"), TCacheList::Build({5, 6, 70, 25}));
    EXPECT_EQ(edit->EditRef().geometry(), QRect(5, 6, 70, 25));
    EXPECT_EQ(edit->CallMethod(QStringLiteral("CanFocus"), QByteArray()), "True");
    edit->SetEnabled(false);
    EXPECT_EQ(edit->CallMethod(QStringLiteral("CanFocus"), QByteArray()), "False");

    // CanUndo follows the edit; writing it changes nothing.
    edit->SetEnabled(true);
    edit->EditRef().insert(QStringLiteral("x"));
    const TMPropertyInfo *canUndo = edit->classInfo().FindProperty(u"CanUndo");
    EXPECT_EQ(canUndo->GetText(*edit), "True");
    canUndo->SetText(*edit, "False");
    EXPECT_EQ(canUndo->GetText(*edit), "True");
    edit->CallMethod(QStringLiteral("ClearUndo"), QByteArray());
    EXPECT_EQ(canUndo->GetText(*edit), "False");
    EXPECT_EQ(edit->EditRef().text(), QStringLiteral("x"));
}

TEST_F(ControlTest, AssignCopiesBrushAndFontAndRefusesOtherWrappers)
{
    TMEdit *from = make<TMEdit>(form.get());
    TMButton *to = make<TMButton>(form.get());
    from->Brush()->Brush()->SetColor(0x00FF00);
    from->Font()->Font()->SetName(QStringLiteral("Serif"));
    to->Assign(from);
    EXPECT_EQ(to->Brush()->Brush()->Color(), 0x00FF00);
    EXPECT_EQ(to->Color(), 0x00FF00);
    EXPECT_EQ(to->Font()->Font()->Name(), QStringLiteral("Serif"));
    try {
        to->Assign(to->Constraints());
        ADD_FAILURE() << "no exception";
    } catch (const KorvelError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot assign a TMSizeConstraints to a TMButton"));
    }
}

TEST_F(ControlTest, SizeConstraintsFollowTheAttachRule)
{
    QPointer<TMSizeConstraints> fresh = make<TMSizeConstraints>(nullptr);
    QPointer<SizeConstraintsObject> own = fresh->Constraints();
    ASSERT_TRUE(own);
    EXPECT_FALSE(fresh->IsAttached());
    answerEvents(*fresh, [](const QString &, TCacheList &) {});
    fresh->classInfo().FindProperty(u"MinWidth")->SetText(*fresh, "40");
    EXPECT_EQ(fired, QStringList{QStringLiteral("OnChange")});

    QWidget control(form.get());
    SizeConstraintsObject *theirs = controlConstraints(&control);
    fresh->AttachConstraints(theirs);
    EXPECT_TRUE(own.isNull()); // the first attach frees the own object
    EXPECT_TRUE(fresh->IsAttached());
    fresh->classInfo().FindProperty(u"MaxWidth")->SetText(*fresh, "90");
    EXPECT_EQ(control.maximumWidth(), 90);
    EXPECT_EQ(fired.size(), 2);
    fresh->AttachConstraints(nullptr); // keeps what it has
    EXPECT_EQ(fresh->Constraints(), theirs);
    delete fresh.data();
    EXPECT_EQ(controlConstraints(&control), theirs); // an attached wrapper never frees it

    // Writing Constraints copies the four limits.
    TMEdit *edit = make<TMEdit>(form.get());
    TMSizeConstraints *limits = make<TMSizeConstraints>(edit);
    limits->Constraints()->SetMinHeight(11);
    edit->classInfo().FindProperty(u"Constraints")->SetText(*edit, QByteArray::number(limits->Handle()));
    EXPECT_EQ(edit->EditRef().minimumHeight(), 11);
}

// The font, constraints and brush sub-wrappers are made when first asked for, and everything the
// server can see is as if they had been made with their control.
TEST_F(ControlTest, SubWrappersKeepTheNumbersTheyWereGivenWithTheirControl)
{
    const int liveBefore = HandleRegistry::liveCount();
    TMButton *first = make<TMButton>(form.get());
    TMLabel *label = make<TMLabel>(form.get());
    TMButton *second = make<TMButton>(form.get());
    // Nothing but the three controls lives until a part is asked for.
    EXPECT_EQ(HandleRegistry::liveCount(), liveBefore + 3);
    EXPECT_EQ(HandleRegistry::find(first->Handle() + 1), nullptr);

    // Asked for in an order unlike the order they are numbered in: a windowed control's parts
    // follow it as font, constraints, brush; a control without a brush keeps two numbers.
    const struct {
        const char *what;
        std::function<TMComponent *()> part;
        int expected;
    } cases[] = {
        {"second's brush", [&] { return second->Brush(); }, second->Handle() + 3},
        {"label's constraints", [&] { return label->Constraints(); }, label->Handle() + 2},
        {"first's constraints", [&] { return first->Constraints(); }, first->Handle() + 2},
        {"second's font", [&] { return second->Font(); }, second->Handle() + 1},
        {"first's brush", [&] { return first->Brush(); }, first->Handle() + 3},
        {"label's font", [&] { return label->Font(); }, label->Handle() + 1},
        {"first's font", [&] { return first->Font(); }, first->Handle() + 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMComponent *part = c.part();
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->Handle(), c.expected);
        EXPECT_EQ(HandleRegistry::find(c.expected), part);
        EXPECT_EQ(c.part(), part); // made once
    }
    EXPECT_EQ(label->Handle(), first->Handle() + 4);
    EXPECT_EQ(second->Handle(), label->Handle() + 3);
    // Read as a property, a part answers its handle too.
    EXPECT_EQ(second->classInfo().FindProperty(u"Constraints")->GetText(*second),
              QByteArray::number(second->Handle() + 2));
    EXPECT_EQ(HandleRegistry::find(second->Handle() + 2), second->Constraints());
}

TEST_F(ControlTest, SubWrappersMadeLateStartFromTheControlAsItWasBound)
{
    form->setFont(QFont(QStringLiteral("Serif"), 10));
    TMButton *button = make<TMButton>(form.get());
    const QFont fontThen = button->Button()->font();
    const int colourThen = vcl::controlColor(button->Button());
    TMButton *coloured = make<TMButton>(form.get());
    coloured->SetColor(0x112233);
    // The form changes after its controls were made; their parts start from what they had.
    form->setFont(QFont(QStringLiteral("Monospace"), 17));
    vcl::setControlColor(form.get(), 0x445566);
    ASSERT_NE(button->Button()->font().pointSize(), fontThen.pointSize());
    ASSERT_NE(vcl::controlColor(button->Button()), colourThen);
    EXPECT_EQ(button->Font()->Font()->Name(), fontThen.family());
    EXPECT_EQ(button->Font()->Font()->Size(), fontThen.pointSize());
    EXPECT_EQ(button->Brush()->Brush()->Color(), colourThen);
    EXPECT_EQ(coloured->Brush()->Brush()->Color(), 0x112233);

    // Set through the late parts, font, constraints and colour reach the control.
    TMButton *late = make<TMButton>(form.get());
    late->Font()->classInfo().FindProperty(u"Size")->SetText(*late->Font(), "21");
    EXPECT_EQ(late->Font()->classInfo().FindProperty(u"Size")->GetText(*late->Font()), "21");
    const QFont wanted = late->Font()->Font()->toQFont();
    EXPECT_NE(wanted.pixelSize(), button->Button()->font().pixelSize());
    EXPECT_EQ(late->Button()->font().pixelSize(), wanted.pixelSize());
    late->Constraints()->classInfo().FindProperty(u"MinWidth")->SetText(*late->Constraints(), "66");
    EXPECT_EQ(late->Button()->minimumWidth(), 66);
    late->Brush()->classInfo().FindProperty(u"Color")->SetText(*late->Brush(), QByteArray::number(0x00AA00));
    EXPECT_EQ(late->Color(), 0x00AA00);
    // A colour set after the brush exists keeps the two together, as before.
    late->SetColor(0x0000BB);
    EXPECT_EQ(late->Brush()->Brush()->Color(), 0x0000BB);
}

TEST_F(ControlTest, SubWrappersOfControlsThatWentAway)
{
    // Freed before any part was asked for: nothing is left behind under the parts' numbers.
    const int liveBefore = HandleRegistry::liveCount();
    TMButton *freed = make<TMButton>(form.get());
    const int handle = freed->Handle();
    delete freed;
    EXPECT_EQ(HandleRegistry::liveCount(), liveBefore);
    for (int part = handle; part <= handle + 3; ++part)
        EXPECT_EQ(HandleRegistry::find(part), nullptr) << part;

    // The widget went first: a part asked for now stands for a gone object, as an attached one
    // would, and says so when used.
    QPointer<TMButton> orphan = make<TMButton>(form.get());
    delete orphan->Button();
    TMFont *font = orphan->Font();
    EXPECT_TRUE(font->IsAttached());
    EXPECT_EQ(font->Font(), nullptr);
    EXPECT_TRUE(font->HasWrappedObject());
    EXPECT_THROW(font->classInfo().FindProperty(u"Size")->GetText(*font), KorvelError);
    EXPECT_EQ(orphan->Brush()->Brush(), nullptr);
    EXPECT_EQ(orphan->Constraints()->Constraints(), nullptr);

    // Parts die with their control in the order they are numbered, whatever order they were made in.
    QPointer<TMButton> button = make<TMButton>(form.get());
    const int buttonHandle = button->Handle();
    QList<int> died;
    for (TMComponent *part : {static_cast<TMComponent *>(button->Brush()), static_cast<TMComponent *>(button->Font()),
                              static_cast<TMComponent *>(button->Constraints())}) {
        const int number = part->Handle();
        QObject::connect(part, &QObject::destroyed, [&died, number] { died << number; });
    }
    delete button.data();
    EXPECT_EQ(died, (QList<int>{buttonHandle + 1, buttonHandle + 2, buttonHandle + 3}));
}

// A control that already owns wrappers when its parts are first asked for (a form whose font is
// read after its controls exist): the parts join it alone, and all of them die in number order.
TEST_F(ControlTest, PartsMadeAfterOwnedWrappersLeaveThemInPlace)
{
    class ChildCounter : public QObject {
    public:
        int added = 0;

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::ChildAdded)
                ++added;
            return false;
        }
    };
    QPointer<TMButton> host = make<TMButton>(form.get());
    QList<TMComponent *> owned;
    for (int i = 0; i < 4; ++i)
        owned << make<TMButton>(host.data());
    ChildCounter counter;
    host->installEventFilter(&counter);
    QList<TMComponent *> parts{host->Constraints(), host->Brush(), host->Font()};
    EXPECT_EQ(counter.added, parts.size());
    host->removeEventFilter(&counter);

    QList<int> expected;
    QList<int> died;
    for (TMComponent *wrapper : parts + owned) {
        const int number = wrapper->Handle();
        expected << number;
        QObject::connect(wrapper, &QObject::destroyed, [&died, number] { died << number; });
    }
    std::sort(expected.begin(), expected.end());
    delete host.data();
    EXPECT_EQ(died, expected);
}

TEST_F(ControlTest, KeyRepliesSwallowOrReplaceTheKey)
{
    TMEdit *edit = make<TMEdit>(form.get());
    QLineEdit &control = edit->EditRef();
    const auto type = [&control](Qt::Key key, const QString &text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&control, &press);
    };
    const struct {
        const char *keyDown;  // element 2 of the OnKeyDown reply (nullptr: unchanged)
        const char *keyPress; // element 2 of the OnKeyPress reply (nullptr: unchanged)
        const char *text;     // the edit's text afterwards
    } cases[] = {
        {nullptr, nullptr, "a"},
        {nullptr, "", ""},   // swallowed
        {nullptr, "Qx", "Q"}, // replaced by its first character
        {"x", nullptr, ""},  // a key code that is no number reads as 0: swallowed
        {"0", nullptr, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.keyDown ? c.keyDown : "-") + "/" + (c.keyPress ? c.keyPress : "-"));
        control.clear();
        answerEvents(*edit, [&c](const QString &name, TCacheList &list) {
            if (name == QLatin1String("OnKeyDown") && c.keyDown)
                list.SetPiece(2, TCacheList::EncodeString(QByteArrayView(c.keyDown)));
            if (name == QLatin1String("OnKeyPress") && c.keyPress)
                list.SetPiece(2, TCacheList::EncodeString(QByteArrayView(c.keyPress)));
        });
        type(Qt::Key_A, QStringLiteral("a"));
        EXPECT_EQ(control.text(), QString::fromLatin1(c.text));
    }
    // The key went out as its virtual key code with the shift state.
    fired.clear();
    QByteArray sent;
    edit->OnEvent = [&sent](TMComponent *, const QString &name, QByteArray &args) {
        if (name == QLatin1String("OnKeyDown"))
            sent = args;
    };
    edit->SetOref(QStringLiteral("9"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier, QString());
    QApplication::sendEvent(&control, &press);
    EXPECT_EQ(sent, TCacheList::Build({"9", 13, TCacheList::Build({"ssShift"})}));
}

TEST_F(ControlTest, DragAndDockRepliesAndUnboundEvents)
{
    TMButton *button = make<TMButton>(form.get());
    // Nobody listening: nothing is sent, drag-over is refused, dock-over keeps its Accept.
    EXPECT_FALSE(button->DoDragOver(nullptr, 1, 2, dsDragMove));
    EXPECT_TRUE(button->DoDockOver(1, 2, dsDragMove, true));
    button->Button()->click();
    EXPECT_TRUE(fired.isEmpty());

    answerEvents(*button, [](const QString &name, TCacheList &list) {
        if (name == QLatin1String("OnDragOver"))
            list.SetPieceText(6, "True");
        if (name == QLatin1String("OnDockOver"))
            list.SetPieceText(5, "0");
    });
    EXPECT_TRUE(button->DoDragOver(nullptr, 1, 2, dsDragMove));
    EXPECT_FALSE(button->DoDockOver(1, 2, dsDragMove, true));
    button->Button()->click();
    EXPECT_EQ(fired, (QStringList{QStringLiteral("OnDragOver"), QStringLiteral("OnDockOver"), QStringLiteral("OnClick")}));
}

TEST_F(ControlTest, EditReportsEachChangeWithItsOref)
{
    TMEdit *edit = make<TMEdit>(form.get());
    edit->SetOref(QStringLiteral("31@User.Edit"));
    QList<QByteArray> lists;
    edit->OnEvent = [&lists](TMComponent *, const QString &name, QByteArray &args) {
        if (name == QLatin1String("OnChange"))
            lists << args;
    };
    edit->EditRef().setText(QStringLiteral("one"));
    edit->EditRef().setText(QStringLiteral("one")); // no change, no event
    edit->SetCharCase(ecUpperCase);
    EXPECT_EQ(edit->EditRef().text(), QStringLiteral("ONE"));
    EXPECT_EQ(lists, (QList<QByteArray>{TCacheList::Build({"31"}), TCacheList::Build({"31"})}));
}

// AutoSelect and HideSelection through the window system: focus moves with the Tab key and with
// a click, and what the unfocused edit shows is what a screen would show.
TEST_F(ControlTest, EditAutoSelectAndHideSelectionTakeEffect)
{
    TMEdit *first = make<TMEdit>(form.get());
    TMEdit *second = make<TMEdit>(form.get());
    first->Edit()->setGeometry(10, 10, 150, 24);
    second->Edit()->setGeometry(10, 50, 150, 24);
    first->EditRef().setText(QStringLiteral("first text"));
    second->EditRef().setText(QStringLiteral("second text"));
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    first->Edit()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(first->Edit()->hasFocus());

    // AutoSelect on (the default): the tab selects the whole text; a click does not.
    QTest::keyClick(first->Edit(), Qt::Key_Tab);
    ASSERT_TRUE(second->Edit()->hasFocus());
    EXPECT_EQ(second->EditRef().selectedText(), QStringLiteral("second text"));
    second->EditRef().setCursorPosition(3);
    QTest::mouseClick(first->Edit(), Qt::LeftButton, {}, QPoint(5, 12));
    ASSERT_TRUE(first->Edit()->hasFocus());
    EXPECT_FALSE(first->EditRef().hasSelectedText());

    // Off: the tab leaves the text unselected, the caret where it was.
    second->AutoSelect = false;
    QTest::keyClick(first->Edit(), Qt::Key_Tab);
    ASSERT_TRUE(second->Edit()->hasFocus());
    EXPECT_FALSE(second->EditRef().hasSelectedText());
    EXPECT_EQ(second->EditRef().cursorPosition(), 3);
    // A programmatic focus selects with AutoSelect on, like any focus that is not a click.
    second->AutoSelect = true;
    first->Edit()->setFocus(Qt::OtherFocusReason);
    second->Edit()->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(second->EditRef().selectedText(), QStringLiteral("second text"));

    // The selection outlives the focus; HideSelection decides whether it shows meanwhile.
    second->EditRef().setSelection(0, 6);
    first->Edit()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(second->SelLength(), 6) << "kept without the focus";
    EXPECT_EQ(second->EditRef().selectedText(), QStringLiteral("second"));
    // The selection's colour on screen: how many pixels of the edit show it.
    const QColor highlight = QApplication::palette(second->Edit()).color(QPalette::Active, QPalette::Highlight);
    auto highlighted = [&] {
        const QImage image = second->Edit()->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == highlight ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(highlighted(), 0) << "HideSelection: the unfocused edit shows no selection";
    second->SetHideSelection(false);
    EXPECT_GT(highlighted(), 20) << "without HideSelection the selection shows";
    second->EditRef().deselect();
    EXPECT_EQ(highlighted(), 0);
    // With the focus back the selection shows again, HideSelection or not.
    second->SetHideSelection(true);
    second->EditRef().setSelection(0, 6);
    second->Edit()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(second->Edit()->palette().color(QPalette::Active, QPalette::Highlight),
              QApplication::palette(second->Edit()).color(QPalette::Active, QPalette::Highlight));
    form->hide();
}

} // namespace
