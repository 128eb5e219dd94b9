// Calls: extrinsic functions and DO of routine labels (stored or native), frames and their
// formal lists, objects (methods, properties, parameters, %New) and the class lookup.

#include "testserver/script/parser.h"
#include "testserver/script/process.h"
#include "testserver/script/runtime.h"

namespace ts {

namespace {

constexpr int MaxClassDepth = 64;

QByteArray shortClassName(const QByteArray &name)
{
    const int dot = name.lastIndexOf('.');
    if (dot < 0)
        return name;
    QByteArray s = name.mid(dot + 1);
    if (name.startsWith("%Library."))
        s.prepend('%');
    return s;
}

// The live object a plain reference number names ("5"), as the server takes a variable holding
// an oref's number for the object itself in a member access (the client names the targets of its
// by-reference events so); null for anything else.
std::shared_ptr<ScriptObject> objectOfOrefNumber(const Process &process, const Value &value)
{
    if (value.isObject())
        return nullptr;
    const QByteArray text = value.toBytes();
    if (text.isEmpty() || text.size() > 9 || text.startsWith('0'))
        return nullptr;
    for (char c : text) {
        if (c < '0' || c > '9')
            return nullptr;
    }
    return process.objectByOref(text.toInt());
}

} // namespace

// --- classes ---------------------------------------------------------------------------------

std::shared_ptr<const ClassDef> Process::findClass(const QByteArray &name)
{
    auto it = FClassCache.constFind(name);
    if (it != FClassCache.constEnd())
        return it.value();
    if (auto native = FRegistry.findClass(name)) {
        FClassCache.insert(name, native);
        FNativeClasses.insert(native.get());
        return native;
    }
    // Resolvers keep their classes alive and decide themselves when a definition changed. What
    // they answer may change, so no member found through it is kept (set after they ran, as they
    // may look members up themselves).
    for (const auto &resolver : FRegistry.resolvers()) {
        if (auto cls = resolver->resolve(*this, name)) {
            FOnlyNatives = false;
            return cls;
        }
    }
    FOnlyNatives = false;
    return nullptr;
}

std::shared_ptr<const ClassDef> Process::currentClassOf(const ScriptObject &object)
{
    std::shared_ptr<const ClassDef> own = object.classPtr();
    if (!own)
        return own;
    std::shared_ptr<const ClassDef> now = findClass(own->name());
    return now ? now : own;
}

namespace {

template <class Find>
auto searchChain(Process &p, const ClassDef &cls, Find &&find, int depth) -> decltype(find(cls))
{
    if (auto found = find(cls))
        return found;
    if (depth > MaxClassDepth)
        return nullptr;
    for (const QByteArray &super : cls.superNames()) {
        auto superClass = p.findClass(super);
        if (!superClass)
            continue;
        if (auto found = searchChain(p, *superClass, find, depth + 1))
            return found;
    }
    return nullptr;
}

} // namespace

template <class T, class Own>
const T *Process::findMember(QHash<MemberKey, const T *> &found, const ClassDef &cls, const QByteArray &name,
                             const char *suffix, Own &&own)
{
    const bool native = FNativeClasses.contains(&cls);
    if (native) {
        const auto it = found.constFind(MemberKey{&cls, name, suffix});
        if (it != found.constEnd())
            return it.value();
    }
    FOnlyNatives = true;
    const T *member = searchChain(*this, cls, own, 0);
    if (native && FOnlyNatives) {
        // Names come from the code that runs; a job that makes up names without end starts over.
        if (found.size() >= 4096)
            found.clear();
        found.insert(MemberKey{&cls, name, suffix}, member);
    }
    return member;
}

const MethodDef *Process::findMethod(const ClassDef &cls, const QByteArray &name)
{
    return findMember(FNativeMethods, cls, name, nullptr, [&](const ClassDef &c) { return c.ownMethod(name); });
}

const MethodDef *Process::findAccessor(const ClassDef &cls, const QByteArray &name, const char *suffix)
{
    return findMember(FNativeMethods, cls, name, suffix, [&, method = name + suffix](const ClassDef &c) {
        return c.ownMethod(method);
    });
}

const PropertyDef *Process::findProperty(const ClassDef &cls, const QByteArray &name)
{
    return findMember(FNativeProperties, cls, name, nullptr, [&](const ClassDef &c) { return c.ownProperty(name); });
}

bool Process::openProperties(const ClassDef &cls)
{
    return searchChain(*this, cls, [&](const ClassDef &c) {
               return c.ownOpenProperties() ? &c : nullptr;
           }, 0) != nullptr;
}

bool Process::classExtends(const ClassDef &cls, const QByteArray &ancestor)
{
    auto target = findClass(ancestor);
    const QByteArray wanted = target ? target->name() : ancestor;
    return searchChain(*this, cls, [&](const ClassDef &c) {
               return c.name() == wanted ? &c : nullptr;
           }, 0) != nullptr;
}

// --- objects ---------------------------------------------------------------------------------

Value Process::newObject(const QByteArray &clsName, CallArgs &args)
{
    auto cls = findClass(clsName);
    if (!cls)
        raise("<CLASS DOES NOT EXIST>", clsName);
    if (findMethod(*cls, "%New"))
        return callMethod(Value(), cls->name(), "%New", args, true);
    auto maker = searchChain(*this, *cls, [](const ClassDef &c) {
        return c.ownFactory() ? &c.ownFactory() : nullptr;
    }, 0);
    std::shared_ptr<ScriptObject> object = maker ? (*maker)() : std::make_shared<ScriptObject>();
    if (!object)
        raise("<CLASS DOES NOT EXIST>", clsName);
    FOrefs->enter(*object, cls);
    object->FMeter = FMeter;
    Value v(std::static_pointer_cast<Object>(object));
    initializeProperties(*cls, *object, 0);
    auto refused = [&](const Value &sc) {
        if (sc.isAbsent() || !sc.toBytes().startsWith('0'))
            return false;
        variable("%objlasterror", true)->set({}, sc);
        return true;
    };
    auto hook = searchChain(*this, *cls, [](const ClassDef &c) {
        return c.ownCreateHook() ? &c.ownCreateHook() : nullptr;
    }, 0);
    if (hook) {
        Frame f;
        f.kind = FrameKind::Native;
        f.routineName = cls->name();
        f.self = object;
        f.classContext = cls->name();
        FrameGuard guard(*this, f);
        MethodCall call{*this, object.get(), *cls, args, true};
        if (refused((*hook)(call)))
            return Value();
    }
    if (findMethod(*cls, "%OnNew")) {
        if (refused(callMethod(v, {}, "%OnNew", args, true)))
            return Value();
    }
    return v;
}

// Initial values, the super classes' first, so that a subclass's own initial value of a
// property it redeclares is the one that stays.
void Process::initializeProperties(const ClassDef &cls, ScriptObject &object, int depth)
{
    if (depth > MaxClassDepth)
        return;
    // The primary (first) super class wins among the supers, as it does for members.
    const QList<QByteArray> &supers = cls.superNames();
    for (auto it = supers.crbegin(); it != supers.crend(); ++it) {
        if (auto super = findClass(*it))
            initializeProperties(*super, object, depth + 1);
    }
    for (const QByteArray &name : cls.initializedProperties()) {
        const PropertyDef *pd = cls.ownProperty(name);
        if (!pd || !pd->initial)
            continue;
        const Value initial = pd->initial(*this, object);
        if (!initial.isAbsent())
            object.setProperty(name, initial);
    }
}

Value Process::getProperty(const Value &object, const QByteArray &name)
{
    auto so = scriptObject(object);
    if (!so)
        raise("<INVALID OREF>");
    const auto clsPtr = currentClassOf(*so);
    const ClassDef *cls = clsPtr.get();
    const PropertyDef *pd = findProperty(*cls, name);
    if (pd && pd->get)
        return pd->get(*this, *so);
    if (findAccessor(*cls, name, "Get")) {
        CallArgs none;
        return callMethod(object, {}, name + "Get", none, true);
    }
    if (pd)
        return so->property(name);
    auto fallback = searchChain(*this, *cls, [](const ClassDef &c) {
        return c.ownFallbackGet() ? &c.ownFallbackGet() : nullptr;
    }, 0);
    if (fallback)
        return (*fallback)(*this, *so, name);
    if (openProperties(*cls))
        return so->property(name);
    raise("<PROPERTY DOES NOT EXIST>", name + ',' + cls->name());
}

void Process::setProperty(const Value &object, const QByteArray &name, const Value &value)
{
    auto so = scriptObject(object);
    if (!so)
        raise("<INVALID OREF>");
    if (value.isAbsent())
        raise("<UNDEFINED>");
    const auto clsPtr = currentClassOf(*so);
    const ClassDef *cls = clsPtr.get();
    const PropertyDef *pd = findProperty(*cls, name);
    if (pd && pd->set) {
        pd->set(*this, *so, value);
        return;
    }
    if (findAccessor(*cls, name, "Set")) {
        CallArgs a = CallArgs::fromValues({value});
        callMethod(object, {}, name + "Set", a, false);
        return;
    }
    if (pd) {
        so->setProperty(name, value);
        return;
    }
    auto fallback = searchChain(*this, *cls, [](const ClassDef &c) {
        return c.ownFallbackSet() ? &c.ownFallbackSet() : nullptr;
    }, 0);
    if (fallback) {
        (*fallback)(*this, *so, name, value);
        return;
    }
    if (openProperties(*cls)) {
        so->setProperty(name, value);
        return;
    }
    raise("<PROPERTY DOES NOT EXIST>", name + ',' + cls->name());
}

Value Process::universalMethod(ScriptObject *self, const ClassDef &cls, const QByteArray &name,
                               CallArgs &args, bool *handled)
{
    *handled = true;
    if (name == "%ClassName")
        return args.value(0).toBool() ? Value(cls.name()) : Value(shortClassName(cls.name()));
    if (name == "%IsA" || name == "%Extends")
        return Value::fromBool(classExtends(cls, args.value(0).toBytes()));
    if (name == "%Close" || name == "%ValidateObject")
        return Value(1);
    if (name == "%IsModified")
        return Value(0);
    if (name == "%OriginalNamespace")
        return Value(FNameSpace);
    if (name == "%GetParameter") {
        const QByteArray param = args.value(0).toBytes();
        const Value *v = searchChain(*this, cls, [&](const ClassDef &c) { return c.ownParameter(param); }, 0);
        return v ? *v : Value();
    }
    Q_UNUSED(self);
    *handled = false;
    return Value();
}

Value Process::callMethod(const Value &objectOrEmpty, const QByteArray &clsName,
                          const QByteArray &methodName, CallArgs &args, bool wantValue)
{
    std::shared_ptr<ScriptObject> so = scriptObject(objectOrEmpty);
    std::shared_ptr<const ClassDef> cls;
    if (so) {
        cls = currentClassOf(*so);
    } else {
        if (objectOrEmpty.isObject())
            raise("<INVALID OREF>");
        cls = findClass(clsName);
        if (!cls)
            raise("<CLASS DOES NOT EXIST>", clsName);
    }
    const MethodDef *m = findMethod(*cls, methodName);
    if (!m) {
        if (!so && methodName == "%New")
            return newObject(cls->name(), args);
        bool handled = false;
        Value v = universalMethod(so.get(), *cls, methodName, args, &handled);
        if (handled)
            return v;
        auto fallback = so ? searchChain(*this, *cls, [](const ClassDef &c) {
            return c.ownFallbackMethod() ? &c.ownFallbackMethod() : nullptr;
        }, 0) : nullptr;
        if (!fallback)
            raise("<METHOD DOES NOT EXIST>", methodName + ',' + cls->name());
        Frame f;
        f.kind = FrameKind::Native;
        f.routineName = cls->name();
        f.self = so;
        f.classContext = cls->name();
        FrameGuard guard(*this, f);
        MethodCall call{*this, so.get(), *cls, args, wantValue};
        Value result = (*fallback)(call, methodName);
        if (wantValue && result.isAbsent())
            return Value();
        return result;
    }
    if (!so && !m->classMethod)
        raise("<NO CURRENT OBJECT>", methodName + ',' + cls->name());
    return runMethod(*m, so, *cls, args, wantValue);
}

Value Process::runMethod(const MethodDef &m, const std::shared_ptr<ScriptObject> &self, const ClassDef &cls,
                         CallArgs &args, bool wantValue)
{
    Frame f;
    f.kind = FrameKind::Native;
    f.routineName = cls.name();
    f.self = self;
    f.classContext = cls.name();
    FrameGuard guard(*this, f);
    MethodCall call{*this, self.get(), cls, args, wantValue};
    Value v = m.fn(call);
    if (wantValue && v.isAbsent())
        return Value();
    return v;
}

// ##super(args): the implementation the class that defines the running method inherits, found
// through its super classes in the order members are found. It runs on the same object (or class
// context), so ".." inside it still reaches the object's own class.
Value Process::superCall(const Expr &e, bool wantValue)
{
    const Frame *running = nullptr;
    for (auto it = FFrames.crbegin(); it != FFrames.crend(); ++it) {
        const Frame *f = *it;
        if (f->routine && !f->routine->methodName.isEmpty()) {
            running = f;
            break;
        }
        if (f->kind == FrameKind::Routine || f->kind == FrameKind::Native)
            break;
    }
    if (!running)
        raise(merr::Syntax, "##super");
    const QByteArray methodName = running->routine->methodName;
    const QByteArray definedIn = running->routine->methodClass;
    auto defining = findClass(definedIn);
    if (!defining)
        raise("<CLASS DOES NOT EXIST>", definedIn);
    const MethodDef *m = nullptr;
    for (const QByteArray &super : defining->superNames()) {
        if (auto superClass = findClass(super)) {
            if ((m = findMethod(*superClass, methodName)))
                break;
        }
    }
    std::shared_ptr<ScriptObject> self = running->self;
    const QByteArray context = running->classContext.isEmpty() ? defining->name() : running->classContext;
    auto cls = findClass(context);
    if (!cls)
        cls = defining;
    CallArgs args = evalArgs(e.args);
    if (!m) {
        bool handled = false;
        if (!defining->superNames().isEmpty()) {
            Value v = universalMethod(self.get(), *cls, methodName, args, &handled);
            if (handled)
                return v;
        }
        raise("<METHOD DOES NOT EXIST>", methodName + ',' + defining->superName());
    }
    if (!self && !m->classMethod)
        raise("<NO CURRENT OBJECT>", methodName + ',' + cls->name());
    return runMethod(*m, self, *cls, args, wantValue);
}

Value Process::member(const Expr &e, bool wantValue)
{
    if (e.base && (e.base->kind == ExprKind::ClassRef || e.base->kind == ExprKind::SystemClass)) {
        const QByteArray &clsName = e.base->name;
        if (e.isParameter) {
            auto cls = findClass(clsName);
            if (!cls)
                raise("<CLASS DOES NOT EXIST>", clsName);
            const Value *v = searchChain(*this, *cls, [&](const ClassDef &c) { return c.ownParameter(e.name); }, 0);
            return v ? *v : Value();
        }
        if (!e.hasArgs)
            raise(merr::Syntax, "##class(" + clsName + ")." + e.name);
        CallArgs args = evalArgs(e.args);
        return callMethod(Value(), clsName, e.name, args, wantValue);
    }
    Value object;
    if (e.base) {
        object = eval(*e.base);
    } else {
        auto self = currentObject();
        if (self) {
            object = Value(std::static_pointer_cast<Object>(self));
        } else {
            const QByteArray context = FFrames.empty() ? QByteArray() : FFrames.back()->classContext;
            if (context.isEmpty())
                raise("<NO CURRENT OBJECT>");
            if (e.isParameter) {
                auto cls = findClass(context);
                const Value *v = cls ? searchChain(*this, *cls, [&](const ClassDef &c) { return c.ownParameter(e.name); }, 0) : nullptr;
                return v ? *v : Value();
            }
            if (!e.hasArgs)
                raise("<NO CURRENT OBJECT>");
            CallArgs args = evalArgs(e.args);
            return callMethod(Value(), context, e.name, args, wantValue);
        }
    }
    auto so = scriptObject(object);
    if (!so) {
        so = objectOfOrefNumber(*this, object);
        if (!so)
            raise("<INVALID OREF>");
        object = Value(std::static_pointer_cast<Object>(so));
    }
    const auto clsPtr = currentClassOf(*so);
    const ClassDef *cls = clsPtr.get();
    if (e.isParameter) {
        const Value *v = searchChain(*this, *cls, [&](const ClassDef &c) { return c.ownParameter(e.name); }, 0);
        return v ? *v : Value();
    }
    if (e.hasArgs) {
        const PropertyDef *pd = findMethod(*cls, e.name) ? nullptr : findProperty(*cls, e.name);
        if (pd && pd->multidimensional && !e.args.empty()) {
            Ref r;
            r.kind = Ref::Property;
            r.name = e.name;
            r.object = so;
            r.subs = evalSubscripts(e.args, false);
            bool defined = false;
            Value v = getRef(r, &defined);
            if (!defined)
                undefined(r);
            return v;
        }
        CallArgs args = evalArgs(e.args);
        return callMethod(object, {}, e.name, args, wantValue);
    }
    return getProperty(object, e.name);
}

// --- routine calls ---------------------------------------------------------------------------

CallArgs Process::evalArgs(const std::vector<ExprPtr> &actuals)
{
    CallArgs args;
    // Every call passes here: one allocation for all the arguments.
    args.reserve(int(actuals.size()));
    for (const ExprPtr &a : actuals) {
        if (a->kind == ExprKind::Omitted) {
            args.append(CallArg{Value::absent(), false, nullptr, {}});
        } else if (a->kind == ExprKind::ByRef) {
            Ref r = resolveRef(*a->base, true);
            if (r.kind != Ref::Local)
                raise(merr::Syntax, "." + refName(r));
            const Value *current = r.var->get(r.subs);
            args.append(CallArg{current ? *current : Value::absent(), true, r.var, r.subs});
        } else {
            args.append(CallArg{eval(*a), false, nullptr, {}});
        }
    }
    return args;
}

void Process::resolveEntry(const EntryRef &entry, QByteArray *label, QByteArray *routine,
                           bool *hasRoutine)
{
    *label = entry.label;
    *routine = entry.routine;
    *hasRoutine = entry.hasRoutine;
    if (entry.labelIndirect) {
        const QByteArray text = eval(*entry.labelIndirect).toBytes();
        const int caret = text.indexOf('^');
        if (caret >= 0 && !entry.hasRoutine) {
            *label = text.left(caret);
            *routine = text.mid(caret + 1);
            *hasRoutine = true;
        } else {
            *label = text;
        }
    }
    if (entry.routineIndirect) {
        *routine = eval(*entry.routineIndirect).toBytes();
        *hasRoutine = true;
    }
}

Value Process::extrinsic(const EntryRef &entry, const std::vector<ExprPtr> &actuals, bool hasActuals,
                         bool wantValue)
{
    QByteArray label, routineName;
    bool hasRoutine = false;
    resolveEntry(entry, &label, &routineName, &hasRoutine);
    CallArgs args = evalArgs(actuals);
    return callEntry(label, entry.offset, routineName, hasRoutine, args, hasActuals, wantValue);
}

Value Process::callRoutine(const QByteArray &label, const QByteArray &routineName, CallArgs &args,
                           bool wantValue)
{
    return callEntry(label, 0, routineName, true, args, args.size() > 0, wantValue);
}

Value Process::callEntry(const QByteArray &label, int offset, const QByteArray &routineName,
                         bool hasRoutine, CallArgs &args, bool hasActuals, bool wantValue)
{
    QByteArray name = routineName;
    if (!hasRoutine) {
        name.clear();
        for (auto it = FFrames.rbegin(); it != FFrames.rend(); ++it) {
            const Frame *f = *it;
            if (f->kind == FrameKind::Direct) {
                name = FDirectRoutine;
                break;
            }
            if (f->kind == FrameKind::Routine || f->kind == FrameKind::DoBlock
                || (f->kind == FrameKind::Native && !f->nativeLabel.isNull())) {
                // A method's code is stored with its class, not as a routine: its own labels
                // are found in the code being run, keeping the method's object.
                if (f->routine && !f->classContext.isEmpty() && !label.isEmpty()
                    && f->routine->labelIndex(label) >= 0 && !offset) {
                    return callLine(f->routine, f->routine->labelIndex(label), args, hasActuals,
                                    wantValue, f->self, f->classContext);
                }
                name = f->routineName;
                break;
            }
        }
        if (name.isEmpty())
            raise("<NOLINE>", label);
    }
    // A native routine may be completed by stored lines of the same name: a label the native
    // one lacks comes from the stored routine (the dispatcher's start and stop entry points,
    // which an installation loads, complete its native request entry points).
    const NativeRoutine *native = FRegistry.findRoutine(name);
    if (const RoutineFn *fn = native && !offset ? native->find(label) : nullptr) {
        Frame f;
        f.kind = FrameKind::Native;
        f.routineName = name;
        f.nativeLabel = label.isEmpty() ? QByteArray("") : label;
        FrameGuard guard(*this, f);
        RoutineCall call{*this, args, wantValue};
        Value v = (*fn)(call);
        if (wantValue && v.isAbsent())
            return Value();
        return v;
    }
    auto parsed = routine(name);
    if (!parsed)
        raise(native ? "<NOLINE>" : "<NOROUTINE>", native ? label + '^' + name : name);
    if (parsed->lines.empty())
        raise("<NOLINE>", label + '^' + name);
    int index = label.isEmpty() ? 0 : parsed->labelIndex(label);
    if (index < 0)
        raise("<NOLINE>", label + '^' + name);
    if (offset) {
        const int wanted = parsed->lines[size_t(index)].lineNumber + offset;
        index = -1;
        for (size_t i = 0; i < parsed->lines.size(); ++i) {
            if (parsed->lines[i].lineNumber == wanted) {
                index = int(i);
                break;
            }
        }
        if (index < 0)
            raise("<NOLINE>", label + '+' + QByteArray::number(offset) + '^' + name);
    }
    return callLine(parsed, index, args, hasActuals, wantValue, nullptr, {});
}

Value Process::callParsed(std::shared_ptr<const ParsedRoutine> parsed, const QByteArray &label,
                          CallArgs &args, bool wantValue, std::shared_ptr<ScriptObject> self,
                          QByteArray classContext)
{
    if (!parsed || parsed->lines.empty())
        raise("<NOLINE>", label);
    const int index = label.isEmpty() ? 0 : parsed->labelIndex(label);
    if (index < 0)
        raise("<NOLINE>", label + '^' + parsed->name);
    return callLine(std::move(parsed), index, args, false, wantValue, std::move(self), classContext);
}

Value Process::callLine(std::shared_ptr<const ParsedRoutine> parsed, int index, CallArgs &args,
                        bool hasActuals, bool wantValue, std::shared_ptr<ScriptObject> self,
                        const QByteArray &classContext)
{
    const RoutineLine &rl = parsed->lines[size_t(index)];
    if ((hasActuals || args.size() > 0) && !rl.hasFormals)
        raise("<PARAMETER>", rl.label + '^' + parsed->name);
    if (args.size() > int(rl.formals.size()))
        raise("<PARAMETER>", rl.label + '^' + parsed->name);
    Frame f;
    f.kind = FrameKind::Routine;
    f.routine = parsed;
    f.routineName = parsed->name;
    f.lineIndex = index;
    f.lineNumber = rl.lineNumber;
    f.self = std::move(self);
    f.classContext = classContext;
    f.restoreTest = wantValue;
    if (rl.procedure) {
        f.privateScope = std::make_unique<SymbolTable>();
        f.scope = f.privateScope.get();
        f.publicList = &rl.publicList;
    }
    FrameGuard guard(*this, f);
    runLocated([&] {
        for (size_t i = 0; i < rl.formals.size(); ++i) {
            const Formal &formal = rl.formals[i];
            newName(formal.name);
            const int ai = int(i);
            if (ai < args.size() && args.at(ai).byRef && args.at(ai).ref && args.at(ai).refSubs.isEmpty()) {
                scopeFor(formal.name).insert(formal.name, args.at(ai).ref);
                continue;
            }
            Value v = args.value(ai);
            if (v.isAbsent() && formal.defaultValue)
                v = eval(*formal.defaultValue);
            if (!v.isAbsent())
                variable(formal.name, true)->set({}, v);
        }
    });
    return runFrame(f, wantValue, index, rl.procedure ? &rl.procBody : nullptr);
}

Value Process::runFrame(Frame &f, bool wantValue, int start, const Block *body)
{
    FQuitHasValue = false;
    return runLocated([&]() -> Value {
        const Flow flow = body ? runBlock(*body) : runRoutineLines(f, start, f.dotLevel);
        if (flow == Flow::Goto)
            raise("<NOLINE>");
        if ((flow == Flow::Quit || flow == Flow::Return) && FQuitHasValue) {
            Value v = std::move(FQuitValue);
            FQuitValue = Value();
            FQuitHasValue = false;
            return v;
        }
        if (wantValue)
            raise("<COMMAND>");
        return Value::absent();
    });
}

} // namespace ts
