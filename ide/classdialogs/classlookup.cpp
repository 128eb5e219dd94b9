#include "ide/classdialogs/classlookup.h"

#include "ide/classmodel/cacheclass.h"

namespace classlookup_p {
namespace {

template <typename T>
T *findOwnOrInherited(const TMemberList<T> &own, const QList<T *> &inherited, const QString &name)
{
    if (T *member = own.FindByName(name))
        return member;
    for (T *member : inherited) {
        if (member->Name == name)
            return member;
    }
    return nullptr;
}

} // namespace
} // namespace classlookup_p

TCacheIndex *FindIndex(IClassLookup &lookup, TCacheClass &cls, const QString &name)
{
    return classlookup_p::findOwnOrInherited(cls.Indices, lookup.ListClassIndices(cls.ClassName(), false), name);
}

TForeignKey *FindForeignKey(IClassLookup &lookup, TCacheClass &cls, const QString &name)
{
    return classlookup_p::findOwnOrInherited(cls.ForeignKeys, lookup.ListClassForeignKeys(cls.ClassName(), false),
                                             name);
}
