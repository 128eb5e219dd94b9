#pragma once
// TMDateEdit and TMNumberEdit: the date edit with its calendar and the calculator edit. The date
// crosses in the server's horolog form ("days,seconds"); the empty date is the empty text. The
// data-aware date and number edits build on these wrappers over controls of their own
// (the constructors that take a control).

#include "runtime/controls/mcontrol.h"
#include "runtime/controls/subwrappers.h"

#include "platform/vcl/comboedits.h"

class TMDateEdit : public TMWinControl {
    KORVEL_WRAPPER(TMDateEdit, TMWinControl)
public:
    explicit TMDateEdit(QObject *owner);
    // Over a date edit the caller made; it joins the owner when that is a widget.
    TMDateEdit(QObject *owner, vcl::DateEdit *edit);

    vcl::DateEdit &Edit() const { return WrappedRef<vcl::DateEdit>(); }
    TMStrings *CalendarHints() const { return FHints; }
    TMBitmap *Glyph() const { return FGlyph; }
    void SetConnection(TMConnect *connection) override;
    void SetProject(const QString &name) override;
    void BindEvents() override;

    // The date as horolog text; the empty text for no date.
    QString Date() const;
    // "21548,0" and the empty text clear the date; any other text is "days,seconds" (seconds may
    // be left out). Text that is no date (its day part is no integer) clears it too.
    void SetDate(const QString &value);
    int ClickKey() const { return FClickKey; }
    void SetClickKey(int value);

    // ---- Forwarders ---------------------------------------------------------------------------
    // The date and Action as the server leaves them.
    void DoAcceptDate(double &date, bool &action);
    void DoButtonClick();
    void DoChange();

protected:
    int DefaultColor() const override;

private:
    void setUp(vcl::DateEdit *edit);

    TMStrings *FHints = nullptr;
    StringsObject *FHintList = nullptr;
    TMBitmap *FGlyph = nullptr;
    int FClickKey = 0x8028; // Alt+Down
};

class TMNumberEdit : public TMWinControl {
    KORVEL_WRAPPER(TMNumberEdit, TMWinControl)
public:
    explicit TMNumberEdit(QObject *owner);
    // Over a calculator edit the caller made; it joins the owner when that is a widget.
    TMNumberEdit(QObject *owner, vcl::CalcEdit *edit);

    vcl::CalcEdit &Edit() const { return WrappedRef<vcl::CalcEdit>(); }
    void BindEvents() override;
    int ClickKey() const { return FClickKey; }
    void SetClickKey(int value);

    void DoButtonClick();
    void DoChange();

protected:
    int DefaultColor() const override;

private:
    void setUp(vcl::CalcEdit *edit);

    int FClickKey = 0x8028;
};
