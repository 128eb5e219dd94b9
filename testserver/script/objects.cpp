#include "testserver/script/objects.h"

#include <algorithm>

namespace ts {

CallArgs CallArgs::fromValues(const std::vector<Value> &values)
{
    CallArgs args;
    for (const Value &v : values)
        args.append(CallArg{v, false, nullptr, {}});
    return args;
}

Value CallArgs::value(int i) const
{
    if (i < 0 || i >= size())
        return Value::absent();
    const CallArg &a = FArgs[size_t(i)];
    if (a.byRef && a.ref) {
        const Value *v = a.ref->get(a.refSubs);
        return v ? *v : Value::absent();
    }
    return a.value;
}

void CallArgs::setRef(int i, const Value &value)
{
    if (i < 0 || i >= size())
        return;
    CallArg &a = FArgs[size_t(i)];
    if (a.byRef && a.ref)
        a.ref->set(a.refSubs, value);
    a.value = value;
}

LocalVar *CallArgs::refVariable(int i) const
{
    if (i < 0 || i >= size())
        return nullptr;
    const CallArg &a = FArgs[size_t(i)];
    return a.byRef ? a.ref.get() : nullptr;
}

std::shared_ptr<ScriptObject> scriptObject(const Value &value)
{
    return std::dynamic_pointer_cast<ScriptObject>(value.object());
}

// ---------------------------------------------------------------------------------------------

ScriptObject::~ScriptObject()
{
    if (auto table = FTable.lock())
        table->remove(FOref);
    // The properties may hold the last reference to another object, whose properties may hold
    // the next: they are freed one after the other, not one inside the other, so that a long
    // chain of objects cannot use up the stack.
    thread_local std::vector<std::map<QByteArray, LocalVar>> dying;
    thread_local bool freeing = false;
    dying.push_back(std::move(FProperties));
    if (freeing)
        return;
    freeing = true;
    while (!dying.empty()) {
        std::map<QByteArray, LocalVar> next = std::move(dying.back());
        dying.pop_back();
        next.clear();
    }
    freeing = false;
}

QByteArray ScriptObject::className() const
{
    return FClass ? FClass->name() : QByteArray();
}

const LocalVar *ScriptObject::findPropertyTree(const QByteArray &name) const
{
    auto it = FProperties.find(name);
    return it == FProperties.end() ? nullptr : &it->second;
}

QList<QByteArray> ScriptObject::storedPropertyNames() const
{
    QList<QByteArray> names;
    for (const auto &[name, tree] : FProperties) {
        if (!tree.empty())
            names.append(name);
    }
    std::sort(names.begin(), names.end(), Collate());
    return names;
}

Value ScriptObject::property(const QByteArray &name) const
{
    const LocalVar *t = findPropertyTree(name);
    if (!t)
        return Value();
    const Value *v = t->get({});
    return v ? *v : Value();
}

LocalVar &ScriptObject::propertyTree(const QByteArray &name)
{
    LocalVar &tree = FProperties[name];
    if (FMeter && !tree.metered())
        tree.setMeter(FMeter);
    return tree;
}

void ScriptObject::setProperty(const QByteArray &name, const Value &value)
{
    propertyTree(name).set({}, value);
}

// ---------------------------------------------------------------------------------------------

ClassDef::ClassDef(QByteArray name, QByteArray super) : FName(std::move(name)), FSuper(std::move(super))
{
    // Split once: every member look-up walks the supers.
    for (const QByteArray &one : FSuper.split(',')) {
        const QByteArray trimmed = one.trimmed();
        if (!trimmed.isEmpty())
            FSupers.append(trimmed);
    }
}

ClassDef &ClassDef::classMethod(const QByteArray &name, MethodFn fn)
{
    FMethods.insert(name, MethodDef{name, true, std::move(fn)});
    return *this;
}

ClassDef &ClassDef::method(const QByteArray &name, MethodFn fn)
{
    FMethods.insert(name, MethodDef{name, false, std::move(fn)});
    return *this;
}

ClassDef &ClassDef::property(const QByteArray &name, bool multidimensional)
{
    PropertyDef def;
    def.name = name;
    def.multidimensional = multidimensional;
    return property(std::move(def));
}

ClassDef &ClassDef::property(PropertyDef def)
{
    const QByteArray name = def.name;
    FInitOrder.removeAll(name);
    if (def.initial)
        FInitOrder.append(name);
    FProperties.insert(name, std::move(def));
    return *this;
}

ClassDef &ClassDef::parameter(const QByteArray &name, const Value &value)
{
    FParameters.insert(name, value);
    return *this;
}

ClassDef &ClassDef::factory(std::function<std::shared_ptr<ScriptObject>()> make)
{
    FFactory = std::move(make);
    return *this;
}

ClassDef &ClassDef::openProperties(bool open)
{
    FOpen = open;
    return *this;
}

ClassDef &ClassDef::fallbackProperties(FallbackGet get, FallbackSet set)
{
    FFallbackGet = std::move(get);
    FFallbackSet = std::move(set);
    return *this;
}

ClassDef &ClassDef::fallbackMethods(FallbackMethod call)
{
    FFallbackMethod = std::move(call);
    return *this;
}

ClassDef &ClassDef::onCreate(MethodFn hook)
{
    FCreateHook = std::move(hook);
    return *this;
}

const MethodDef *ClassDef::ownMethod(const QByteArray &name) const
{
    auto it = FMethods.constFind(name);
    return it == FMethods.constEnd() ? nullptr : &it.value();
}

const PropertyDef *ClassDef::ownProperty(const QByteArray &name) const
{
    auto it = FProperties.constFind(name);
    return it == FProperties.constEnd() ? nullptr : &it.value();
}

const Value *ClassDef::ownParameter(const QByteArray &name) const
{
    auto it = FParameters.constFind(name);
    return it == FParameters.constEnd() ? nullptr : &it.value();
}

// ---------------------------------------------------------------------------------------------

NativeRoutine &NativeRoutine::label(const QByteArray &label, RoutineFn fn)
{
    FLabels.insert(label, std::move(fn));
    return *this;
}

const RoutineFn *NativeRoutine::find(const QByteArray &label) const
{
    auto it = FLabels.constFind(label);
    return it == FLabels.constEnd() ? nullptr : &it.value();
}

// ---------------------------------------------------------------------------------------------

NativeRegistry::NativeRegistry()
{
    registerSystemClasses(*this);
}

void NativeRegistry::addClass(ClassDef cls)
{
    const QByteArray name = cls.name();
    FClasses.insert(name, std::make_shared<const ClassDef>(std::move(cls)));
}

void NativeRoutine::merge(const NativeRoutine &other)
{
    for (auto it = other.FLabels.cbegin(); it != other.FLabels.cend(); ++it)
        FLabels.insert(it.key(), it.value());
}

// Several facilities may add labels to one routine (%apiOBJ has many): a second registration
// of a name adds its labels to the first.
void NativeRegistry::addRoutine(NativeRoutine routine)
{
    const QByteArray name = routine.name();
    auto it = FRoutines.find(name);
    if (it != FRoutines.end()) {
        auto merged = std::make_shared<NativeRoutine>(*it.value());
        merged->merge(routine);
        it.value() = std::move(merged);
        return;
    }
    FRoutines.insert(name, std::make_shared<NativeRoutine>(std::move(routine)));
}

void NativeRegistry::addResolver(std::shared_ptr<ClassResolver> resolver)
{
    FResolvers.push_back(std::move(resolver));
}

std::shared_ptr<const ClassDef> NativeRegistry::findClass(const QByteArray &name) const
{
    auto it = FClasses.constFind(name);
    if (it != FClasses.constEnd())
        return it.value();
    // The server lets "%X" stand for "%Library.X", and a full name reach a short registration.
    if (name.startsWith('%') && !name.contains('.')) {
        it = FClasses.constFind("%Library." + name.mid(1));
        if (it != FClasses.constEnd())
            return it.value();
    }
    if (name.startsWith("%Library.")) {
        it = FClasses.constFind('%' + name.mid(9));
        if (it != FClasses.constEnd())
            return it.value();
    }
    return nullptr;
}

const NativeRoutine *NativeRegistry::findRoutine(const QByteArray &name) const
{
    auto it = FRoutines.constFind(name);
    return it == FRoutines.constEnd() ? nullptr : it.value().get();
}

// ---------------------------------------------------------------------------------------------

void OrefTable::enter(ScriptObject &object, std::shared_ptr<const ClassDef> cls)
{
    object.FOref = FNext++;
    object.FClass = std::move(cls);
    object.FTable = weak_from_this();
    FObjects.insert(object.FOref, object.weak_from_this());
}

std::shared_ptr<ScriptObject> OrefTable::find(int oref) const
{
    auto it = FObjects.constFind(oref);
    return it == FObjects.constEnd() ? nullptr : it.value().lock();
}

std::vector<std::shared_ptr<ScriptObject>> OrefTable::live() const
{
    QList<int> numbers = FObjects.keys();
    std::sort(numbers.begin(), numbers.end());
    std::vector<std::shared_ptr<ScriptObject>> objects;
    objects.reserve(size_t(numbers.size()));
    for (int number : std::as_const(numbers)) {
        if (auto object = FObjects.value(number).lock())
            objects.push_back(std::move(object));
    }
    return objects;
}

void OrefTable::remove(int oref)
{
    FObjects.remove(oref);
}

} // namespace ts
