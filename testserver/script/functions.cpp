// The $ functions and special variables that need the process: variables ($D $G $O $Q $NA
// $I), lazy ones ($S $CASE), objects ($ISOBJECT $ZOBJREF $CLASSNAME $METHOD ...), the stack, the
// namespace, and "*" positions in $EXTRACT, $PIECE and $LIST.

#include "testserver/script/functions.h"

#include "testserver/script/lexer.h"
#include "testserver/script/mlist.h"
#include "testserver/script/parser.h"
#include "testserver/script/process.h"
#include "testserver/script/runtime.h"

#include <algorithm>

namespace ts {

namespace {

// Each row has the full name, the short form and the id; where a function has no short form the
// full name stands twice.
const Keyword<int> FunctionNames[] = {
    {"DATA", "D", int(Fn::Data)},          {"GET", "G", int(Fn::Get)},
    {"ORDER", "O", int(Fn::Order)},        {"QUERY", "Q", int(Fn::Query)},
    {"NAME", "NA", int(Fn::Name)},         {"SELECT", "S", int(Fn::Select)},
    {"CASE", "CASE", int(Fn::Case)},       {"INCREMENT", "I", int(Fn::Increment)},
    {"ISOBJECT", "ISOBJECT", int(Fn::IsObject)},
    {"ZOBJREF", "ZOBJREF", int(Fn::ZObjRef)},
    {"TEXT", "T", int(Fn::Text)},          {"STACK", "ST", int(Fn::Stack)},
    {"CLASSNAME", "CLASSNAME", int(Fn::ClassName)},
    {"ZUTIL", "ZU", int(Fn::ZUtil)},       {"METHOD", "METHOD", int(Fn::Method)},
    {"CLASSMETHOD", "CLASSMETHOD", int(Fn::ClassMethod)},
    {"PROPERTY", "PROPERTY", int(Fn::Property)},
    {"PARAMETER", "PARAMETER", int(Fn::Parameter)},
    {"LISTNEXT", "LISTNEXT", int(Fn::ListNext)},
    {"ZOBJCLASSMETHOD", "ZOBJCLASSMETHOD", int(Fn::ZObjClassMethod)},
    {"EXTRACT", "E", int(Fn::Extract)},    {"PIECE", "P", int(Fn::Piece)},
    {"LIST", "LI", int(Fn::List)},         {"VIEW", "V", int(Fn::View)},
};

// Different names may share an id: $NAMESPACE answers as $ZNSPACE does, and $ETRAP as $ZTRAP.
const Keyword<int> VariableNames[] = {
    {"TEST", "T", int(SVar::Test)},          {"JOB", "J", int(SVar::Job)},
    {"STACK", "ST", int(SVar::Stack)},       {"ZNSPACE", "ZNSPACE", int(SVar::Namespace)},
    {"NAMESPACE", "NAMESPACE", int(SVar::Namespace)},
    {"IO", "IO", int(SVar::IO)},             {"X", "X", int(SVar::X)},
    {"Y", "Y", int(SVar::Y)},                {"ZVERSION", "ZV", int(SVar::ZVersion)},
    {"ZERROR", "ZE", int(SVar::ZError)},     {"ECODE", "EC", int(SVar::ECode)},
    {"ESTACK", "ES", int(SVar::EStack)},     {"TLEVEL", "TL", int(SVar::TLevel)},
    {"PRINCIPAL", "P", int(SVar::Principal)},{"ZNAME", "ZN", int(SVar::ZName)},
    {"ZREFERENCE", "ZR", int(SVar::ZReference)},
    {"DEVICE", "DEVICE", int(SVar::Device)}, {"QUIT", "Q", int(SVar::Quit)},
    {"KEY", "K", int(SVar::Key)},            {"STORAGE", "S", int(SVar::Storage)},
    {"ZTRAP", "ZT", int(SVar::ZTrap)},       {"ETRAP", "ET", int(SVar::ZTrap)},
};

// The array is taken by reference to keep its length. The name must already be in capitals, and -1
// means unknown, which specialVariable and setSpecialVariable test as func < 0.
template <size_t N>
int lookup(const Keyword<int> (&table)[N], const QByteArray &upper)
{
    const Keyword<int> *k = findKeyword(table, upper);
    return k ? k->id : -1;
}

int direction(const Value &v)
{
    // Only 1 and -1 are directions; 0 or 2 is an error rather than being rounded to a side.
    const qint64 d = v.toInt64();
    if (d != 1 && d != -1)
        throw MError(merr::Function, "direction");
    return int(d);
}

} // namespace

int contextFunctionId(const QByteArray &name)
{
    return lookup(FunctionNames, name.toUpper());
}

int specialVariableId(const QByteArray &name)
{
    return lookup(VariableNames, name.toUpper());
}

Value Process::function(const Expr &e)
{
    // Builtins work on plain values, so their arguments are evaluated here and handed over. The
    // functions in the switch below need references, or must leave some arguments unevaluated, and
    // so do it themselves.
    if (e.builtin) {
        // Looked up once; afterwards comparing pointers is enough to recognise $LISTBUILD.
        static const Builtin *listBuild = findBuiltin("LISTBUILD");
        std::vector<Value> args;
        args.reserve(e.args.size());
        for (const ExprPtr &a : e.args) {
            if (a->kind == ExprKind::ByRef)
                raise(merr::Syntax, "$" + e.name);
            // The value of "*" depends on the subject before it, so functionStarAware builds the
            // argument list for such a call.
            if (a->kind == ExprKind::StarEnd)
                return functionStarAware(e, e.builtin);
            args.push_back(e.builtin == listBuild ? listBuildArgument(*a) : eval(*a));
        }
        return callBuiltin(*e.builtin, FEnv, args);
    }
    // Evaluates at the moment of the call and again on each further call, so a case should ask
    // once for each argument and keep the value.
    const auto arg = [&](size_t i) { return i < e.args.size() ? eval(*e.args[i]) : Value::absent(); };
    const size_t n = e.args.size();
    const auto needArgs = [&](size_t min, size_t max) {
        if (n < min || n > max)
            raise(merr::Syntax, "$" + e.name);
    };
    switch (Fn(e.func)) {
    case Fn::Data: {
        needArgs(1, 2);
        const int d = dataRef(resolveRef(*e.args[0], false));
        if (n == 2) {
            // $DATA(x,target): the value of x goes to target when there is one.
            const Ref src = resolveRef(*e.args[0], false);
            bool defined = false;
            const Value v = getRef(src, &defined);
            // A node that has only descendants has no value to give, so the target keeps what it
            // had.
            if (defined)
                setRef(resolveRef(*e.args[1], true), v);
        }
        return Value(d);
    }
    case Fn::Get: {
        needArgs(1, 2);
        bool defined = false;
        const Value v = getRef(resolveRef(*e.args[0], false), &defined);
        if (defined)
            return v;
        // The default is evaluated only when the variable has no value, so side effects in it do
        // not happen otherwise.
        return n == 2 ? eval(*e.args[1]) : Value();
    }
    case Fn::Order: {
        needArgs(1, 3);
        const Ref r = resolveRef(*e.args[0], false, true);
        // The direction may be left out in the middle, as in $ORDER(x(1),,t), and is then forward.
        const int dir = n >= 2 && e.args[1]->kind != ExprKind::Omitted ? direction(arg(1)) : 1;
        // $ORDER moves along the last subscript, so a bare name has nothing to move along.
        if (r.subs.isEmpty())
            raise(merr::Function, "$ORDER");
        QByteArray next;
        switch (r.kind) {
        case Ref::Local: next = r.var ? r.var->order(r.subs, dir) : QByteArray(); break;
        case Ref::Global: next = globalsOf(r).order(r.name, r.subs, dir); break;
        case Ref::PrivateGlobal: next = FPrivateGlobals.order(r.name, r.subs, dir); break;
        case Ref::Property: {
            const LocalVar *t = r.object->findPropertyTree(r.name);
            next = t ? t->order(r.subs, dir) : QByteArray();
            break;
        }
        }
        // The third argument receives the value of the node found. At the end of the level, or
        // when that node has only descendants, it is left alone.
        if (n == 3 && !next.isEmpty()) {
            Ref found = r;
            // The found subscript takes the place of the last one: from x(1,"") with "a" found,
            // the value of x(1,"a") is read.
            found.subs.last() = next;
            bool defined = false;
            const Value v = getRef(found, &defined);
            if (defined)
                setRef(resolveRef(*e.args[2], true), v);
        }
        // "10" comes back as a number, while a text such as "010" stays a string; an empty result
        // means there is no further subscript.
        return isCanonicalNumber(next) ? Value::numberFromText(next) : Value(next);
    }
    case Fn::Query: {
        needArgs(1, 2);
        const Ref r = resolveRef(*e.args[0], false, true);
        const int dir = n == 2 ? direction(arg(1)) : 1;
        std::optional<Subscripts> next;
        switch (r.kind) {
        case Ref::Local: if (r.var) next = r.var->query(r.subs, dir); break;
        case Ref::Global: next = globalsOf(r).query(r.name, r.subs, dir); break;
        case Ref::PrivateGlobal: next = FPrivateGlobals.query(r.name, r.subs, dir); break;
        case Ref::Property: {
            const LocalVar *t = r.object->findPropertyTree(r.name);
            if (t)
                next = t->query(r.subs, dir);
            break;
        }
        }
        // No further node gives the empty string, which ends a $QUERY loop. Otherwise the answer
        // is the full reference as text, with the subscripts found.
        if (!next)
            return Value();
        return Value(refName(r, *next));
    }
    case Fn::Name: {
        needArgs(1, 2);
        // Naming a global is no reference to it: the naked indicator stays as it was.
        const NakedReference naked = FNaked;
        Ref r = resolveRef(*e.args[0], false, true);
        // Put back before the second argument is evaluated, so a global that is read there still
        // moves the indicator.
        FNaked = naked;
        if (n == 2) {
            const qint64 keep = arg(1).toInt64();
            if (keep < 0)
                raise(merr::Function, "$NAME");
            // $NAME(x(1,2,3),2) gives x(1,2), a count of 0 gives the bare name, and a count beyond
            // the subscripts keeps them all.
            if (keep < r.subs.size())
                r.subs = r.subs.first(qsizetype(keep));
        }
        return Value(refName(r));
    }
    case Fn::Select:
        // Condition and value come in pairs. Evaluation stops at the first true condition, so
        // later conditions and the values of false ones are never run.
        for (size_t i = 0; i + 1 < n; i += 2) {
            if (eval(*e.args[i]).toBool())
                return eval(*e.args[i + 1]);
        }
        raise("<SELECT>");
    case Fn::Case: {
        if (n < 3)
            raise(merr::Syntax, "$CASE");
        // Evaluated once and compared with each case in turn.
        const Value subject = eval(*e.args[0]);
        for (size_t i = 1; i + 1 < n; i += 2) {
            // An omitted case is the default and matches as soon as it is reached, so any pair
            // after it is not considered.
            if (e.args[i]->kind == ExprKind::Omitted)
                return eval(*e.args[i + 1]);
            if (equals(subject, eval(*e.args[i])))
                return eval(*e.args[i + 1]);
        }
        raise("<ILLEGAL VALUE>", "$CASE");
    }
    case Fn::Increment: {
        needArgs(1, 2);
        // Evaluated before the update, so that no script code runs inside the callback that the
        // store calls.
        const Value by = n == 2 ? arg(1) : Value(1);
        const Ref r = resolveRef(*e.args[0], true);
        if (r.kind == Ref::Global) {
            // Reading, adding and storing happen in one call on the store. With a separate getRef
            // and setRef, another job could write in between and both would get the same number.
            const auto stored = globalsOf(r).update(r.name, r.subs, [&](const std::optional<StoredValue> &old) {
                const Value current = old ? Value::fromStored(*old) : Value(0);
                return add(current, by).toStored();
            });
            if (!stored)
                raise("<SUBSCRIPT>", refName(r));
            return Value::fromStored(*stored);
        }
        // Locals, properties and private globals belong to this job, so a plain read and write
        // will do. A missing value counts as 0, so the first $INCREMENT gives the step itself.
        bool defined = false;
        const Value current = getRef(r, &defined);
        const Value next = add(defined ? current : Value(0), by);
        setRef(r, next);
        return next;
    }
    case Fn::IsObject: {
        needArgs(1, 1);
        const Value v = arg(0);
        // Both tests are needed, since a value can be of the object kind and still hold a null
        // pointer.
        return Value::fromBool(v.isObject() && v.object());
    }
    case Fn::ZObjRef: {
        needArgs(1, 1);
        const Value v = arg(0);
        auto object = FOrefs->find(int(v.toInt64()));
        if (!object)
            return Value();
        return Value(std::static_pointer_cast<Object>(object));
    }
    case Fn::Text: {
        QByteArray label, routineName;
        bool hasRoutine = false;
        resolveEntry(e.entry, &label, &routineName, &hasRoutine);
        // Without a routine name the innermost frame that has a routine supplies it, so $TEXT(+1)
        // in an XECUTE reads the routine that called it.
        if (!hasRoutine) {
            for (auto it = FFrames.rbegin(); it != FFrames.rend(); ++it) {
                if ((*it)->routine) {
                    routineName = (*it)->routineName;
                    break;
                }
            }
        }
        auto parsed = routine(routineName);
        if (!parsed)
            return Value();
        int lineNo = 0;
        // $TEXT(+0) is the routine's name; any other offset without a label is a line number of
        // the source.
        if (label.isEmpty()) {
            if (e.entry.offset == 0)
                return Value(routineName);
            lineNo = e.entry.offset;
        } else {
            const int index = parsed->labelIndex(label);
            if (index < 0)
                return Value();
            lineNo = parsed->lines[size_t(index)].lineNumber + e.entry.offset;
        }
        // Line numbers begin at 1 and source at 0. A line before the first or after the last gives
        // the empty string, not an error.
        if (lineNo < 1 || lineNo > parsed->source.size())
            return Value();
        return Value(parsed->source.at(lineNo - 1));
    }
    case Fn::Stack: {
        needArgs(1, 2);
        const qint64 level = arg(0).toInt64();
        if (level == -1)
            return Value(stackLevel());
        if (level < 0 || level > stackLevel())
            return Value();
        // The level is used directly as the index, which holds as long as stackLevel() stays below
        // the number of frames.
        const Frame *f = FFrames[size_t(level)];
        if (n == 1) {
            switch (f->kind) {
            case FrameKind::Direct: return Value("");
            case FrameKind::Xecute: return Value("XECUTE");
            default: return Value("DO");
            }
        }
        const QByteArray what = arg(1).toBytes().toUpper();
        if (what == "PLACE") {
            if (f->routine)
                return Value(f->routineName);
            return Value(FDirectLocation);
        }
        return Value();
    }
    case Fn::ClassName: {
        needArgs(0, 1);
        // Without an argument the current object's class is the answer. In code without an object,
        // as in a class method, it is the class context of the innermost frame.
        if (n == 0) {
            if (auto self = currentObject())
                return Value(self->className());
            return FFrames.empty() ? Value() : Value(FFrames.back()->classContext);
        }
        const Value v = arg(0);
        auto so = std::dynamic_pointer_cast<ScriptObject>(v.object());
        return so ? Value(so->className()) : Value();
    }
    case Fn::ZUtil: {
        if (n == 0)
            raise(merr::Syntax, "$ZU");
        // The whole list goes along, so the function number is at index 0 and the real arguments
        // begin at 1.
        std::vector<Value> values;
        for (size_t i = 0; i < n; ++i)
            values.push_back(arg(i));
        return zutil(values.front().toInt64(), values);
    }
    case Fn::View: {
        std::vector<Value> values;
        for (size_t i = 0; i < n; ++i)
            values.push_back(arg(i));
        return view(values);
    }
    case Fn::Method: {
        if (n < 2)
            raise(merr::Syntax, "$METHOD");
        const Value object = arg(0);
        const QByteArray method = arg(1).toBytes();
        // The arguments from the third on are passed by value, so the method cannot change the
        // caller's variables through them.
        std::vector<ExprPtr> none;
        CallArgs args;
        for (size_t i = 2; i < n; ++i)
            args.append(CallArg{eval(*e.args[i]), false, nullptr, {}});
        if (!object.isObject())
            raise("<INVALID OREF>");
        return callMethod(object, {}, method, args, true);
    }
    case Fn::ClassMethod:
    case Fn::ZObjClassMethod: {
        if (n < 2)
            raise(merr::Syntax, "$CLASSMETHOD");
        const QByteArray cls = arg(0).toBytes();
        const QByteArray method = arg(1).toBytes();
        CallArgs args;
        for (size_t i = 2; i < n; ++i)
            args.append(CallArg{eval(*e.args[i]), false, nullptr, {}});
        // No object and a class name make this a call on the class; $METHOD above passes the
        // object and no class name.
        return callMethod(Value(), cls, method, args, true);
    }
    case Fn::Property: {
        needArgs(2, 2);
        return getProperty(arg(0), arg(1).toBytes());
    }
    case Fn::Parameter: {
        needArgs(2, 2);
        const Value target = arg(0);
        const QByteArray param = arg(1).toBytes();
        std::shared_ptr<const ClassDef> cls;
        // The target may be an object, whose own class is used, or the name of a class to look up.
        if (auto so = std::dynamic_pointer_cast<ScriptObject>(target.object()))
            cls = so->classPtr();
        else
            cls = findClass(target.toBytes());
        if (!cls)
            raise("<CLASS DOES NOT EXIST>", target.toBytes());
        CallArgs a = CallArgs::fromValues({Value(param)});
        bool handled = false;
        return universalMethod(nullptr, *cls, "%GetParameter", a, &handled);
    }
    case Fn::ListNext: {
        needArgs(3, 3);
        // The position and the value are both written back, so they must be variables passed by
        // reference.
        if (e.args[1]->kind != ExprKind::ByRef || e.args[2]->kind != ExprKind::ByRef)
            raise(merr::Syntax, "$LISTNEXT");
        const QByteArray list = arg(0).toBytes();
        const Ref ptrRef = resolveRef(*e.args[1]->base, true);
        const Ref valRef = resolveRef(*e.args[2]->base, true);
        bool defined = false;
        const qint64 pos = getRef(ptrRef, &defined).toInt64();
        // At the end the answer is 0 and the value variable keeps its last content, so a loop can
        // stop on the result alone.
        if (pos >= list.size()) {
            setRef(ptrRef, Value(pos));
            return Value(0);
        }
        ListReader reader(list.mid(pos));
        const Value element = reader.next();
        // The pointer is a byte offset into the list. The reader began at pos, so its own position
        // is added to it: an element of 3 bytes read at 5 leaves 8.
        setRef(ptrRef, Value(pos + reader.position()));
        // An element without a value, as in $LISTBUILD(1,,3), kills the variable, so the caller
        // can tell it from an empty string.
        if (element.isAbsent())
            killRef(valRef);
        else
            setRef(valRef, element);
        return Value(1);
    }
    case Fn::Extract:
    case Fn::Piece:
    case Fn::List:
        return functionStarAware(e);
    }
    raise(merr::Function, "$" + e.name);
}

Value Process::listBuildArgument(const Expr &arg)
{
    // An undefined local or global becomes an element without a value instead of going through
    // eval. Other expressions are evaluated as usual.
    switch (arg.kind) {
    case ExprKind::Local:
    case ExprKind::Global: {
        bool defined = false;
        const Value v = getRef(resolveRef(arg, false), &defined);
        return defined ? v : Value::absent();
    }
    default:
        return eval(arg);
    }
}

// "*" in $EXTRACT, $PIECE, $LIST, $LISTGET and $LISTDATA (builtin names the last two).
Value Process::functionStarAware(const Expr &e, const Builtin *builtin)
{
    static const Builtin *extract = findBuiltin("EXTRACT");
    static const Builtin *piece = findBuiltin("PIECE");
    static const Builtin *list = findBuiltin("LIST");
    // When the caller names no builtin, the function id selects one of three; whatever is neither
    // $EXTRACT nor $PIECE is treated as $LIST.
    const Builtin *b = builtin ? builtin : e.func == int(Fn::Extract) ? extract : e.func == int(Fn::Piece) ? piece : list;
    std::vector<Value> args;
    args.reserve(e.args.size());
    for (const ExprPtr &a : e.args) {
        if (a->kind != ExprKind::StarEnd) {
            args.push_back(eval(*a));
            continue;
        }
        // "*" is the last position: the length, the piece count or the element count.
        const QByteArray subject = args.empty() ? QByteArray() : args[0].toBytes();
        qint64 end = 0;
        // For "abcde" the last position is 5. For $PIECE with "a^b^c" and "^" it is two delimiters
        // plus one, so 3; an empty delimiter gives 0.
        if (b == extract) {
            end = subject.size();
        } else if (b == piece) {
            const QByteArray delim = args.size() > 1 ? args[1].toBytes() : QByteArray();
            end = delim.isEmpty() ? 0 : subject.count(delim) + 1;
        } else {
            end = qint64(listElements(subject).size());
        }
        // The offset is added as it evaluates: an end of 5 and an offset of -1 give position 4.
        if (a->base)
            end += eval(*a->base).toInt64();
        // A list position counted back past the first element is out of range; -1 would
        // otherwise name the last element.
        if (b != extract && b != piece && end < 0)
            raise("<RANGE>");
        args.push_back(Value(end));
    }
    return callBuiltin(*b, FEnv, args);
}

Value Process::specialVariable(const Expr &e)
{
    // A name that is not in VariableNames is tried among the variables that need no process. The
    // ts:: is necessary, as the member function of the same name would hide the free one.
    if (e.func < 0) {
        Value v;
        if (!ts::specialVariable(e.name, FEnv, &v))
            raise(merr::Syntax, "$" + e.name);
        return v;
    }
    switch (SVar(e.func)) {
    case SVar::Test: return Value::fromBool(FTest);
    case SVar::Job: return Value(FJob);
    case SVar::Stack: return Value(stackLevel());
    case SVar::Namespace: return Value(FNameSpace);
    case SVar::IO:
    // Both names give the same text, built from the job number: job 12 has "|TCP|12".
    case SVar::Principal: return Value("|TCP|" + QByteArray::number(FJob));
    case SVar::X: return Value(FX);
    case SVar::Y: return Value(FY);
    case SVar::ZVersion: return Value(FVersion);
    case SVar::ZError: return Value(FLastError);
    case SVar::ECode: return Value(FECode);
    case SVar::EStack: return Value(stackLevel());
    case SVar::TLevel: return Value(FTLevel);
    case SVar::This: {
        auto self = currentObject();
        return self ? Value(std::static_pointer_cast<Object>(self)) : Value();
    }
    case SVar::ZName: {
        // The innermost frame that has a routine name counts, passing over native ones; if there
        // is none, the routine set for direct mode is named.
        for (auto it = FFrames.rbegin(); it != FFrames.rend(); ++it) {
            if (!(*it)->routineName.isEmpty() && (*it)->kind != FrameKind::Native)
                return Value((*it)->routineName);
        }
        return Value(FDirectRoutine);
    }
    case SVar::ZReference: {
        // An empty name means that no global has been referenced yet. Otherwise the last reference
        // is put together again from the parts of the naked indicator.
        if (FNaked.name.isEmpty())
            return Value(QByteArray());
        Ref last;
        last.kind = FNaked.processPrivate ? Ref::PrivateGlobal : Ref::Global;
        last.name = FNaked.name;
        last.nameSpace = FNaked.nameSpace;
        return Value(refName(last, FNaked.subs));
    }
    case SVar::Device: return Value();
    case SVar::Quit: {
        // Dot blocks and XECUTE frames are passed over, because the question is how the
        // surrounding routine was called; outside any routine the answer is 0.
        for (auto it = FFrames.rbegin(); it != FFrames.rend(); ++it) {
            if ((*it)->kind == FrameKind::Routine)
                return Value::fromBool((*it)->restoreTest);
        }
        return Value(0);
    }
    case SVar::Key: return Value();
    case SVar::Storage: return Value(qint64(MaxStringLength) * 4);
    case SVar::ZTrap: return Value();
    }
    raise(merr::Syntax, "$" + e.name);
}

void Process::setSpecialVariable(const Expr &target, const Value &value)
{
    // Variables outside the process's own table are read-only.
    if (target.func < 0)
        raise(merr::Syntax, "SET $" + target.name);
    switch (SVar(target.func)) {
    // Assigning $X writes nothing to the output but moves the column that a later WRITE ?n starts
    // from.
    case SVar::X: FX = int(value.toInt64()); return;
    case SVar::Y: FY = int(value.toInt64()); return;
    case SVar::ECode: FECode = value.toBytes(); return;
    case SVar::ZError: FLastError = value.toBytes(); return;
    case SVar::Test: FTest = value.toBool(); return;
    // The assignment is accepted and the value is not kept; reading $ZTRAP or $ETRAP gives the
    // empty string.
    case SVar::ZTrap: return;
    // Takes the same way as the ZNSPACE command, so both change the namespace through
    // switchNamespace and not by writing FNameSpace here.
    case SVar::Namespace:
        switchNamespace(value.toBytes());
        return;
    default:
        raise(merr::Syntax, "SET $" + target.name);
    }
}

} // namespace ts
