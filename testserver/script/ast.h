#pragma once
// The parsed form of ObjectScript: expressions, commands, lines and routines. A text is parsed
// once into these nodes and the tree is what runs; nothing is parsed again while it executes
// (except what indirection and XECUTE hand over at run time).

#include "testserver/script/value.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <memory>
#include <vector>

namespace ts {

struct Builtin;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind : quint8 {
    Literal,      // literal: a string or a number
    Local,        // name(args...)
    Global,       // ^name(args...)
    Indirect,     // @base, or @base@(args) when hasArgs
    Unary,        // op base
    Binary,       // base op right
    Pattern,      // base ? pattern (right holds an indirect pattern when pattern is empty)
    Function,     // $name(args): intrinsic
    SpecialVar,   // $name
    Extrinsic,    // $$label^routine(args)
    ClassRef,     // ##class(name): only as the base of a member access
    SystemClass,  // $system.Name: the class %SYSTEM.Name, only as the base of a member access
    Member,       // base.name or base.name(args); base null for ".." (the current object)
    This,         // %this / $this
    ByRef,        // .name or .name(subs) among actual arguments: base is the variable
    Omitted,      // an argument left out: f(a,,c)
    StarEnd,      // "*" or "*-n" as a position in $EXTRACT, $PIECE, $LIST: base holds the offset
    Super,        // ##super(args): the running method's inherited implementation
};

enum class Op : quint8 {
    None,
    Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat,
    Equal, Less, Greater, LessEq, GreaterEq, Contains, Follows, SortsAfter,
    And, Or, AndThen, OrElse,
    Neg, Plus, Not,
};

// One element of a pattern: repeat counts and either character classes or a literal or
// alternatives.
struct PatternAtom {
    int min = 0;
    int max = -1;            // -1: no upper bound
    quint8 classes = 0;      // bit set of PatternClass
    bool isLiteral = false;
    QByteArray literal;
    std::vector<std::vector<PatternAtom>> alternatives;
};
using PatternSeq = std::vector<PatternAtom>;

enum PatternClass : quint8 {
    PatA = 1, PatC = 2, PatE = 4, PatL = 8, PatN = 16, PatP = 32, PatU = 64,
};

// Where DO, GOTO and $$ go: label+offset^routine, each part possibly indirect.
struct EntryRef {
    QByteArray label;          // empty: the routine's first line
    int offset = 0;
    QByteArray routine;        // empty with hasRoutine false: the current routine
    bool hasRoutine = false;
    ExprPtr labelIndirect;     // @expr in place of the label
    ExprPtr routineIndirect;   // ^@expr
};

struct Expr {
    Expr() = default;
    Expr(Expr &&) = default;
    Expr &operator=(Expr &&) = default;
    // A long operator chain ("1+1+1+...") nests through base, one node per operator: it is taken
    // apart in a loop, so that freeing it does not recurse as deep as the chain is long.
    ~Expr();

    ExprKind kind = ExprKind::Literal;
    Op op = Op::None;
    bool negated = false;      // '= '< '> '[ '] ']] '? '& '!
    bool hasArgs = false;      // name(...) written with parentheses (even empty ones)
    bool isParameter = false;  // ##class(C).#PARAM and ..#PARAM
    bool processPrivate = false; // ^||name: a global of the job's own
    QByteArray name;           // variable, function, member, class or special-variable name
    Value literal;
    std::vector<ExprPtr> args; // subscripts or arguments
    ExprPtr base;              // operand, object, indirected expression
    ExprPtr right;             // right operand of a binary operator, indirect pattern, the
                               // namespace of an extended global reference
    PatternSeq pattern;
    EntryRef entry;            // Extrinsic
    int func = -1;             // Function / SpecialVar: the evaluator's own id, or -1
    const Builtin *builtin = nullptr; // Function / SpecialVar served by the built-in table
};

inline Expr::~Expr()
{
    ExprPtr next = std::move(base);
    while (next) {
        ExprPtr after = std::move(next->base);
        next = std::move(after);
    }
}

struct Command;
struct CodeLine {
    std::vector<Command> commands;
    int lineNumber = 0;        // 1-based physical line of the text it came from
};
using Block = std::vector<CodeLine>;

enum class Cmd : quint8 {
    Set, Kill, New, Quit, Do, If, Else, ElseIf, For, Write, Lock, Merge, Xecute, ZNspace,
    Hang, Halt, Goto, TStart, TCommit, TRollback, Throw, Try, Return, Continue, While, DoWhile,
    Break, ZTrap, Comment, SyntaxError,
};

struct CmdArg {
    ExprPtr expr;                  // SET value, IF condition, WRITE item, XECUTE text, ...
    ExprPtr postcond;              // DO, GOTO, XECUTE argument post-conditional
    ExprPtr timeout;               // LOCK
    ExprPtr indirect;              // argument indirection @x
    std::vector<ExprPtr> targets;  // SET targets, KILL/NEW/LOCK names, MERGE target
    std::vector<ExprPtr> lockTypes; // LOCK: each name's #type (null when it has none)
    EntryRef entry;                // DO, GOTO
    std::vector<ExprPtr> actuals;  // DO label(actuals)
    bool hasActuals = false;
    int mode = 0;                  // see the enums below
    ExprPtr step, end;             // FOR ranges (expr is the start)
};

// CmdArg::mode values.
enum WriteMode { WriteExpr = 0, WriteNewLine, WriteFormFeed, WriteTab, WriteChar };
enum LockMode { LockPlain = 0, LockAdd, LockRemove };
enum NameListMode { NamesPlain = 0, NamesExclusive };

struct ElseIfPart {
    std::vector<ExprPtr> conditions;
    Block body;
};

struct Command {
    Cmd kind = Cmd::Comment;
    ExprPtr postcond;
    std::vector<CmdArg> args;
    bool argless = true;
    bool braces = false;           // block form: if {...}, for ... {...}, while, do {...} while, try
    ExprPtr forVar;                // FOR's control variable
    Block body;                    // the braced body (IF, FOR, WHILE, DO...WHILE, TRY)
    std::vector<ElseIfPart> elseIfs;
    bool hasElse = false;
    Block elseBody;
    ExprPtr catchVar;              // TRY ... CATCH var
    Block catchBody;
    ExprPtr condition;             // WHILE / DO...WHILE
    QByteArray errorName;          // SyntaxError: the error the line raises when it runs
    QByteArray errorDetail;
};

struct Formal {
    QByteArray name;
    bool byRef = false;            // written &name
    ExprPtr defaultValue;
};

// A line of a routine: label, formal list, dot level and commands. A procedure label
// (label(args) [public] { ... }) keeps its braced body in procBody.
struct RoutineLine {
    QByteArray label;
    bool hasFormals = false;
    std::vector<Formal> formals;
    int dotLevel = 0;
    std::vector<Command> commands;
    int lineNumber = 0;
    bool procedure = false;
    QList<QByteArray> publicList;
    Block procBody;
};

struct ParsedRoutine {
    QByteArray name;
    std::vector<RoutineLine> lines;
    QHash<QByteArray, int> labels;  // label -> index in lines (case-sensitive)
    int physicalLines = 0;
    QList<QByteArray> source;       // the stored lines, for $TEXT and the cache check
    // A method's code made into a routine: the class that defines the method and its name.
    QByteArray methodClass;
    QByteArray methodName;
    int labelIndex(const QByteArray &label) const { return labels.value(label, -1); }
};

} // namespace ts
