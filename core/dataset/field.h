#pragma once
// Fields: the typed view of one column of a data set's active record. A field holds no value
// itself; it reads and writes the value in its data set's active record buffer (the current
// record, the edit buffer while editing, or the record being filtered or calculated), so the
// same field object serves every record the cursor visits.
//
// Reading a value as another type converts it (fieldvalue.h): numbers cross as text with "."
// whatever the locale, dates as horolog texts. A conversion that cannot be made raises
// EConvertError and changes nothing. Writing goes through the data set, which checks that it is
// being edited (EDatabaseError otherwise), runs OnValidate, stores the value and notifies its
// data sources and then OnChange.

#include "core/dataset/fieldvalue.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TField;

using TFieldNotifyEvent = std::function<void(TField &field)>;
using TFieldGetTextEvent = std::function<void(TField &field, QString &text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField &field, const QString &text)>;

class TField {
public:
    explicit TField(TFieldType dataType = ftString);
    virtual ~TField();
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    // ---- Identity
    TDataSet *DataSet() const { return FDataSet; }
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &name);
    // 1-based number of the field's definition; 0 for calculated and lookup fields.
    int FieldNo() const { return FFieldNo; }
    // Position in the data set's Fields.
    int Index() const { return FIndex; }
    TFieldType DataType() const { return FDataType; }
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind kind);
    bool IsCalculated() const { return FFieldKind != fkData; }
    bool IsBlob() const { return fieldValueKind(FDataType) == FieldValueKind::Bytes; }

    // ---- Presentation and constraints
    int Size() const { return FSize; }
    void SetSize(int size) { FSize = size; }
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString &label) { FDisplayLabel = label; }
    // Characters a grid reserves; the type's usual width unless set.
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { FDisplayWidth = width; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible) { FVisible = visible; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
    // A required field must have a value when the record is posted.
    bool Required() const { return FRequired; }
    void SetRequired(bool required) { FRequired = required; }

    // ---- Lookup fields (FieldKind fkLookup): the value of LookupResultField in the record of
    // LookupDataSet whose LookupKeyFields equal this data set's KeyFields ("A;B" lists).
    TDataSet *LookupDataSet() const { return FLookupDataSet; }
    void SetLookupDataSet(TDataSet *dataSet) { FLookupDataSet = dataSet; }
    const QString &KeyFields() const { return FKeyFields; }
    void SetKeyFields(const QString &names) { FKeyFields = names; }
    const QString &LookupKeyFields() const { return FLookupKeyFields; }
    void SetLookupKeyFields(const QString &names) { FLookupKeyFields = names; }
    const QString &LookupResultField() const { return FLookupResultField; }
    void SetLookupResultField(const QString &name) { FLookupResultField = name; }

    // ---- Value
    // The value in the field's native form (fieldvalue.h); currency reads as a double. Null
    // when the field has no value or the data set has no active record.
    QVariant Value() const { return GetAsVariant(); }
    void SetValue(const QVariant &value) { SetAsVariant(value); }
    QString AsString() const { return GetAsString(); }
    int AsInteger() const { return GetAsInteger(); }
    qint64 AsLargeInt() const { return GetAsLargeInt(); }
    double AsFloat() const { return GetAsFloat(); }
    bool AsBoolean() const { return GetAsBoolean(); }
    TDateTime AsDateTime() const { return GetAsDateTime(); }
    Currency AsCurrency() const { return GetAsCurrency(); }
    QByteArray AsBytes() const { return GetAsBytes(); }
    bool IsNull() const { return !nativeValue().isValid(); }
    void Clear() { setNativeValue(QVariant()); }

    virtual QVariant GetAsVariant() const;
    virtual void SetAsVariant(const QVariant &value);
    virtual QString GetAsString() const;
    virtual void SetAsString(const QString &text);
    virtual int GetAsInteger() const;
    virtual void SetAsInteger(int value);
    virtual qint64 GetAsLargeInt() const;
    virtual void SetAsLargeInt(qint64 value);
    virtual double GetAsFloat() const;
    virtual void SetAsFloat(double value);
    virtual bool GetAsBoolean() const;
    virtual void SetAsBoolean(bool value);
    virtual TDateTime GetAsDateTime() const;
    virtual void SetAsDateTime(TDateTime value);
    virtual Currency GetAsCurrency() const;
    virtual void SetAsCurrency(Currency value);
    virtual QByteArray GetAsBytes() const;
    virtual void SetAsBytes(const QByteArray &value);

    // The text shown to the user (locale conventions), and the text for editing (the data
    // text). OnGetText may replace either; OnSetText takes over SetText.
    QString DisplayText() const;
    QString Text() const;
    void SetText(const QString &text);

    // The raw value of the active record, without conversion, and the write path every setter
    // ends in. Descendants with their own value forms use these.
    QVariant nativeValue() const;
    void setNativeValue(const QVariant &value);

    // ---- Events
    TFieldNotifyEvent OnChange;   // after a new value was stored and data sources notified
    TFieldNotifyEvent OnValidate; // before it is kept: the field already reads the new value;
                                  // an exception restores the old one and reaches the writer
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

protected:
    // The display text of a native value; typed fields refine it.
    virtual QString displayTextOf(const QVariant &native) const;

private:
    friend class TDataSet;
    friend class TFields;

    TDataSet *FDataSet = nullptr;
    QString FFieldName;
    int FFieldNo = 0;
    int FIndex = -1;
    int FCalcSlot = -1;
    TFieldType FDataType;
    TFieldKind FFieldKind = fkData;
    int FSize = 0;
    QString FDisplayLabel;
    int FDisplayWidth = -1;
    bool FVisible = true;
    bool FReadOnly = false;
    bool FRequired = false;
    TDataSet *FLookupDataSet = nullptr;
    QString FKeyFields;
    QString FLookupKeyFields;
    QString FLookupResultField;
};

// ---- Typed fields: each fixes its type; some add a property of their own.

class TStringField : public TField {
public:
    explicit TStringField(TFieldType type = ftString) : TField(type) { SetSize(20); }
};

class TIntegerField : public TField {
public:
    explicit TIntegerField(TFieldType type = ftInteger) : TField(type) {}
};
class TSmallintField : public TIntegerField {
public:
    TSmallintField() : TIntegerField(ftSmallint) {}
};
class TWordField : public TIntegerField {
public:
    TWordField() : TIntegerField(ftWord) {}
};
class TAutoIncField : public TIntegerField {
public:
    TAutoIncField() : TIntegerField(ftAutoInc) {}
};
class TLargeintField : public TIntegerField {
public:
    TLargeintField() : TIntegerField(ftLargeint) {}
};

class TFloatField : public TField {
public:
    explicit TFloatField(TFieldType type = ftFloat) : TField(type) {}
};

class TCurrencyField : public TField {
public:
    TCurrencyField() : TField(ftCurrency) {}
};

class TBooleanField : public TField {
public:
    TBooleanField() : TField(ftBoolean) {}
    // "True;False" unless set: the display texts of true and false.
    const QString &DisplayValues() const { return FDisplayValues; }
    void SetDisplayValues(const QString &values) { FDisplayValues = values; }

protected:
    QString displayTextOf(const QVariant &native) const override;

private:
    QString FDisplayValues = QStringLiteral("True;False");
};

class TDateTimeField : public TField {
public:
    explicit TDateTimeField(TFieldType type = ftDateTime) : TField(type) {}
};
class TDateField : public TDateTimeField {
public:
    TDateField() : TDateTimeField(ftDate) {}
};
class TTimeField : public TDateTimeField {
public:
    TTimeField() : TDateTimeField(ftTime) {}
};

// BLOB-like fields hold bytes; text written to them must be server text (Latin-1).
class TBlobField : public TField {
public:
    explicit TBlobField(TFieldType type = ftBlob) : TField(type) {}
    int BlobSize() const { return AsBytes().size(); }
};
class TMemoField : public TBlobField {
public:
    TMemoField() : TBlobField(ftMemo) {}
};
class TGraphicField : public TBlobField {
public:
    TGraphicField() : TBlobField(ftGraphic) {}
};

// A field object of the class that suits the type.
std::unique_ptr<TField> createFieldOfType(TFieldType type);

// The fields of a data set, in order; owned by the data set.
class TFields {
public:
    explicit TFields(TDataSet *dataSet) : FDataSet(dataSet) {}
    int Count() const { return static_cast<int>(FFields.size()); }
    TField *Fields(int index) const;          // EDatabaseError when out of range
    TField *operator[](int index) const { return Fields(index); }
    TField *FindField(const QString &name) const; // ignoring letter case; null when absent
    TField *FieldByName(const QString &name) const; // EDatabaseError "Field 'X' not found"
    TField *FieldByNumber(int fieldNo) const;
    int IndexOf(const TField *field) const;
    // Takes the field; it must have a name no other field has. Not while the data set is open.
    TField *Add(std::unique_ptr<TField> field);
    void Remove(TField *field);
    void Clear();
    auto begin() const { return FFields.begin(); }
    auto end() const { return FFields.end(); }

private:
    friend class TDataSet;
    void reindex();
    TDataSet *FDataSet;
    std::vector<std::unique_ptr<TField>> FFields;
};

// "A;B" split at ";" with blanks around names removed and empty names dropped.
QStringList splitFieldNames(const QString &names);
