/*
 * Answers the wizard's host interface from tables held in the object, so wizard tests need no
 * server. Definitions live in the stores, while the hashes map a class name to pointers into them;
 * the lookups give out those pointers, which therefore last no longer than the host. Calls that
 * would create a class or show something do nothing here.
 */
#pragma once
// A wizard host over classes kept in memory: a person with an embedded address, lists and a
// reference, the data types, and one hidden class.

#include "ide/formwizard/wizardhost.h"

#include "core/vregistry.h"

#include <QHash>
#include <QSet>

#include <deque>

namespace wizardtest {

class MemoryWizardHost : public IFormWizardHost {
public:
    MemoryWizardHost();

    QList<TWizardClassRow> ClassRows() override { return Rows; }
    bool ClassExists(const QString &name) override;
    // An unknown class gives an empty list, and asking does not add it to the hash.
    QList<TCacheProperty *> Properties(const QString &className) override { return FProperties.value(className); }
    QList<TCacheQuery *> Queries(const QString &className) override { return FQueries.value(className); }
    QList<TCacheParameter *> Parameters(const QString &className) override { return FParameters.value(className); }
    QStringList DerivedClasses(const QString &className) override;
    TVRegistry &Settings() override { return FSettings; }
    int ServerVersion() override { return 5; }
    // No class is ever made, so tests on this host look at the wizard's own results instead.
    TCacheClass *CreateClass(const QString &, const QString &) override { return nullptr; }
    void ShowWarnings(const QStringList &) override {}
    void FormClassCreated(TCacheClass &) override {}

    TCacheProperty &AddProperty(const QString &cls, const QString &name, const QString &type, quint8 collection = ckNone);
    TCacheQuery &AddQuery(const QString &cls, const QString &name, const QStringList &parameters);
    TCacheParameter &AddParameter(const QString &cls, const QString &name, const QString &value);

    // Public, so that a test can change which classes exist.
    QList<TWizardClassRow> Rows;
    QStringList Persistent; // classes derived from %Persistent

private:
    // Deques, because growing at the end leaves existing elements where they are. A vector could
    // move them and break the pointers in the hashes.
    std::deque<TCacheProperty> FPropertyStore;
    std::deque<TCacheQuery> FQueryStore;
    std::deque<TCacheParameter> FParameterStore;
    QHash<QString, QList<TCacheProperty *>> FProperties;
    QHash<QString, QList<TCacheQuery *>> FQueries;
    QHash<QString, QList<TCacheParameter *>> FParameters;
    TVRegistry FSettings;
};

} // namespace wizardtest
