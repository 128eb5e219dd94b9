#pragma once
// Data-aware controls: standard controls that show one field of the current record of an engine
// data set (fdataset.h) and write what the user changes back into it. Each reaches the data set
// through a data source and keeps in step through a link of its own (TDBFieldLink):
//
//   - it reloads at every notification of its data source, except the one it caused itself by
//     writing (code 5 with its own link as the info), so two controls on one field follow each
//     other key by key while the writer keeps its caret;
//   - it writes through the field's setters, which ask the data set to edit first: a feeder that
//     refuses editing makes the control read-only (the edit then drops every key);
//   - when its data source is destroyed it forgets the source and the field name and shows
//     nothing (edits, labels, memos, check boxes), or keeps what it shows (lists);
//   - a DataField that names no field of the active data set raises EDatabaseError
//     "Field "X" not found." when loading or saving, and the control keeps what it showed.
//
// GUI thread only.

#include "runtime/data/fdataset/fdataset.h"

#include "platform/vcl/comboedits.h"
#include "platform/vcl/graphiccontrols.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/newlabel.h"
#include "platform/vcl/vclpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>
#include <memory>

// The binding of one control to one field: the data source, the field name, the link and the load
// counter. The control gives it what to do on a reload and when the data source goes away.
class TDBFieldLink {
public:
    // `reload`: the control shows the field anew; `sourceGone`: the data source was destroyed
    // (the binding has already forgotten it and the field name).
    TDBFieldLink(std::function<void()> reload, std::function<void()> sourceGone);
    ~TDBFieldLink();
    TDBFieldLink(const TDBFieldLink &) = delete;
    TDBFieldLink &operator=(const TDBFieldLink &) = delete;

    TFDataSource *DataSource() const { return FSource.data(); }
    // Leaves the old source (its link freed) and joins the new one; without a source the field
    // name is cleared. Does not reload.
    void SetDataSource(TFDataSource *source);
    const QString &DataField() const { return FDataField; }
    void SetDataField(const QString &name) { FDataField = name; }
    TFDataLink *Link() const { return FLink.get(); }
    TFDataSet *DataSet() const;

    // A data source with an active data set and a field name.
    bool Bound() const;
    // The field while Bound(); null otherwise. EDatabaseError "Field "X" not found." when the
    // active data set has no field of that name.
    TFField *Field() const;
    // Tells the other controls on the source that this one wrote (code 5, own link).
    void NotifyWritten() const;
    // Whether the user may change the value now: a bound, active data set that agrees to edit.
    bool CanModify(bool readOnly) const;

    // Above 0 while the control fills itself from the field.
    bool Loading() const { return FLoading > 0; }
    class LoadScope {
    public:
        explicit LoadScope(TDBFieldLink &link) : FLink(link) { ++FLink.FLoading; }
        ~LoadScope() { --FLink.FLoading; }
        LoadScope(const LoadScope &) = delete;
        LoadScope &operator=(const LoadScope &) = delete;

    private:
        TDBFieldLink &FLink;
    };

    // Called before a post or move (fdeUpdateRecord): a control that holds back what the user
    // typed writes it now. Empty for the controls that write at once.
    std::function<void()> OnUpdateRecord;

private:
    std::function<void()> FReload;
    std::function<void()> FSourceGone;
    QPointer<TFDataSource> FSource;
    std::unique_ptr<TFDataLink> FLink;
    QString FDataField;
    int FLoading = 0;
};

// What every data-aware control shares: its binding, DataSource and DataField (setting either
// shows the field anew), the read-only flag and the rule for a change the user made. The binding
// is a member, so a control leaves its data source when it is destroyed.
class TDBControl {
public:
    virtual ~TDBControl() = default;
    TDBControl(const TDBControl &) = delete;
    TDBControl &operator=(const TDBControl &) = delete;

    TDBFieldLink &Binding() { return FBinding; }
    TFDataSource *DataSource() const { return FBinding.DataSource(); }
    // Joins the source (none clears the field name) and shows the field anew.
    void SetDataSource(TFDataSource *source);
    QString DataField() const { return FBinding.DataField(); }
    void SetDataField(const QString &name);
    // Controls built on an edit use the edit's own flag.
    virtual bool ReadOnly() const { return FReadOnly; }
    virtual void SetReadOnly(bool value) { FReadOnly = value; }

    virtual void LoadFromField() = 0;
    virtual void SaveToField() {}

protected:
    TDBControl();
    // A change the user made: a read-only control takes it back by reloading, the others write
    // it. Changes made while the control loads itself are its own and ignored.
    void userChange();

    TDBFieldLink FBinding;

private:
    bool FReadOnly = true;
};

class TDBEdit : public QLineEdit, public TDBControl {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);

    bool ReadOnly() const override { return isReadOnly(); }
    void SetReadOnly(bool value) override { setReadOnly(value); }
    void LoadFromField() override;
    void SaveToField() override;
    bool EditCanModify() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class TDBLabel : public TNewLabel, public TDBControl {
    Q_OBJECT
public:
    explicit TDBLabel(QWidget *parent = nullptr);
    void LoadFromField() override;
};

class TDBCheckBox : public QCheckBox, public TDBControl {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget *parent = nullptr);

    // Entries separated by ";" (blanks around them ignored); writing the empty text is ignored.
    const QString &ValueChecked() const { return FValueChecked; }
    void SetValueChecked(const QString &value);
    const QString &ValueUnchecked() const { return FValueUnchecked; }
    void SetValueUnchecked(const QString &value);

    void LoadFromField() override;
    void SaveToField() override;

private:
    QString FValueChecked = QStringLiteral("True;Yes;On;1");
    QString FValueUnchecked = QStringLiteral("False;No;Off;0");
};

class TDBComboBox : public QComboBox, public TDBControl {
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget *parent = nullptr);

    void LoadFromField() override;
    void SaveToField() override;
};

// The list side of a lookup control: the items are the list field's texts of another data set
// (ListSource), each with the key field's text beside it (the key list). The list is read anew
// at every notification of the list source, so the keys stay parallel to the items. Without a
// key field a lookup control behaves as its plain base.
class TDBLookupList {
public:
    virtual ~TDBLookupList() = default;
    TDBLookupList(const TDBLookupList &) = delete;
    TDBLookupList &operator=(const TDBLookupList &) = delete;

    TFDataSource *ListSource() const { return FList.DataSource(); }
    // None clears ListField and KeyField.
    void SetListSource(TFDataSource *source);
    const QString &ListField() const { return FListField; }
    void SetListField(const QString &name);
    const QString &KeyField() const { return FKeyField; }
    void SetKeyField(const QString &name) { FKeyField = name; }
    const QStringList &Keys() const { return FKeys; }
    // Reads the list data set from its first record to its end into the items and keys, then
    // the control reloads. Without a usable list only the reload runs.
    void RebuildList();

protected:
    // `fill`: the control takes the items (the keys are already in place); `reload`: it shows its
    // own field anew.
    TDBLookupList(std::function<void(const QStringList &)> fill, std::function<void()> reload);

private:
    std::function<void(const QStringList &)> FFill;
    std::function<void()> FReload;
    TDBFieldLink FList;
    QString FListField;
    QString FKeyField;
    QStringList FKeys;
};

// A combo box whose field holds a key: the item whose key equals the field's value is selected,
// and choosing an item writes its key.
class TDBLookupComboBox : public TDBComboBox, public TDBLookupList {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);
    void LoadFromField() override;
    void SaveToField() override;
};

// A list box: the item equal to the field's text is selected; a click (or a key that selects
// another item) writes the selected item.
class TDBListBox : public vcl::ListBox, public TDBControl {
    Q_OBJECT
public:
    explicit TDBListBox(QWidget *parent = nullptr);

    void LoadFromField() override;
    void SaveToField() override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A list box whose field holds a key, as the lookup combo box; here a new key field also reloads
// the list. KeyValue is the key of the selected item (empty when none).
class TDBLookupListBox : public TDBListBox, public TDBLookupList {
    Q_OBJECT
public:
    explicit TDBLookupListBox(QWidget *parent = nullptr);

    void SetKeyField(const QString &name);
    QString KeyValue() const { return Keys().value(itemIndex()); }

    void LoadFromField() override;
    void SaveToField() override;
};

// A memo; on a blob or stream field it shows the field's data as text and writes the whole text
// back to the server when the user leaves it or the data set posts or moves, not at every key.
class TDBMemo : public QPlainTextEdit, public TDBControl {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);

    bool ReadOnly() const override { return isReadOnly(); }
    void SetReadOnly(bool value) override { setReadOnly(value); }
    void LoadFromField() override;
    void SaveToField() override;

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void textWasChanged();
    bool FBlobPending = false;
};

// The number: the field's integer; a change writes the value rounded half to even.
class TDBNumberEdit : public vcl::CalcEdit, public TDBControl {
    Q_OBJECT
public:
    explicit TDBNumberEdit(QWidget *parent = nullptr);
    bool ReadOnly() const override { return isReadOnly(); }
    void SetReadOnly(bool value) override { setReadOnly(value); }
    void LoadFromField() override;
    void SaveToField() override;
};

// The date; an empty field shows the empty date, and the empty date is written as the empty value.
class TDBDateEdit : public vcl::DateEdit, public TDBControl {
    Q_OBJECT
public:
    explicit TDBDateEdit(QWidget *parent = nullptr);
    bool ReadOnly() const override { return isReadOnly(); }
    void SetReadOnly(bool value) override { setReadOnly(value); }
    void LoadFromField() override;
    void SaveToField() override;
};

// The button whose entry in Values equals the field's text; a click writes that entry. A button
// without an entry (Values shorter than the buttons) writes nothing.
class TDBRadioGroup : public vcl::RadioGroup, public TDBControl {
    Q_OBJECT
public:
    explicit TDBRadioGroup(QWidget *parent = nullptr);
    const QStringList &Values() const { return FValues; }
    void SetValues(const QStringList &values);
    void LoadFromField() override;
    void SaveToField() override;

private:
    QStringList FValues;
};

// The picture held by a blob or stream field. Any other field shows nothing and is reported as
// EDatabaseError "Field "X" holds no picture". A changed picture is held back and written (as a
// bitmap) when the data set posts or leaves the record, not at every stroke drawn on it.
class TDBImage : public vcl::ImageBox, public TDBControl {
    Q_OBJECT
public:
    explicit TDBImage(QWidget *parent = nullptr);
    void LoadFromField() override;
    void SaveToField() override;
    // The user (or the server) gave the control a new picture. A read-only image keeps it only
    // until it next reloads.
    void PictureChanged();
    bool PicturePending() const { return FPicturePending; }
    // Called with every picture the control loads from its field, so that whoever keeps a copy
    // of the picture (the wrapper's bitmap) follows.
    std::function<void(const QImage &)> OnPictureLoaded;

private:
    bool FPicturePending = false;
};
