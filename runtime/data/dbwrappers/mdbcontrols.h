#pragma once
// The wrappers of the data-aware controls and the data grid. Each data-aware wrapper is the wrapper
// of the plain control over a control of its own, with the binding properties added: DataField,
// DataSource (written with a TMDataSource, read as that wrapper's reference number, 0 for none),
// and what the control has besides (ReadOnly, ValueChecked, the lookup fields ...). TMDBGrid
// forwards the grid events of the draw grid and publishes the grid's properties, its Columns as a
// string list wrapper and its DataSource.

#include "runtime/data/dbcontrols/dbcontrols.h"
#include "runtime/data/dbcontrols/dbgrid.h"

#include "runtime/controls/mcombobox.h"
#include "runtime/controls/mdateedit.h"
#include "runtime/controls/mgraphiccontrols.h"
#include "runtime/controls/mlistbox.h"
#include "runtime/controls/medit.h"
#include "runtime/controls/mmemo.h"
#include "runtime/controls/mstdcontrols.h"

#include "runtime/objects/canvas.h"
#include "runtime/objects/strings.h"

class TMDBEdit : public TMEdit {
    KORVEL_WRAPPER(TMDBEdit, TMEdit)
public:
    explicit TMDBEdit(QObject *owner);
    TDBEdit &DBControl() const { return WrappedRef<TDBEdit>(); }
};

class TMDBLabel : public TMLabel {
    KORVEL_WRAPPER(TMDBLabel, TMLabel)
public:
    explicit TMDBLabel(QObject *owner);
    TDBLabel &DBControl() const { return WrappedRef<TDBLabel>(); }
};

class TMDBMemo : public TMMemo {
    KORVEL_WRAPPER(TMDBMemo, TMMemo)
public:
    explicit TMDBMemo(QObject *owner);
    TDBMemo &DBControl() const { return WrappedRef<TDBMemo>(); }
};

class TMDBCheckBox : public TMCheckBox {
    KORVEL_WRAPPER(TMDBCheckBox, TMCheckBox)
public:
    explicit TMDBCheckBox(QObject *owner);
    TDBCheckBox &DBControl() const { return WrappedRef<TDBCheckBox>(); }
};

class TMDBComboBox : public TMComboBox {
    KORVEL_WRAPPER(TMDBComboBox, TMComboBox)
public:
    explicit TMDBComboBox(QObject *owner);
    TDBComboBox &DBControl() const { return WrappedRef<TDBComboBox>(); }

protected:
    TMDBComboBox(QObject *owner, TDBComboBox *combo);
};

class TMDBLookupComboBox : public TMDBComboBox {
    KORVEL_WRAPPER(TMDBLookupComboBox, TMDBComboBox)
public:
    explicit TMDBLookupComboBox(QObject *owner);
    TDBLookupComboBox &Lookup() const { return WrappedRef<TDBLookupComboBox>(); }
};

class TMDBListBox : public TMListBox {
    KORVEL_WRAPPER(TMDBListBox, TMListBox)
public:
    explicit TMDBListBox(QObject *owner);
    TDBListBox &DBControl() const { return WrappedRef<TDBListBox>(); }

protected:
    TMDBListBox(QObject *owner, TDBListBox *box);
};

class TMDBLookupListBox : public TMDBListBox {
    KORVEL_WRAPPER(TMDBLookupListBox, TMDBListBox)
public:
    explicit TMDBLookupListBox(QObject *owner);
    TDBLookupListBox &Lookup() const { return WrappedRef<TDBLookupListBox>(); }
};

class DBControlListStrings;

class TMDBGrid : public TMWinControl {
    KORVEL_WRAPPER(TMDBGrid, TMWinControl)
public:
    explicit TMDBGrid(QObject *owner);

    TDBGrid &DBGrid() const { return WrappedRef<TDBGrid>(); }
    vcl::TDrawGrid &GridRef() const { return DBGrid(); }
    TMCanvas *Canvas() const { return FCanvas; }
    TMStrings *Columns() const { return FColumns; }
    void SetColumns(TMStrings *source);
    void BindEvents() override;

private:
    TMCanvas *FCanvas = nullptr;
    CanvasObject *FCanvasObject = nullptr;
    TMStrings *FColumns = nullptr;
    DBControlListStrings *FColumnList = nullptr;
};

class TMDBNumberEdit : public TMNumberEdit {
    KORVEL_WRAPPER(TMDBNumberEdit, TMNumberEdit)
public:
    explicit TMDBNumberEdit(QObject *owner);
    TDBNumberEdit &DBControl() const { return WrappedRef<TDBNumberEdit>(); }
};

class TMDBDateEdit : public TMDateEdit {
    KORVEL_WRAPPER(TMDBDateEdit, TMDateEdit)
public:
    explicit TMDBDateEdit(QObject *owner);
    TDBDateEdit &DBControl() const { return WrappedRef<TDBDateEdit>(); }
};

class TMDBRadioGroup : public TMRadioGroup {
    KORVEL_WRAPPER(TMDBRadioGroup, TMRadioGroup)
public:
    explicit TMDBRadioGroup(QObject *owner);
    TDBRadioGroup &DBControl() const { return WrappedRef<TDBRadioGroup>(); }
    TMStrings *Values() const { return FValues; }
    // Copies the lines; the group shows the matching button at its next reload.
    void SetValues(TMStrings *source);

private:
    TMStrings *FValues = nullptr;
    DBControlListStrings *FValueList = nullptr;
};

class TMDBImage : public TMImage {
    KORVEL_WRAPPER(TMDBImage, TMImage)
public:
    explicit TMDBImage(QObject *owner);
    TDBImage &DBControl() const { return WrappedRef<TDBImage>(); }
};

void registerDBControlWrappers();
