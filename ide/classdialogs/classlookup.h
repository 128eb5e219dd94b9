#pragma once
// What the member dialogs need of the class editor's class cache: finding a cached class, the
// members a class sees with its superclasses', the names of every cached class and the server's
// version. The class workspace implements it over its cache; the dialogs never reach the main
// window.

#include "core/memberrecords.h"

#include <QList>
#include <QString>
#include <QStringList>

class TCacheClass;

class IClassLookup {
public:
    virtual ~IClassLookup() = default;

    // The cached class of that name, or none. "%CacheString" is looked up as "%String".
    virtual TCacheClass *FindClass(const QString &className) = 0;

    // The members of one kind that a class sees: every superclass's (deepest ancestors first),
    // then with includeOwn its own, a member replacing an ancestor's member of the same name at
    // that member's place. The class (and its superclasses) are loaded when they are not yet.
    virtual QList<TCacheProperty *> ListClassProperties(const QString &className, bool includeOwn) = 0;
    virtual QList<TCacheQuery *> ListClassQueries(const QString &className, bool includeOwn) = 0;
    virtual QList<TCacheParameter *> ListClassParameters(const QString &className, bool includeOwn) = 0;
    virtual QList<TCacheIndex *> ListClassIndices(const QString &className, bool includeOwn) = 0;
    virtual QList<TForeignKey *> ListClassForeignKeys(const QString &className, bool includeOwn) = 0;

    // Every cached class, one name per entry, in cache order.
    virtual QStringList ClassNames() = 0;

    // The server's version as major*10+minor (42 for 4.2): features of the newer dictionary are
    // shown from 42 on. The major version alone names classes for the server.
    virtual int ServerVersionNumber() = 0;
    int ServerMajorVersion() { return ServerVersionNumber() / 10; }
};

// The class's own member of that name, else the first of its inherited ones; none when neither.
TCacheIndex *FindIndex(IClassLookup &lookup, TCacheClass &cls, const QString &name);
TForeignKey *FindForeignKey(IClassLookup &lookup, TCacheClass &cls, const QString &name);
