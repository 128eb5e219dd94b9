#include "runtime/objects/classinfo.h"

#include "runtime/objects/handles.h"
#include "runtime/objects/mcomponent.h"
#include "runtime/objects/ventilexception.h"

#include "core/delphifloat.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace {

// The lower-case form of a name, for the look-ups keyed by it. Names are ASCII nearly always and
// short: those are lowered into a buffer of the key's own, which the key only points at, so a
// look-up allocates nothing; any other name is lowered in full.
class LowerCaseKey {
public:
    explicit LowerCaseKey(QStringView name)
    {
        if (name.size() > qsizetype(sizeof FBuffer / sizeof FBuffer[0])) {
            FKey = name.toString().toLower();
            return;
        }
        for (qsizetype i = 0; i < name.size(); ++i) {
            const char16_t c = name[i].unicode();
            if (c >= 0x80) {
                FKey = name.toString().toLower();
                return;
            }
            FBuffer[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        }
        FKey = QString::fromRawData(reinterpret_cast<const QChar *>(FBuffer), name.size());
    }
    LowerCaseKey(const LowerCaseKey &) = delete;
    LowerCaseKey &operator=(const LowerCaseKey &) = delete;

    const QString &key() const { return FKey; }

private:
    char16_t FBuffer[64];
    QString FKey;
};

} // namespace

QString propertyKindName(TMPropertyKind kind)
{
    switch (kind) {
    case TMPropertyKind::Integer: return QStringLiteral("Integer");
    case TMPropertyKind::Int64: return QStringLiteral("Int64");
    case TMPropertyKind::Char: return QStringLiteral("Char");
    case TMPropertyKind::Boolean: return QStringLiteral("Boolean");
    case TMPropertyKind::Enumeration: return QStringLiteral("Enumeration");
    case TMPropertyKind::Set: return QStringLiteral("Set");
    case TMPropertyKind::Float: return QStringLiteral("Float");
    case TMPropertyKind::String: return QStringLiteral("String");
    case TMPropertyKind::ObjectHandle: return QStringLiteral("ObjectHandle");
    case TMPropertyKind::ObjectOref: return QStringLiteral("ObjectOref");
    case TMPropertyKind::Event: return QStringLiteral("Event");
    }
    return QString();
}

// ---- TMPropertyInfo -----------------------------------------------------------------------------

TMPropertyInfo::TMPropertyInfo(QString name, TMPropertyKind kind, const TMEnumInfo *members, Reader reader,
                               Writer writer)
    : FName(std::move(name)), FKind(kind), FMembers(members), FReader(std::move(reader)), FWriter(std::move(writer))
{
}

void TMPropertyInfo::raiseInvalidType() const
{
    throw EVentilException(QStringLiteral("Property %1 has invalid type").arg(FName));
}

TMPropertyValue TMPropertyInfo::Read(TMComponent &wrapper) const
{
    if (IsEvent())
        raiseInvalidType();
    return FReader ? FReader(wrapper) : TMPropertyValue();
}

void TMPropertyInfo::Write(TMComponent &wrapper, const TMPropertyValue &value) const
{
    if (IsEvent())
        raiseInvalidType();
    if (FWriter)
        FWriter(wrapper, value);
}

QByteArray TMPropertyInfo::GetText(TMComponent &wrapper) const
{
    const TMPropertyValue v = Read(wrapper);
    switch (FKind) {
    case TMPropertyKind::Integer:
    case TMPropertyKind::Int64:
        return QByteArray::number(v.integer);
    case TMPropertyKind::Char:
        return toServer(QString(QChar(char16_t(v.integer))));
    case TMPropertyKind::Boolean:
    case TMPropertyKind::Enumeration:
        return FMembers->NameOf(int(v.integer));
    case TMPropertyKind::Set: {
        const QByteArray names = SetToNameList(*FMembers, quint32(v.integer));
        // The server cannot tell an empty text from no answer here, so the empty set reads as
        // the one undefined element.
        return names.isEmpty() ? TCacheList::EncodeEmpty() : names;
    }
    case TMPropertyKind::Float:
        return floatToBytesDot(v.number);
    case TMPropertyKind::String:
    case TMPropertyKind::ObjectOref:
        return v.text;
    case TMPropertyKind::ObjectHandle:
        return QByteArray::number(v.object ? v.object->Handle() : 0);
    case TMPropertyKind::Event:
        break;
    }
    raiseInvalidType();
}

void TMPropertyInfo::SetText(TMComponent &wrapper, const QByteArray &text) const
{
    if (IsEvent())
        raiseInvalidType();
    if (!FWriter)
        return;
    TMPropertyValue v;
    switch (FKind) {
    case TMPropertyKind::Integer:
        v.integer = ArgToInt(text);
        break;
    case TMPropertyKind::Int64: {
        bool ok = false;
        v.integer = text.toLongLong(&ok, 10);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(fromServer(text)));
        break;
    }
    case TMPropertyKind::Char:
        if (text.isEmpty())
            return;
        v.integer = static_cast<unsigned char>(text.at(0));
        break;
    case TMPropertyKind::Boolean:
    case TMPropertyKind::Enumeration: {
        const int member = FMembers->IndexOf(text, Qt::CaseInsensitive);
        if (member < 0)
            throw EVentilException(QStringLiteral("Invalid enumeration value"));
        v.integer = member;
        break;
    }
    case TMPropertyKind::Set:
        v.integer = SetFromNameList(*FMembers, text);
        break;
    case TMPropertyKind::Float: {
        long double number = 0;
        const long double limit = std::numeric_limits<double>::max();
        if (!parseFloat(text, '.', &number) || number > limit || number < -limit)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(fromServer(text)));
        v.number = double(number);
        break;
    }
    case TMPropertyKind::String:
        v.text = text;
        break;
    case TMPropertyKind::ObjectHandle:
    case TMPropertyKind::ObjectOref:
        v.object = HandleRegistry::find(ArgToInt(text));
        break;
    case TMPropertyKind::Event:
        raiseInvalidType();
    }
    FWriter(wrapper, v);
}

namespace wrapperdetail {
void raiseWrongWrapper(const QString &property, const TMComponent &given)
{
    throw EVentilException(QStringLiteral("Property %1 cannot hold a %2").arg(property, given.ClassName()));
}
} // namespace wrapperdetail

// ---- TMArgs -------------------------------------------------------------------------------------

TMComponent *TMArgs::Wrapper(int i) const
{
    return HandleRegistry::find(Int(i));
}

// ---- TMClassInfo --------------------------------------------------------------------------------

TMClassInfo::TMClassInfo(QString name, const TMClassInfo *parent) : FName(std::move(name)), FParent(parent) {}

bool TMClassInfo::InheritsFrom(const TMClassInfo &other) const
{
    for (const TMClassInfo *c = this; c; c = c->FParent) {
        if (c == &other)
            return true;
    }
    return false;
}

TMComponent *TMClassInfo::Create(QObject *owner) const
{
    if (!FFactory)
        throw EVentilException(QStringLiteral("Class %1 cannot be created").arg(FName));
    TMComponent *wrapper = FFactory(owner);
    // A class that forgot its own declaration would pass for its base class and get the base's
    // tables; refuse it rather than let the server drive it through the wrong rows.
    if (&wrapper->classInfo() != this) {
        delete wrapper;
        throw EVentilException(QStringLiteral("Class %1 does not declare itself").arg(FName));
    }
    try {
        wrapper->AfterConstruction();
    } catch (...) {
        delete wrapper;
        throw;
    }
    return wrapper;
}

void TMClassInfo::addProperty(TMPropertyInfo property)
{
    const QString key = property.Name().toLower();
    const auto existing = FPropertyIndex.constFind(key);
    if (existing != FPropertyIndex.constEnd()) {
        FProperties[*existing] = std::move(property);
        return;
    }
    FPropertyIndex.insert(key, int(FProperties.size()));
    FProperties.append(std::move(property));
}

void TMClassInfo::addEvent(TMEventInfo event)
{
    for (TMEventInfo &own : FEvents) {
        if (own.Name == event.Name) {
            own = std::move(event);
            return;
        }
    }
    FEvents.append(std::move(event));
}

void TMClassInfo::addMethod(TMMethodInfo method)
{
    for (TMMethodInfo &own : FMethods) {
        if (own.Name == method.Name) {
            own = std::move(method);
            return;
        }
    }
    FMethods.append(std::move(method));
}

const TMPropertyInfo *TMClassInfo::FindProperty(QStringView name) const
{
    LowerCaseKey lower(name);
    const QString &key = lower.key();
    for (const TMClassInfo *c = this; c; c = c->FParent) {
        const auto it = c->FPropertyIndex.constFind(key);
        if (it != c->FPropertyIndex.constEnd())
            return &c->FProperties.at(*it);
    }
    return nullptr;
}

const TMEventInfo *TMClassInfo::FindEvent(QStringView name) const
{
    for (const TMClassInfo *c = this; c; c = c->FParent) {
        for (const TMEventInfo &event : c->FEvents) {
            if (event.Name == name)
                return &event;
        }
    }
    return nullptr;
}

const TMMethodInfo *TMClassInfo::FindOwnMethod(QStringView name) const
{
    for (const TMMethodInfo &method : FMethods) {
        if (method.Name == name)
            return &method;
    }
    return nullptr;
}

const TMMethodInfo *TMClassInfo::FindMethod(QStringView name) const
{
    for (const TMClassInfo *c = this; c; c = c->FParent) {
        if (const TMMethodInfo *method = c->FindOwnMethod(name))
            return method;
    }
    return nullptr;
}

QList<const TMPropertyInfo *> TMClassInfo::AllProperties() const
{
    QList<const TMPropertyInfo *> all;
    QSet<QString> seen;
    for (const TMClassInfo *c = this; c; c = c->FParent) {
        for (const TMPropertyInfo &property : c->FProperties) {
            const QString key = property.Name().toLower();
            if (!seen.contains(key)) {
                seen.insert(key);
                all.append(&property);
            }
        }
    }
    return all;
}

QList<const TMEventInfo *> TMClassInfo::AllEvents() const
{
    QList<const TMEventInfo *> all;
    QSet<QString> seen;
    for (const TMClassInfo *c = this; c; c = c->FParent) {
        for (const TMEventInfo &event : c->FEvents) {
            if (!seen.contains(event.Name)) {
                seen.insert(event.Name);
                all.append(&event);
            }
        }
    }
    return all;
}

QList<const TMMethodInfo *> TMClassInfo::AllMethods() const
{
    QList<const TMMethodInfo *> all;
    QSet<QString> seen;
    for (const TMClassInfo *c = this; c; c = c->FParent) {
        for (const TMMethodInfo &method : c->FMethods) {
            if (!seen.contains(method.Name)) {
                seen.insert(method.Name);
                all.append(&method);
            }
        }
    }
    return all;
}

// ---- Class registry -----------------------------------------------------------------------------

namespace {

QHash<QString, const TMClassInfo *> &classRegistry()
{
    static QHash<QString, const TMClassInfo *> registry;
    return registry;
}

} // namespace

void RegisterClass(const TMClassInfo &info)
{
    for (const TMClassInfo *c = &info; c; c = c->Parent()) {
        const QString key = c->Name().toLower();
        const TMClassInfo *known = classRegistry().value(key, nullptr);
        if (known == c)
            continue;
        if (known)
            throw EVentilException(QStringLiteral("A class named %1 is already registered").arg(c->Name()));
        classRegistry().insert(key, c);
    }
}

const TMClassInfo *GetClass(QStringView name)
{
    LowerCaseKey lower(name);
    return classRegistry().value(lower.key(), nullptr);
}

const TMClassInfo &FindClass(QStringView name)
{
    if (const TMClassInfo *info = GetClass(name))
        return *info;
    throw EVentilException(QStringLiteral("Class %1 not found").arg(name));
}

QList<const TMClassInfo *> RegisteredClasses()
{
    QList<const TMClassInfo *> all = classRegistry().values();
    std::sort(all.begin(), all.end(),
              [](const TMClassInfo *a, const TMClassInfo *b) { return a->Name() < b->Name(); });
    return all;
}
