#pragma once
// TMListBox and TMCheckListBox: the wrappers of a list box and of a list box with a check box per
// line (vcl::ListBox). Their lines are a TMStrings the server reaches through Items; owner-drawn
// styles send the drawing and measuring of each line to the server, which draws through Canvas.
//
// The list box belongs to the wrapper's owner when that is a window (the form frees it), else to
// the wrapper.

#include "runtime/controls/mcontrol.h"
#include "runtime/controls/viewtypes.h"

#include "runtime/objects/canvas.h"
#include "runtime/objects/strings.h"

#include "platform/vcl/listbox.h"

class TMListBox : public TMWinControl {
    KORVEL_WRAPPER(TMListBox, TMWinControl)
public:
    explicit TMListBox(QObject *owner);
    // Over a list box the caller made (a data-aware variant); parented to a window owner.
    TMListBox(QObject *owner, vcl::ListBox *box);

    vcl::ListBox *Box() const { return Wrapped<vcl::ListBox>(); }
    vcl::ListBox &BoxRef() const { return WrappedRef<vcl::ListBox>(); }
    TMStrings *Items() const { return FItems; }
    TMCanvas *Canvas() const { return FCanvas; }
    CanvasObject *CanvasObj() const { return FCanvasObject; }

    void SetConnection(TMConnect *connection) override;
    void BindEvents() override;

protected:
    int DefaultColor() const override;

private:
    void setUp(vcl::ListBox *box, QObject *owner);

    TMStrings *FItems = nullptr;
    TMCanvas *FCanvas = nullptr;
    CanvasObject *FCanvasObject = nullptr;
};

class TMCheckListBox : public TMWinControl {
    KORVEL_WRAPPER(TMCheckListBox, TMWinControl)
public:
    explicit TMCheckListBox(QObject *owner);

    vcl::ListBox *Box() const { return Wrapped<vcl::ListBox>(); }
    vcl::ListBox &BoxRef() const { return WrappedRef<vcl::ListBox>(); }
    TMStrings *Items() const { return FItems; }
    TMCanvas *Canvas() const { return FCanvas; }
    CanvasObject *CanvasObj() const { return FCanvasObject; }

    void SetConnection(TMConnect *connection) override;
    void BindEvents() override;

protected:
    int DefaultColor() const override;

private:
    TMStrings *FItems = nullptr;
    TMCanvas *FCanvas = nullptr;
    CanvasObject *FCanvasObject = nullptr;
};
