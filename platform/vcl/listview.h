#pragma once
// A list view in the manner of the classic list control: items with a caption, sub-item texts and
// images, shown as large icons, small icons, a list or a report with columns. One model holds the
// items (ListItems); a report view (QTreeView) and an icon/list view (QListView) show it, sharing
// one selection. In virtual ("owner data") mode the control holds no items: it has a row count and
// asks for each row it shows through the data event, keeping the rows it has been given in a small
// cache until they are invalidated.
//
// Items are plain objects owned by their collection; deleting one (directly, through the collection,
// or by destroying the control) reports it through the deletion event first. Columns are QObjects
// owned by the control.
//
// Events that run while the control paints or sorts (data, compare, custom draw, image index) may
// make the owner change rows. Those changes take effect at once in the item list, but the views
// hear of them only once the paint or sort has finished (as one reset), so a view never walks
// rows that are half gone.
//
// Sorting is the control's own stable sort: every comparison goes through the compare event, which
// gets the control's caption comparison as its default. Items deleted during a sort simply drop out
// of the result; items added during it come after the sorted ones.
//
// GUI thread only.

#include "platform/vcl/viewbits.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractItemView;
class QPainter;
class QStackedLayout;

namespace vcl {

class ListView;
class ListItems;
class ListColumns;
class ListReportView;
class ListIconView;
class ListViewDelegate;
class ListSelectionModel;

enum class ListViewStyle { Icon, SmallIcon, List, Report };
enum class ListItemChange { Text, Image, State };
enum class ListSortType { None, Data, Text, Both };
enum class ListDisplayCode { Bounds, Icon, Label, SelectBounds };
enum class ListImageKind { Large, Small, State };
enum class ListArrangement { AlignBottom, AlignLeft, AlignRight, AlignTop, Default, SnapToGrid };
enum class ListIconArrangement { Top, Left };
// Directions of the nearest-item and next-item searches.
enum class ListSearchDirection { Left, Right, Above, Below, All };
enum class ListFindKind { Data, PartialString, ExactString, Nearest };

// Item states, one bit each in this order (the owner names them).
enum ListItemStateBit : unsigned {
    lisCut = 1u << 1,
    lisDropHilited = 1u << 2,
    lisFocused = 1u << 3,
    lisSelected = 1u << 4,
};

class ListItem {
public:
    // A listed item is taken out of its list first, which reports its deletion.
    ~ListItem();
    ListItem(const ListItem &) = delete;
    ListItem &operator=(const ListItem &) = delete;

    ListItems *owner() const { return FOwner; }
    bool isListed() const { return FListed; }
    // The row: the position in the list, the row it stands for while a virtual row, else -1.
    int index() const;

    QString caption() const { return FCaption; }
    void setCaption(const QString &value);
    const QStringList &subItems() const { return FSubItems; }
    void setSubItems(const QStringList &lines);
    // The image of each sub-item (the object slot of its line); 0 by default.
    int subItemImage(int index) const { return FSubItemImages.value(index, 0); }
    void setSubItemImage(int index, int image);
    void insertSubItem(int index, const QString &text, int image = 0);
    void removeSubItem(int index);
    void setSubItem(int index, const QString &text);

    int imageIndex() const { return FImageIndex; }
    void setImageIndex(int value);
    int stateIndex() const { return FStateIndex; }
    void setStateIndex(int value);
    int overlayIndex() const { return FOverlayIndex; }
    void setOverlayIndex(int value);
    int indent() const { return FIndent; }
    void setIndent(int value);
    bool checked() const { return FChecked; }
    void setChecked(bool value);
    bool cut() const { return FCut; }
    void setCut(bool value);
    bool dropTarget() const;
    void setDropTarget(bool value);
    // Listed items and virtual rows read the control's selection; others keep their own flag.
    bool selected() const;
    void setSelected(bool value);
    bool focused() const;
    void setFocused(bool value);
    // The item's own slot: a number the control never looks at.
    quintptr data() const { return FData; }
    void setData(quintptr value) { FData = value; }
    // The item's top-left in the view's client area.
    QPoint position() const;
    void setPosition(const QPoint &value);

    // Copies what a row shows from another item: caption, check mark, cut, data slot, drop target,
    // focus, images, indent, selection, sub-items.
    void copyFrom(const ListItem &other);

    // Lays the item into the view and scrolls it into sight.
    void makeVisible(bool partialOk);
    QRect displayRect(ListDisplayCode code) const;
    // Starts editing the caption; false when the control refuses (read-only, vetoed, not shown).
    bool editCaption();
    void cancelEdit();
    void update();

private:
    friend class ListItems;
    explicit ListItem(ListItems *owner);
    void changed(ListItemChange change, bool structural = false);
    // Stores a new value and reports the change; an equal value changes nothing.
    template <typename T>
    void setField(T &field, const T &value, ListItemChange change)
    {
        if (field == value)
            return;
        field = value;
        changed(change);
    }

    ListItems *FOwner;
    bool FListed = false;
    int FVirtualRow = -1;
    QString FCaption;
    QStringList FSubItems;
    QList<int> FSubItemImages;
    int FImageIndex = 0;
    int FStateIndex = -1;
    int FOverlayIndex = -1;
    int FIndent = 0;
    bool FChecked = false;
    bool FCut = false;
    bool FDropTarget = false;
    bool FSelected = false;
    bool FFocused = false;
    quintptr FData = 0;
    quint64 FSerial = 0;
};

class ListColumn : public QObject {
public:
    ~ListColumn() override;

    ListColumns *collection() const { return FColumns; }
    // Position among the columns; -1 once removed.
    int index() const;
    QString caption() const { return FCaption; }
    void setCaption(const QString &value);
    int width() const { return FWidth; }
    void setWidth(int value);
    int minWidth() const { return FMinWidth; }
    void setMinWidth(int value);
    int maxWidth() const { return FMaxWidth; }
    void setMaxWidth(int value);
    // 0 left, 1 right, 2 centred.
    int alignment() const { return FAlignment; }
    void setAlignment(int value);
    bool autoSize() const { return FAutoSize; }
    void setAutoSize(bool value);
    int imageIndex() const { return FImageIndex; }
    void setImageIndex(int value);

private:
    friend class ListColumns;
    friend class ListView;
    explicit ListColumn(ListColumns *columns);
    void changed();
    int clamped(int width) const;

    ListColumns *FColumns;
    QString FCaption;
    int FWidth = 50;
    int FMinWidth = 0;
    int FMaxWidth = 0;
    int FAlignment = 0;
    bool FAutoSize = false;
    int FImageIndex = -1;
};

class ListColumns {
public:
    explicit ListColumns(ListView *view) : FView(view) {}
    ~ListColumns();
    ListView *listView() const { return FView; }
    int count() const { return int(FColumns.size()); }
    ListColumn *at(int index) const;
    int indexOf(const ListColumn *column) const { return int(FColumns.indexOf(column)); }
    ListColumn *add();
    void clear();

private:
    friend class ListColumn;
    void removed(ListColumn *column);

    ListView *FView;
    QList<ListColumn *> FColumns;
};

// The owner's answers, set by the wrapper. Unset events keep the control's own behaviour.
struct ListViewEvents {
    // A listed item is being deleted (still in the list).
    std::function<void(ListItem *)> deletion;
    // Any item of the collection is about to be freed, listed or not (after its deletion event).
    std::function<void(ListItem *)> released;
    std::function<void(ListItem *)> insert;
    // False keeps the item as it is (selection changes by the user are refused).
    std::function<bool(ListItem *, ListItemChange)> changing;
    std::function<void(ListItem *, ListItemChange)> change;
    std::function<void(ListColumn *)> columnClick;
    // The comparison result; `compare` is the control's own caption comparison.
    std::function<int(ListItem *, ListItem *, int data, int compare)> compare;
    // Before anything is painted; false: the control paints nothing itself.
    std::function<bool(const QRect &, QPainter &)> customDraw;
    // Before an item is painted; false: the control does not paint it.
    std::function<bool(ListItem *, unsigned drawState, QPainter &)> customDrawItem;
    // Virtual mode: fill the temporary item of a row.
    std::function<void(ListItem *)> data;
    // Virtual mode: the row that matches, -1 for none.
    std::function<int(ListFindKind, const QString &text, const QPoint &position, int data, int start,
                       ListSearchDirection, bool wrap, int index)>
        dataFind;
    std::function<void(int from, int to)> dataHint;
    std::function<void(int from, int to, unsigned oldState, unsigned newState)> dataStateChange;
    // Owner drawing in the report style: the whole row.
    std::function<void(ListItem *, const QRect &, unsigned ownerDrawState, QPainter &)> drawItem;
    // The edited caption, which the owner may change.
    std::function<void(ListItem *, QString &text)> edited;
    std::function<bool(ListItem *)> editing;
    std::function<void(ListItem *)> getImageIndex;
    std::function<void(ListItem *, bool selected)> selectItem;
    // The picture of an image index in the image list of that kind; a null pixmap for none.
    std::function<QPixmap(ListImageKind, int index, int overlay)> image;
};

// The item collection and the model the views show.
class ListItems {
public:
    explicit ListItems(ListView *view);
    ~ListItems();
    ListItems(const ListItems &) = delete;
    ListItems &operator=(const ListItems &) = delete;

    ListView *listView() const { return FView; }
    // Virtual mode: the row count.
    int count() const;
    // Virtual mode: the number of rows (asked for again). Otherwise only a capacity hint.
    void setCount(int value);
    ListItem *at(int index) const;
    int indexOf(const ListItem *item) const;
    ListItem *add();
    // index from 0 to count(); outside it appends.
    ListItem *insert(int index);
    // An item of the collection that is not in the list.
    ListItem *createUnlisted();
    // Deletes the item at the index; raises for an index outside the list.
    void remove(int index);
    void clear();
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return FUpdating > 0; }

    // Virtual mode: the temporary item of a row, asked for (once until invalidated); null outside.
    ListItem *rowItem(int row) const;
    // Virtual mode: the row being asked for while the data event runs; -1 otherwise.
    int fetchingRow() const { return FFetchingRow; }
    // Forgets the cached rows from..to and repaints them.
    void invalidateRows(int from, int to);
    // Sorts with the compare event.
    bool sort();

private:
    friend class ListItem;
    friend class ListView;
    friend class ListColumns;
    friend class ListViewDelegate;
    friend class ListSelectionModel;
    class Model;

    void itemChanged(ListItem *item, ListItemChange change, bool structural);
    void itemDeleting(ListItem *item);
    void structureChanged();
    void insertListed(ListItem *item, int index);
    void evictRows();

    ListView *FView;
    Model *FModel;
    QList<ListItem *> FItems;
    QHash<quint64, ListItem *> FBySerial;
    quint64 FNextSerial = 1;
    int FVirtualCount = 0;
    int FUpdating = 0;
    mutable QHash<int, ListItem *> FRowCache;
    mutable QList<int> FRowOrder;
    mutable int FFetchingRow = -1;
    bool FClearing = false;
};

class ListView : public QWidget {
public:
    explicit ListView(QWidget *parent = nullptr);
    ~ListView() override;

    ListViewEvents events;

    ListItems *items() const { return FItems; }
    ListColumns *columns() const { return FColumns; }
    QAbstractItemView *currentView() const;

    ListViewStyle viewStyle() const { return FStyle; }
    void setViewStyle(ListViewStyle value);
    bool ownerData() const { return FOwnerData; }
    // Switching empties the list.
    void setOwnerData(bool value);
    bool ownerDraw() const { return FOwnerDraw; }
    void setOwnerDraw(bool value);
    bool checkboxes() const { return FCheckboxes; }
    void setCheckboxes(bool value);
    bool gridLines() const { return FGridLines; }
    void setGridLines(bool value);
    bool rowSelect() const { return FRowSelect; }
    void setRowSelect(bool value);
    bool multiSelect() const { return FMultiSelect; }
    void setMultiSelect(bool value);
    bool readOnly() const { return FReadOnly; }
    void setReadOnly(bool value);
    bool hideSelection() const { return FHideSelection; }
    void setHideSelection(bool value);
    bool showColumnHeaders() const { return FShowColumnHeaders; }
    void setShowColumnHeaders(bool value);
    bool columnClick() const { return FColumnClick; }
    void setColumnClick(bool value);
    bool hotTrack() const { return FHotTrack; }
    void setHotTrack(bool value);
    bool bordered() const { return FBordered; }
    void setBordered(bool value);
    ListSortType sortType() const { return FSortType; }
    // A sorting type sorts at once.
    void setSortType(ListSortType value);
    ListIconArrangement iconArrangement() const { return FIconArrangement; }
    void setIconArrangement(ListIconArrangement value);
    bool autoArrange() const { return FAutoArrange; }
    void setAutoArrange(bool value);
    bool wrapText() const { return FWrapText; }
    void setWrapText(bool value);

    // Repaints after an image list changed.
    void imagesChanged();

    // ---- Selection and focus (rows) ------------------------------------------------------------
    bool isRowSelected(int row) const;
    void setRowSelected(int row, bool value);
    int selectedCount() const;
    void clearSelection();
    int firstSelectedRow() const;
    int focusedRow() const;
    void setFocusedRow(int row);
    int dropTargetRow() const { return FDropTargetRow; }
    void setDropTargetRow(int row);

    // ---- Geometry (client coordinates of this widget) ------------------------------------------
    int rowAt(const QPoint &point) const;
    unsigned hitTest(const QPoint &point) const;
    QRect rowRect(int row, ListDisplayCode code) const;
    int topRow() const;
    int visibleRowCount() const;
    QPoint viewOrigin() const;
    void scrollBy(int dx, int dy);
    void ensureRowVisible(int row, bool partialOk);
    QPoint rowPosition(int row) const;
    void setRowPosition(int row, const QPoint &position);
    void arrange(ListArrangement code);
    int stringWidth(const QString &text) const;
    int nearestRow(const QPoint &point, ListSearchDirection direction) const;
    // The next row from `start` (-1: from the top) whose states include all of `states`.
    int nextRow(int start, ListSearchDirection direction, unsigned states) const;
    int findCaption(int start, const QString &text, bool partial, bool inclusive, bool wrap) const;
    QString searchString() const;
    bool isEditing() const;
    bool editRow(int row);
    void cancelEdit();
    void updateRows(int from, int to);

    // While true, selection events are not sent (the owner is going away).
    void setQuiet(bool value) { FQuiet = value; }
    bool isQuiet() const { return FQuiet; }

private:
    friend class ListItems;
    friend class ListItem;
    friend class ListColumn;
    friend class ListColumns;
    friend class ListViewDelegate;
    friend class ListSelectionModel;
    friend class ListReportView;
    friend class ListIconView;

    void applyStyle();
    void applyEditTriggers();
    void syncHeader();
    void columnsChanged();
    void headerResized(int section, int oldSize, int newSize);
    void currentChanged(int row, int previous);
    // Paint-time hooks: the views hear of row changes only when the outermost one ends.
    void beginCallback();
    void endCallback();
    bool inCallback() const { return FCallbackDepth > 0; }
    void noteSearch(const QString &text);
    // The views' keyboard search: true when the virtual list's find event took it.
    bool virtualSearch(const QString &search, int current);
    // At the start of a view's paint: the data hint and custom draw; false when the owner drew
    // everything.
    bool paintStarts(QAbstractItemView &view);
    int rowSize() const;

    ListItems *FItems;
    ListColumns *FColumns;
    QStackedLayout *FStack;
    ListReportView *FReport;
    ListIconView *FIcons;
    ListViewDelegate *FDelegate;
    ListSelectionModel *FSelection;
    ListViewStyle FStyle = ListViewStyle::Icon;
    bool FOwnerData = false;
    bool FOwnerDraw = false;
    bool FCheckboxes = false;
    bool FGridLines = false;
    bool FRowSelect = false;
    bool FMultiSelect = false;
    bool FReadOnly = false;
    bool FHideSelection = true;
    bool FShowColumnHeaders = true;
    bool FColumnClick = true;
    bool FHotTrack = false;
    bool FBordered = true;
    ListSortType FSortType = ListSortType::None;
    ListIconArrangement FIconArrangement = ListIconArrangement::Top;
    bool FAutoArrange = true;
    bool FWrapText = true;
    int FDropTargetRow = -1;
    int FCallbackDepth = 0;
    bool FResetPending = false;
    bool FQuiet = false;
    bool FSyncingHeader = false;
    QString FSearch;
    qint64 FSearchTime = 0;
};

} // namespace vcl
