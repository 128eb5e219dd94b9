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

// ---- Standard controls, tabs, status bars, docks, date and number edits ----------------------------
KORVEL_ENUM(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)
KORVEL_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)
KORVEL_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
KORVEL_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)
KORVEL_ENUM(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)
KORVEL_ENUM(TBevelStyle, bsLowered, bsRaised)
KORVEL_ENUM(TResizeStyle, rsNone, rsLine, rsUpdate, rsPattern)
KORVEL_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)
KORVEL_ENUM(TButtonDisplayMode, dmBoth, dmGlyphOnly, dmTextOnly)
KORVEL_ENUM(TTabStyle, tsTabs, tsButtons, tsFlatButtons)
KORVEL_ENUM(TTabPosition, tpTop, tpBottom, tpLeft, tpRight)
// The old tab set's own style type (the same name in its home unit).
KORVEL_ENUM(TTabSetStyle, tsStandard, tsOwnerDraw)
KORVEL_ENUM(TStatusPanelBevel, pbNone, pbLowered, pbRaised)
KORVEL_ENUM(TdfsStatusPanelType, sptNormal, sptCapsLock, sptNumLock, sptScrollLock, sptDate, sptTime, sptDateTime,
            sptTimeDate, sptEllipsisText, sptEllipsisPath, sptGlyph, sptGauge, sptOwnerDraw)
KORVEL_ENUM(TdfsGaugeStyle, gsPercent, gsIndeterminate, gsIndeterminate2)
KORVEL_SET(TDockableTo, TDockPosition, dpTop, dpBottom, dpLeft, dpRight)
KORVEL_SET(TDockBoundLines, TDockBoundLine, blTop, blBottom, blLeft, blRight)
KORVEL_ENUM(TToolWindowDockMode, dmCanFloat, dmCannotFloat, dmCannotFloatOrChangeDocks)
KORVEL_ENUM(TDragHandleStyle, dhDouble, dhNone, dhSingle)
KORVEL_ENUM(TToolWindowFloatingMode, fmOnTopOfParentForm, fmOnTopOfAllForms)
KORVEL_ENUM(TGlyphKind, gkCustom, gkDefault, gkDropDown, gkEllipsis)
KORVEL_ENUM(TPopupAlign, epaRight, epaLeft)
KORVEL_ENUM(TCalendarStyle, csPopup, csDialog)
KORVEL_ENUM(TYearDigits, dyDefault, dyFour, dyTwo)

// Enumerations whose member names are taken by another table are scoped.
// Check boxes and radio buttons put their caption left or right of the box.
KORVEL_SCOPED_ENUM(TLeftRight, taLeftJustify, taRightJustify)
KORVEL_SCOPED_ENUM(TDayOfWeekName, Sun, Mon, Tue, Wed, Thu, Fri, Sat)
using TDaysOfWeek = TSet<TDayOfWeekName>;
KORVEL_SET(TGridOptions, TGridOption, goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect,
           goDrawFocusSelected, goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect,
           goAlwaysShowEditor, goThumbTracking)
