#pragma once
// Objects and classes as the interpreter sees them. Every object is a ScriptObject (reference
// counted through Value's shared pointer: it dies with its last reference); every class is a
// ClassDef: a name, a super class, methods (C++ functions), properties (stored, or served by
// get/set hooks), parameters and an optional factory for objects that carry C++ state.
//
// Native facilities register ClassDefs and NativeRoutines in a NativeRegistry. Classes that are
// not native (user classes from the class dictionary) come through ClassResolvers, asked after
// the registry; a resolver builds ClassDefs whose methods run interpreted code through
// Process::callParsed.

#include "testserver/script/objectbase.h"
#include "testserver/script/value.h"
#include "testserver/store/mtree.h"

#include <QByteArray>
#include <QHash>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace ts {

class Process;
class ClassDef;
class OrefTable;
using LocalVar = MTree<Value>;

// One argument of a call. By-reference arguments (.x) carry the caller's variable, so that a
// callee can write back (and see a whole array).
struct CallArg {
    Value value;                      // the value (absent when left out, or undefined by-ref)
    bool byRef = false;
    std::shared_ptr<LocalVar> ref;    // the caller's variable, for by-reference arguments
    Subscripts refSubs;               // .x(sub) passes one node
};

class CallArgs {
public:
    CallArgs() = default;
    explicit CallArgs(std::vector<CallArg> args) : FArgs(std::move(args)) {}
    static CallArgs fromValues(const std::vector<Value> &values);

    int size() const { return int(FArgs.size()); }
    // The value of argument i (absent when i is past the end or the argument was left out).
    Value value(int i) const;
    bool has(int i) const { return i < size() && !FArgs[size_t(i)].value.isAbsent(); }
    bool isByRef(int i) const { return i < size() && FArgs[size_t(i)].byRef; }
    // Writes back into a by-reference argument; does nothing for arguments passed by value.
    void setRef(int i, const Value &value);
    // The caller's variable behind a by-reference argument (nullptr otherwise).
    LocalVar *refVariable(int i) const;
    CallArg &at(int i) { return FArgs[size_t(i)]; }
    const CallArg &at(int i) const { return FArgs[size_t(i)]; }
    void append(CallArg arg) { FArgs.push_back(std::move(arg)); }
    void reserve(int count) { FArgs.reserve(size_t(count)); }

private:
    std::vector<CallArg> FArgs;
};

class ScriptObject : public Object, public std::enable_shared_from_this<ScriptObject> {
public:
    ScriptObject() = default;
    ~ScriptObject() override;
    int orefNumber() const override { return FOref; }
    QByteArray className() const override;
    const ClassDef *classDef() const { return FClass.get(); }
    std::shared_ptr<const ClassDef> classPtr() const { return FClass; }

    // Stored properties (and multidimensional ones): the tree of one property.
    LocalVar &propertyTree(const QByteArray &name);
    const LocalVar *findPropertyTree(const QByteArray &name) const;
    // Shortcuts for the root value of a stored property.
    Value property(const QByteArray &name) const;
    void setProperty(const QByteArray &name, const Value &value);
    // The names of the properties that hold a value or nodes, in collation order.
    QList<QByteArray> storedPropertyNames() const;

private:
    friend class Process;
    friend class OrefTable;
    int FOref = 0;
    std::shared_ptr<const ClassDef> FClass;
    std::weak_ptr<OrefTable> FTable;
    // An object holds few properties and many objects are made: a small ordered map costs less
    // to make and to search than a hash table.
    std::map<QByteArray, LocalVar> FProperties;
    std::shared_ptr<TreeMeter> FMeter; // the job's, so that its memory limit sees the properties
};

// The call of a method: the process, the object (null for a class method), the class the call
// was made on, and the arguments.
struct MethodCall {
    Process &process;
    ScriptObject *self;
    const ClassDef &cls;
    CallArgs &args;
    bool wantValue;
};
using MethodFn = std::function<Value(MethodCall &)>;

struct MethodDef {
    QByteArray name;
    bool classMethod = false;
    MethodFn fn;
};

struct PropertyDef {
    QByteArray name;
    bool multidimensional = false;
    // Hooks; when absent the value is stored in the object.
    std::function<Value(Process &, ScriptObject &)> get;
    std::function<void(Process &, ScriptObject &, const Value &)> set;
    // The initial value, computed by %New before anything else runs on the new object.
    std::function<Value(Process &, ScriptObject &)> initial;
};

// Serves the properties and methods that a class does not declare (a proxy of an object that
// lives elsewhere). Asked after the declared members and the universal methods.
using FallbackGet = std::function<Value(Process &, ScriptObject &, const QByteArray &name)>;
using FallbackSet = std::function<void(Process &, ScriptObject &, const QByteArray &name, const Value &)>;
using FallbackMethod = std::function<Value(MethodCall &, const QByteArray &name)>;

class ClassDef {
public:
    explicit ClassDef(QByteArray name, QByteArray super = {});

    const QByteArray &name() const { return FName; }
    const QByteArray &superName() const { return FSuper; }
    // The super classes one by one, as superName() lists them.
    const QList<QByteArray> &superNames() const { return FSupers; }

    ClassDef &classMethod(const QByteArray &name, MethodFn fn);
    ClassDef &method(const QByteArray &name, MethodFn fn);
    ClassDef &property(const QByteArray &name, bool multidimensional = false);
    ClassDef &property(PropertyDef def);
    ClassDef &parameter(const QByteArray &name, const Value &value);
    // Makes the objects of this class (and of subclasses that have no factory of their own).
    ClassDef &factory(std::function<std::shared_ptr<ScriptObject>()> make);
    // Objects of this class accept any property name (no <PROPERTY DOES NOT EXIST>).
    ClassDef &openProperties(bool open = true);
    // Undeclared properties and instance methods go to these (see FallbackGet).
    ClassDef &fallbackProperties(FallbackGet get, FallbackSet set);
    ClassDef &fallbackMethods(FallbackMethod call);
    // Runs in %New after the initial values and before %OnNew, with %New's arguments; an error
    // status makes %New fail as a refusing %OnNew does. The nearest class's hook runs.
    ClassDef &onCreate(MethodFn hook);

    const MethodDef *ownMethod(const QByteArray &name) const;
    const PropertyDef *ownProperty(const QByteArray &name) const;
    const Value *ownParameter(const QByteArray &name) const;
    const std::function<std::shared_ptr<ScriptObject>()> &ownFactory() const { return FFactory; }
    bool ownOpenProperties() const { return FOpen; }
    const FallbackGet &ownFallbackGet() const { return FFallbackGet; }
    const FallbackSet &ownFallbackSet() const { return FFallbackSet; }
    const FallbackMethod &ownFallbackMethod() const { return FFallbackMethod; }
    const MethodFn &ownCreateHook() const { return FCreateHook; }
    // The own properties that have an initial value, in the order they were declared.
    const QList<QByteArray> &initializedProperties() const { return FInitOrder; }

private:
    QByteArray FName;
    QByteArray FSuper;
    QList<QByteArray> FSupers;
    QHash<QByteArray, MethodDef> FMethods;
    QHash<QByteArray, PropertyDef> FProperties;
    QList<QByteArray> FInitOrder;
    FallbackGet FFallbackGet;
    FallbackSet FFallbackSet;
    FallbackMethod FFallbackMethod;
    MethodFn FCreateHook;
    QHash<QByteArray, Value> FParameters;
    std::function<std::shared_ptr<ScriptObject>()> FFactory;
    bool FOpen = false;
};

// A routine implemented in C++: labels called with DO or $$.
struct RoutineCall {
    Process &process;
    CallArgs &args;
    bool wantValue;
};
using RoutineFn = std::function<Value(RoutineCall &)>;

class NativeRoutine {
public:
    explicit NativeRoutine(QByteArray name) : FName(std::move(name)) {}
    const QByteArray &name() const { return FName; }
    // label "" serves "d ^R" and "$$^R".
    NativeRoutine &label(const QByteArray &label, RoutineFn fn);
    const RoutineFn *find(const QByteArray &label) const;
    // Takes over the other routine's labels (a label of the same name is replaced).
    void merge(const NativeRoutine &other);

private:
    QByteArray FName;
    QHash<QByteArray, RoutineFn> FLabels;
};

class ClassResolver {
public:
    virtual ~ClassResolver() = default;
    // The class of that name, or null when this resolver does not know it.
    virtual std::shared_ptr<const ClassDef> resolve(Process &process, const QByteArray &name) = 0;
};

// One table for the whole server: register at start-up, before jobs run; lookups are then
// read-only and safe from every job's thread.
class NativeRegistry {
public:
    NativeRegistry();   // with the system classes every process needs (%SYSTEM.Status, ...)

    void addClass(ClassDef cls);
    void addRoutine(NativeRoutine routine);
    void addResolver(std::shared_ptr<ClassResolver> resolver);

    // Exact name, or "%X" for "%Library.X" and the other way round.
    std::shared_ptr<const ClassDef> findClass(const QByteArray &name) const;
    const NativeRoutine *findRoutine(const QByteArray &name) const;
    const std::vector<std::shared_ptr<ClassResolver>> &resolvers() const { return FResolvers; }

private:
    QHash<QByteArray, std::shared_ptr<const ClassDef>> FClasses;
    QHash<QByteArray, std::shared_ptr<NativeRoutine>> FRoutines;
    std::vector<std::shared_ptr<ClassResolver>> FResolvers;
};

// The orefs of one process: numbers for new objects and $ZOBJREF lookups. Objects leave it
// when they die.
class OrefTable : public std::enable_shared_from_this<OrefTable> {
public:
    void enter(ScriptObject &object, std::shared_ptr<const ClassDef> cls);
    std::shared_ptr<ScriptObject> find(int oref) const;
    void remove(int oref);
    int count() const { return int(FObjects.size()); }
    // The objects alive now, by ascending oref number.
    std::vector<std::shared_ptr<ScriptObject>> live() const;
    // The number the next object will get: every object made later has at least this number.
    int nextNumber() const { return FNext; }

private:
    int FNext = 1;
    QHash<int, std::weak_ptr<ScriptObject>> FObjects;
};

// The interpreter's object behind a value, or null when the value is no oref.
std::shared_ptr<ScriptObject> scriptObject(const Value &value);

// Registers %SYSTEM.Status, %Exception.* and the base object classes.
void registerSystemClasses(NativeRegistry &registry);
// %Library.ListOfDataTypes and %Library.ListOfObjects (listclasses.cpp).
void registerListClasses(NativeRegistry &registry);

} // namespace ts
