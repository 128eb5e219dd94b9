#pragma once
// What the list view, tree view and list box share: the bits of a hit test and of an item's
// drawing state (one bit each, in the order their owners name them), the part of a hit test that
// lies outside the control, and an item's decoration.

#include <QPixmap>
#include <QPoint>
#include <QVariant>

class QWidget;

namespace vcl {

enum HitTestBit : unsigned {
    htbAbove = 1u << 0,
    htbBelow = 1u << 1,
    htbNowhere = 1u << 2,
    htbOnItem = 1u << 3,
    htbOnButton = 1u << 4,
    htbOnIcon = 1u << 5,
    htbOnIndent = 1u << 6,
    htbOnLabel = 1u << 7,
    htbOnRight = 1u << 8,
    htbOnStateIcon = 1u << 9,
    htbToLeft = 1u << 10,
    htbToRight = 1u << 11,
};

enum DrawStateBit : unsigned {
    dsbSelected = 1u << 0,
    dsbGrayed = 1u << 1,
    dsbDisabled = 1u << 2,
    dsbChecked = 1u << 3,
    dsbFocused = 1u << 4,
    dsbDefault = 1u << 5,
    dsbHot = 1u << 6,
};

// An item's decoration: its state picture left of its own picture; either may be null.
QVariant itemDecoration(const QPixmap &state, const QPixmap &picture);

// Above, below, left of or right of the widget (a point in its coordinates); 0 inside it.
unsigned outsideHitBits(const QWidget &widget, const QPoint &point);

} // namespace vcl
