#pragma once
// What the form wizard's tests share: captions measured at six pixels a character and thirteen
// high, and a wizard host that reads the test server's classes.

#include "ide/formwizard/wizardhost.h"
#include "ide/formwizard/wizardlayout.h"

#include "core/vregistry.h"
#include "ide/classeditor/classcache.h"

#include <memory>
#include <vector>

class TMConnect;
class QTreeWidgetItem;
class TFormWizardForm;

namespace wizardtest {

class FixedMetrics : public IWizardMetrics {
public:
    int TextWidth(const QString &text) const override { return 6 * int(text.size()); }
    int TextHeight() const override { return 13; }
};

// The classes of the connected server: the class list from its class query, members read by
// opening each class when first asked; created classes stay in memory.
class ServerWizardHost : public IFormWizardHost {
public:
    explicit ServerWizardHost(TMConnect &connection);

    QList<TWizardClassRow> ClassRows() override;
    bool ClassExists(const QString &name) override { return Cache.FindClass(name) != nullptr; }
    QList<TCacheProperty *> Properties(const QString &className) override;
    QList<TCacheQuery *> Queries(const QString &className) override;
    QList<TCacheParameter *> Parameters(const QString &className) override;
    QStringList DerivedClasses(const QString &className) override;
    TVRegistry &Settings() override { return FSettings; }
    int ServerVersion() override { return 5; }
    TCacheClass *CreateClass(const QString &name, const QString &super) override;
    void ShowWarnings(const QStringList &lines) override { Warnings = lines; }
    void FormClassCreated(TCacheClass &cls) override { Created.append(cls.ClassName()); }

    TClassCache Cache;
    QStringList Warnings;
    QStringList Created;

private:
    TMConnect &FConnection;
    TVRegistry FSettings;
};

// The wizard's settings as the development environment declares them, with their defaults.
void DeclareWizardSettings(TVRegistry &settings);

// The tree node of the property path ("Home.Street") below the wizard's root; null when none.
QTreeWidgetItem *treeNode(TFormWizardForm &wizard, const QString &path);

} // namespace wizardtest
