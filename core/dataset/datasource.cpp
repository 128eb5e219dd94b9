#include "core/dataset/datasource.h"

#include "core/dataset/dataset.h"

// ---- TDataSource ------------------------------------------------------------------------------

TDataSource::TDataSource(TDataSet *dataSet)
{
    SetDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    if (FDataSet) {
        FDataSet->FDataSources.removeAll(this);
        FDataSet = nullptr;
    }
    updateState();
    const QList<TDataLink *> links = FLinks;
    FLinks.clear();
    for (TDataLink *link : links) {
        link->FDataSource = nullptr;
        link->updateState();
        link->DataSourceDestroyed();
    }
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == FDataSet)
        return;
    // A data set that follows this source (directly or through its masters) cannot be shown by it.
    int depth = 0;
    for (TDataSet *d = dataSet; d && ++depth < 10000;) {
        TDataSource *master = d->MasterSource();
        if (!master)
            break;
        if (master == this)
            throw EDatabaseError(QStringLiteral("Cyclical dependence does not allowed."));
        d = master->DataSet();
        if (d == dataSet)
            break;
    }
    if (FDataSet)
        FDataSet->FDataSources.removeAll(this);
    FDataSet = dataSet;
    if (FDataSet)
        FDataSet->FDataSources.append(this);
    updateState();
}

void TDataSource::SetEnabled(bool enabled)
{
    if (FEnabled == enabled)
        return;
    FEnabled = enabled;
    updateState();
}

void TDataSource::Edit()
{
    if (FAutoEdit && FState == dsBrowse && FDataSet)
        FDataSet->Edit();
}

void TDataSource::updateState()
{
    const TDataSetState state = FEnabled && FDataSet ? FDataSet->FState : dsInactive;
    if (state == FState)
        return;
    FState = state;
    const QList<TDataLink *> links = FLinks;
    for (TDataLink *link : links) {
        if (FLinks.contains(link))
            link->updateState();
    }
    if (OnStateChange)
        OnStateChange(*this);
}

void TDataSource::NotifyLinks(TDataEvent event, qintptr info)
{
    if (event == deUpdateState) {
        updateState();
        return;
    }
    if (FState == dsInactive || FNotifySuspended > 0)
        return;
    const QList<TDataLink *> links = FLinks;
    for (TDataLink *link : links) {
        if (FLinks.contains(link))
            link->DataEvent(event, info);
    }
    switch (event) {
    case deFieldChange:
        if (OnDataChange)
            OnDataChange(*this, reinterpret_cast<TField *>(info));
        break;
    case deRecordChange: case deDataSetChange: case deDataSetScroll: case deLayoutChange:
        if (OnDataChange)
            OnDataChange(*this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(*this);
        break;
    default:
        break;
    }
}

void TDataSource::addLink(TDataLink *link)
{
    if (!FLinks.contains(link))
        FLinks.append(link);
}

void TDataSource::removeLink(TDataLink *link)
{
    FLinks.removeAll(link);
}

// ---- TDataLink --------------------------------------------------------------------------------

TDataLink::~TDataLink()
{
    if (FDataSource)
        FDataSource->removeLink(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (source == FDataSource)
        return;
    if (FDataSource)
        FDataSource->removeLink(this);
    FDataSource = source;
    if (FDataSource)
        FDataSource->addLink(this);
    updateState();
}

TDataSet *TDataLink::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

bool TDataLink::Edit()
{
    if (FDataSource && !FEditing)
        FDataSource->Edit();
    return FEditing;
}

void TDataLink::UpdateRecord()
{
    if (TDataSet *ds = DataSet())
        ds->UpdateRecord();
}

void TDataLink::updateState()
{
    const TDataSetState state = FDataSource ? FDataSource->State() : dsInactive;
    const bool active = state != dsInactive;
    const bool editing = state == dsEdit || state == dsInsert;
    if (active != FActive) {
        FActive = active;
        FFirstRank = 0;
        updateWindow();
        ActiveChanged();
    }
    if (editing != FEditing) {
        FEditing = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, qintptr info)
{
    switch (event) {
    case deFieldChange:
        RecordChanged(reinterpret_cast<TField *>(info));
        break;
    case deRecordChange:
        RecordChanged(nullptr);
        break;
    case deDataSetChange:
        updateWindow();
        DataSetChanged();
        break;
    case deDataSetScroll:
        updateWindow();
        DataSetScrolled(static_cast<int>(info));
        break;
    case deLayoutChange:
        updateWindow();
        LayoutChanged();
        break;
    case deUpdateRecord:
        if (!FUpdating) {
            FUpdating = true;
            try {
                UpdateData();
            } catch (...) {
                FUpdating = false;
                throw;
            }
            FUpdating = false;
        }
        break;
    case deUpdateState:
        updateState();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    default:
        break;
    }
}

void TDataLink::SetBufferCount(int count)
{
    FBufferCount = qMax(1, count);
    updateWindow();
}

void TDataLink::updateWindow()
{
    TDataSet *ds = DataSet();
    if (!FActive || !ds || !ds->Active()) {
        FFirstRank = 0;
        return;
    }
    const int rank = qMax(ds->currentRank(), 0);
    if (rank < FFirstRank)
        FFirstRank = rank;
    else if (rank >= FFirstRank + FBufferCount)
        FFirstRank = rank - FBufferCount + 1;
    // Keep the window full when records above it can fill it.
    const int count = ds->RecordCount() + (ds->State() == dsInsert ? 1 : 0);
    FFirstRank = qMax(0, qMin(FFirstRank, count - FBufferCount));
}

int TDataLink::ActiveRecord() const
{
    TDataSet *ds = DataSet();
    if (!FActive || !ds)
        return 0;
    return qBound(0, ds->currentRank() - FFirstRank, FBufferCount - 1);
}

int TDataLink::RecordCount() const
{
    TDataSet *ds = DataSet();
    if (!FActive || !ds)
        return 0;
    const int count = ds->RecordCount() + (ds->State() == dsInsert ? 1 : 0);
    return qBound(0, count - FFirstRank, FBufferCount);
}

void TDataLink::SetActiveRecord(int row)
{
    TDataSet *ds = DataSet();
    if (!FActive || !ds)
        return;
    if (row == ActiveRecord()) {
        ds->setDisplayRank(-1);
        return;
    }
    // While inserting, the new record occupies its row and the stored ones below it move down.
    int rank = FFirstRank + row;
    if (ds->State() == dsInsert && rank > ds->currentRank())
        --rank;
    ds->setDisplayRank(rank);
}
