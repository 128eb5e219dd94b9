// The small widgets of the server's forms: the label's own measuring, the splitter's resizing of
// its neighbour, the speed button's glyph strip and group rule, the date and calculator edits.

#include "platform/vcl/comboedits.h"
#include "platform/vcl/displayformat.h"
#include "platform/vcl/newlabel.h"
#include "platform/vcl/simplecombo.h"
#include "platform/vcl/speedbutton.h"
#include "platform/vcl/splitter.h"
#include "platform/vcl/vcllayout.h"

#include "core/horolog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace widgets_test {
namespace {

// Drives the widgets through their public calls and synthetic events, then checks geometry, text,
// painted pixels and the callbacks they make. Events go through sendEvent, which returns once the
// event is handled, so results can be read on the next line. Expectations that depend on font or
// locale are computed: measured takes text bounds from QFontMetrics in a rectangle so large that
// nothing wraps unless a smaller width is passed, and date and number texts come from the display
// format functions. Two fixtures, for the splitter and the simple combo, build a fresh form for
// each test.
QRect measured(const QFont &font, const QString &text, int flags, int width = 1 << 20)
{
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 1 << 20), flags, text);
}

TEST(NewLabel, AutoSizeTakesTheMeasuredTextAndKeepsTheRightEdgeOfARightJustifiedLabel)
{
    QWidget form;
    auto *label = new TNewLabel(&form);
    // The label expands tabs and treats & as a mnemonic mark that takes no room, so the expected
    // size needs both flags to agree with it.
    const int flags = Qt::TextExpandTabs | Qt::TextShowMnemonic;
    label->setText(QStringLiteral("Hello\t&World"));
    const QRect text = measured(label->font(), QStringLiteral("Hello\t&World"), flags);
    EXPECT_EQ(label->size(), text.size());

    // An empty caption still takes one line: the measured text is a space.
    label->setText(QString());
    EXPECT_EQ(label->size(), measured(label->font(), QStringLiteral(" "), flags).size());
    EXPECT_GT(label->height(), 0);
    // A caption of just & is measured with a space behind it, as the empty caption is measured as
    // a space.
    label->setText(QStringLiteral("&"));
    EXPECT_EQ(label->size(), measured(label->font(), QStringLiteral("& "), flags).size());

    // Right-justified: the right edge stays where it was.
    label->setText(QStringLiteral("Wide caption here"));
    label->setAlignment(TNewLabel::HAlign::Right);
    // The edge is read while the wide caption is still in place. The shorter text then has to
    // narrow the label from the left, moving its x and not its right side.
    const int right = label->geometry().right();
    label->setText(QStringLiteral("Short"));
    EXPECT_EQ(label->geometry().right(), right);
    EXPECT_EQ(label->width(), measured(label->font(), QStringLiteral("Short"), flags).width());

    // Word wrap keeps the width and grows downwards.
    label->setAlignment(TNewLabel::HAlign::Left);
    // AutoSize is off while the text and the 60 pixel width are set; otherwise the label would
    // take the width of the unwrapped text and there would be nothing to wrap. Switched on last,
    // it measures the words within those 60 pixels.
    label->setAutoSize(false);
    const QString words = QStringLiteral("several words that never fit in sixty pixels");
    label->setText(words);
    label->setGeometry(0, 0, 60, 10);
    label->setWordWrap(true);
    label->setAutoSize(true);
    EXPECT_EQ(label->height(), measured(label->font(), words, flags | Qt::TextWordWrap, 60).height());
    // More than one line high shows that wrapping took place. The width may end below 60, since
    // wrapped lines need not fill it.
    EXPECT_GT(label->height(), QFontMetrics(label->font()).height());
    EXPECT_LE(label->width(), 60);

    // Without AutoSize the bounds stay as they are.
    label->setAutoSize(false);
    label->setGeometry(5, 5, 33, 44);
    label->setText(QStringLiteral("anything at all"));
    EXPECT_EQ(label->geometry(), QRect(5, 5, 33, 44));
}

class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets aligned to the same edge line up in the order they were added: panel takes x 0
        // to 99, the splitter lies against it at 100, and the client child gets the rest. With the
        // two swapped, the splitter would sit at the form's edge with no neighbour before it. The
        // realign at the end settles the positions before a test reads them.
        form.resize(400, 300);
        panel = new QWidget(&form);
        panel->resize(100, 10);
        vcl::setAlign(panel, vcl::Align::Left);
        splitter = new vcl::Splitter(&form);
        vcl::setAlign(splitter, vcl::Align::Left);
        auto *rest = new QWidget(&form);
        vcl::setAlign(rest, vcl::Align::Client);
        form.show();
        vcl::realign(&form);
    }

    QWidget form;
    QWidget *panel = nullptr;
    vcl::Splitter *splitter = nullptr;
};

TEST_F(SplitterTest, DraggingResizesTheAlignedNeighbourWithinItsLimits)
{
    ASSERT_EQ(splitter->findControl(), panel);
    int moves = 0;
    splitter->moved = [&moves] { ++moves; };
    // dragBy takes a distance, not a position, and returns whether the size changed: 100 + 50 =
    // 150, and the splitter follows its neighbour to x = 150.
    EXPECT_TRUE(splitter->dragBy(50));
    EXPECT_EQ(panel->width(), 150);
    EXPECT_EQ(splitter->x(), 150);
    EXPECT_EQ(moves, 1);
    // Never below MinSize, never so far that less than MinSize is left for the rest.
    splitter->dragBy(-500);
    EXPECT_EQ(panel->width(), 30);
    // The far limit is the form's width less the 30 kept for the rest and the splitter's own 3
    // pixels: 367.
    splitter->dragBy(1000);
    EXPECT_EQ(panel->width(), 400 - 30 - 3);
    // A drag that changes nothing is no move.
    moves = 0;
    EXPECT_FALSE(splitter->dragBy(0));
    EXPECT_EQ(moves, 0);
}

TEST_F(SplitterTest, EachProposedSizeIsOfferedAndMayBeChangedOrRefused)
{
    QList<int> offered;
    bool accept = false;
    int answer = -1;
    // The handler gets the proposed size by reference and may change it; its return value accepts
    // or refuses the result. While answer is -1 the size is left as proposed.
    splitter->canResize = [&](int &size) {
        offered << size;
        if (answer >= 0)
            size = answer;
        return accept;
    };
    // The refused drag leaves the width at 100, so the second drag proposes 140 again, which the
    // handler turns into 120. The list holds 140 twice because the handler notes the size before
    // changing it.
    EXPECT_FALSE(splitter->dragBy(40));
    EXPECT_EQ(panel->width(), 100);
    accept = true;
    answer = 120;
    EXPECT_TRUE(splitter->dragBy(40));
    EXPECT_EQ(panel->width(), 120);
    EXPECT_EQ(offered, (QList<int>{140, 140}));
}

TEST(Splitter, OnTheRightItGrowsItsNeighbourLeftwards)
{
    QWidget form;
    form.resize(400, 300);
    auto *panel = new QWidget(&form);
    panel->resize(80, 10);
    vcl::setAlign(panel, vcl::Align::Right);
    auto *splitter = new vcl::Splitter(&form);
    vcl::setAlign(splitter, vcl::Align::Right);
    form.show();
    vcl::realign(&form);
    ASSERT_EQ(splitter->findControl(), panel);
    // The panel starts at x = 320 with the splitter on its left, so a negative distance makes it
    // wider, the reverse of the left edge: 80 + 20 = 100 wide, and x = 400 - 100 = 300.
    EXPECT_TRUE(splitter->dragBy(-20));
    EXPECT_EQ(panel->geometry(), QRect(300, 0, 100, 300));
    // A splitter that is not aligned to an edge resizes nothing.
    vcl::setAlign(splitter, vcl::Align::None);
    EXPECT_EQ(splitter->findControl(), nullptr);
    EXPECT_FALSE(splitter->dragBy(10));
}

// A strip of four 8x8 glyphs in four colours: up, disabled, clicked, down.
QImage fourGlyphs()
{
    QImage strip(32, 8, QImage::Format_ARGB32);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    // The integer division picks the glyph: x 0 to 7 is red, 8 to 15 green, 16 to 23 blue and 24
    // to 31 yellow.
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 8; ++y)
            strip.setPixel(x, y, colours[x / 8]);
    return strip;
}

QRgb centreOf(QWidget &widget)
{
    // grab paints the widget afresh, so the pixel shows the state it has now. In a 24x24 button
    // the middle is (12, 12), inside an 8x8 glyph centred on it.
    return widget.grab().toImage().pixel(widget.width() / 2, widget.height() / 2);
}

TEST(SpeedButton, TheGlyphStripShowsTheImageOfTheButtonsState)
{
    QWidget form;
    auto *button = new vcl::SpeedButton(&form);
    button->resize(24, 24);
    button->setDisplayMode(vcl::SpeedButton::DisplayMode::GlyphOnly);
    button->setGlyph(fourGlyphs());
    button->setNumGlyphs(4);
    form.show();
    EXPECT_EQ(centreOf(*button), qRgb(255, 0, 0));
    // A button outside a group cannot be held down, so the index has to be set first. Down shows
    // the fourth glyph, yellow.
    button->setGroupIndex(1);
    ASSERT_TRUE(button->setDownState(true));
    EXPECT_EQ(centreOf(*button), qRgb(255, 255, 0));
    // Disabled wins over down: the second glyph shows, not the fourth.
    button->setEnabled(false);
    EXPECT_EQ(centreOf(*button), qRgb(0, 255, 0));
    // With one glyph only, the disabled one is made from it: never the plain up colour.
    button->setNumGlyphs(1);
    EXPECT_NE(centreOf(*button), qRgb(255, 0, 0));
}

TEST(SpeedButton, GroupedButtonsAreDownOneAtATime)
{
    QWidget form;
    vcl::SpeedButton *buttons[3];
    for (auto *&b : buttons) {
        b = new vcl::SpeedButton(&form);
        b->setGroupIndex(1);
    }
    auto *loner = new vcl::SpeedButton(&form);
    EXPECT_FALSE(loner->setDownState(true)); // group 0: never down
    EXPECT_FALSE(loner->downState());

    buttons[0]->click();
    EXPECT_TRUE(buttons[0]->downState());
    buttons[1]->click();
    EXPECT_TRUE(buttons[1]->downState());
    EXPECT_FALSE(buttons[0]->downState());
    // The down one stays down unless the group allows all up, which all its buttons share.
    buttons[1]->click();
    EXPECT_TRUE(buttons[1]->downState());
    // false means the request was turned down: the button that is down cannot be released by code
    // either while the group does not allow all up.
    EXPECT_FALSE(buttons[1]->setDownState(false));
    // Set on the third button, the permission is read from the first and lets the second go up at
    // its next click.
    buttons[2]->setAllowAllUp(true);
    EXPECT_TRUE(buttons[0]->allowAllUp());
    buttons[1]->click();
    EXPECT_FALSE(buttons[1]->downState());
    // Down is set before the click is reported.
    bool downWhenClicked = false;
    QObject::connect(buttons[2], &QAbstractButton::clicked, buttons[2], [&] { downWhenClicked = buttons[2]->downState(); });
    buttons[2]->click();
    EXPECT_TRUE(downWhenClicked);
}

TEST(SpeedButton, DropDownAsksFirstAndShowsTheMenuBelowTheButton)
{
    QWidget form;
    form.move(100, 100);
    auto *button = new vcl::SpeedButton(&form);
    button->setGeometry(10, 20, 30, 22);
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    button->setDropdownMenu(&menu);
    form.show();
    QList<QPoint> shownAt;
    // Records the global point at which the menu is to appear, so the position can be compared as
    // a number.
    button->showMenu = [&shownAt](const QPoint &at) { shownAt << at; };
    bool show = false;
    // Both flags arrive as true, and what the handler leaves in them decides. With show still
    // false, the first dropDown asks and then shows nothing.
    button->dropdownRequested = [&show](bool &showMenu, bool &removeClicks) {
        EXPECT_TRUE(showMenu);
        EXPECT_TRUE(removeClicks);
        showMenu = show;
    };
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, button, [&clicks] { ++clicks; });
    button->dropDown();
    EXPECT_TRUE(shownAt.isEmpty());
    show = true;
    button->dropDown();
    ASSERT_EQ(shownAt.size(), 1);
    // The menu hangs from the button's bottom left corner: 22 is the button's height, mapped to
    // screen coordinates.
    EXPECT_EQ(shownAt.first(), button->mapToGlobal(QPoint(0, 22)));
    // A plain drop-down button never clicks.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The press alone, with no release after it, opens the menu a second time.
    QApplication::sendEvent(button, &press);
    EXPECT_EQ(shownAt.size(), 2);
    EXPECT_EQ(clicks, 0);
}

// Types the text key by key, as the user does.
void type(QWidget &widget, const QString &text)
{
    // The events carry a character but key code 0, so the widget has to take them by their text.
    // Keys that act by their code, such as Backspace, cannot be typed this way; tests that need
    // one send it themselves.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
    }
}

TEST(DateEdit, TheDateShowsThroughTheMaskAndTypedTextThatIsNoDateIsNoDate)
{
    vcl::DateEdit edit;
    // A date is a count of days from 30 December 1899 with the time as the fraction: 45000 of
    // 86400 seconds is 12.5 hours.
    const double noonish = 45306.0 + 45000.0 / 86400; // 15 January 2024, 12:30
    edit.setDate(noonish);
    const QString shown = vcl::FormatDateTime(edit.dateFormat(), QDateTime(QDate(2024, 1, 15), QTime()));
    EXPECT_EQ(edit.text(), shown);
    // The text shows the day only, yet the time comes back too: the edit keeps the value it was
    // given and does not read it back from the text.
    EXPECT_DOUBLE_EQ(edit.date(), noonish);
    EXPECT_TRUE(edit.isValidText());
    // Each d, m and y of the format becomes a 9 and the separators stay, so dd/mm/yyyy would give
    // !99/99/9999 before the fixed ending.
    EXPECT_EQ(edit.dateMask(), QStringLiteral("!") + QString(edit.dateFormat()).replace(QRegularExpression(QStringLiteral("[dmy]")), QStringLiteral("9")) + QStringLiteral(";1; "));

    // A typed day starts at midnight; typed text that is no date is no date.
    const QString other = vcl::FormatDateTime(edit.dateFormat(), QDateTime(QDate(2024, 2, 29), QTime()));
    edit.selectAll();
    // Only digits are typed, since the mask supplies the separators. 29 February is 45 days after
    // 15 January, so the date is 45306 + 45 = 45351, with nothing left of the earlier half day.
    type(edit, QString(other).remove(QRegularExpression(QStringLiteral("[^0-9]"))));
    EXPECT_DOUBLE_EQ(edit.date(), 45351.0);
    edit.selectAll();
    type(edit, QStringLiteral("99999999"));
    // date gives 0 both for text that is no date and for an empty edit. isValidText tells them
    // apart: false here, true after setDate(0).
    EXPECT_EQ(edit.date(), 0.0);
    EXPECT_FALSE(edit.isValidText());
    edit.setDate(0);
    EXPECT_TRUE(edit.isValidText());
    EXPECT_EQ(edit.date(), 0.0);
}

TEST(DateEdit, APickedDateIsOfferedAndTakenOnlyWhenAccepted)
{
    vcl::DateEdit edit;
    bool action = false;
    double replaced = 0;
    QList<double> offered;
    // The handler gets the picked day by reference and may replace it; the flag decides whether
    // the edit takes it.
    edit.acceptDate = [&](double &date, bool &act) {
        offered << date;
        if (replaced != 0)
            date = replaced;
        act = action;
    };
    // The first pick is offered and dropped, so the edit stays at 0. The second is accepted and
    // replaced by 45307, one day later. Both offers read 45306, because the handler notes the day
    // before replacing it.
    edit.pickDate(QDate(2024, 1, 15));
    EXPECT_EQ(edit.date(), 0.0);
    action = true;
    replaced = 45307.0;
    edit.pickDate(QDate(2024, 1, 15));
    EXPECT_EQ(edit.date(), 45307.0);
    EXPECT_EQ(offered, (QList<double>{45306.0, 45306.0}));
}

TEST(DateEdit, TheCalendarShowsWeekendsInTheirColourFromTheChosenFirstDay)
{
    vcl::DateEdit edit;
    // The weekdays are bits, Sunday being bit 0 and Saturday bit 6. startOfWeek is a plain number
    // that starts at the same day, 0 for Sunday.
    edit.weekends = 1u | 64u; // Sunday and Saturday
    edit.weekendColor = 0x00FF00;
    edit.startOfWeek = 0;
    edit.setDate(45306.0);
    QCalendarWidget calendar;
    edit.setUpCalendar(calendar);
    EXPECT_EQ(calendar.firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(calendar.weekdayTextFormat(Qt::Saturday).foreground().color(), QColor(0, 255, 0));
    EXPECT_EQ(calendar.weekdayTextFormat(Qt::Sunday).foreground().color(), QColor(0, 255, 0));
    // Wednesday has no bit set and shows that the colour is not simply given to the whole week.
    EXPECT_NE(calendar.weekdayTextFormat(Qt::Wednesday).foreground().color(), QColor(0, 255, 0));
    EXPECT_EQ(calendar.selectedDate(), QDate(2024, 1, 15));
}

TEST(CalcEdit, TheValueShowsThroughTheDisplayFormatAndStaysInItsBounds)
{
    vcl::CalcEdit edit;
    const vcl::NumberSeparators user = vcl::userNumberSeparators();
    edit.setValue(1234.5);
    // The expected text uses the user's own separators; with a comma for thousands and a point for
    // decimals it would be 1,234.5.
    EXPECT_EQ(edit.text(), vcl::FormatFloat(QStringLiteral(",0.##"), 1234.5, user));
    edit.setValue(0);
    EXPECT_EQ(edit.text(), QString()); // ZeroEmpty
    edit.setZeroEmpty(false);
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    // Both bounds 0: no bounds at all; otherwise the value stays between them.
    edit.setValue(-5e9);
    EXPECT_EQ(edit.value(), -5e9);
    // The bounds go in one at a time, and the value is checked once both are set. No setValue
    // comes between, so setting the bounds has to bring the value already held, -5e9, up to 1.
    edit.setMinValue(1);
    edit.setMaxValue(10);
    EXPECT_EQ(edit.value(), 1);
    edit.setValue(20);
    EXPECT_EQ(edit.value(), 10);
    edit.setMinValue(10);
    edit.setValue(-3); // equal bounds bound nothing
    EXPECT_EQ(edit.value(), -3);
}

TEST(CalcEdit, TypingTakesDigitsOneSeparatorAndNoMoreDecimalsThanAllowed)
{
    vcl::CalcEdit edit;
    edit.beepOnError = false;
    edit.setDecimalPlaces(2);
    edit.setFocus();
    // The x is dropped, the point becomes the user's decimal separator, 3 and 4 fill the two
    // decimals allowed, and 5 and 6 are refused.
    type(edit, QStringLiteral("12x.3456"));
    const QChar decimal = vcl::userNumberSeparators().decimal;
    EXPECT_EQ(edit.text(), QStringLiteral("12") + decimal + QStringLiteral("34"));
    EXPECT_DOUBLE_EQ(edit.value(), 12.34);
    // The other separator key types the user's separator too, once.
    edit.clearValue();
    // The comma types the separator and the point is refused as a second one, but the digit after
    // it still counts: 5, the separator, then 55.
    type(edit, QStringLiteral("5,5.5"));
    EXPECT_EQ(edit.text(), QStringLiteral("5") + decimal + QStringLiteral("55"));
}

// A simple combo: an editable combo box with eight items, on a form.
class SimpleComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.resize(300, 400);
        combo = new QComboBox(&form);
        // This comes before the completer is removed below, because a combo box has a completer
        // only through the line edit that being editable gives it.
        combo->setEditable(true);
        combo->addItems({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Bravo"), QStringLiteral("Charlie"),
                         QStringLiteral("Delta"), QStringLiteral("Echo"), QStringLiteral("Foxtrot"), QStringLiteral("Golf")});
        // What is typed stays as typed: no inline completion in the way.
        combo->setCompleter(nullptr);
        combo->setGeometry(10, 10, 150, 120);
        vcl::setComboSimple(combo, true);
        form.show();
        // Connected after the items are in: the first items added to an empty combo make item 0
        // current, and that change would otherwise head the log.
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this](int i) { calls << QStringLiteral("index %1").arg(i); });
        QObject::connect(combo, &QComboBox::activated, combo, [this](int i) { calls << QStringLiteral("activated %1").arg(i); });
        QObject::connect(combo, &QComboBox::textActivated, combo,
                         [this](const QString &text) { calls << QStringLiteral("text ") + text; });
    }

    void press(int row)
    {
        // An item view gets its mouse events at the viewport, so both are sent there, at the
        // centre of the row in viewport coordinates. The release names the left button as the one
        // that changed and reports no button as still held.
        QListView *list = vcl::simpleComboList(combo);
        const QPointF at(list->visualRect(list->model()->index(row, 0)).center());
        QMouseEvent down(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &up);
    }

    // The rows the list shows whole.
    int rowsShown() const
    {
        // visualRect and the viewport's rect share one coordinate system, so a row that is cut off
        // at an edge or scrolled away fails the test and is not counted.
        QListView *list = vcl::simpleComboList(combo);
        int shown = 0;
        for (int i = 0; i < combo->count(); ++i)
            shown += list->viewport()->rect().contains(list->visualRect(list->model()->index(i, 0))) ? 1 : 0;
        return shown;
    }

    QWidget form;
    QComboBox *combo = nullptr;
    // The combo's signals in the order they came, each with its index or text; tests clear it
    // before the step they look at.
    QStringList calls;
};

TEST_F(SimpleComboTest, TheListLiesUnderTheEditAndTheHeightDecidesHowManyItemsShow)
{
    QListView *list = vcl::simpleComboList(combo);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    const int edit = vcl::simpleComboEditHeight(combo);
    EXPECT_EQ(list->geometry(), QRect(0, edit, 150, 120 - edit));
    EXPECT_LE(combo->lineEdit()->geometry().bottom(), edit);
    EXPECT_GT(combo->lineEdit()->height(), combo->fontMetrics().height());
    // Row and frame heights depend on the style and font, so the combo's height is computed: n
    // rows need edit + frames + n * row. Asking for 12 shows 8, as there are no more items.
    const int row = list->sizeHintForRow(0);
    const int frames = 2 * list->frameWidth();
    const struct {
        int rows;     // the rows asked for
        int expected; // the rows shown whole
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {5, 5}, {8, 8}, {12, 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        combo->resize(150, edit + frames + c.rows * row);
        EXPECT_EQ(list->geometry().bottom(), combo->height() - 1);
        EXPECT_EQ(rowsShown(), c.expected);
    }
    // No list drops down, by key or by code's request of the keys.
    combo->setFocus();
    // Both keys open the list of an ordinary combo box, so here they must leave its hidden view
    // closed.
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_F4), QKeyCombination(Qt::AltModifier, Qt::Key_Down)}) {
        QKeyEvent down(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        QApplication::sendEvent(combo, &down);
        EXPECT_FALSE(combo->view()->isVisible());
    }
}

TEST_F(SimpleComboTest, APickFromTheListFillsTheEditAndIsReportedAsTheDropDownReportsIt)
{
    // Item 0 is current at the start, so picking row 2 is a change and gives all three signals:
    // index, activated and text.
    press(2);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Bravo"));
    EXPECT_EQ(vcl::simpleComboList(combo)->currentIndex().row(), 2);
    // The drop-down's pick says the same in the same order.
    QComboBox dropDown;
    // The items are added before the signals are connected, so this log too starts with the pick.
    // An ordinary combo serves as the measure here: the order it reports in is the order expected
    // of the simple one.
    dropDown.addItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
    QStringList dropped;
    QObject::connect(&dropDown, &QComboBox::currentIndexChanged, &dropDown, [&](int i) { dropped << QStringLiteral("index %1").arg(i); });
    QObject::connect(&dropDown, &QComboBox::activated, &dropDown, [&](int i) { dropped << QStringLiteral("activated %1").arg(i); });
    QObject::connect(&dropDown, &QComboBox::textActivated, &dropDown, [&](const QString &text) { dropped << QStringLiteral("text ") + text; });
    dropDown.showPopup();
    QAbstractItemView *view = dropDown.view();
    const QModelIndex z = view->model()->index(2, 0);
    // Making the row current in the open list only moves the highlight; Return then makes the
    // choice and sends the signals.
    view->setCurrentIndex(z);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    EXPECT_EQ(dropped, (QStringList{QStringLiteral("index 2"), QStringLiteral("activated 2"), QStringLiteral("text z")}));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("index 2"), QStringLiteral("activated 2"), QStringLiteral("text Bravo")}));

    // The current item picked again after typing puts its text back and is reported again.
    calls.clear();
    // Text set by code leaves the current index at 2. The pick is therefore no change of index,
    // and the log must hold only the activated and text entries.
    combo->lineEdit()->setText(QStringLiteral("something"));
    press(2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Bravo"));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("activated 2"), QStringLiteral("text Bravo")}));
    // Code choosing an item is shown in the list and reported as a change only.
    calls.clear();
    combo->setCurrentIndex(6);
    EXPECT_EQ(vcl::simpleComboList(combo)->currentIndex().row(), 6);
    // A view keeps its current item and its selection apart, so the row has to be both.
    EXPECT_TRUE(vcl::simpleComboList(combo)->selectionModel()->isRowSelected(6, QModelIndex()));
    EXPECT_EQ(calls, QStringList{QStringLiteral("index 6")});
}

TEST_F(SimpleComboTest, TypingSelectsTheFirstItemTheTextBeginsAndLeavesTheTextAsTyped)
{
    QLineEdit *edit = combo->lineEdit();
    const struct {
        const char *typed;
        int index;
    } cases[] = {
        {"b", 1},   // Beta before Bravo
        {"br", 2},
        {"BRA", 2}, // case aside
        {"brx", -1},
        {"g", 7},
        {"golf", 7},
        {"", -1},   // emptied after a match
        {"golfs", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        edit->clear();
        type(*edit, QString::fromLatin1(c.typed));
        // An empty text sends no key at all, so this case types an a, which begins Alpha, and
        // removes it with Backspace. The emptied edit has to give up that match and return to -1.
        if (!*c.typed) { // typed, then rubbed out
            type(*edit, QStringLiteral("a"));
            QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(edit, &back);
        }
        // Each key is matched on the whole text so far: br finds Bravo, and the x after it drops
        // the match to -1. An edit filled up with the item's name would show in the text or in a
        // cursor that is not behind the last typed character.
        EXPECT_EQ(combo->currentIndex(), c.index);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->cursorPosition(), int(qstrlen(c.typed)));
        // No selected row counts as -1, so the list's selection can be held against the same
        // number as the combo's index.
        const QModelIndexList selected = vcl::simpleComboList(combo)->selectionModel()->selectedRows();
        EXPECT_EQ(selected.isEmpty() ? -1 : selected.first().row(), c.index);
    }
    // Typing is no pick.
    EXPECT_FALSE(calls.join(QLatin1Char(' ')).contains(QStringLiteral("activated")));
}

TEST_F(SimpleComboTest, TheStyleComesAndGoesAndTheComboIsAsItWas)
{
    // This combo is never made simple. With the same geometry and shown as well, it tells where
    // the line edit has to lie once the style is taken off the other.
    QComboBox plain(&form);
    plain.setEditable(true);
    plain.setGeometry(combo->geometry());
    plain.show();
    // The item is chosen while the combo is simple and has to survive the switch off and the
    // switch back on.
    combo->setCurrentIndex(3);
    vcl::setComboSimple(combo, false);
    EXPECT_FALSE(vcl::comboIsSimple(combo));
    EXPECT_EQ(vcl::simpleComboList(combo), nullptr);
    EXPECT_EQ(combo->style(), QApplication::style());
    // The search stops at direct children because the drop-down's own list view lies deeper,
    // inside its container, and would be counted too.
    EXPECT_EQ(combo->findChildren<QListView *>(QString(), Qt::FindDirectChildrenOnly).size(), 0);
    EXPECT_EQ(combo->lineEdit()->geometry(), plain.lineEdit()->geometry());
    EXPECT_EQ(combo->currentText(), QStringLiteral("Charlie"));
    vcl::setComboSimple(combo, true);
    vcl::setComboSimple(combo, true); // once is enough
    EXPECT_EQ(combo->findChildren<QListView *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(vcl::simpleComboList(combo)->currentIndex().row(), 3);
    EXPECT_LE(combo->lineEdit()->geometry().bottom(), vcl::simpleComboEditHeight(combo));
    // The combo goes with its list.
    QPointer<QListView> list = vcl::simpleComboList(combo);
    delete combo;
    EXPECT_TRUE(list.isNull());
}

TEST(CalculatorPanel, KeysComputeAndEqualsHandsTheResultOver)
{
    vcl::CalculatorPanel panel;
    QList<double> results;
    panel.accepted = [&results](double v) { results << v; };
    // The keys compute from left to right without precedence: 7 + 8 is 15, times 2 is 30.
    // Multiplying first would give 23.
    for (const char *key : {"7", "+", "8", "*", "2", "="})
        panel.press(QString::fromLatin1(key));
    // C starts afresh after the first result. One key is a single character written as two UTF-8
    // bytes, so this loop needs fromUtf8; it flips the sign of 1.5, and -1.5 - 1 gives -2.5.
    for (const char *key : {"C", "1", ".", "5", "\xc2\xb1", "-", "1", "="})
        panel.press(QString::fromUtf8(key));
    panel.press(QStringLiteral("9"));
    panel.press(QStringLiteral("/"));
    panel.press(QStringLiteral("0"));
    // A division by zero still hands a result over, and that result is 0, not an infinity.
    panel.press(QStringLiteral("="));
    EXPECT_EQ(results, (QList<double>{30, -2.5, 0}));
}

} // namespace
} // namespace widgets_test
