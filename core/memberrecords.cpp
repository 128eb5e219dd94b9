#include "core/memberrecords.h"

// ---- Kinds ------------------------------------------------------------------------------------

QString OptionalFlagText(TOptionalFlag flag)
{
    switch (flag) {
    case TOptionalFlag::Off: return QStringLiteral("0");
    case TOptionalFlag::On: return QStringLiteral("1");
    case TOptionalFlag::Unset: break;
    }
    return QString();
}

TOptionalFlag OptionalFlagFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return TOptionalFlag::Unset;
    bool ok = false;
    const qlonglong n = trimmed.toLongLong(&ok);
    return OptionalFlag(ok && n != 0);
}

const QStringList &CollectionNames()
{
    static const QStringList names{QStringLiteral("array"), QStringLiteral("binarystream"),
                                   QStringLiteral("characterstream"), QStringLiteral("list"),
                                   QString()};
    return names;
}

int CollectionKindOf(const QString &collection)
{
    const QStringList &names = CollectionNames();
    for (int i = 0; i < names.size(); ++i) {
        if (collection == names.at(i))
            return i;
    }
    return -1;
}

QString CollectionName(quint8 kind)
{
    const QStringList &names = CollectionNames();
    return kind < names.size() ? names.at(kind) : QString();
}

quint8 TypeKindOf(const QString &typeName)
{
    struct Entry {
        QLatin1String name;
        quint8 kind;
    };
    // Searched in this order; the first equal name wins.
    static const Entry table[] = {
        {QLatin1String(""), tkNone},
        {QLatin1String("%Integer"), tkInteger},
        {QLatin1String("%Boolean"), tkBoolean},
        {QLatin1String("%String"), tkString},
        {QLatin1String("%Date"), tkDate},
        {QLatin1String("%Time"), tkTime},
        {QLatin1String("%CacheString"), tkString},
    };
    for (const Entry &e : table) {
        if (typeName == e.name)
            return e.kind;
    }
    return tkOther;
}

// ---- New members ------------------------------------------------------------------------------

namespace {

// A new member is a default record with its name and owner filled in; the defaults themselves
// live in the record's declaration. Members created without an owner get the null text, which
// is what their declaration holds anyway.
template <typename Record>
Record newMember(const QString &name, const QString &className = QString())
{
    Record r;
    r.Name = name;
    r.ClassName = className;
    return r;
}

} // namespace

TCacheUDLTextDefinition TCacheUDLTextDefinition::New(const QString &name)
{
    return newMember<TCacheUDLTextDefinition>(name);
}

TCacheProperty TCacheProperty::New(const QString &name, const QString &className)
{
    return newMember<TCacheProperty>(name, className);
}

void TCacheProperty::SetType(const QString &typeName)
{
    Type = typeName;
    TypeKind = TypeKindOf(typeName);
}

bool TCacheProperty::SetCollection(const QString &collection)
{
    const int kind = CollectionKindOf(collection);
    if (kind < 0)
        return false;
    Collection = quint8(kind);
    return true;
}

TCacheMethod TCacheMethod::New(const QString &name, const QString &className)
{
    return newMember<TCacheMethod>(name, className);
}

void TCacheMethod::SetReturnType(const QString &typeName)
{
    ReturnType = typeName;
    HasReturnType = !typeName.isEmpty();
    ReturnTypeKind = TypeKindOf(typeName);
}

TCacheQuery TCacheQuery::New(const QString &name, const QString &className)
{
    return newMember<TCacheQuery>(name, className);
}

TCacheParameter TCacheParameter::New(const QString &name, const QString &className)
{
    return newMember<TCacheParameter>(name, className);
}

TCacheIndex TCacheIndex::New(const QString &name, const QString &className)
{
    return newMember<TCacheIndex>(name, className);
}

TForeignKey TForeignKey::New(const QString &name, const QString &className)
{
    return newMember<TForeignKey>(name, className);
}

TCacheTrigger TCacheTrigger::New(const QString &name, const QString &className)
{
    return newMember<TCacheTrigger>(name, className);
}

TCacheProjection TCacheProjection::New(const QString &name)
{
    return newMember<TCacheProjection>(name);
}

// ---- Copies -----------------------------------------------------------------------------------

namespace {

// Whole-record assignment copies every field, so a field added to a record later is copied
// without anyone having to remember this function; only the owner is put back.
template <typename Record>
void copyKeepingOwner(const Record &source, Record &target)
{
    if (&source == &target)
        return;
    QString owner = target.ClassName;
    target = source;
    target.ClassName = std::move(owner);
}

} // namespace

void CopyPropertyRecord(const TCacheProperty &source, TCacheProperty &target)
{
    copyKeepingOwner(source, target);
}

void CopyMethodRecord(const TCacheMethod &source, TCacheMethod &target)
{
    copyKeepingOwner(source, target);
}

void CopyQueryRecord(const TCacheQuery &source, TCacheQuery &target)
{
    copyKeepingOwner(source, target);
}

void CopyParameterRecord(const TCacheParameter &source, TCacheParameter &target)
{
    copyKeepingOwner(source, target);
}

void CopyUDLTextDefinition(const TCacheUDLTextDefinition &source, TCacheUDLTextDefinition &target)
{
    target = source;
}
