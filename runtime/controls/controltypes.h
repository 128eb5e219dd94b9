#pragma once
// The enumerations and sets the control wrappers publish, with the member names the server uses.

#include "runtime/objects/typenames.h"

KORVEL_ENUM(TBiDiMode, bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly)
KORVEL_ENUM(TDockOrientation, doNoOrient, doHorizontal, doVertical)
KORVEL_ENUM(TDragKind, dkDrag, dkDock)
KORVEL_ENUM(TDragMode, dmManual, dmAutomatic)
KORVEL_SET(TScalingFlags, TScalingFlag, sfLeft, sfTop, sfWidth, sfHeight, sfFont, sfDesignSize)
KORVEL_SET(TBevelEdges, TBevelEdge, beLeft, beTop, beRight, beBottom)
KORVEL_ENUM(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace)
KORVEL_ENUM(TBevelKind, bkNone, bkTile, bkSoft, bkFlat)
KORVEL_ENUM(TImeMode, imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata,
            imChinese, imSHanguel, imHanguel)
KORVEL_ENUM(TBorderStyle, bsNone, bsSingle)
KORVEL_ENUM(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase)
KORVEL_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
KORVEL_ENUM(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)
