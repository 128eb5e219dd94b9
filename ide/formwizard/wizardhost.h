#pragma once
// What the form wizard and the lookup options dialog need of the development environment: the
// server's class list, the members a class sees (own and inherited), the persistent classes,
// the settings, and creating the new form class. TWorkspaceWizardHost answers from the class
// workspace and the workbench; tests give a host of their own.

#include "core/memberrecords.h"

#include <QList>
#include <QString>
#include <QStringList>

class IWorkbench;
class TCacheClass;
class TClassWorkspace;
class TVRegistry;

// One row of the server's class list as the wizard reads it.
struct TWizardClassRow {
    QString Name;
    bool Hidden = false;
    bool DataType = false;
};

class IFormWizardHost {
public:
    virtual ~IFormWizardHost() = default;
    // The rows of the class query "ClassInfo" of "%ClassDefinition".
    virtual QList<TWizardClassRow> ClassRows() = 0;
    // Whether the class cache knows a class of that name.
    virtual bool ClassExists(const QString &name) = 0;
    // The members of one kind the class sees, own and inherited, a later definition of a name
    // replacing the earlier. Unknown classes give none.
    virtual QList<TCacheProperty *> Properties(const QString &className) = 0;
    virtual QList<TCacheQuery *> Queries(const QString &className) = 0;
    virtual QList<TCacheParameter *> Parameters(const QString &className) = 0;
    // The class and every class derived from it, directly or not.
    virtual QStringList DerivedClasses(const QString &className) = 0;
    virtual TVRegistry &Settings() = 0;
    virtual int ServerVersion() = 0;
    // Creates the new class in the explorer (raises EDravexUserError "Class with the same name
    // is already exist!" when a class of the name is known by now).
    virtual TCacheClass *CreateClass(const QString &name, const QString &super) = 0;
    // The generator's warnings replace the Import pane's lines.
    virtual void ShowWarnings(const QStringList &lines) = 0;
    // The class is complete: its node shows its members, it is the current class and selected.
    virtual void FormClassCreated(TCacheClass &cls) = 0;
};

class TWorkspaceWizardHost : public IFormWizardHost {
public:
    TWorkspaceWizardHost(TClassWorkspace &workspace, IWorkbench &workbench);

    QList<TWizardClassRow> ClassRows() override;
    bool ClassExists(const QString &name) override;
    QList<TCacheProperty *> Properties(const QString &className) override;
    QList<TCacheQuery *> Queries(const QString &className) override;
    QList<TCacheParameter *> Parameters(const QString &className) override;
    QStringList DerivedClasses(const QString &className) override;
    TVRegistry &Settings() override;
    int ServerVersion() override;
    TCacheClass *CreateClass(const QString &name, const QString &super) override;
    void ShowWarnings(const QStringList &lines) override;
    void FormClassCreated(TCacheClass &cls) override;

private:
    template <typename T>
    QList<T *> members(const QString &className);
    TClassWorkspace &FWorkspace;
    IWorkbench &FWorkbench;
};
