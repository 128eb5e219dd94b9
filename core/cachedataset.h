#pragma once
// TMCacheDataSet: the base of the data sets whose rows live as texts. Every row is one server
// text cut into pieces at a one-character delimiter; the field with field number n reads and
// writes piece n-1 of the current row. The rows are produced and changed on the server by four
// ObjectScript query texts (Select, Create, Update, Delete) that run as a function the server
// compiles from the text; rows come back as the groups of a grouped evaluation. Detail data
// sets pass values of their masters' current records to the server through master fields.
//
// The data-set machinery (navigation, the edit buffer, events, bookmarks, filtering) is
// TDataSet's. Record buffers here hold the row's pieces as server bytes, one per slot, so a
// piece is converted to the field's type only when the field is read, and an edit works on a
// copy that Cancel simply drops. Typed values are written back in the forms reading accepts:
// numbers with "." (floats at full precision), Booleans "1"/"0", dates and times as horolog
// "day,second" texts.
//
// The class is abstract: opening, closing and writing back belong to TMListQuery.

#include "core/dataset/dataset.h"
#include "core/dataset/datasource.h"

#include <QByteArrayList>
#include <QPointer>

#include <memory>
#include <vector>

class TMConnect;
class TMCacheDataSet;
class TBlobStream;

// A list query (or its base) without a usable connection, or asked for something it cannot do.
class EMListQueryError : public KorvelError {
public:
    using KorvelError::KorvelError;
};

// The four query texts. Each is ObjectScript code run as the body of a function; the default
// " q """ quits with an empty value.
class TMQueries {
public:
    TMQueries();
    explicit TMQueries(TMCacheDataSet *owner) : TMQueries() { FOwner = owner; }
    TMCacheDataSet *Owner() const { return FOwner; }

    const QString &SelectQuery() const { return FSelectQuery; }
    void SetSelectQuery(const QString &text) { FSelectQuery = text; }
    const QString &CreateQuery() const { return FCreateQuery; }
    void SetCreateQuery(const QString &text) { FCreateQuery = text; }
    const QString &UpdateQuery() const { return FUpdateQuery; }
    void SetUpdateQuery(const QString &text) { FUpdateQuery = text; }
    const QString &DeleteQuery() const { return FDeleteQuery; }
    void SetDeleteQuery(const QString &text) { FDeleteQuery = text; }
    // The text of a query kind (0 Select, 1 Create, 2 Update, 3 Delete).
    const QString &QueryOfKind(int kind) const;

    // Copies the four texts.
    void Assign(const TMQueries &other);

private:
    TMCacheDataSet *FOwner = nullptr;
    QString FSelectQuery;
    QString FCreateQuery;
    QString FUpdateQuery;
    QString FDeleteQuery;
};

// One master-field link: the value of FieldName in the current record of DataSource's data set
// goes to the server variable ParamName before every query of the detail. Any change of the
// master's current record (or of the master as a whole) refreshes the detail; a single field
// written during the master's edit does not.
class TMasterField {
public:
    explicit TMasterField(TMCacheDataSet *detail);
    ~TMasterField(); // unhooks the link before freeing it
    TMasterField(const TMasterField &) = delete;
    TMasterField &operator=(const TMasterField &) = delete;

    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *source);
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &name) { FFieldName = name; }
    const QString &ParamName() const { return FParamName; }
    void SetParamName(const QString &name) { FParamName = name; }
    TMCacheDataSet *Detail() const { return FDetail; }

private:
    class Link;
    TMCacheDataSet *FDetail;
    std::unique_ptr<Link> FLink;
    QString FFieldName;
    QString FParamName;
};

class TMasterFields {
public:
    explicit TMasterFields(TMCacheDataSet *owner) : FOwner(owner) {}
    TMasterField *Add();
    int Count() const { return static_cast<int>(FItems.size()); }
    TMasterField *Items(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }
    void Delete(int index);
    void Clear() { FItems.clear(); }
    TMCacheDataSet *Owner() const { return FOwner; }

private:
    TMCacheDataSet *FOwner;
    std::vector<std::unique_ptr<TMasterField>> FItems;
};

enum TMQueryKind { qkSelect = 0, qkCreate = 1, qkUpdate = 2, qkDelete = 3 };

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

class TMCacheDataSet : public TDataSet {
public:
    TMCacheDataSet();
    ~TMCacheDataSet() override;

    TMConnect *CacheConnect() const { return FCacheConnect; }
    void SetCacheConnect(TMConnect *connection) { FCacheConnect = connection; }
    TMasterFields &MasterFields() { return FMasterFields; }
    TMQueries &CacheQueries() { return FQueries; }
    const TMQueries &CacheQueries() const { return FQueries; }
    void SetCacheQueries(const TMQueries &queries) { FQueries.Assign(queries); }

    // In the form designer no query runs and no BLOB is read.
    bool Designing() const { return FDesigning; }
    void setDesigning(bool designing) { FDesigning = designing; }

    // ---- Server queries
    // Runs the query of the kind as a function named after the data set. Groups of the reply
    // go to the connection's OnGroupRead handler of the moment; the last group is dropped.
    void RunQuery(int kind);
    // The ObjectScript text of a query run: for Update and Delete a new and a set line per
    // field with the current record's value, then one pair per master field, then the query
    // text; carriage returns removed.
    QByteArray BuildQueryCode(int kind) const;
    // The value of the field in the current record as server text (see the file comment);
    // for a BLOB field of this data set, the row's piece (the BLOB number).
    QByteArray GetFieldText(const TField *field) const;
    // The name the server function and its MCode subscript get: Name() reduced to letters and
    // digits ("MListQuery" when nothing is left).
    QByteArray serverName() const;

    // ---- Rows
    // Appends a row cut at the delimiter (status loaded) and returns its position.
    int AddRow(const QByteArray &text, char delimiter);
    void DeleteRow(int position);
    void DeleteCurrentRow();
    void ClearRows();
    int RowCount() const { return static_cast<int>(FRows.size()); }
    // The pieces and status (0 loaded, 1 edited, 2 inserted) of row position.
    QByteArrayList RowPieces(int position) const;
    int RowStatus(int position) const;

    // ---- Search over the rows' piece texts
    // keyValues: a list of one value per key field (a single value for a single key field).
    // Partial-key and case-insensitive options as usual.
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {}) override;
    // A list (from 0) of the result fields' piece texts in the first matching row; false when
    // no row matches. The cursor does not move.
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) override;

    // ---- BLOB fields: the piece holds the BLOB's number, the content is on the server.
    // A stream over the field's BLOB in the current record, filled from the server when opened
    // for reading; written back by TBlobStream::Commit (or when it is destroyed). Null without
    // a current record. Raises EDatabaseError for a field that is no BLOB field.
    std::unique_ptr<TBlobStream> CreateBlobStream(TField *field, TBlobStreamMode mode);
    // Writes the stream's BLOB number into the piece of its field, in the record the stream was
    // opened on (the edit buffer while that record is being edited).
    void StoreBlobId(TBlobStream *stream);

protected:
    // The master changed: refresh the rows (a re-run of the Select query for a list query) and
    // go to the first row.
    virtual void MasterFieldChanged(TMasterField *sender);
    // Runs while a new record is initialised; the record's pieces may be filled here.
    virtual void NewRecordHook(TRecordBuffer &buffer) {}
    // Rows reach the store through these while a query fills it.
    void beginFill() { ++FFilling; }
    void endFill() { --FFilling; }

    // TDataSet
    void InternalClose() override { ClearRows(); }
    void InternalInitRecord(TRecordBuffer &buffer) override;
    void InternalPost(const TRecordBuffer &buffer, bool inserting) override;
    void InternalCancel(const TRecordBuffer &buffer, bool inserting) override;
    void InternalDelete(int index) override;
    int storeRecordCount() const override { return RowCount(); }
    void storeFetch(int index, TRecordBuffer &buffer) const override;
    TBookmark storeBookmark(int index) const override;
    int storeIndexOfBookmark(const TBookmark &bookmark) const override;
    void storeUpdate(int index, const TRecordBuffer &buffer) override;
    int storeInsert(int beforeIndex, const TRecordBuffer &buffer) override;
    void storeDelete(int index) override;
    // Filtering follows the handler: whenever OnFilterRecord is assigned it is asked.
    bool IsFiltering() const override { return OnFilterRecord != nullptr; }
    QVariant GetFieldData(const TField *field, const TRecordBuffer &buffer) const override;
    void SetFieldData(const TField *field, TRecordBuffer &buffer, const QVariant &native) override;

    // Whether the new record now being inserted was made on the server (Cancel then deletes it
    // there).
    bool FNewRecordOnServer = false;

private:
    friend class TMasterField;
    friend class TBlobStream;
    struct Row {
        quint32 id = 0;
        int status = 0;
        QByteArrayList pieces;
    };
    int indexOfId(quint32 id) const;
    int findRow(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) const;
    void afterDirectChange();

    TMConnect *FCacheConnect = nullptr;
    TMasterFields FMasterFields;
    TMQueries FQueries;
    bool FDesigning = false;
    std::vector<Row> FRows;
    quint32 FNextId = 1;
    int FFilling = 0;
    bool FStoringBlobId = false;
};

// The server text of a typed value (see the file comment); empty for null.
QByteArray pieceTextOfValue(TFieldType type, const QVariant &native, const QString &fieldName = QString());
// A piece read as the native value of the type; EConvertError when it is not one.
QVariant valueOfPieceText(TFieldType type, const QByteArray &piece, const QString &fieldName = QString());
// The text of a double that reads back as the same double, with "." and no exponent for
// ordinary magnitudes ("0.1", "1234.5", "1E20").
QByteArray floatToServerText(double value);
