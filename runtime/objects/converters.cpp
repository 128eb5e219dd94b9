#include "runtime/objects/converters.h"

#include "core/cachelist.h"
#include "core/delphifloat.h"

#include <algorithm>
#include <limits>

// ---- Numbers and references ---------------------------------------------------------------------

bool parseArgInt(QByteArrayView text, int *value)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == '+' || text.at(i) == '-')) {
        negative = text.at(i) == '-';
        ++i;
    }
    if (i == text.size())
        return false;
    qint64 n = 0;
    for (; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
        if (n > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        n = -n;
    if (n > std::numeric_limits<int>::max())
        return false;
    *value = int(n);
    return true;
}

int ArgToInt(QByteArrayView text)
{
    int value = 0;
    return parseArgInt(text, &value) ? value : 0;
}

double ArgToFloat(QByteArrayView text)
{
    long double value = 0;
    if (!parseFloat(text, '.', &value))
        return 0;
    const long double limit = std::numeric_limits<double>::max();
    return value > limit || value < -limit ? 0.0 : double(value);
}

QByteArray OrefBeforeAt(QByteArrayView text)
{
    const qsizetype at = text.indexOf('@');
    return (at < 0 ? text : text.first(at)).toByteArray();
}

bool isNumericOref(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// ---- Booleans and enumerations ------------------------------------------------------------------

QByteArray BoolToText(bool value)
{
    return value ? QByteArrayLiteral("True") : QByteArrayLiteral("False");
}

bool TextToBool(QByteArrayView text)
{
    return !(text == "False" || text == "0");
}

QByteArray CloseActionToText(TCloseAction value) { return EnumToText(value); }
TCloseAction TextToCloseAction(QByteArrayView text) { return TextToEnum(text, caNone); }
QByteArray DragStateToText(TDragState value) { return EnumToText(value); }
TFillStyle TextToFillStyle(QByteArrayView text) { return TextToEnum(text, fsSurface); }
QByteArray ProgressStageToText(TProgressStage value) { return EnumToText(value); }
QByteArray AlignmentToText(TAlignment value) { return EnumToText(value); }
TAlignment TextToAlignment(QByteArrayView text) { return TextToEnum(text, taLeftJustify); }
QByteArray EditStyleToText(TEditStyle value) { return EnumToText(value); }
TEditStyle TextToEditStyle(QByteArrayView text) { return TextToEnum(text, ieSimple); }
TColumnState TextToColumnState(QByteArrayView text) { return text == "csWrite" ? csWrite : csRead; }
TColumnType TextToColumnType(QByteArrayView text) { return TextToEnum(text, ctString); }
QByteArray MouseButtonToText(TMouseButton value) { return EnumToText(value); }

// ---- Sets ---------------------------------------------------------------------------------------

QByteArray SetToNameList(const TMEnumInfo &members, quint32 bits)
{
    QByteArray list;
    for (int member = 0; member < 32; ++member) {
        if (bits & (quint32(1) << member))
            list += TCacheList::EncodeString(members.NameOf(member));
    }
    return list;
}

quint32 SetFromNameList(const TMEnumInfo &members, QByteArrayView list)
{
    const TCacheList names(list.toByteArray());
    quint32 bits = 0;
    const int count = names.Count();
    for (int i = 1; i <= count; ++i) {
        const int member = members.IndexOf(names.GetPiece(i), Qt::CaseInsensitive);
        if (member >= 0 && member < 32)
            bits |= quint32(1) << member;
    }
    return bits;
}

QByteArray ShiftStateToText(TShiftState value) { return SetToNameList(value); }
QByteArray ComErrorsToText(TComErrors value) { return SetToNameList(value); }
QByteArray ComStateFlagsToText(TComStateFlags value) { return SetToNameList(value); }
QByteArray ComSignalsToText(TComSignals value) { return SetToNameList(value); }
QByteArray CustomDrawStateToText(TCustomDrawState value) { return SetToNameList(value); }
QByteArray HitTestsToText(THitTests value) { return SetToNameList(value); }
QByteArray GridDrawStateToText(TGridDrawState value) { return SetToNameList(value); }
QByteArray OwnerDrawStateToText(TOwnerDrawState value) { return SetToNameList(value); }
QByteArray ItemStatesToText(TItemStates value) { return SetToNameList(value); }
TSearchTypes TextToSearchTypes(QByteArrayView list) { return SetFromNameList<TSearchType>(list); }
TItemStates TextToItemStates(QByteArrayView list) { return SetFromNameList<TItemState>(list); }

// ---- Rectangles, points, column widths ----------------------------------------------------------

// Rectangle edges are formed in 64 bits and clamped, so hostile corner values cannot overflow.
int clampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QByteArray RectToList(const QRect &rect)
{
    return TCacheList::Build({rect.left(), rect.top(), clampToInt(qint64(rect.right()) + 1),
                              clampToInt(qint64(rect.bottom()) + 1)});
}

QRect ListToRect(QByteArrayView list)
{
    const TCacheList parts(list.toByteArray());
    const int left = ArgToInt(parts.GetPiece(1));
    const int top = ArgToInt(parts.GetPiece(2));
    const int right = ArgToInt(parts.GetPiece(3));
    const int bottom = ArgToInt(parts.GetPiece(4));
    return QRect(QPoint(left, top), QPoint(clampToInt(qint64(right) - 1), clampToInt(qint64(bottom) - 1)));
}

QByteArray PointToList(const QPoint &point)
{
    return TCacheList::Build({point.x(), point.y()});
}

QPoint ListToPoint(QByteArrayView list)
{
    const TCacheList parts(list.toByteArray());
    return QPoint(ArgToInt(parts.GetPiece(1)), ArgToInt(parts.GetPiece(2)));
}

QByteArray ColWidthsToList(int colCount, const std::function<int(int column)> &widthOf)
{
    QByteArray list;
    for (int column = 0; column < colCount; ++column)
        list += TCacheList::EncodeInt(widthOf(column));
    return list;
}

void ListToColWidths(QByteArrayView list, int colCount, int defaultColWidth,
                     const std::function<void(int column, int width)> &setWidth)
{
    const TCacheList widths(list.toByteArray());
    const int n = std::min(widths.Count(), colCount);
    for (int column = 0; column < n; ++column) {
        int width = 0;
        if (!parseArgInt(widths.GetPiece(column + 1), &width))
            width = defaultColWidth;
        setWidth(column, width);
    }
}
