// The control families without a server: what each wrapper sends, what it reads back from the
// reply (the event handler stands in for the server), and the properties with rules of their own.

#include "runtime/controls/mbuttons.h"
#include "runtime/controls/mcombobox.h"
#include "runtime/controls/mdateedit.h"
#include "runtime/controls/mdock.h"
#include "runtime/controls/mmemo.h"
#include "runtime/controls/mstatusbar.h"
#include "runtime/controls/mstdcontrols.h"
#include "runtime/controls/mtabs.h"

#include "runtime/objects/handles.h"

#include "platform/vcl/controlloading.h"
#include "platform/vcl/simplecombo.h"
#include "platform/vcl/vcllayout.h"

#include "platform/vcl/displayformat.h"

#include "core/cachelist.h"
#include "core/errors.h"
#include "core/horolog.h"
#include "core/prompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace familycontrols_test {
namespace {

// Each test gets its own form, event record and silent prompt collector. A test makes wrappers
// with `make`, scripts the server's part with `answer`, acts on the wrapper or its widget, then
// checks `get`, `fired`, `sent` and `messages`. Properties and methods are reached by name through
// the class info, so the text conversion is tested along with the behaviour.
class FamilyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A function-local static is initialised once, so registration runs a single time however
        // many tests this process runs.
        static const bool registered = [] {
            registerControlWrappers();
            return true;
        }();
        (void)registered;
        form = std::make_unique<QWidget>();
        form->resize(500, 400);
        auto silent = std::make_unique<SilentUserPrompts>();
        // The raw pointer is taken before the move, because `silent` is empty afterwards. `scoped`
        // then owns the object and `prompts` merely looks at it.
        prompts = silent.get();
        scoped = std::make_unique<ScopedUserPrompts>(std::move(silent));
    }

    // Goes through the class info's Create, then casts without a check, so the class info of W
    // must create a W. The result is a bare pointer: the tests that pass no owner put it in a
    // `unique_ptr` themselves.
    template <typename W>
    W *make(QObject *owner)
    {
        return static_cast<W *>(W::staticClassInfo().Create(owner));
    }

    // A tab control 160 wide with a tab for each of the first six months.
    TMTabControl *monthTabs()
    {
        // The width is set last and is deliberately narrow: the multi-line tests assert that six
        // captions need more than one row at 160.
        TMTabControl *tabs = make<TMTabControl>(form.get());
        for (const char *tab : {"January", "February", "March", "April", "May", "June"})
            call(*tabs->Tabs(), "Add", TCacheList::Build({tab}));
        set(*tabs, "Width", "160");
        return tabs;
    }

    // Every event the wrapper fires is kept (name and list) and answered by `reply`.
    void answer(TMComponent &wrapper, std::function<void(const QString &, TCacheList &)> reply = {})
    {
        // Installing a handler replaces the wrapper's previous one, but `fired` and `sent` keep
        // growing until a test clears them. The reply is copied into the handler, so whatever it
        // captures by reference must outlive the last event.
        wrapper.OnEvent = [this, reply](TMComponent *, const QString &name, QByteArray &args) {
            fired << name;
            // Recorded before the reply edits the list, so `sent` shows what the wrapper proposed
            // and not what was answered.
            sent << args;
            TCacheList list(args);
            if (reply)
                reply(name, list);
            // The reply works on a copy of the arguments. This assignment is what carries its
            // edits back to the wrapper, which reads them from the same array.
            args = list.Data();
        };
    }

    static void set(TMComponent &w, const char *name, const QByteArray &text)
    {
        // The lookup result is used directly, so the name must be a property that the class info
        // knows. The same holds for `get`.
        w.classInfo().FindProperty(QString::fromLatin1(name))->SetText(w, text);
    }
    static QByteArray get(TMComponent &w, const char *name)
    {
        return w.classInfo().FindProperty(QString::fromLatin1(name))->GetText(w);
    }
    static QByteArray call(TMComponent &w, const char *method, const QByteArray &args = QByteArray())
    {
        return w.CallMethod(QLatin1String(method), args);
    }
    QStringList messages() const
    {
        QStringList texts;
        // Keeps the order in which the prompts were raised, so a test can match a message to the
        // call that failed.
        for (const PromptRecord &record : prompts->records())
            texts << record.text;
        return texts;
    }

    std::unique_ptr<QWidget> form;
    // `fired` and `sent` run in parallel: the same index in both is the same event. Clear them
    // together when indexes are to be compared afterwards.
    QStringList fired;
    QList<QByteArray> sent;
    // Not owned; valid only while `scoped` is alive.
    SilentUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scoped;
};

// Sends one key press per character, with no key code and no release; the text alone carries the
// character. `sendEvent` delivers at once, so the widget has handled all of it when this returns.
void typeInto(QWidget &widget, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
    }
}

// ---- Standard controls --------------------------------------------------------------------------

TEST_F(FamilyTest, ComboChangeReportsWhatTheUserPicksOrTypesNotWhatCodeDoes)
{
    TMComboBox *combo = make<TMComboBox>(form.get());
    combo->SetOref(QStringLiteral("44"));
    for (const char *item : {"red", "green", "blue"})
        call(*combo->Items(), "Add", TCacheList::Build({item}));
    // Installed after the items are added, so the record begins with the index change made by
    // code.
    answer(*combo);
    set(*combo, "ItemIndex", "1");
    EXPECT_EQ(combo->Text(), QStringLiteral("green"));
    // The selection moved to "green", yet nothing was reported, since it was code that moved it.
    EXPECT_TRUE(fired.isEmpty());

    // A pick with the keyboard from the list style, typing in the edit style.
    set(*combo, "Style", "csDropDownList");
    // From item 1, Down moves to item 2, which counts as a pick by the user.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&combo->Combo(), &down);
    EXPECT_EQ(get(*combo, "ItemIndex"), "2");
    set(*combo, "Style", "csDropDown");
    // The line edit is emptied by code, which adds no event to the count below.
    combo->Combo().lineEdit()->clear();
    typeInto(*combo->Combo().lineEdit(), QStringLiteral("ab"));
    // Three changes: one for the Down key, then one each for "a" and "b".
    EXPECT_EQ(fired.count(QStringLiteral("OnChange")), 3);
    // The event carries nothing but the combo's own reference.
    EXPECT_EQ(sent.at(fired.indexOf(QStringLiteral("OnChange"))), TCacheList::Build({"44"}));
    // CharCase holds for what is typed.
    set(*combo, "CharCase", "ecUpperCase");
    typeInto(*combo->Combo().lineEdit(), QStringLiteral("c"));
    // The "ab" typed before CharCase was set is upper case too, so setting the property converts
    // the text already there as well as later keys.
    EXPECT_EQ(combo->Text(), QStringLiteral("ABC"));
}

// In this style the list is a permanent child view and not a popup, so the test drives the list
// and the edit separately and checks that index, text and events stay in step between them.
TEST_F(FamilyTest, SimpleComboShowsItsListUnderTheEditAndReportsAsTheOtherStyles)
{
    TMComboBox *combo = make<TMComboBox>(form.get());
    combo->SetOref(QStringLiteral("45"));
    for (const char *item : {"red", "green", "blue", "grey"})
        call(*combo->Items(), "Add", TCacheList::Build({item}));
    set(*combo, "Height", "120");
    set(*combo, "Style", "csSimple");
    form->show();
    QComboBox &box = combo->Combo();
    QListView *list = vcl::simpleComboList(&box);
    // A fatal check, because the list is dereferenced from here on.
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    // `QRect::bottom()` is the last row inside the rectangle: a combo 120 high ends at 119, so the
    // list reaches its lower edge.
    EXPECT_EQ(list->geometry().bottom(), 119);
    // The index the server reads during "OnChange" is the one the user's action left.
    QList<QByteArray> indexAtChange;
    // The index is read inside the event, while the wrapper is still waiting for the reply.
    // Reading it after the action could not show an event fired before the index was updated.
    answer(*combo, [&](const QString &name, TCacheList &) {
        if (name == QLatin1String("OnChange"))
            indexAtChange << get(*combo, "ItemIndex");
    });

    // A pick from the list.
    const QPointF at(list->visualRect(list->model()->index(2, 0)).center());
    // Item views take mouse input on their viewport, so the press goes there, in viewport
    // coordinates. The press alone makes the pick; no release is sent.
    QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    EXPECT_EQ(get(*combo, "ItemIndex"), "2");
    EXPECT_EQ(get(*combo, "Text"), "blue");
    EXPECT_EQ(fired, QStringList{QStringLiteral("OnChange")});
    EXPECT_EQ(sent.first(), TCacheList::Build({"45"}));
    // Typing selects what it begins, one change a key.
    box.lineEdit()->clear();
    // "g" and "gr" begin both "green" (1) and "grey" (3); the first match wins, so the index is 1
    // after each key.
    typeInto(*box.lineEdit(), QStringLiteral("gr"));
    EXPECT_EQ(get(*combo, "ItemIndex"), "1");
    EXPECT_TRUE(combo->Text().startsWith(QStringLiteral("gr")));
    typeInto(*box.lineEdit(), QStringLiteral("x"));
    // No item begins with what is typed now, so the selection is dropped and the typed text stands
    // by itself.
    EXPECT_EQ(get(*combo, "ItemIndex"), "-1");
    // One change for the mouse pick and one for each of the keys g, r and x; clearing the edit in
    // code added none.
    EXPECT_EQ(fired.count(QStringLiteral("OnChange")), 4);
    // In order: the pick of "blue", then "g", "gr", and the key that matches nothing.
    EXPECT_EQ(indexAtChange, (QList<QByteArray>{"2", "1", "1", "-1"}));
    // Code: no event; nothing drops down.
    fired.clear();
    set(*combo, "ItemIndex", "3");
    // The visible list follows an index set by code, and the edit takes the item's text with it.
    EXPECT_EQ(list->currentIndex().row(), 3);
    EXPECT_EQ(get(*combo, "Text"), "grey");
    set(*combo, "DroppedDown", "True");
    // The write is accepted without effect: the property goes on reading False although the list
    // is in view.
    EXPECT_EQ(get(*combo, "DroppedDown"), "False");
    EXPECT_TRUE(fired.isEmpty());
    call(*combo, "SelectAll");
    // "grey" has four characters.
    EXPECT_EQ(get(*combo, "SelLength"), "4");

    // Another style and back: the items, the item and the text stay; the list comes and goes.
    for (const char *style : {"csDropDown", "csDropDownList", "csSimple"}) {
        SCOPED_TRACE(style);
        set(*combo, "Style", style);
        EXPECT_EQ(get(*combo, "Style"), style);
        // True only in the last round, when the style is back to csSimple.
        EXPECT_EQ(vcl::comboIsSimple(&box), qstrcmp(style, "csSimple") == 0);
        EXPECT_EQ(box.count(), 4);
        EXPECT_EQ(get(*combo, "ItemIndex"), "3");
        EXPECT_EQ(get(*combo, "Text"), "grey");
    }
    // Typing still reaches the server through the edit the styles made anew.
    fired.clear();
    // The edit is asked for again through `box.lineEdit()`, since a pointer kept from before the
    // style changes would be stale.
    typeInto(*box.lineEdit(), QStringLiteral("s"));
    EXPECT_EQ(fired, QStringList{QStringLiteral("OnChange")});
    call(*combo, "Clear");
    // The list is fetched afresh here, because the earlier `list` pointer belongs to the csSimple
    // view from before the style changes.
    ASSERT_NE(vcl::simpleComboList(&box), nullptr);
    EXPECT_EQ(vcl::simpleComboList(&box)->model()->rowCount(), 0);
    EXPECT_EQ(get(*combo, "Text"), "");
}

// Assigning Items by handle copies the lines. The combo keeps its own list wrapper, so a handle
// the server already holds stays good.
TEST_F(FamilyTest, ComboItemsAreCopiedIntoTheComboAndItsListWrapperStays)
{
    TMComboBox *combo = make<TMComboBox>(form.get());
    TMComboBox *other = make<TMComboBox>(form.get());
    call(*other->Items(), "Add", TCacheList::Build({"x"}));
    call(*other->Items(), "Add", TCacheList::Build({"y"}));
    // Read before the assignment, to show afterwards that the handle did not change to that of the
    // other combo's list.
    const QByteArray handle = get(*combo, "Items");
    set(*combo, "Items", QByteArray::number(other->Items()->Handle()));
    EXPECT_EQ(get(*combo, "Items"), handle);
    EXPECT_EQ(combo->Combo().count(), 2);
    EXPECT_EQ(combo->Combo().itemText(1), QStringLiteral("y"));
    // Sorted keeps every new item in its place.
    set(*combo, "Sorted", "True");
    call(*combo->Items(), "Add", TCacheList::Build({"a"}));
    // "a" was added last but sorts before "x" and "y", so it lands at index 0.
    EXPECT_EQ(combo->Combo().itemText(0), QStringLiteral("a"));
}

// The wrapper proposes a height and takes the reply only if it is a number. The first half calls
// the wrapper directly, the second goes through the view's layout.
TEST_F(FamilyTest, MeasureItemTakesANumberFromTheReplyAndKeepsTheHeightOtherwise)
{
    TMComboBox *combo = make<TMComboBox>(form.get());
    call(*combo->Items(), "Add", TCacheList::Build({"only"}));
    set(*combo, "Style", "csOwnerDrawVariable");
    set(*combo, "ItemHeight", "17");
    const struct {
        const char *reply; // element 3; nullptr: unanswered
        int height;
    } cases[] = {
        {"30", 30},
        {"abc", 17}, // no number: the proposed height, never 0
        {"", 17},
        {nullptr, 17},
        {"0", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply ? c.reply : "-");
        // Captures the table row by reference. The rows outlive the loop, so the handler of the
        // last round can still answer the layout request further down.
        answer(*combo, [&c](const QString &name, TCacheList &list) {
            if (name == QLatin1String("OnMeasureItem") && c.reply)
                list.SetPieceText(3, QByteArray(c.reply));
        });
        // The proposal is 17 each time: "30" replaces it, "abc" and an empty element leave it, and
        // "0" is a number and so is taken as it is.
        EXPECT_EQ(combo->DoMeasureItem(0, 17), c.height);
    }
    // The list's own layout asks the same way, with the index and proposed height.
    fired.clear();
    sent.clear();
    // The record is cleared just before, so the single event checked below belongs to this layout
    // request.
    combo->Combo().view()->reset();
    const int row = combo->Combo().view()->sizeHintForRow(0);
    // The handler left from the last case still answers "0", and the view takes that as the row
    // height.
    EXPECT_EQ(row, 0);
    ASSERT_EQ(fired, QStringList{QStringLiteral("OnMeasureItem")});
    // Elements count from 1: the second is the item index and the third the proposed height, which
    // is the one the reply overwrites.
    EXPECT_EQ(TCacheList(sent.first()).GetPieceInt(2), 0);
    EXPECT_EQ(TCacheList(sent.first()).GetPieceInt(3), 17);
}

// The splitter resizes the aligned panel beside it. It proposes a size and an acceptance, and the
// wrapper reads both back before the panel changes.
TEST_F(FamilyTest, SplitterCanResizeReadsTheSizeAndTheAcceptanceBack)
{
    TMPanel *panel = make<TMPanel>(form.get());
    set(*panel, "Width", "100");
    set(*panel, "Align", "alLeft");
    TMSplitter *splitter = make<TMSplitter>(form.get());
    EXPECT_EQ(get(*splitter, "Align"), "alNone"); // until the server aligns it
    set(*splitter, "Align", "alLeft");
    form->show();
    // Lays the form out now, so that panel and splitter are in place before the first drag.
    vcl::realign(form.get());
    // The widths carry over from row to row: 100 + 40 = 140 is refused and leaves 100; the next
    // 140 is answered with 120; then 120 + 40 = 160 goes unanswered and stands.
    const struct {
        const char *size;
        const char *accept; // nullptr: unanswered
        int width;
    } cases[] = {
        {"120", "False", 100}, // refused, whatever size
        {"120", "True", 120},
        {nullptr, nullptr, 160}, // the splitter's own proposal stands
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size ? c.size : "-");
        answer(*splitter, [&c](const QString &name, TCacheList &list) {
            // A null size leaves the list untouched, so the splitter reads back its own proposal.
            if (name == QLatin1String("OnCanResize") && c.size) {
                list.SetPieceText(2, QByteArray(c.size));
                list.SetPieceText(3, QByteArray(c.accept));
            }
        });
        const int before = panel->Width();
        splitter->SplitterRef().dragBy(40);
        EXPECT_EQ(panel->Width(), c.width);
        // Looked up by name, so that other events fired during the drag do not matter.
        const qsizetype at = fired.indexOf(QStringLiteral("OnCanResize"));
        ASSERT_GE(at, 0);
        // The proposal is the current width plus the drag distance, whatever is answered to it.
        EXPECT_EQ(TCacheList(sent.at(at)).GetPieceInt(2), before + 40);
        EXPECT_EQ(TCacheList(sent.at(at)).GetPiece(3), "True");
        fired.clear();
        // Both lists are emptied each round; otherwise the lookup would find the first round's
        // event again.
        sent.clear();
    }
}

TEST_F(FamilyTest, TimerWithIntervalZeroNeverRuns)
{
    TMTimer *timer = make<TMTimer>(nullptr);
    // Made without an owner, so the test must free it.
    std::unique_ptr<TMTimer> owned(timer);
    answer(*timer);
    set(*timer, "Interval", "1");
    // A timer fires only while events are processed, so the loop pumps them until the first event
    // arrives. The limit of two seconds turns a timer that does not fire into a failure and not a
    // hang.
    QElapsedTimer clock;
    clock.start();
    while (fired.isEmpty() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(fired.isEmpty());
    EXPECT_EQ(fired.first(), QStringLiteral("OnTimer"));
    set(*timer, "Interval", "0");
    // Interval 0 stops the underlying timer but leaves Enabled alone, so the two properties read
    // "0" and "True" together.
    EXPECT_FALSE(timer->Timer().isActive());
    EXPECT_EQ(get(*timer, "Interval"), "0");
    EXPECT_EQ(get(*timer, "Enabled"), "True");
    // Enabling again with interval 0 still gives no timer.
    set(*timer, "Enabled", "False");
    set(*timer, "Enabled", "True");
    EXPECT_FALSE(timer->Timer().isActive());
}

// The widget's document holds one character per line break, while the server counts CR and LF as
// two. The wrapper converts between the two ways of counting in both directions.
TEST_F(FamilyTest, MemoCaretAndSelectionCountLineBreaksAsTheServerDoes)
{
    TMMemo *memo = make<TMMemo>(form.get());
    EXPECT_EQ(get(*memo, "CaretPos"), TCacheList::Build({0, 0}));
    set(*memo, "Text", "ab\r\ncd");
    // `textCursor()` returns a copy, so the moved cursor must be set back before the memo sees it.
    QTextCursor cursor = memo->Memo().textCursor();
    cursor.movePosition(QTextCursor::End);
    memo->Memo().setTextCursor(cursor);
    // Column first, then line, both from 0: after the two characters of "cd" on the second line.
    EXPECT_EQ(get(*memo, "CaretPos"), TCacheList::Build({2, 1}));
    set(*memo, "CaretPos", TCacheList::Build({0, 0})); // accepted and ignored
    EXPECT_EQ(get(*memo, "CaretPos"), TCacheList::Build({2, 1}));
    EXPECT_EQ(get(*memo, "SelStart"), "6"); // "ab" CR LF "cd"
    set(*memo, "SelStart", "1");
    set(*memo, "SelLength", "4");
    // From position 1, four characters: "b", CR, LF and "c". The break uses up two of them.
    EXPECT_EQ(get(*memo, "SelText"), "b\r\nc");
    EXPECT_EQ(get(*memo->Lines(), "Count"), "2");
    call(*memo->Lines(), "Add", TCacheList::Build({""}));
    call(*memo->Lines(), "Add", TCacheList::Build({"ef"}));
    // After an Add each line ends in CR LF, the last one included; the two breaks in a row are the
    // empty line.
    EXPECT_EQ(get(*memo, "Text"), "ab\r\ncd\r\n\r\nef\r\n");
    EXPECT_EQ(get(*memo->Lines(), "Count"), "4"); // the empty line stays a line
    set(*memo, "MaxLength", "3");
    // Emptied first, so that the limit of three applies to the typed characters alone: w, x and y
    // fit, and z is dropped.
    memo->Memo().clear();
    typeInto(memo->Memo(), QStringLiteral("wxyz"));
    EXPECT_EQ(memo->Memo().toPlainText(), QStringLiteral("wxy"));
}

// The expected size is worked out with the label's own font at run time, so the test depends on no
// particular font or pixel count.
TEST_F(FamilyTest, LabelAutoSizeMeasuresWithTheLabelsFont)
{
    TMLabel *label = make<TMLabel>(form.get());
    EXPECT_EQ(get(*label, "AutoSize"), "True");
    set(*label, "Caption", "&Name:");
    const QFontMetrics metrics(label->Label().font());
    // The rectangle is far larger than the text, so nothing wraps or clips. The mnemonic flag
    // keeps the "&" from being measured as a visible character.
    const QRect text = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::TextExpandTabs | Qt::TextShowMnemonic,
                                            QStringLiteral("&Name:"));
    EXPECT_EQ(get(*label, "Width"), QByteArray::number(text.width()));
    EXPECT_EQ(get(*label, "Height"), QByteArray::number(text.height()));
    set(*label, "Caption", "");
    // An empty caption keeps the height of one line, measured here with a space, so the label does
    // not collapse to nothing.
    const QRect space = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::TextExpandTabs | Qt::TextShowMnemonic,
                                             QStringLiteral(" "));
    EXPECT_EQ(get(*label, "Height"), QByteArray::number(space.height()));
    // The focus control is a windowed control's wrapper.
    TMCheckBox *box = make<TMCheckBox>(form.get());
    set(*label, "FocusControl", QByteArray::number(box->Handle()));
    EXPECT_EQ(get(*label, "FocusControl"), QByteArray::number(box->Handle()));
    // The handle written by the server has been resolved to the widget inside the wrapper, which
    // is what the label needs to pass the focus on.
    EXPECT_EQ(label->Label().focusControl(), &box->Box());
    set(*label, "FocusControl", "0");
    EXPECT_EQ(get(*label, "FocusControl"), "0");
}

TEST_F(FamilyTest, CheckBoxRadioGroupAndPanelSettings)
{
    TMCheckBox *box = make<TMCheckBox>(form.get());
    set(*box, "State", "cbGrayed");
    EXPECT_EQ(get(*box, "State"), "cbGrayed");
    EXPECT_EQ(get(*box, "Checked"), "False");
    // AllowGrayed does not stop code from setting the grayed state, and setting that state does
    // not switch it on.
    EXPECT_EQ(get(*box, "AllowGrayed"), "False");
    set(*box, "Checked", "True");
    EXPECT_EQ(get(*box, "State"), "cbChecked");
    set(*box, "Alignment", "taLeftJustify");
    // A caption on the left of the box is obtained by reversing the layout direction.
    EXPECT_EQ(box->Box().layoutDirection(), Qt::RightToLeft);

    TMRadioGroup *group = make<TMRadioGroup>(form.get());
    call(*group->Items(), "Add", TCacheList::Build({"Small"}));
    call(*group->Items(), "Add", TCacheList::Build({"Large"}));
    set(*group, "ItemIndex", "1");
    // There is a button for each item, under the item's index; a fatal check, since the button is
    // dereferenced next.
    ASSERT_NE(group->Group().button(1), nullptr);
    EXPECT_TRUE(group->Group().button(1)->isChecked());
    answer(*group);
    // `click()` acts as the user would: it moves the index and fires OnClick once.
    group->Group().button(0)->click();
    EXPECT_EQ(get(*group, "ItemIndex"), "0");
    EXPECT_EQ(fired, QStringList{QStringLiteral("OnClick")});
    set(*group, "ItemIndex", "7");
    // With two items, 7 is out of range and clears the selection; the old index 0 is not kept.
    EXPECT_EQ(get(*group, "ItemIndex"), "-1");

    // A form sets the index before the items: while loading, the index waits for an item to check;
    // one that no item reaches by the end of loading checks none.
    struct Loading {
        // The index written first, the number of items added after it, and the index expected once
        // loading has ended.
        const char *index;
        int items;
        int checked;
    };
    // "2" waits until the third item exists, and "0" is met by the very first. "5" is beyond three
    // items, so it ends as -1, the same as when no index was asked for.
    for (const Loading &l : {Loading{"2", 3, 2}, Loading{"0", 1, 0}, Loading{"5", 3, -1}, Loading{"-1", 2, -1}}) {
        SCOPED_TRACE(l.index);
        TMRadioGroup *loaded = make<TMRadioGroup>(form.get());
        // The begin and end calls bracket the load. Outside them an index without an item is
        // dropped at once, as the 7 above was.
        BeginControlLoading(&loaded->Group());
        set(*loaded, "ItemIndex", l.index);
        for (int i = 0; i < l.items; ++i)
            call(*loaded->Items(), "Add", TCacheList::Build({QStringLiteral("Item %1").arg(i)}));
        EndControlLoading(&loaded->Group());
        EXPECT_EQ(get(*loaded, "ItemIndex"), QByteArray::number(l.checked));
        // Looks at each button as well, so that the index and the visible state cannot disagree.
        for (int i = 0; i < l.items; ++i)
            EXPECT_EQ(loaded->Group().button(i)->isChecked(), i == l.checked) << i;
    }

    // The panel's bevels and border are its own: the client area lies inside them.
    TMPanel *panel = make<TMPanel>(form.get());
    set(*panel, "BevelInner", "bvLowered");
    set(*panel, "BevelWidth", "2");
    set(*panel, "BorderWidth", "3");
    // Outer bevel 2, border 3 and inner bevel 2 make a margin of 7.
    EXPECT_EQ(panel->PanelRef().contentsMargins().left(), 2 + 3 + 2);
    // The outer bevel was not set here; its default is what adds the first 2 to the margin.
    EXPECT_EQ(get(*panel, "BevelOuter"), "bvRaised");
}

// ---- Tabs and pages -----------------------------------------------------------------------------

TEST_F(FamilyTest, PageControlChangingVetoKeepsTheOldPage)
{
    TMPageControl *pages = make<TMPageControl>(form.get());
    // No pages yet, so there is no reference to give and the property reads "0".
    EXPECT_EQ(get(*pages, "ActivePage"), "0");
    QList<TMTabSheet *> sheets;
    for (int i = 0; i < 3; ++i) {
        // The page control's widget is the owner, and that is how the sheet joins it.
        TMTabSheet *sheet = make<TMTabSheet>(pages->Control());
        sheet->SetOref(QString::number(70 + i));
        set(*sheet, "Caption", QByteArray("Page ") + QByteArray::number(i));
        sheets << sheet;
    }
    EXPECT_EQ(sheets[0]->Sheet().pageControl(), &pages->Pages());
    EXPECT_EQ(get(*pages, "PageCount"), "3");
    // The first sheet added became the active one without being chosen.
    EXPECT_EQ(get(*pages, "ActivePage"), "70");
    EXPECT_EQ(get(*sheets[2], "PageControl"), QByteArray::number(pages->Handle()));
    // The handler sees this variable by reference, so changing it changes the answer without
    // installing a new handler.
    QByteArray allow = "False";
    answer(*pages, [&allow](const QString &name, TCacheList &list) {
        if (name == QLatin1String("OnChanging"))
            list.SetPieceText(2, allow);
    });
    EXPECT_FALSE(pages->Pages().pickTab(1));
    EXPECT_EQ(get(*pages, "ActivePage"), "70");
    // A refused pick ends after the question; there is no OnChange.
    EXPECT_EQ(fired, QStringList{QStringLiteral("OnChanging")});
    allow = "True";
    EXPECT_TRUE(pages->Pages().pickTab(1));
    EXPECT_EQ(get(*pages, "ActivePage"), "71");
    EXPECT_EQ(fired, (QStringList{QStringLiteral("OnChanging"), QStringLiteral("OnChanging"), QStringLiteral("OnChange")}));
    // The second OnChanging, as proposed: an empty reference, because the page control was given
    // none, and True as the default answer.
    EXPECT_EQ(sent.at(1), TCacheList::Build({"", "True"}));

    // Writing ActivePage takes a sheet's handle; the methods answer sheets' references.
    set(*pages, "ActivePage", QByteArray::number(sheets[2]->Handle()));
    EXPECT_EQ(get(*pages, "ActivePage"), "72");
    EXPECT_EQ(call(*pages, "GetPage", TCacheList::Build({0})), "70");
    // The search starts at the last sheet and wraps round to the first, whose reference is 70.
    EXPECT_EQ(call(*pages, "FindNextPage", TCacheList::Build({sheets[2]->Handle(), "True", "True"})), "70");
    // Valid indexes are 0 to 2. The call returns an empty result and leaves a message rather than
    // throwing.
    EXPECT_EQ(call(*pages, "GetPage", TCacheList::Build({3})), "");
    // The handle is valid but belongs to the page control and not to a sheet, which is reported in
    // the same way.
    EXPECT_EQ(call(*pages, "FindNextPage", TCacheList::Build({pages->Handle(), "True", "True"})), "");
    ASSERT_EQ(messages().size(), 2);
    EXPECT_TRUE(messages().at(0).startsWith(QStringLiteral("MethodName: GetPage ExceptionMessage: ")));
    EXPECT_EQ(get(*sheets[1], "TabIndex"), "1");
    set(*sheets[1], "TabVisible", "False");
    // A sheet with a hidden tab has no tab index, and the sheets after it move up: the third goes
    // from 2 to 1.
    EXPECT_EQ(get(*sheets[1], "TabIndex"), "-1");
    set(*sheets[1], "TabIndex", "5"); // read-only
    EXPECT_EQ(get(*sheets[2], "TabIndex"), "1");
}

TEST_F(FamilyTest, TabControlMultiLineWrapsTheTabsAndKeepsTheSelectedOne)
{
    TMTabControl *tabs = monthTabs();
    set(*tabs, "TabIndex", "4");
    form->show();
    vcl::TabBar *bar = tabs->TabControlRef().tabBar();
    // The second element of DisplayRect is the top of the area, which moves down as rows of tabs
    // are added.
    const int oneRow = TCacheList(get(*tabs, "DisplayRect")).GetPieceInt(2);
    EXPECT_EQ(bar->rowCount(), 1);
    set(*tabs, "MultiLine", "True");
    EXPECT_EQ(get(*tabs, "MultiLine"), "True");
    ASSERT_GT(bar->rowCount(), 1);
    // The display area gives way to the rows; the tab stays.
    EXPECT_GT(TCacheList(get(*tabs, "DisplayRect")).GetPieceInt(2), oneRow);
    EXPECT_EQ(get(*tabs, "TabIndex"), "4");
    // A tab of another row: asked first, then told.
    QByteArray allow = "True";
    answer(*tabs, [&allow](const QString &name, TCacheList &list) {
        if (name == QLatin1String("OnChanging"))
            list.SetPieceText(2, allow);
    });
    // Checks the layout the next step relies on: with both tabs in one row, the click would not
    // test a change of row.
    ASSERT_NE(bar->rowOf(0), bar->rowOf(4));
    // Taken just before the press, because switching to several rows has moved the tabs.
    const QPointF at(bar->tabRect(0).center());
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    EXPECT_EQ(get(*tabs, "TabIndex"), "0");
    // Exactly one question and one report, in that order, even though the pick crossed rows.
    EXPECT_EQ(fired, (QStringList{QStringLiteral("OnChanging"), QStringLiteral("OnChange")}));
    // Off again: one row as before.
    set(*tabs, "MultiLine", "False");
    EXPECT_EQ(bar->rowCount(), 1);
    EXPECT_EQ(TCacheList(get(*tabs, "DisplayRect")).GetPieceInt(2), oneRow);
    EXPECT_EQ(get(*tabs, "TabIndex"), "0");
}

// With the last tab selected, the rows before its own change sides. The display area should shift
// up as a whole and keep its height.
TEST_F(FamilyTest, TabControlScrollOppositeMovesTheEarlierRowsBelowTheDisplayArea)
{
    TMTabControl *tabs = monthTabs();
    set(*tabs, "Height", "200");
    set(*tabs, "MultiLine", "True");
    form->show();
    vcl::TabBar *bar = tabs->TabControlRef().tabBar();
    ASSERT_GT(bar->rowCount(), 1);
    ASSERT_EQ(bar->rowOf(0), 0);
    const int last = bar->count() - 1;
    const int lastRow = bar->rowOf(last);
    // Reads the top and bottom afresh on each call, so the same lambda serves before and after
    // every change.
    const auto edges = [&] {
        const TCacheList rect(get(*tabs, "DisplayRect"));
        return std::pair(rect.GetPieceInt(2), rect.GetPieceInt(4));
    };
    // The reference position, with all rows above the area; the checks below are measured against
    // it.
    const auto [top, bottom] = edges();
    EXPECT_EQ(get(*tabs, "ScrollOpposite"), "False");
    set(*tabs, "ScrollOpposite", "True");
    EXPECT_EQ(get(*tabs, "ScrollOpposite"), "True");
    EXPECT_EQ(edges(), std::pair(top, bottom)); // the first row is selected: nothing moves
    // The rows before the last one's go below the display area, which gives up their depth there.
    set(*tabs, "TabIndex", QByteArray::number(last));
    const int rowDepth = bar->tabRect(0).height();
    // Both edges rise by the depth of the rows that moved. With two rows before the last and a
    // depth of 20, for instance, top and bottom would each be 40 less.
    EXPECT_EQ(edges(), std::pair(top - lastRow * rowDepth, bottom - lastRow * rowDepth));
    // The first tab is measured in the tab control's coordinates, as DisplayRect is, and must lie
    // below the new bottom edge.
    EXPECT_GT(bar->mapTo(tabs->Control(), bar->tabRect(0).topLeft()).y(), edges().second);
    set(*tabs, "ScrollOpposite", "False");
    // The last tab is still selected, so it is the property alone that brings the rows back on
    // top.
    EXPECT_EQ(edges(), std::pair(top, bottom));
}

TEST_F(FamilyTest, PageControlMultiLineKeepsTheActivePageFillingTheDisplayArea)
{
    TMPageControl *pages = make<TMPageControl>(form.get());
    QList<TMTabSheet *> sheets;
    for (int i = 0; i < 6; ++i) {
        TMTabSheet *sheet = make<TMTabSheet>(pages->Control());
        sheet->SetOref(QString::number(80 + i));
        set(*sheet, "Caption", QByteArray("Sheet number ") + QByteArray::number(i));
        sheets << sheet;
    }
    set(*pages, "Width", "200");
    set(*pages, "ActivePage", QByteArray::number(sheets[5]->Handle()));
    form->show();
    set(*pages, "MultiLine", "True");
    vcl::TabBar *bar = pages->Pages().tabBar();
    EXPECT_GT(bar->rowCount(), 1);
    EXPECT_EQ(get(*pages, "ActivePage"), "85");
    // The active sheet must be laid out again when the rows change the area, or it would keep its
    // old size.
    EXPECT_EQ(sheets[5]->Control()->geometry(), pages->Pages().displayRect());
    // `bottom()` is the last pixel row of the bar, so adding 3 leaves two free rows between the
    // bar and the page.
    EXPECT_EQ(pages->Pages().displayRect().top(), bar->geometry().bottom() + 3);
    // The active page's tab is in the row next to the page.
    EXPECT_EQ(bar->tabRect(5).bottom(), bar->height() - 1);
    set(*pages, "RaggedRight", "True");
    EXPECT_EQ(get(*pages, "RaggedRight"), "True");
    EXPECT_EQ(sheets[5]->Control()->geometry(), pages->Pages().displayRect());
}

TEST_F(FamilyTest, TabControlDrawsGetsImagesAndKeepsItsCanvasReference)
{
    TMTabControl *tabs = make<TMTabControl>(form.get());
    call(*tabs->Tabs(), "Add", TCacheList::Build({"One"}));
    call(*tabs->Tabs(), "Add", TCacheList::Build({"Two"}));
    EXPECT_EQ(tabs->TabControlRef().tabs().size(), 2);
    // DisplayRect is worked out from the layout: a write is accepted, but the value read stays the
    // same.
    const QByteArray rect = get(*tabs, "DisplayRect");
    set(*tabs, "DisplayRect", TCacheList::Build({1, 2, 3, 4}));
    EXPECT_EQ(get(*tabs, "DisplayRect"), rect);
    // The canvas property holds whatever canvas wrapper the server gives it.
    const QByteArray own = get(*tabs, "Canvas");
    TMPageControl *other = make<TMPageControl>(form.get());
    set(*tabs, "Canvas", get(*other, "Canvas"));
    EXPECT_EQ(get(*tabs, "Canvas"), get(*other, "Canvas"));
    set(*tabs, "Canvas", "0");
    // Writing 0 brings back the tab control's own canvas and does not leave the property empty.
    EXPECT_EQ(get(*tabs, "Canvas"), own);
    // Image indexes come from the server when there is an image list.
    answer(*tabs, [](const QString &name, TCacheList &list) {
        if (name == QLatin1String("OnGetImageIndex"))
            list.SetPieceInt(3, list.GetPieceInt(2) + 10);
    });
    // The handler answers the tab index plus ten in the third element, so tab 1 gives 11.
    EXPECT_EQ(tabs->DoGetImageIndex(1, 1), 11);
    set(*tabs, "OwnerDraw", "True");
    form->show();
    // Cleared after showing, so the draw event found below comes from the grab, which paints the
    // widget at once.
    fired.clear();
    (void)tabs->Control()->grab();
    EXPECT_TRUE(fired.contains(QStringLiteral("OnDrawTab")));
}

// Here OnChange is itself the question, and its third element carries the answer. It is also asked
// when code sets TabIndex, unlike the combo's OnChange.
TEST_F(FamilyTest, TabSetChangeMayBeRefusedAndNamesItsCanvas)
{
    TMTabSet *tabSet = make<TMTabSet>(form.get());
    tabSet->SetOref(QStringLiteral("9"));
    for (const char *tab : {"A", "B", "C"})
        call(*tabSet->TabsList(), "Add", TCacheList::Build({tab}));
    QByteArray allow = "False";
    answer(*tabSet, [&allow](const QString &name, TCacheList &list) {
        if (name == QLatin1String("OnChange"))
            list.SetPieceText(3, allow);
    });
    set(*tabSet, "TabIndex", "1");
    // Nothing was selected before, and the refusal keeps it so.
    EXPECT_EQ(get(*tabSet, "TabIndex"), "-1");
    // The reference, the proposed index and the default acceptance.
    EXPECT_EQ(sent.first(), TCacheList::Build({"9", 1, "True"}));
    allow = "True";
    call(*tabSet, "SelectNext", TCacheList::Build({"True"}));
    // From no selection, the next tab is the first one.
    EXPECT_EQ(get(*tabSet, "TabIndex"), "0");
    // A tab's rectangle and the tab at a point agree.
    const QRect tab = ListToRect(call(*tabSet, "ItemRect", TCacheList::Build({2})));
    // A round trip: the centre of tab 2's rectangle must lead back to tab 2.
    EXPECT_EQ(call(*tabSet, "ItemAtPos", TCacheList::Build({PointToList(tab.center())})), "2");
    // An index past the last tab gives an empty list and not a rectangle.
    EXPECT_EQ(call(*tabSet, "ItemRect", TCacheList::Build({5})), "");
    EXPECT_EQ(get(*tabSet, "VisibleTabs"), "3");
    // The draw event names the canvas wrapper the tab set holds.
    TMCanvas *canvas = tabSet->Canvas();
    // Gives the canvas a reference that can be recognised in the draw event.
    canvas->SetOref(QStringLiteral("123"));
    set(*tabSet, "Style", "tsOwnerDraw");
    form->show();
    fired.clear();
    sent.clear();
    (void)tabSet->Control()->grab();
    const qsizetype drawn = fired.indexOf(QStringLiteral("OnDrawTab"));
    ASSERT_GE(drawn, 0);
    EXPECT_EQ(TCacheList(sent.at(drawn)).GetPiece(2), "123");
}

// A notebook starts with one page of its own, so the first page wrapper must take that over;
// adding another would leave an extra blank page.
TEST_F(FamilyTest, NotebookPagesAdoptTheFirstPageAndAddTheRest)
{
    TMNoteBook *notebook = make<TMNoteBook>(form.get());
    vcl::NotebookPage *own = notebook->Notebook().page(0);
    TMPage *first = make<TMPage>(notebook->Control());
    EXPECT_EQ(&first->Page(), own);
    EXPECT_EQ(notebook->Notebook().count(), 1);
    TMPage *second = make<TMPage>(notebook->Control());
    EXPECT_EQ(notebook->Notebook().count(), 2);
    EXPECT_EQ(notebook->Notebook().page(1), &second->Page());
    set(*second, "Caption", "Details");
    answer(*notebook);
    set(*notebook, "ActivePage", "Details");
    // ActivePage is matched by caption, which gives the second page, index 1.
    EXPECT_EQ(get(*notebook, "PageIndex"), "1");
    EXPECT_EQ(fired, QStringList{QStringLiteral("OnPageChanged")});
    // Adding a line to Pages adds a page.
    call(*notebook->PagesList(), "Add", TCacheList::Build({"Third"}));
    EXPECT_EQ(notebook->Notebook().count(), 3);
    // One line per page in page order. The adopted page still has the caption "Default", which was
    // not set here.
    EXPECT_EQ(get(*notebook->PagesList(), "Text"), "Default\r\nDetails\r\nThird\r\n");
}

// ---- Status bar ---------------------------------------------------------------------------------

TEST_F(FamilyTest, StatusBarDrawAndHintEventsNameObjectsByStableNumbers)
{
    TMStatusBar *bar = make<TMStatusBar>(form.get());
    bar->SetOref(QStringLiteral("5"));
    EXPECT_EQ(get(*bar, "Align"), "alBottom");
    vcl::StatusPanel *panel = bar->Bar().add();
    panel->setKind(vcl::StatusPanel::Kind::OwnerDraw);
    // A panel wrapper made without the server: it borrows its collection's event handling.
    auto *wrapper = createWrapper<TMStatusPanel>(bar->Panels(), panel);
    wrapper->SetOref(QStringLiteral("8"));
    form->show();
    answer(*bar);
    // Both handlers share one record, so the order between the panel's events and the bar's shows
    // up in `fired`.
    bar->Panels()->OnEvent = bar->OnEvent;
    (void)bar->Control()->grab();
    (void)bar->Control()->grab();
    // Two paints, with one event from the panel and one from the bar in each.
    ASSERT_EQ(fired.size(), 4);
    EXPECT_EQ(fired.at(0), QStringLiteral("OnDrawPanel"));
    const QByteArray rect = RectToList(bar->Bar().panelRect(0));
    // The panel's event: the bar's number first, then the panel's reference.
    EXPECT_EQ(sent.at(0), TCacheList::Build({bar->Bar().id(), "8", rect}));
    // The bar's event: its reference, then the panel's ID.
    EXPECT_EQ(sent.at(1), TCacheList::Build({"5", panel->id(), rect}));
    EXPECT_EQ(sent.at(2), sent.at(0)); // the same numbers the next time
    EXPECT_EQ(sent.at(3), sent.at(1));

    // A hint answered in the third element replaces the panel's own.
    panel->setHint(QStringLiteral("proposed"));
    answer(*bar, [](const QString &name, TCacheList &list) {
        if (name == QLatin1String("OnHintText"))
            list.SetPieceText(3, "answered");
    });
    // `answer` replaced the bar's handler only; the collection still held the old one and needs
    // the new one copied in.
    bar->Panels()->OnEvent = bar->OnEvent;
    // With no handler of its own, the panel has to find the answer through its collection or the
    // bar.
    wrapper->OnEvent = nullptr;
    EXPECT_EQ(wrapper->DoHintText(bar->Bar().id(), QStringLiteral("proposed")), QStringLiteral("answered"));
    wrapper->OnEvent = nullptr;
    bar->Panels()->OnEvent = nullptr;
    bar->OnEvent = nullptr;
    // With no handler on any of the three, the proposed text comes back unchanged.
    EXPECT_EQ(wrapper->DoHintText(bar->Bar().id(), QStringLiteral("proposed")), QStringLiteral("proposed"));

    // Writing Panels changes nothing; a panel's gauge shows its position.
    set(*bar, "Panels", "0");
    EXPECT_EQ(bar->Bar().count(), 1);
    set(*wrapper, "PanelType", "sptGauge");
    set(*wrapper->GaugeAttrs(), "Position", "50");
    // The position written through the wrapper reaches the panel's own gauge, and the shown text
    // is derived from it.
    EXPECT_EQ(panel->gauge()->position(), 50);
    EXPECT_EQ(panel->shownText(), QStringLiteral("50%"));
    EXPECT_EQ(get(*wrapper, "GaugeAttrs"), QByteArray::number(wrapper->GaugeAttrs()->Handle()));
}

// A loose wrapper holds a private gauge. Assigning it to a panel copies the values; attaching it
// makes the wrapper work on the panel's gauge from then on.
TEST_F(FamilyTest, GaugeAttrsOwnTheirSettingsUntilAttached)
{
    std::unique_ptr<TMGaugeAttrs> loose(make<TMGaugeAttrs>(nullptr));
    // A QPointer turns null when its object is destroyed, so it can prove later that the private
    // gauge was freed.
    QPointer<QObject> own = loose->Gauge();
    set(*loose, "Position", "30");
    set(*loose, "Style", "gsIndeterminate2");
    EXPECT_FALSE(loose->IsAttached());
    vcl::StatusBar bar;
    vcl::StatusPanel *panel = bar.add();
    TMStatusBar *wrapperBar = make<TMStatusBar>(form.get());
    auto *panelWrapper = createWrapper<TMStatusPanel>(wrapperBar->Panels(), panel);
    set(*panelWrapper, "GaugeAttrs", QByteArray::number(loose->Handle()));
    // Only the values have crossed so far: the loose wrapper still has its own gauge until the
    // attach below.
    EXPECT_EQ(panel->gauge()->position(), 30);
    EXPECT_EQ(panel->gauge()->style(), vcl::GaugeAttrs::Style::Indeterminate2);
    loose->AttachGauge(panel->gauge());
    EXPECT_TRUE(own.isNull()); // the first attach frees the own settings
    set(*loose, "Position", "70");
    // After the attach, a write through the loose wrapper changes the panel directly, with no
    // further assignment.
    EXPECT_EQ(panel->gauge()->position(), 70);
}

// ---- Docks and toolbars -------------------------------------------------------------------------

TEST_F(FamilyTest, DockedToChangesAreReportedInOrderWithTheDocksReference)
{
    TMDock *top = make<TMDock>(form.get());
    TMDock *left = make<TMDock>(form.get());
    set(*left, "Position", "dpLeft");
    top->SetOref(QStringLiteral("21"));
    left->SetOref(QStringLiteral("22"));
    TMToolbar *toolbar = make<TMToolbar>(form.get());
    toolbar->SetOref(QStringLiteral("23"));
    form->show();
    EXPECT_EQ(get(*toolbar, "DockedTo"), "0");
    EXPECT_EQ(get(*toolbar, "Docked"), "False");
    QStringList order;
    // The three wrappers write to one list, and each entry begins with the sender's reference. The
    // arguments are kept as hex because the list data is binary.
    for (TMComponent *w : std::initializer_list<TMComponent *>{top, left, toolbar}) {
        w->OnEvent = [&order](TMComponent *sender, const QString &name, QByteArray &args) {
            // OnResize is left out, so that layout activity does not disturb the docking sequence.
            if (name != QLatin1String("OnResize"))
                order << sender->Oref() + QLatin1Char(' ') + name + QLatin1Char(' ')
                             + QString::fromLatin1(args.toHex());
        };
    }
    set(*toolbar, "DockedTo", QByteArray::number(top->Handle()));
    // Drops the events of the first docking; the case of interest is the move between two docks.
    order.clear();
    set(*toolbar, "DockedTo", QByteArray::number(left->Handle()));
    const auto hex = [](std::initializer_list<TCacheList::Value> values) {
        return QString::fromLatin1(TCacheList::Build(values).toHex());
    };
    // The questions come first, then the toolbar is recreated, then the old dock reports the
    // removal (False) and the new one the insertion (True). OnDockChanged closes the sequence,
    // when both docks are up to date.
    EXPECT_EQ(order, (QStringList{
                         QStringLiteral("23 OnDockChanging ") + hex({"23"}),
                         QStringLiteral("23 OnDockChangingEx ") + hex({"23", "22"}),
                         QStringLiteral("23 OnDockChangingHidden ") + hex({"23", "22"}),
                         QStringLiteral("23 OnRecreating ") + hex({"23"}),
                         QStringLiteral("23 OnRecreated ") + hex({"23"}),
                         QStringLiteral("21 OnInsertRemoveBar ") + hex({"21", "False", "23"}),
                         QStringLiteral("22 OnInsertRemoveBar ") + hex({"22", "True", "23"}),
                         QStringLiteral("23 OnDockChanged ") + hex({"23"}),
                     }));
    EXPECT_EQ(get(*toolbar, "DockedTo"), "22");
    EXPECT_EQ(get(*toolbar, "Docked"), "True");
    // Floating: the integer 0 where the dock would stand; the last dock is remembered.
    order.clear();
    set(*toolbar, "DockedTo", "0");
    // The second entry is the one that names the target. The number 0 is packed differently from
    // the text "0", so the hex comparison tells them apart.
    EXPECT_EQ(order.value(1), QStringLiteral("23 OnDockChangingEx ") + hex({"23", 0}));
    EXPECT_EQ(get(*toolbar, "DockedTo"), "0");
    EXPECT_EQ(get(*toolbar, "LastDock"), "22");
    // A floating toolbar is a top-level window and no longer a child of a dock.
    EXPECT_TRUE(toolbar->Toolbar().isWindow());
}

TEST_F(FamilyTest, ADocksRequestDockAnswerDecidesWhetherAToolbarDocksThere)
{
    TMDock *dock = make<TMDock>(form.get());
    TMToolbar *toolbar = make<TMToolbar>(dock->Control());
    toolbar->SetOref(QStringLiteral("31"));
    form->show();
    set(*toolbar, "DockedTo", "0");
    // Captured by reference: pointing it elsewhere, or at null for no answer, changes what the
    // same handler does.
    const char *reply = "False";
    answer(*dock, [&reply](const QString &name, TCacheList &list) {
        if (name == QLatin1String("OnRequestDock") && reply)
            list.SetPieceText(3, QByteArray(reply));
    });
    // A point just inside the dock, turned into screen coordinates as a drop would give it.
    const QPoint over = dock->Dock().mapToGlobal(QPoint(40, 2));
    toolbar->Toolbar().dropAt(&dock->Dock(), over);
    EXPECT_EQ(get(*toolbar, "Docked"), "False");
    // The dock has no reference, so the first element is empty; then come the toolbar's reference
    // and the proposed acceptance.
    EXPECT_EQ(sent.first(), TCacheList::Build({"", "31", "True"}));
    reply = nullptr; // unanswered: the dock's own decision (take it) stands
    toolbar->Toolbar().dropAt(&dock->Dock(), over);
    EXPECT_EQ(get(*toolbar, "Docked"), "True");
}

TEST_F(FamilyTest, ToolbarMethodsNeedWrappersOfTheRightKind)
{
    TMToolbar *toolbar = make<TMToolbar>(form.get());
    TMCheckBox *box = make<TMCheckBox>(form.get());
    // A check box is a valid wrapper but not a form, so the method reports an error and returns an
    // empty result.
    EXPECT_EQ(call(*toolbar, "AddDockForm", TCacheList::Build({box->Handle()})), "");
    // The 0 in second place names no control. The call further down succeeds with the same first
    // handle and a real second one.
    EXPECT_EQ(call(*toolbar, "SetSlaveControl", TCacheList::Build({box->Handle(), 0})), "");
    EXPECT_EQ(messages().size(), 2);
    TMCheckBox *other = make<TMCheckBox>(form.get());
    call(*toolbar, "SetSlaveControl", TCacheList::Build({box->Handle(), other->Handle()}));
    // Still two: the valid call added no message.
    EXPECT_EQ(messages().size(), 2);
    // A separator converts points as every control does.
    TMToolbarSep *sep = make<TMToolbarSep>(toolbar->Control());
    form->show();
    // The expected value comes from the widget itself, so the test does not depend on where the
    // window was placed.
    const QPoint origin = sep->Control()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(call(*sep, "ClientToScreen", TCacheList::Build({PointToList(QPoint(3, 4))})),
              PointToList(origin + QPoint(3, 4)));
}

// ---- Speed buttons ------------------------------------------------------------------------------

TEST_F(FamilyTest, SpeedButtonDropDownReadsBothDecisionsBack)
{
    TMSpeedButton *button = make<TMSpeedButton>(form.get());
    EXPECT_EQ(get(*button, "Align"), "alNone");
    // Both flags go in as the button's decisions and come back as the server's, through the same
    // variables.
    bool showMenu = true;
    bool removeClicks = true;
    button->DoDropDown(showMenu, removeClicks); // no binding: the button's own decisions stay
    EXPECT_TRUE(showMenu && removeClicks);
    // One flag is answered as a word and the other as a digit; both forms must read as false.
    answer(*button, [](const QString &, TCacheList &list) {
        list.SetPieceText(2, "False");
        list.SetPieceText(3, "0");
    });
    button->DoDropDown(showMenu, removeClicks);
    EXPECT_FALSE(showMenu);
    EXPECT_FALSE(removeClicks);
    // The call made before the handler was installed left no trace here.
    EXPECT_EQ(fired, QStringList{QStringLiteral("OnDropDown")});
    // Grouped buttons through the properties.
    TMSpeedButton *other = make<TMSpeedButton>(form.get());
    set(*button, "GroupIndex", "3");
    set(*other, "GroupIndex", "3");
    set(*button, "Down", "True");
    set(*other, "Down", "True");
    // In one group a single button can be down, so pressing the other released this one.
    EXPECT_EQ(get(*button, "Down"), "False");
    EXPECT_EQ(get(*other, "DropdownMenu"), "0");
    EXPECT_EQ(get(*other, "Images"), "0");
}

// ---- Date and number edits ----------------------------------------------------------------------

TEST_F(FamilyTest, DateReadsAndWritesTheHorologForm)
{
    TMDateEdit *edit = make<TMDateEdit>(form.get());
    EXPECT_EQ(get(*edit, "Date"), "");
    // The first number counts days from 31 December 1840, the second seconds from midnight. Day
    // 21548 at second 0 is the edit's internal value 0.0, which stands for no date; a second or
    // more to either side is a real value again.
    const struct {
        const char *written;
        const char *read;
    } cases[] = {
        {"66854,45000", "66854,45000"},  // 15 January 2024 12:30
        {"21548,1", "21548,1"},
        {"66854", "66854,0"},            // no comma: midnight
        {"21548,-21600", "21548,-21600"},
        {"0,0", "0,0"},                  // 31 December 1840 is a date
        {"21548,0", ""},                 // the server's "no date"
        {"", ""},
        {"abc,def", ""},                 // no date at all: empty, not 31 December 1840
        {"66854,xyz", ""},
        {"99999999999,0", ""},           // beyond any calendar
    };
    for (const auto &c : cases) {
        set(*edit, "Date", "66000,1"); // something else first
        set(*edit, "Date", c.written);
        // A different date is written before each case, so an empty result shows that the write
        // cleared the edit and not that it was empty already.
        EXPECT_EQ(get(*edit, "Date"), QByteArray(c.read)) << c.written;
    }
    // A time that rounds to a whole day reads as the next day's first second.
    edit->Edit().setDate(45306.0 + 86399.6 / 86400);
    // 45306 + 21548 is day 66854. Its 86399.6 seconds round to 86400, which must carry into day
    // 66855 and not be shown as second 86400.
    EXPECT_EQ(get(*edit, "Date"), "66855,0");
    EXPECT_EQ(call(*edit, "GetDateMask"), toServer(edit->Edit().dateMask()));
}

TEST_F(FamilyTest, AcceptDateReadsTheDateAndTheActionBack)
{
    TMDateEdit *edit = make<TMDateEdit>(form.get());
    edit->SetOref(QStringLiteral("4"));
    // Day 66854 with 0.4 of a second to spare, to show that the fraction is dropped when the value
    // is rounded.
    double date = 45306.0 + 45000.4 / 86400;
    bool action = true;
    edit->DoAcceptDate(date, action); // unbound: rounded to whole seconds, Action unchanged
    EXPECT_EQ(DateEditDateTimeToHorolog(date), QStringLiteral("66854,45000"));
    EXPECT_TRUE(action);
    answer(*edit, [](const QString &name, TCacheList &list) {
        if (name == QLatin1String("OnAcceptDate")) {
            list.SetPieceText(2, "66855,0");
            list.SetPieceText(3, "False");
        }
    });
    edit->DoAcceptDate(date, action);
    // The date was sent in its rounded form, with True as the proposed Action.
    EXPECT_EQ(sent.first(), TCacheList::Build({"4", "66854,45000", "True"}));
    EXPECT_EQ(DateEditDateTimeToHorolog(date), QStringLiteral("66855,0"));
    EXPECT_FALSE(action);
    // Through a pick: refused, the date stays; accepted, it is the answered one.
    set(*edit, "Date", "66000,0");
    edit->Edit().pickDate(QDate(2024, 1, 15));
    // The handler still answers False, so the pick is dropped. That 66000 was stored at all shows
    // that a write by code is not put to OnAcceptDate.
    EXPECT_EQ(get(*edit, "Date"), "66000,0");
    answer(*edit, [](const QString &name, TCacheList &list) {
        if (name == QLatin1String("OnAcceptDate"))
            list.SetPieceText(2, "66855,0");
    });
    edit->Edit().pickDate(QDate(2024, 1, 15));
    // The picked day is 66854, but the server answered 66855 and left Action at True, so the
    // answered date is stored.
    EXPECT_EQ(get(*edit, "Date"), "66855,0");
}

TEST_F(FamilyTest, CheckValidDateReportsAnImpossibleDate)
{
    TMDateEdit *edit = make<TMDateEdit>(form.get());
    // An empty edit counts as valid: no date was entered, so nothing is reported.
    EXPECT_EQ(call(*edit, "CheckValidDate"), "");
    EXPECT_TRUE(messages().isEmpty());
    edit->Edit().setText(QStringLiteral("31/02/2024"));
    // The result is empty for a valid and an invalid date alike; the difference shows only in the
    // messages.
    EXPECT_EQ(call(*edit, "CheckValidDate"), "");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().startsWith(QStringLiteral("MethodName: CheckValidDate ExceptionMessage: '")));
}

TEST_F(FamilyTest, NumberEditValuesCrossWithADotAndShowThroughTheDisplayFormat)
{
    TMNumberEdit *edit = make<TMNumberEdit>(form.get());
    set(*edit, "DisplayFormat", "0.000");
    set(*edit, "Value", "2.5");
    EXPECT_EQ(get(*edit, "Value"), "2.5");
    // The expected text goes through the same formatter, while Value itself is unaffected by the
    // display format.
    EXPECT_EQ(edit->Edit().text(), vcl::FormatFloat(QStringLiteral("0.000"), 2.5));
    set(*edit, "MinValue", "0");
    set(*edit, "MaxValue", "0");
    set(*edit, "Value", "-7.25");
    EXPECT_EQ(get(*edit, "Value"), "-7.25"); // 0 and 0: unbounded
    answer(*edit);
    call(*edit, "Clear");
    // Clear leaves the value 0 and not an empty one, and it reports OnChange although code called
    // it.
    EXPECT_EQ(get(*edit, "Value"), "0");
    EXPECT_TRUE(fired.contains(QStringLiteral("OnChange")));
    // A comma is refused whatever the display format. The error of a property write reaches the
    // caller as an exception, while the failing method calls in these tests end as a prompt.
    EXPECT_THROW(set(*edit, "Value", "1,5"), EConvertError);
}

} // namespace
} // namespace familycontrols_test
