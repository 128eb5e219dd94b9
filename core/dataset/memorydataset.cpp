#include "core/dataset/memorydataset.h"

#include <QtEndian>

KMemoryDataSet::~KMemoryDataSet()
{
    closeBeforeDestruction();
}

QVariantList KMemoryDataSet::fitted(const QVariantList &values) const
{
    QVariantList result = values.mid(0, FieldDefs().Count());
    while (result.size() < FieldDefs().Count())
        result.append(QVariant());
    return result;
}

void KMemoryDataSet::AppendRow(const QVariantList &values)
{
    QVariantList row = fitted(values);
    for (int i = 0; i < row.size(); ++i)
        row[i] = fieldValueFromVariant(FieldDefs()[i].DataType(), row[i], FieldDefs()[i].Name());
    FRows.push_back({FNextId++, row});
    FIndexValid = false;
    Resync();
}

void KMemoryDataSet::ClearRows()
{
    FRows.clear();
    FIndexValid = false;
    Resync();
}

QVariantList KMemoryDataSet::Row(int index) const
{
    if (index < 0 || index >= RowCount())
        throw EDatabaseError(QStringLiteral("Row index %1 out of range").arg(index));
    return FRows[static_cast<size_t>(index)].values;
}

void KMemoryDataSet::SetDetailFields(const QString &names)
{
    FDetailFields = names;
    if (Active())
        Refresh();
}

void KMemoryDataSet::InternalOpen()
{
    captureMaster();
}

void KMemoryDataSet::InternalRefresh()
{
    captureMaster();
}

void KMemoryDataSet::captureMaster()
{
    FMasterValid = rangeActive() && masterValues(&FMasterValues);
}

void KMemoryDataSet::InternalInitRecord(TRecordBuffer &buffer)
{
    TDataSet::InternalInitRecord(buffer);
    if (!rangeActive() || !FMasterValid)
        return;
    const QStringList names = splitFieldNames(FDetailFields);
    for (int i = 0; i < names.size() && i < FMasterValues.size(); ++i) {
        const int def = FieldDefs().IndexOf(names[i]);
        if (def >= 0)
            buffer.values[def] = fieldValueFromVariant(FieldDefs()[def].DataType(), FMasterValues[i], names[i]);
    }
}

void KMemoryDataSet::storeFetch(int index, TRecordBuffer &buffer) const
{
    buffer.values = fitted(FRows[static_cast<size_t>(index)].values);
}

TBookmark KMemoryDataSet::storeBookmark(int index) const
{
    TBookmark bookmark(4, '\0');
    qToBigEndian(FRows[static_cast<size_t>(index)].id, bookmark.data());
    return bookmark;
}

int KMemoryDataSet::storeIndexOfBookmark(const TBookmark &bookmark) const
{
    if (bookmark.size() != 4)
        return -1;
    if (!FIndexValid) {
        FIndexById.clear();
        for (size_t i = 0; i < FRows.size(); ++i)
            FIndexById.insert(FRows[i].id, static_cast<int>(i));
        FIndexValid = true;
    }
    return FIndexById.value(qFromBigEndian<quint32>(bookmark.constData()), -1);
}

void KMemoryDataSet::storeUpdate(int index, const TRecordBuffer &buffer)
{
    FRows[static_cast<size_t>(index)].values = fitted(buffer.values);
}

int KMemoryDataSet::storeInsert(int beforeIndex, const TRecordBuffer &buffer)
{
    const int at = beforeIndex < 0 || beforeIndex > RowCount() ? RowCount() : beforeIndex;
    FRows.insert(FRows.begin() + at, StoredRow{FNextId++, fitted(buffer.values)});
    FIndexValid = false;
    return at;
}

void KMemoryDataSet::storeDelete(int index)
{
    FRows.erase(FRows.begin() + index);
    FIndexValid = false;
}

bool KMemoryDataSet::rangeActive() const
{
    return MasterSource() != nullptr && !FDetailFields.isEmpty();
}

bool KMemoryDataSet::rowInRange(const TRecordBuffer &buffer) const
{
    if (!FMasterValid)
        return false;
    const QStringList names = splitFieldNames(FDetailFields);
    if (names.size() != FMasterValues.size())
        return false;
    for (int i = 0; i < names.size(); ++i) {
        const int def = FieldDefs().IndexOf(names[i]);
        if (def < 0 || !FMasterValues[i].isValid())
            return false;
        QVariant wanted;
        try {
            wanted = fieldValueFromVariant(FieldDefs()[def].DataType(), FMasterValues[i]);
        } catch (const EConvertError &) {
            return false;
        }
        if (buffer.values.value(def) != wanted)
            return false;
    }
    return true;
}
