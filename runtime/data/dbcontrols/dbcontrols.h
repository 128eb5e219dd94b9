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
    void release();

    std::function<void()> FReload;
    std::function<void()> FSourceGone;
    QPointer<TFDataSource> FSource;
    std::unique_ptr<TFDataLink> FLink;
    QString FDataField;
    int FLoading = 0;
};

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);
    ~TDBEdit() override;

    TDBFieldLink &Binding() { return FBinding; }
    TFDataSource *DataSource() const { return FBinding.DataSource(); }
    void SetDataSource(TFDataSource *source);
    QString DataField() const { return FBinding.DataField(); }
    void SetDataField(const QString &name);

    void LoadFromField();
    void SaveToField();
    bool EditCanModify() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void textWasChanged();
    TDBFieldLink FBinding;
};

class TDBLabel : public TNewLabel {
    Q_OBJECT
public:
    explicit TDBLabel(QWidget *parent = nullptr);
    ~TDBLabel() override;

    TFDataSource *DataSource() const { return FBinding.DataSource(); }
    void SetDataSource(TFDataSource *source);
    QString DataField() const { return FBinding.DataField(); }
    void SetDataField(const QString &name);
    void LoadFromField();

private:
    TDBFieldLink FBinding;
};

class TDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget *parent = nullptr);
    ~TDBCheckBox() override;

    TFDataSource *DataSource() const { return FBinding.DataSource(); }
    void SetDataSource(TFDataSource *source);
    QString DataField() const { return FBinding.DataField(); }
    void SetDataField(const QString &name);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    // Entries separated by ";" (blanks around them ignored); writing the empty text is ignored.
    const QString &ValueChecked() const { return FValueChecked; }
    void SetValueChecked(const QString &value);
    const QString &ValueUnchecked() const { return FValueUnchecked; }
    void SetValueUnchecked(const QString &value);

    void LoadFromField();
    void SaveToField();

private:
    void toggledByUser();
    TDBFieldLink FBinding;
    bool FReadOnly = true;
    QString FValueChecked = QStringLiteral("True;Yes;On;1");
    QString FValueUnchecked = QStringLiteral("False;No;Off;0");
};

class TDBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget *parent = nullptr);
    ~TDBComboBox() override;

    TFDataSource *DataSource() const { return FBinding.DataSource(); }
    void SetDataSource(TFDataSource *source);
    QString DataField() const { return FBinding.DataField(); }
    void SetDataField(const QString &name);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }

    virtual void LoadFromField();
    virtual void SaveToField();

protected:
    TDBFieldLink FBinding;
    bool FReadOnly = true;

private:
    void changedByUser();
};

// A combo box whose field holds a key: the items are the list field's texts of another data set
// (ListSource), each with the key field's text beside it; the item whose key equals the field's
// value is selected, and choosing an item writes its key.
class TDBLookupComboBox : public TDBComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);
    ~TDBLookupComboBox() override;

    TFDataSource *ListSource() const { return FList.DataSource(); }
    void SetListSource(TFDataSource *source);
    const QString &ListField() const { return FListField; }
    void SetListField(const QString &name);
    const QString &KeyField() const { return FKeyField; }
    void SetKeyField(const QString &name) { FKeyField = name; }
    const QStringList &Keys() const { return FKeys; }
    // Reads the list data set from its first record to its end into the items and keys.
    void RebuildList();

    void LoadFromField() override;
    void SaveToField() override;

private:
    TDBFieldLink FList;
    QString FListField;
    QString FKeyField;
    QStringList FKeys;
};

// A memo; on a blob or stream field it shows the field's data as text and writes the whole text
// back to the server when the user leaves it or the data set posts or moves, not at every key.
class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);
    ~TDBMemo() override;

    TFDataSource *DataSource() const { return FBinding.DataSource(); }
    void SetDataSource(TFDataSource *source);
    QString DataField() const { return FBinding.DataField(); }
    void SetDataField(const QString &name);

    void LoadFromField();
    void SaveToField();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void textWasChanged();
    TDBFieldLink FBinding;
    bool FBlobPending = false;
};

// The control helpers every simple data-aware control below shares: the binding, the read-only
// flag and the reload-or-save rule of a user change.
#define KORVEL_DB_BINDING_MEMBERS                                                                  \
public:                                                                                            \
    TFDataSource *DataSource() const { return FBinding.DataSource(); }                            \
    void SetDataSource(TFDataSource *source)                                                       \
    {                                                                                              \
        FBinding.SetDataSource(source);                                                            \
        LoadFromField();                                                                           \
    }                                                                                              \
    QString DataField() const { return FBinding.DataField(); }                                    \
    void SetDataField(const QString &name)                                                         \
    {                                                                                              \
        FBinding.SetDataField(name);                                                               \
        LoadFromField();                                                                           \
    }                                                                                              \
    bool ReadOnly() const { return FReadOnly; }                                                    \
    void SetReadOnly(bool value) { FReadOnly = value; }                                            \
                                                                                                   \
private:                                                                                           \
    void userChange()                                                                              \
    {                                                                                              \
        if (FBinding.Loading())                                                                    \
            return;                                                                                \
        if (FReadOnly)                                                                             \
            LoadFromField();                                                                       \
        else                                                                                       \
            SaveToField();                                                                         \
    }                                                                                              \
    TDBFieldLink FBinding{[this] { LoadFromField(); }, [this] { LoadFromField(); }};              \
    bool FReadOnly = true;

// The number: the field's integer; a change writes the value rounded half to even.
class TDBNumberEdit : public vcl::CalcEdit {
    Q_OBJECT
    KORVEL_DB_BINDING_MEMBERS
public:
    explicit TDBNumberEdit(QWidget *parent = nullptr);
    ~TDBNumberEdit() override;
    void LoadFromField();
    void SaveToField();
};

// The date; an empty field shows the empty date, and the empty date is written as the empty value.
class TDBDateEdit : public vcl::DateEdit {
    Q_OBJECT
    KORVEL_DB_BINDING_MEMBERS
public:
    explicit TDBDateEdit(QWidget *parent = nullptr);
    ~TDBDateEdit() override;
    void LoadFromField();
    void SaveToField();
};

// The button whose entry in Values equals the field's text; a click writes that entry. A button
// without an entry (Values shorter than the buttons) writes nothing.
class TDBRadioGroup : public vcl::RadioGroup {
    Q_OBJECT
    KORVEL_DB_BINDING_MEMBERS
public:
    explicit TDBRadioGroup(QWidget *parent = nullptr);
    ~TDBRadioGroup() override;
    const QStringList &Values() const { return FValues; }
    void SetValues(const QStringList &values);
    void LoadFromField();
    void SaveToField();

private:
    QStringList FValues;
};

// The picture held by a blob or stream field. Any other field shows nothing and is reported as
// EDatabaseError "Field "X" holds no picture".
class TDBImage : public vcl::ImageBox {
    Q_OBJECT
    KORVEL_DB_BINDING_MEMBERS
public:
    explicit TDBImage(QWidget *parent = nullptr);
    ~TDBImage() override;
    void LoadFromField();
    void SaveToField();
    // The user (or the server) gave the control a new picture: it goes to the field.
    void PictureChanged() { userChange(); }
};

#undef KORVEL_DB_BINDING_MEMBERS
