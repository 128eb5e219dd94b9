#pragma once
// A list box in the manner of the classic one: lines of text with an object number each, sorted or
// not, one or several columns, single, multiple or extended selection, drawn by the control or by
// its owner (items of one fixed height or each of its own), optionally with a check box per line
// that may also take a third, greyed state.

#include "platform/vcl/viewbits.h"

#include <QListWidget>

#include <functional>

class QPainter;

namespace vcl {

enum class ListBoxStyle { Standard, OwnerDrawFixed, OwnerDrawVariable, Virtual, VirtualOwnerDraw };
enum class CheckState { Unchecked, Checked, Grayed };


class ListBox : public QListWidget {
public:
    explicit ListBox(QWidget *parent = nullptr, bool checkable = false);

    // Owner drawing: the item's rectangle (viewport coordinates) and state.
    std::function<void(int index, const QRect &rect, unsigned state, QPainter &painter)> onDrawItem;
    // The proposed height comes in and may be changed.
    std::function<void(int index, int &height)> onMeasureItem;
    // The user changed a check box.
    std::function<void()> onClickCheck;

    bool isCheckable() const { return FCheckable; }

    // ---- Lines (the strings of the wrapper) -----------------------------------------------------
    QString line(int index) const;
    void setLine(int index, const QString &text);
    int objectOf(int index) const;
    void setObjectOf(int index, int object);
    // Inserts at the index, or at the sorted place when the box is sorted; answers the index used.
    int insertLine(int index, const QString &text, int object);

    ListBoxStyle style() const { return FStyle; }
    void setStyle(ListBoxStyle value);
    int itemHeight() const { return FItemHeight; }
    void setItemHeight(int value);
    int columns() const { return FColumns; }
    void setColumns(int value);
    bool integralHeight() const { return FIntegralHeight; }
    void setIntegralHeight(bool value) { FIntegralHeight = value; }
    int tabWidth() const { return FTabWidth; }
    void setTabWidth(int value);
    bool sorted() const { return FSorted; }
    void setSorted(bool value);
    bool multiSelect() const { return FMultiSelect; }
    void setMultiSelect(bool value);
    bool extendedSelect() const { return FExtendedSelect; }
    void setExtendedSelect(bool value);
    bool bordered() const { return frameShape() != QFrame::NoFrame; }
    void setBordered(bool value) { setFrameShape(value ? QFrame::StyledPanel : QFrame::NoFrame); }
    int itemIndex() const { return currentRow(); }
    void setItemIndex(int value);
    int selCount() const;
    int topIndex() const;
    void setTopIndex(int value);
    // Raise for an index outside the list.
    bool isItemSelected(int index) const;
    void setItemSelected(int index, bool value);
    QRect itemRect(int index) const;
    // The item at a point (viewport coordinates); -1 when none, or the count when `existing` is
    // false and the point lies below the last item.
    int itemAtPos(const QPoint &point, bool existing) const;

    // ---- Check boxes ----------------------------------------------------------------------------
    bool allowGrayed() const { return FAllowGrayed; }
    void setAllowGrayed(bool value);
    CheckState checkState(int index) const;
    void setCheckState(int index, CheckState state);
    bool flat = true;
    int headerColor = 0;
    int headerBackgroundColor = 0;
    bool autoComplete = true;

    void checkIndex(int index) const;

private:
    void applySelectionMode();
    void applyItemFlags(QListWidgetItem *item) const;

    bool FCheckable;
    ListBoxStyle FStyle = ListBoxStyle::Standard;
    int FItemHeight = 16;
    int FColumns = 0;
    bool FIntegralHeight = false;
    int FTabWidth = 0;
    bool FSorted = false;
    bool FMultiSelect = false;
    bool FExtendedSelect = true;
    bool FAllowGrayed = false;
    int FSetting = 0;
};

} // namespace vcl
