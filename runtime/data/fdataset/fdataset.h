#pragma once
// The engine's own data set: a sequential cursor whose rows are not kept here. A feeder answers
// the cursor's questions (the server application through the data set wrapper, or the client
// data set over rows of its own), and the current row lives in the field objects as texts in the
// wire format (fvalues.h). Data-aware controls and the data grid follow it through data sources
// and links (fdatasource.h); reports read it; other data sets follow it as details.
//
// Reading a data set (what a report or any other consumer does):
//
//     ds.Open();                           // fields built, OnOpen, then First
//     for (ds.First(); !ds.Eof(); ds.Next())
//         use(ds.FieldByName("Name")->GetDisplayText());
//     QString mark = ds.GetBookmark();     // the record number, as a text
//     ...
//     ds.GotoBookmark(mark);               // walks back or forth to that record number
//
// The cursor. Position is one of posEnd (at the end, Eof), posFirst (at the first record) and
// posInside. The end-test flag remembers that the end has been asked at this position, so Eof
// asks the feeder (OnCheckEOF) at most once per position. The record number counts moves from
// the first record ("" there) and is the bookmark.
//
// Two ways to feed it. In event mode the feeder answers OnFirst, OnNext, OnPrior (and OnCheckEOF
// for the end) and loads the current row meanwhile with SetFieldValue. In row mode (OnRowMode
// answers true) Next and Prior ask OnNextRow/OnPriorRow, which hand back an end flag and the row
// as a $LIST of value texts in definition order; First and the end test stay in event form.
//
// Editing is the feeder's too: Edit, Post, Cancel, Append and Delete ask the events of those
// names, whose by-reference flag says whether the step was done. Every field setter asks Edit
// first and keeps the new text only while the data set is editing, so a feeder that refuses
// OnEdit makes every field read-only. A pending edit blocks every move: First, Next, Prior, Last
// and Close first try Post, then Cancel, and do nothing when neither completes.
//
// Feeder events are synchronous and may re-enter: while the data set waits in one, the feeder
// may load values, ask Eof or move the data set again, and may even destroy it; every step after
// an event reads the state afresh and stops when the data set is gone.
//
// Master-detail: a data set whose MasterSource is set follows the data set of that source: when
// the master's record changes, moves, opens or closes, an active detail is closed and opened
// again, so its feeder is asked OnClose, OnOpen and OnFirst and can load the rows that belong to
// the master's current record (MasterFields is kept for the feeder and not read here).
//
// GUI thread only.

#include "runtime/data/fdataset/fdatasource.h"
#include "runtime/data/fdataset/fvalues.h"

#include "core/dataset/dbtypes.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TFDataSet;
class TFFieldDefs;

// ---- Field definitions --------------------------------------------------------------------------

class TFFieldDef {
public:
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &name) { FFieldName = name; }
    TFieldType FieldType() const { return FFieldType; }
    void SetFieldType(TFieldType type) { FFieldType = type; }
    // Kept and shown; nothing in the engine reads it.
    int Size() const { return FSize; }
    void SetSize(int size) { FSize = size; }
    // The scripting wrapper made for this definition, if any.
    QObject *Wrapper() const { return FWrapper.data(); }
    void SetWrapper(QObject *wrapper) { FWrapper = wrapper; }
    // FieldName, or the class name when the name is empty.
    QString DisplayName() const;
    // Copies the name and the type (not the size).
    void Assign(const TFFieldDef &other);
    // 0-based place in its collection; -1 once it has left it.
    int Index() const;

private:
    friend class TFFieldDefs;
    QString FFieldName;
    TFieldType FFieldType = ftString;
    int FSize = 50;
    QPointer<QObject> FWrapper;
    TFFieldDefs *FCollection = nullptr;
};

class TFFieldDefs {
public:
    explicit TFFieldDefs(TFDataSet *dataSet) : FDataSet(dataSet) {}
    ~TFFieldDefs();
    TFFieldDefs(const TFFieldDefs &) = delete;
    TFFieldDefs &operator=(const TFFieldDefs &) = delete;

    TFDataSet *DataSet() const { return FDataSet; }
    int Count() const { return int(FItems.size()); }
    // 0-based; EDatabaseError for an index outside the collection.
    TFFieldDef &Items(int index) const;
    // The definition as the fields hold it: a field keeps its definition even after the
    // definition has left the collection.
    std::shared_ptr<TFFieldDef> Shared(int index) const;
    // A new definition named "Field" and a number one above every "Field<number>" there is,
    // ftString, size 50: appended, or inserted at a 0-based index (0..Count(); EDatabaseError
    // otherwise).
    TFFieldDef &Add();
    TFFieldDef &Insert(int index);
    void Delete(int index);
    void Clear();
    // Replaces the definitions by copies of the other's (name and type).
    void Assign(const TFFieldDefs &other);
    // The name a new definition gets.
    QString NewFieldName() const;

private:
    std::shared_ptr<TFFieldDef> make();
    TFDataSet *FDataSet;
    std::vector<std::shared_ptr<TFFieldDef>> FItems;
};

// ---- Fields -------------------------------------------------------------------------------------

// One column of the current row: the value text, read and written through the wire format.
class TFField {
public:
    TFField(TFDataSet *dataSet, std::shared_ptr<TFFieldDef> def);
    virtual ~TFField();
    TFField(const TFField &) = delete;
    TFField &operator=(const TFField &) = delete;

    virtual QString ClassName() const { return QStringLiteral("TFField"); }
    TFDataSet *DataSet() const { return FDataSet; }
    const TFFieldDef &Def() const { return *FDef; }
    QString GetFieldName() const { return FDef->FieldName(); }
    TFieldType GetFieldType() const { return FDef->FieldType(); }
    // What a report designer lists: the name, and no width of its own.
    QString GetDisplayLabel() const { return FDef->FieldName(); }
    int GetDisplayWidth() const { return 0; }

    // The value: a text, or null until a value arrived.
    const QVariant &Value() const { return FValue; }

    virtual QString GetDisplayText() const;
    // The setters ask the data set to edit first and keep the value only while it is editing.
    virtual void SetAsString(const QString &text);
    virtual void SetAsBoolean(bool value);
    virtual void SetAsDateTime(TDateTime value);
    virtual void SetAsFloat(double value);
    virtual void SetAsCurrency(Currency value);
    virtual void SetAsInteger(int value);
    virtual QString GetAsString() const;
    virtual bool GetAsBoolean() const;
    virtual Currency GetAsCurrency() const;
    virtual TDateTime GetAsDateTime() const;
    virtual double GetAsFloat() const;
    virtual int GetAsInteger() const;
    // True while the field holds no value or the empty text.
    virtual bool IsNull() const;

    // True for the blob and stream fields.
    virtual bool IsBlob() const { return false; }

protected:
    void writeText(const QString &text);

private:
    friend class TFDataSet;
    TFDataSet *FDataSet;
    std::shared_ptr<TFFieldDef> FDef;
    QVariant FValue;
};

class TFStringField : public TFField {
public:
    using TFField::TFField;
    QString ClassName() const override { return QStringLiteral("TFStringField"); }
};

class TFIntegerField : public TFField {
public:
    using TFField::TFField;
    QString ClassName() const override { return QStringLiteral("TFIntegerField"); }
    QString GetDisplayText() const override;
};

class TFBooleanField : public TFField {
public:
    using TFField::TFField;
    QString ClassName() const override { return QStringLiteral("TFBooleanField"); }
    QString GetDisplayText() const override;
};

// Both show the value text in the locale's decimal separator, grouped in thousands.
class TFDoubleField : public TFField {
public:
    using TFField::TFField;
    QString ClassName() const override { return QStringLiteral("TFDoubleField"); }
    QString GetDisplayText() const override;
};

class TFCurrencyField : public TFField {
public:
    using TFField::TFField;
    QString ClassName() const override { return QStringLiteral("TFCurrencyField"); }
    QString GetDisplayText() const override;
};

// The date and time in the locale's short formats; the empty text for an empty value.
class TFDateTimeField : public TFField {
public:
    using TFField::TFField;
    QString ClassName() const override { return QStringLiteral("TFDateTimeField"); }
    QString GetDisplayText() const override;
};

class TFDateField : public TFField {
public:
    using TFField::TFField;
    QString ClassName() const override { return QStringLiteral("TFDateField"); }
    QString GetDisplayText() const override;
};

class TFTimeField : public TFField {
public:
    using TFField::TFField;
    QString ClassName() const override { return QStringLiteral("TFTimeField"); }
    QString GetDisplayText() const override;
};

// A field whose value names data on the server: "<BLOB number>" for a blob field, the reference
// of a server stream object for a stream field, either optionally followed by ":" and a picture
// kind ("17:JPG"). The data are read when a value is loaded (SetFieldValue) and kept here; writing
// them goes straight to the server (SaveToServer), not through Edit.
class TFBlobField : public TFField {
public:
    using TFField::TFField;
    QString ClassName() const override { return QStringLiteral("TFBlobField"); }
    QString GetDisplayText() const override { return ClassName() + QStringLiteral(" data request"); }
    bool IsBlob() const override { return true; }

    const QByteArray &CachedData() const { return FCache; }
    // Hands the data to the data set's write handler under the value (nothing for an empty value).
    // The cached data stay as they are.
    virtual void SaveToServer(const QByteArray &data);
    // Appends the cached data to the stream and rewinds it.
    virtual void CopyTo(QIODevice &stream) const;

protected:
    friend class TFDataSet;
    // A new value arrived: read its data (nothing for an empty value, which keeps the cache).
    virtual void refreshCache();
    void setCache(QByteArray data) { FCache = std::move(data); }

private:
    QByteArray FCache;
};

class TFStreamField : public TFBlobField {
public:
    using TFBlobField::TFBlobField;
    QString ClassName() const override { return QStringLiteral("TFStreamField"); }
    void SaveToServer(const QByteArray &data) override;

protected:
    void refreshCache() override;
};

// The fields of a data set in definition order; owned by it.
class TFFields {
public:
    int Count() const { return int(FFields.size()); }
    // Null when the index is outside the list.
    TFField *GetField(int index) const;
    void Add(std::unique_ptr<TFField> field) { FFields.push_back(std::move(field)); }
    void Clear() { FFields.clear(); }
    auto begin() const { return FFields.begin(); }
    auto end() const { return FFields.end(); }

private:
    std::vector<std::unique_ptr<TFField>> FFields;
};

// The part of a value that names the server data (before the first ":"), and the picture kind
// after it (at most 100 characters; empty when there is none).
QString blobReference(const QString &value);
QString blobPictureKind(const QString &value);
// Pictures of kind GIF, ICO, JPG or JPEG become a bitmap in the bitmap file format, so that every
// image control reads one format; other kinds (and data that do not decode) stay as delivered.
QByteArray LoadBlobPicture(const QString &value, const QByteArray &data);

// ---- The data set -------------------------------------------------------------------------------

class TFDataSet : public QObject {
public:
    enum TPosition : quint8 { posEnd = 0, posFirst = 1, posInside = 2 };

    using TNotifyEvent = std::function<void(TFDataSet &sender)>;
    using TCheckEOFEvent = std::function<void(TFDataSet &sender, bool &eof)>;
    using TCompleteEvent = std::function<void(TFDataSet &sender, bool &complete)>;
    using TBookmarkEvent = std::function<void(TFDataSet &sender, const QString &bookmark)>;
    using TCompareBookmarkEvent = std::function<int(TFDataSet &sender, const QString &a, const QString &b)>;
    using TRowEvent = std::function<void(TFDataSet &sender, bool &atEnd, QByteArray &row)>;
    using TRowModeEvent = std::function<bool(TFDataSet &sender)>;
    using TReadDataEvent = std::function<void(TFDataSet &sender, const QString &value, QByteArray &data)>;
    using TWriteDataEvent = std::function<void(TFDataSet &sender, const QString &value, const QByteArray &data)>;

    // Owned by `owner` (a form), or by nobody.
    explicit TFDataSet(QObject *owner = nullptr);
    // Leaves its master source and the data sources that show it.
    ~TFDataSet() override;

    // ---- Name: the component name; renamed only to a valid identifier that no other component of
    // the owner carries (letter case ignored); other names are ignored.
    QString LogicalName() const { return objectName(); }
    void SetLogicalName(const QString &name);

    // ---- Definitions and fields
    TFFieldDefs &FieldDefs() { return FFieldDefs; }
    const TFFieldDefs &FieldDefs() const { return FFieldDefs; }
    void SetFieldDefs(const TFFieldDefs &defs) { FFieldDefs.Assign(defs); }
    const TFFields &Fields() const { return FFields; }
    // The field whose definition's name equals the name, ignoring letter case; null when none.
    TFField *FindField(const QString &name) const;
    TFField *FieldByName(const QString &name) const { return FindField(name); }
    // Clears the list, then every FieldName in definition order.
    void GetFieldNames(QStringList &names) const;
    // The FieldName of the field at a 0-based index; the empty text when there is none.
    virtual QString GetFieldNameAt(int index) const;
    // A known field's value text and display text; EDatabaseError "Field "X" not found" otherwise.
    QString FieldValue(const QString &name) const;
    QString FieldDisplayText(const QString &name) const;
    // How feeders load rows: the value goes into the field without asking Edit; a blob or stream
    // field then reads its data.
    void SetFieldValue(TFField *field, const QString &value);
    // Every field i takes element i of the $LIST row (the empty text for missing elements).
    void SetRowValues(const QByteArray &row);

    // ---- Opening and closing
    bool Active() const { return FActive; }
    virtual void SetActive(bool active);
    // Builds the fields, becomes active, fires OnOpen and goes to the first record.
    virtual void Open();
    // Becomes inactive and fires OnClose (subject to a pending edit).
    virtual void Close();
    // Rebuilds the fields from the definitions (a report's preparation call).
    virtual void InitFields();
    // A report's end of use: closes.
    virtual void Finish();

    // ---- The cursor
    TPosition Position() const { return FPosition; }
    bool EndTested() const { return FEndTested; }
    // The record number text ("" at the first record).
    const QString &RecordNumber() const { return FRecordNumber; }
    virtual void First();
    virtual void Next();
    virtual void Prior();
    // Moves forward until Eof.
    virtual void Last();
    virtual bool Eof();
    virtual bool Bof();
    // Up to |n| moves, stopping at either end; the notifications of the single moves are held
    // back and one fdeCursorMove with the distance moved follows (then fdeRecordChange).
    virtual void MoveBy(int n);

    // ---- Bookmarks: the record number. GotoBookmark walks to the record whose number equals the
    // bookmark's (numbers compared, so "" and "0" are the same record), stopping at either end.
    virtual QString GetBookmark();
    virtual void GotoBookmark(const QString &bookmark);
    virtual void FreeBookmark(const QString &bookmark);
    // OnCompareBookmark's answer, 0 without one.
    virtual int CompareBookmarks(const QString &a, const QString &b);

    // ---- Editing (see the top of the file)
    bool IsEditing() const { return FEditing; }
    virtual bool Edit();
    virtual bool Post();
    virtual bool Append();
    virtual bool Cancel();
    virtual bool Delete();

    // ---- Master-detail
    TFDataSource *MasterSource() const { return FMasterSource.data(); }
    // Follows the data set of the source (null: no master). A source whose chain of masters leads
    // back here raises EDatabaseError "Cyclical dependence does not allowed." and changes nothing.
    void SetMasterSource(TFDataSource *source);
    const QString &MasterFields() const { return FMasterFields; }
    void SetMasterFields(const QString &fields) { FMasterFields = fields; }
    // The master's notification: codes 1, 2, 3 and 6 close an active detail and open it again.
    virtual void MasterChanged(int code, qintptr info);

    // ---- Notifications
    // The data sources showing the data set, in the order they came.
    QList<TFDataSource *> DataSources() const;
    // The first of them, or null.
    TFDataSource *DataSource() const;
    // Tells every data source showing the data set; nothing while held back.
    void DataEvent(int code, qintptr info = 0);
    // Holds the notifications back (nesting), for walks that must reach no control.
    void DisableNotify() { ++FNotifySuspended; }
    void EnableNotify()
    {
        if (FNotifySuspended > 0)
            --FNotifySuspended;
    }

    // ---- Events (all empty after construction). OnGetBookmark and OnGotoBookmark are kept for
    // designs that set them and never fired.
    TCheckEOFEvent OnCheckEOF;
    TNotifyEvent OnFirst, OnNext, OnPrior, OnOpen, OnClose;
    TBookmarkEvent OnGetBookmark, OnGotoBookmark, OnFreeBookmark;
    TCompareBookmarkEvent OnCompareBookmark;
    TCompleteEvent OnEdit, OnPost, OnAppend, OnCancel, OnDelete;
    // Feeder handlers.
    TRowEvent OnNextRow, OnPriorRow;
    TRowModeEvent OnRowMode;
    TReadDataEvent OnReadBlob, OnReadStream;
    TWriteDataEvent OnWriteBlob, OnWriteStream;
    // Empties every event and feeder handler (a feeder that goes away).
    void ClearHandlers();

protected:
    // The field class a type code selects.
    virtual std::unique_ptr<TFField> CreateField(std::shared_ptr<TFFieldDef> def);
    void setPosition(TPosition position) { FPosition = position; }
    void setEndTested(bool value) { FEndTested = value; }
    void setRecordNumber(const QString &number) { FRecordNumber = number; }
    void setActiveFlag(bool active) { FActive = active; }
    int recordNumberValue() const { return fvalue::strToIntDef(FRecordNumber, 0); }
    // Counts every move made, so loops can tell a move that did not happen.
    void noteMove() { ++FMoves; }
    quint64 moves() const { return FMoves; }
    // Asks the controls to write what they hold back (fdeUpdateRecord).
    void requestUpdateRecord() { DataEvent(fdeUpdateRecord); }
    // A pending edit: Post, else Cancel; false when neither completed (the move must not happen).
    bool leaveEditing();
    bool rowMode();
    // Runs a notify event; false when the data set did not survive it.
    bool fire(const TNotifyEvent &event);

private:
    friend class TFDataSource;
    friend class TFField;

    void masterLinkGone();

    TFFieldDefs FFieldDefs{this};
    TFFields FFields;
    quint64 FFieldGeneration = 0;
    bool FActive = false;
    TPosition FPosition = posEnd;
    bool FEndTested = false;
    bool FEditing = false;
    QString FRecordNumber;
    quint64 FMoves = 0;
    QPointer<TFDataSource> FMasterSource;
    std::unique_ptr<TFDataLink> FMasterLink;
    QString FMasterFields;
    QList<QPointer<TFDataSource>> FDataSources;
    int FNotifySuspended = 0;
};

// The data set the server's forms place: the same data set, under the name the designer and the
// form code use.
class TRDataSet : public TFDataSet {
public:
    using TFDataSet::TFDataSet;
};
