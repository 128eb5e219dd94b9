#include "core/dataset/field.h"

#include "core/dataset/dataset.h"

TField::TField(TFieldType dataType) : FDataType(dataType) {}

TField::~TField() = default;

void TField::SetFieldName(const QString &name)
{
    if (FDataSet && FDataSet->Active())
        throw EDatabaseError(QStringLiteral("Cannot rename field '%1' of an open dataset").arg(FFieldName));
    if (FDataSet) {
        const TField *other = FDataSet->FindField(name);
        if (other && other != this)
            throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    }
    FFieldName = name;
}

void TField::SetFieldKind(TFieldKind kind)
{
    if (FDataSet && FDataSet->Active())
        throw EDatabaseError(QStringLiteral("Cannot change field '%1' of an open dataset").arg(FFieldName));
    FFieldKind = kind;
}

int TField::DisplayWidth() const
{
    if (FDisplayWidth >= 0)
        return FDisplayWidth;
    switch (FDataType) {
    case ftSmallint: case ftWord: return 6;
    case ftInteger: case ftAutoInc: return 11;
    case ftLargeint: return 15;
    case ftFloat: case ftBCD: case ftCurrency: return 10;
    case ftBoolean: return 5;
    case ftDate: case ftTime: return 10;
    case ftDateTime: return 18;
    default:
        if (IsBlob())
            return 10;
        return FSize > 0 ? FSize : 20;
    }
}

QVariant TField::nativeValue() const
{
    return FDataSet ? FDataSet->readFieldValue(this) : QVariant();
}

void TField::setNativeValue(const QVariant &value)
{
    if (!FDataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(FFieldName));
    FDataSet->writeFieldValue(this, value);
}

QVariant TField::GetAsVariant() const
{
    const QVariant native = nativeValue();
    if (native.isValid() && fieldValueKind(FDataType) == FieldValueKind::Currency)
        return Currency::fromScaled(native.toLongLong()).toDouble();
    return native;
}

void TField::SetAsVariant(const QVariant &value)
{
    setNativeValue(fieldValueFromVariant(FDataType, value, FFieldName));
}

QString TField::GetAsString() const { return fieldValueToText(FDataType, nativeValue(), FFieldName); }
void TField::SetAsString(const QString &text) { setNativeValue(fieldValueFromText(FDataType, text, FFieldName)); }

int TField::GetAsInteger() const
{
    const qint64 v = fieldValueToInteger(FDataType, nativeValue(), FFieldName);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("%1 is out of the integer range for field '%2'").arg(v).arg(FFieldName));
    return static_cast<int>(v);
}
void TField::SetAsInteger(int value) { setNativeValue(fieldValueFromInteger(FDataType, value, FFieldName)); }
qint64 TField::GetAsLargeInt() const { return fieldValueToInteger(FDataType, nativeValue(), FFieldName); }
void TField::SetAsLargeInt(qint64 value) { setNativeValue(fieldValueFromInteger(FDataType, value, FFieldName)); }
double TField::GetAsFloat() const { return fieldValueToFloat(FDataType, nativeValue(), FFieldName); }
void TField::SetAsFloat(double value) { setNativeValue(fieldValueFromFloat(FDataType, value, FFieldName)); }
bool TField::GetAsBoolean() const { return fieldValueToBoolean(FDataType, nativeValue(), FFieldName); }
void TField::SetAsBoolean(bool value) { setNativeValue(fieldValueFromBoolean(FDataType, value, FFieldName)); }
TDateTime TField::GetAsDateTime() const { return fieldValueToDateTime(FDataType, nativeValue(), FFieldName); }
void TField::SetAsDateTime(TDateTime value) { setNativeValue(fieldValueFromDateTime(FDataType, value, FFieldName)); }
Currency TField::GetAsCurrency() const { return fieldValueToCurrency(FDataType, nativeValue(), FFieldName); }
void TField::SetAsCurrency(Currency value) { setNativeValue(fieldValueFromCurrency(FDataType, value, FFieldName)); }
QByteArray TField::GetAsBytes() const { return fieldValueToBytes(FDataType, nativeValue(), FFieldName); }
void TField::SetAsBytes(const QByteArray &value) { setNativeValue(fieldValueFromBytes(FDataType, value, FFieldName)); }

QString TField::displayTextOf(const QVariant &native) const
{
    return fieldDisplayText(FDataType, native);
}

QString TField::DisplayText() const
{
    QString text = displayTextOf(nativeValue());
    if (OnGetText)
        OnGetText(const_cast<TField &>(*this), text, true);
    return text;
}

QString TField::Text() const
{
    QString text = GetAsString();
    if (OnGetText)
        OnGetText(const_cast<TField &>(*this), text, false);
    return text;
}

void TField::SetText(const QString &text)
{
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

QString TBooleanField::displayTextOf(const QVariant &native) const
{
    if (!native.isValid())
        return QString();
    const int semicolon = FDisplayValues.indexOf(QLatin1Char(';'));
    if (semicolon < 0)
        return native.toBool() ? FDisplayValues : QString();
    return native.toBool() ? FDisplayValues.left(semicolon) : FDisplayValues.mid(semicolon + 1);
}

std::unique_ptr<TField> createFieldOfType(TFieldType type)
{
    switch (type) {
    case ftSmallint: return std::make_unique<TSmallintField>();
    case ftWord: return std::make_unique<TWordField>();
    case ftAutoInc: return std::make_unique<TAutoIncField>();
    case ftLargeint: return std::make_unique<TLargeintField>();
    case ftInteger: return std::make_unique<TIntegerField>();
    case ftFloat: case ftBCD: return std::make_unique<TFloatField>(type);
    case ftCurrency: return std::make_unique<TCurrencyField>();
    case ftBoolean: return std::make_unique<TBooleanField>();
    case ftDate: return std::make_unique<TDateField>();
    case ftTime: return std::make_unique<TTimeField>();
    case ftDateTime: return std::make_unique<TDateTimeField>();
    case ftMemo: return std::make_unique<TMemoField>();
    case ftGraphic: return std::make_unique<TGraphicField>();
    default:
        if (fieldValueKind(type) == FieldValueKind::Bytes)
            return std::make_unique<TBlobField>(type);
        return std::make_unique<TStringField>(type);
    }
}

// ---- TFields ----------------------------------------------------------------------------------

TField *TFields::Fields(int index) const
{
    if (index < 0 || index >= Count())
        throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(index));
    return FFields[static_cast<size_t>(index)].get();
}

TField *TFields::FindField(const QString &name) const
{
    for (const auto &f : FFields) {
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

TField *TFields::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

TField *TFields::FieldByNumber(int fieldNo) const
{
    for (const auto &f : FFields) {
        if (f->FieldNo() == fieldNo && fieldNo > 0)
            return f.get();
    }
    return nullptr;
}

int TFields::IndexOf(const TField *field) const
{
    for (size_t i = 0; i < FFields.size(); ++i) {
        if (FFields[i].get() == field)
            return static_cast<int>(i);
    }
    return -1;
}

TField *TFields::Add(std::unique_ptr<TField> field)
{
    if (!field)
        throw EDatabaseError(QStringLiteral("No field to add"));
    if (FDataSet && FDataSet->Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (field->FieldName().isEmpty())
        throw EDatabaseError(QStringLiteral("Field name missing"));
    if (FindField(field->FieldName()))
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(field->FieldName()));
    field->FDataSet = FDataSet;
    FFields.push_back(std::move(field));
    reindex();
    return FFields.back().get();
}

void TFields::Remove(TField *field)
{
    if (FDataSet && FDataSet->Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    const int i = IndexOf(field);
    if (i < 0)
        return;
    FFields.erase(FFields.begin() + i);
    reindex();
}

void TFields::Clear()
{
    if (FDataSet && FDataSet->Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    FFields.clear();
}

void TFields::reindex()
{
    for (size_t i = 0; i < FFields.size(); ++i)
        FFields[i]->FIndex = static_cast<int>(i);
}

QStringList splitFieldNames(const QString &names)
{
    QStringList result;
    for (const QString &part : names.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            result.append(name);
    }
    return result;
}
