#pragma once
// Alignment and anchors of child widgets, as the server's form code expects them: a child aligned
// to the top, bottom, left or right edge of its parent takes that edge's whole length and keeps
// its own height or width, stacked in child order (top, then bottom, then left, then right); a
// child aligned to the client area takes what is left. A child that is not aligned keeps its
// distance to each anchored edge of its parent when the parent is resized: anchored left and right
// it stretches, anchored right only it moves, anchored on neither side it keeps its centre.
//
// The state lives on the widgets themselves (a small helper object per widget), so any QWidget
// tree can take part; nothing needs to be registered. A parent realigns when it is resized, when
// an aligned child is shown, hidden, resized or re-aligned, and when its alignment is enabled
// again after a batch of changes (disableAlign/enableAlign nest).
//
// The place an anchored widget keeps is taken when it is placed through setBounds, setAnchors or
// setAlign; a widget moved behind the layout's back keeps its old place. (Qt delivers the move
// and resize events of hidden widgets late, so they cannot tell who moved a widget when.)

#include <QRect>

#include <functional>

class QWidget;

namespace vcl {

// In the order of the server's member names (alNone ... alCustom).
enum class Align { None, Top, Bottom, Left, Right, Client, Custom };

// Bits in the order of the server's member names (akLeft, akTop, akRight, akBottom).
enum AnchorKind : unsigned { AnchorLeft = 1u, AnchorTop = 2u, AnchorRight = 4u, AnchorBottom = 8u };
using Anchors = unsigned;
inline constexpr Anchors DefaultAnchors = AnchorLeft | AnchorTop;

Align alignOf(const QWidget *widget);
void setAlign(QWidget *widget, Align align);
Anchors anchorsOf(const QWidget *widget);
// Sets the anchors and takes the widget's present place as the one the anchors keep.
void setAnchors(QWidget *widget, Anchors anchors);

// Suspends realigning the children of `parent` until the matching enableAlign, which realigns.
void disableAlign(QWidget *parent);
void enableAlign(QWidget *parent);
bool isAlignDisabled(const QWidget *parent);
// Places the aligned and anchored children of `parent` now (unless its alignment is disabled).
void realign(QWidget *parent);

// The anchored children of `parent` take their present places as the ones they keep, against its
// present size (after the parent and its children were resized together, as by scaling).
void keepAnchoredPlaces(QWidget *parent);
// The anchored children of `parent` do not follow a change of its size by `delta` (its contents
// change size for a reason they must not follow: a scroll bar coming or going). They keep the
// places they are due to take, also while the parent's alignment is disabled with a resize pending.
void ignoreResize(QWidget *parent, const QSize &delta);

// Runs `update` before the children of `parent` are placed or take their anchored place from its
// size: a parent whose size follows another widget (a scroll box's client area follows its box)
// brings itself up to date there, since Qt tells no hidden widget that it was resized.
void setBeforePlacing(QWidget *parent, std::function<void()> update);

// a * b / c rounded half away from zero, computed without overflow (the platform's MulDiv).
int mulDiv(int a, int b, int c);

// Moves and sizes the widget and takes that as its anchored place; an aligned widget keeps the
// size its alignment does not control, and its parent realigns.
void setBounds(QWidget *widget, const QRect &bounds);

} // namespace vcl
