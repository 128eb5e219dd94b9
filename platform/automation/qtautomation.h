#pragma once
// The in-process provider: automation objects that are Qt objects. Their public slots and
// invokable methods are the methods, their properties the properties (what QObject itself has is
// not offered). Classes are registered in the program under a program id, or come from plugins
// in the one folder the configuration names; a plugin declares the program ids it makes in its
// metadata ({"ProgIds": ["Counter.Object"]}), so only the plugin that makes the asked-for class
// is loaded.
//
// Member ids follow the class's meta-object (properties first, then methods, numbered from 1),
// so they stay the same for as long as the class does. Overloads share a name and an id; a call
// takes the overload with as many parameters as it passes. Parameter ids are parameter positions
// (from 0).

#include "platform/automation/automation.h"
#include "platform/automation/automationplugin.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QtAutomationObject : public AutomationObject {
public:
    // Takes the object over (it is deleted with the automation object).
    static std::shared_ptr<QtAutomationObject> owning(QObject *object);
    // Stands for an object someone else keeps (a result of a call); calls fail once it is gone.
    static std::shared_ptr<QtAutomationObject> borrowing(QObject *object);
    ~QtAutomationObject() override;

    // The object; null once it is gone.
    QObject *Target() const { return FTarget.data(); }

    QList<int> GetIDsOfNames(const QStringList &names, int locale) override;
    OleValue Invoke(int dispId, int flags, const QList<OleValue> &args, const QList<int> &namedIds, int locale,
                    bool wantResult) override;

private:
    QtAutomationObject(QObject *object, bool owned);
    QObject &target() const;

    QPointer<QObject> FTarget;
    bool FOwned;
};

class QtAutomationProvider : public AutomationProvider {
public:
    using Factory = std::function<QObject *()>;

    QString Name() const override { return QStringLiteral("in-process"); }
    bool Knows(const QString &progId) const override;
    std::shared_ptr<AutomationObject> CreateObject(const QString &progId) override;
    std::shared_ptr<AutomationObject> ActiveObject(const QString &progId) override;

    void RegisterClass(const QString &progId, Factory factory);
    // A running object (not owned) that ActiveObject finds while it lives.
    void RegisterActiveObject(const QString &progId, QObject *object);
    // The one folder plugins are taken from (none: no plugins).
    void SetPluginFolder(const QString &folder);
    const QString &PluginFolder() const { return FPluginFolder; }

private:
    // The plugin file that declares the program id; empty when none does.
    QString pluginFileFor(const QString &progId) const;

    QHash<QString, Factory> FClasses;            // by lower-case program id
    QHash<QString, QPointer<QObject>> FActive;   // by lower-case program id
    QString FPluginFolder;
};
