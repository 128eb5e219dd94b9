// Expression evaluation: values, variables (locals, globals, object properties, indirection),
// operators and pattern match.

#include "testserver/script/parser.h"
#include "testserver/script/process.h"
#include "testserver/script/runtime.h"
#include "testserver/script/systemtables.h"
#include "testserver/script/stackguard.h"

#include <QVarLengthArray>

namespace ts {

namespace {

bool classMatches(uchar c, quint8 classes)
{
    if (classes & PatE)
        return true;
    if ((classes & PatN) && c >= '0' && c <= '9')
        return true;
    if ((classes & PatU) && c >= 'A' && c <= 'Z')
        return true;
    if ((classes & PatL) && c >= 'a' && c <= 'z')
        return true;
    if ((classes & PatA) && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        return true;
    if ((classes & PatC) && (c < 32 || c == 127))
        return true;
    if ((classes & PatP) && ((c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96)
                             || (c >= 123 && c <= 126)))
        return true;
    return false;
}

// Backtracking over alternatives can take long on a hostile pattern: the process's checkpoint
// is looked at every so often, and the recursion is guarded.
struct MatchRun {
    Process &process;
    unsigned steps = 0;
    void step()
    {
        if ((++steps & 0xfff) == 0)
            process.checkpoint();
    }
};

bool matchFrom(MatchRun &run, const PatternSeq &seq, size_t index, const QByteArray &s, int pos);

// count repetitions of atom seq[index] already matched, ending at pos.
bool matchRepeat(MatchRun &run, const PatternSeq &seq, size_t index, int count, const QByteArray &s, int pos)
{
    guardStack();
    run.step();
    const PatternAtom &a = seq[index];
    const int max = a.max < 0 ? INT_MAX : a.max;
    if (!a.alternatives.empty()) {
        if (count >= a.min && matchFrom(run, seq, index + 1, s, pos))
            return true;
        if (count >= max)
            return false;
        for (const PatternSeq &alt : a.alternatives) {
            for (int end = pos + 1; end <= s.size(); ++end) {
                if (matchFrom(run, alt, 0, s.left(end), pos) && matchRepeat(run, seq, index, count + 1, s, end))
                    return true;
            }
        }
        return false;
    }
    // Classes and literals: find how far the atom can repeat, then try the counts from the
    // longest down (iteratively, so long strings do not recurse deeply).
    std::vector<int> ends{pos};
    int at = pos;
    while (int(ends.size()) - 1 < max) {
        if (a.isLiteral) {
            if (a.literal.isEmpty() || s.mid(at, a.literal.size()) != a.literal)
                break;
            at += int(a.literal.size());
        } else {
            if (at >= s.size() || !classMatches(uchar(s.at(at)), a.classes))
                break;
            ++at;
        }
        ends.push_back(at);
        if (a.isLiteral && a.literal.isEmpty())
            break;
    }
    for (int n = int(ends.size()) - 1; n >= 0; --n) {
        if (n + count < a.min)
            break;
        if (matchFrom(run, seq, index + 1, s, ends[size_t(n)]))
            return true;
    }
    return false;
}

bool matchFrom(MatchRun &run, const PatternSeq &seq, size_t index, const QByteArray &s, int pos)
{
    if (index == seq.size())
        return pos == s.size();
    return matchRepeat(run, seq, index, 0, s, pos);
}

} // namespace

bool Process::patternMatch(const Value &subject, const Expr &e)
{
    const QByteArray s = subject.toBytes();
    MatchRun run{*this};
    if (e.right) {
        const PatternSeq seq = Parser::parsePattern(eval(*e.right).toBytes());
        return matchFrom(run, seq, 0, s, 0);
    }
    return matchFrom(run, e.pattern, 0, s, 0);
}

// --- values ----------------------------------------------------------------------------------

Value Process::eval(const Expr &e)
{
    guardStack();
    switch (e.kind) {
    case ExprKind::Literal:
        return e.literal;
    case ExprKind::Local: {
        if (!e.hasArgs) {
            SymbolTable &table = scopeFor(e.name);
            auto it = table.constFind(e.name);
            if (it != table.constEnd()) {
                if (const Value *v = it.value()->get({}))
                    return *v;
            }
            raise("<UNDEFINED>", e.name);
        }
        // Subscripts first: evaluating them may create variables (and move the table's entries).
        const Subscripts subs = evalSubscripts(e.args, false);
        for (const QByteArray &s : subs) {
            if (s.isEmpty())
                raise("<SUBSCRIPT>", formatName(e.name, subs, false));
        }
        SymbolTable &table = scopeFor(e.name);
        auto it = table.constFind(e.name);
        if (it != table.constEnd()) {
            if (const Value *v = it.value()->get(subs))
                return *v;
        }
        raise("<UNDEFINED>", formatName(e.name, subs, false));
    }
    case ExprKind::Global:
    case ExprKind::Indirect: {
        if (e.kind == ExprKind::Indirect && !e.hasArgs) {
            // @x in an expression: the text is evaluated as an expression (a name, usually).
            const auto parsed = parsedExpression(eval(*e.base).toBytes());
            return eval(*parsed);
        }
        const Ref r = resolveRef(e, false);
        bool defined = false;
        Value v = getRef(r, &defined);
        if (!defined)
            undefined(r);
        return v;
    }
    case ExprKind::Unary: {
        const Value v = eval(*e.base);
        switch (e.op) {
        case Op::Neg: return neg(v);
        case Op::Plus: return plus(v);
        default: return logicalNot(v);
        }
    }
    case ExprKind::Binary:
    case ExprKind::Pattern:
        return binary(e);
    case ExprKind::Function:
        return function(e);
    case ExprKind::SpecialVar:
        return specialVariable(e);
    case ExprKind::Extrinsic:
        return extrinsic(e.entry, e.args, e.hasArgs, true);
    case ExprKind::Member:
        return member(e, true);
    case ExprKind::Super:
        return superCall(e, true);
    case ExprKind::This: {
        auto self = currentObject();
        if (!self)
            raise("<NO CURRENT OBJECT>");
        return Value(std::static_pointer_cast<Object>(self));
    }
    case ExprKind::Omitted:
        return Value::absent();
    case ExprKind::ClassRef:
    case ExprKind::SystemClass:
    case ExprKind::ByRef:
    case ExprKind::StarEnd:
        raise(merr::Syntax, e.name);
    }
    raise(merr::Syntax);
}

Value Process::binary(const Expr &e)
{
    // Operators nest to the left ("1+2+3" is (1+2)+3): the chain is walked with a loop, so that
    // the stack stays flat however many operators one expression strings together.
    QVarLengthArray<const Expr *, 16> chain;
    const Expr *leftmost = &e;
    while (leftmost->kind == ExprKind::Binary || leftmost->kind == ExprKind::Pattern) {
        chain.append(leftmost);
        leftmost = leftmost->base.get();
    }
    Value left = eval(*leftmost);
    for (qsizetype i = chain.size() - 1; i >= 0; --i) {
        const Expr &node = *chain[i];
        if (node.kind == ExprKind::Pattern)
            left = Value::fromBool(patternMatch(left, node) != node.negated);
        else
            left = applyOperator(node, left);
    }
    return left;
}

Value Process::applyOperator(const Expr &e, const Value &left)
{
    switch (e.op) {
    case Op::AndThen:
        if (!left.toBool())
            return Value(0);
        return Value::fromBool(eval(*e.right).toBool());
    case Op::OrElse:
        if (left.toBool())
            return Value(1);
        return Value::fromBool(eval(*e.right).toBool());
    default:
        break;
    }
    const Value right = eval(*e.right);
    bool result = false;
    switch (e.op) {
    case Op::Add: return add(left, right);
    case Op::Sub: return sub(left, right);
    case Op::Mul: return mul(left, right);
    case Op::Div: return div(left, right);
    case Op::IntDiv: return intDiv(left, right);
    case Op::Mod: return mod(left, right);
    case Op::Pow: return pow(left, right);
    case Op::Concat: return concat(left, right);
    case Op::Equal: result = equals(left, right); break;
    case Op::Less: result = numLess(left, right); break;
    case Op::Greater: result = numGreater(left, right); break;
    case Op::LessEq: result = !numGreater(left, right); break;
    case Op::GreaterEq: result = !numLess(left, right); break;
    case Op::Contains: result = contains(left, right); break;
    case Op::Follows: result = follows(left, right); break;
    case Op::SortsAfter: result = sortsAfter(left, right); break;
    case Op::And: result = left.toBool() && right.toBool(); break;
    case Op::Or: result = left.toBool() || right.toBool(); break;
    default: raise(merr::Syntax);
    }
    return Value::fromBool(result != e.negated);
}

// --- variables -------------------------------------------------------------------------------

Subscripts Process::evalSubscripts(const std::vector<ExprPtr> &args, bool allowEmptyLast)
{
    Q_UNUSED(allowEmptyLast);
    Subscripts subs;
    subs.reserve(qsizetype(args.size()));
    for (const ExprPtr &a : args)
        subs.append(eval(*a).toBytes());
    return subs;
}

Ref Process::resolveRef(const Expr &e, bool forWrite, bool allowEmptyLast)
{
    guardStack(); // name indirection may name itself: s c="@c",@c=1
    Ref r;
    switch (e.kind) {
    case ExprKind::Local:
        r.kind = Ref::Local;
        r.name = e.name;
        if (e.hasArgs)
            r.subs = evalSubscripts(e.args, allowEmptyLast);
        r.var = variable(e.name, forWrite);
        break;
    case ExprKind::Global:
        r.kind = e.processPrivate ? Ref::PrivateGlobal : Ref::Global;
        r.name = e.name;
        if (e.right) {
            // The global of another namespace; the namespace "^" names the job's own globals.
            r.nameSpace = eval(*e.right).toBytes();
            if (r.nameSpace == "^")
                r.kind = Ref::PrivateGlobal;
            else if (!knownNamespace(r.nameSpace))
                raise("<NAMESPACE>", r.nameSpace);
        }
        if (e.hasArgs)
            r.subs = evalSubscripts(e.args, allowEmptyLast);
        if (e.name.isEmpty()) {
            // ^(subs): the last global reference with its last subscript replaced, once its own
            // subscripts (which may refer to globals themselves) are evaluated.
            if (FNaked.name.isEmpty() || FNaked.subs.isEmpty())
                raise("<NAKED>");
            r.name = FNaked.name;
            r.kind = FNaked.processPrivate ? Ref::PrivateGlobal : Ref::Global;
            r.nameSpace = FNaked.nameSpace;
            r.subs = FNaked.subs.first(FNaked.subs.size() - 1) + r.subs;
        }
        if (!r.name.startsWith('$'))
            FNaked = {r.name, r.subs, r.kind == Ref::PrivateGlobal, r.kind == Ref::PrivateGlobal ? QByteArray() : r.nameSpace};
        if (e.name.startsWith('$')) {
            // ^$JOB: every running job as a node without a value, read from a snapshot.
            if (forWrite)
                raise("<PROTECT>", formatName(r.name, r.subs, true));
            r.kind = Ref::Local;
            r.systemVariable = true;
            r.var = std::make_shared<LocalVar>();
            for (const SystemTables::JobEntry &job : tables().jobs())
                r.var->set({QByteArray::number(job.job)}, Value(""));
        }
        break;
    case ExprKind::Indirect: {
        const QByteArray text = eval(*e.base).toBytes();
        const auto inner = parsedName(text);
        r = resolveRef(*inner, forWrite, allowEmptyLast && !e.hasArgs);
        if (e.hasArgs)
            r.subs += evalSubscripts(e.args, allowEmptyLast);
        break;
    }
    case ExprKind::Member: {
        r.kind = Ref::Property;
        r.name = e.name;
        if (e.isParameter || (e.base && (e.base->kind == ExprKind::ClassRef
                                         || e.base->kind == ExprKind::SystemClass)))
            raise(merr::Syntax, e.name);
        Value obj;
        if (e.base) {
            obj = eval(*e.base);
        } else {
            auto self = currentObject();
            if (!self)
                raise("<NO CURRENT OBJECT>");
            obj = Value(std::static_pointer_cast<Object>(self));
        }
        r.object = std::dynamic_pointer_cast<ScriptObject>(obj.object());
        if (!r.object)
            raise("<INVALID OREF>");
        if (e.hasArgs)
            r.subs = evalSubscripts(e.args, allowEmptyLast);
        break;
    }
    default:
        raise(merr::Syntax, "variable expected");
    }
    for (int i = 0; i < r.subs.size(); ++i) {
        if (r.subs.at(i).isEmpty() && !(allowEmptyLast && i == r.subs.size() - 1))
            raise("<SUBSCRIPT>", refName(r));
    }
    return r;
}

QByteArray Process::refName(const Ref &r) const
{
    return refName(r, r.subs);
}

QByteArray Process::refName(const Ref &r, const Subscripts &subs) const
{
    if (r.kind == Ref::Property)
        return formatName(r.name, subs, false);
    QByteArray text = formatName(r.name, subs, r.namedAsGlobal());
    if (!r.nameSpace.isNull()) {
        QByteArray quoted = r.nameSpace;
        quoted.replace("\"", "\"\"");
        text.insert(1, "|\"" + quoted + "\"|");
    } else if (r.kind == Ref::PrivateGlobal) {
        text.insert(1, "||");
    }
    return text;
}

bool Process::knownNamespace(const QByteArray &name) const
{
    return FTables ? FTables->hasNamespace(name) : SystemTables().hasNamespace(name);
}

void Process::undefined(const Ref &r) const
{
    if (r.kind == Ref::Property)
        raise("<UNDEFINED>", refName(r));
    raise("<UNDEFINED>", refName(r));
}

Value Process::getRef(const Ref &r, bool *defined)
{
    switch (r.kind) {
    case Ref::Local:
        if (r.var) {
            if (const Value *v = r.var->get(r.subs)) {
                *defined = true;
                return *v;
            }
        }
        *defined = false;
        return Value();
    case Ref::Global:
    case Ref::PrivateGlobal: {
        const auto stored = r.kind == Ref::Global ? globalsOf(r).get(r.name, r.subs)
                                                  : FPrivateGlobals.get(r.name, r.subs);
        *defined = stored.has_value();
        return stored ? Value::fromStored(*stored) : Value();
    }
    case Ref::Property: {
        if (r.subs.isEmpty()) {
            const auto clsPtr = currentClassOf(*r.object);
            const ClassDef *cls = clsPtr.get();
            const PropertyDef *pd = cls ? findProperty(*cls, r.name) : nullptr;
            if (!pd || !pd->multidimensional) {
                *defined = true;
                return getProperty(Value(std::static_pointer_cast<Object>(r.object)), r.name);
            }
        }
        const LocalVar *tree = r.object->findPropertyTree(r.name);
        const Value *v = tree ? tree->get(r.subs) : nullptr;
        *defined = v != nullptr;
        return v ? *v : Value();
    }
    }
    *defined = false;
    return Value();
}

void Process::setRef(const Ref &r, const Value &v)
{
    switch (r.kind) {
    case Ref::Local: {
        std::shared_ptr<LocalVar> var = r.var ? r.var : variable(r.name, true);
        if (v.isAbsent())
            raise("<UNDEFINED>");
        if (!var->set(r.subs, v.kept()))
            raise("<SUBSCRIPT>", refName(r));
        return;
    }
    case Ref::Global:
    case Ref::PrivateGlobal: {
        if (v.isAbsent())
            raise("<UNDEFINED>");
        if (r.kind == Ref::Global)
            checkStoreRoom(refName(r));
        const bool stored = r.kind == Ref::Global ? globalsOf(r).set(r.name, r.subs, v.toStored())
                                                  : FPrivateGlobals.set(r.name, r.subs, v.toStored());
        if (!stored)
            raise("<SUBSCRIPT>", refName(r));
        return;
    }
    case Ref::Property:
        if (r.subs.isEmpty()) {
            setProperty(Value(std::static_pointer_cast<Object>(r.object)), r.name, v);
            return;
        }
        {
            const auto clsPtr = currentClassOf(*r.object);
            const ClassDef *cls = clsPtr.get();
            const PropertyDef *pd = cls ? findProperty(*cls, r.name) : nullptr;
            if (!pd && !(cls && openProperties(*cls)))
                raise("<PROPERTY DOES NOT EXIST>", r.name + ',' + r.object->className());
            if (!r.object->propertyTree(r.name).set(r.subs, v))
                raise("<SUBSCRIPT>", refName(r));
        }
        return;
    }
}

void Process::killRef(const Ref &r)
{
    if (r.systemVariable)
        raise("<PROTECT>", refName(r));
    switch (r.kind) {
    case Ref::Local:
        if (r.var)
            r.var->kill(r.subs);
        return;
    case Ref::Global:
        globalsOf(r).kill(r.name, r.subs);
        return;
    case Ref::PrivateGlobal:
        FPrivateGlobals.kill(r.name, r.subs);
        return;
    case Ref::Property:
        r.object->propertyTree(r.name).kill(r.subs);
        return;
    }
}

int Process::dataRef(const Ref &r)
{
    switch (r.kind) {
    case Ref::Local:
        return r.var ? r.var->data(r.subs) : 0;
    case Ref::Global:
        return globalsOf(r).data(r.name, r.subs);
    case Ref::PrivateGlobal:
        return FPrivateGlobals.data(r.name, r.subs);
    case Ref::Property: {
        const LocalVar *tree = r.object->findPropertyTree(r.name);
        const int stored = tree ? tree->data(r.subs) : 0;
        if (r.subs.isEmpty() && stored == 0) {
            const auto clsPtr = currentClassOf(*r.object);
            const ClassDef *cls = clsPtr.get();
            const PropertyDef *pd = cls ? findProperty(*cls, r.name) : nullptr;
            if (pd && pd->get)
                return 1;
        }
        return stored;
    }
    }
    return 0;
}

} // namespace ts
