#pragma once
// The catalogue of the classes of the connected namespace: one TCacheClass for every class the
// server lists (most of them only listed: name, superclasses and a few type flags) and every
// class created, copied or opened since, in that order, with an exact name index; the five name
// lists of class families that pages and dialogs offer as choices; and the lookups that search a
// class together with its superclasses.
//
// The catalogue knows no connection and no tree: the server version it converts names with, the
// object-API version the superclass rule asks and the way a class is opened are handed in, so
// that it can be filled and searched in memory.

#include "ide/classmodel/cacheclass.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// One row of the server's class list, read by column position.
struct TClassListRow {
    QString Name;       // 0
    QString Super;      // 1: superclass names, comma-separated
    QString Hidden;     // 2: "1" = hidden
    QString TypeColumn; // 3: the datatype flag, or (newer layout) the class type as text
    QString System;     // 4
    QString Persistent; // 6
    QString Serial;     // 7
};

// A family list: unsorted, a name may stand in it more than once. Membership is asked often
// while a class list is loaded, so it is kept in a set beside the list.
class TClassNameList {
public:
    const QStringList &Names() const { return FNames; }
    bool contains(const QString &name) const { return FSet.contains(name); }
    void append(const QString &name);
    // Removes the first occurrence; nothing when there is none.
    void removeOne(const QString &name);
    void clear();
    int size() const { return int(FNames.size()); }

private:
    QStringList FNames;
    QHash<QString, int> FSet; // name -> occurrences
    friend class TClassCache;
};

class TClassCache {
public:
    TClassCache();
    ~TClassCache();
    TClassCache(const TClassCache &) = delete;
    TClassCache &operator=(const TClassCache &) = delete;

    // ---- What the catalogue is told ----------------------------------------------------------
    // The server's major version, the argument of every class-name conversion.
    std::function<int()> ServerVersion;
    // The object-API version as major*10+minor (42 for 4.2); 0 while unknown.
    std::function<int()> ApiVersion;
    // Opens a class that is not loaded (the workspace's OpenServerClass without superclasses).
    std::function<void(const QString &className)> OpenClass;
    // Prepares every class the catalogue creates (connection, progress, undo handler).
    std::function<void(TCacheClass &cls)> PrepareClass;

    // ---- The catalogue --------------------------------------------------------------------------
    int Count() const { return int(FClasses.size()); }
    TCacheClass *At(int index) const { return FClasses.at(size_t(index)).get(); }
    QList<TCacheClass *> Classes() const;
    // The class of the name as the server version spells it ("%Library.CacheString" is looked up
    // as "%String"); none for an unknown name. Never raises.
    TCacheClass *FindClass(const QString &name) const;
    // Appends and indexes; the catalogue owns the class from now on.
    TCacheClass *AddClassToCache(std::unique_ptr<TCacheClass> cls);
    // Frees every class and empties the catalogue.
    void ClearClassCache();
    // Moves the index entry to the new name and renames the class.
    void RenameClassInCache(TCacheClass &cls, const QString &newName);
    // Before the class of that name leaves the catalogue: every class after it is indexed one
    // position lower.
    void ReindexClassCache(const QString &name);
    // Takes the class out of the catalogue (reindexing, removing its key and its entry) and
    // hands it to the caller; none when the name is not indexed.
    std::unique_ptr<TCacheClass> RemoveClass(const QString &name);
    // The names in catalogue order joined by CR LF (no line break at the end).
    QString ClassNamesText() const;
    QStringList ClassNames() const;

    // ---- Family lists ---------------------------------------------------------------------------
    TClassNameList QueryClassNames;
    TClassNameList ComponentClassNames;
    TClassNameList StorageClassNames;
    TClassNameList SerialStateClassNames;
    TClassNameList FormClassNames;
    // Skip classes marked hidden when the list is loaded.
    bool HideHiddenClasses = true;

    // ---- Loading ------------------------------------------------------------------------------
    // Fills the catalogue from the rows of the class list in the server's order: the families'
    // lists are emptied (component and form lists only grow), one class per row not skipped as
    // hidden, the families completed until a pass adds nothing. With typeColumn the fourth
    // column holds the class type as text. The catalogue is emptied first.
    void LoadRows(const QList<TClassListRow> &rows, bool typeColumn);

    // ---- Superclasses and members ----------------------------------------------------------------
    // A superclass written without a package, when no class of that name is known, on an
    // object-API version 4 or later server, names the class of the subclass's own package when
    // that one is known.
    QString ResolveSuperName(const QString &className, const QString &superName) const;

    // The members of one kind a class sees: every superclass's (recursively, deepest ancestors
    // first), then with includeOwn its own, a member replacing the entry of an ancestor's member
    // of the same name at that entry's place. The class is opened when it is not loaded (an
    // unknown class raises "Class '%s' not found"); superclasses the catalogue does not know,
    // and a superclass met again further up (a cycle), add nothing.
    template <typename T>
    QList<T *> ListClassMembers(const QString &className, bool includeOwn);

    // Own member of that name, else the first inherited one of that name; none when neither.
    TCacheProperty *FindProperty(TCacheClass &cls, const QString &name);
    TCacheMethod *FindMethod(TCacheClass &cls, const QString &name);
    TCacheParameter *FindParameter(TCacheClass &cls, const QString &name);
    TCacheQuery *FindQuery(TCacheClass &cls, const QString &name);
    TCacheIndex *FindIndex(TCacheClass &cls, const QString &name);
    TCacheTrigger *FindTrigger(TCacheClass &cls, const QString &name);
    TForeignKey *FindForeignKey(TCacheClass &cls, const QString &name);

    // The name converted for the server version.
    QString Converted(const QString &name) const;

private:
    template <typename T>
    void collectMembers(const QString &className, bool includeOwn, QList<T *> &list, QSet<QString> &seen);
    void classFromRow(const TClassListRow &row, bool typeColumn);

    std::vector<std::unique_ptr<TCacheClass>> FClasses;
    QHash<QString, int> FIndex;
};

// The part of a class name before its last '.'; empty without a '.'.
QString PackageOfClassName(const QString &name);

// The member list of one kind in a class.
template <typename T>
TMemberList<T> &MemberListOf(TCacheClass &cls);
template <> inline TMemberList<TCacheProperty> &MemberListOf(TCacheClass &cls) { return cls.Properties; }
template <> inline TMemberList<TCacheMethod> &MemberListOf(TCacheClass &cls) { return cls.Methods; }
template <> inline TMemberList<TCacheParameter> &MemberListOf(TCacheClass &cls) { return cls.Parameters; }
template <> inline TMemberList<TCacheQuery> &MemberListOf(TCacheClass &cls) { return cls.Queries; }
template <> inline TMemberList<TCacheIndex> &MemberListOf(TCacheClass &cls) { return cls.Indices; }
template <> inline TMemberList<TCacheTrigger> &MemberListOf(TCacheClass &cls) { return cls.Triggers; }
template <> inline TMemberList<TForeignKey> &MemberListOf(TCacheClass &cls) { return cls.ForeignKeys; }

template <typename T>
QList<T *> TClassCache::ListClassMembers(const QString &className, bool includeOwn)
{
    QList<T *> list;
    QSet<QString> seen;
    collectMembers(className, includeOwn, list, seen);
    return list;
}

template <typename T>
void TClassCache::collectMembers(const QString &className, bool includeOwn, QList<T *> &list, QSet<QString> &seen)
{
    TCacheClass *cls = FindClass(className);
    if (!cls || !cls->Loaded) {
        if (OpenClass)
            OpenClass(className);
        cls = FindClass(className);
    }
    if (!cls)
        return;
    seen.insert(cls->ClassName());
    for (const QString &piece : cls->Super.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString super = ResolveSuperName(cls->ClassName(), piece.trimmed());
        const TCacheClass *superClass = FindClass(super);
        if (!superClass || seen.contains(superClass->ClassName()))
            continue;
        collectMembers(super, true, list, seen);
    }
    if (!includeOwn)
        return;
    for (T &member : MemberListOf<T>(*cls)) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i)->Name == member.Name) {
                at = i;
                break;
            }
        }
        if (at >= 0)
            list[at] = &member;
        else
            list.append(&member);
    }
}
