#pragma once
// TMListView: the wrapper of a list view (vcl::ListView) in its report, list and icon styles and in
// its virtual mode, with TMIconOptions for the icon layout. Items and columns are reached through
// the Items and Columns properties (mlistitems.h).
//
// Virtual mode: the server writes OwnerData and the row count (Items.Count). For every row the
// control shows, one "OnData" carries the row to the server in one reusable item wrapper (the data
// item, with one server peer made on the first call): the row is copied into it, the server fills
// it through callbacks, and it is copied back. While that call runs the data item's Index reads the
// row being asked for. The control keeps the rows it has been given until they are invalidated
// ("UpdateItems", a new count), so scrolling back asks for nothing again.

#include "runtime/controls/mcontrol.h"
#include "runtime/controls/mlistitems.h"
#include "runtime/controls/viewtypes.h"

#include "runtime/objects/canvas.h"
#include "runtime/objects/imagelist.h"

#include "platform/vcl/listview.h"

#include <QPointer>

class TMIconOptions : public TMComponent {
    KORVEL_WRAPPER(TMIconOptions, TMComponent)
public:
    // Over the list view's icon options (only a list view makes them).
    TMIconOptions(TMComponent *owner, vcl::ListView *view);

    vcl::ListView &ViewRef() const;

private:
    QPointer<vcl::ListView> FView;
};

class TMListView : public TMWinControl {
    KORVEL_WRAPPER(TMListView, TMWinControl)
public:
    explicit TMListView(QObject *owner);
    // Frees the data item and the column wrappers while the control is still whole.
    ~TMListView() override;

    vcl::ListView *View() const { return Wrapped<vcl::ListView>(); }
    vcl::ListView &ViewRef() const { return WrappedRef<vcl::ListView>(); }
    TMListItems *Items() const { return FItems; }
    TMListColumns *Columns() const { return FColumns; }
    TMIconOptions *IconOptions() const { return FIconOptions; }
    TMCanvas *Canvas() const { return FCanvas; }
    TMListItem *DataItem() const { return FDataItem.data(); }

    void SetConnection(TMConnect *connection) override;
    void BindEvents() override;

    // ---- Image lists ----------------------------------------------------------------------------
    TMImageList *LargeImages() const { return FLargeImages.data(); }
    void SetLargeImages(TMImageList *value);
    TMImageList *SmallImages() const { return FSmallImages.data(); }
    void SetSmallImages(TMImageList *value);
    TMImageList *StateImages() const { return FStateImages.data(); }
    void SetStateImages(TMImageList *value);

    int AllocBy = 0;
    bool FlatScrollBars = false;
    bool FullDrag = false;
    TListHotTrackStyles HotTrackStyles;

    // The Oref of the item wrapper of a row, "0" when it has none.
    QString RowOref(int row) const;

protected:
    int DefaultColor() const override;

private:
    void serveRow(vcl::ListItem *row);
    QPixmap picture(vcl::ListImageKind kind, int index, int overlay) const;
    vcl::ListItem *itemOf(TMComponent *wrapper) const;

    TMListItems *FItems = nullptr;
    TMListColumns *FColumns = nullptr;
    TMIconOptions *FIconOptions = nullptr;
    TMCanvas *FCanvas = nullptr;
    CanvasObject *FCanvasObject = nullptr;
    QPointer<TMListItem> FDataItem;
    QPointer<TMImageList> FLargeImages;
    QPointer<TMImageList> FSmallImages;
    QPointer<TMImageList> FStateImages;
};
