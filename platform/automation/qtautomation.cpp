#include "platform/automation/qtautomation.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QPluginLoader>

#include <array>
#include <exception>

namespace qtautomation_p {
namespace {

// The members of one class, in the order that gives their ids.
struct Member {
    QString name;
    int property = -1;     // meta-property index, or -1 for a method
    QList<int> methods;    // meta-method indexes of the overloads
};

struct MemberTable {
    QList<Member> members;             // id = position + 1
    QHash<QString, int> idByLowerName;
};

const MemberTable &membersOf(const QMetaObject *meta)
{
    static QHash<const QMetaObject *, MemberTable> cache;
    auto found = cache.constFind(meta);
    if (found != cache.constEnd())
        return *found;
    MemberTable table;
    // What every QObject has (objectName, deleteLater ...) is not the object's to offer.
    const QMetaObject &base = QObject::staticMetaObject;
    for (int i = base.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        const QString name = QString::fromLatin1(p.name());
        if (table.idByLowerName.contains(name.toLower()))
            continue;
        table.members.append(Member{name, i, {}});
        table.idByLowerName.insert(name.toLower(), int(table.members.size()));
    }
    for (int i = base.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.access() != QMetaMethod::Public
            || (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot))
            continue;
        const QString name = QString::fromLatin1(m.name());
        const int id = table.idByLowerName.value(name.toLower(), 0);
        if (id > 0) {
            Member &member = table.members[id - 1];
            if (member.property < 0)
                member.methods.append(i);
            continue;
        }
        table.members.append(Member{name, -1, {i}});
        table.idByLowerName.insert(name.toLower(), int(table.members.size()));
    }
    return *cache.insert(meta, std::move(table));
}

// The value converted to the parameter's or property's type.
QVariant convertedTo(const OleValue &value, QMetaType type)
{
    if (type.id() == QMetaType::QVariant)
        return QVariant::fromValue(oleValueToVariant(value));
    if (type.flags() & QMetaType::PointerToQObject) {
        QObject *object = nullptr;
        if (value.isObject()) {
            auto *qt = dynamic_cast<QtAutomationObject *>(value.Object.get());
            object = qt ? qt->Target() : nullptr;
            if (!object || !type.metaObject() || !type.metaObject()->cast(object))
                olestatus::raise(olestatus::TypeMismatch);
        } else if (value.Type != varEmpty && value.Type != varNull) {
            olestatus::raise(olestatus::TypeMismatch);
        }
        return QVariant(type, &object);
    }
    QVariant v = oleValueToVariant(value);
    if (!v.isValid())
        return QVariant(type);
    // A Boolean from text would take any non-empty text as true; only the automation Boolean
    // and numbers convert.
    if (type.id() == QMetaType::Bool && v.metaType().id() == QMetaType::QString)
        olestatus::raise(olestatus::TypeMismatch);
    if (!v.convert(type))
        olestatus::raise(olestatus::TypeMismatch);
    return v;
}

// Runs a method with the values in parameter order.
QVariant callMethod(QObject &target, const QMetaMethod &method, QList<QVariant> &values)
{
    std::array<QGenericArgument, 10> arguments{};
    for (int i = 0; i < values.size(); ++i)
        arguments[size_t(i)] = QGenericArgument(method.parameterMetaType(i).name(), values[i].constData());
    QVariant result;
    QGenericReturnArgument returned;
    const QMetaType returnType = method.returnMetaType();
    if (returnType.isValid() && returnType.id() != QMetaType::Void) {
        result = QVariant(returnType);
        returned = QGenericReturnArgument(returnType.name(), result.data());
    }
    bool ok = false;
    try {
        ok = method.invoke(&target, Qt::DirectConnection, returned, arguments[0], arguments[1], arguments[2],
                           arguments[3], arguments[4], arguments[5], arguments[6], arguments[7], arguments[8],
                           arguments[9]);
    } catch (const KorvelError &e) {
        throw EOleException(e.message());
    } catch (const std::exception &e) {
        throw EOleException(QString::fromLocal8Bit(e.what()));
    }
    if (!ok)
        olestatus::raise(olestatus::TypeMismatch);
    return result;
}

} // namespace
} // namespace qtautomation_p

// ---- Objects ------------------------------------------------------------------------------------

std::shared_ptr<QtAutomationObject> QtAutomationObject::owning(QObject *object)
{
    return std::shared_ptr<QtAutomationObject>(new QtAutomationObject(object, true));
}

std::shared_ptr<QtAutomationObject> QtAutomationObject::borrowing(QObject *object)
{
    return std::shared_ptr<QtAutomationObject>(new QtAutomationObject(object, false));
}

QtAutomationObject::QtAutomationObject(QObject *object, bool owned) : FTarget(object), FOwned(owned) {}

QtAutomationObject::~QtAutomationObject()
{
    if (FOwned)
        delete FTarget.data();
}

QObject &QtAutomationObject::target() const
{
    QObject *object = FTarget.data();
    if (!object)
        throw EOleException(QStringLiteral("The automation object no longer exists"));
    return *object;
}

QList<int> QtAutomationObject::GetIDsOfNames(const QStringList &names, int)
{
    using namespace qtautomation_p;
    const MemberTable &table = membersOf(target().metaObject());
    if (names.isEmpty())
        olestatus::raise(olestatus::UnknownName);
    const int id = table.idByLowerName.value(names.first().toLower(), 0);
    if (id <= 0)
        olestatus::raise(olestatus::UnknownName);
    QList<int> ids{id};
    const Member &member = table.members.at(id - 1);
    const QMetaObject *meta = target().metaObject();
    for (qsizetype n = 1; n < names.size(); ++n) {
        // The first overload that has a parameter of that name gives its position.
        int position = -1;
        for (int index : member.methods) {
            QStringList parameters;
            for (const QByteArray &p : meta->method(index).parameterNames())
                parameters.append(QString::fromLatin1(p));
            position = parameterPosition(parameters, names.at(n));
            if (position >= 0)
                break;
        }
        if (position < 0)
            olestatus::raise(olestatus::UnknownName);
        ids.append(position);
    }
    return ids;
}

OleValue QtAutomationObject::Invoke(int dispId, int flags, const QList<OleValue> &args, const QList<int> &namedIds,
                                    int, bool wantResult)
{
    using namespace qtautomation_p;
    QObject &object = target();
    const QMetaObject *meta = object.metaObject();
    const MemberTable &table = membersOf(meta);
    if (dispId <= 0 || dispId > table.members.size())
        olestatus::raise(olestatus::MemberNotFound);
    const Member &member = table.members.at(dispId - 1);

    if (member.property >= 0) {
        const QMetaProperty property = meta->property(member.property);
        if (flags & dispPropertyPut) {
            checkPropertyPutArguments(args, namedIds);
            if (!property.isWritable())
                olestatus::raise(olestatus::MemberNotFound);
            if (!property.write(&object, convertedTo(args.first(), property.metaType())))
                olestatus::raise(olestatus::TypeMismatch);
            return OleValue::empty();
        }
        if (!(flags & dispPropertyGet))
            olestatus::raise(olestatus::MemberNotFound);
        if (!args.isEmpty())
            olestatus::raise(olestatus::BadParamCount);
        return wantResult ? variantToOleValue(property.read(&object)) : OleValue::empty();
    }

    if (!(flags & dispMethod) || (flags & dispPropertyPut))
        olestatus::raise(olestatus::MemberNotFound);
    const int count = int(args.size());
    QMetaMethod method;
    for (int index : member.methods) {
        if (meta->method(index).parameterCount() == count) {
            method = meta->method(index);
            break;
        }
    }
    if (!method.isValid() || count > 10)
        olestatus::raise(olestatus::BadParamCount);
    const QList<int> argumentOf = parameterArguments(count, args.size(), namedIds);
    QList<QVariant> values(count);
    for (int p = 0; p < count; ++p)
        values[p] = convertedTo(args.at(argumentOf[p]), method.parameterMetaType(p));
    const QVariant result = callMethod(object, method, values);
    return wantResult ? variantToOleValue(result) : OleValue::empty();
}

// ---- Provider -----------------------------------------------------------------------------------

bool QtAutomationProvider::Knows(const QString &progId) const
{
    const QString key = progId.toLower();
    return FClasses.contains(key) || FActive.contains(key) || !pluginFileFor(progId).isEmpty();
}

std::shared_ptr<AutomationObject> QtAutomationProvider::CreateObject(const QString &progId)
{
    const Factory factory = FClasses.value(progId.toLower());
    if (factory) {
        QObject *object = factory();
        if (!object)
            olestatus::raise(olestatus::ServerFailed);
        return QtAutomationObject::owning(object);
    }
    const QString file = pluginFileFor(progId);
    if (file.isEmpty())
        olestatus::raise(olestatus::ClassString);
    // The loader stays loaded: objects of the plugin may live as long as the program.
    QPluginLoader loader(file);
    auto *plugin = qobject_cast<KorvelAutomationPlugin *>(loader.instance());
    if (!plugin)
        throw EOleSysError(QStringLiteral("The automation plugin %1 could not be loaded: %2")
                               .arg(QFileInfo(file).fileName(), loader.errorString()),
                           olestatus::ServerFailed);
    QObject *object = plugin->CreateAutomationObject(progId);
    if (!object)
        olestatus::raise(olestatus::ServerFailed);
    return QtAutomationObject::owning(object);
}

std::shared_ptr<AutomationObject> QtAutomationProvider::ActiveObject(const QString &progId)
{
    QObject *object = FActive.value(progId.toLower()).data();
    return object ? QtAutomationObject::borrowing(object) : nullptr;
}

void QtAutomationProvider::RegisterClass(const QString &progId, Factory factory)
{
    FClasses.insert(progId.toLower(), std::move(factory));
}

void QtAutomationProvider::RegisterActiveObject(const QString &progId, QObject *object)
{
    FActive.insert(progId.toLower(), QPointer<QObject>(object));
}

void QtAutomationProvider::SetPluginFolder(const QString &folder)
{
    FPluginFolder = folder;
}

QString QtAutomationProvider::pluginFileFor(const QString &progId) const
{
    if (FPluginFolder.isEmpty())
        return QString();
    const QDir folder(FPluginFolder);
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &file : files) {
        if (!QLibrary::isLibrary(file.fileName()))
            continue;
        // Reading the metadata does not run the plugin's code.
        const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData();
        if (meta.value(QLatin1String("IID")).toString() != QLatin1String(KorvelAutomationPlugin_iid))
            continue;
        const QJsonArray ids = meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("ProgIds")).toArray();
        for (const QJsonValue &id : ids) {
            if (id.toString().compare(progId, Qt::CaseInsensitive) == 0)
                return file.absoluteFilePath();
        }
    }
    return QString();
}
