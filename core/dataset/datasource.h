#pragma once
// Data sources and data links: how controls, grids, reports and detail data sets follow a data
// set. A data set notifies every data source showing it; a data source passes each notification
// to its links in the order they were added, then raises its own events. A link turns the
// notifications into virtual calls a descendant overrides (ActiveChanged, RecordChanged, ...).
//
// Lifetimes: nothing here owns anything else. A link leaves its data source when destroyed; a
// data source, when destroyed, detaches from its data set and tells each link
// (DataSourceDestroyed) so no one keeps a pointer to it; a destroyed data set leaves its data
// sources without a data set.

#include "core/dataset/dbtypes.h"

#include <QList>

#include <functional>

class TDataSet;
class TDataLink;
class TField;
class TDataSource;

using TDataSourceNotifyEvent = std::function<void(TDataSource &source)>;
using TDataChangeEvent = std::function<void(TDataSource &source, TField *field)>;

class TDataSource {
public:
    explicit TDataSource(TDataSet *dataSet = nullptr);
    virtual ~TDataSource();
    TDataSource(const TDataSource &) = delete;
    TDataSource &operator=(const TDataSource &) = delete;

    TDataSet *DataSet() const { return FDataSet; }
    // Raises EDatabaseError when the data set would follow itself through master sources.
    void SetDataSet(TDataSet *dataSet);
    // A disabled source shows its links an inactive data set and passes nothing on.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    // Whether Edit may put the data set into edit mode for a control.
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool autoEdit) { FAutoEdit = autoEdit; }
    // The data set's state as the links see it: dsInactive without an enabled data set.
    TDataSetState State() const { return FState; }
    // A control's request to edit: starts editing when AutoEdit and browsing.
    void Edit();
    // Holds back notifications (nesting); nothing is replayed when they resume.
    void DisableNotify() { ++FNotifySuspended; }
    void EnableNotify() { if (FNotifySuspended > 0) --FNotifySuspended; }
    const QList<TDataLink *> &Links() const { return FLinks; }

    TDataSourceNotifyEvent OnStateChange;
    TDataChangeEvent OnDataChange;        // record or field changed; field is null for a record
    TDataSourceNotifyEvent OnUpdateData;  // the record is about to be posted

    // Passes a notification to the links and the events (the data set calls it).
    void NotifyLinks(TDataEvent event, qintptr info = 0);

private:
    friend class TDataLink;
    friend class TDataSet;
    void addLink(TDataLink *link);
    void removeLink(TDataLink *link);
    void updateState();

    TDataSet *FDataSet = nullptr;
    bool FEnabled = true;
    bool FAutoEdit = true;
    TDataSetState FState = dsInactive;
    int FNotifySuspended = 0;
    QList<TDataLink *> FLinks;
};

class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    bool Active() const { return FActive; }
    bool Editing() const { return FEditing; }
    // Asks the data source to start editing; true when the data set is editing afterwards.
    bool Edit();
    // The data set's UpdateRecord, as a control's way to flush pending input.
    void UpdateRecord();

    // A window of consecutive visible records around the current one, for grids. The window
    // scrolls just enough to keep the current record inside it.
    int BufferCount() const { return FBufferCount; }
    void SetBufferCount(int count);
    // The current record's row in the window, and the number of records the window shows.
    int ActiveRecord() const;
    int RecordCount() const;
    // Makes the fields read row `row` of the window (as grids paint); setting ActiveRecord()
    // again returns them to the current record.
    void SetActiveRecord(int row);

    // Every notification arrives here first; the default turns it into the calls below.
    // Override to see raw codes (the info is the field for deFieldChange, the distance for
    // deDataSetScroll).
    virtual void DataEvent(TDataEvent event, qintptr info);

protected:
    virtual void ActiveChanged() {}
    // A field changed (field set) or the record as a whole (null).
    virtual void RecordChanged(TField *field) {}
    // By default DataSetChanged reports RecordChanged(null), DataSetScrolled and LayoutChanged
    // report DataSetChanged.
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}
    // The data source was destroyed; the link has already forgotten it.
    virtual void DataSourceDestroyed() {}

private:
    friend class TDataSource;
    void updateState();
    void updateWindow();

    TDataSource *FDataSource = nullptr;
    bool FActive = false;
    bool FEditing = false;
    bool FUpdating = false;
    int FBufferCount = 1;
    int FFirstRank = 0;
};
