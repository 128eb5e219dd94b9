#include "testserver/script/process.h"

#include "testserver/script/parser.h"
#include "testserver/script/routines.h"
#include "testserver/script/runtime.h"

#include <utility>

namespace ts {

namespace {

constexpr int MaxParseCache = 512;
// Longer texts are parsed each time they come: they are seldom sent twice (BLOB blocks, generated
// code), and keeping them would let every large request add to the job's memory for good.
constexpr qsizetype MaxCachedText = 4096;

template <class Map>
void boundCache(Map &cache)
{
    if (cache.size() >= MaxParseCache)
        cache.clear();
}

} // namespace

QByteArray formatName(const QByteArray &name, const Subscripts &subs, bool global)
{
    QByteArray out = global ? "^" + name : name;
    if (subs.isEmpty())
        return out;
    out += '(';
    for (int i = 0; i < subs.size(); ++i) {
        if (i)
            out += ',';
        const QByteArray &s = subs.at(i);
        if (isCanonicalNumber(s)) {
            out += s;
        } else {
            QByteArray quoted = s;
            quoted.replace("\"", "\"\"");
            out += '"' + quoted + '"';
        }
    }
    out += ')';
    return out;
}

FrameGuard::FrameGuard(Process &process, Frame &frame) : p(process), f(frame)
{
    if (int(p.FFrames.size()) >= p.FMaxFrames)
        throw MError("<FRAMESTACK>");
    if (!f.scope)
        f.scope = &p.FGlobals;
    f.savedTest = p.FTest;
    p.FFrames.push_back(&f);
}

FrameGuard::~FrameGuard()
{
    for (auto it = f.undo.rbegin(); it != f.undo.rend(); ++it) {
        UndoEntry &u = *it;
        if (u.snapshot) {
            Process::SymbolTable current = std::move(*u.table);
            *u.table = std::move(u.saved);
            for (const QByteArray &name : std::as_const(u.keep)) {
                auto found = current.constFind(name);
                if (found != current.constEnd())
                    u.table->insert(name, found.value());
                else
                    u.table->remove(name);
            }
        } else if (u.old) {
            u.table->insert(u.name, std::move(u.old));
        } else {
            u.table->remove(u.name);
        }
    }
    f.undo.clear();
    if (f.restoreTest)
        p.FTest = f.savedTest;
    p.FFrames.pop_back();
}

namespace {

Frame directFrameFor(const QByteArray &routine)
{
    Frame f;
    f.kind = FrameKind::Direct;
    f.routineName = routine;
    return f;
}

} // namespace

DirectFrame::DirectFrame(Process &process)
    : frame(directFrameFor(process.FDirectRoutine)), guard(process, frame)
{
}

// ---------------------------------------------------------------------------------------------

Process::Process(GlobalStore &store, const NativeRegistry &registry, int job, QByteArray nameSpace,
                 ProcessIO *io)
    : FStore(store.inNamespace(nameSpace.isEmpty() ? DefaultNamespace : nameSpace)), FRegistry(registry), FJob(job),
      FNameSpace(FStore.nameSpace()), FIO(io),
      FVersion("Cache for UNIX (Korvel test server) 5.0"),
      FMeter(std::make_shared<TreeMeter>()), FOrefs(std::make_shared<OrefTable>()),
      FRoutines(std::make_unique<RoutineCache>())
{
}

GlobalStore &Process::globalsOf(const Ref &r)
{
    if (r.nameSpace.isNull())
        return FStore;
    const QByteArray upper = r.nameSpace.toUpper();
    if (upper == FStore.nameSpace())
        return FStore;
    if (!FExtendedStore || FExtendedStore->nameSpace() != upper)
        FExtendedStore = FStore.inNamespace(upper);
    return *FExtendedStore;
}

void Process::switchNamespace(const QByteArray &ns)
{
    const QByteArray upper = ns.toUpper();
    if (upper.isEmpty() || !knownNamespace(upper))
        raise("<NAMESPACE>", ns);
    FNameSpace = upper;
    FStore = FStore.inNamespace(upper);
    // Routines are the namespace's own now.
    FRoutines = std::make_unique<RoutineCache>();
}

Process::~Process()
{
    FGlobals.clear();
    FStore.unlockAll(quint64(FJob));
}

void Process::releaseAll()
{
    FStore.unlockAll(quint64(FJob));
    SymbolTable dying = std::move(FGlobals);
    FGlobals.clear();
    dying.clear();
    FPrivateGlobals.clear();
    flushOutput();
}

int Process::stackLevel() const
{
    return std::max(0, int(FFrames.size()) - 1);
}

std::shared_ptr<ScriptObject> Process::currentObject() const
{
    return FFrames.empty() ? nullptr : FFrames.back()->self;
}

std::shared_ptr<ScriptObject> Process::objectByOref(int oref) const
{
    return FOrefs->find(oref);
}

int Process::nextOrefNumber() const
{
    return FOrefs->nextNumber();
}

std::shared_ptr<LocalVar> Process::localVariable(const QByteArray &name, bool create)
{
    return variable(name, create);
}

// --- locals ----------------------------------------------------------------------------------

Process::SymbolTable &Process::scopeFor(const QByteArray &name)
{
    if (FFrames.empty())
        return FGlobals;
    const Frame *f = FFrames.back();
    if (f->scope == &FGlobals || name.startsWith('%'))
        return FGlobals;
    if (f->publicList && f->publicList->contains(name))
        return FGlobals;
    return *f->scope;
}

std::shared_ptr<LocalVar> Process::variable(const QByteArray &name, bool create)
{
    SymbolTable &table = scopeFor(name);
    auto it = table.find(name);
    if (it != table.end())
        return it.value();
    if (!create)
        return nullptr;
    auto var = std::make_shared<LocalVar>();
    var->setMeter(FMeter);
    table.insert(name, var);
    return var;
}

void Process::newName(const QByteArray &name)
{
    Frame *f = FFrames.back();
    SymbolTable &table = scopeFor(name);
    UndoEntry u;
    u.table = &table;
    u.name = name;
    auto fresh = std::make_shared<LocalVar>();
    fresh->setMeter(FMeter);
    // One look-up: the slot is made empty when the name was not there, which is what undo restores.
    std::shared_ptr<LocalVar> &slot = table[name];
    u.old = std::exchange(slot, std::move(fresh));
    f->undo.push_back(std::move(u));
}

// --- errors ----------------------------------------------------------------------------------

QByteArray Process::currentLocation() const
{
    for (auto it = FFrames.rbegin(); it != FFrames.rend(); ++it) {
        const Frame *f = *it;
        switch (f->kind) {
        case FrameKind::Direct:
            return FDirectLocation;
        case FrameKind::Xecute:
            continue;
        case FrameKind::Native:
            if (f->nativeLabel.isNull())
                continue;
            return f->nativeLabel + '^' + f->routineName;
        case FrameKind::Routine:
        case FrameKind::DoBlock: {
            if (!f->routine)
                return FDirectLocation;
            const auto &lines = f->routine->lines;
            int index = std::clamp(f->lineIndex, 0, int(lines.size()) - 1);
            if (lines.empty())
                return '^' + f->routineName;
            int labelLine = -1;
            for (int i = index; i >= 0; --i) {
                if (!lines[size_t(i)].label.isEmpty()) {
                    labelLine = i;
                    break;
                }
            }
            const int number = f->lineNumber > 0 ? f->lineNumber : lines[size_t(index)].lineNumber;
            if (labelLine < 0)
                return '+' + QByteArray::number(number) + '^' + f->routineName;
            const RoutineLine &l = lines[size_t(labelLine)];
            const int offset = number - l.lineNumber;
            QByteArray where = l.label;
            if (offset > 0)
                where += '+' + QByteArray::number(offset);
            return where + '^' + f->routineName;
        }
        }
    }
    return FDirectLocation;
}

void Process::raise(const QByteArray &name, const QByteArray &detail) const
{
    throw MError(name, detail);
}

void Process::noteError(const ScriptError &error)
{
    FLastError = error.replyText();
    QByteArray bare = error.name;
    bare.replace('<', "").replace('>', "");
    FECode = ",Z" + bare + ',';
}

ScriptError Process::locate(const MError &error, QByteArray where)
{
    ScriptError located(error, std::move(where));
    noteError(located);
    return located;
}

// --- parse caches ----------------------------------------------------------------------------

namespace {

// The tree cached for text, parsed and kept on a miss. The caches hand out shared pointers:
// code being run keeps its tree even when a nested call fills the cache and it is cleared.
// A text that does not parse leaves the cache as it was.
template <class Tree, class Parse>
std::shared_ptr<Tree> cachedParse(QHash<QByteArray, std::shared_ptr<Tree>> &cache,
                                  const QByteArray &text, Parse &&parse)
{
    // A long text is never kept, so it is not looked for either: hashing it would cost about
    // as much as a short text's whole parse.
    if (text.size() > MaxCachedText)
        return parse();
    auto it = cache.constFind(text);
    if (it != cache.constEnd())
        return it.value();
    std::shared_ptr<Tree> tree = parse();
    boundCache(cache);
    cache.insert(text, tree);
    return tree;
}

} // namespace

std::shared_ptr<Block> Process::parsedCommands(const QByteArray &text)
{
    return cachedParse(FCommandCache, text, [&] {
        return std::make_shared<Block>(Parser::parseCommandLines(text));
    });
}

std::shared_ptr<Expr> Process::parsedExpression(const QByteArray &text)
{
    return cachedParse(FExpressionCache, text, [&] {
        return std::shared_ptr<Expr>(Parser::parseExpression(text).release());
    });
}

std::shared_ptr<Expr> Process::parsedName(const QByteArray &text)
{
    return cachedParse(FNameCache, text, [&] {
        std::shared_ptr<Expr> e(Parser::parseExpression(text).release());
        switch (e->kind) {
        case ExprKind::Local: case ExprKind::Global: case ExprKind::Indirect: case ExprKind::Member:
            break;
        default:
            raise(merr::Syntax, text);
        }
        return e;
    });
}

std::shared_ptr<const ParsedRoutine> Process::routine(const QByteArray &name)
{
    return FRoutines->get(FStore, name);
}

// --- requests --------------------------------------------------------------------------------

namespace {

// Flushes terminal output when a request ends, whichever way it ends. A destructor must not
// throw: when the client has gone (or an error is on its way out already) the output has nobody
// to go to, and the caller learns of the client at its next call.
struct OutputFlush {
    Process &p;
    ~OutputFlush()
    {
        try {
            p.flushOutput();
        } catch (...) {
        }
    }
};

} // namespace

void Process::runTopLevel(const Block &block)
{
    OutputFlush flush{*this};
    DirectFrame direct(*this);
    runLocated([&] {
        if (runBlock(block) == Flow::Goto)
            raise("<COMMAND>", "GOTO");
    });
}

void Process::execute(const QByteArray &commandLine)
{
    std::shared_ptr<Block> block;
    try {
        block = parsedCommands(commandLine);
    } catch (const MError &e) {
        throw locate(e, FDirectLocation);
    }
    runTopLevel(*block); // the shared pointer keeps the tree alive even if the cache is cleared
}

Value Process::evaluate(const QByteArray &expression)
{
    OutputFlush flush{*this};
    std::shared_ptr<Expr> e;
    try {
        e = parsedExpression(expression);
    } catch (const MError &err) {
        throw locate(err, FDirectLocation);
    }
    DirectFrame direct(*this);
    return runLocated([&] { return eval(*e); });
}

void Process::setLocal(const QByteArray &nameWithSubscripts, const Value &value)
{
    DirectFrame direct(*this);
    runLocated([&] {
        const auto e = parsedName(nameWithSubscripts);
        setRef(resolveRef(*e, true), value);
        checkMemory();
    });
}

void Process::killLocal(const QByteArray &nameWithSubscripts)
{
    DirectFrame direct(*this);
    runLocated([&] {
        const auto e = parsedName(nameWithSubscripts);
        killRef(resolveRef(*e, false));
    });
}

std::optional<Value> Process::local(const QByteArray &nameWithSubscripts)
{
    DirectFrame direct(*this);
    const auto e = parsedName(nameWithSubscripts);
    bool defined = false;
    Value v = getRef(resolveRef(*e, false), &defined);
    if (!defined)
        return std::nullopt;
    return v;
}

// --- the command boundary ----------------------------------------------------------------------

void Process::checkpoint()
{
    if (FIO)
        FIO->checkpoint();
    checkMemory();
    // Native code writes globals without checkStoreRoom(): a full store is reported at the next
    // command boundaries too, once for each further sixteenth of the capacity.
    if ((++FCheckpoints & 63) == 0 && FStore.capacity() > 0) {
        const qint64 used = FStore.bytes();
        if (used <= FStore.capacity()) {
            FStoreReported = 0;
        } else if (FStoreReported == 0 || used > FStoreReported + FStore.capacity() / 16) {
            FStoreReported = used;
            raise("<FILEFULL>");
        }
    }
}

void Process::checkStoreRoom(const QByteArray &what)
{
    if (FStore.full())
        raise("<FILEFULL>", what);
}

void Process::checkMemory()
{
    if (FMemoryLimit <= 0)
        return;
    const qint64 used = FMeter->bytes;
    if (used <= FMemoryLimit) {
        FMemoryReported = 0;
        return;
    }
    // Once past the limit, raised again only after a further sixteenth of it: the code that
    // handles the error (or the next request) can still run, and KILL to get below it.
    if (FMemoryReported == 0 || used > FMemoryReported + FMemoryLimit / 16) {
        FMemoryReported = used;
        raise("<STORE>");
    }
}

// --- output and the client -------------------------------------------------------------------

void Process::write(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (c == '\r')
            FX = 0;
        else if (c == '\n')
            ++FY;
        else if (c == '\f')
            FX = FY = 0;
        else
            ++FX;
    }
    FOutput += bytes;
    if (FOutput.size() >= 16384)
        flushOutput();
}

void Process::flushOutput()
{
    if (FOutput.isEmpty())
        return;
    QByteArray out = std::move(FOutput);
    FOutput.clear();
    if (FIO)
        FIO->terminalWrite(out);
}

QByteArray Process::callback(int id, const QByteArray &body)
{
    flushOutput();
    if (!FIO)
        raise("<COMMAND>", "no client connection");
    return FIO->callback(id, body);
}

QByteArray Process::clientCallback(const QByteArray &body)
{
    FCallbackId = FCallbackId % 1000000 + 1;
    return callback(FCallbackId, body);
}

void Process::serverEvent(int id, const QByteArray &listBody)
{
    flushOutput();
    if (!FIO)
        raise("<COMMAND>", "no client connection");
    FIO->serverEvent(id, listBody);
}

void Process::sendGroup(const QByteArray &value)
{
    flushOutput();
    if (FIO)
        FIO->sendGroup(value);
}

} // namespace ts
