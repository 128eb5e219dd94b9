#pragma once
// Edits with a drop-down button: the date edit (a masked date with a calendar) and the calculator
// edit (a number shown through a display format, with a calculator).
//
// ButtonEdit: the shared part, a line edit with a button at its right end (an arrow, an ellipsis or
// a glyph of the owner's). A click on the button, or the click key, reports buttonClicked and then
// opens the edit's pop-up unless the edit is read-only. Without DirectInput only the pop-up
// changes the value.
//
// DateEdit: the date is a client date-time (days since 30 December 1899, the time as the
// fraction; 0 is no date). The text shows the date after the short date picture behind an input
// mask; a typed date is that day at midnight, and text that is no date means no date. The calendar shows weekends in their colour, starts its
// weeks on the chosen day and offers each picked date to acceptDate, which may change it or refuse
// it.
//
// CalcEdit: the value is a number, shown through the display format (FormatFloat) while the edit
// has no focus, or with FormatOnEditing; zero shows as nothing with ZeroEmpty. MinValue and MaxValue
// bound it only when they differ (both 0: unbounded).

#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>

#include <functional>

class QCalendarWidget;
class QLabel;
class QToolButton;

namespace vcl {

class ButtonEdit : public QLineEdit {
public:
    enum class GlyphKind { Custom, Default, DropDown, Ellipsis };

    explicit ButtonEdit(QWidget *parent = nullptr);

    QToolButton *button() const { return FButton; }
    int buttonWidth() const { return FButtonWidth; }
    void setButtonWidth(int value);
    QString buttonHint() const;
    void setButtonHint(const QString &hint);
    GlyphKind glyphKind() const { return FGlyphKind; }
    void setGlyphKind(GlyphKind value);
    QImage glyph() const { return FGlyph; }
    // A strip of numGlyphs images: the first shows (a custom glyph).
    void setGlyph(const QImage &strip);
    int numGlyphs() const { return FNumGlyphs; }
    void setNumGlyphs(int value);
    bool directInput() const { return FDirectInput; }
    void setDirectInput(bool value);
    bool popupOnLeft = false;
    // Entering the edit selects its text.
    bool autoSelect = true;
    bool hideSelection = true;
    // Leaving the edit checks its text.
    bool checkOnExit = false;
    QKeySequence clickKey = QKeySequence(Qt::ALT | Qt::Key_Down);

    std::function<void()> buttonClicked;
    // The button's click: buttonClicked, then the pop-up.
    void clickButton();

protected:
    virtual void showPopup() {}
    // Where a pop-up of that size goes: under the edit, its right or left edge at the edit's.
    QPoint popupPosition(const QSize &size) const;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void placeButton();
    void updateButtonFace();

    QToolButton *FButton;
    int FButtonWidth = 21;
    GlyphKind FGlyphKind = GlyphKind::Default;
    QImage FGlyph;
    int FNumGlyphs = 1;
    bool FDirectInput = true;
};

class DateEdit : public ButtonEdit {
public:
    enum class CalendarStyle { Popup, Dialog };
    enum class YearDigits { Default, Four, Two };

    explicit DateEdit(QWidget *parent = nullptr);

    // 0: no date.
    double date() const { return FDate; }
    void setDate(double value);
    // The text is a date, or holds no digits at all.
    bool isValidText() const;
    // The picture the text follows ("dd/mm/yyyy").
    QString dateFormat() const;
    // The edit mask as the server's forms write masks: "!99/99/9999;1;" and the blanks character.
    QString dateMask() const;
    void updateMask();

    QChar blanksChar() const { return FBlanksChar; }
    void setBlanksChar(QChar value);
    YearDigits yearDigits() const { return FYearDigits; }
    void setYearDigits(YearDigits value);
    CalendarStyle calendarStyle = CalendarStyle::Popup;
    QString dialogTitle = QStringLiteral("Select a Date");
    bool defaultToday = false;
    // TColors.
    int popupColor = int(0x80000018); // clInfoBk
    int weekendColor = 0x0000FF;      // clRed
    // Bits by day: Sunday 1, Monday 2 ... Saturday 64.
    unsigned weekends = 1;
    // 0 Sunday .. 6 Saturday.
    int startOfWeek = 1;
    // Hints of the calendar's buttons: previous year, previous month, next month, next year.
    QStringList calendarHints;

    // The user picked a date: the date and whether to take it come back as the owner decides.
    std::function<void(double &date, bool &action)> acceptDate;
    // Focus left while the text was no date (CheckOnExit).
    std::function<void(const QString &text)> invalidOnExit;

    // What a pick in the calendar does (tests pick without a calendar).
    void pickDate(const QDate &date);
    // The calendar as the pop-up shows it, set up from the settings (for looks and tests).
    void setUpCalendar(QCalendarWidget &calendar) const;

protected:
    void showPopup() override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showText();
    void textWasEdited();

    double FDate = 0;
    QChar FBlanksChar = QLatin1Char(' ');
    YearDigits FYearDigits = YearDigits::Default;
    bool FShowing = false;
};

class CalcEdit : public ButtonEdit {
public:
    explicit CalcEdit(QWidget *parent = nullptr);

    double value() const { return FValue; }
    // Bounded by MinValue and MaxValue when they differ.
    void setValue(double value);
    QString displayFormat() const { return FDisplayFormat; }
    void setDisplayFormat(const QString &format);
    int decimalPlaces() const { return FDecimalPlaces; }
    void setDecimalPlaces(int value);
    double minValue() const { return FMinValue; }
    void setMinValue(double value);
    double maxValue() const { return FMaxValue; }
    void setMaxValue(double value);
    bool zeroEmpty() const { return FZeroEmpty; }
    void setZeroEmpty(bool value);
    bool formatOnEditing() const { return FFormatOnEditing; }
    void setFormatOnEditing(bool value);
    bool beepOnError = true;

    // The value as the display format shows it.
    QString formattedText() const;
    // A text read as the user would type it (the value follows it).
    void setTextAsTyped(const QString &text);
    // The value bounded as MinValue and MaxValue say.
    double bounded(double value) const;
    void clearValue();

protected:
    void showPopup() override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showText();
    QString editText() const;
    void textWasEdited();

    double FValue = 0;
    QString FDisplayFormat = QStringLiteral(",0.##");
    int FDecimalPlaces = 2;
    double FMinValue = 0;
    double FMaxValue = 0;
    bool FZeroEmpty = true;
    bool FFormatOnEditing = false;
};

// The calculator a calc edit drops down: digits, the four operations, equals, clear, sign and
// backspace. Exposed for tests, which press its keys by their captions.
class CalculatorPanel : public QWidget {
public:
    explicit CalculatorPanel(QWidget *parent = nullptr);

    double value() const;
    void setValue(double value);
    // Presses the key with that caption ("7", "+", "=", "C", "±", "←", ".").
    void press(const QString &key);

    // "=" or Enter: the result is taken.
    std::function<void(double value)> accepted;

private:
    QString FDisplay = QStringLiteral("0");
    double FOperand = 0;
    QChar FOperation;
    bool FFresh = true;
    QLabel *FShown;
};

} // namespace vcl
