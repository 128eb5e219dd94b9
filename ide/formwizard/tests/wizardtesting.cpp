/*
 * Answers the wizard from a class cache that is filled over one connection. The constructor
 * installs the cache's callbacks, declares the settings and runs ClassRows once, which leaves a
 * stub with name and superclasses for each listed class. Existence checks and DerivedClasses need
 * only those stubs, while member lists rely on the OpenClass callback to load a class. CreateClass
 * adds to the same cache, so later calls find the new class too. treeNode stands apart and looks
 * up nodes in the wizard's tree.
 */
#include "ide/formwizard/tests/wizardtesting.h"

#include "core/errors.h"
#include "core/mconnect.h"
#include "ide/classdialogs/classqueryrows.h"
#include "ide/designer/dfmanalyzer.h"
#include "ide/formwizard/formwizardform.h"

#include <QTreeWidget>

namespace wizardtest {

void DeclareWizardSettings(TVRegistry &settings)
{
    // The wizard's settings as the development environment declares them.
    const struct {
        const char *name, *value;
        TRegEntryType type;
    } entries[] = {{"BooleanFields", "1", etBool},        {"LabelColor", "0", etInteger},
                   {"LabelPlacement", "0", etInteger},    {"FieldsPlacement", "1", etInteger},
                   {"LBCaptions", "Add,Edit,Delete", etString}, {"LBVPosition", "0", etInteger},
                   {"LBHPosition", "1", etInteger},       {"MBCaptions", "OK,Cancel", etString},
                   {"MBPosition", "0", etInteger},        {"ListControl", "1", etInteger}};
    for (const auto &e : entries)
        settings.AddEntry(QLatin1String(e.name), QStringLiteral("FormWizard"), QLatin1String(e.value), e.type);
}

ServerWizardHost::ServerWizardHost(TMConnect &connection) : FConnection(connection)
{
    Cache.ServerVersion = [] { return 5; };
    Cache.ApiVersion = [] { return 50; };
    Cache.OpenClass = [this](const QString &name) {
        // A name the cache doesn't know is passed over without an error. The connection has to be
        // set before loading, and the Loaded line isn't reached when loading throws.
        TCacheClass *cls = Cache.FindClass(name);
        if (!cls)
            return;
        cls->Connection = &FConnection;
        cls->LoadClassFromServer(false);
        cls->Loaded = true;
    };
    DeclareWizardSettings(FSettings);
    // The returned rows are dropped: the call is made for the stubs, without which ClassExists
    // would answer false for the server's classes.
    ClassRows();
}

QList<TWizardClassRow> ServerWizardHost::ClassRows()
{
    const TClassQueryRows rows = RunClassQueryRows(FConnection, QStringLiteral("%ClassDefinition"), QStringLiteral("ClassInfo"));
    QList<TWizardClassRow> list;
    for (const QStringList &row : rows.Rows) {
        list.append({row.value(0), row.value(2) == QLatin1String("1"), row.value(3) == QLatin1String("1")});
        // Only classes not cached yet get a stub, so calling this again keeps those already loaded
        // or created in memory.
        if (!Cache.FindClass(row.value(0))) {
            auto cls = std::make_unique<TCacheClass>();
            cls->SetClassName(row.value(0));
            cls->Super = row.value(1);
            cls->Connection = &FConnection;
            Cache.AddClassToCache(std::move(cls));
        }
    }
    return list;
}

QList<TCacheProperty *> ServerWizardHost::Properties(const QString &className)
{
    return ClassExists(className) ? Cache.ListClassMembers<TCacheProperty>(className, true) : QList<TCacheProperty *>();
}

QList<TCacheQuery *> ServerWizardHost::Queries(const QString &className)
{
    return ClassExists(className) ? Cache.ListClassMembers<TCacheQuery>(className, true) : QList<TCacheQuery *>();
}

QList<TCacheParameter *> ServerWizardHost::Parameters(const QString &className)
{
    return ClassExists(className) ? Cache.ListClassMembers<TCacheParameter>(className, true) : QList<TCacheParameter *>();
}

QStringList ServerWizardHost::DerivedClasses(const QString &className)
{
    // The class and every class whose superclasses lead to it.
    QStringList found{className};
    // One pass can miss a class listed before its superclass, so passes repeat until one adds
    // nothing. If C extends B, B extends A and C is listed first, the first pass from A finds B,
    // the second C, and the third ends the loop. Circular superclasses end too, as a class is
    // added only once.
    bool grew = true;
    while (grew) {
        grew = false;
        for (TCacheClass *cls : Cache.Classes()) {
            if (found.contains(cls->ClassName()))
                continue;
            for (const QString &super : cls->Super.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString full = Cache.FindClass(super.trimmed()) ? Cache.FindClass(super.trimmed())->ClassName() : super;
                // An uncached superclass leaves full untrimmed, so the trimmed name is tried as
                // well: "A, B" splits into "A" and " B".
                if (found.contains(full) || found.contains(super.trimmed())) {
                    found.append(cls->ClassName());
                    grew = true;
                    break;
                }
            }
        }
    }
    return found;
}

TCacheClass *ServerWizardHost::CreateClass(const QString &name, const QString &super)
{
    if (Cache.FindClass(name))
        throw EDravexUserError(QStringLiteral("Class with the same name is already exist!"));
    auto cls = std::make_unique<TCacheClass>();
    cls->SetClassName(name);
    cls->Super = super;
    cls->Connection = &FConnection;
    cls->Loaded = true;
    cls->ExistsOnServer = false;
    EnsureDesignVersionProperty(*cls);
    return Cache.AddClassToCache(std::move(cls));
}

QTreeWidgetItem *treeNode(TFormWizardForm &wizard, const QString &path)
{
    QTreeWidgetItem *node = wizard.RootNode();
    for (const QString &name : path.split(QLatin1Char('.'))) {
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; node && i < node->childCount(); ++i) {
            const QString text = node->child(i)->text(0);
            // Text may follow the name, as in "Home {". Asking for the space and brace keeps
            // "Home" from matching "HomeTown". If several children match, the last one wins.
            if (text == name || text.startsWith(name + QStringLiteral(" {")))
                next = node->child(i);
        }
        node = next;
    }
    return node;
}

} // namespace wizardtest
