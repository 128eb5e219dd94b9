#pragma once
// The D-Bus provider: an automation object is one object of a service on a bus (its service name,
// object path and interface come from the configuration, keyed by program id). Creating an object
// starts the service through bus activation when it does not run yet; the running object is found
// only when the service's name is already owned.
//
// Members come from the object's introspection data: methods with their argument names and
// types, properties with their types. Ids number the interface's methods and then its properties
// from 1, in the order the introspection lists them; parameter ids are input argument positions
// (from 0). Properties are read and written through org.freedesktop.DBus.Properties.
//
// Calls block (without running an event loop) until the service answers or the call time-out has
// passed.

#include "platform/automation/automation.h"

#include <QDBusConnection>
#include <QHash>
#include <QString>

#include <memory>

struct DBusObjectAddress {
    QString Service;
    QString Path;
    QString Interface;
};

class DBusAutomationObject : public AutomationObject {
public:
    DBusAutomationObject(const QDBusConnection &connection, DBusObjectAddress address, int timeoutMs);

    const DBusObjectAddress &Address() const { return FAddress; }

    QList<int> GetIDsOfNames(const QStringList &names, int locale) override;
    OleValue Invoke(int dispId, int flags, const QList<OleValue> &args, const QList<int> &namedIds, int locale,
                    bool wantResult) override;

    struct Argument {
        QString name;
        QString signature;
    };
    struct Member {
        QString name;
        bool isProperty = false;
        QString signature;      // the property's type
        bool readable = false;  // properties
        bool writable = false;
        QList<Argument> in;     // methods
        QList<Argument> out;
    };

private:
    void introspect();
    const Member &member(int dispId);

    QDBusConnection FConnection;
    DBusObjectAddress FAddress;
    int FTimeoutMs;
    bool FIntrospected = false;
    QList<Member> FMembers;               // id = position + 1
    QHash<QString, int> FIdByLowerName;
};

class DBusAutomationProvider : public AutomationProvider {
public:
    explicit DBusAutomationProvider(const QDBusConnection &connection, int timeoutMs = 25000);

    QString Name() const override { return QStringLiteral("D-Bus"); }
    bool Knows(const QString &progId) const override;
    std::shared_ptr<AutomationObject> CreateObject(const QString &progId) override;
    std::shared_ptr<AutomationObject> ActiveObject(const QString &progId) override;

    // The program id stands for that object from now on.
    void AddObject(const QString &progId, const DBusObjectAddress &address);

private:
    QDBusConnection FConnection;
    int FTimeoutMs;
    QHash<QString, DBusObjectAddress> FObjects; // by lower-case program id
};

// The introspection data's members of one interface, in document order. Raises EOleError for data
// that is not introspection XML.
QList<DBusAutomationObject::Member> parseIntrospection(const QString &xml, const QString &interfaceName);
