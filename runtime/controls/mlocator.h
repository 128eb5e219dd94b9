#pragma once
// TMLocator: the wrapper of the grid locator. The server names the grid, the edit and the combo
// box by their wrappers; the locator works on their controls. Its header clicks and column
// choices reach the server as "OnFixedCellClick" and "OnChange".

#include "runtime/controls/mbuttongrid.h"
#include "runtime/controls/medit.h"

#include "platform/vcl/locator.h"

#include <QPointer>

class TMLocator : public TMComponent {
    KORVEL_WRAPPER(TMLocator, TMComponent)
public:
    explicit TMLocator(QObject *owner);

    vcl::TLocator *Locator() const { return Wrapped<vcl::TLocator>(); }
    vcl::TLocator &LocatorRef() const { return WrappedRef<vcl::TLocator>(); }

    void BindEvents() override;

    // Each setter keeps the wrapper it is given; a wrapper (not nothing) also gives the locator
    // its control, so writing nothing leaves the locator with the control it had.
    TMButtonGrid *Grid() const { return FGrid.data(); }
    void SetGrid(TMButtonGrid *value);
    TMEdit *Edit() const { return FEdit.data(); }
    void SetEdit(TMEdit *value);
    // Any wrapper whose control is a combo box.
    TMWinControl *ComboBox() const { return FComboBox.data(); }
    void SetComboBox(TMWinControl *value);

private:
    QPointer<TMButtonGrid> FGrid;
    QPointer<TMEdit> FEdit;
    QPointer<TMWinControl> FComboBox;
};
