#pragma once
// The arithmetic behind the Align, Size and Scale commands of the designer: new bounds for a
// set of components, each given with its current bounds in its parent. Alignment measures
// against the first component (the one selected first); "center in window" against the parent's
// client area. Nothing here changes a design; the caller writes the bounds back.

#include <QHash>
#include <QList>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QString>

enum class THorzAlign { NoChange, LeftSides, Centers, RightSides, SpaceEqually, CenterInWindow };
enum class TVertAlign { NoChange, Tops, Centers, Bottoms, SpaceEqually, CenterInWindow };
enum class TSizeAdjust { NoChange, ShrinkToSmallest, GrowToLargest, Value };

using TNamedRects = QList<QPair<QString, QRect>>;

QHash<QString, QRect> AlignRects(const TNamedRects &items, THorzAlign horz, TVertAlign vert, const QSize &parentClient);
QHash<QString, QRect> SizeRects(const TNamedRects &items, TSizeAdjust widthMode, int width, TSizeAdjust heightMode, int height);
// Positions and sizes scaled by percent (25 to 400), rounded to whole pixels.
QHash<QString, QRect> ScaleRects(const TNamedRects &items, int percent);
// Left and top put on the grid (the nearest multiple of the grid size).
QHash<QString, QRect> AlignToGridRects(const TNamedRects &items, int grid);
