// What automation reads from outside. The first input byte picks the check, the rest is the text:
//  - a configuration file configures only D-Bus objects whose names D-Bus would accept;
//  - introspection data gives named members or is refused as unreadable;
//  - a value item from the server becomes a value of a type the conversion knows, or is refused;
//    an argument list never holds more than 64 values, and every value goes back out as an item.
// Any other exception, or a broken promise, aborts.
#include "fuzz/fuzzcheck.h"
#include "platform/automation/automationconfig.h"
#include "platform/automation/dbusautomation.h"
#include "runtime/devices/olevalues.h"

#include "core/cachelist.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace {

void checkConfiguration(const QByteArray &text)
{
    const AutomationConfiguration config = AutomationConfiguration::fromText(text);
    for (const AutomationConfiguration::DBusEntry &entry : config.DBusObjects) {
        require(!entry.ProgId.isEmpty());
        require(isValidDBusServiceName(entry.Address.Service));
        require(isValidDBusObjectPath(entry.Address.Path));
        require(isValidDBusInterfaceName(entry.Address.Interface));
    }
}

void checkIntrospection(const QByteArray &text)
{
    try {
        for (const DBusAutomationObject::Member &m : parseIntrospection(QString::fromUtf8(text), QStringLiteral("a.b")))
            require(!m.name.isEmpty() && (m.isProperty || (!m.readable && !m.writable)));
    } catch (const EOleError &) {
    }
}

void checkValue(const OleValue &v)
{
    static const int known[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 17};
    bool isKnown = false;
    for (int type : known)
        isKnown = isKnown || v.Type == type;
    require(isKnown);
    // Nothing the server sends names an object the table does not hold.
    require(v.Object == nullptr);
    if (v.Type == varUnknown)
        return; // an (empty) unknown reference has no outgoing form
    try {
        const TCacheList out(VariantToListText(v, nullptr));
        require(out.Count() == 2 && out.GetPieceInt(2) == v.Type);
    } catch (const EConvertError &) {
        require(v.Type == varDate); // a date beyond any calendar
    }
}

void checkItems(const QByteArray &bytes)
{
    try {
        checkValue(ListTextToVariant(bytes));
    } catch (const EOleError &) {
    }
    try {
        const QList<OleValue> args = ListToArguments(bytes);
        require(args.size() <= MaxOleArguments);
        for (const OleValue &v : args)
            checkValue(v);
    } catch (const EOleError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        checkConfiguration(bytes);
        break;
    case 1:
        checkIntrospection(bytes);
        break;
    default:
        checkItems(bytes);
        break;
    }
    return 0;
}
