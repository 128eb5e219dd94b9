/*
 * Answers the questions of code insight from a hash that a test may change at any time, since
 * nothing is cached. Member lookups walk from a class up through Super and let the nearest class
 * win. They do not depend on OpenClass(): a class whose opening fails still gives its members, so
 * the caller has to respect the failure. AddSampleClasses() fills in the data the tests share.
 */
#pragma once
// Class metadata in memory for the code-insight tests: classes with a superclass chain and
// members, a class that cannot be opened, and a count of the classes opened.

#include "ide/codeeditor/classinsight.h"

#include <QHash>
#include <QSet>

class FakeClassProvider : public TClassMemberProvider {
public:
    // Filled by position in AddSampleClasses(), so the order of the fields matters.
    struct TClass {
        QString Super;
        QList<TInsightMember> Members;
        QString OpenError; // not empty: opening fails with it
    };
    QHash<QString, TClass> Classes;
    // Names that appear in ClassList() only: KnowsClass() denies them and opening them fails.
    QStringList ExtraClassNames;
    // Counts attempts, so failed and repeated openings are included.
    int Opens = 0;

    // The first flag of the member record tells methods from properties; a property has no
    // argument spec.
    static TInsightMember Property(const QString &name, const QString &type)
    {
        return TInsightMember{name, false, type, QString(), false};
    }
    static TInsightMember Method(const QString &name, const QString &returns, const QString &spec, bool classMethod = false)
    {
        return TInsightMember{name, true, returns, spec, classMethod};
    }

    // True also for a class that is set to fail on opening.
    bool KnowsClass(const QString &className) override { return Classes.contains(className); }
    // Fails for an unknown class and for one with an OpenError. The error pointer may be null, and
    // its text is left untouched on success.
    bool OpenClass(const QString &className, QString *error) override
    {
        ++Opens;
        const auto it = Classes.constFind(className);
        if (it == Classes.constEnd() || !it->OpenError.isEmpty()) {
            if (error)
                *error = it == Classes.constEnd() ? QStringLiteral("Class '%1' not found").arg(className) : it->OpenError;
            return false;
        }
        return true;
    }
    // Properties and methods are looked up separately, so one class may hold both under the same
    // name.
    std::optional<TInsightMember> FindProperty(const QString &className, const QString &name) override
    {
        return find(className, name, false);
    }
    std::optional<TInsightMember> FindMethod(const QString &className, const QString &name) override
    {
        return find(className, name, true);
    }
    // An unknown class gives an empty list, not an error.
    QList<TInsightMember> OwnMembers(const QString &className) override { return Classes.value(className).Members; }
    // Lists the members of the superclasses, nearest first, without those hidden by a class
    // further down. Hiding goes by name alone: a property hides an inherited method of the same
    // name, although FindMethod() would still find it. For Sample.Person the result is %New,
    // %OpenId, %Save.
    QList<TInsightMember> InheritedMembers(const QString &className) override
    {
        QList<TInsightMember> list;
        QSet<QString> names;
        for (const TInsightMember &m : Classes.value(className).Members)
            names.insert(m.Name);
        // Starts with the class itself, so a superclass chain that leads back to it ends instead
        // of looping forever.
        QSet<QString> seen{className};
        for (QString super = Classes.value(className).Super; !super.isEmpty() && !seen.contains(super);
             super = Classes.value(super).Super) {
            seen.insert(super);
            for (const TInsightMember &m : Classes.value(super).Members) {
                if (!names.contains(m.Name)) {
                    names.insert(m.Name);
                    list.append(m);
                }
            }
        }
        return list;
    }
    QStringList ClassList() override
    {
        // The keys of a hash come in no fixed order; sorting makes the list repeatable. The extra
        // names follow unsorted.
        QStringList names = Classes.keys();
        names.sort();
        return names + ExtraClassNames;
    }

private:
    // Returns the first member of the wanted kind on the way up; names must match in case. An
    // unknown class has an empty Super and so ends the walk.
    std::optional<TInsightMember> find(const QString &className, const QString &name, bool method)
    {
        QSet<QString> seen;
        for (QString cls = className; !cls.isEmpty() && !seen.contains(cls); cls = Classes.value(cls).Super) {
            seen.insert(cls);
            for (const TInsightMember &m : Classes.value(cls).Members)
                if (m.IsMethod == method && m.Name == name)
                    return m;
        }
        return std::nullopt;
    }
};

// Sample classes: a persistent Sample.Person with an address, a list with Open and Next, and
// %SYSTEM.Process with one class method.
inline void AddSampleClasses(FakeClassProvider &p)
{
    using F = FakeClassProvider;
    // Root of the sample hierarchy. %New and %OpenId are class methods, while %Save needs an
    // object.
    p.Classes[QStringLiteral("%Persistent")] = {QString(),
                                                {F::Method(QStringLiteral("%New"), QStringLiteral("%ObjectHandle"), QStringLiteral("initvalue"), true),
                                                 F::Method(QStringLiteral("%OpenId"), QStringLiteral("%ObjectHandle"), QStringLiteral("id:%String"), true),
                                                 F::Method(QStringLiteral("%Save"), QStringLiteral("%Status"), QString())},
                                                {}};
    // Home leads on to Sample.Address for chained completion. Print returns nothing and has a
    // default for its second argument.
    p.Classes[QStringLiteral("Sample.Person")] = {QStringLiteral("%Persistent"),
                                                  {F::Property(QStringLiteral("Name"), QStringLiteral("%String")),
                                                   F::Property(QStringLiteral("Home"), QStringLiteral("Sample.Address")),
                                                   F::Method(QStringLiteral("NameGet"), QStringLiteral("%String"), QString()),
                                                   F::Method(QStringLiteral("NameSet"), QStringLiteral("%Status"), QStringLiteral("val")),
                                                   F::Method(QStringLiteral("Age"), QStringLiteral("%Integer"), QStringLiteral("asOf:%Date")),
                                                   F::Method(QStringLiteral("Print"), QString(), QStringLiteral("device:%String,copies:%Integer=1"))},
                                                  {}};
    p.Classes[QStringLiteral("Sample.Address")] = {QString(),
                                                   {F::Property(QStringLiteral("City"), QStringLiteral("%String")),
                                                    F::Property(QStringLiteral("Street"), QStringLiteral("%String"))},
                                                   {}};
    // Next exists twice on purpose of lookup: as a property it is an Item, as a method it returns
    // a List, so the type of an expression depends on how Next is used.
    p.Classes[QStringLiteral("List")] = {QString(),
                                         {F::Method(QStringLiteral("Open"), QStringLiteral("List"), QString(), true),
                                          F::Property(QStringLiteral("Next"), QStringLiteral("Item")),
                                          F::Method(QStringLiteral("Next"), QStringLiteral("List"), QString())},
                                         {}};
    p.Classes[QStringLiteral("Item")] = {QString(), {F::Property(QStringLiteral("Value"), QStringLiteral("%String"))}, {}};
    // Only JobNumber is a class method; State and Kill belong to an object.
    p.Classes[QStringLiteral("%SYSTEM.Process")] = {QString(),
                                                    {F::Property(QStringLiteral("State"), QStringLiteral("%String")),
                                                     F::Method(QStringLiteral("JobNumber"), QStringLiteral("%Integer"), QString(), true),
                                                     F::Method(QStringLiteral("Kill"), QString(), QString())},
                                                    {}};
}
