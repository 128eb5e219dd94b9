#pragma once
// The small types the grids share: options, draw states, cell coordinates and rectangles, the
// in-place editor's styles and the typed columns of the button grid. Members keep the names and
// the order the server's form code uses, so the wrappers can pass them across as they are.

#include "platform/vcl/vclcolors.h"

#include <QtGlobal>

namespace vcl {

// Grid options, numbered as the server names them; TGridOptions holds one bit per option.
enum TGridOption {
    goFixedVertLine,
    goFixedHorzLine,
    goVertLine,
    goHorzLine,
    goRangeSelect,
    goDrawFocusSelected,
    goRowSizing,
    goColSizing,
    goRowMoving,
    goColMoving,
    goEditing,
    goTabs,
    goRowSelect,
    goAlwaysShowEditor,
    goThumbTracking
};
using TGridOptions = quint32;
constexpr TGridOptions gridOptionBit(TGridOption option) { return TGridOptions(1) << int(option); }
constexpr TGridOptions DefaultGridOptions = gridOptionBit(goFixedVertLine) | gridOptionBit(goFixedHorzLine)
                                            | gridOptionBit(goVertLine) | gridOptionBit(goHorzLine)
                                            | gridOptionBit(goRangeSelect);

// How a cell is drawn: one bit each for selected, focused (the current cell) and fixed.
enum TGridDrawStateBit : quint32 { gdSelected = 1u << 0, gdFocused = 1u << 1, gdFixed = 1u << 2 };
using TGridDrawState = quint32;

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// The in-place editor: a plain edit, an edit with a "..." button, an edit with a drop-down list.
enum TEditStyle { ieSimple, ieEllipsis, iePickList };

// The button grid's columns: how a cell's text is shown and how rows sort.
enum TColumnType { ctString, ctInteger, ctDouble, ctDate, ctCurrency };
// Stored for the application; the grid does not act on it.
enum TColumnState { csRead, csWrite };

// The colour value that means "not set": a layer holding it defers to the next one.
inline constexpr TColor clNotSet = clNone;

struct TGridCoord {
    int X = 0;
    int Y = 0;
    bool operator==(const TGridCoord &) const = default;
};

// A block of cells, both corners included.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TGridRect &) const = default;
    bool contains(int col, int row) const { return col >= Left && col <= Right && row >= Top && row <= Bottom; }
};

} // namespace vcl
