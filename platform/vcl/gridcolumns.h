#pragma once
// The button grid's typed columns. A column keeps its caption, width, alignment, visibility, type
// and state; every change reaches its collection, whose owner (the grid) lays its columns out
// again. Columns are QObjects: whoever holds one through a QPointer (a column wrapper) sees when
// it is gone. Deleting a column takes it out of its collection.

#include "platform/vcl/gridtypes.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace vcl {

class TGridColumns;

class TGridColumn : public QObject {
    Q_OBJECT

public:
    ~TGridColumn() override;

    TGridColumns *Collection() const { return FCollection; }
    int Index() const;
    // Moves the column to another place in its collection.
    void SetIndex(int value);
    // The collection's number for the column, never reused within the collection.
    int ID() const { return FID; }

    TColumnType ColumnType() const { return FColumnType; }
    void SetColumnType(TColumnType value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TColumnState State() const { return FState; }
    void SetState(TColumnState value);
    // 0 while the column is hidden.
    int Width() const { return FWidth; }
    void SetWidth(int value);
    // The last width other than 0, given back when a hidden column is shown again.
    int SavedWidth() const { return FSavedWidth; }
    void SetSavedWidth(int value) { FSavedWidth = value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);

    TColor FontColor = clNotSet;
    TColor BackColor = clNotSet;

    // Copies type, caption, alignment, state, width and visibility (not the colours).
    void Assign(const TGridColumn &source);
    // The caption, or "TGridColumn" plus the index when the caption is empty.
    QString DisplayName() const;

private:
    friend class TGridColumns;
    TGridColumn(TGridColumns *collection, int id);
    void changed();

    TGridColumns *FCollection;
    int FID;
    TColumnType FColumnType = ctString;
    QString FCaption;
    TAlignment FAlignment = taLeftJustify;
    TColumnState FState = csRead;
    int FWidth = 50;
    int FSavedWidth = 50;
    bool FVisible = true;
};

class TGridColumns : public QObject {
    Q_OBJECT

public:
    // Called after every change: with the column that changed, or null when columns came or went.
    using UpdateHook = std::function<void(TGridColumn *item)>;

    explicit TGridColumns(QObject *owner = nullptr);
    ~TGridColumns() override;

    int Count() const { return int(FItems.size()); }
    // Raises "List index out of bounds (%d)" for an index that names no column.
    TGridColumn *Items(int index) const;
    TGridColumn *Add();
    TGridColumn *Insert(int index);
    // The column with that ID; null when none has it.
    TGridColumn *FindItemID(int id) const;
    // Deletes every column; one update at the end.
    void Clear();
    // Makes this collection a copy of the other (same number of columns, each assigned).
    void Assign(const TGridColumns &source);
    // Tells the owner (the update hook) that `item` changed, or with null that columns came or went.
    void Update(TGridColumn *item);

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    UpdateHook OnUpdate;

private:
    friend class TGridColumn;
    void removing(TGridColumn *item);

    QList<TGridColumn *> FItems;
    int FNextID = 0;
    int FUpdateCount = 0;
    bool FDestroying = false;
};

} // namespace vcl
