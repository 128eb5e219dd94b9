#pragma once
// The class metadata code insight needs, behind a small interface: the class editor's class
// cache answers it in the program, a table in memory in the tests.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct TInsightMember {
    QString Name;
    bool IsMethod = false;
    QString Type;       // a property's type, a method's return type
    QString FormalSpec; // a method's argument list
    bool ClassMethod = false;
};

class TClassMemberProvider {
public:
    virtual ~TClassMemberProvider() = default;
    // The class cache holds the class (listed or loaded).
    virtual bool KnowsClass(const QString &className) = 0;
    // Loads the class with its superclasses; false with the reason when the server refused.
    virtual bool OpenClass(const QString &className, QString *error) = 0;
    // The class's own member of that name, else the first inherited one.
    virtual std::optional<TInsightMember> FindProperty(const QString &className, const QString &name) = 0;
    virtual std::optional<TInsightMember> FindMethod(const QString &className, const QString &name) = 0;
    // Properties, then methods, in class order.
    virtual QList<TInsightMember> OwnMembers(const QString &className) = 0;
    // What the class gets from its superclasses, its own members left out.
    virtual QList<TInsightMember> InheritedMembers(const QString &className) = 0;
    // Every class the class explorer has listed or created.
    virtual QStringList ClassList() = 0;
};
