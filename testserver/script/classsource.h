#pragma once
// What the interpreter needs to know of a user class to run it: its definition as the class
// dictionary stores it. The dictionary offers its classes through a ClassSourceProvider; the
// user-class resolver turns them into runnable ClassDefs, parsing each method once and keeping
// the result until the definition's stamp changes.

#include <QByteArray>
#include <QList>

#include <optional>
#include <utility>

namespace ts {

struct ClassSourceProperty {
    QByteArray name;
    QByteArray type;              // "%String", "%TMEdit", ... ("" when none was given)
    QByteArray initialExpression; // ObjectScript expression; "" when none
    bool multiDimensional = false;
    bool calculated = false;
    bool transient = false;
    QByteArray collection;        // "list" or "array" for a collection property, "" for one value
};

struct ClassSourceMethod {
    QByteArray name;
    bool classMethod = false;
    QByteArray formalSpec;        // "a,&b:%String,c=5" as the dictionary keeps it
    QByteArray returnType;
    QList<QByteArray> code;       // the implementation's lines, without line ends
};

struct ClassSourceParameter {
    QByteArray name;
    QByteArray value;
};

// Where a persistent class keeps its objects: ^DataLocation(id) is a $LIST whose positions the
// storage names (position 1 is the class name, kept empty).
struct ClassSourceStorage {
    QByteArray dataLocation;                        // "^Sample.PersonD"
    QList<std::pair<int, QByteArray>> positions;    // (position, property)
};

struct ClassSource {
    QByteArray name;
    QList<QByteArray> superClasses;   // in declaration order; the first is the primary one
    QList<QByteArray> includeCode;    // include routines whose macros the methods may use
    QList<ClassSourceProperty> properties;
    QList<ClassSourceMethod> methods;
    QList<ClassSourceParameter> parameters;
    bool abstract = false;
    // A persistent class with a default storage: its objects open and save through it.
    std::optional<ClassSourceStorage> storage;
    // Changes whenever the stored definition changes (a save, a compile, a delete).
    QByteArray stamp;
};

class ClassSourceProvider {
public:
    virtual ~ClassSourceProvider() = default;
    // The class's stored definition, or nothing when the dictionary has no such class.
    // Called from any job's thread.
    virtual std::optional<ClassSource> classSource(const QByteArray &className) const = 0;
    // Only the stamp of the stored definition: asked on every use of a class, so a provider
    // answers it without reading the definition.
    virtual std::optional<QByteArray> classStamp(const QByteArray &className) const
    {
        const std::optional<ClassSource> source = classSource(className);
        return source ? std::optional<QByteArray>(source->stamp) : std::nullopt;
    }
    // The same as the namespace nameSpace has its classes. A provider that keeps one set of
    // classes for every namespace leaves these to the two above.
    virtual std::optional<ClassSource> classSourceIn(const QByteArray &nameSpace, const QByteArray &className) const
    {
        return classSource(className);
    }
    virtual std::optional<QByteArray> classStampIn(const QByteArray &nameSpace, const QByteArray &className) const
    {
        return classStamp(className);
    }
    // A count that moves whenever any stamp this provider answers may have changed: while it
    // stays where it was when a stamp was read, the stamp is still the same, in every namespace.
    // Nothing when the provider keeps no such count (every use of a class asks for its stamp).
    virtual std::optional<quint64> generation() const { return std::nullopt; }
};

} // namespace ts
