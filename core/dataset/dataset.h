#pragma once
// The data-set machinery every data set of the system sits on: states, navigation, editing with
// a separate edit buffer, fields, bookmarks, filtering, locate and lookup, calculated fields,
// notifications to data sources and their links, and master-detail.
//
// TDataSet is abstract. A descendant supplies a record store: how many records there are, the
// values of record i, writing a record back, inserting and deleting, and bookmarks (the store
// functions below). Everything else - the cursor, which records a filter or a master range
// lets through, the events, the notifications - lives here, so the server query data sets and
// the run-time engine's data sets behave alike for grids, data-aware controls and reports.
//
// Cursor. The current record is a position in the store plus the flags Bof and Eof: after Open
// or First, Bof is true; a Next from the last record sets Eof and stays on that record; on an
// empty data set both are true. RecNo and RecordCount count only the records a filter and a
// master range let through.
//
// Editing. Edit copies the current record into an edit buffer and field writes go there; Post
// writes the buffer back to the store, Cancel drops it, so the record is exactly as before the
// edit. Insert and Append fill a new buffer which Post adds to the store. Moving while editing
// first posts (when a field was changed) or cancels (when not).
//
// Vetoes. Every Before* event gets a flag it may clear (or may throw, EAbort for silence); a
// vetoed operation returns false (or 0) and leaves state, cursor and data as they were.
//
// Notifications. Every change is reported to the data sources showing the data set, in the
// order the sources were attached, and by each to its links in the order they were added, then
// to the source's own events. DisableControls holds them back; the matching EnableControls sends
// one state change (when the state changed meanwhile) and one DataSetChanged.

#include "core/dataset/field.h"
#include "core/dataset/fielddefs.h"

#include <QList>
#include <QVariant>

#include <functional>
#include <memory>

class TDataSet;
class TDataSource;
class TDataLink;

// One record's values as the cursor keeps them. `values` are the data fields' values in slot
// order (by default slot FieldNo-1, in each field type's native form); descendants that read
// their fields differently (GetFieldData) may keep other things there, such as row texts.
struct TRecordBuffer {
    QVariantList values;
    QVariantList calcValues; // calculated and lookup fields
    int index = -1;          // store position; -1 for a new record
    TBookmark bookmark;
};

using TDataSetNotifyEvent = std::function<void(TDataSet &dataSet)>;
using TDataSetVetoEvent = std::function<void(TDataSet &dataSet, bool &allow)>;
using TFilterRecordEvent = std::function<void(TDataSet &dataSet, bool &accept)>;

class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    const QString &Name() const { return FName; }
    void SetName(const QString &name) { FName = name; }

    // ---- State
    // The state; while a filter or calculated-field handler runs it reads dsFilter or dsCalcFields.
    TDataSetState State() const { return FTempBuffer ? FTempState : FState; }
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool active);
    virtual void Open();
    // Closing drops an unposted edit (the caller decided to close). Nothing when inactive.
    virtual void Close();
    bool Modified() const { return FModified; }
    bool IsEmpty() const;
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
    virtual bool CanModify() const { return !FReadOnly; }

    // ---- Navigation (EDatabaseError on a closed data set)
    virtual void First();
    virtual void Last();
    virtual void Next() { MoveBy(1); }
    virtual void Prior() { MoveBy(-1); }
    // Moves up to |distance| records and returns how far it moved (negative backwards).
    virtual int MoveBy(int distance);
    virtual bool Bof() const { return FBof; }
    virtual bool Eof() const { return FEof; }
    // 1-based number of the current record among the visible ones; 0 without a current record
    // and while inserting. Setting a number outside 1..RecordCount does nothing.
    int RecNo() const;
    void SetRecNo(int recNo);
    int RecordCount() const;
    // Re-reads the store (InternalRefresh) and stays on the current record where it still is.
    void Refresh();
    // For descendants and owners that changed the store directly: re-reads the current record,
    // keeps it when it still exists and is visible, and notifies DataSetChanged.
    void Resync();

    // ---- Editing. Each returns true when the data set ended in the state asked for.
    virtual bool Edit();   // on an empty data set: Append
    virtual bool Insert(); // a new record before the current one
    virtual bool Append(); // a new record at the end
    virtual bool Post();   // nothing to do in browse mode: true
    virtual bool Cancel();
    virtual bool Delete(); // while inserting: Cancel; EDatabaseError on an empty data set
    // Leaves edit mode as a move does: posts when modified, else cancels. False when vetoed.
    bool CheckBrowseMode();
    // Asks the links to write pending user input into the record (deUpdateRecord).
    void UpdateRecord();

    // ---- Fields
    TFieldDefs &FieldDefs() { return FFieldDefs; }
    const TFieldDefs &FieldDefs() const { return FFieldDefs; }
    TFields &Fields() { return FFields; }
    const TFields &Fields() const { return FFields; }
    int FieldCount() const { return FFields.Count(); }
    TField *FindField(const QString &name) const { return FFields.FindField(name); }
    TField *FieldByName(const QString &name) const { return FFields.FieldByName(name); }
    void GetFieldNames(QStringList &names) const;

    // ---- Bookmarks: opaque; valid while their record exists, across inserts and deletes of
    // other records.
    virtual TBookmark GetBookmark() const;
    // EDatabaseError "Record not found" when the record is gone or hidden by a filter or range.
    virtual void GotoBookmark(const TBookmark &bookmark);
    virtual bool BookmarkValid(const TBookmark &bookmark) const;
    // <0, 0, >0 by store order; empty bookmarks sort first.
    virtual int CompareBookmarks(const TBookmark &a, const TBookmark &b) const;

    // ---- Search. keyFields "A;B"; keyValues one value for one field, else a QVariantList of
    // one value per field (anything else finds nothing). Text fields compare as text, honouring
    // the options; other fields compare values after converting the key to the field's type.
    virtual bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {});
    // The value of the result field (a QVariantList for "X;Y") of the first visible record
    // matching exactly; null when none does. The cursor does not move.
    virtual QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // ---- Filtering: with Filtered set, only records OnFilterRecord accepts are visible. The
    // handler reads the record under test through the fields (State() is dsFilter meanwhile).
    // Assigning another handler while filtered takes effect at the next Refresh or First.
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool filtered);
    TFilterRecordEvent OnFilterRecord;

    // ---- Controls
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    // Sends a notification to the data sources (and through them their links).
    void DataEvent(TDataEvent event, qintptr info = 0);
    // The first data source showing this data set, or none; DataSources() lists all.
    TDataSource *DataSource() const { return FDataSources.isEmpty() ? nullptr : FDataSources.first(); }
    const QList<TDataSource *> &DataSources() const { return FDataSources; }

    // ---- Master-detail. The detail follows the current record of the master source's data set:
    // whenever it scrolls, changes as a whole, opens or closes, MasterChanged runs. MasterFields
    // names the master's fields whose values define the detail's range ("A;B"); how the range
    // is applied is the descendant's (a query re-run, a local range). A source whose chain of
    // masters leads back here raises EDatabaseError.
    TDataSource *MasterSource() const { return FMasterSource; }
    void SetMasterSource(TDataSource *source);
    const QString &MasterFields() const { return FMasterFields; }
    void SetMasterFields(const QString &names);

    // ---- Events
    TDataSetVetoEvent BeforeOpen, BeforeClose, BeforeInsert, BeforeEdit, BeforePost, BeforeCancel,
        BeforeDelete, BeforeScroll;
    TDataSetNotifyEvent AfterOpen, AfterClose, AfterInsert, AfterEdit, AfterPost, AfterCancel,
        AfterDelete, AfterScroll;
    TDataSetNotifyEvent OnNewRecord;  // a new record may be given default values (not "modified")
    TDataSetNotifyEvent OnCalcFields; // calculated fields are written (State() is dsCalcFields)

protected:
    // ---- The record store, supplied by descendants
    virtual void InternalInitFieldDefs() {}
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual int storeRecordCount() const = 0;
    // Fills the buffer's values for record index (0 <= index < storeRecordCount()).
    virtual void storeFetch(int index, TRecordBuffer &buffer) const = 0;
    virtual TBookmark storeBookmark(int index) const = 0;
    virtual int storeIndexOfBookmark(const TBookmark &bookmark) const = 0; // -1 when gone
    virtual void storeUpdate(int index, const TRecordBuffer &buffer) = 0;
    // Adds the record before beforeIndex (-1: at the end) and returns where it ended up; a
    // store may put new records elsewhere (at the end, in key order).
    virtual int storeInsert(int beforeIndex, const TRecordBuffer &buffer) = 0;
    virtual void storeDelete(int index) = 0;

    // ---- Hooks around the operations; an exception leaves the operation undone
    virtual void InternalInitRecord(TRecordBuffer &buffer); // a new record's defaults
    virtual void InternalEdit() {}
    virtual void InternalPost(const TRecordBuffer &buffer, bool inserting) {} // before the store write
    virtual void InternalCancel(const TRecordBuffer &buffer, bool inserting) {}
    virtual void InternalDelete(int index) {} // before the store delete
    virtual void InternalRefresh() {}
    // The master's current record changed: by default post/cancel a pending edit, InternalRefresh
    // and go to the first record.
    virtual void MasterChanged();
    // A range a descendant applies on top of the filter (the local master-detail range).
    virtual bool rangeActive() const { return false; }
    virtual bool rowInRange(const TRecordBuffer &buffer) const { return true; }
    virtual bool IsFiltering() const { return FFiltered && OnFilterRecord != nullptr; }

    // ---- Field values
    virtual QVariant GetFieldData(const TField *field, const TRecordBuffer &buffer) const;
    virtual void SetFieldData(const TField *field, TRecordBuffer &buffer, const QVariant &native);
    // Called before a field write outside dsCalcFields: raises unless editing; a descendant may
    // start editing instead, or return false to drop the write.
    virtual bool prepareFieldWrite(TField *field);
    // The field object for a definition when the data set makes its own fields.
    virtual std::unique_ptr<TField> CreateField(const TFieldDef &def);

    // ---- For descendants
    // Closes without events; a descendant's destructor calls it while its store still exists.
    void closeBeforeDestruction();
    int currentIndex() const { return FCurrent; }
    const TRecordBuffer *activeBuffer() const;
    // The master's values of MasterFields; false when there is no master record.
    bool masterValues(QVariantList *values) const;
    void checkActive() const;

private:
    friend class TField;
    friend class TDataLink;
    friend class TDataSource;
    friend class TFields;
    friend class MasterDataLink;
    class TempRecord;

    bool editing() const { return FState == dsEdit || FState == dsInsert; }
    bool allowed(const TDataSetVetoEvent &event);
    void notify(const TDataSetNotifyEvent &event);
    void setState(TDataSetState state);
    void deliver(TDataEvent event, qintptr info);
    void checkCanModify() const;
    bool insertRecord(bool append);

    bool filteringAny() const { return IsFiltering() || rangeActive(); }
    bool isVisible(int index) const;
    int seek(int from, int step) const;
    int rankOf(int index) const;
    int visibleAt(int rank) const;
    int currentRank() const;
    void fetchInto(int index, TRecordBuffer &buffer) const;
    void computeCalcFields(TRecordBuffer &buffer) const;
    void setCurrent(int index);
    void resyncTo(const TBookmark &bookmark, int oldIndex);
    // The cursor on a record (or on none, index < 0) with Bof/Eof to match; pastEnd also sets Eof.
    void placeAt(int index, bool pastEnd);
    // The cursor on the first visible record, Bof set.
    void placeFirst();
    // The end of Post, Cancel and Delete: browsing again, the links told, then the after-event.
    void backToBrowse(const TDataSetNotifyEvent &after);
    int findRecord(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) const;
    void setDisplayRank(int rank);

    QVariant readFieldValue(const TField *field) const;
    void writeFieldValue(TField *field, const QVariant &native);
    void checkRequiredFields() const;
    void bindFields();
    void destroyDefaultFields();
    void masterLinkChanged();

    QString FName;
    TDataSetState FState = dsInactive;
    mutable TDataSetState FTempState = dsInactive;
    mutable TRecordBuffer *FTempBuffer = nullptr;
    TFieldDefs FFieldDefs;
    TFields FFields;
    bool FDefaultFields = false;
    int FCalcCount = 0;

    int FCurrent = -1;
    bool FBof = true;
    bool FEof = true;
    bool FSavedBof = true;
    bool FSavedEof = true;
    TRecordBuffer FCurrentBuffer;
    TRecordBuffer FEditBuffer;
    TRecordBuffer FDisplayBuffer;
    bool FDisplayActive = false;
    int FInsertAt = -1;
    bool FModified = false;
    bool FReadOnly = false;
    bool FFiltered = false;

    int FDisableCount = 0;
    TDataSetState FDisableState = dsInactive;
    TDataEvent FEnableEvent = deDataSetChange;
    QList<TDataSource *> FDataSources;

    TDataSource *FMasterSource = nullptr;
    QString FMasterFields;
    std::unique_ptr<TDataLink> FMasterLink;
    bool FInMasterChange = false;
};
