#pragma once
// The simple control wrappers: check box, radio button, group box, panel, radio group, timer,
// label and bevel. Each follows TMEdit's pattern; what they add is the properties of their control
// (a check box's click, a radio group's click arrive as TMControl's "OnClick").

#include "runtime/controls/mcontrol.h"

#include "runtime/objects/strings.h"

#include "platform/vcl/newlabel.h"
#include "platform/vcl/vclpanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

class TMCheckBox : public TMWinControl {
    KORVEL_WRAPPER(TMCheckBox, TMWinControl)
public:
    explicit TMCheckBox(QObject *owner);
    // Over a check box the caller made; it joins the owner when that is a widget.
    TMCheckBox(QObject *owner, QCheckBox *box);

    QCheckBox &Box() const { return WrappedRef<QCheckBox>(); }
    void BindEvents() override;

    TLeftRight Alignment() const;
    void SetAlignment(TLeftRight value);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool value);
    TCheckBoxState State() const;
    void SetState(TCheckBoxState value);

private:
    void hook(QCheckBox *box);

    bool FAllowGrayed = false;
};

class TMRadioButton : public TMWinControl {
    KORVEL_WRAPPER(TMRadioButton, TMWinControl)
public:
    explicit TMRadioButton(QObject *owner);

    QRadioButton &Button() const { return WrappedRef<QRadioButton>(); }
    TLeftRight Alignment() const;
    void SetAlignment(TLeftRight value);
};

class TMGroupBox : public TMWinControl {
    KORVEL_WRAPPER(TMGroupBox, TMWinControl)
public:
    explicit TMGroupBox(QObject *owner);

    void BindEvents() override;
    // The group's caption is its title.
    QString Text() const override;
    void SetText(const QString &value) override;
};

class TMPanel : public TMWinControl {
    KORVEL_WRAPPER(TMPanel, TMWinControl)
public:
    explicit TMPanel(QObject *owner);

    vcl::Panel &PanelRef() const { return WrappedRef<vcl::Panel>(); }
    bool FullRepaint = true;
    bool Locked = false;
};

class TMRadioGroup : public TMWinControl {
    KORVEL_WRAPPER(TMRadioGroup, TMWinControl)
public:
    explicit TMRadioGroup(QObject *owner);
    // Over a radio group the caller made; it joins the owner when that is a widget.
    TMRadioGroup(QObject *owner, vcl::RadioGroup *group);

    vcl::RadioGroup &Group() const { return WrappedRef<vcl::RadioGroup>(); }
    TMStrings *Items() const { return FItems; }
    QString Text() const override;
    void SetText(const QString &value) override;

private:
    void setUp(vcl::RadioGroup *group);

    TMStrings *FItems = nullptr;
};

// Not a control: no parent, font or brush. Interval 0 (or Enabled off) stops it.
class TMTimer : public TMComponent {
    KORVEL_WRAPPER(TMTimer, TMComponent)
public:
    explicit TMTimer(QObject *owner);

    QTimer &Timer() const { return WrappedRef<QTimer>(); }
    void BindEvents() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    int Interval() const { return FInterval; }
    void SetInterval(int value);

private:
    void restart();

    bool FEnabled = true;
    int FInterval = 1000;
};

class TMLabel : public TMControl {
    KORVEL_WRAPPER(TMLabel, TMControl)
public:
    explicit TMLabel(QObject *owner);
    // Over a label the caller made; no parent is set.
    TMLabel(QObject *owner, TNewLabel *label);

    TNewLabel &Label() const { return WrappedRef<TNewLabel>(); }
    // The label's own colour fills it unless it is transparent.
    void SetLabelColor(int value);
    TMWinControl *FocusControl() const;
    void SetFocusControl(TMWinControl *control);
};

class TMBevel : public TMControl {
    KORVEL_WRAPPER(TMBevel, TMControl)
public:
    explicit TMBevel(QObject *owner);

    vcl::Bevel &BevelRef() const { return WrappedRef<vcl::Bevel>(); }
};
