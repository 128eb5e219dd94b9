#pragma once
// The enumerations and sets of the list, tree, list box, bar, rich edit and graphic control
// wrappers, with the member names the server uses.

#include "runtime/objects/typenames.h"
#include "runtime/objects/ventilexception.h"

#include "core/servertext.h"

KORVEL_ENUM(TViewStyle, vsIcon, vsSmallIcon, vsList, vsReport)
KORVEL_ENUM(TSortType, stNone, stData, stText, stBoth)
KORVEL_ENUM(TIconArrangement, iaTop, iaLeft)
KORVEL_SET(TListHotTrackStyles, TListHotTrackStyle, htHandPoint, htUnderlineCold, htUnderlineHot)
KORVEL_ENUM(TItemChange, ctText, ctImage, ctState)
KORVEL_ENUM(TDisplayCode, drBounds, drIcon, drLabel, drSelectBounds)
KORVEL_ENUM(TListArrangement, arAlignBottom, arAlignLeft, arAlignRight, arAlignTop, arDefault, arSnapToGrid)
KORVEL_ENUM(TSearchDirection, sdLeft, sdRight, sdAbove, sdBelow, sdAll)
KORVEL_ENUM(TItemFind, ifData, ifPartialString, ifExactString, ifNearest)
KORVEL_ENUM(TNodeAttachMode, naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert)
KORVEL_ENUM(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw)
KORVEL_ENUM(TScrollBarKind, sbHorizontal, sbVertical)
KORVEL_ENUM(TScrollCode, scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom,
            scEndScroll)
KORVEL_ENUM(TTrackBarOrientation, trHorizontal, trVertical)
KORVEL_ENUM(TTickMark, tmBottomRight, tmTopLeft, tmBoth)
KORVEL_ENUM(TTickStyle, tsNone, tsAuto, tsManual)
KORVEL_SET(TConsistentAttributes, TConsistentAttribute, caBold, caColor, caFace, caItalic, caSize, caStrikeOut,
           caUnderline, caProtected)
KORVEL_ENUM(TNumberingStyle, nsNone, nsBullet)
KORVEL_ENUM(TShapeType, stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle)

// The member of that exact name, for method arguments that must name one: raises
// EVentilException ("Invalid <type> value: <text>") for any other text, so that no value outside
// the table reaches a control.
template <HasEnumInfo E>
E RequireEnumArg(QByteArrayView text)
{
    const TMEnumInfo &info = enumInfo<E>();
    const int index = info.IndexOf(text, Qt::CaseSensitive);
    if (index < 0)
        throw EVentilException(QStringLiteral("Invalid %1 value: %2")
                                   .arg(fromServer(info.TypeName()), fromServer(text.toByteArray())));
    return E(index);
}
