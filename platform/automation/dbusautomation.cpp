#include "platform/automation/dbusautomation.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QDomDocument>
#include <QDomElement>

namespace dbusautomation_p {
namespace {

const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A value for an argument of a D-Bus basic type.
QVariant toDBus(const OleValue &value, const QString &signature)
{
    if (value.Type == varEmpty || value.Type == varNull || value.isObject() || value.Type == varDispatch
        || value.Type == varUnknown)
        olestatus::raise(olestatus::TypeMismatch);
    if (signature == QLatin1String("v")) {
        // A variant argument carries the value in its own type.
        switch (value.Type) {
        case varSmallint:
            return QVariant::fromValue(QDBusVariant(QVariant::fromValue(short(value.Scalar.toLongLong()))));
        case varByte:
            return QVariant::fromValue(QDBusVariant(QVariant::fromValue(uchar(value.Scalar.toLongLong()))));
        case varBoolean:
            return QVariant::fromValue(QDBusVariant(QVariant(value.Scalar.toBool())));
        case varSingle:
        case varDouble:
        case varDate:
            return QVariant::fromValue(QDBusVariant(QVariant(value.Scalar.toDouble())));
        case varCurrency:
            return QVariant::fromValue(QDBusVariant(QVariant(double(value.Scalar.toLongLong()) / 10000.0)));
        case varOleStr:
        case varString:
            return QVariant::fromValue(QDBusVariant(QVariant(value.Scalar.toString())));
        default:
            return QVariant::fromValue(QDBusVariant(QVariant(int(value.Scalar.toLongLong()))));
        }
    }
    QVariant v = value.Scalar;
    if (value.Type == varCurrency)
        v = QVariant(double(value.Scalar.toLongLong()) / 10000.0);
    int target = QMetaType::UnknownType;
    if (signature == QLatin1String("b")) {
        if (value.Type == varOleStr || value.Type == varString)
            olestatus::raise(olestatus::TypeMismatch);
        return QVariant(v.toDouble() != 0);
    }
    if (signature == QLatin1String("y"))
        target = QMetaType::UChar;
    else if (signature == QLatin1String("n"))
        target = QMetaType::Short;
    else if (signature == QLatin1String("q"))
        target = QMetaType::UShort;
    else if (signature == QLatin1String("i"))
        target = QMetaType::Int;
    else if (signature == QLatin1String("u"))
        target = QMetaType::UInt;
    else if (signature == QLatin1String("x"))
        target = QMetaType::LongLong;
    else if (signature == QLatin1String("t"))
        target = QMetaType::ULongLong;
    else if (signature == QLatin1String("d"))
        target = QMetaType::Double;
    else if (signature == QLatin1String("s"))
        target = QMetaType::QString;
    else if (signature == QLatin1String("o"))
        return QVariant::fromValue(QDBusObjectPath(v.toString()));
    else
        olestatus::raise(olestatus::TypeMismatch);
    if (!v.convert(QMetaType(target)))
        olestatus::raise(olestatus::TypeMismatch);
    return v;
}

// A reply value as an automation value: variants unwrapped, paths and signatures as text.
OleValue fromDBus(QVariant value)
{
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return OleValue::text(qvariant_cast<QDBusObjectPath>(value).path());
    if (value.metaType() == QMetaType::fromType<QDBusSignature>())
        return OleValue::text(qvariant_cast<QDBusSignature>(value).signature());
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        olestatus::raise(olestatus::TypeMismatch); // arrays, structures and maps have no automation form
    return variantToOleValue(value);
}

QDBusMessage callBlocking(const QDBusConnection &connection, const QDBusMessage &message, int timeoutMs)
{
    QDBusMessage reply = connection.call(message, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw EOleException(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
    return reply;
}

QDBusMessage busCall(const QString &method, const QVariantList &args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"), method);
    message.setArguments(args);
    return message;
}

bool nameHasOwner(const QDBusConnection &connection, const QString &service, int timeoutMs)
{
    const QDBusMessage reply = callBlocking(connection, busCall(QStringLiteral("NameHasOwner"), {service}), timeoutMs);
    return !reply.arguments().isEmpty() && reply.arguments().first().toBool();
}

} // namespace
} // namespace dbusautomation_p

// ---- Introspection ------------------------------------------------------------------------------

QList<DBusAutomationObject::Member> parseIntrospection(const QString &xml, const QString &interfaceName)
{
    QDomDocument document;
    if (!document.setContent(xml) || document.documentElement().tagName() != QLatin1String("node"))
        throw EOleError(QStringLiteral("The object's introspection data is not readable"));
    QList<DBusAutomationObject::Member> methods;
    QList<DBusAutomationObject::Member> properties;
    for (QDomElement iface = document.documentElement().firstChildElement(QStringLiteral("interface"));
         !iface.isNull(); iface = iface.nextSiblingElement(QStringLiteral("interface"))) {
        if (iface.attribute(QStringLiteral("name")) != interfaceName)
            continue;
        for (QDomElement e = iface.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            DBusAutomationObject::Member member;
            member.name = e.attribute(QStringLiteral("name"));
            if (member.name.isEmpty())
                continue;
            if (e.tagName() == QLatin1String("method")) {
                for (QDomElement a = e.firstChildElement(QStringLiteral("arg")); !a.isNull();
                     a = a.nextSiblingElement(QStringLiteral("arg"))) {
                    const DBusAutomationObject::Argument arg{a.attribute(QStringLiteral("name")),
                                                             a.attribute(QStringLiteral("type"))};
                    if (a.attribute(QStringLiteral("direction"), QStringLiteral("in")) == QLatin1String("out"))
                        member.out.append(arg);
                    else
                        member.in.append(arg);
                }
                methods.append(member);
            } else if (e.tagName() == QLatin1String("property")) {
                member.isProperty = true;
                member.signature = e.attribute(QStringLiteral("type"));
                const QString access = e.attribute(QStringLiteral("access"));
                member.readable = access.contains(QLatin1String("read"));
                member.writable = access.contains(QLatin1String("write"));
                properties.append(member);
            }
        }
    }
    return methods + properties;
}

// ---- Objects ------------------------------------------------------------------------------------

DBusAutomationObject::DBusAutomationObject(const QDBusConnection &connection, DBusObjectAddress address, int timeoutMs)
    : FConnection(connection), FAddress(std::move(address)), FTimeoutMs(timeoutMs)
{
}

void DBusAutomationObject::introspect()
{
    if (FIntrospected)
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(FAddress.Service, FAddress.Path,
                                                          QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                          QStringLiteral("Introspect"));
    const QDBusMessage reply = dbusautomation_p::callBlocking(FConnection, message, FTimeoutMs);
    const QString xml = reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
    FMembers = parseIntrospection(xml, FAddress.Interface);
    FIdByLowerName.clear();
    for (int i = 0; i < FMembers.size(); ++i) {
        const QString key = FMembers.at(i).name.toLower();
        if (!FIdByLowerName.contains(key))
            FIdByLowerName.insert(key, i + 1);
    }
    FIntrospected = true;
}

const DBusAutomationObject::Member &DBusAutomationObject::member(int dispId)
{
    introspect();
    if (dispId <= 0 || dispId > FMembers.size())
        olestatus::raise(olestatus::MemberNotFound);
    return FMembers.at(dispId - 1);
}

QList<int> DBusAutomationObject::GetIDsOfNames(const QStringList &names, int)
{
    introspect();
    if (names.isEmpty())
        olestatus::raise(olestatus::UnknownName);
    const int id = FIdByLowerName.value(names.first().toLower(), 0);
    if (id <= 0)
        olestatus::raise(olestatus::UnknownName);
    QList<int> ids{id};
    const Member &m = FMembers.at(id - 1);
    QStringList parameters;
    for (const Argument &arg : m.in)
        parameters.append(arg.name);
    for (qsizetype n = 1; n < names.size(); ++n) {
        const int position = parameterPosition(parameters, names.at(n));
        if (position < 0)
            olestatus::raise(olestatus::UnknownName);
        ids.append(position);
    }
    return ids;
}

OleValue DBusAutomationObject::Invoke(int dispId, int flags, const QList<OleValue> &args, const QList<int> &namedIds,
                                      int, bool wantResult)
{
    using namespace dbusautomation_p;
    const Member m = member(dispId);
    if (m.isProperty) {
        if (flags & dispPropertyPut) {
            checkPropertyPutArguments(args, namedIds);
            if (!m.writable)
                olestatus::raise(olestatus::MemberNotFound);
            QDBusMessage message = QDBusMessage::createMethodCall(FAddress.Service, FAddress.Path, PropertiesInterface,
                                                                  QStringLiteral("Set"));
            QVariant value = toDBus(args.first(), m.signature);
            message.setArguments({FAddress.Interface, m.name, QVariant::fromValue(QDBusVariant(value))});
            callBlocking(FConnection, message, FTimeoutMs);
            return OleValue::empty();
        }
        if (!(flags & dispPropertyGet) || !m.readable)
            olestatus::raise(olestatus::MemberNotFound);
        if (!args.isEmpty())
            olestatus::raise(olestatus::BadParamCount);
        QDBusMessage message = QDBusMessage::createMethodCall(FAddress.Service, FAddress.Path, PropertiesInterface,
                                                              QStringLiteral("Get"));
        message.setArguments({FAddress.Interface, m.name});
        const QDBusMessage reply = callBlocking(FConnection, message, FTimeoutMs);
        if (!wantResult || reply.arguments().isEmpty())
            return OleValue::empty();
        return fromDBus(reply.arguments().first());
    }

    if (!(flags & dispMethod) || (flags & dispPropertyPut))
        olestatus::raise(olestatus::MemberNotFound);
    const int count = int(m.in.size());
    const QList<int> argumentOf = parameterArguments(count, args.size(), namedIds);
    QVariantList values(count);
    for (int p = 0; p < count; ++p)
        values[p] = toDBus(args.at(argumentOf[p]), m.in.at(p).signature);
    QDBusMessage message = QDBusMessage::createMethodCall(FAddress.Service, FAddress.Path, FAddress.Interface, m.name);
    message.setArguments(values);
    const QDBusMessage reply = callBlocking(FConnection, message, FTimeoutMs);
    if (!wantResult || reply.arguments().isEmpty())
        return OleValue::empty();
    return fromDBus(reply.arguments().first());
}

// ---- Provider -----------------------------------------------------------------------------------

DBusAutomationProvider::DBusAutomationProvider(const QDBusConnection &connection, int timeoutMs)
    : FConnection(connection), FTimeoutMs(timeoutMs)
{
}

bool DBusAutomationProvider::Knows(const QString &progId) const
{
    return FObjects.contains(progId.toLower());
}

void DBusAutomationProvider::AddObject(const QString &progId, const DBusObjectAddress &address)
{
    FObjects.insert(progId.toLower(), address);
}

std::shared_ptr<AutomationObject> DBusAutomationProvider::CreateObject(const QString &progId)
{
    using namespace dbusautomation_p;
    const auto found = FObjects.constFind(progId.toLower());
    if (found == FObjects.constEnd())
        olestatus::raise(olestatus::ClassString);
    if (!FConnection.isConnected())
        throw EOleSysError(QStringLiteral("The D-Bus bus is not available: %1").arg(FConnection.lastError().message()),
                           olestatus::ServerFailed);
    try {
        if (!nameHasOwner(FConnection, found->Service, FTimeoutMs))
            callBlocking(FConnection, busCall(QStringLiteral("StartServiceByName"), {found->Service, 0u}), FTimeoutMs);
    } catch (const EOleException &e) {
        throw EOleSysError(e.message(), olestatus::ServerFailed);
    }
    return std::make_shared<DBusAutomationObject>(FConnection, *found, FTimeoutMs);
}

std::shared_ptr<AutomationObject> DBusAutomationProvider::ActiveObject(const QString &progId)
{
    const auto found = FObjects.constFind(progId.toLower());
    if (found == FObjects.constEnd() || !FConnection.isConnected())
        return nullptr;
    if (!dbusautomation_p::nameHasOwner(FConnection, found->Service, FTimeoutMs))
        return nullptr;
    return std::make_shared<DBusAutomationObject>(FConnection, *found, FTimeoutMs);
}
