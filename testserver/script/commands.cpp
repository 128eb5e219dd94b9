// Commands and control flow: lines, dot blocks, braced blocks, loops, and each command.

#include "testserver/script/functions.h"
#include "testserver/script/mlist.h"
#include "testserver/script/parser.h"
#include "testserver/script/process.h"
#include "testserver/script/runtime.h"
#include "testserver/script/stackguard.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace ts {

namespace {

// Longest HANG honoured; a test server must not sleep for hours on a typo.
constexpr qint64 MaxHangMs = 60 * 1000;
// HANG and LOCK wait in turns of this length and look at the checkpoint between them.
constexpr qint64 LockTurnMs = 100;
constexpr qint64 HangTurnMs = 100;

// What a loop does with the flow its body ended with: true when the loop ends, with the flow
// the loop command itself then ends with in *out.
bool loopEnds(Flow body, bool quitHasValue, Flow *out)
{
    // A failed IF ends its line with EndLine and CONTINUE ends the body early. Neither leaves the
    // loop, so both count here like a body that ran to its end.
    switch (body) {
    case Flow::Next:
    case Flow::EndLine:
    case Flow::Continue:
        return false;
    // A plain QUIT is used up by the innermost loop, which then ends with Next. A QUIT with a
    // value becomes Return, so enclosing loops pass it outward as well instead of each taking it
    // for its own QUIT.
    case Flow::Quit:
        *out = quitHasValue ? Flow::Return : Flow::Next;
        return true;
    // RETURN and GOTO leave every loop around them, so the flow goes out unchanged and the next
    // loop outward comes to this same case.
    case Flow::Return:
    case Flow::Goto:
        *out = body;
        return true;
    }
    return false;
}

} // namespace

// --- lines and blocks ------------------------------------------------------------------------

Flow Process::runCommands(const std::vector<Command> &cmds, size_t from)
{
    guardStack(); // calls, DO and XECUTE nest through here
    for (size_t i = from; i < cmds.size(); ++i) {
        // Looked at before the postcondition, so a command that is skipped still passes a
        // checkpoint.
        checkpoint();
        const Command &c = cmds[i];
        // A false postcondition skips this one command; the rest of the line still runs, and FTest
        // is not changed by the test.
        if (c.postcond && !eval(*c.postcond).toBool())
            continue;
        // The whole line and the position go along because a FOR without braces takes the commands
        // after it as its body.
        const Flow f = runCommand(c, cmds, i);
        // Whatever is not Next stops the line. A FOR without braces relies on this: it has already
        // run the rest of the line itself and answers EndLine, so those commands do not run once
        // more here.
        if (f != Flow::Next)
            return f;
    }
    return Flow::Next;
}

// Runs the lines of a braced body or of parsed text. EndLine is used up here, since it concerns
// one line; Continue, Quit, Return and Goto go up to the caller, where a loop or the routine
// runner deals with them.
Flow Process::runBlock(const Block &block)
{
    Frame *frame = FFrames.empty() ? nullptr : FFrames.back();
    for (const CodeLine &line : block) {
        // A frame without a routine, such as that of an XECUTE, has no line of its own to report,
        // so its lineNumber is left alone.
        if (frame && frame->routine)
            frame->lineNumber = line.lineNumber;
        const Flow f = runCommands(line.commands, 0);
        if (f != Flow::Next && f != Flow::EndLine)
            return f;
    }
    return Flow::Next;
}

// Runs the lines whose dot level equals level, beginning at start, until a QUIT or RETURN, a
// shallower line, the next procedure or the end of the routine. Deeper lines are passed over, as
// they belong to the argumentless DO above them, which runs them through runDotBlock.
Flow Process::runRoutineLines(Frame &frame, int start, int level)
{
    const auto &lines = frame.routine->lines;
    for (int i = start; i < int(lines.size()); ++i) {
        const RoutineLine &rl = lines[size_t(i)];
        // The start line is exempt, because a call to a procedure begins on the very line that
        // carries the procedure mark.
        if (i != start && rl.procedure)
            return Flow::Next;   // a procedure ends where the next one begins
        if (rl.commands.empty() && rl.label.isEmpty() && rl.dotLevel == 0)
            continue;            // blank and comment lines do not end a dot block
        // With level 1, a line without dots ends the block and a line with two dots is skipped by
        // the next test.
        if (rl.dotLevel < level)
            return Flow::Next;
        if (rl.dotLevel > level)
            continue;
        // Must be set before the commands run: runDotBlock takes lineIndex to find the lines below
        // the DO, and the line number serves for locations.
        frame.lineIndex = i;
        frame.lineNumber = rl.lineNumber;
        const Flow f = runCommands(rl.commands, 0);
        switch (f) {
        // The three flows mean the same at this height: this line is finished, go on with the
        // following one.
        case Flow::Next:
        case Flow::EndLine:
        case Flow::Continue:
            break;
        // Both leave the routine or the dot block. The value, if there is one, waits in
        // FQuitValue, with FQuitHasValue telling whether it counts.
        case Flow::Quit:
        case Flow::Return:
            return f;
        case Flow::Goto:
            // One less than the target, because the loop's ++i comes before the next look at the
            // lines: for a target of 7, i becomes 6 and then 7.
            i = FGotoLine - 1;
            // The level follows the target line. With the old level, a target at another depth
            // would be skipped or would end the run at once.
            level = lines[size_t(FGotoLine)].dotLevel;
            FGotoLine = -1;
            break;
        }
    }
    return Flow::Next;
}

// Runs the dotted lines below an argumentless DO in a frame of their own. The caller's line loop
// afterwards meets the same lines again and skips them, because they are deeper than its own
// level.
Flow Process::runDotBlock()
{
    Frame *parent = FFrames.empty() ? nullptr : FFrames.back();
    if (!parent || !parent->routine)
        return Flow::Next;   // direct-mode code has no dot lines to run
    Frame f;
    f.kind = FrameKind::DoBlock;
    f.routine = parent->routine;
    f.routineName = parent->routineName;
    f.lineIndex = parent->lineIndex;
    f.lineNumber = parent->lineNumber;
    // A first value from the parent frame, replaced just below by the dots of the DO's own line
    // when that line is known. A DO on a line with one dot runs the lines with two.
    f.dotLevel = parent->dotLevel + 1;
    if (parent->lineIndex >= 0 && parent->lineIndex < int(parent->routine->lines.size()))
        f.dotLevel = parent->routine->lines[size_t(parent->lineIndex)].dotLevel + 1;
    // The block works on the variables, object and class context of the code around it; it is not
    // a call with a scope of its own.
    f.scope = parent->scope;
    f.publicList = parent->publicList;
    f.self = parent->self;
    f.classContext = parent->classContext;
    f.restoreTest = true;
    FrameGuard guard(*this, f);
    // For a DO at index 4 without dots this begins at index 5 with level 1, and ends at the first
    // line without dots that is not blank.
    const Flow flow = runRoutineLines(f, parent->lineIndex + 1, f.dotLevel);
    if (flow == Flow::Goto)
        raise("<NOLINE>");
    // A QUIT or RETURN in the block ends the block alone. Its value is dropped and the answer is
    // Next, so commands after the DO on the same line still run.
    FQuitHasValue = false;
    return Flow::Next;
}

// --- one command -----------------------------------------------------------------------------

Flow Process::runCommand(const Command &c, const std::vector<Command> &cmds, size_t index)
{
    switch (c.kind) {
    case Cmd::Set:
        cmdSet(c);
        return Flow::Next;
    case Cmd::Kill:
        cmdKill(c);
        return Flow::Next;
    case Cmd::New:
        cmdNew(c);
        return Flow::Next;
    case Cmd::Quit:
    case Cmd::Return:
        // FQuitHasValue is written on both paths, as loopEnds and the callers read it right after
        // the flow; a flag left from an earlier QUIT would otherwise be taken for this one.
        if (!c.args.empty()) {
            FQuitValue = eval(*c.args[0].expr);
            FQuitHasValue = true;
        } else {
            FQuitHasValue = false;
        }
        // The two differ in loops: a QUIT without a value ends the innermost loop, a RETURN goes
        // through all of them.
        return c.kind == Cmd::Quit ? Flow::Quit : Flow::Return;
    case Cmd::Do:
        return cmdDo(c);
    case Cmd::If:
        // The braced IF neither reads nor sets FTest. Its conditions are joined like AND and
        // evaluated from the left until one is false, so later ones may depend on earlier ones.
        if (c.braces) {
            bool all = true;
            for (const CmdArg &a : c.args) {
                if (!eval(*a.expr).toBool()) {
                    all = false;
                    break;
                }
            }
            if (all)
                return runBlock(c.body);
            // Tried in order, and the first part whose conditions all hold is run; the conditions
            // of the parts after it are not evaluated.
            for (const ElseIfPart &part : c.elseIfs) {
                bool ok = true;
                for (const ExprPtr &cond : part.conditions) {
                    if (!eval(*cond).toBool()) {
                        ok = false;
                        break;
                    }
                }
                if (ok)
                    return runBlock(part.body);
            }
            if (c.hasElse)
                return runBlock(c.elseBody);
            return Flow::Next;
        }
        // Without arguments the IF repeats the last test: it goes on with the line when FTest is
        // true and ends the line when it is false.
        if (c.argless)
            return FTest ? Flow::Next : Flow::EndLine;
        // The IF without braces records its outcome in FTest for a later ELSE. A false condition
        // gives up the rest of the line, not the lines below it.
        for (const CmdArg &a : c.args) {
            if (!eval(*a.expr).toBool()) {
                FTest = false;
                return Flow::EndLine;
            }
        }
        FTest = true;
        return Flow::Next;
    case Cmd::Else:
        // An ELSE with braces that is a command of its own goes by FTest; the else part of a
        // braced IF is held in that IF's elseBody instead.
        if (c.braces)
            return FTest ? Flow::Next : runBlock(c.body);
        return FTest ? Flow::EndLine : Flow::Next;
    // The ELSEIF parts of a braced IF are kept inside that command, so one that arrives here as a
    // command has no IF to belong to.
    case Cmd::ElseIf:
        raise(merr::Syntax, "ELSEIF");
    case Cmd::For:
        // The body of a FOR without braces begins at the command after it, hence index + 1.
        return runFor(c, cmds, index + 1);
    case Cmd::While: {
        for (;;) {
            // Needed on each pass, because an empty body would reach no checkpoint of its own.
            checkpoint();
            // All conditions are evaluated again before each pass, and the first false one ends
            // the loop with Next, so the line goes on after it.
            for (const CmdArg &a : c.args) {
                if (!eval(*a.expr).toBool())
                    return Flow::Next;
            }
            Flow out = Flow::Next;
            if (loopEnds(runBlock(c.body), FQuitHasValue, &out))
                return out;
        }
    }
    case Cmd::DoWhile: {
        // The body runs once before the condition is looked at. A CONTINUE in the body still comes
        // to the condition, since loopEnds answers false for it.
        do {
            checkpoint();
            Flow out = Flow::Next;
            if (loopEnds(runBlock(c.body), FQuitHasValue, &out))
                return out;
        } while (eval(*c.condition).toBool());
        return Flow::Next;
    }
    case Cmd::Write:
        cmdWrite(c);
        return Flow::Next;
    case Cmd::Lock:
        cmdLock(c);
        return Flow::Next;
    case Cmd::Merge:
        cmdMerge(c);
        return Flow::Next;
    case Cmd::Xecute:
        return cmdXecute(c);
    case Cmd::ZNspace: {
        if (c.args.empty())
            raise(merr::Syntax, "ZNSPACE");
        switchNamespace(eval(*c.args[0].expr).toBytes());
        return Flow::Next;
    }
    case Cmd::Hang:
        for (const CmdArg &a : c.args) {
            const long double seconds = eval(*a.expr).toNumber().toLongDouble();
            if (seconds > 0) {
                // Written out first, so that text produced before the pause does not sit in the
                // buffer while the job sleeps.
                flushOutput();
                // The cap applies to each argument by itself: HANG 0.25 gives 250 ms, HANG 90 is
                // cut to 60000 ms.
                const qint64 ms = std::min<qint64>(qint64(seconds * 1000), MaxHangMs);
                // A wait of 250 ms sleeps 100, 100 and 50 ms, with a checkpoint after each turn.
                // Zero and negative times never get here.
                for (qint64 slept = 0; slept < ms; slept += HangTurnMs) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(HangTurnMs, ms - slept)));
                    checkpoint();
                }
            }
        }
        return Flow::Next;
    // Leaves by an exception, not a flow, so that every nested block and call unwinds. cmdTry lets
    // it pass, so a CATCH does not stop it.
    case Cmd::Halt:
        flushOutput();
        throw HaltRequest();
    case Cmd::Goto:
        return cmdGoto(c);
    // The three transaction commands work on FTLevel, the counter that $TLEVEL shows.
    case Cmd::TStart:
        ++FTLevel;
        return Flow::Next;
    // The counter never goes below zero; a TCOMMIT outside a transaction changes nothing.
    case Cmd::TCommit:
        if (FTLevel > 0)
            --FTLevel;
        return Flow::Next;
    // Drops all levels together: from 3 to 0, where a TCOMMIT would go from 3 to 2.
    case Cmd::TRollback:
        FTLevel = 0;
        return Flow::Next;
    case Cmd::Throw: {
        if (c.args.empty())
            raise("<COMMAND>", "THROW");
        const Value v = eval(*c.args[0].expr);
        // Only script objects can be thrown. A string, a number or another kind of object gives a
        // null pointer here and raises an error instead.
        auto so = std::dynamic_pointer_cast<ScriptObject>(v.object());
        if (!so)
            raise("<COMMAND>", "THROW");
        // Taken before the throw, while the frames of the throwing code are still in place.
        const QByteArray where = currentLocation();
        // The error carries the object itself, so makeException can hand the very same object to
        // the CATCH.
        ThrownError thrown(MError("<THROW>", so->className()), where, v);
        noteError(thrown);
        throw thrown;
    }
    case Cmd::Try:
        return cmdTry(c);
    case Cmd::Continue:
        return Flow::Continue;
    case Cmd::Break:
    case Cmd::Comment:
        return Flow::Next;
    case Cmd::ZTrap: {
        QByteArray code = c.args.empty() ? QByteArray() : eval(*c.args[0].expr).toBytes();
        if (code.isEmpty())
            code = "ZTRAP";
        // At most four characters of the code go into the name, in capitals: "myerror" gives
        // <ZMYER>.
        raise("<Z" + code.left(4).toUpper() + ">");
    }
    // A line that could not be parsed holds its error as a command, so the error is raised when
    // control arrives at it and not for code that is never run.
    case Cmd::SyntaxError:
        raise(c.errorName, c.errorDetail);
    }
    raise(merr::Syntax);
}

Flow Process::runFor(const Command &c, const std::vector<Command> &cmds, size_t from)
{
    // How the FOR itself ends when nothing leaves the code around it. Without braces the rest of
    // the line was the body and must not run again, hence EndLine; with braces the line goes on
    // after the closing brace.
    const Flow done = c.braces ? Flow::Next : Flow::EndLine;
    auto body = [&] { return c.braces ? runBlock(c.body) : runCommands(cmds, from); };
    Flow out = Flow::Next;
    // The FOR without a variable has no end of its own; it runs until a QUIT, RETURN, GOTO or an
    // exception leaves it.
    if (!c.forVar) {
        for (;;) {
            checkpoint(); // "f  " may have no command to stop at
            if (loopEnds(body(), FQuitHasValue, &out))
                return out == Flow::Next ? done : out;
        }
    }
    // The arguments are worked off in turn with the same variable: FOR I=1,5:1:7 gives 1, 5, 6 and
    // 7. A QUIT in any pass ends the whole FOR, not just the current argument.
    for (const CmdArg &a : c.args) {
        // A lone value makes one pass.
        if (!a.step) {
            setRef(resolveRef(*c.forVar, true), eval(*a.expr));
            if (loopEnds(body(), FQuitHasValue, &out))
                return out == Flow::Next ? done : out;
            continue;
        }
        // Start, step and end are evaluated once, before the first pass, so changes the body makes
        // to the variables they came from do not move the range.
        const Value start = plus(eval(*a.expr));
        const Value step = plus(eval(*a.step));
        const bool hasEnd = bool(a.end);
        const Value end = hasEnd ? plus(eval(*a.end)) : Value();
        // The sign of the step decides which side of the end is out of range: 5:-2:1 gives 5, 3
        // and 1, then stops as -1 is less than 1.
        const bool down = step.toNumber().isNegative();
        const Ref r = resolveRef(*c.forVar, true);
        Value value = start;
        for (;;) {
            // Tested before the variable is set. So 1:1:0 makes no pass and leaves the variable as
            // it was, and after 1:1:3 it holds 3, not 4.
            if (hasEnd && (down ? numLess(value, end) : numGreater(value, end)))
                break;
            checkpoint();
            setRef(r, value);
            if (loopEnds(body(), FQuitHasValue, &out))
                return out == Flow::Next ? done : out;
            bool defined = false;
            const Value current = getRef(r, &defined);
            // A body that killed the variable leaves no value to step from.
            if (!defined)
                undefined(r);
            value = add(current, step);
        }
    }
    return done;
}

// --- SET, KILL, NEW --------------------------------------------------------------------------

Value Process::assignTarget(const Expr &target, const Value &value)
{
    switch (target.kind) {
    case ExprKind::Local: {
        if (!target.hasArgs) {
            // The common case, kept short: no subscripts to evaluate.
            SymbolTable &table = scopeFor(target.name);
            auto it = table.find(target.name);
            // The first SET of a name creates the variable. The meter is attached before the value
            // is stored, so it is in place when the first content goes in.
            if (it == table.end()) {
                auto fresh = std::make_shared<LocalVar>();
                fresh->setMeter(FMeter);
                it = table.insert(target.name, std::move(fresh));
            }
            it.value()->set({}, value);
            return value;
        }
        setRef(resolveRef(target, true), value);
        return value;
    }
    case ExprKind::Global:
    case ExprKind::Indirect:
    case ExprKind::Member:
        setRef(resolveRef(target, true), value);
        return value;
    case ExprKind::SpecialVar:
        setSpecialVariable(target, value);
        return value;
    case ExprKind::Function: {
        // SET $PIECE / $EXTRACT / $LIST: rewrite part of the variable named first.
        const Expr &varExpr = *target.args.at(0);
        // Resolved once for both the read and the write back, so subscripts with side effects are
        // evaluated a single time.
        const Ref r = resolveRef(varExpr, true);
        bool defined = false;
        const QByteArray current = getRef(r, &defined).toBytes();
        std::vector<Value> args;
        for (size_t i = 1; i < target.args.size(); ++i) {
            // "*" positions are not supported on the left side of a SET.
            if (target.args[i]->kind == ExprKind::StarEnd)
                raise(merr::Syntax, "SET $" + target.name);
            args.push_back(eval(*target.args[i]));
        }
        QByteArray result;
        if (target.func == int(Fn::Piece)) {
            if (args.empty())
                raise(merr::Syntax, "SET $PIECE");
            const QByteArray delim = args[0].toBytes();
            // args leaves out the variable, so args[0] is the delimiter. Without positions the
            // first piece is meant, and with one position just that piece: SET $PIECE(x,"^",2) has
            // from and to at 2.
            const qint64 from = args.size() > 1 ? args[1].toInt64() : 1;
            const qint64 to = args.size() > 2 ? args[2].toInt64() : from;
            result = mSetPiece(current, delim, from, to, value.toBytes());
        } else if (target.func == int(Fn::Extract)) {
            // There is no delimiter here, so the positions begin at args[0]; a missing end equals
            // the start.
            const qint64 from = !args.empty() ? args[0].toInt64() : 1;
            const qint64 to = args.size() > 1 ? args[1].toInt64() : from;
            result = mSetExtract(current, from, to, value.toBytes());
        } else {
            const qint64 from = !args.empty() ? args[0].toInt64() : 1;
            const qint64 to = args.size() > 1 ? args[1].toInt64() : from;
            // A single position takes the value as one element; a range takes a list.
            result = args.size() > 1 ? mSetListRange(current, from, to, value.toBytes())
                                     : mSetListElement(current, from, value);
        }
        setRef(r, Value(result));
        return value;
    }
    default:
        raise(merr::Syntax, "SET");
    }
}

void Process::cmdSet(const Command &c)
{
    for (const CmdArg &a : c.args) {
        // The text from the indirection is parsed and run as a SET command of its own, after which
        // the next argument follows.
        if (a.indirect) {
            runIndirectCommand("S", eval(*a.indirect));
            continue;
        }
        // The right side is evaluated once, before the targets, and each target of a list such as
        // (a,b) gets that same value. Arguments go from left to right, so a later one sees what an
        // earlier one set.
        const Value v = eval(*a.expr);
        for (const ExprPtr &t : a.targets)
            assignTarget(*t, v);
    }
    checkMemory();
}

void Process::cmdKill(const Command &c)
{
    if (c.argless) {
        // "x" is just a plain variable name, used to get the table where ordinary names live at
        // this point.
        SymbolTable &table = scopeFor(QByteArray("x"));
        // The variables are emptied in place and their entries stay. Others that hold the same
        // LocalVar, such as a table saved by NEW, then see the KILL too.
        for (auto &var : table)
            var->clear();
        return;
    }
    for (const CmdArg &a : c.args) {
        if (a.indirect) {
            runIndirectCommand("K", eval(*a.indirect));
            continue;
        }
        // KILL (a,b) names what survives: all other variables in the table are emptied.
        if (a.mode == NamesExclusive) {
            QList<QByteArray> keep;
            for (const ExprPtr &t : a.targets)
                keep.append(t->name);
            SymbolTable &table = scopeFor(QByteArray("x"));
            for (auto it = table.begin(); it != table.end(); ++it) {
                if (!keep.contains(it.key()))
                    it.value()->clear();
            }
            continue;
        }
        for (const ExprPtr &t : a.targets)
            killRef(resolveRef(*t, false));
    }
}

void Process::cmdNew(const Command &c)
{
    // The undo entry goes to the innermost frame, so the lifetime of a NEW is tied to the block or
    // call that gave it.
    Frame *f = FFrames.back();
    // NEW without arguments and NEW (a,b) replace the whole table. They save it as a snapshot
    // rather than noting each name.
    if (c.argless || (c.args.size() == 1 && c.args[0].mode == NamesExclusive)) {
        UndoEntry u;
        u.snapshot = true;
        u.table = &scopeFor(QByteArray("x"));
        // Copies the entries, which are shared pointers; the variables themselves are not
        // duplicated.
        u.saved = *u.table;
        if (!c.argless) {
            for (const ExprPtr &t : c.args[0].targets)
                u.keep.append(t->name);
        }
        // The new table gets the same variable objects for the names to keep. With a, b and c
        // present, NEW (a) leaves a table with just a, and a change to a is a change to the
        // variable in the snapshot too.
        SymbolTable kept;
        for (const QByteArray &name : std::as_const(u.keep)) {
            auto it = u.table->constFind(name);
            if (it != u.table->constEnd())
                kept.insert(name, it.value());
        }
        *u.table = std::move(kept);
        f->undo.push_back(std::move(u));
        return;
    }
    for (const CmdArg &a : c.args) {
        if (a.indirect) {
            runIndirectCommand("N", eval(*a.indirect));
            continue;
        }
        for (const ExprPtr &t : a.targets)
            newName(t->name);
    }
}

// Puts the command word before the text, so "S" and "x=1" become "S x=1", and runs the result
// through the normal parser.
Flow Process::runIndirectCommand(const char *word, const Value &text)
{
    const QByteArray key = QByteArray(word) + ' ' + text.toBytes();
    const auto block = parsedCommands(key);
    // The text has to be arguments of this one command. Text that adds a second command, as in
    // "x=1 K y", or a second line is refused.
    if (block->size() != 1 || (*block)[0].commands.size() != 1)
        raise(merr::Syntax, text.toBytes());
    const Command &c = (*block)[0].commands[0];
    return runCommand(c, (*block)[0].commands, 0);
}

// --- DO, GOTO, XECUTE ------------------------------------------------------------------------

Flow Process::cmdDo(const Command &c)
{
    if (c.argless)
        return runDotBlock();
    for (const CmdArg &a : c.args) {
        // A postcondition on an argument skips that call alone; the calls after it are still
        // considered.
        if (a.postcond && !eval(*a.postcond).toBool())
            continue;
        if (a.indirect) {
            const QByteArray text = eval(*a.indirect).toBytes();
            EntryRef entry;
            std::vector<ExprPtr> actuals;
            bool hasActuals = false;
            // Only the parsing is inside the try. The call is made after it, so an error raised by
            // the called code is not mistaken for text that is no entry reference.
            try {
                Parser::parseEntryWithActuals(text, &entry, &actuals, &hasActuals);
            } catch (const MError &) {
                // Not an entry reference: an object call such as obj.M() or ##class(C).M().
                runIndirectCommand("D", Value(text));
                continue;
            }
            extrinsic(entry, actuals, hasActuals, false);
            continue;
        }
        if (a.expr) {
            // Method calls and calls to the superclass have their own paths; any other expression
            // is called through its entry reference. A DO ignores the result in each case.
            if (a.expr->kind == ExprKind::Member)
                member(*a.expr, false);
            else if (a.expr->kind == ExprKind::Super)
                superCall(*a.expr, false);
            else
                extrinsic(a.expr->entry, a.expr->args, a.expr->hasArgs, false);
            continue;
        }
        extrinsic(a.entry, a.actuals, a.hasActuals, false);
    }
    return Flow::Next;
}

Flow Process::cmdGoto(const Command &c)
{
    // The first argument whose postcondition holds decides the target and the rest are not looked
    // at. If none holds, the command does nothing.
    for (const CmdArg &a : c.args) {
        if (a.postcond && !eval(*a.postcond).toBool())
            continue;
        QByteArray label, routineName;
        bool hasRoutine = false;
        resolveEntry(a.entry, &label, &routineName, &hasRoutine);
        Frame *f = nullptr;
        // Looks for the routine to jump in, from the innermost frame outward. XECUTE frames
        // without a routine are passed over; another kind of frame without one ends the search.
        for (auto it = FFrames.rbegin(); it != FFrames.rend(); ++it) {
            if ((*it)->routine) {
                f = *it;
                break;
            }
            if ((*it)->kind != FrameKind::Xecute)
                break;
        }
        // A jump stays within the running routine; naming that same routine is allowed.
        if (!f || (hasRoutine && routineName != f->routineName))
            raise("<COMMAND>", "GOTO " + label + (hasRoutine ? '^' + routineName : QByteArray()));
        // Without a label the count begins at the first line.
        int index = label.isEmpty() ? 0 : f->routine->labelIndex(label);
        if (index >= 0 && a.entry.offset) {
            const int wanted = f->routine->lines[size_t(index)].lineNumber + a.entry.offset;
            index = -1;
            for (size_t i = 0; i < f->routine->lines.size(); ++i) {
                if (f->routine->lines[i].lineNumber == wanted)
                    index = int(i);
            }
        }
        if (index < 0)
            raise("<NOLINE>", label + '^' + f->routineName);
        // Flow can carry no line, so the target waits here until runRoutineLines picks it up and
        // resets it to -1.
        FGotoLine = index;
        return Flow::Goto;
    }
    return Flow::Next;
}

Flow Process::cmdXecute(const Command &c)
{
    for (const CmdArg &a : c.args) {
        if (a.postcond && !eval(*a.postcond).toBool())
            continue;
        // The shared pointer keeps the parsed commands alive while they run, whatever the executed
        // code does.
        const std::shared_ptr<Block> block = parsedCommands(eval(*a.expr).toBytes());
        Frame *parent = FFrames.empty() ? nullptr : FFrames.back();
        Frame f;
        f.kind = FrameKind::Xecute;
        // The object and class context are handed on, but no routine is, so line numbers of the
        // executed text are not written into a routine's frame.
        if (parent) {
            f.self = parent->self;
            f.classContext = parent->classContext;
        }
        // Made inside the loop, so each argument runs in a frame of its own that is gone before
        // the next one starts.
        FrameGuard guard(*this, f);
        const Flow flow = runBlock(*block);
        if (flow == Flow::Goto)
            raise("<COMMAND>", "GOTO");
        // A QUIT or RETURN ends just this piece of code. Its value is dropped, and the next
        // argument and the rest of the line still run.
        FQuitHasValue = false;
    }
    return Flow::Next;
}

// --- TRY / CATCH -----------------------------------------------------------------------------

Value Process::makeException(const MError &error)
{
    // A THROW already brought its object, and the CATCH gets that one. Any other error is wrapped
    // in a new system exception below.
    if (const auto *thrown = dynamic_cast<const ThrownError *>(&error))
        return thrown->object;
    CallArgs none;
    Value ex = newObject("%Exception.SystemException", none);
    setProperty(ex, "Name", Value(error.name));
    setProperty(ex, "Code", Value(0));
    // Only a ScriptError knows where it happened; for a plain MError the location stays empty,
    // which is why cmdTry locates the error first.
    const auto *located = dynamic_cast<const ScriptError *>(&error);
    setProperty(ex, "Location", Value(located ? located->location : QByteArray()));
    setProperty(ex, "Data", Value(error.detail));
    return ex;
}

Flow Process::cmdTry(const Command &c)
{
    const size_t depth = FFrames.size();
    try {
        // The body's flow goes out as it is, so a QUIT inside a TRY acts on the loop or code
        // around the TRY.
        return runBlock(c.body);
    } catch (const HaltRequest &) {
        throw;
    } catch (const MError &e) {
        Q_UNUSED(depth);
        Value exception;
        // An error without a place is given the current one before it becomes an exception object.
        if (dynamic_cast<const ScriptError *>(&e)) {
            exception = makeException(e);
        } else {
            exception = makeException(locate(e, currentLocation()));
        }
        if (c.catchVar)
            setRef(resolveRef(*c.catchVar, true), exception);
        // Runs outside the try above, so an error in the CATCH body goes on to the next TRY
        // outward instead of coming back here.
        return runBlock(c.catchBody);
    }
}

// --- WRITE, LOCK, MERGE ----------------------------------------------------------------------

void Process::cmdWrite(const Command &c)
{
    for (const CmdArg &a : c.args) {
        switch (a.mode) {
        case WriteNewLine:
            write("\r\n");
            break;
        case WriteFormFeed:
            write("\f");
            break;
        // Moves forward only. At column 3, ?10 writes 7 spaces; at column 10 or beyond it writes
        // nothing. FX is read after the earlier arguments were written, so they count.
        case WriteTab: {
            const qint64 column = eval(*a.expr).toInt64();
            if (column > FX)
                write(QByteArray(int(std::min<qint64>(column - FX, 32767)), ' '));
            break;
        }
        // A code outside 0 to 255 does not fit one byte and writes nothing, though its expression
        // has been evaluated.
        case WriteChar: {
            const qint64 code = eval(*a.expr).toInt64();
            if (code >= 0 && code <= 255)
                write(QByteArray(1, char(code)));
            break;
        }
        default:
            write(eval(*a.expr).toBytes());
            break;
        }
    }
}

// A lock type is made of the letters S (shared), E (escalating), I (released at once, not at the
// end of a transaction) and D (deferred); each at most once. Whether it is shared is what counts
// here: locks do not escalate, and a release is always immediate.
bool Process::isSharedLockType(const QByteArray &type)
{
    // Upper and lower case count alike. "SE" is shared, "E" and the empty type are not, and "SS"
    // or an unknown letter is a syntax error.
    bool shared = false;
    QByteArray seen;
    for (char ch : type) {
        const char upper = char(QChar::toUpper(uint(uchar(ch))));
        if (!QByteArrayView("SEID").contains(upper) || seen.contains(upper))
            raise(merr::Syntax, "LOCK #\"" + type + '"');
        seen.append(upper);
        shared = shared || upper == 'S';
    }
    // Released at once and deferred exclude each other. This can be judged only after the loop,
    // when all letters are known.
    if (seen.contains('I') && seen.contains('D'))
        raise(merr::Syntax, "LOCK #\"" + type + '"');
    return shared;
}

void Process::cmdLock(const Command &c)
{
    const quint64 job = quint64(FJob);
    if (c.argless) {
        FStore.unlockAll(job);
        return;
    }
    for (const CmdArg &a : c.args) {
        // All names of one argument are gathered first and asked for in a single call, so LOCK
        // (a,b) is one request and not two in a row.
        QList<LockName> names;
        for (size_t i = 0; i < a.targets.size(); ++i) {
            const Ref r = resolveRef(*a.targets[i], false);
            if (r.kind == Ref::Property)
                raise(merr::Syntax, "LOCK");
            // The list of types may be shorter than the targets or have empty places; both mean an
            // exclusive lock.
            const Expr *type = a.lockTypes.size() > i ? a.lockTypes[i].get() : nullptr;
            const bool shared = type && isSharedLockType(eval(*type).toBytes());
            // No other job can reach the job's own globals, so a lock of one never has to wait.
            if (r.kind == Ref::PrivateGlobal)
                continue;
            // A global's lock is the lock of the global in the database it lives in.
            names.append(LockName{r.kind == Ref::Global ? globalsOf(r).lockName('^' + r.name, r.subs) : r.name,
                                  r.subs, shared});
        }
        if (a.mode == LockRemove) {
            for (const LockName &n : std::as_const(names))
                FStore.locks().unlock(job, n.name, n.subs, n.shared);
            continue;
        }
        // A plain LOCK first gives up what the job holds, while an incremental one adds to it. The
        // names were resolved before this, so an error in them leaves the old locks held.
        if (a.mode == LockPlain)
            FStore.unlockAll(job);
        // -1 stands for no timeout: the wait has no limit of its own.
        int timeoutMs = -1;
        if (a.timeout) {
            const long double seconds = eval(*a.timeout).toNumber().toLongDouble();
            // Zero or less makes a single try without waiting. The cap of a day, 86400000 ms,
            // keeps the number within an int.
            timeoutMs = seconds <= 0 ? 0 : int(std::min<long double>(seconds * 1000, 24.0L * 3600 * 1000));
        }
        flushOutput();
        // Waited for in short turns, so that a job whose client has gone (or a server that is
        // stopping) does not wait on for ever.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        bool ok = false;
        for (;;) {
            const qint64 left = timeoutMs < 0 ? LockTurnMs
                : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            ok = FStore.locks().lock(job, names, int(std::clamp<qint64>(left, 0, LockTurnMs)));
            // With a timeout of 250 ms the tries wait about 100, 100 and 50 ms; the turn that
            // began with no more than LockTurnMs left is the last one.
            if (ok || (timeoutMs >= 0 && left <= LockTurnMs) || FStore.locks().waitsAborted())
                break;
            checkpoint();
        }
        // $TEST reports the outcome only when a timeout was given; otherwise it keeps its value.
        if (a.timeout)
            FTest = ok;
    }
}

void Process::cmdMerge(const Command &c)
{
    // Reads and writes of the shared globals run under the store's lock; the job's own need none.
    const auto readGlobals = [this](const Ref &r, auto &&fn) {
        if (r.kind == Ref::Global)
            globalsOf(r).withReadLock(fn);
        else
            fn(std::as_const(FPrivateGlobals));
    };
    const auto writeGlobals = [this](const Ref &r, auto &&fn) {
        return r.kind == Ref::Global ? globalsOf(r).withLock(fn) : fn(FPrivateGlobals);
    };
    for (const CmdArg &a : c.args) {
        const Ref dst = resolveRef(*a.targets[0], true);
        const Ref src = resolveRef(*a.expr, false);
        if (dst.kind == Ref::Global)
            checkStoreRoom(refName(dst));
        // Both sides are in the same kind of store, so the nodes go straight across within one
        // write call and no copy is built in tmp.
        if (dst.kind == src.kind && (dst.kind == Ref::Global || dst.kind == Ref::PrivateGlobal)) {
            // A reference without a namespace means the store's current one, which is needed to
            // tell whether both sides are in the same database.
            const QByteArray from = src.nameSpace.isNull() ? FStore.nameSpace() : src.nameSpace;
            const bool ok = writeGlobals(dst, [&](GlobalData &d) {
                if (src.kind == Ref::PrivateGlobal || from.toUpper() == d.nameSpace())
                    return d.merge(dst.name, dst.subs, src.name, src.subs);
                return d.merge(dst.name, dst.subs, d.in(from), src.name, src.subs);
            });
            if (!ok)
                raise("<SUBSCRIPT>", refName(dst));
            checkMemory();
            continue;
        }
        // Collect the source subtree, rooted at the empty path.
        LocalVar tmp;
        switch (src.kind) {
        case Ref::Local:
            // A source that does not exist has no variable or no node. tmp then stays empty and
            // the argument changes nothing.
            if (src.var) {
                if (const auto *node = src.var->find(src.subs))
                    tmp.merge({}, *node);
            }
            break;
        case Ref::Property:
            if (const LocalVar *t = src.object->findPropertyTree(src.name)) {
                if (const auto *node = t->find(src.subs))
                    tmp.merge({}, *node);
            }
            break;
        case Ref::Global:
        case Ref::PrivateGlobal:
            // The nodes are copied out here and written later, so the read lock is not held while
            // the destination is changed.
            readGlobals(src, [&](const GlobalData &d) {
                const GlobalTree *tree = d.tree(src.name, src.subs);
                if (!tree)
                    return;
                // The source's own subscripts are cut off. From ^A(1,2), the node ^A(1,2,3) is
                // kept under (3) and later stored below the destination's subscripts.
                const qsizetype skip = src.subs.size();
                tree->forEachUnder(src.subs, [&](const Subscripts &subs, const StoredValue &v) {
                    tmp.set(subs.mid(skip), Value::fromStored(v));
                });
            });
            break;
        }
        // An empty source leaves the destination as it was; MERGE adds and overwrites but does not
        // delete.
        if (tmp.empty())
            continue;
        bool ok = true;
        switch (dst.kind) {
        case Ref::Local:
            ok = dst.var->merge(dst.subs, tmp.root());
            break;
        case Ref::Property:
            ok = dst.object->propertyTree(dst.name).merge(dst.subs, tmp.root());
            break;
        case Ref::Global:
        case Ref::PrivateGlobal:
            ok = writeGlobals(dst, [&](GlobalData &d) {
                bool all = true;
                tmp.forEach([&](const Subscripts &subs, const Value &v) {
                    // set stands before && so that it is called for each node, also after one has
                    // failed; the other way round the rest would be left out.
                    all = d.set(dst.name, dst.subs + subs, v.toStored()) && all;
                });
                return all;
            });
            break;
        }
        if (!ok)
            raise("<SUBSCRIPT>", refName(dst));
        checkMemory(); // one MERGE can double what a job holds
    }
}

} // namespace ts
