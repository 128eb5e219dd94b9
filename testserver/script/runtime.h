#pragma once
// Internal state of a running Process: frames, variable references and control flow. Not part
// of the interpreter's public interface.

#include "testserver/script/process.h"

namespace ts {

// How a command, a line or a block ended.
enum class Flow : quint8 {
    Next,      // go on
    EndLine,   // the rest of the line is skipped (IF false, ELSE, FOR that ran the line)
    Quit,      // QUIT: leaves the innermost loop or frame
    Return,    // RETURN, or QUIT with a value inside a loop: leaves the frame
    Continue,  // CONTINUE: next loop iteration
    Goto,      // GOTO: jump to Process::FGotoLine in the current routine
};

enum class FrameKind : quint8 { Direct, Routine, DoBlock, Xecute, Native };

// One entry of NEW's undo list.
struct UndoEntry {
    Process::SymbolTable *table = nullptr;
    QByteArray name;
    std::shared_ptr<LocalVar> old;         // null: the name was not there
    bool snapshot = false;                 // argless or exclusive NEW: the whole table
    Process::SymbolTable saved;
    QList<QByteArray> keep;
};

struct Frame {
    FrameKind kind = FrameKind::Direct;
    std::shared_ptr<const ParsedRoutine> routine;
    QByteArray routineName;
    QByteArray nativeLabel;                // Native routine frames: for the location
    int lineIndex = -1;
    int lineNumber = 0;
    int dotLevel = 0;
    Process::SymbolTable *scope = nullptr; // where private names of a procedure live
    const QList<QByteArray> *publicList = nullptr;
    std::unique_ptr<Process::SymbolTable> privateScope;
    std::vector<UndoEntry> undo;
    bool restoreTest = false;
    bool savedTest = false;
    std::shared_ptr<ScriptObject> self;
    QByteArray classContext;
};

// A resolved variable reference: a local, a global or an object property (with subscripts
// for multidimensional properties).
struct Ref {
    // PrivateGlobal: a global of the job's own (^||X, or ^|"^"|X with nameSpace "^").
    enum Kind : quint8 { Local, Global, PrivateGlobal, Property } kind = Local;
    QByteArray name;
    QByteArray nameSpace;          // a global named with its namespace (^|"NS"|X), as written
    Subscripts subs;
    std::shared_ptr<LocalVar> var;
    std::shared_ptr<ScriptObject> object;
    // A structured system variable (^$JOB): read like a local from a snapshot in var, written
    // never, named like a global.
    bool systemVariable = false;
    bool namedAsGlobal() const { return kind == Global || kind == PrivateGlobal || systemVariable; }
};

// Pushes a frame for its lifetime; on the way out (also when an error passes) undoes the
// frame's NEWs and restores $TEST where the frame asks for it.
struct FrameGuard {
    FrameGuard(Process &process, Frame &frame);
    ~FrameGuard();
    FrameGuard(const FrameGuard &) = delete;
    FrameGuard &operator=(const FrameGuard &) = delete;
    Process &p;
    Frame &f;
};

// The frame of direct-mode code (a request from the client) for its lifetime.
struct DirectFrame {
    explicit DirectFrame(Process &process);
    Frame frame;
    FrameGuard guard;
};

template <class Fn>
auto Process::runLocated(Fn &&fn) -> decltype(fn())
{
    try {
        return fn();
    } catch (const ScriptError &) {
        throw;
    } catch (const MError &e) {
        throw locate(e, currentLocation());
    }
}

// "x(1,\"a\")" for error details and $NAME.
QByteArray formatName(const QByteArray &name, const Subscripts &subs, bool global);

} // namespace ts
