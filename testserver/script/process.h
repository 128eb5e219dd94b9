#pragma once
// One job's interpreter: its locals, its stack of frames, $TEST, its namespace, its objects and
// its terminal output. A Process is used by one thread; the GlobalStore and the NativeRegistry
// are shared by every job.
//
//   ts::Process p(store, registry, 12, "USER", &io);
//   p.execute("s x=1,^G(x)=2");
//   ts::Value v = p.evaluate("$o(^G(\"\"))");
//
// Errors raise ScriptError (an MError with the location where it happened); replyText() gives
// the server's error reply form "<UNDEFINED>zz+1^%ZQRVXD *x".

#include "testserver/script/ast.h"
#include "testserver/script/builtins.h"
#include "testserver/script/objects.h"
#include "testserver/script/scripterror.h"
#include "testserver/script/value.h"
#include "testserver/store/globalstore.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

namespace ts {

// What the interpreter needs from its connection (the server's glue maps it to the protocol).
class ProcessIO {
public:
    virtual ~ProcessIO() = default;
    // Terminal output of WRITE, in the order written.
    virtual void terminalWrite(const QByteArray &bytes) = 0;
    // A "<CALLBACK>" to the client; for id >= 1 the client's answer.
    virtual QByteArray callback(int id, const QByteArray &body) = 0;
    // A pushed "<ONMSGCALLBACK>" event.
    virtual void serverEvent(int id, const QByteArray &listBody) = 0;
    // One group of a grouped evaluation.
    virtual void sendGroup(const QByteArray &value) { Q_UNUSED(value); }
    // Called between commands, on every turn of a loop and now and then inside long operations.
    // It may throw to stop the running code (the client has gone, the server is stopping, a
    // budget is spent); what it throws should not be an MError, which M code could catch.
    virtual void checkpoint() {}
};

struct Frame;
struct Ref;
class SystemTables;
class RoutineCache;
enum class Flow : quint8;

class Process {
public:
    Process(GlobalStore &store, const NativeRegistry &registry, int job, QByteArray nameSpace,
            ProcessIO *io = nullptr);
    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    // --- requests --------------------------------------------------------------------------
    Value evaluate(const QByteArray &expression);
    void execute(const QByteArray &commandLine);
    // name may carry subscripts: MCode("CLQ"). A global name (^X) is accepted too.
    void setLocal(const QByteArray &nameWithSubscripts, const Value &value);
    void killLocal(const QByteArray &nameWithSubscripts);
    std::optional<Value> local(const QByteArray &nameWithSubscripts);
    // The job ends: every lock released, every local (and so every object) and every one of its
    // own globals (^||X) gone.
    void releaseAll();

    // --- calls from native code ------------------------------------------------------------
    // Runs a label of a parsed routine (d label or $$label) with evaluated arguments, on this
    // process, one frame deeper. self and classContext give %this and ".." for methods.
    Value callParsed(std::shared_ptr<const ParsedRoutine> routine, const QByteArray &label,
                     CallArgs &args, bool wantValue,
                     std::shared_ptr<ScriptObject> self = nullptr, QByteArray classContext = {});
    // Runs a routine label by name (stored or native), as $$label^routine(args) would.
    Value callRoutine(const QByteArray &label, const QByteArray &routine, CallArgs &args,
                      bool wantValue);
    // Calls a method of an object or (self null) a class method of cls.
    Value callMethod(const Value &objectOrEmpty, const QByteArray &cls, const QByteArray &method,
                     CallArgs &args, bool wantValue = true);
    // %New of a class: the object, or "" when %OnNew refused.
    Value newObject(const QByteArray &cls, CallArgs &args);
    // An object's property (hooks, stored, multidimensional root).
    Value getProperty(const Value &object, const QByteArray &name);
    void setProperty(const Value &object, const QByteArray &name, const Value &value);
    std::shared_ptr<const ClassDef> findClass(const QByteArray &name);
    // Methods, properties and parameters through the class and its supers.
    const MethodDef *findMethod(const ClassDef &cls, const QByteArray &name);
    const PropertyDef *findProperty(const ClassDef &cls, const QByteArray &name);
    // The method name + suffix ("Get", "Set") of a property, found as findMethod finds it.
    const MethodDef *findAccessor(const ClassDef &cls, const QByteArray &name, const char *suffix);
    bool classExtends(const ClassDef &cls, const QByteArray &ancestor);
    // True when the class or a super accepts any property name.
    bool openProperties(const ClassDef &cls);
    std::shared_ptr<ScriptObject> objectByOref(int oref) const;
    // Every object made from now on has an oref number of at least this.
    int nextOrefNumber() const;
    // A local as the code of the current frame sees it (names with "%" are always public).
    std::shared_ptr<LocalVar> localVariable(const QByteArray &name, bool create);

    // Terminal output and the client.
    void write(const QByteArray &bytes);
    void flushOutput();
    ProcessIO *io() const { return FIO; }
    QByteArray callback(int id, const QByteArray &body);
    // A callback with an id of its own (1 or more), awaiting the client's answer. Nested
    // callbacks get different ids, so an answer is never taken for another's.
    QByteArray clientCallback(const QByteArray &body);
    void serverEvent(int id, const QByteArray &listBody);
    void sendGroup(const QByteArray &value);

    // --- state -----------------------------------------------------------------------------
    // The globals as the job's namespace sees them.
    GlobalStore &store() { return FStore; }
    // The globals a global reference names: those of its namespace when it names one.
    GlobalStore &globalsOf(const Ref &r);
    const NativeRegistry &registry() const { return FRegistry; }
    int job() const { return FJob; }
    const QByteArray &nameSpace() const { return FNameSpace; }
    // ZNSPACE, $ZU(5,ns), SET $NAMESPACE: the job's globals and routines are now those of ns;
    // <NAMESPACE> when the server has no such namespace.
    void switchNamespace(const QByteArray &ns);
    // Whether the server has the namespace (any case).
    bool knownNamespace(const QByteArray &name) const;
    bool test() const { return FTest; }
    void setTest(bool t) { FTest = t; }
    int stackLevel() const;
    const QByteArray &lastError() const { return FLastError; }
    BuiltinEnv &builtinEnv() { return FEnv; }
    int transactionLevel() const { return FTLevel; }

    // The routine whose labels direct-mode code reaches without "^routine" ($$CreateBLOB ...),
    // and the location reported for errors of direct-mode code ("zz+1^%ZQRVXD").
    void setDirectRoutine(const QByteArray &routine) { FDirectRoutine = routine; }
    void setDirectLocation(const QByteArray &location) { FDirectLocation = location; }
    // The text of $ZVERSION (and of the version the programs ask for).
    void setVersionText(const QByteArray &text) { FVersion = text; }
    const QByteArray &versionText() const { return FVersion; }
    // Limit on nested frames (<FRAMESTACK> beyond it).
    void setMaxFrames(int n) { FMaxFrames = n; }
    // The server's job and namespace tables (not owned); without them ^$JOB, $VIEW(-1) and
    // $ZU(67) and $ZU(90) raise <FUNCTION>.
    void setSystemTables(SystemTables *tables) { FTables = tables; }
    SystemTables *systemTables() const { return FTables; }
    // Limit on the bytes the job's locals and objects hold (0: none). Growth past it raises
    // <STORE> at the next command; the job can still KILL to get below it again.
    void setMemoryLimit(qint64 bytes) { FMemoryLimit = bytes; }
    // The bytes the job's locals and objects hold now (an estimate: values, keys and nodes).
    qint64 memoryUsed() const { return FMeter->bytes; }
    // The command boundary: the client's checkpoint, then the memory limit. Native code with
    // long loops calls it too.
    void checkpoint();

    // The current frame's object (%this), null outside methods.
    std::shared_ptr<ScriptObject> currentObject() const;

    // --- the stack and the objects as a debugger sees them (stacklocals.cpp) -------------------
    // Puts a frame of the routine under everything this process runs from now on, for its whole
    // life: the frame a server's request loop runs in, so a request's own code is one level
    // above it. Call before the first request; a second call does nothing.
    void enterJobFrame(const QByteArray &routine);
    // The names of the variables defined for the code of that stack level (0 to stackLevel()),
    // in collation order: what it saw before the levels above it NEWed names, its private names
    // when it is a procedure, and the public names it can reach. <FUNCTION> for other levels.
    QList<QByteArray> localNamesAtLevel(int level) const;
    // The objects alive in this process, by ascending oref number.
    std::vector<std::shared_ptr<ScriptObject>> liveObjects() const;

    using SymbolTable = QHash<QByteArray, std::shared_ptr<LocalVar>>;

private:
    friend struct FrameGuard;
    friend struct DirectFrame;

    // locals
    SymbolTable &scopeFor(const QByteArray &name);
    std::shared_ptr<LocalVar> variable(const QByteArray &name, bool create);

    // execution (interpreter.cpp, commands.cpp, functions.cpp)
    Value eval(const Expr &e);
    Flow runCommands(const std::vector<Command> &cmds, size_t from);
    Flow runBlock(const Block &block);
    Flow runCommand(const Command &c, const std::vector<Command> &cmds, size_t index);
    Flow runRoutineLines(Frame &frame, int start, int level);
    Flow runFor(const Command &c, const std::vector<Command> &cmds, size_t from);
    Flow loopBody(const Command &c, const std::vector<Command> &cmds, size_t from);
    void runTopLevel(const Block &block);
    Value runFrame(Frame &frame, bool wantValue, int start, const Block *body);
    Value callLine(std::shared_ptr<const ParsedRoutine> routine, int index, CallArgs &args,
                   bool hasActuals, bool wantValue, std::shared_ptr<ScriptObject> self,
                   const QByteArray &classContext);
    Value universalMethod(ScriptObject *self, const ClassDef &cls, const QByteArray &name,
                          CallArgs &args, bool *handled);
    void initializeProperties(const ClassDef &cls, ScriptObject &object, int depth);
    // The class an object's members are looked up in: its class as the resolvers know it now
    // (a user class whose definition changed runs its new code), else the one it was made with.
    std::shared_ptr<const ClassDef> currentClassOf(const ScriptObject &object);

    Ref resolveRef(const Expr &e, bool forWrite, bool allowEmptyLast = false);
    Value getRef(const Ref &r, bool *defined);
    void setRef(const Ref &r, const Value &v);
    void killRef(const Ref &r);
    int dataRef(const Ref &r);
    QByteArray refName(const Ref &r) const;
    QByteArray refName(const Ref &r, const Subscripts &subs) const;   // r's name with other subscripts
    [[noreturn]] void undefined(const Ref &r) const;
    Subscripts evalSubscripts(const std::vector<ExprPtr> &args, bool allowEmptyLast);
    std::shared_ptr<Expr> parsedName(const QByteArray &text);

    Value binary(const Expr &e);
    Value applyOperator(const Expr &e, const Value &left);
    Value function(const Expr &e);
    Value specialVariable(const Expr &e);
    Value zutil(qint64 code, const std::vector<Value> &args);
    Value view(const std::vector<Value> &args);
    SystemTables &tables() const;
    Value member(const Expr &e, bool wantValue);
    Value superCall(const Expr &e, bool wantValue);
    bool isSharedLockType(const QByteArray &type);
    Value runMethod(const MethodDef &m, const std::shared_ptr<ScriptObject> &self, const ClassDef &cls,
                    CallArgs &args, bool wantValue);
    Value extrinsic(const EntryRef &entry, const std::vector<ExprPtr> &actuals, bool hasActuals,
                    bool wantValue);
    CallArgs evalArgs(const std::vector<ExprPtr> &actuals);
    Value callEntry(const QByteArray &label, int offset, const QByteArray &routine, bool hasRoutine,
                    CallArgs &args, bool hasActuals, bool wantValue);
    void resolveEntry(const EntryRef &entry, QByteArray *label, QByteArray *routine, bool *hasRoutine);
    Value assignTarget(const Expr &target, const Value &value);
    Value functionStarAware(const Expr &e, const Builtin *builtin = nullptr);
    // An argument of $LISTBUILD: a variable that is not defined gives an element without a value.
    Value listBuildArgument(const Expr &arg);
    bool patternMatch(const Value &subject, const Expr &e);
    void setSpecialVariable(const Expr &target, const Value &value);

    // commands
    void cmdSet(const Command &c);
    void cmdKill(const Command &c);
    void cmdNew(const Command &c);
    Flow cmdDo(const Command &c);
    void cmdWrite(const Command &c);
    void cmdLock(const Command &c);
    void cmdMerge(const Command &c);
    Flow cmdXecute(const Command &c);
    Flow cmdTry(const Command &c);
    Flow cmdGoto(const Command &c);
    void newName(const QByteArray &name);
    Flow runIndirectCommand(const char *word, const Value &text);
    Flow runDotBlock();
    Value makeException(const MError &error);

    // <STORE> when the job's locals and objects have grown past the memory limit
    void checkMemory();
    // <FILEFULL> before a global is written into a store past its capacity
    void checkStoreRoom(const QByteArray &what);

    // errors
    QByteArray currentLocation() const;
    [[noreturn]] void raise(const QByteArray &name, const QByteArray &detail = {}) const;
    void noteError(const ScriptError &error);
    // The error with its location, already noted as the job's last error ($ZERROR, $ECODE).
    ScriptError locate(const MError &error, QByteArray where);
    // Runs fn; an MError that leaves it without a location gets the current one (locate) on
    // its way out. Defined in runtime.h.
    template <class Fn> auto runLocated(Fn &&fn) -> decltype(fn());

    std::shared_ptr<Block> parsedCommands(const QByteArray &text);
    std::shared_ptr<Expr> parsedExpression(const QByteArray &text);
    std::shared_ptr<const ParsedRoutine> routine(const QByteArray &name);

    GlobalStore FStore;
    std::optional<GlobalStore> FExtendedStore; // the globals of the namespace last named in a reference
    const NativeRegistry &FRegistry;
    int FJob;
    QByteArray FNameSpace;
    ProcessIO *FIO;
    BuiltinEnv FEnv;

    SymbolTable FGlobals;                    // the process's (public) locals
    std::vector<Frame *> FFrames;
    bool FTest = false;
    int FTLevel = 0;
    Value FQuitValue;
    bool FQuitHasValue = false;
    int FGotoLine = -1;
    QByteArray FLastError;
    QByteArray FECode;
    QByteArray FDirectRoutine;
    QByteArray FDirectLocation;
    QByteArray FVersion;
    int FMaxFrames = 180;
    std::shared_ptr<TreeMeter> FMeter;
    // The job's own globals (^||X): no other job sees them and they go when the job ends. They
    // count on the job's memory meter, with its locals.
    GlobalData FPrivateGlobals{FMeter};
    qint64 FMemoryLimit = 0;
    qint64 FMemoryReported = 0; // what the last <STORE> saw, so that it is raised once per growth
    qint64 FStoreReported = 0;  // the same for <FILEFULL>
    unsigned FCheckpoints = 0;
    int FX = 0;
    int FY = 0;
    QByteArray FOutput;
    int FCallbackId = 0;
    SystemTables *FTables = nullptr;
    // The last global reference (the naked indicator, $ZREFERENCE); empty name: none yet.
    struct NakedReference {
        QByteArray name;
        Subscripts subs;
        bool processPrivate = false;
        QByteArray nameSpace; // of an extended reference, as written
    } FNaked;

    std::shared_ptr<OrefTable> FOrefs;
    std::unique_ptr<Frame> FJobFrame;
    std::unique_ptr<RoutineCache> FRoutines;
    QHash<QByteArray, std::shared_ptr<Block>> FCommandCache;
    QHash<QByteArray, std::shared_ptr<Expr>> FExpressionCache;
    QHash<QByteArray, std::shared_ptr<Expr>> FNameCache;
    QHash<QByteArray, std::shared_ptr<const ClassDef>> FClassCache;

    // Members found through classes that are all native, which never change while the job runs:
    // found once, they are not looked for through the class chain again. The suffix tells a
    // property's accessor method apart from the member of the name itself.
    struct MemberKey {
        const ClassDef *cls;
        QByteArray name;
        const char *suffix;
        friend bool operator==(const MemberKey &a, const MemberKey &b)
        {
            return a.cls == b.cls && a.suffix == b.suffix && a.name == b.name;
        }
        friend size_t qHash(const MemberKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.cls, key.name, key.suffix);
        }
    };
    template <class T, class Own>
    const T *findMember(QHash<MemberKey, const T *> &found, const ClassDef &cls, const QByteArray &name,
                        const char *suffix, Own &&own);
    QHash<MemberKey, const MethodDef *> FNativeMethods;
    QHash<MemberKey, const PropertyDef *> FNativeProperties;
    QSet<const ClassDef *> FNativeClasses;
    // Cleared by findClass when a class it answers (or does not find) is not native.
    bool FOnlyNatives = true;
};

} // namespace ts
