#pragma once
// The value converters of the wrappers: how enumerations, sets, Booleans, rectangles, points and
// column widths look on the wire. Every result is server bytes (the names are ASCII) ready to be
// an element of a $LIST or a method result.
//
// Name comparisons are exact and case-sensitive, except in SetFromNameList, which reads member
// names without regard to case. Numbers always use "." as the decimal point: what the server
// sends is never in the user's locale.

#include "runtime/objects/typenames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPoint>
#include <QRect>

#include <functional>

// ---- Numbers and references ---------------------------------------------------------------------

// A 64-bit count or coordinate clamped into int range.
int clampToInt(qint64 value);

// The text as a 32-bit integer: optional leading blanks, an optional sign and decimal digits.
// Anything else, or a number outside the 32-bit range, gives 0. Integer arguments and handles
// are read with it.
int ArgToInt(QByteArrayView text);
// The same check without the fallback: false (value untouched) when the text is no integer.
bool parseArgInt(QByteArrayView text, int *value);
// The text as a number with "." as the decimal point; 0 when it is not a number.
double ArgToFloat(QByteArrayView text);
// The text before the first "@" of a server object reference, the whole text when it has none.
QByteArray OrefBeforeAt(QByteArrayView text);
// True for a non-empty text of decimal digits only: the form of every object reference that may
// be written into a server command.
bool isNumericOref(QByteArrayView text);

// ---- Booleans and enumerations ------------------------------------------------------------------

// "True" or "False".
QByteArray BoolToText(bool value);
// "False" and "0" give false; every other text, the empty text included, gives true.
bool TextToBool(QByteArrayView text);

// The member's name; the empty text for a value outside the table.
template <HasEnumInfo E>
QByteArray EnumToText(E value)
{
    return enumInfo<E>().NameOf(int(value));
}
// The member of that exact name; defaultValue for every other text.
template <HasEnumInfo E>
E TextToEnum(QByteArrayView text, E defaultValue)
{
    const int index = enumInfo<E>().IndexOf(text, Qt::CaseSensitive);
    return index < 0 ? defaultValue : E(index);
}

QByteArray CloseActionToText(TCloseAction value);
TCloseAction TextToCloseAction(QByteArrayView text); // caNone when unknown
QByteArray DragStateToText(TDragState value);
TFillStyle TextToFillStyle(QByteArrayView text); // fsSurface when unknown
QByteArray ProgressStageToText(TProgressStage value);
QByteArray AlignmentToText(TAlignment value);
TAlignment TextToAlignment(QByteArrayView text); // taLeftJustify when unknown
QByteArray EditStyleToText(TEditStyle value);
TEditStyle TextToEditStyle(QByteArrayView text);     // ieSimple when unknown
TColumnState TextToColumnState(QByteArrayView text); // csWrite only for "csWrite"
TColumnType TextToColumnType(QByteArrayView text);   // ctString when unknown
QByteArray MouseButtonToText(TMouseButton value);

// ---- Sets ---------------------------------------------------------------------------------------

// The member names of the bits 0..31 that are set, in ascending order, each as a string element of
// one concatenated $LIST; the empty text for the empty set.
QByteArray SetToNameList(const TMEnumInfo &members, quint32 bits);
// The union of the members named by the elements of the $LIST `list` (names compared without
// regard to case); names that are no member are skipped. The empty text gives the empty set.
quint32 SetFromNameList(const TMEnumInfo &members, QByteArrayView list);

template <HasEnumInfo E>
QByteArray SetToNameList(TSet<E> value)
{
    return SetToNameList(enumInfo<E>(), value.bits());
}
template <HasEnumInfo E>
TSet<E> SetFromNameList(QByteArrayView list)
{
    return TSet<E>::fromBits(SetFromNameList(enumInfo<E>(), list));
}

QByteArray ShiftStateToText(TShiftState value);
QByteArray ComErrorsToText(TComErrors value);
QByteArray ComStateFlagsToText(TComStateFlags value);
QByteArray ComSignalsToText(TComSignals value);
QByteArray CustomDrawStateToText(TCustomDrawState value);
QByteArray HitTestsToText(THitTests value);
QByteArray GridDrawStateToText(TGridDrawState value);
QByteArray OwnerDrawStateToText(TOwnerDrawState value);
QByteArray ItemStatesToText(TItemStates value);
TSearchTypes TextToSearchTypes(QByteArrayView list);
TItemStates TextToItemStates(QByteArrayView list);

// ---- Rectangles, points, column widths ----------------------------------------------------------

// $LIST(Left, Top, Right, Bottom) of integers. Right and Bottom lie just outside the rectangle
// (Left + width, Top + height), as the server's coordinates have always been; QRect::right() is
// one less and is not what crosses.
QByteArray RectToList(const QRect &rect);
// The reverse; a missing or non-integer element gives 0.
QRect ListToRect(QByteArrayView list);
// $LIST(X, Y) of integers, and back (missing or non-integer elements give 0).
QByteArray PointToList(const QPoint &point);
QPoint ListToPoint(QByteArrayView list);

// One integer element per column, column 0 first.
QByteArray ColWidthsToList(int colCount, const std::function<int(int column)> &widthOf);
// Sets the widths of the first n columns, n the smaller of the element count and colCount; an
// element that is not an integer sets defaultColWidth. Columns from n on keep their widths.
void ListToColWidths(QByteArrayView list, int colCount, int defaultColWidth,
                     const std::function<void(int column, int width)> &setWidth);
