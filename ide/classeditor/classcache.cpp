#include "ide/classeditor/classcache.h"

#include "core/classnames.h"

namespace classcache_p {
namespace {

// A flag column: an integer, non-zero set; text that is no number counts as 0.
bool flagOf(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value != 0;
}

} // namespace
} // namespace classcache_p

// ---- TClassNameList ----------------------------------------------------------------------------------

void TClassNameList::append(const QString &name)
{
    FNames.append(name);
    ++FSet[name];
}

void TClassNameList::removeOne(const QString &name)
{
    if (!FNames.removeOne(name))
        return;
    auto it = FSet.find(name);
    if (it != FSet.end() && --it.value() <= 0)
        FSet.erase(it);
}

void TClassNameList::clear()
{
    FNames.clear();
    FSet.clear();
}

// ---- TClassCache -------------------------------------------------------------------------------------

QString PackageOfClassName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.left(dot);
}

TClassCache::TClassCache()
{
    ServerVersion = [] { return 5; };
    ApiVersion = [] { return 50; };
}

TClassCache::~TClassCache() = default;

QString TClassCache::Converted(const QString &name) const
{
    return ClassNameForServer(name, ServerVersion ? ServerVersion() : 5);
}

QList<TCacheClass *> TClassCache::Classes() const
{
    QList<TCacheClass *> all;
    all.reserve(qsizetype(FClasses.size()));
    for (const auto &cls : FClasses)
        all.append(cls.get());
    return all;
}

TCacheClass *TClassCache::FindClass(const QString &name) const
{
    QString converted = Converted(name);
    if (converted == QLatin1String("%Library.CacheString"))
        converted = Converted(QStringLiteral("%String"));
    const auto it = FIndex.constFind(converted);
    if (it == FIndex.cend())
        return nullptr;
    const int position = it.value();
    return position >= 0 && position < Count() ? FClasses[size_t(position)].get() : nullptr;
}

TCacheClass *TClassCache::AddClassToCache(std::unique_ptr<TCacheClass> cls)
{
    TCacheClass *added = cls.get();
    FIndex.insert(added->ClassName(), Count());
    FClasses.push_back(std::move(cls));
    return added;
}

void TClassCache::ClearClassCache()
{
    FIndex.clear();
    FClasses.clear();
}

void TClassCache::RenameClassInCache(TCacheClass &cls, const QString &newName)
{
    const auto it = FIndex.find(cls.ClassName());
    int position = -1;
    if (it != FIndex.end()) {
        position = it.value();
        FIndex.erase(it);
    } else {
        for (size_t i = 0; i < FClasses.size(); ++i) {
            if (FClasses[i].get() == &cls)
                position = int(i);
        }
    }
    cls.SetClassName(newName);
    if (position >= 0)
        FIndex.insert(newName, position);
}

void TClassCache::ReindexClassCache(const QString &name)
{
    const auto it = FIndex.constFind(name);
    if (it == FIndex.cend())
        return;
    const int removed = it.value();
    for (int i = removed + 1; i < Count(); ++i) {
        const auto entry = FIndex.find(FClasses[size_t(i)]->ClassName());
        if (entry != FIndex.end() && entry.value() == i)
            entry.value() = i - 1;
    }
}

std::unique_ptr<TCacheClass> TClassCache::RemoveClass(const QString &name)
{
    const auto it = FIndex.constFind(name);
    if (it == FIndex.cend())
        return nullptr;
    const int position = it.value();
    ReindexClassCache(name);
    FIndex.remove(name);
    std::unique_ptr<TCacheClass> cls = std::move(FClasses[size_t(position)]);
    FClasses.erase(FClasses.begin() + position);
    return cls;
}

QStringList TClassCache::ClassNames() const
{
    QStringList names;
    names.reserve(qsizetype(FClasses.size()));
    for (const auto &cls : FClasses)
        names.append(cls->ClassName());
    return names;
}

QString TClassCache::ClassNamesText() const
{
    return ClassNames().join(QStringLiteral("\r\n"));
}

// ---- Loading the class list -----------------------------------------------------------------------

void TClassCache::classFromRow(const TClassListRow &row, bool typeColumn)
{
    auto cls = std::make_unique<TCacheClass>();
    if (PrepareClass)
        PrepareClass(*cls);
    cls->ExistsOnServer = true;
    cls->Loaded = false;
    cls->SetClassName(row.Name);
    // Read the way the server writes the old name, so that a rename is told from a new class.
    cls->OldName = row.Name;
    cls->Hidden = row.Hidden.trimmed() == QLatin1String("1");
    cls->Super = row.Super;
    cls->System = classcache_p::flagOf(row.System);
    if (typeColumn) {
        cls->Datatype = row.TypeColumn == QLatin1String("datatype");
        cls->Persistent = row.TypeColumn == QLatin1String("persistent");
        cls->Serial = row.TypeColumn == QLatin1String("serial");
    } else {
        cls->Datatype = classcache_p::flagOf(row.TypeColumn);
        cls->Persistent = classcache_p::flagOf(row.Persistent);
        cls->Serial = classcache_p::flagOf(row.Serial);
    }
    TCacheClass *added = AddClassToCache(std::move(cls));

    // The families' first pass, in the server's order.
    const QString &name = row.Name;
    if (name == Converted(QStringLiteral("%Query")) || QueryClassNames.contains(row.Super))
        QueryClassNames.append(name);
    if (name == Converted(QStringLiteral("%TMPersistent")) || ComponentClassNames.contains(Converted(row.Super)))
        ComponentClassNames.append(name);
    if (Converted(name) == Converted(QStringLiteral("%Storage")) || StorageClassNames.contains(row.Super))
        StorageClassNames.append(name);
    if (Converted(name) == Converted(QStringLiteral("%SerialState")) || SerialStateClassNames.contains(row.Super))
        SerialStateClassNames.append(name);
    if (name == Converted(QStringLiteral("%TMFormClass"))) {
        added->IsForm = true;
    } else {
        for (const QString &piece : row.Super.split(QLatin1Char(','))) {
            if (FormClassNames.contains(Converted(piece))) {
                FormClassNames.append(name);
                added->IsForm = true;
            }
        }
    }
}

void TClassCache::LoadRows(const QList<TClassListRow> &rows, bool typeColumn)
{
    QueryClassNames.clear();
    StorageClassNames.clear();
    SerialStateClassNames.clear();
    ClearClassCache();
    FormClassNames.append(Converted(QStringLiteral("%TMFormClass")));

    for (const TClassListRow &row : rows) {
        if (HideHiddenClasses && row.Hidden == QLatin1String("1"))
            continue;
        classFromRow(row, typeColumn);
    }

    // A family holds every class derived from it, whatever order the rows came in: passes over
    // all rows (hidden ones too) until one adds nothing. Each pass adds at least one level of a
    // derivation chain, so the passes end.
    TClassNameList *families[] = {&QueryClassNames, &ComponentClassNames, &StorageClassNames, &SerialStateClassNames,
                                  &FormClassNames};
    QList<QString> convertedSupers;
    convertedSupers.reserve(rows.size());
    for (const TClassListRow &row : rows)
        convertedSupers.append(Converted(row.Super));
    for (bool added = true; added;) {
        added = false;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString &super = convertedSupers.at(i);
            const QString &name = rows.at(i).Name;
            for (TClassNameList *family : families) {
                if (family->contains(super) && !family->contains(name)) {
                    family->append(name);
                    added = true;
                }
            }
        }
    }
    StorageClassNames.removeOne(Converted(QStringLiteral("%Storage")));
    SerialStateClassNames.removeOne(Converted(QStringLiteral("%SerialState")));
}

// ---- Superclasses and members ------------------------------------------------------------------------

QString TClassCache::ResolveSuperName(const QString &className, const QString &superName) const
{
    if (FindClass(superName) || !ApiVersion || ApiVersion() < 40 || superName.contains(QLatin1Char('.'))
        || !className.contains(QLatin1Char('.')))
        return superName;
    const QString candidate = QStringLiteral("%1.%2").arg(PackageOfClassName(className), superName);
    return FindClass(candidate) ? candidate : superName;
}

namespace classcache_p {
namespace {

template <typename T>
T *firstNamed(const QList<T *> &list, const QString &name)
{
    for (T *member : list) {
        if (member->Name == name)
            return member;
    }
    return nullptr;
}

} // namespace
} // namespace classcache_p

TCacheProperty *TClassCache::FindProperty(TCacheClass &cls, const QString &name)
{
    if (TCacheProperty *own = cls.FindProperty(name))
        return own;
    return classcache_p::firstNamed(ListClassMembers<TCacheProperty>(cls.ClassName(), false), name);
}

TCacheMethod *TClassCache::FindMethod(TCacheClass &cls, const QString &name)
{
    if (TCacheMethod *own = cls.FindMethod(name))
        return own;
    return classcache_p::firstNamed(ListClassMembers<TCacheMethod>(cls.ClassName(), false), name);
}

TCacheParameter *TClassCache::FindParameter(TCacheClass &cls, const QString &name)
{
    if (TCacheParameter *own = cls.FindParameter(name))
        return own;
    return classcache_p::firstNamed(ListClassMembers<TCacheParameter>(cls.ClassName(), false), name);
}

TCacheQuery *TClassCache::FindQuery(TCacheClass &cls, const QString &name)
{
    if (TCacheQuery *own = cls.FindQuery(name))
        return own;
    return classcache_p::firstNamed(ListClassMembers<TCacheQuery>(cls.ClassName(), false), name);
}

TCacheIndex *TClassCache::FindIndex(TCacheClass &cls, const QString &name)
{
    if (TCacheIndex *own = cls.GetIndex(name))
        return own;
    return classcache_p::firstNamed(ListClassMembers<TCacheIndex>(cls.ClassName(), false), name);
}

TCacheTrigger *TClassCache::FindTrigger(TCacheClass &cls, const QString &name)
{
    if (TCacheTrigger *own = cls.GetTrigger(name))
        return own;
    return classcache_p::firstNamed(ListClassMembers<TCacheTrigger>(cls.ClassName(), false), name);
}

TForeignKey *TClassCache::FindForeignKey(TCacheClass &cls, const QString &name)
{
    if (TForeignKey *own = cls.GetForeignKey(name))
        return own;
    return classcache_p::firstNamed(ListClassMembers<TForeignKey>(cls.ClassName(), false), name);
}
