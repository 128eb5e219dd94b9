#pragma once
// The enumerations and sets the chart wrappers publish and send, with the member names the server
// uses. They are scoped (TMultiBar::mbNone): several of their member names are taken by other
// wrappers' tables (mbNone by the menus, poNone by the forms). Each lists its members in the order
// of the chart's own enumeration of the same meaning, so one converts into the other by number.

#include "runtime/objects/typenames.h"

#include <QByteArray>
#include <QByteArrayView>

KORVEL_SCOPED_ENUM(TPanningMode, pmNone, pmHorizontal, pmVertical, pmBoth)
KORVEL_SCOPED_ENUM(TTeeBackImageMode, pbmStretch, pbmTile, pbmCenter)
KORVEL_SCOPED_ENUM(TAxisLabelStyle, talAuto, talNone, talValue, talMark, talText)
KORVEL_SCOPED_ENUM(TLegendAlignment, laLeft, laRight, laTop, laBottom)
KORVEL_SCOPED_ENUM(TLegendStyle, lsAuto, lsSeries, lsValues, lsLastValues)
KORVEL_SCOPED_ENUM(TLegendTextStyle, ltsPlain, ltsLeftValue, ltsRightValue, ltsLeftPercent, ltsRightPercent,
                   ltsXValue)
KORVEL_SCOPED_ENUM(TGradientDirection, gdTopBottom, gdBottomTop, gdLeftRight, gdRightLeft, gdFromCenter,
                   gdFromTopLeft, gdFromBottomLeft)
KORVEL_SCOPED_ENUM(TChartClickedPart, cpNone, cpLegend, cpAxis, cpSeries, cpTitle, cpFoot, cpChartRect)
KORVEL_SCOPED_ENUM(TSeriesMarksStyle, smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue, smsLegend,
                   smsPercentTotal, smsLabelPercentTotal, smsXValue)
KORVEL_SCOPED_ENUM(TChartListOrder, loNone, loAscending, loDescending)
KORVEL_SCOPED_ENUM(TVertAxis, aLeftAxis, aRightAxis, aBothVertAxis, aCustomVertAxis)
KORVEL_SCOPED_ENUM(THorizAxis, aTopAxis, aBottomAxis, aBothHorizAxis, aCustomHorizAxis)
KORVEL_SCOPED_ENUM(TChartSeriesStyleItem, tssIsTemplate, tssDenyChangeType, tssDenyDelete, tssDenyClone,
                   tssIsPersistent, tssHideDataSource)
using TChartSeriesStyle = TSet<TChartSeriesStyleItem>;
KORVEL_SCOPED_ENUM(TSeriesPointerStyle, psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross,
                   psStar, psDiamond, psSmallDot)
KORVEL_SCOPED_ENUM(TBarStyle, bsRectangle, bsPyramid, bsInvPyramid, bsCilinder, bsEllipse, bsArrow, bsRectGradient)
KORVEL_SCOPED_ENUM(TMultiBar, mbNone, mbSide, mbStacked, mbStacked100)
KORVEL_SCOPED_ENUM(TMultiArea, maNone, maStacked, maStacked100)
KORVEL_SCOPED_ENUM(TPieOtherStyle, poNone, poBelowPercent, poBelowValue)
KORVEL_SCOPED_ENUM(TChartShapeStyle, chasRectangle, chasCircle, chasVertLine, chasHorizLine, chasTriangle,
                   chasInvertTriangle, chasLine, chasDiamond, chasCube, chasCross, chasDiagCross, chasStar,
                   chasPyramid, chasInvertPyramid)
KORVEL_SCOPED_ENUM(TChartShapeXYStyle, xysPixels, xysAxis, xysAxisOrigin)

// One enumeration as the other of the same member order.
template <typename To, typename From>
constexpr To asEnum(From value)
{
    return static_cast<To>(static_cast<int>(value));
}

// The converters of the style events: a text that names no member gives the default the events
// fall back on.
QByteArray BarStyleToText(TBarStyle value);
TBarStyle TextToBarStyle(QByteArrayView text);               // bsRectangle when unknown
TSeriesPointerStyle TextToPointerStyle(QByteArrayView text); // psCircle when unknown
QByteArray LegendStyleToText(TLegendStyle value);
