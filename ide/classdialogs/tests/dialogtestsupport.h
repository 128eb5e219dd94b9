#pragma once
// The class dialogs' tests: a small class cache in memory behind IClassLookup, with the
// inheritance rule of the class editor's cache (superclasses first, a redefined member replacing
// the inherited one in place, a superclass met again adding nothing).

#include "ide/classdialogs/classlookup.h"
#include "ide/classmodel/cacheclass.h"

#include <QSet>

#include <memory>
#include <vector>

namespace dialogtest {

inline QString S(const char *text)
{
    return QString::fromLatin1(text);
}

class TestClassLookup : public IClassLookup {
public:
    int Version = 50;

    TCacheClass *addClass(const QString &name, const QString &super = QString())
    {
        auto cls = std::make_unique<TCacheClass>();
        cls->SetClassName(name);
        cls->Super = super;
        cls->Loaded = true;
        FClasses.push_back(std::move(cls));
        return FClasses.back().get();
    }
    TCacheProperty *addProperty(TCacheClass *cls, const char *name, const char *type, quint8 collection = ckNone)
    {
        TCacheProperty *property = cls->AddProperty(S(name));
        property->SetType(S(type));
        property->Collection = collection;
        return property;
    }

    TCacheClass *FindClass(const QString &className) override
    {
        const QString name = className == S("%CacheString") ? S("%String") : className;
        for (const auto &cls : FClasses) {
            if (cls->ClassName() == name)
                return cls.get();
        }
        return nullptr;
    }
    QList<TCacheProperty *> ListClassProperties(const QString &name, bool own) override
    {
        return members<TCacheProperty>(name, own, [](TCacheClass &c) -> auto & { return c.Properties; });
    }
    QList<TCacheQuery *> ListClassQueries(const QString &name, bool own) override
    {
        return members<TCacheQuery>(name, own, [](TCacheClass &c) -> auto & { return c.Queries; });
    }
    QList<TCacheParameter *> ListClassParameters(const QString &name, bool own) override
    {
        return members<TCacheParameter>(name, own, [](TCacheClass &c) -> auto & { return c.Parameters; });
    }
    QList<TCacheIndex *> ListClassIndices(const QString &name, bool own) override
    {
        return members<TCacheIndex>(name, own, [](TCacheClass &c) -> auto & { return c.Indices; });
    }
    QList<TForeignKey *> ListClassForeignKeys(const QString &name, bool own) override
    {
        return members<TForeignKey>(name, own, [](TCacheClass &c) -> auto & { return c.ForeignKeys; });
    }
    QStringList ClassNames() override
    {
        QStringList names;
        for (const auto &cls : FClasses)
            names << cls->ClassName();
        return names;
    }
    int ServerVersionNumber() override { return Version; }

private:
    template <typename T, typename ListOf>
    QList<T *> members(const QString &className, bool includeOwn, ListOf listOf)
    {
        QList<T *> list;
        QSet<QString> seen;
        collect<T>(className, includeOwn, listOf, list, seen);
        return list;
    }
    template <typename T, typename ListOf>
    void collect(const QString &className, bool includeOwn, ListOf listOf, QList<T *> &list, QSet<QString> &seen)
    {
        TCacheClass *cls = FindClass(className);
        if (!cls || seen.contains(cls->ClassName()))
            return;
        seen.insert(cls->ClassName());
        for (const QString &super : cls->Super.split(QLatin1Char(','), Qt::SkipEmptyParts))
            collect<T>(super.trimmed(), true, listOf, list, seen);
        if (!includeOwn)
            return;
        for (T &member : listOf(*cls)) {
            auto same = std::find_if(list.begin(), list.end(), [&](T *m) { return m->Name == member.Name; });
            if (same != list.end())
                *same = &member;
            else
                list.append(&member);
        }
    }

    std::vector<std::unique_ptr<TCacheClass>> FClasses;
};

} // namespace dialogtest
