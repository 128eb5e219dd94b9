#include "core/dataset/dataset.h"

#include "core/dataset/datasource.h"

namespace {

const QString &closedDataSetText()
{
    static const QString text = QStringLiteral("Cannot perform this operation on a closed dataset");
    return text;
}

} // namespace

void Abort()
{
    throw EAbort();
}

// Makes the fields read (and calculated fields write) one record that is not the current one,
// and shows the matching state, for as long as the scope lasts. No notifications: the rest of
// the world never sees these states.
class TDataSet::TempRecord {
public:
    TempRecord(const TDataSet &dataSet, TDataSetState state, TRecordBuffer *buffer)
        : FDataSet(dataSet), FOldState(dataSet.FTempState), FOldBuffer(dataSet.FTempBuffer)
    {
        FDataSet.FTempState = state;
        FDataSet.FTempBuffer = buffer;
    }
    ~TempRecord()
    {
        FDataSet.FTempState = FOldState;
        FDataSet.FTempBuffer = FOldBuffer;
    }
    TempRecord(const TempRecord &) = delete;
    TempRecord &operator=(const TempRecord &) = delete;

private:
    const TDataSet &FDataSet;
    TDataSetState FOldState;
    TRecordBuffer *FOldBuffer;
};

// The detail's link to its master source: every change of the master's current record or of
// the master as a whole moves the detail's range. A single field written during the master's
// edit does not.
class MasterDataLink : public TDataLink {
public:
    explicit MasterDataLink(TDataSet &detail) : FDetail(detail) {}

protected:
    void ActiveChanged() override { FDetail.masterLinkChanged(); }
    void RecordChanged(TField *field) override
    {
        if (!field)
            FDetail.masterLinkChanged();
    }
    void DataSetChanged() override { FDetail.masterLinkChanged(); }
    void DataSetScrolled(int) override { FDetail.masterLinkChanged(); }
    void LayoutChanged() override { FDetail.masterLinkChanged(); }
    void DataSourceDestroyed() override { FDetail.FMasterSource = nullptr; }

private:
    TDataSet &FDetail;
};

TDataSet::TDataSet() : FFields(this) {}

TDataSet::~TDataSet()
{
    // A descendant normally closed already (closeBeforeDestruction); its store is gone by now,
    // so only our own side is wound down here.
    FState = dsInactive;
    FMasterLink.reset();
    const QList<TDataSource *> sources = FDataSources;
    for (TDataSource *source : sources) {
        source->FDataSet = nullptr;
        source->updateState();
    }
    FDataSources.clear();
}

// ---- Events and notifications -----------------------------------------------------------------

bool TDataSet::allowed(const TDataSetVetoEvent &event)
{
    if (!event)
        return true;
    bool allow = true;
    event(*this, allow);
    return allow;
}

void TDataSet::notify(const TDataSetNotifyEvent &event)
{
    if (event)
        event(*this);
}

void TDataSet::setState(TDataSetState state)
{
    if (FState == state)
        return;
    FState = state;
    FDisplayActive = false;
    DataEvent(deUpdateState);
}

void TDataSet::DataEvent(TDataEvent event, qintptr info)
{
    if (FDisableCount > 0) {
        if (event == deLayoutChange || (event == deUpdateState && FState == dsInactive))
            FEnableEvent = deLayoutChange;
        return;
    }
    deliver(event, info);
}

void TDataSet::deliver(TDataEvent event, qintptr info)
{
    const QList<TDataSource *> sources = FDataSources;
    for (TDataSource *source : sources) {
        if (FDataSources.contains(source))
            source->NotifyLinks(event, info);
    }
}

void TDataSet::DisableControls()
{
    if (FDisableCount++ == 0) {
        FDisableState = FState;
        FEnableEvent = deDataSetChange;
    }
}

void TDataSet::EnableControls()
{
    if (FDisableCount == 0 || --FDisableCount > 0)
        return;
    if (FDisableState != FState)
        deliver(deUpdateState, 0);
    if (FDisableState != dsInactive && FState != dsInactive)
        deliver(FEnableEvent, 0);
}

// ---- Checks -----------------------------------------------------------------------------------

void TDataSet::checkActive() const
{
    if (!Active())
        throw EDatabaseError(closedDataSetText());
}

void TDataSet::checkCanModify() const
{
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

bool TDataSet::IsEmpty() const
{
    return !Active() || (FCurrent < 0 && FState != dsInsert);
}

// ---- Visible records --------------------------------------------------------------------------

void TDataSet::fetchInto(int index, TRecordBuffer &buffer) const
{
    buffer = TRecordBuffer();
    storeFetch(index, buffer);
    buffer.index = index;
    buffer.bookmark = storeBookmark(index);
    computeCalcFields(buffer);
}

bool TDataSet::isVisible(int index) const
{
    if (!filteringAny())
        return true;
    TRecordBuffer buffer;
    fetchInto(index, buffer);
    if (rangeActive() && !rowInRange(buffer))
        return false;
    if (!IsFiltering())
        return true;
    bool accept = true;
    TempRecord scope(*this, dsFilter, &buffer);
    OnFilterRecord(const_cast<TDataSet &>(*this), accept);
    return accept;
}

int TDataSet::seek(int from, int step) const
{
    const int count = storeRecordCount();
    for (int i = from; i >= 0 && i < count; i += step) {
        if (isVisible(i))
            return i;
    }
    return -1;
}

int TDataSet::rankOf(int index) const
{
    if (!filteringAny())
        return index;
    int rank = 0;
    for (int i = 0; i < index; ++i) {
        if (isVisible(i))
            ++rank;
    }
    return rank;
}

int TDataSet::visibleAt(int rank) const
{
    if (rank < 0)
        return -1;
    if (!filteringAny())
        return rank < storeRecordCount() ? rank : -1;
    const int count = storeRecordCount();
    for (int i = 0, seen = 0; i < count; ++i) {
        if (isVisible(i) && seen++ == rank)
            return i;
    }
    return -1;
}

int TDataSet::currentRank() const
{
    if (FState == dsInsert)
        return FInsertAt < 0 ? RecordCount() : rankOf(FInsertAt);
    return FCurrent < 0 ? -1 : rankOf(FCurrent);
}

void TDataSet::setCurrent(int index)
{
    FCurrent = index;
    FDisplayActive = false;
    if (index < 0)
        FCurrentBuffer = TRecordBuffer();
    else
        fetchInto(index, FCurrentBuffer);
}

int TDataSet::RecordCount() const
{
    if (!Active())
        return 0;
    if (!filteringAny())
        return storeRecordCount();
    int count = 0;
    const int n = storeRecordCount();
    for (int i = 0; i < n; ++i) {
        if (isVisible(i))
            ++count;
    }
    return count;
}

int TDataSet::RecNo() const
{
    if (!Active() || FState == dsInsert || FCurrent < 0)
        return 0;
    return rankOf(FCurrent) + 1;
}

void TDataSet::SetRecNo(int recNo)
{
    checkActive();
    if (!CheckBrowseMode())
        return;
    const int target = visibleAt(recNo - 1);
    if (target < 0 || target == FCurrent)
        return;
    const int oldRank = rankOf(FCurrent);
    if (!allowed(BeforeScroll))
        return;
    setCurrent(target);
    FBof = FEof = false;
    DataEvent(deDataSetScroll, recNo - 1 - oldRank);
    notify(AfterScroll);
}

// ---- Open and close ---------------------------------------------------------------------------

void TDataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TDataSet::bindFields()
{
    if (FFields.Count() == 0) {
        for (int i = 0; i < FFieldDefs.Count(); ++i) {
            std::unique_ptr<TField> field = CreateField(FFieldDefs[i]);
            field->FDataSet = this;
            FFields.FFields.push_back(std::move(field));
        }
        FFields.reindex();
        FDefaultFields = true;
    }
    FCalcCount = 0;
    for (const auto &field : FFields) {
        if (field->FFieldKind == fkData) {
            const int def = FFieldDefs.IndexOf(field->FieldName());
            if (def < 0)
                throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(field->FieldName()));
            const TFieldType defType = FFieldDefs[def].DataType();
            if (fieldValueKind(defType) != fieldValueKind(field->DataType()))
                throw EDatabaseError(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                                         .arg(field->FieldName(), fieldTypeName(field->DataType()),
                                              fieldTypeName(defType)));
            field->FFieldNo = def + 1;
            field->FCalcSlot = -1;
        } else {
            field->FFieldNo = 0;
            field->FCalcSlot = FCalcCount++;
        }
    }
}

void TDataSet::destroyDefaultFields()
{
    if (FDefaultFields) {
        FFields.FFields.clear();
        FDefaultFields = false;
    }
    FCalcCount = 0;
}

std::unique_ptr<TField> TDataSet::CreateField(const TFieldDef &def)
{
    std::unique_ptr<TField> field = createFieldOfType(def.DataType());
    field->FFieldName = def.Name();
    if (def.Size() > 0)
        field->SetSize(def.Size());
    field->SetRequired(def.Required());
    return field;
}

void TDataSet::Open()
{
    if (Active())
        return;
    if (!allowed(BeforeOpen))
        return;
    bool cursorOpen = false;
    try {
        InternalInitFieldDefs();
        bindFields();
        InternalOpen();
        cursorOpen = true;
        // The cursor must be in place before anyone hears that the data set is open.
        placeFirst();
    } catch (...) {
        FState = dsInactive;
        FCurrent = -1;
        FCurrentBuffer = TRecordBuffer();
        if (cursorOpen) {
            try {
                InternalClose();
            } catch (...) {
            }
        }
        destroyDefaultFields();
        throw;
    }
    FModified = false;
    setState(dsBrowse);
    notify(AfterOpen);
    if (!IsEmpty())
        notify(AfterScroll);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    if (!allowed(BeforeClose))
        return;
    FEditBuffer = TRecordBuffer();
    FModified = false;
    FCurrent = -1;
    FCurrentBuffer = TRecordBuffer();
    FBof = FEof = true;
    setState(dsInactive);
    try {
        InternalClose();
    } catch (...) {
        destroyDefaultFields();
        throw;
    }
    destroyDefaultFields();
    notify(AfterClose);
}

void TDataSet::closeBeforeDestruction()
{
    if (!Active())
        return;
    FEditBuffer = TRecordBuffer();
    FCurrent = -1;
    FCurrentBuffer = TRecordBuffer();
    setState(dsInactive);
    try {
        InternalClose();
    } catch (...) {
        // A destructor must not throw; the store is going away anyway.
    }
    destroyDefaultFields();
}

// ---- Navigation -------------------------------------------------------------------------------

void TDataSet::First()
{
    checkActive();
    if (!CheckBrowseMode())
        return;
    if (!allowed(BeforeScroll))
        return;
    placeFirst();
    DataEvent(deDataSetChange);
    notify(AfterScroll);
}

void TDataSet::Last()
{
    checkActive();
    if (!CheckBrowseMode())
        return;
    if (!allowed(BeforeScroll))
        return;
    placeAt(seek(storeRecordCount() - 1, -1), true);
    DataEvent(deDataSetChange);
    notify(AfterScroll);
}

int TDataSet::MoveBy(int distance)
{
    checkActive();
    if (!CheckBrowseMode())
        return 0;
    if (distance == 0)
        return 0;
    if (!allowed(BeforeScroll))
        return 0;
    const int step = distance > 0 ? 1 : -1;
    const bool atEnd = step > 0 ? FEof : FBof;
    int moved = 0;
    if (!atEnd) {
        int index = FCurrent;
        bool ranOut = index < 0;
        const int wanted = distance > 0 ? distance : -distance;
        while (!ranOut && moved < wanted) {
            const int next = seek(index + step, step);
            if (next < 0) {
                ranOut = true;
                break;
            }
            index = next;
            ++moved;
        }
        if (step > 0) {
            FBof = false;
            FEof = ranOut;
        } else {
            FEof = false;
            FBof = ranOut;
        }
        if (moved > 0) {
            setCurrent(index);
            DataEvent(deDataSetScroll, step * moved);
        }
    }
    notify(AfterScroll);
    return step * moved;
}

void TDataSet::Refresh()
{
    checkActive();
    if (!CheckBrowseMode())
        return;
    const TBookmark bookmark = GetBookmark();
    const int oldIndex = FCurrent;
    InternalRefresh();
    resyncTo(bookmark, oldIndex);
    DataEvent(deDataSetChange);
}

void TDataSet::Resync()
{
    if (!Active())
        return;
    resyncTo(FCurrent >= 0 ? FCurrentBuffer.bookmark : TBookmark(), FCurrent);
    DataEvent(deDataSetChange);
}

void TDataSet::resyncTo(const TBookmark &bookmark, int oldIndex)
{
    int index = bookmark.isEmpty() ? -1 : storeIndexOfBookmark(bookmark);
    if (index >= 0 && !isVisible(index))
        index = -1;
    bool pastEnd = false;
    if (index < 0) {
        index = seek(qMax(oldIndex, 0), 1);
        if (index < 0) {
            index = seek(storeRecordCount() - 1, -1);
            pastEnd = index >= 0 && oldIndex >= 0;
        }
    }
    placeAt(index, pastEnd);
}

void TDataSet::placeAt(int index, bool pastEnd)
{
    setCurrent(index);
    FBof = index < 0;
    FEof = index < 0 || pastEnd;
}

void TDataSet::placeFirst()
{
    const int first = seek(0, 1);
    setCurrent(first);
    FBof = true;
    FEof = first < 0;
}

void TDataSet::SetFiltered(bool filtered)
{
    if (FFiltered == filtered)
        return;
    if (Active() && !CheckBrowseMode())
        return;
    FFiltered = filtered;
    if (!Active())
        return;
    placeFirst();
    DataEvent(deDataSetChange);
}

// ---- Editing ----------------------------------------------------------------------------------

bool TDataSet::CheckBrowseMode()
{
    checkActive();
    DataEvent(deCheckBrowseMode);
    if (!editing())
        return true;
    UpdateRecord();
    return FModified ? Post() : Cancel();
}

void TDataSet::UpdateRecord()
{
    if (!editing())
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    DataEvent(deUpdateRecord);
}

bool TDataSet::Edit()
{
    checkActive();
    if (editing())
        return true;
    if (FCurrent < 0)
        return Append();
    checkCanModify();
    if (!allowed(BeforeEdit))
        return false;
    InternalEdit();
    FEditBuffer = FCurrentBuffer;
    FModified = false;
    setState(dsEdit);
    notify(AfterEdit);
    return true;
}

bool TDataSet::Insert()
{
    return insertRecord(false);
}

bool TDataSet::Append()
{
    return insertRecord(true);
}

void TDataSet::InternalInitRecord(TRecordBuffer &buffer)
{
    buffer.values = QVariantList(FFieldDefs.Count());
}

bool TDataSet::insertRecord(bool append)
{
    checkActive();
    if (!CheckBrowseMode())
        return false;
    checkCanModify();
    if (!allowed(BeforeInsert))
        return false;
    TRecordBuffer buffer;
    buffer.calcValues = QVariantList(FCalcCount);
    InternalInitRecord(buffer);
    FEditBuffer = buffer;
    FInsertAt = append ? -1 : FCurrent;
    FSavedBof = FBof;
    FSavedEof = FEof;
    FBof = FEof = false;
    setState(dsInsert);
    try {
        computeCalcFields(FEditBuffer);
        notify(OnNewRecord);
    } catch (...) {
        FEditBuffer = TRecordBuffer();
        FBof = FSavedBof;
        FEof = FSavedEof;
        setState(dsBrowse);
        throw;
    }
    // Defaults given by OnNewRecord are not the user's changes.
    FModified = false;
    DataEvent(deDataSetChange);
    notify(AfterInsert);
    return true;
}

void TDataSet::checkRequiredFields() const
{
    for (const auto &field : FFields) {
        if (field->FFieldKind == fkData && field->Required()
            && !GetFieldData(field.get(), FEditBuffer).isValid())
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(field->DisplayLabel()));
    }
}

bool TDataSet::Post()
{
    checkActive();
    if (!editing())
        return true;
    UpdateRecord();
    checkRequiredFields();
    if (!allowed(BeforePost))
        return false;
    const bool inserting = FState == dsInsert;
    InternalPost(FEditBuffer, inserting);
    int index = FCurrent;
    if (inserting) {
        index = storeInsert(FInsertAt, FEditBuffer);
    } else {
        storeUpdate(FCurrent, FEditBuffer);
    }
    FEditBuffer = TRecordBuffer();
    FModified = false;
    // The record stays current, unless the filter or range no longer lets it through.
    int current = index;
    bool pastEnd = false;
    if (current < 0 || !isVisible(current)) {
        current = seek(qMax(index, 0), 1);
        if (current < 0) {
            current = seek(storeRecordCount() - 1, -1);
            pastEnd = true;
        }
    }
    placeAt(current, pastEnd);
    backToBrowse(AfterPost);
    return true;
}

bool TDataSet::Cancel()
{
    checkActive();
    if (!editing())
        return true;
    if (!allowed(BeforeCancel))
        return false;
    const bool inserting = FState == dsInsert;
    InternalCancel(FEditBuffer, inserting);
    FEditBuffer = TRecordBuffer();
    FModified = false;
    if (inserting) {
        FBof = FSavedBof;
        FEof = FSavedEof;
    }
    // The stored record was never touched; reading it again shows the values before the edit.
    if (FCurrent >= 0 && FCurrent < storeRecordCount())
        setCurrent(FCurrent);
    backToBrowse(AfterCancel);
    return true;
}

bool TDataSet::Delete()
{
    checkActive();
    if (FState == dsInsert)
        return Cancel();
    if (FCurrent < 0)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    checkCanModify();
    if (FState == dsBrowse)
        DataEvent(deCheckBrowseMode);
    if (!allowed(BeforeDelete))
        return false;
    const int index = FCurrent;
    InternalDelete(index);
    storeDelete(index);
    FEditBuffer = TRecordBuffer();
    FModified = false;
    int current = seek(index, 1);
    bool pastEnd = false;
    if (current < 0) {
        current = seek(index - 1, -1);
        pastEnd = true;
    }
    placeAt(current, pastEnd);
    backToBrowse(AfterDelete);
    return true;
}

void TDataSet::backToBrowse(const TDataSetNotifyEvent &after)
{
    setState(dsBrowse);
    DataEvent(deDataSetChange);
    notify(after);
}

// ---- Field values -----------------------------------------------------------------------------

const TRecordBuffer *TDataSet::activeBuffer() const
{
    if (FTempBuffer)
        return FTempBuffer;
    if (FDisplayActive)
        return &FDisplayBuffer;
    switch (FState) {
    case dsEdit: case dsInsert:
        return &FEditBuffer;
    case dsBrowse:
        return FCurrent >= 0 ? &FCurrentBuffer : nullptr;
    default:
        return nullptr;
    }
}

QVariant TDataSet::GetFieldData(const TField *field, const TRecordBuffer &buffer) const
{
    if (field->FFieldKind != fkData)
        return buffer.calcValues.value(field->FCalcSlot);
    return buffer.values.value(field->FFieldNo - 1);
}

void TDataSet::SetFieldData(const TField *field, TRecordBuffer &buffer, const QVariant &native)
{
    QVariantList &slots = field->FFieldKind != fkData ? buffer.calcValues : buffer.values;
    const int slot = field->FFieldKind != fkData ? field->FCalcSlot : field->FFieldNo - 1;
    if (slot < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' is not bound to its dataset").arg(field->FieldName()));
    while (slots.size() <= slot)
        slots.append(QVariant());
    slots[slot] = native;
}

QVariant TDataSet::readFieldValue(const TField *field) const
{
    if (!Active() && !FTempBuffer)
        return QVariant();
    const TRecordBuffer *buffer = activeBuffer();
    if (!buffer)
        return QVariant();
    return GetFieldData(field, *buffer);
}

bool TDataSet::prepareFieldWrite(TField *field)
{
    if (!editing())
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    return true;
}

void TDataSet::writeFieldValue(TField *field, const QVariant &native)
{
    const TDataSetState state = State();
    if (state == dsCalcFields) {
        if (!field->IsCalculated())
            throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified while fields are calculated")
                                     .arg(field->FieldName()));
        SetFieldData(field, *FTempBuffer, native);
        return;
    }
    if (FTempBuffer)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified while records are filtered")
                                 .arg(field->FieldName()));
    checkActive();
    if (field->ReadOnly())
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->DisplayLabel()));
    if (!prepareFieldWrite(field) || !editing())
        return;
    if (field->OnValidate) {
        // The whole buffer is kept, not the field's value: a descendant's raw form of the old
        // value need not even be readable in the field's type.
        const TRecordBuffer before = FEditBuffer;
        SetFieldData(field, FEditBuffer, native);
        try {
            field->OnValidate(*field);
        } catch (...) {
            FEditBuffer = before;
            throw;
        }
    } else {
        SetFieldData(field, FEditBuffer, native);
    }
    if (!field->IsCalculated()) {
        FModified = true;
        computeCalcFields(FEditBuffer);
    }
    DataEvent(deFieldChange, reinterpret_cast<qintptr>(field));
    if (field->OnChange)
        field->OnChange(*field);
}

void TDataSet::computeCalcFields(TRecordBuffer &buffer) const
{
    if (FCalcCount == 0)
        return;
    TempRecord scope(*this, dsCalcFields, &buffer);
    buffer.calcValues = QVariantList(FCalcCount);
    for (const auto &field : FFields) {
        if (field->FFieldKind != fkLookup || !field->FLookupDataSet || !field->FLookupDataSet->Active())
            continue;
        const QStringList keys = splitFieldNames(field->FKeyFields);
        QVariantList keyValues;
        bool complete = !keys.isEmpty();
        for (const QString &key : keys) {
            const QVariant v = FieldByName(key)->Value();
            complete = complete && v.isValid();
            keyValues.append(v);
        }
        if (!complete)
            continue;
        const QVariant result = field->FLookupDataSet->Lookup(
            field->FLookupKeyFields, keyValues.size() == 1 ? keyValues.first() : QVariant(keyValues),
            field->FLookupResultField);
        const_cast<TDataSet *>(this)->SetFieldData(field.get(), buffer, fieldValueFromVariant(field->DataType(), result, field->FieldName()));
    }
    if (OnCalcFields)
        OnCalcFields(const_cast<TDataSet &>(*this));
}

void TDataSet::GetFieldNames(QStringList &names) const
{
    names.clear();
    if (FFields.Count() > 0) {
        for (const auto &field : FFields)
            names.append(field->FieldName());
        return;
    }
    for (int i = 0; i < FFieldDefs.Count(); ++i)
        names.append(FFieldDefs[i].Name());
}

// ---- Bookmarks --------------------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() const
{
    if (!Active() || FState == dsInsert || FCurrent < 0)
        return TBookmark();
    return FCurrentBuffer.bookmark;
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    checkActive();
    if (!CheckBrowseMode())
        return;
    const int index = bookmark.isEmpty() ? -1 : storeIndexOfBookmark(bookmark);
    if (index < 0 || !isVisible(index))
        throw EDatabaseError(QStringLiteral("Record not found"));
    if (!allowed(BeforeScroll))
        return;
    setCurrent(index);
    FBof = FEof = false;
    DataEvent(deDataSetChange);
    notify(AfterScroll);
}

bool TDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    if (!Active() || bookmark.isEmpty())
        return false;
    const int index = storeIndexOfBookmark(bookmark);
    return index >= 0 && isVisible(index);
}

int TDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    if (a.isEmpty() || b.isEmpty())
        return (a.isEmpty() ? 0 : 1) - (b.isEmpty() ? 0 : 1);
    const int ia = Active() ? storeIndexOfBookmark(a) : -1;
    const int ib = Active() ? storeIndexOfBookmark(b) : -1;
    if (ia < 0 && ib < 0)
        return a == b ? 0 : (a < b ? -1 : 1);
    return (ia > ib) - (ia < ib);
}

// ---- Locate and lookup ------------------------------------------------------------------------

int TDataSet::findRecord(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) const
{
    const QStringList names = splitFieldNames(keyFields);
    if (names.isEmpty())
        return -1;
    QList<TField *> fields;
    for (const QString &name : names)
        fields.append(FieldByName(name));
    QVariantList keys;
    if (keyValues.typeId() == QMetaType::QVariantList || keyValues.typeId() == QMetaType::QStringList) {
        keys = keyValues.toList();
        if (keys.size() != names.size())
            return -1;
    } else {
        if (names.size() != 1)
            return -1;
        keys.append(keyValues);
    }

    // Keys in the form they are compared in: text for text fields, else the field's own type.
    struct Key {
        bool asText;
        QVariant value;
    };
    QList<Key> prepared;
    for (int k = 0; k < fields.size(); ++k) {
        const FieldValueKind kind = fieldValueKind(fields[k]->DataType());
        const bool asText = kind == FieldValueKind::Text || kind == FieldValueKind::Bytes;
        if (!keys[k].isValid() || keys[k].isNull()) {
            prepared.append({asText, QVariant()});
            continue;
        }
        try {
            prepared.append({asText, asText ? fieldValueFromVariant(ftString, keys[k])
                                            : fieldValueFromVariant(fields[k]->DataType(), keys[k])});
        } catch (const EConvertError &) {
            return -1; // a key the field cannot hold matches no record
        }
    }
    const Qt::CaseSensitivity cs = options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options.testFlag(loPartialKey);

    const int count = storeRecordCount();
    TRecordBuffer buffer;
    for (int i = 0; i < count; ++i) {
        if (!isVisible(i))
            continue;
        fetchInto(i, buffer);
        bool match = true;
        for (int k = 0; k < fields.size() && match; ++k) {
            const QVariant value = GetFieldData(fields[k], buffer);
            const Key &key = prepared[k];
            if (!key.value.isValid()) {
                match = !value.isValid();
            } else if (!value.isValid()) {
                match = false;
            } else if (key.asText) {
                const QString text = fieldValueToText(fields[k]->DataType(), value);
                const QString wanted = key.value.toString();
                match = partial ? text.startsWith(wanted, cs) : text.compare(wanted, cs) == 0;
            } else {
                match = value == key.value;
            }
        }
        if (match)
            return i;
    }
    return -1;
}

bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    checkActive();
    if (!CheckBrowseMode())
        return false;
    const int index = findRecord(keyFields, keyValues, options);
    if (index < 0)
        return false;
    if (!allowed(BeforeScroll))
        return false;
    setCurrent(index);
    FBof = FEof = false;
    DataEvent(deDataSetChange);
    notify(AfterScroll);
    return true;
}

QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    checkActive();
    const QStringList names = splitFieldNames(resultFields);
    QList<TField *> fields;
    for (const QString &name : names)
        fields.append(FieldByName(name));
    const int index = findRecord(keyFields, keyValues, {});
    if (index < 0)
        return QVariant();
    TRecordBuffer buffer;
    fetchInto(index, buffer);
    TempRecord scope(*this, dsFilter, &buffer);
    if (fields.size() == 1)
        return fields.first()->Value();
    QVariantList values;
    for (TField *field : fields)
        values.append(field->Value());
    return values;
}

// ---- Data links' window -----------------------------------------------------------------------

void TDataSet::setDisplayRank(int rank)
{
    if (rank < 0) {
        FDisplayActive = false;
        return;
    }
    const int index = visibleAt(rank);
    FDisplayBuffer = TRecordBuffer();
    if (index >= 0)
        fetchInto(index, FDisplayBuffer);
    FDisplayActive = true;
}

// ---- Master-detail ----------------------------------------------------------------------------

void TDataSet::SetMasterSource(TDataSource *source)
{
    if (source == FMasterSource)
        return;
    for (TDataSource *s = source; s;) {
        TDataSet *master = s->DataSet();
        if (!master)
            break;
        if (master == this)
            throw EDatabaseError(QStringLiteral("Cyclical dependence does not allowed."));
        s = master->MasterSource();
    }
    if (!FMasterLink)
        FMasterLink = std::make_unique<MasterDataLink>(*this);
    FMasterSource = source;
    // Moving the link reports ActiveChanged at most; one refresh afterwards covers every case.
    const bool wasInChange = FInMasterChange;
    FInMasterChange = true;
    try {
        FMasterLink->SetDataSource(source);
    } catch (...) {
        FInMasterChange = wasInChange;
        throw;
    }
    FInMasterChange = wasInChange;
    masterLinkChanged();
}

void TDataSet::SetMasterFields(const QString &names)
{
    if (names == FMasterFields)
        return;
    FMasterFields = names;
    masterLinkChanged();
}

void TDataSet::masterLinkChanged()
{
    // A refresh of this data set must not bring its master's notifications back in.
    if (FInMasterChange || !Active())
        return;
    FInMasterChange = true;
    try {
        MasterChanged();
    } catch (...) {
        FInMasterChange = false;
        throw;
    }
    FInMasterChange = false;
}

void TDataSet::MasterChanged()
{
    if (!Active() || !CheckBrowseMode())
        return;
    InternalRefresh();
    placeFirst();
    DataEvent(deDataSetChange);
}

bool TDataSet::masterValues(QVariantList *values) const
{
    values->clear();
    TDataSet *master = FMasterSource ? FMasterSource->DataSet() : nullptr;
    if (!master || !master->Active() || !master->activeBuffer())
        return false;
    for (const QString &name : splitFieldNames(FMasterFields))
        values->append(master->FieldByName(name)->Value());
    return true;
}
