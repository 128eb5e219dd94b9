#include "testserver/script/userclasses.h"

#include "testserver/script/lexer.h"
#include "testserver/script/merror.h"
#include "testserver/script/parser.h"
#include "testserver/script/process.h"
#include "testserver/script/routines.h"

namespace ts {

namespace {

// The items of a formal spec, split at the commas that stand outside strings and parentheses
// (a type may carry parameters, "%String(MAXLEN=50)", and a default may be any expression).
QList<QByteArray> specItems(const QByteArray &spec)
{
    QList<QByteArray> items;
    QByteArray current;
    int depth = 0;
    bool inString = false;
    for (char c : spec) {
        if (inString) {
            current.append(c);
            if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        if (c == ',' && depth == 0) {
            items.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    if (inString || depth != 0)
        throw MError(merr::Syntax, "formal spec " + spec);
    items.append(current);
    return items;
}

// Where the type of a formal ends: at the "=" of its default, outside the type's parameters.
qsizetype defaultStart(const QByteArray &item)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < item.size(); ++i) {
        const char c = item.at(i);
        if (inString) {
            if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == '=' && depth == 0)
            return i;
    }
    return -1;
}

bool isFormalName(const QByteArray &name)
{
    if (name.isEmpty() || !(Scanner::isAlpha(name.at(0)) || name.at(0) == '%'))
        return false;
    for (qsizetype i = 1; i < name.size(); ++i) {
        if (!Scanner::isAlpha(name.at(i)) && !Scanner::isDigit(name.at(i)))
            return false;
    }
    return true;
}

// A method whose definition cannot be run (a malformed formal spec) raises its error when called,
// as the server refuses to compile such a class; the rest of the class still runs.
MethodFn failingMethod(const MError &error)
{
    return [error](MethodCall &) -> Value { throw error; };
}

// A type that holds plain values: a "%" class of the library (%String, %Integer ...) or none.
bool userClassHoldsValues(const QByteArray &type)
{
    return type.isEmpty() || (type.startsWith('%') && !type.startsWith("%TM"));
}

// A global name without subscripts ("^Sample.PersonD"): what a default storage may name.
bool userStorageGlobalOk(const QByteArray &location)
{
    if (location.size() < 2 || location.at(0) != '^')
        return false;
    for (qsizetype i = 1; i < location.size(); ++i) {
        const char c = location.at(i);
        const bool ok = Scanner::isAlpha(c) || (i > 1 && (Scanner::isDigit(c) || c == '.')) || (i == 1 && c == '%');
        if (!ok)
            return false;
    }
    return true;
}

// The object's id lives beside its properties, under a name no property can have.
const QByteArray kUserObjectIdKey = QByteArrayLiteral("%%Id");

// %OpenId, %Save, %Id and %ExistsId of a persistent class with a default storage: an object is
// the $LIST at ^DataLocation(id), one position a property (a list property as a $LIST of its
// items). The code runs in the interpreter, like the class's own methods.
template <class Parse>
void addUserStorageMethods(ClassDef &cls, const ClassSource &source, Parse &parse)
{
    const ClassSourceStorage &storage = *source.storage;
    if (!userStorageGlobalOk(storage.dataLocation))
        return;
    QHash<QByteArray, QByteArray> collections;
    for (const ClassSourceProperty &p : source.properties)
        collections.insert(p.name, p.collection);
    const QByteArray global = storage.dataLocation;
    int last = 1;
    QHash<int, QByteArray> byPosition;
    for (const auto &[position, property] : storage.positions) {
        if (position < 2 || position > 1000 || !isFormalName(property) || !collections.contains(property))
            continue;
        byPosition.insert(position, property);
        last = qMax(last, position);
    }
    QList<QByteArray> load{" q:($g(id)=\"\")||'$d(" + global + "(id)) \"\"",
                           " n o,d,l,i s o=##class(" + source.name + ").%New(),d=$g(" + global + "(id))"};
    QList<QByteArray> store{" n d,l,k s d=$lb(\"\")"};
    for (int position = 2; position <= last; ++position) {
        const QByteArray property = byPosition.value(position);
        const QByteArray at = QByteArray::number(position);
        if (property.isEmpty()) {
            store.append(" s d=d_$lb(\"\")");
            continue;
        }
        if (collections.value(property) == "list") {
            load.append(" s l=$lg(d," + at + ") f i=1:1:$ll(l) d o." + property + ".Insert($lg(l,i))");
            store.append(" s l=\"\",k=\"\" f  s k=.." + property + ".Next(k) q:k=\"\"  s l=l_$lb(.." + property + ".GetAt(k))");
            store.append(" s d=d_$lb(l)");
        } else if (collections.value(property).isEmpty()) {
            load.append(" s o." + property + "=$lg(d," + at + ")");
            store.append(" s d=d_$lb(.." + property + ")");
        } else {
            store.append(" s d=d_$lb(\"\")");
        }
    }
    load.append(" q o");
    store.append(" s:id=\"\" id=$i(" + global + ") s " + global + "(id)=d q id");
    auto loadCode = parse("zKRVLoad", "id", load);
    auto storeCode = parse("zKRVStore", "id", store);
    const QByteArray className = source.name;
    cls.classMethod("%OpenId", [loadCode, className](MethodCall &call) -> Value {
        const Value id = call.args.value(0);
        CallArgs args;
        args.append(CallArg{id, false, nullptr, {}});
        const Value made = call.process.callParsed(loadCode, "zKRVLoad", args, true, nullptr, className);
        if (auto object = scriptObject(made))
            object->setProperty(kUserObjectIdKey, id);
        return made;
    });
    auto existsCode = parse("zKRVExists", "id", {" q:$g(id)=\"\" 0 q $d(" + global + "(id))>0"});
    cls.classMethod("%ExistsId", [existsCode, className](MethodCall &call) -> Value {
        CallArgs args;
        args.append(CallArg{call.args.value(0), false, nullptr, {}});
        return call.process.callParsed(existsCode, "zKRVExists", args, true, nullptr, className);
    });
    cls.method("%Id", [](MethodCall &call) { return call.self->property(kUserObjectIdKey); });
    cls.method("%Save", [storeCode, className](MethodCall &call) -> Value {
        CallArgs args;
        args.append(CallArg{call.self->property(kUserObjectIdKey), false, nullptr, {}});
        const Value id = call.process.callParsed(storeCode, "zKRVStore", args, true, call.self->shared_from_this(), className);
        call.self->setProperty(kUserObjectIdKey, id);
        return Value(1);
    });
}

} // namespace

QByteArray formalListFromSpec(const QByteArray &formalSpec)
{
    if (formalSpec.trimmed().isEmpty())
        return {};
    QList<QByteArray> formals;
    for (const QByteArray &raw : specItems(formalSpec)) {
        QByteArray item = raw.trimmed();
        QByteArray prefix;
        if (item.startsWith('&') || item.startsWith('*')) {
            prefix = item.left(1);
            item = item.mid(1).trimmed();
        }
        QByteArray defaultValue;
        const qsizetype eq = defaultStart(item);
        if (eq >= 0) {
            defaultValue = item.mid(eq + 1).trimmed();
            item = item.left(eq).trimmed();
            if (defaultValue.isEmpty())
                throw MError(merr::Syntax, "formal spec " + formalSpec);
        }
        const qsizetype colon = item.indexOf(':');
        const QByteArray name = (colon >= 0 ? item.left(colon) : item).trimmed();
        if (!isFormalName(name))
            throw MError(merr::Syntax, "formal spec " + formalSpec);
        QByteArray formal = prefix + name;
        if (!defaultValue.isEmpty())
            formal += '=' + defaultValue;
        formals.append(formal);
    }
    return formals.join(',');
}

UserClassResolver::UserClassResolver(std::shared_ptr<const ClassSourceProvider> provider)
    : FProvider(std::move(provider))
{
}

int UserClassResolver::buildCount() const
{
    std::lock_guard guard(FMutex);
    return FBuilds;
}

std::shared_ptr<const ClassDef> UserClassResolver::resolve(Process &process, const QByteArray &name)
{
    if (!FProvider || name.isEmpty())
        return nullptr;
    // The job's namespace has its own classes; the "%" classes are the system's, one for all.
    const QByteArray &nameSpace = process.store().nameSpace();
    // Read before the stamp, so that a change made meanwhile moves it past what an entry keeps.
    const std::optional<quint64> generation = FProvider->generation();
    // A class already built: while nothing changed since its stamp last matched, it is the
    // class; otherwise it is checked by its stamp alone.
    if (generation) {
        std::lock_guard guard(FMutex);
        const Entry *entry = FClasses.find(nameSpace, name);
        if (entry && entry->checkedAt == generation)
            return entry->cls;
    }
    if (const std::optional<QByteArray> stamp = FProvider->classStampIn(nameSpace, name)) {
        std::lock_guard guard(FMutex);
        Entry *entry = FClasses.find(nameSpace, name);
        if (entry && entry->stamp == *stamp) {
            entry->checkedAt = generation;
            return entry->cls;
        }
    }
    std::optional<ClassSource> source = FProvider->classSourceIn(nameSpace, name);
    if (!source) {
        std::lock_guard guard(FMutex);
        FClasses.remove(nameSpace, name);
        return nullptr;
    }
    {
        std::lock_guard guard(FMutex);
        const Entry *entry = FClasses.find(nameSpace, name);
        if (entry && entry->stamp == source->stamp)
            return entry->cls;
    }
    // Built outside the lock: another job may build the same class meanwhile, and either
    // result is the same class.
    std::shared_ptr<const ClassDef> built = build(process, *source);
    std::lock_guard guard(FMutex);
    FClasses(nameSpace, name) = Entry{source->stamp, built, generation};
    ++FBuilds;
    return built;
}

std::shared_ptr<const ClassDef> UserClassResolver::build(Process &process, const ClassSource &source) const
{
    const QByteArray className = source.name;
    ClassDef cls(className, source.superClasses.join(','));
    const QByteArray routineName = className + ".1";

    // Include routines are read now, as the server reads them when it compiles the class.
    GlobalStore *store = &process.store();
    const MacroTable::IncludeLoader includes = [store](const QByteArray &include, QList<QByteArray> *out) {
        return readRoutineLines(*store, "rINC", include, out);
    };
    QList<QByteArray> preamble;
    for (const QByteArray &include : source.includeCode) {
        if (!include.trimmed().isEmpty())
            preamble.append("#include " + include.trimmed());
    }
    // One routine per method: the label line "zName(formals)" and the method's lines.
    auto parse = [&](const QByteArray &label, const QByteArray &formals, const QList<QByteArray> &code,
                     const QByteArray &methodName = {}) {
        QList<QByteArray> lines = preamble;
        lines.append(label + '(' + formals + ')');
        lines += code;
        auto parsed = std::make_shared<ParsedRoutine>(Parser::parseRoutine(routineName, lines, includes));
        parsed->source = lines;
        if (!methodName.isEmpty()) {
            parsed->methodClass = className;
            parsed->methodName = methodName;
        }
        return std::shared_ptr<const ParsedRoutine>(std::move(parsed));
    };

    for (const ClassSourceParameter &p : source.parameters)
        cls.parameter(p.name, Value(p.value).normalizedNumber());

    for (const ClassSourceProperty &p : source.properties) {
        PropertyDef def;
        def.name = p.name;
        def.multidimensional = p.multiDimensional;
        if (!p.initialExpression.trimmed().isEmpty()) {
            const QByteArray label = "zInit" + p.name;
            auto parsed = parse(label, {}, {" q " + p.initialExpression.trimmed()});
            def.initial = [parsed, label, className](Process &process, ScriptObject &object) {
                CallArgs none;
                return process.callParsed(parsed, label, none, true, object.shared_from_this(), className);
            };
        }
        if (p.collection == "list" && !p.multiDimensional && p.initialExpression.trimmed().isEmpty()) {
            const QByteArray listClass = userClassHoldsValues(p.type) ? "%Library.ListOfDataTypes" : "%Library.ListOfObjects";
            def.initial = [listClass](Process &process, ScriptObject &) {
                CallArgs none;
                return process.newObject(listClass, none);
            };
        }
        cls.property(std::move(def));
    }

    for (const ClassSourceMethod &m : source.methods) {
        MethodFn fn;
        try {
            // Labels allow "%" only in front; the methods' own routines keep their names apart.
            const QByteArray label = 'z' + QByteArray(m.name).replace('%', "");
            auto parsed = parse(label, formalListFromSpec(m.formalSpec), m.code, m.name);
            fn = [parsed, label](MethodCall &call) {
                std::shared_ptr<ScriptObject> self = call.self ? call.self->shared_from_this() : nullptr;
                return call.process.callParsed(parsed, label, call.args, call.wantValue, std::move(self),
                                               call.cls.name());
            };
        } catch (const MError &e) {
            fn = failingMethod(e);
        }
        if (m.classMethod)
            cls.classMethod(m.name, std::move(fn));
        else
            cls.method(m.name, std::move(fn));
    }
    if (source.storage)
        addUserStorageMethods(cls, source, parse);
    return std::make_shared<const ClassDef>(std::move(cls));
}

} // namespace ts
