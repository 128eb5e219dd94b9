#include "runtime/controls/mdateedit.h"

#include "runtime/controls/widgetstrings.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/menus.h"

#include "platform/vcl/vclcolors.h"

#include "core/cachepiece.h"
#include "core/errors.h"
#include "core/horolog.h"
#include "core/prompts.h"

namespace mdateedit_p {
namespace {

bool isInteger(const QString &text)
{
    bool ok = false;
    (void)text.trimmed().toLongLong(&ok);
    return ok;
}

// A horolog text as a client date-time: "days" or "days,seconds". False when the day (or the
// seconds, when there are any) is no integer: such a text is no date.
bool horologToDateTime(const QString &text, double *dateTime)
{
    const TCachePiece pieces(toServer(text), ',');
    const QString days = fromServer(pieces.Piece(0));
    const QString seconds = fromServer(pieces.Piece(1));
    if (!isInteger(days) || (!seconds.isEmpty() && !isInteger(seconds)))
        return false;
    *dateTime = DateEditHorologToDateTime(days, seconds);
    return true;
}

void setButtonEditProperties(vcl::ButtonEdit &edit, int clickKey)
{
    edit.clickKey = shortCutToKeySequence(clickKey);
}

// What the date and the number edit publish alike, from their shared edit with a button.
template <typename W>
void declareButtonEditProperties(TMClassBuilder<W> &c)
{
    c.property("AutoSelect", [](W &w) { return w.Edit().autoSelect; }, [](W &w, bool v) { w.Edit().autoSelect = v; })
        .property("ButtonHint", [](W &w) { return w.Edit().buttonHint(); },
                  [](W &w, const QString &v) { w.Edit().setButtonHint(v); })
        .property("CheckOnExit", [](W &w) { return w.Edit().checkOnExit; }, [](W &w, bool v) { w.Edit().checkOnExit = v; })
        .property("ClickKey", &W::ClickKey, &W::SetClickKey)
        .property("DirectInput", [](W &w) { return w.Edit().directInput(); },
                  [](W &w, bool v) { w.Edit().setDirectInput(v); })
        .property("ButtonWidth", [](W &w) { return w.Edit().buttonWidth(); },
                  [](W &w, int v) { w.Edit().setButtonWidth(v); })
        .property("HideSelection", [](W &w) { return w.Edit().hideSelection; },
                  [](W &w, bool v) { w.Edit().hideSelection = v; })
        .property("NumGlyphs", [](W &w) { return w.Edit().numGlyphs(); }, [](W &w, int v) { w.Edit().setNumGlyphs(v); })
        .property("PopupAlign", [](W &w) { return w.Edit().popupOnLeft ? epaLeft : epaRight; },
                  [](W &w, TPopupAlign v) { w.Edit().popupOnLeft = v == epaLeft; })
        .property("ReadOnly", [](W &w) { return w.Edit().isReadOnly(); }, [](W &w, bool v) { w.Edit().setReadOnly(v); });
}

} // namespace
} // namespace mdateedit_p

// ---- TMDateEdit ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMDateEdit)

void TMDateEdit::declare(TMClassBuilder<TMDateEdit> &c)
{
    using Edit = vcl::DateEdit;
    mdateedit_p::declareButtonEditProperties(c);
    c.property("BlanksChar", [](TMDateEdit &w) { return w.Edit().blanksChar(); },
               [](TMDateEdit &w, QChar v) { w.Edit().setBlanksChar(v); })
        .property("CalendarHints", &TMDateEdit::CalendarHints,
                  [](TMDateEdit &w, TMStrings *v) { copyStringsFrom(*w.CalendarHints(), v); })
        .property("DefaultToday", [](TMDateEdit &w) { return w.Edit().defaultToday; },
                  [](TMDateEdit &w, bool v) { w.Edit().defaultToday = v; })
        .property("DialogTitle", [](TMDateEdit &w) { return w.Edit().dialogTitle; },
                  [](TMDateEdit &w, const QString &v) { w.Edit().dialogTitle = v; })
        // The kind follows from the glyph: it reads as it is and writing it changes nothing.
        .property("GlyphKind", [](TMDateEdit &w) { return TGlyphKind(int(w.Edit().glyphKind())); },
                  [](TMDateEdit &, TGlyphKind) {})
        .property("Glyph", &TMDateEdit::Glyph,
                  [](TMDateEdit &w, TMBitmap *v) {
                      if (v && v != w.Glyph())
                          w.Glyph()->Assign(v);
                  })
        .property("PopupColor", [](TMDateEdit &w) { return w.Edit().popupColor; },
                  [](TMDateEdit &w, int v) { w.Edit().popupColor = v; })
        .property("CalendarStyle", [](TMDateEdit &w) { return TCalendarStyle(int(w.Edit().calendarStyle)); },
                  [](TMDateEdit &w, TCalendarStyle v) { w.Edit().calendarStyle = Edit::CalendarStyle(int(v)); })
        .property("StartOfWeek", [](TMDateEdit &w) { return TDayOfWeekName(w.Edit().startOfWeek); },
                  [](TMDateEdit &w, TDayOfWeekName v) { w.Edit().startOfWeek = int(v); })
        .property("Weekends", [](TMDateEdit &w) { return TDaysOfWeek::fromBits(w.Edit().weekends); },
                  [](TMDateEdit &w, TDaysOfWeek v) { w.Edit().weekends = v.bits(); })
        .property("WeekendColor", [](TMDateEdit &w) { return w.Edit().weekendColor; },
                  [](TMDateEdit &w, int v) { w.Edit().weekendColor = v; })
        .property("YearDigits", [](TMDateEdit &w) { return TYearDigits(int(w.Edit().yearDigits())); },
                  [](TMDateEdit &w, TYearDigits v) { w.Edit().setYearDigits(Edit::YearDigits(int(v))); })
        .property("Date", &TMDateEdit::Date, &TMDateEdit::SetDate)
        .event("OnAcceptDate")
        .event("OnButtonClick")
        .event("OnChange")
        .method("CheckValidDate", [](TMDateEdit &w) {
            if (!w.Edit().isValidText())
                throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(w.Edit().text()));
        })
        .method("GetDateMask", [](TMDateEdit &w) { return w.Edit().dateMask(); })
        .method("UpdateMask", [](TMDateEdit &w) { w.Edit().updateMask(); });
}

TMDateEdit::TMDateEdit(QObject *owner) : TMWinControl(owner)
{
    auto *edit = new vcl::DateEdit();
    SetControl(edit, owner);
    setUp(edit);
}

TMDateEdit::TMDateEdit(QObject *owner, vcl::DateEdit *edit) : TMWinControl(owner)
{
    AdoptControl(edit);
    parentToOwner(edit, owner);
    setUp(edit);
}

void TMDateEdit::setUp(vcl::DateEdit *edit)
{
    QPointer<vcl::DateEdit> target(edit);
    FHintList = new NotifyingStrings(edit, [target](const QStringList &hints) {
        if (target)
            target->calendarHints = hints;
    });
    FHintList->setText(edit->calendarHints.join(QLatin1Char('\n')));
    FHints = createWrapper<TMStrings>(this);
    FGlyph = makePictureWrapper(*this, edit, [target](const QImage &image) {
        if (target)
            target->setGlyph(image);
    });
    mdateedit_p::setButtonEditProperties(*edit, FClickKey);
    edit->invalidOnExit = [target](const QString &text) {
        MessageDlgCentered(QStringLiteral("'%1' is not a valid date").arg(text), mtError, mbOK);
        if (target)
            target->setFocus();
    };
}

void TMDateEdit::SetConnection(TMConnect *connection)
{
    TMWinControl::SetConnection(connection);
    FGlyph->SetConnection(connection);
}

void TMDateEdit::SetProject(const QString &name)
{
    TMWinControl::SetProject(name);
    FGlyph->SetProject(name);
}

void TMDateEdit::BindEvents()
{
    if (vcl::DateEdit *edit = Wrapped<vcl::DateEdit>()) {
        QPointer<TMDateEdit> self(this);
        edit->acceptDate = [self](double &date, bool &action) {
            if (self)
                self->DoAcceptDate(date, action);
        };
        edit->buttonClicked = [self] {
            if (self)
                self->DoButtonClick();
        };
        QObject::disconnect(edit, &QLineEdit::textChanged, this, nullptr);
        QObject::connect(edit, &QLineEdit::textChanged, this, [this] { DoChange(); });
        setTag(edit, Handle());
        FHints->AttachStrings(FHintList);
    }
    TMWinControl::BindEvents();
}

int TMDateEdit::DefaultColor() const
{
    return vcl::clWindow;
}

QString TMDateEdit::Date() const
{
    const double date = Edit().date();
    return date == 0 ? QString() : DateEditDateTimeToHorolog(date);
}

void TMDateEdit::SetDate(const QString &value)
{
    double date = 0;
    // The server's day 0 at midnight stands for no date, as does text that is no date at all.
    if (value.isEmpty() || value == QLatin1String("21548,0") || !mdateedit_p::horologToDateTime(value, &date))
        date = 0;
    Edit().setDate(date);
}

void TMDateEdit::SetClickKey(int value)
{
    FClickKey = value;
    mdateedit_p::setButtonEditProperties(Edit(), value);
}

void TMDateEdit::DoAcceptDate(double &date, bool &action)
{
    const TMEventReply reply =
        FireEvent(QStringLiteral("OnAcceptDate"), {toServer(DateEditDateTimeToHorolog(date)), action});
    double answered = 0;
    date = mdateedit_p::horologToDateTime(reply.Text(2), &answered) ? answered : 0;
    action = reply.Bool(3);
}

void TMDateEdit::DoButtonClick()
{
    FireEvent(QStringLiteral("OnButtonClick"));
}

void TMDateEdit::DoChange()
{
    FireEvent(QStringLiteral("OnChange"));
}

// ---- TMNumberEdit -------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMNumberEdit)

void TMNumberEdit::declare(TMClassBuilder<TMNumberEdit> &c)
{
    using Edit = vcl::CalcEdit;
    mdateedit_p::declareButtonEditProperties(c);
    c.property("BeepOnError", [](TMNumberEdit &w) { return w.Edit().beepOnError; },
               [](TMNumberEdit &w, bool v) { w.Edit().beepOnError = v; })
        .property("DecimalPlaces", [](TMNumberEdit &w) { return w.Edit().decimalPlaces(); },
                  [](TMNumberEdit &w, int v) { w.Edit().setDecimalPlaces(v); })
        .property("DisplayFormat", [](TMNumberEdit &w) { return w.Edit().displayFormat(); },
                  [](TMNumberEdit &w, const QString &v) { w.Edit().setDisplayFormat(v); })
        .property("FormatOnEditing", [](TMNumberEdit &w) { return w.Edit().formatOnEditing(); },
                  [](TMNumberEdit &w, bool v) { w.Edit().setFormatOnEditing(v); })
        .property("GlyphKind", [](TMNumberEdit &w) { return TGlyphKind(int(w.Edit().glyphKind())); },
                  [](TMNumberEdit &w, TGlyphKind v) { w.Edit().setGlyphKind(Edit::GlyphKind(int(v))); })
        .property("MaxLength",
                  [](TMNumberEdit &w) { return w.Edit().maxLength() >= 32767 ? 0 : w.Edit().maxLength(); },
                  [](TMNumberEdit &w, int v) { w.Edit().setMaxLength(v <= 0 ? 32767 : v); })
        .property("MaxValue", [](TMNumberEdit &w) { return w.Edit().maxValue(); },
                  [](TMNumberEdit &w, double v) { w.Edit().setMaxValue(v); })
        .property("MinValue", [](TMNumberEdit &w) { return w.Edit().minValue(); },
                  [](TMNumberEdit &w, double v) { w.Edit().setMinValue(v); })
        .property("Text", [](TMNumberEdit &w) { return w.Edit().text(); },
                  [](TMNumberEdit &w, const QString &v) { w.Edit().setTextAsTyped(v); })
        .property("Value", [](TMNumberEdit &w) { return w.Edit().value(); },
                  [](TMNumberEdit &w, double v) { w.Edit().setValue(v); })
        .property("ZeroEmpty", [](TMNumberEdit &w) { return w.Edit().zeroEmpty(); },
                  [](TMNumberEdit &w, bool v) { w.Edit().setZeroEmpty(v); })
        // The designer offers these two of the calculator edit, so a design that sets them plays.
        .property("Alignment",
                  [](TMNumberEdit &w) {
                      const Qt::Alignment h = w.Edit().alignment() & Qt::AlignHorizontal_Mask;
                      return h & Qt::AlignRight ? taRightJustify : h & Qt::AlignHCenter ? taCenter : taLeftJustify;
                  },
                  [](TMNumberEdit &w, TAlignment v) {
                      const Qt::Alignment h = v == taRightJustify ? Qt::AlignRight
                                              : v == taCenter     ? Qt::AlignHCenter
                                                                  : Qt::AlignLeft;
                      w.Edit().setAlignment(h | Qt::AlignVCenter);
                  })
        .property("BorderStyle", [](TMNumberEdit &w) { return w.Edit().hasFrame() ? bsSingle : bsNone; },
                  [](TMNumberEdit &w, TBorderStyle v) { w.Edit().setFrame(v != bsNone); })
        .event("OnButtonClick", eoUnpublished)
        .event("OnChange", eoUnpublished)
        .method("Clear", [](TMNumberEdit &w) { w.Edit().clearValue(); });
}

TMNumberEdit::TMNumberEdit(QObject *owner) : TMWinControl(owner)
{
    auto *edit = new vcl::CalcEdit();
    SetControl(edit, owner);
    setUp(edit);
}

TMNumberEdit::TMNumberEdit(QObject *owner, vcl::CalcEdit *edit) : TMWinControl(owner)
{
    AdoptControl(edit);
    parentToOwner(edit, owner);
    setUp(edit);
}

void TMNumberEdit::setUp(vcl::CalcEdit *edit)
{
    mdateedit_p::setButtonEditProperties(*edit, FClickKey);
}

void TMNumberEdit::BindEvents()
{
    if (vcl::CalcEdit *edit = Wrapped<vcl::CalcEdit>()) {
        QPointer<TMNumberEdit> self(this);
        edit->buttonClicked = [self] {
            if (self)
                self->DoButtonClick();
        };
        QObject::disconnect(edit, &QLineEdit::textChanged, this, nullptr);
        QObject::connect(edit, &QLineEdit::textChanged, this, [this] { DoChange(); });
        setTag(edit, Handle());
    }
    TMWinControl::BindEvents();
}

int TMNumberEdit::DefaultColor() const
{
    return vcl::clWindow;
}

void TMNumberEdit::SetClickKey(int value)
{
    FClickKey = value;
    mdateedit_p::setButtonEditProperties(Edit(), value);
}

void TMNumberEdit::DoButtonClick()
{
    FireEvent(QStringLiteral("OnButtonClick"));
}

void TMNumberEdit::DoChange()
{
    FireEvent(QStringLiteral("OnChange"));
}
