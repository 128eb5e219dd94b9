/*
 * Builds a small set of class definitions by hand and answers the wizard's questions from it, with
 * no server behind it. The constructor lists the class rows, then adds members class by class
 * through the same Add methods that tests can call. An Add method puts the definition in a store
 * that owns it and files its address under the class name, so the reference a caller gets is the
 * very object the lookups hand out later. Class rows and member tables are separate: adding
 * members to a class makes no row for it, and ClassExists looks at the rows alone.
 */
#include "ide/formwizard/tests/memoryhost.h"
#include "ide/formwizard/tests/wizardtesting.h"

namespace wizardtest {

MemoryWizardHost::MemoryWizardHost()
{
    // The settings are declared on this host's own registry, so options saved by one test do not
    // reach another host.
    DeclareWizardSettings(FSettings);
    // The first flag hides a class from the wizard's list, the second marks a data type.
    // User.Empty has a row but no properties.
    Rows = {{QStringLiteral("%String"), false, true},      {QStringLiteral("%Integer"), false, true},
            {QStringLiteral("User.Person"), false, false}, {QStringLiteral("User.Address"), false, false},
            {QStringLiteral("User.Empty"), false, false},  {QStringLiteral("User.Secret"), true, false}};
    // The reference stays good while more properties are added, because the store is a deque.
    TCacheProperty &name = AddProperty(QStringLiteral("User.Person"), QStringLiteral("Name"), QStringLiteral("%String"));
    name.Parameters = {QStringLiteral("MAXLEN=50"), QStringLiteral("CAPTION=Full name")};
    // The next two are there to be left out of the property tree: one for its % name, one for
    // being a stream.
    AddProperty(QStringLiteral("User.Person"), QStringLiteral("%Hidden"), QStringLiteral("%String"));
    AddProperty(QStringLiteral("User.Person"), QStringLiteral("Photo"), QStringLiteral("%GlobalBinaryStream"), ckBinaryStream);
    AddProperty(QStringLiteral("User.Person"), QStringLiteral("Home"), QStringLiteral("User.Address"));
    AddProperty(QStringLiteral("User.Person"), QStringLiteral("Phones"), QStringLiteral("%String"), ckList);
    AddProperty(QStringLiteral("User.Person"), QStringLiteral("Visits"), QStringLiteral("User.Address"), ckArray);
    AddProperty(QStringLiteral("User.Address"), QStringLiteral("Street"), QStringLiteral("%String"));
    AddProperty(QStringLiteral("User.Address"), QStringLiteral("City"), QStringLiteral("%String"));
    // A list inside an embedded object, which the tree leaves out when Home is expanded.
    AddProperty(QStringLiteral("User.Address"), QStringLiteral("Lines"), QStringLiteral("%String"), ckList);
}

bool MemoryWizardHost::ClassExists(const QString &name)
{
    // The match is exact and case-sensitive, and it finds hidden classes too.
    for (const TWizardClassRow &row : Rows) {
        if (row.Name == name)
            return true;
    }
    return false;
}

// A name ending in Persistent yields itself followed by the Persistent list. Another name yields
// just itself, whether or not it has a row.
QStringList MemoryWizardHost::DerivedClasses(const QString &className)
{
    return className.endsWith(QLatin1String("Persistent")) ? QStringList{className} + Persistent : QStringList{className};
}

TCacheProperty &MemoryWizardHost::AddProperty(const QString &cls, const QString &name, const QString &type, quint8 collection)
{
    FPropertyStore.push_back(TCacheProperty::New(name, cls));
    TCacheProperty &p = FPropertyStore.back();
    p.Type = type;
    p.Collection = collection;
    // The first property of a class creates its list. Order of adding is the order the wizard
    // sees, and a repeated name makes a second entry.
    FProperties[cls].append(&p);
    return p;
}

TCacheQuery &MemoryWizardHost::AddQuery(const QString &cls, const QString &name, const QStringList &parameters)
{
    FQueryStore.emplace_back();
    TCacheQuery &q = FQueryStore.back();
    q.Name = name;
    q.ClassName = cls;
    q.Parameters = parameters;
    FQueries[cls].append(&q);
    return q;
}

TCacheParameter &MemoryWizardHost::AddParameter(const QString &cls, const QString &name, const QString &value)
{
    FParameterStore.push_back(TCacheParameter::New(name, cls));
    TCacheParameter &p = FParameterStore.back();
    // The given value becomes the parameter's default.
    p.Default = value;
    FParameters[cls].append(&p);
    return p;
}

} // namespace wizardtest
