#include "platform/vcl/comboedits.h"

#include "platform/vcl/displayformat.h"
#include "platform/vcl/vclcolors.h"

#include "core/delphifloat.h"
#include "core/horolog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vcl {

namespace comboedits_p {
namespace {

// The client day number of a date (days since 30 December 1899).
double clientDay(const QDate &date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

// The date a client date-time falls on; invalid outside the calendar.
QDate dateOf(double dateTime)
{
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 3.0e6)
        return QDate();
    return QtFromDateTime(dateTime).date();
}

QImage arrowGlyph(bool ellipsis, const QColor &color)
{
    QImage image(11, 7, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (ellipsis) {
        for (int x : {1, 5, 9})
            painter.drawRect(x - 1, 4, 2, 2);
    } else {
        const QPoint points[] = {QPoint(2, 2), QPoint(9, 2), QPoint(5, 6)};
        painter.drawPolygon(points, 3);
    }
    return image;
}

// A frame that closes when it loses the mouse (a pop-up) around one panel.
QWidget *popupFrame(QWidget *owner, QWidget *content)
{
    auto *frame = new QWidget(owner, Qt::Popup);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(content);
    return frame;
}

} // namespace
} // namespace comboedits_p

// ---- ButtonEdit ---------------------------------------------------------------------------------

ButtonEdit::ButtonEdit(QWidget *parent) : QLineEdit(parent), FButton(new QToolButton(this))
{
    FButton->setCursor(Qt::ArrowCursor);
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setAutoRaise(false);
    connect(FButton, &QToolButton::clicked, this, [this] { clickButton(); });
    resize(121, 21);
    updateButtonFace();
    placeButton();
}

void ButtonEdit::setButtonWidth(int value)
{
    FButtonWidth = qMax(0, value);
    placeButton();
}

QString ButtonEdit::buttonHint() const
{
    return FButton->toolTip();
}

void ButtonEdit::setButtonHint(const QString &hint)
{
    FButton->setToolTip(hint);
}

void ButtonEdit::setGlyphKind(GlyphKind value)
{
    FGlyphKind = value;
    updateButtonFace();
}

void ButtonEdit::setGlyph(const QImage &strip)
{
    FGlyph = strip;
    if (!strip.isNull())
        FGlyphKind = GlyphKind::Custom;
    updateButtonFace();
}

void ButtonEdit::setNumGlyphs(int value)
{
    FNumGlyphs = qBound(1, value, 4);
    updateButtonFace();
}

void ButtonEdit::setDirectInput(bool value)
{
    FDirectInput = value;
}

void ButtonEdit::updateButtonFace()
{
    QImage face;
    if (FGlyphKind == GlyphKind::Custom && !FGlyph.isNull())
        face = FGlyph.copy(0, 0, FGlyph.width() / FNumGlyphs, FGlyph.height());
    else
        face = comboedits_p::arrowGlyph(FGlyphKind == GlyphKind::Ellipsis, palette().color(QPalette::ButtonText));
    FButton->setIcon(QIcon(QPixmap::fromImage(face)));
    FButton->setIconSize(face.size());
}

void ButtonEdit::placeButton()
{
    const int frame = hasFrame() ? 2 : 0;
    FButton->setVisible(FButtonWidth > 0);
    FButton->setGeometry(width() - frame - FButtonWidth, frame, FButtonWidth, qMax(0, height() - 2 * frame));
    setTextMargins(0, 0, FButtonWidth, 0);
}

void ButtonEdit::clickButton()
{
    QPointer<ButtonEdit> self(this);
    if (buttonClicked)
        buttonClicked();
    if (self && !isReadOnly() && isEnabled())
        showPopup();
}

QPoint ButtonEdit::popupPosition(const QSize &size) const
{
    QPoint at = mapToGlobal(QPoint(popupOnLeft ? 0 : width() - size.width(), height()));
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.y() + size.height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - size.width())));
    }
    return at;
}

void ButtonEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

void ButtonEdit::keyPressEvent(QKeyEvent *event)
{
    if (!clickKey.isEmpty() && QKeySequence(event->keyCombination()) == clickKey) {
        clickButton();
        event->accept();
        return;
    }
    // Without direct input only the pop-up changes the text; moving about stays possible.
    if (!FDirectInput && !event->text().isEmpty() && event->text().at(0).isPrint()) {
        event->accept();
        return;
    }
    if (!FDirectInput && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ButtonEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (autoSelect && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason))
        selectAll();
}

void ButtonEdit::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        FButton->setEnabled(isEnabled());
    QLineEdit::changeEvent(event);
}

// ---- DateEdit -----------------------------------------------------------------------------------

DateEdit::DateEdit(QWidget *parent) : ButtonEdit(parent)
{
    calendarHints = QStringList{QStringLiteral("Previous Year"), QStringLiteral("Previous Month"),
                                QStringLiteral("Next Month"), QStringLiteral("Next Year")};
    updateMask();
    connect(this, &QLineEdit::textEdited, this, [this] { textWasEdited(); });
}

QString DateEdit::dateFormat() const
{
    return shortDateFormat(FYearDigits != YearDigits::Two);
}

QString DateEdit::dateMask() const
{
    QString mask = QStringLiteral("!");
    for (QChar c : dateFormat())
        mask += c.isLetter() ? QLatin1Char('9') : c;
    return mask + QStringLiteral(";1;") + FBlanksChar;
}

void DateEdit::updateMask()
{
    // The server's "9" (a digit, or nothing) is the platform's "0".
    QString mask;
    for (QChar c : dateFormat())
        mask += c.isLetter() ? QLatin1Char('0') : c;
    FShowing = true;
    setInputMask(mask + QLatin1Char(';') + (FBlanksChar.isNull() ? QLatin1Char(' ') : FBlanksChar));
    FShowing = false;
    showText();
}

void DateEdit::setBlanksChar(QChar value)
{
    FBlanksChar = value;
    updateMask();
}

void DateEdit::setYearDigits(YearDigits value)
{
    FYearDigits = value;
    updateMask();
}

void DateEdit::setDate(double value)
{
    FDate = comboedits_p::dateOf(value).isValid() ? value : 0;
    showText();
}

void DateEdit::showText()
{
    FShowing = true;
    const QDate day = FDate == 0 ? QDate() : comboedits_p::dateOf(FDate);
    setText(day.isValid() ? FormatDateTime(dateFormat(), QDateTime(day, QTime(0, 0))) : QString());
    FShowing = false;
}

void DateEdit::textWasEdited()
{
    if (FShowing)
        return;
    QDate day;
    if (!parseShortDate(text(), dateFormat(), &day)) {
        // Text that is no date (or no text) is no date.
        FDate = 0;
        return;
    }
    FDate = comboedits_p::clientDay(day);
}

bool DateEdit::isValidText() const
{
    bool digits = false;
    for (QChar c : text())
        digits = digits || c.isDigit();
    QDate day;
    return !digits || parseShortDate(text(), dateFormat(), &day);
}

void DateEdit::pickDate(const QDate &date)
{
    double picked = comboedits_p::clientDay(date);
    bool action = true;
    QPointer<DateEdit> self(this);
    if (acceptDate)
        acceptDate(picked, action);
    if (self && action)
        setDate(picked);
}

void DateEdit::setUpCalendar(QCalendarWidget &calendar) const
{
    static const Qt::DayOfWeek days[] = {Qt::Sunday, Qt::Monday, Qt::Tuesday, Qt::Wednesday,
                                         Qt::Thursday, Qt::Friday, Qt::Saturday};
    calendar.setFirstDayOfWeek(days[qBound(0, startOfWeek, 6)]);
    calendar.setGridVisible(false);
    calendar.setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    for (int i = 0; i < 7; ++i) {
        QTextCharFormat format;
        format.setForeground((weekends & (1u << i)) ? ColorToQColor(weekendColor, calendar.palette())
                                                    : calendar.palette().color(QPalette::Text));
        calendar.setWeekdayTextFormat(days[i], format);
    }
    QPalette palette = calendar.palette();
    const QColor back = ColorToQColor(popupColor, palette);
    if (back.isValid())
        palette.setColor(QPalette::Base, back);
    calendar.setPalette(palette);
    const QDate shown = FDate != 0 ? comboedits_p::dateOf(FDate) : QDate::currentDate();
    if (shown.isValid())
        calendar.setSelectedDate(shown);
    const char *buttons[] = {"qt_calendar_prevmonth", "qt_calendar_nextmonth"};
    for (int i = 0; i < 2; ++i) {
        if (auto *button = calendar.findChild<QToolButton *>(QLatin1String(buttons[i])))
            button->setToolTip(calendarHints.value(i + 1));
    }
}

void DateEdit::showPopup()
{
    auto *calendar = new QCalendarWidget;
    setUpCalendar(*calendar);
    if (calendarStyle == CalendarStyle::Dialog) {
        QDialog dialog(this);
        dialog.setWindowTitle(dialogTitle);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(calendar);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
        QPointer<DateEdit> self(this);
        if (dialog.exec() == QDialog::Accepted && self)
            pickDate(calendar->selectedDate());
        return;
    }
    QWidget *frame = comboedits_p::popupFrame(this, calendar);
    QPointer<QWidget> popup(frame);
    connect(calendar, &QCalendarWidget::clicked, this, [this, popup](const QDate &date) {
        if (popup)
            popup->close();
        pickDate(date);
    });
    frame->adjustSize();
    frame->move(popupPosition(frame->size()));
    frame->show();
    calendar->setFocus();
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    ButtonEdit::focusOutEvent(event);
    if (checkOnExit && !isValidText() && invalidOnExit)
        invalidOnExit(text());
}

// ---- CalcEdit -----------------------------------------------------------------------------------

CalcEdit::CalcEdit(QWidget *parent) : ButtonEdit(parent)
{
    setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::textEdited, this, [this] { textWasEdited(); });
    showText();
}

double CalcEdit::bounded(double value) const
{
    // One bound after the other, so bounds given in the wrong order still give a value.
    if (FMaxValue != FMinValue) {
        if (value < FMinValue)
            return FMinValue;
        if (value > FMaxValue)
            return FMaxValue;
    }
    return value;
}

void CalcEdit::setValue(double value)
{
    FValue = std::isfinite(value) ? bounded(value) : 0;
    showText();
}

void CalcEdit::clearValue()
{
    FValue = 0;
    clear();
}

void CalcEdit::setDisplayFormat(const QString &format)
{
    FDisplayFormat = format;
    showText();
}

void CalcEdit::setDecimalPlaces(int value)
{
    FDecimalPlaces = qBound(0, value, 15);
    showText();
}

void CalcEdit::setMinValue(double value)
{
    FMinValue = value;
    setValue(FValue);
}

void CalcEdit::setMaxValue(double value)
{
    FMaxValue = value;
    setValue(FValue);
}

void CalcEdit::setZeroEmpty(bool value)
{
    FZeroEmpty = value;
    showText();
}

void CalcEdit::setFormatOnEditing(bool value)
{
    FFormatOnEditing = value;
    showText();
}

QString CalcEdit::formattedText() const
{
    if (FZeroEmpty && FValue == 0)
        return QString();
    return FormatFloat(FDisplayFormat, FValue);
}

QString CalcEdit::editText() const
{
    if (FZeroEmpty && FValue == 0)
        return QString();
    NumberSeparators plain = userNumberSeparators();
    const QString picture = FDecimalPlaces > 0 ? QStringLiteral("0.") + QString(FDecimalPlaces, QLatin1Char('#'))
                                               : QStringLiteral("0");
    return FormatFloat(picture, FValue, plain);
}

void CalcEdit::showText()
{
    const QString shown = hasFocus() && !FFormatOnEditing ? editText() : formattedText();
    if (shown == text())
        return;
    // Showing the same value anew is no change.
    const QSignalBlocker block(this);
    setText(shown);
}

void CalcEdit::textWasEdited()
{
    const NumberSeparators separators = userNumberSeparators();
    QString typed = text();
    typed.remove(separators.thousands);
    typed.replace(separators.decimal, QLatin1Char('.'));
    FValue = double(StrToFloatDot(QStringView(typed), 0));
}

void CalcEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    if (typed.size() == 1 && typed.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar c = typed.at(0);
        const QChar decimal = userNumberSeparators().decimal;
        const QString now = text();
        bool allowed = c.isDigit();
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            // Either key types the user's decimal separator, once.
            allowed = FDecimalPlaces > 0 && !now.contains(decimal);
            if (allowed && c != decimal) {
                insert(QString(decimal));
                textWasEdited();
                event->accept();
                return;
            }
        } else if (c == QLatin1Char('-')) {
            allowed = cursorPosition() == 0 && !now.startsWith(QLatin1Char('-')) && (FMinValue < 0 || FMinValue == FMaxValue);
        } else if (c.isDigit() && now.contains(decimal) && cursorPosition() > now.indexOf(decimal)) {
            // No more decimals than DecimalPlaces.
            allowed = now.size() - now.indexOf(decimal) - 1 < FDecimalPlaces || hasSelectedText();
        }
        if (!allowed) {
            if (beepOnError)
                QApplication::beep();
            event->accept();
            return;
        }
    }
    ButtonEdit::keyPressEvent(event);
}

void CalcEdit::setTextAsTyped(const QString &text)
{
    setText(text);
    textWasEdited();
}

void CalcEdit::focusInEvent(QFocusEvent *event)
{
    ButtonEdit::focusInEvent(event);
    showText();
}

void CalcEdit::focusOutEvent(QFocusEvent *event)
{
    ButtonEdit::focusOutEvent(event);
    // The typed value is bounded and shown through the display format once the user leaves.
    const double before = FValue;
    FValue = bounded(FValue);
    if (FValue != before) {
        setText(formattedText());
        return;
    }
    showText();
}

void CalcEdit::showPopup()
{
    auto *panel = new CalculatorPanel;
    panel->setValue(FValue);
    QWidget *frame = comboedits_p::popupFrame(this, panel);
    QPointer<QWidget> popup(frame);
    panel->accepted = [this, popup](double value) {
        if (popup)
            popup->close();
        FValue = bounded(value);
        // A new value is a change of the text.
        setText(hasFocus() && !FFormatOnEditing ? editText() : formattedText());
    };
    frame->adjustSize();
    frame->move(popupPosition(frame->size()));
    frame->show();
}

// ---- CalculatorPanel ----------------------------------------------------------------------------

CalculatorPanel::CalculatorPanel(QWidget *parent) : QWidget(parent), FShown(new QLabel(this))
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    FShown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FShown->setFrameShape(QFrame::Panel);
    FShown->setFrameShadow(QFrame::Sunken);
    FShown->setMinimumHeight(22);
    layout->addWidget(FShown, 0, 0, 1, 4);
    const char *keys[5][4] = {{"C", "\u2190", "\u00b1", "/"},
                              {"7", "8", "9", "*"},
                              {"4", "5", "6", "-"},
                              {"1", "2", "3", "+"},
                              {"0", ".", "=", ""}};
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QString key = QString::fromUtf8(keys[row][column]);
            if (key.isEmpty())
                continue;
            auto *button = new QToolButton(this);
            button->setText(key);
            button->setFixedSize(28, 24);
            button->setFocusPolicy(Qt::NoFocus);
            connect(button, &QToolButton::clicked, this, [this, key] { press(key); });
            layout->addWidget(button, row + 1, column);
        }
    }
    FShown->setText(FDisplay);
}

double CalculatorPanel::value() const
{
    return FDisplay.toDouble();
}

void CalculatorPanel::setValue(double value)
{
    FDisplay = FormatFloat(QString(), value, NumberSeparators());
    FFresh = true;
    FShown->setText(FDisplay);
}

void CalculatorPanel::press(const QString &key)
{
    const auto apply = [this] {
        const double right = FDisplay.toDouble();
        double result = right;
        switch (FOperation.unicode()) {
        case '+': result = FOperand + right; break;
        case '-': result = FOperand - right; break;
        case '*': result = FOperand * right; break;
        case '/': result = right == 0 ? std::nan("") : FOperand / right; break;
        default: break;
        }
        FDisplay = std::isfinite(result) ? FormatFloat(QString(), result, NumberSeparators()) : QStringLiteral("0");
        FOperation = QChar();
    };
    if (key.size() == 1 && key.at(0).isDigit()) {
        FDisplay = FFresh || FDisplay == QLatin1String("0") ? key : FDisplay + key;
        FFresh = false;
    } else if (key == QLatin1String(".")) {
        if (FFresh) {
            FDisplay = QStringLiteral("0");
            FFresh = false;
        }
        if (!FDisplay.contains(QLatin1Char('.')))
            FDisplay += QLatin1Char('.');
    } else if (key == QLatin1String("C")) {
        FDisplay = QStringLiteral("0");
        FOperation = QChar();
        FOperand = 0;
        FFresh = true;
    } else if (key == QStringLiteral("\u2190")) {
        FDisplay.chop(1);
        if (FDisplay.isEmpty() || FDisplay == QLatin1String("-"))
            FDisplay = QStringLiteral("0");
    } else if (key == QStringLiteral("\u00b1")) {
        FDisplay = FDisplay.startsWith(QLatin1Char('-')) ? FDisplay.mid(1) : QLatin1Char('-') + FDisplay;
        if (FDisplay == QLatin1String("-0"))
            FDisplay = QStringLiteral("0");
    } else if (key == QLatin1String("=")) {
        apply();
        FFresh = true;
        FShown->setText(FDisplay);
        if (accepted)
            accepted(value());
        return;
    } else if (key.size() == 1 && QStringLiteral("+-*/").contains(key)) {
        if (!FOperation.isNull() && !FFresh)
            apply();
        FOperand = FDisplay.toDouble();
        FOperation = key.at(0);
        FFresh = true;
    }
    FShown->setText(FDisplay);
}

} // namespace vcl
