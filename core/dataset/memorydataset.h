#pragma once
// A data set whose records live in memory as values, one per field definition. It serves tests,
// client-side lists and lookups. Records keep their place and a 4-byte identity for as long as
// they exist, so bookmarks survive inserts and deletes of other records. The rows stay when the
// data set closes; ClearRows removes them.
//
// As a detail (MasterSource and MasterFields set) it shows only the records whose DetailFields
// equal the master's MasterFields, and a record inserted there starts with those values.

#include "core/dataset/dataset.h"

#include <QHash>

class KMemoryDataSet : public TDataSet {
public:
    KMemoryDataSet() = default;
    ~KMemoryDataSet() override;

    // Adds a record at the end with one value per field definition (missing ones are null),
    // each converted to its definition's type. A value that does not convert raises
    // EConvertError and adds nothing. An open data set keeps its current record.
    void AppendRow(const QVariantList &values);
    void ClearRows();
    int RowCount() const { return static_cast<int>(FRows.size()); }
    // The stored values of row index, in definition order (all rows, whatever a filter shows).
    QVariantList Row(int index) const;

    // The fields ("A;B") matched against the master's MasterFields.
    const QString &DetailFields() const { return FDetailFields; }
    void SetDetailFields(const QString &names);

protected:
    void InternalOpen() override;
    void InternalClose() override {}
    void InternalRefresh() override;
    void InternalInitRecord(TRecordBuffer &buffer) override;
    int storeRecordCount() const override { return static_cast<int>(FRows.size()); }
    void storeFetch(int index, TRecordBuffer &buffer) const override;
    TBookmark storeBookmark(int index) const override;
    int storeIndexOfBookmark(const TBookmark &bookmark) const override;
    void storeUpdate(int index, const TRecordBuffer &buffer) override;
    int storeInsert(int beforeIndex, const TRecordBuffer &buffer) override;
    void storeDelete(int index) override;
    bool rangeActive() const override;
    bool rowInRange(const TRecordBuffer &buffer) const override;

private:
    struct StoredRow {
        quint32 id;
        QVariantList values;
    };
    QVariantList fitted(const QVariantList &values) const;
    void captureMaster();

    std::vector<StoredRow> FRows;
    quint32 FNextId = 1;
    mutable QHash<quint32, int> FIndexById;
    mutable bool FIndexValid = false;
    QString FDetailFields;
    bool FMasterValid = false;
    QVariantList FMasterValues;
};
