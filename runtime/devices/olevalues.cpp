#include "runtime/devices/olevalues.h"

#include "runtime/objects/converters.h"

#include "core/cachelist.h"
#include "core/delphifloat.h"
#include "core/horolog.h"
#include "core/servertext.h"

#include <QHash>

#include <climits>
#include <cmath>
#include <limits>

namespace olevalues_p {
namespace {

struct TableEntry {
    std::shared_ptr<AutomationObject> object;
    const void *holder;
};

struct Table {
    QHash<int, TableEntry> byNumber;
    QHash<const AutomationObject *, int> numberOf;
    int last = 1000;
};

Table &table()
{
    static Table t;
    return t;
}

// Decimal integer text within [low, high]; 0 for anything else.
qint64 integerIn(const QByteArray &text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value >= low && value <= high ? value : 0;
}

double numberDot(const QByteArray &text)
{
    long double value = 0;
    return parseFloat(text, '.', &value) && std::isfinite(double(value)) ? double(value) : 0.0;
}

OleValue objectNamed(const QByteArray &text, int type)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == "0")
        return OleValue{type, {}, {}};
    int number = 0;
    std::shared_ptr<AutomationObject> object;
    if (parseArgInt(trimmed, &number))
        object = OleObjectTable::Find(number);
    if (!object)
        throw EOleError(QStringLiteral("%1 names no automation object of this program").arg(fromServer(trimmed)));
    return OleValue::object(std::move(object), type);
}

[[noreturn]] void refuseIn(const QByteArray &typeText)
{
    throw EOleError(QStringLiteral("Not implemented casting in StringToVariant!\r\nVarType = ") + fromServer(typeText));
}

QByteArray userNumber(double value, int precision)
{
    return formatFloatGeneral(value, precision, korvelDecimalSeparator());
}

// Currency is a scaled integer: its digits are exact, so they are written from the integer.
QByteArray currencyText(qint64 scaled)
{
    const bool negative = scaled < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(scaled) : quint64(scaled);
    QByteArray text = QByteArray::number(magnitude / 10000);
    QByteArray fraction = QByteArray::number(magnitude % 10000).rightJustified(4, '0');
    while (fraction.endsWith('0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += korvelDecimalSeparator() + fraction;
    return negative ? '-' + text : text;
}

} // namespace
} // namespace olevalues_p

// ---- Object table ---------------------------------------------------------------------------------

int OleObjectTable::NumberOf(const std::shared_ptr<AutomationObject> &object, const void *holder)
{
    if (!object)
        return 0;
    olevalues_p::Table &t = olevalues_p::table();
    const auto found = t.numberOf.constFind(object.get());
    if (found != t.numberOf.constEnd())
        return *found;
    const int number = ++t.last;
    t.byNumber.insert(number, {object, holder});
    t.numberOf.insert(object.get(), number);
    return number;
}

std::shared_ptr<AutomationObject> OleObjectTable::Find(int number)
{
    const olevalues_p::Table &t = olevalues_p::table();
    const auto found = t.byNumber.constFind(number);
    return found == t.byNumber.constEnd() ? nullptr : found->object;
}

void OleObjectTable::Release(const void *holder)
{
    olevalues_p::Table &t = olevalues_p::table();
    // The objects are let go after the table is consistent again: releasing one may end an
    // object whose destruction comes back here.
    QList<std::shared_ptr<AutomationObject>> released;
    for (auto it = t.byNumber.begin(); it != t.byNumber.end();) {
        if (it->holder == holder) {
            t.numberOf.remove(it->object.get());
            released.append(std::move(it->object));
            it = t.byNumber.erase(it);
        } else {
            ++it;
        }
    }
    released.clear();
}

int OleObjectTable::Count()
{
    return int(olevalues_p::table().byNumber.size());
}

// ---- Value items ----------------------------------------------------------------------------------

OleValue ListTextToVariant(const QByteArray &item)
{
    using namespace olevalues_p;
    const TCacheList list(item);
    const QByteArray text = list.GetPiece(1);
    const QByteArray typeText = list.GetPiece(2);
    int type = varOleStr;
    if (list.Count() >= 2 && !parseArgInt(typeText.trimmed(), &type))
        type = varOleStr;
    switch (type) {
    case varEmpty:
        return OleValue::empty();
    case varNull:
        return OleValue::null();
    case varSmallint:
        return OleValue::integer(varSmallint, integerIn(text, -32768, 32767));
    case varInteger:
        return OleValue::integer(varInteger, integerIn(text, INT_MIN, INT_MAX));
    case varSingle:
        return OleValue::real(varSingle, double(float(numberDot(text))));
    case varDouble:
        return OleValue::real(varDouble, numberDot(text));
    case varCurrency: {
        // The scaled integer of at most 64 bits: beyond it the value is no currency.
        const long double scaled = roundHalfEven((long double)numberDot(text) * 10000.0L);
        if (!(std::fabs(double(scaled)) < 9.2e18))
            throw EOleError(QStringLiteral("Currency value out of range: %1").arg(fromServer(text)));
        return OleValue::integer(varCurrency, qint64(scaled));
    }
    case varDate:
        return OleValue::date(HorologTextToDateTime(fromServer(text)));
    case varOleStr:
        return OleValue::text(fromServer(text));
    case varDispatch:
    case varUnknown:
        return objectNamed(text, type);
    case varError:
        return OleValue::integer(varError, qint64(qint32(quint32(integerIn(text, INT_MIN, UINT_MAX)))));
    case varBoolean:
        return OleValue::boolean(TextToBool(text));
    case varByte:
        return OleValue::integer(varByte, integerIn(text, 0, 255));
    default:
        // 12, 257, 4095, 8192 and 16384 have always been refused; so is every type the
        // conversion has no rule for.
        refuseIn(typeText);
    }
}

QByteArray VariantToListText(const OleValue &value, const void *holder)
{
    using namespace olevalues_p;
    QByteArray text;
    switch (value.Type) {
    case varEmpty:
    case varNull:
        break;
    case varSmallint:
    case varInteger:
    case varError:
    case varByte:
        text = QByteArray::number(value.Scalar.toLongLong());
        break;
    case varSingle:
        text = userNumber(value.Scalar.toDouble(), 7);
        break;
    case varDouble:
        text = userNumber(value.Scalar.toDouble(), 15);
        break;
    case varCurrency:
        text = currencyText(value.Scalar.toLongLong());
        break;
    case varDate:
        text = toServer(DateTimeToHorolog(value.Scalar.toDouble()));
        break;
    case varOleStr:
    case varString:
        text = toServer(value.Scalar.toString());
        break;
    case varDispatch:
        text = QByteArray::number(OleObjectTable::NumberOf(value.Object, holder));
        break;
    case varBoolean:
        text = BoolToText(value.Scalar.toBool());
        break;
    case varVariant:
    case varUnknown:
    case varAny:
    case varTypeMask:
    case varArray:
    case varByRef:
        throw EOleError(QStringLiteral("Not implemented casting in VariantToString!\r\nVarType = %1").arg(value.Type));
    default:
        break;
    }
    return TCacheList::Build({text, value.Type});
}

QList<OleValue> ListToArguments(const QByteArray &list)
{
    const TCacheList items(list);
    const int count = items.Count();
    if (count > MaxOleArguments)
        throw EOleError(QStringLiteral("Too many arguments: %1 (at most %2)").arg(count).arg(MaxOleArguments));
    QList<OleValue> values;
    values.reserve(count);
    for (int i = 1; i <= count; ++i)
        values.append(ListTextToVariant(items.GetPiece(i)));
    return values;
}
