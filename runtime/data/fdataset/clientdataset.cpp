#include "runtime/data/fdataset/clientdataset.h"

void TClientDataSet::setIndex(int index)
{
    if (index != FIndex)
        noteMove();
    FIndex = index;
    // The record number follows the row shown: past the end it is the row count.
    const int shown = std::clamp(index, 0, int(FRows.size()));
    setRecordNumber(shown == 0 ? QString() : QString::number(shown));
}

void TClientDataSet::LoadRow()
{
    if (Active() && FIndex >= 0 && !FRows.isEmpty()) {
        const int index = Eof() ? int(FRows.size()) - 1 : FIndex;
        SetRowValues(FRows.at(std::min(index, int(FRows.size()) - 1)));
        return;
    }
    for (const auto &field : Fields())
        SetFieldValue(field.get(), QString());
}

void TClientDataSet::Open()
{
    if (Active())
        return;
    const QPointer<TFDataSet> self(this);
    TFDataSet::Open();
    if (!self)
        return;
    if (!FRows.isEmpty())
        First();
    setRecordNumber(QString());
}

void TClientDataSet::Close()
{
    const QPointer<TFDataSet> self(this);
    TFDataSet::Close();
    if (!self)
        return;
    FRows.clear();
    FIndex = -1;
    LoadRow();
    setRecordNumber(QString());
}

void TClientDataSet::First()
{
    const QPointer<TFDataSet> self(this);
    if (!Active()) {
        Open();
        if (!self)
            return;
    }
    setIndex(0);
    LoadRow();
    DataEvent(fdeRecordChange);
}

void TClientDataSet::Next()
{
    const int next = FIndex + 1;
    if (FRows.isEmpty() || next >= int(FRows.size())) {
        setIndex(int(FRows.size()) + 1);
        return;
    }
    setIndex(next);
    LoadRow();
    DataEvent(fdeRecordChange);
}

void TClientDataSet::Prior()
{
    if (FIndex <= 0) {
        setIndex(std::max(FIndex, 0));
        return;
    }
    int index = FIndex;
    if (Eof())
        --index;
    setIndex(std::max(index - 1, 0));
    LoadRow();
    DataEvent(fdeRecordChange);
}

void TClientDataSet::Last()
{
    const int last = int(FRows.size()) - 1;
    if (last < 0 || FIndex == last)
        return;
    setIndex(last);
    LoadRow();
    DataEvent(fdeRecordChange);
}

bool TClientDataSet::Eof()
{
    return FRows.isEmpty() || FIndex >= int(FRows.size());
}

bool TClientDataSet::Bof()
{
    return FIndex < 1;
}

void TClientDataSet::AddRow(const QByteArray &row)
{
    FRows.append(row);
    if (FIndex < 0)
        First();
}

void TClientDataSet::Clear()
{
    FRows.clear();
    FIndex = -1;
    LoadRow();
    DataEvent(fdeRecordChange);
}
