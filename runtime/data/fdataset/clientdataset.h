#pragma once
// TClientDataSet: the engine's data set with its rows kept here, as $LIST texts of value texts in
// definition order. The server fills it with whole rows (AddRow) and navigation then asks the
// server nothing; it suits the small lists that lookups, list boxes and grids browse back and
// forth. It never edits: its editing events stay unset, so values change only through loaded rows
// and SetFieldValue.
//
// The cursor is an index into the rows: -1 without a current row, the row count + 1 once the
// cursor has moved past the last row (the fields then keep showing the last row). The record
// number always equals the index of the current row ("" at the first), so bookmarks taken after
// any move, Last and Prior included, lead back to the same row.
//
// Closing drops the rows: a closed client data set shows nothing until the server adds rows again.

#include "runtime/data/fdataset/fdataset.h"

#include <QByteArrayList>

class TClientDataSet : public TFDataSet {
public:
    using TFDataSet::TFDataSet;

    int RowCount() const { return int(FRows.size()); }
    const QByteArray &Row(int index) const { return FRows.at(index); }
    int CurrentIndex() const { return FIndex; }

    void Open() override;
    void Close() override;
    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    bool Eof() override;
    bool Bof() override;

    // Shows the current row in the fields (the last row while past the end); empties them when
    // there is none or the data set is closed.
    virtual void LoadRow();
    // Appends a row; the first row of a data set without a current one becomes current (opening
    // the data set when it is closed).
    virtual void AddRow(const QByteArray &row);
    // Drops every row and empties the fields.
    virtual void Clear();

private:
    void setIndex(int index);

    QByteArrayList FRows;
    int FIndex = -1;
};
