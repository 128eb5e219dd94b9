/*
 * Turns script text into a tree of Expr nodes and Command records by recursive descent, with one
 * scanner FS standing at the next unread byte. The parseXxx functions at the end build a Parser
 * over a single line of text and start it at the right level; commands() then goes through
 * command() and arguments() to expression(), atom() and primary(). Methods share FS, the line
 * index FLine and the flag FBlankEndsExpression, so a lookahead that fails has to put back what it
 * moved. Text that does not fit the grammar raises MError, and guardStack() is called where the
 * recursion can nest without limit.
 */
#include "testserver/script/parser.h"

#include "testserver/script/builtins.h"
#include "testserver/script/functions.h"
#include "testserver/script/merror.h"
#include "testserver/script/stackguard.h"

namespace ts {

namespace {

// The commands this server runs. Unknown words are refused as the server does, with <SYNTAX>.
const Keyword<Cmd> Commands[] = {
    {"SET", "S", Cmd::Set},           {"KILL", "K", Cmd::Kill},
    {"NEW", "N", Cmd::New},           {"QUIT", "Q", Cmd::Quit},
    {"DO", "D", Cmd::Do},             {"IF", "I", Cmd::If},
    {"ELSE", "E", Cmd::Else},         {"ELSEIF", "ELSEIF", Cmd::ElseIf},
    {"FOR", "F", Cmd::For},           {"WRITE", "W", Cmd::Write},
    {"LOCK", "L", Cmd::Lock},         {"MERGE", "M", Cmd::Merge},
    {"XECUTE", "X", Cmd::Xecute},     {"ZNSPACE", "ZN", Cmd::ZNspace},
    {"HANG", "H", Cmd::Hang},         {"HALT", "HALT", Cmd::Halt},
    {"GOTO", "G", Cmd::Goto},         {"TSTART", "TS", Cmd::TStart},
    {"TCOMMIT", "TC", Cmd::TCommit},  {"TROLLBACK", "TRO", Cmd::TRollback},
    {"THROW", "THROW", Cmd::Throw},   {"TRY", "TRY", Cmd::Try},
    {"RETURN", "RET", Cmd::Return},   {"CONTINUE", "CONT", Cmd::Continue},
    {"WHILE", "WHILE", Cmd::While},   {"BREAK", "B", Cmd::Break},
    {"ZTRAP", "ZT", Cmd::ZTrap},
};

// Upper-cases the word first because the table holds upper-case spellings. On an unknown word
// *kind is left as it was, so callers must test the result before they use it.
bool lookupCommand(const QByteArray &word, Cmd *kind)
{
    const Keyword<Cmd> *k = findKeyword(Commands, word.toUpper());
    if (k)
        *kind = k->id;
    return k != nullptr;
}

ExprPtr makeExpr(ExprKind kind)
{
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    return e;
}

// Names that dollar() accepts as special variables even though specialVariableId() has no id for
// them. Their node keeps a negative func, so whoever evaluates it has to go by the name.
bool isSpecialBuiltinVariable(const QByteArray &upper)
{
    return upper == "H" || upper == "HOROLOG" || upper == "ZTS" || upper == "ZTIMESTAMP"
        || upper == "ZH" || upper == "ZHOROLOG";
}

// Sets whether a blank ends the expression for the length of a scope.
class ParserBlankRule {
public:
    // Both members are bound before the body overwrites the flag, so FSaved holds the outer
    // setting. In "q:(a = b) c" the postcondition sets true, the parenthesis sets false, and
    // leaving it brings back true, so the blank before c ends the condition.
    ParserBlankRule(bool &flag, bool blankEnds) : FFlag(flag), FSaved(flag) { flag = blankEnds; }
    // Restoring in the destructor also covers the case where syntax() throws out of the scope,
    // which doArgument() relies on when it catches the error and reads on.
    ~ParserBlankRule() { FFlag = FSaved; }
    // A copy would write its saved value back a second time, at the wrong moment.
    ParserBlankRule(const ParserBlankRule &) = delete;
    ParserBlankRule &operator=(const ParserBlankRule &) = delete;

private:
    bool &FFlag;
    bool FSaved;
};

// The functions that may stand left of the equals sign in SET, where part of a value is replaced.
bool isTargetFunction(const Expr &e)
{
    return e.kind == ExprKind::Function
        && (e.func == int(Fn::Extract) || e.func == int(Fn::Piece) || e.func == int(Fn::List));
}

} // namespace

// The parameter has been moved from by the time FS is set up, so FS reads the member FLines.
// value(0) gives an empty line for an empty list, where at(0) would not be allowed.
Parser::Parser(QList<QByteArray> lines) : FLines(std::move(lines)), FS(FLines.value(0))
{
}

// Never returns. Callers depend on that: primary() ends with this call and has no return after it,
// and elsewhere the code behind a failed check assumes the check held.
void Parser::syntax(const QByteArray &detail) const
{
    throw MError(merr::Syntax, detail);
}

// Reads items separated by commas up to the closing parenthesis; the caller has already taken the
// opening one. The item runs at least once, so an empty list has to be dealt with by the caller or
// refused by the item. Blanks before a comma or the parenthesis must be eaten by the item, since
// accept() looks only at the next byte.
template <class Item>
void Parser::listUntilClose(Item &&item, const char *what)
{
    for (;;) {
        item();
        if (FS.accept(','))
            continue;
        if (FS.accept(')'))
            return;
        syntax(what);
    }
}

// ---------------------------------------------------------------------------------------------
// Expressions

ExprPtr Parser::expression()
{
    // Operators have no precedence: each round wraps what was read so far as the left side of a
    // new node. "1+2*3" becomes (1+2)*3, which is 9, and only parentheses change the grouping.
    ExprPtr left = atom();
    for (;;) {
        // Blanks before an operator belong to the expression; before anything else (the next
        // command, a comment, a brace) they end it.
        const int beforeBlanks = FS.pos();
        if (Scanner::isBlank(FS.peek())) {
            // In a postcondition the blank is left unread, because it separates the condition from
            // the command's arguments.
            if (FBlankEndsExpression)
                return left;
            FS.skipBlanks();
            // "##" starts a class reference and not two modulo operators, so after a blank it ends
            // the expression. The blanks are given back here as well, because callers check that a
            // blank or the line end follows.
            if (FS.atEnd() || commentAhead() || (FS.peek() == '#' && FS.peek(1) == '#')) {
                FS.setPos(beforeBlanks);
                return left;
            }
        }
        Op op = Op::None;
        bool negated = false;
        if (!binaryOperator(&op, &negated)) {
            // What follows belongs to someone else, so the blanks are returned too. In "s x=1 w x"
            // the scanner goes back to the blank after 1, which is what expectEnd() wants to see.
            FS.setPos(beforeBlanks);
            return left;
        }
        // Blanks after an operator are skipped only where they cannot end the expression; in a
        // postcondition the operand must follow directly.
        if (!FBlankEndsExpression)
            FS.skipBlanks();
        // binaryOperator() reports "?" as success with Op::None, since a pattern match takes a
        // pattern and not an ordinary operand on its right.
        if (op == Op::None) { // pattern match
            auto e = makeExpr(ExprKind::Pattern);
            e->negated = negated;
            e->base = std::move(left);
            // "x?@p" takes the pattern from a value: right holds the operand and pattern stays
            // empty. A pattern written out is parsed here once and right stays null.
            if (FS.peek() == '@') {
                FS.get();
                e->right = primary();
            } else {
                e->pattern = pattern();
            }
            left = std::move(e);
            continue;
        }
        auto e = makeExpr(ExprKind::Binary);
        e->op = op;
        e->negated = negated;
        e->base = std::move(left);
        // The right side is a single atom and not a full expression; calling expression() here
        // would turn the grouping from left-to-right into right-to-left.
        e->right = atom();
        left = std::move(e);
    }
}

// Reads an operator with its optional leading apostrophe. On success the scanner stands behind it;
// on failure it is back at the start, apostrophe included. The outputs may have been written even
// when the result is false, so they count only after true.
bool Parser::binaryOperator(Op *op, bool *negated)
{
    const int start = FS.pos();
    *negated = FS.accept('\'');
    // Both characters are taken after the apostrophe, so len counts the operator alone: for "']]"
    // it is 2 and three bytes are consumed in all.
    const char c = FS.peek();
    const char n = FS.peek(1);
    int len = 1;
    switch (c) {
    case '+': *op = Op::Add; break;
    case '-': *op = Op::Sub; break;
    case '*':
        if (n == '*') { *op = Op::Pow; len = 2; } else { *op = Op::Mul; }
        break;
    case '/':
        if (n == '/' || n == '*') { FS.setPos(start); return false; } // a comment follows
        *op = Op::Div;
        break;
    case '\\': *op = Op::IntDiv; break;
    case '#':
        if (n == ';') { FS.setPos(start); return false; }
        *op = Op::Mod;
        break;
    case '_': *op = Op::Concat; break;
    case '=': *op = Op::Equal; break;
    case '<':
        if (n == '=') { *op = Op::LessEq; len = 2; } else { *op = Op::Less; }
        break;
    case '>':
        if (n == '=') { *op = Op::GreaterEq; len = 2; } else { *op = Op::Greater; }
        break;
    case '[': *op = Op::Contains; break;
    case ']':
        if (n == ']') { *op = Op::SortsAfter; len = 2; } else { *op = Op::Follows; }
        break;
    case '&':
        if (n == '&') { *op = Op::AndThen; len = 2; } else { *op = Op::And; }
        break;
    case '!': *op = Op::Or; break;
    case '|':
        // A single bar is no operator: it closes the namespace in ^|"NS"|X, and variable() needs
        // expression() to stop in front of it.
        if (n == '|') { *op = Op::OrElse; len = 2; break; }
        FS.setPos(start);
        return false;
    case '?': *op = Op::None; break;
    default:
        FS.setPos(start);
        return false;
    }
    // The two-character forms "<=", ">=", "&&" and "||" are not in the list, so an apostrophe
    // before them makes the whole operator fail, just as it does before arithmetic.
    if (*negated) {
        // Only comparisons, logic and pattern match take a negation.
        switch (*op) {
        case Op::Equal: case Op::Less: case Op::Greater: case Op::Contains: case Op::Follows:
        case Op::SortsAfter: case Op::And: case Op::Or: case Op::None:
            break;
        default:
            FS.setPos(start);
            return false;
        }
    }
    // Up to here the operator was only peeked at; this is where it is consumed.
    FS.setPos(FS.pos() + len);
    return true;
}

// Reads the condition behind a colon. In "q:a=1 b" the blank after 1 ends the condition and b is
// left as the argument of QUIT. Blanks inside parentheses are still allowed, because primary()
// switches the rule off for their extent.
ExprPtr Parser::postconditional()
{
    const ParserBlankRule rule(FBlankEndsExpression, true);
    return expression();
}

ExprPtr Parser::atom()
{
    // Every nesting of an expression passes here: parentheses, arguments, subscripts, unary
    // operators.
    guardStack();
    const char c = FS.peek();
    // A unary operator takes just the next atom, so it binds tighter than a binary one: "-a+b" is
    // (-a)+b and "'a=b" is ('a)=b. The recursion allows several in a row, as in "''a".
    if (c == '-' || c == '+' || c == '\'') {
        FS.get();
        auto e = makeExpr(ExprKind::Unary);
        e->op = c == '-' ? Op::Neg : c == '+' ? Op::Plus : Op::Not;
        e->base = atom();
        return e;
    }
    return primary();
}

// Reads one operand, chosen by its first character, together with the member accesses that follow
// it. It does not return null: input that starts no operand ends in syntax().
ExprPtr Parser::primary()
{
    const char c = FS.peek();
    if (c == '"') {
        auto e = makeExpr(ExprKind::Literal);
        QByteArray s;
        if (!FS.readString(&s))
            syntax("unclosed string");
        e->literal = Value(std::move(s));
        return e;
    }
    // A dot counts as the start of a number only when a digit follows, which keeps ".5" apart from
    // the "..Prop" form further down.
    if (Scanner::isDigit(c) || (c == '.' && Scanner::isDigit(FS.peek(1)))) {
        auto e = makeExpr(ExprKind::Literal);
        e->literal = Value::numberLiteral(FS.readNumber());
        return e;
    }
    if (c == '(') {
        FS.get();
        // Inside parentheses a blank cannot be mistaken for the end of an argument, so the rule is
        // off here even within a postcondition.
        const ParserBlankRule rule(FBlankEndsExpression, false);
        FS.skipBlanks();
        ExprPtr inner = expression();
        FS.skipBlanks();
        if (!FS.accept(')'))
            syntax("missing )");
        // Parentheses leave no node of their own; the shape of the tree carries the grouping. The
        // postfix call allows "(x).M()".
        return postfix(std::move(inner));
    }
    if (c == '$')
        return dollar();
    if (c == '^' || c == '@' || Scanner::isNameStart(c))
        return postfix(variable());
    if (c == '.' && FS.peek(1) == '.') {
        // Takes the first of the two dots and leaves the second for memberAccess(). The null base
        // stands for the current object.
        FS.get();
        return postfix(memberAccess(nullptr));
    }
    if (c == '#' && FS.peek(1) == '#') {
        FS.setPos(FS.pos() + 2);
        if (FS.acceptNoCase("super")) {
            // ##super(args): the inherited implementation of the method that runs.
            if (FS.peek() != '(')
                syntax("##super");
            auto e = makeExpr(ExprKind::Super);
            e->hasArgs = true;
            actualArguments(&e->args);
            return postfix(std::move(e));
        }
        // The parenthesis is part of the accepted word, so no blank may stand between "class" and
        // it, while blanks around the class name are skipped.
        if (!FS.acceptNoCase("class("))
            syntax("##");
        auto e = makeExpr(ExprKind::ClassRef);
        FS.skipBlanks();
        e->name = FS.readDottedName();
        FS.skipBlanks();
        if (e->name.isEmpty() || !FS.accept(')'))
            syntax("##class");
        // A class reference is no value by itself, so it is refused unless a dot comes next.
        if (FS.peek() != '.')
            syntax("##class without member");
        return postfix(std::move(e));
    }
    syntax(FS.atEnd() ? QByteArray("missing operand") : QByteArray(1, c));
}

// Wraps the base once per member, so "a.B().C" becomes member C whose base is member B whose base
// is a. A dot not followed by a name or "#" is left unread for the caller.
ExprPtr Parser::postfix(ExprPtr base)
{
    while (FS.peek() == '.' && (Scanner::isNameStart(FS.peek(1)) || FS.peek(1) == '#'))
        base = memberAccess(std::move(base));
    return base;
}

// Expects the scanner on the dot. hasArgs tells "a.B" from "a.B()": the second sets it even though
// args stays empty, and setTarget() depends on the difference.
ExprPtr Parser::memberAccess(ExprPtr base)
{
    if (!FS.accept('.'))
        syntax(".");
    auto e = makeExpr(ExprKind::Member);
    e->base = std::move(base);
    if (FS.accept('#')) {
        e->isParameter = true;
        e->name = FS.readName();
        // Parameter names may hold underscores, which elsewhere are the concatenation operator.
        // The loop picks up what readName() left, so "..#MAX_LEN" gives one name.
        while (Scanner::isAlpha(FS.peek()) || Scanner::isDigit(FS.peek()) || FS.peek() == '_')
            e->name.append(FS.get());
        if (e->name.isEmpty())
            syntax("#");
        return e;
    }
    e->name = FS.readName();
    if (e->name.isEmpty())
        syntax(".");
    if (FS.peek() == '(') {
        e->hasArgs = true;
        actualArguments(&e->args);
    }
    return e;
}

// Handles what begins with a dollar sign: "$$" calls, $SYSTEM classes, $THIS, functions and
// special variables. A name directly followed by a parenthesis is a function and one without it is
// a special variable, so the same word can be both.
ExprPtr Parser::dollar()
{
    FS.get(); // '$'
    if (FS.peek() == '$') {
        FS.get();
        // The entry points for expressions and commands expand macros before parsing starts, so
        // one that still shows up here is refused.
        if (FS.peek() == '$')
            syntax("$$$");
        auto e = makeExpr(ExprKind::Extrinsic);
        // No offset is allowed, so in "$$f+1" the plus stays unread and expression() takes it as
        // an addition to the result.
        entryRef(&e->entry, false);
        if (FS.peek() == '(') {
            e->hasArgs = true;
            actualArguments(&e->args);
        }
        return postfix(std::move(e));
    }
    QByteArray name;
    while (Scanner::isAlpha(FS.peek()) || Scanner::isDigit(FS.peek()))
        name.append(FS.get());
    if (name.isEmpty())
        syntax("$");
    const QByteArray upper = name.toUpper();
    if (upper == "SYSTEM" && FS.peek() == '.') {
        FS.get();
        auto e = makeExpr(ExprKind::SystemClass);
        const QByteArray cls = FS.readName();
        if (cls.isEmpty())
            syntax("$system.");
        // "$system.Status.M()" becomes member M of a node named "%SYSTEM.Status"; the class name
        // keeps its case. The check below insists on a member, as for ##class.
        e->name = "%SYSTEM." + cls;
        if (FS.peek() != '.')
            syntax("$system");
        return postfix(std::move(e));
    }
    if (upper == "THIS" && FS.peek() != '(')
        return postfix(makeExpr(ExprKind::This));
    if (FS.peek() == '(') {
        auto e = makeExpr(ExprKind::Function);
        e->name = upper;
        e->hasArgs = true;
        // Functions come in two kinds: those with an id in func, and those found in the table,
        // where func is negative and builtin is set. An unknown name raises the function error and
        // not a syntax error.
        e->func = contextFunctionId(upper);
        if (e->func < 0) {
            e->builtin = findBuiltin(upper);
            if (!e->builtin)
                throw MError(merr::Function, "$" + name);
        }
        FS.get(); // '('
        // The argument is an entry reference and has to be read before the general argument loop,
        // which would take "+3^R" for a unary plus. Here it gives offset 3 in routine R with an
        // empty label.
        if (e->func == int(Fn::Text)) {
            entryRef(&e->entry, true);
            if (!FS.accept(')'))
                syntax("$" + name);
            return e;
        }
        const bool select = e->func == int(Fn::Select);
        const bool caseFn = e->func == int(Fn::Case);
        const bool starAllowed = e->func == int(Fn::Extract) || e->func == int(Fn::Piece)
            || e->func == int(Fn::List) || (e->builtin && (qstrcmp(e->builtin->name, "LISTGET") == 0
                                                          || qstrcmp(e->builtin->name, "LISTDATA") == 0));
        const ParserBlankRule rule(FBlankEndsExpression, false);
        FS.skipBlanks();
        // An empty "()" leaves args empty; for table functions the count check below decides
        // whether that will do.
        if (FS.peek() != ')') {
            for (int index = 0;; ++index) {
                FS.skipBlanks();
                // Pairs are stored flat, one node after the other. $SELECT(a:1,b:2) gives a, 1, b,
                // 2, and $CASE(x,1:"p",:"q") gives x, 1, "p", Omitted, "q". Code that walks args
                // must step by two, for $CASE starting behind the first.
                if (select || (caseFn && index > 0)) {
                    // $SELECT(cond:value,...) and $CASE(x,value:result,...,:default)
                    if (caseFn && FS.peek() == ':')
                        e->args.push_back(makeExpr(ExprKind::Omitted));
                    else
                        e->args.push_back(expression());
                    FS.skipBlanks();
                    if (!FS.accept(':'))
                        syntax("$" + name);
                    FS.skipBlanks();
                    e->args.push_back(expression());
                } else if (starAllowed && index > 0 && FS.peek() == '*') {
                    // A "*" counts from the end. Alone it gives a StarEnd node with a null base;
                    // an offset goes into base with its sign applied, so "*-2" holds the negation
                    // of 2 and "*+2" holds 2. The offset is a single atom, so "*-1+2" fails at the
                    // closing parenthesis.
                    FS.get();
                    auto star = makeExpr(ExprKind::StarEnd);
                    if (FS.peek() == '-' || FS.peek() == '+') {
                        const bool minus = FS.get() == '-';
                        ExprPtr offset = atom();
                        if (minus) {
                            auto negate = makeExpr(ExprKind::Unary);
                            negate->op = Op::Neg;
                            negate->base = std::move(offset);
                            offset = std::move(negate);
                        }
                        star->base = std::move(offset);
                    }
                    e->args.push_back(std::move(star));
                } else {
                    // Going through actualArgument() also allows skipped arguments and ".x" here.
                    e->args.push_back(actualArgument());
                }
                FS.skipBlanks();
                if (FS.accept(','))
                    continue;
                break;
            }
        }
        if (!FS.accept(')'))
            syntax("$" + name);
        // Only table functions have their argument count checked at this point. A negative maxArgs
        // means no upper limit, and skipped arguments count because each has an Omitted node.
        if (e->builtin) {
            const int n = int(e->args.size());
            if (n < e->builtin->minArgs || (e->builtin->maxArgs >= 0 && n > e->builtin->maxArgs))
                syntax("$" + name);
        }
        return postfix(std::move(e));
    }
    auto e = makeExpr(ExprKind::SpecialVar);
    e->name = upper;
    e->func = specialVariableId(upper);
    if (e->func < 0 && !isSpecialBuiltinVariable(upper))
        syntax("$" + name);
    return e;
}

// Reads a local, a global in its various forms, or an indirection, with subscripts if present. It
// does not read member accesses; callers that want those wrap it in postfix().
ExprPtr Parser::variable()
{
    if (FS.peek() == '@')
        return indirection();
    if (FS.peek() == '^') {
        FS.get();
        char c = FS.peek();
        // ^|"NS"|X and ^["NS"]X: the global X of another namespace, kept in right. ^||X: the
        // job's own global X.
        ExprPtr nameSpace;
        bool processPrivate = false;
        if (c == '|' && FS.peek(1) == '|') {
            FS.get();
            FS.get();
            processPrivate = true;
            c = FS.peek();
            if (!Scanner::isNameStart(c))
                syntax("^||");
        } else if (c == '|' || c == '[') {
            FS.get();
            // Within brackets just a primary is read, because "]" is also a binary operator and
            // expression() would take the closing bracket for one. A single bar is no operator, so
            // a full expression is fine there.
            nameSpace = c == '|' ? expression() : primary();
            if (!FS.accept(c == '|' ? '|' : ']'))
                syntax(c == '|' ? "^|" : "^[");
            c = FS.peek();
            if (!Scanner::isNameStart(c))
                syntax("^");
        }
        // The node is left without a name, which is how a naked reference can be told from other
        // globals.
        if (c == '(') {
            // A naked reference: the name comes from the last global reference when it runs.
            auto naked = makeExpr(ExprKind::Global);
            subscripts(naked.get());
            return naked;
        }
        if (c == '$')
            return systemVariable();
        auto e = makeExpr(ExprKind::Global);
        if (!Scanner::isNameStart(c))
            syntax("^");
        QByteArray name;
        name.append(FS.get());
        // A dot joins the name only when a letter follows, so "^A.B" is one name. routineName() is
        // wider and takes a digit after the dot as well.
        while (Scanner::isAlpha(FS.peek()) || Scanner::isDigit(FS.peek())
               || (FS.peek() == '.' && Scanner::isAlpha(FS.peek(1))))
            name.append(FS.get());
        e->name = name;
        // Null when no namespace was given.
        e->right = std::move(nameSpace);
        e->processPrivate = processPrivate;
        if (FS.peek() == '(')
            subscripts(e.get());
        return e;
    }
    const QByteArray name = FS.readName();
    if (name.isEmpty())
        syntax();
    if (name == "%this" || name == "%This")
        return makeExpr(ExprKind::This);
    auto e = makeExpr(ExprKind::Local);
    e->name = name;
    if (FS.peek() == '(')
        subscripts(e.get());
    return e;
}

// ^$JOB (^$J): the one structured system variable the server offers, kept as a global named
// "$JOB" that the interpreter serves read-only.
ExprPtr Parser::systemVariable()
{
    FS.get(); // '$'
    QByteArray name;
    while (Scanner::isAlpha(FS.peek()))
        name.append(FS.get());
    const QByteArray upper = name.toUpper();
    if (upper != "J" && upper != "JOB")
        throw MError(merr::Syntax, "structured system variable ^$" + name + " is not supported");
    auto e = makeExpr(ExprKind::Global);
    // Both spellings end up under one name. A global written in the script cannot collide with it,
    // since its name is built from a name start, letters, digits and dots.
    e->name = "$JOB";
    if (FS.peek() == '(')
        subscripts(e.get());
    return e;
}

// Reads "@" and the operand that holds the name, which goes into base. The operand is a
// parenthesised expression, a string, a "$" form or a variable, and a further "@" nests through
// variable().
ExprPtr Parser::indirection()
{
    guardStack(); // "@@@@x" nests without passing through atom()
    FS.get(); // '@'
    auto e = makeExpr(ExprKind::Indirect);
    const char c = FS.peek();
    if (c == '(') {
        FS.get();
        e->base = expression();
        if (!FS.accept(')'))
            syntax("@");
    } else if (c == '"') {
        e->base = primary();
    } else if (c == '$') {
        e->base = dollar();
    } else if (c == '@' || c == '^' || Scanner::isNameStart(c)) {
        e->base = variable();
    } else {
        syntax("@");
    }
    // "@x@(1)" adds subscripts to the name held in x. The second "@" is taken only with a
    // parenthesis behind it. The call sets hasArgs, which setArgument() and nameListArgument() use
    // to tell this single name from a plain "@x" that may hold a whole argument list.
    if (FS.peek() == '@' && FS.peek(1) == '(') {
        FS.get();
        subscripts(e.get());
    }
    return e;
}

// Expects the scanner on the opening parenthesis. Unlike an argument list, subscripts cannot be
// empty or left out: in "x()" expression() meets the closing parenthesis and raises a syntax
// error.
void Parser::subscripts(Expr *e)
{
    FS.get(); // '('
    e->hasArgs = true;
    const ParserBlankRule rule(FBlankEndsExpression, false);
    listUntilClose([&] {
        FS.skipBlanks();
        e->args.push_back(expression());
        FS.skipBlanks();
    }, "subscript");
}

// Appends one node per position. "()" adds nothing, "(,a)" gives Omitted and a, and "(a,)" gives a
// and Omitted, so an index in args matches the position in the call.
void Parser::actualArguments(std::vector<ExprPtr> *args)
{
    FS.get(); // '('
    const ParserBlankRule rule(FBlankEndsExpression, false);
    FS.skipBlanks();
    if (FS.accept(')'))
        return;
    listUntilClose([&] {
        FS.skipBlanks();
        args->push_back(actualArgument());
        FS.skipBlanks();
    }, "argument");
}

ExprPtr Parser::actualArgument()
{
    // The server takes blanks after the comma that ends an argument ("$$X^R(a, b)").
    FS.skipBlanks();
    const char c = FS.peek();
    // The comma or parenthesis stays unread; the list loop of the caller needs it.
    if (c == ',' || c == ')')
        return makeExpr(ExprKind::Omitted);
    // ".x" and ".@x" pass a variable by reference. ".5" and "..Prop" also start with a dot but
    // fail this test and are read as expressions.
    if (c == '.' && (Scanner::isNameStart(FS.peek(1)) || FS.peek(1) == '@')) {
        FS.get();
        auto e = makeExpr(ExprKind::ByRef);
        e->base = variable();
        // Globals cannot be passed by reference.
        if (e->base->kind == ExprKind::Global)
            syntax(".^");
        return e;
    }
    return expression();
}

// patternSequence() returns an empty sequence when no repeat count comes first; that is an error
// here.
PatternSeq Parser::pattern()
{
    PatternSeq seq = patternSequence(false);
    if (seq.empty())
        syntax("?");
    return seq;
}

PatternSeq Parser::patternSequence(bool inAlternative)
{
    guardStack(); // alternatives nest: ?1(1(1(...)))
    PatternSeq seq;
    while (Scanner::isDigit(FS.peek()) || FS.peek() == '.') {
        // The repeat count becomes a range, with -1 as an open upper end: "3N" gives 3 to 3,
        // "1.3N" gives 1 to 3, ".5A" gives 0 to 5, "2.N" gives 2 and up, and ".N" accepts any
        // number.
        PatternAtom atom;
        const QByteArray first = FS.readDigits();
        if (FS.accept('.')) {
            atom.min = first.isEmpty() ? 0 : first.toInt();
            const QByteArray second = FS.readDigits();
            atom.max = second.isEmpty() ? -1 : second.toInt();
        } else {
            atom.min = atom.max = first.toInt();
        }
        const char c = FS.peek();
        if (c == '"') {
            atom.isLiteral = true;
            if (!FS.readString(&atom.literal))
                syntax("?");
        } else if (c == '(') {
            FS.get();
            listUntilClose([&] {
                // Each alternative is a complete sequence of its own, so "1(2N,3A1N)" holds one
                // with a single atom and one with two. An empty alternative is refused.
                atom.alternatives.push_back(patternSequence(true));
                if (atom.alternatives.back().empty())
                    syntax("?");
            }, "?");
        } else {
            // Several code letters in a row belong to one atom: "1AN" sets the bits of A and N
            // together. The first character that is no code ends the loop unread, so in "x?1N_y"
            // the underscore goes back to expression().
            for (;;) {
                // Clearing this bit folds ASCII lower case to upper case, so the codes may be
                // written either way.
                const char u = char(FS.peek() & ~0x20);
                quint8 bit = 0;
                switch (u) {
                case 'A': bit = PatA; break;
                case 'C': bit = PatC; break;
                case 'E': bit = PatE; break;
                case 'L': bit = PatL; break;
                case 'N': bit = PatN; break;
                case 'P': bit = PatP; break;
                case 'U': bit = PatU; break;
                default: break;
                }
                if (!bit || !Scanner::isAlpha(FS.peek()))
                    break;
                atom.classes |= bit;
                FS.get();
            }
            if (!atom.classes)
                syntax("?");
        }
        seq.push_back(std::move(atom));
    }
    Q_UNUSED(inAlternative);
    return seq;
}

// Dots are part of the name only with a letter or digit behind them, so a trailing dot is left
// unread.
QByteArray Parser::routineName()
{
    QByteArray name;
    if (!Scanner::isNameStart(FS.peek()))
        syntax("^");
    name.append(FS.get());
    while (Scanner::isAlpha(FS.peek()) || Scanner::isDigit(FS.peek())
           || (FS.peek() == '.' && (Scanner::isAlpha(FS.peek(1)) || Scanner::isDigit(FS.peek(1)))))
        name.append(FS.get());
    return name;
}

// Reads label, offset and routine, each optional, as in "lab+2^R". Label and routine may each come
// from an indirection, in which case the Indirect field is set and the plain name stays empty.
void Parser::entryRef(EntryRef *entry, bool allowOffset)
{
    if (FS.peek() == '@') {
        FS.get();
        if (FS.peek() == '(') {
            FS.get();
            entry->labelIndirect = expression();
            if (!FS.accept(')'))
                syntax("@");
        } else {
            entry->labelIndirect = FS.peek() == '$' ? dollar() : FS.peek() == '"' ? primary() : variable();
        }
    } else if (Scanner::isDigit(FS.peek())) {
        // A label may consist of digits alone, which is why this is tested apart from names.
        entry->label = FS.readDigits();
    } else if (Scanner::isNameStart(FS.peek())) {
        entry->label = FS.readName();
    }
    if (allowOffset && FS.peek() == '+') {
        FS.get();
        const QByteArray digits = FS.readDigits();
        if (digits.isEmpty())
            syntax("+");
        entry->offset = digits.toInt();
    }
    if (FS.accept('^')) {
        entry->hasRoutine = true;
        if (FS.peek() == '@') {
            FS.get();
            entry->routineIndirect = FS.peek() == '$' ? dollar() : FS.peek() == '"' ? primary() : variable();
        } else {
            entry->routine = routineName();
        }
    }
    // At least one part must be there. An offset of 0 looks the same as none, so a bare "+0" is
    // refused.
    if (entry->label.isEmpty() && !entry->labelIndirect && !entry->hasRoutine && entry->offset == 0)
        syntax("entry reference");
}

// ---------------------------------------------------------------------------------------------
// Commands

bool Parser::nextLine()
{
    // On the last line nothing changes, so the scanner and FLine remain usable after false. FLine
    // counts from 0, and the line numbers stored in the tree are FLine + 1.
    if (FLine + 1 >= FLines.size())
        return false;
    ++FLine;
    FS = Scanner(FLines.at(FLine));
    return true;
}

bool Parser::commentAhead()
{
    const char c = FS.peek();
    return c == ';' || (c == '/' && FS.peek(1) == '/') || (c == '#' && FS.peek(1) == ';');
}

// Moves over blanks, comments and line ends to the next code. When it returns false it has already
// gone to the last line, so a caller that wants to carry on from the old place must save both line
// and position first.
bool Parser::skipToNextToken()
{
    for (;;) {
        FS.skipBlanks();
        if (!FS.atEnd() && !commentAhead())
            return true;
        if (!nextLine())
            return false;
    }
}

bool Parser::atArgumentEnd() const
{
    return FS.atEnd() || Scanner::isBlank(FS.peek());
}

// Checks that an argument list really ended: only a blank, the line end or a closing brace may
// follow. This is what rejects leftovers such as the parenthesis in "s x=1)".
void Parser::expectEnd(const char *what)
{
    if (!FS.atEnd() && !Scanner::isBlank(FS.peek()) && FS.peek() != '}')
        syntax(what);
}

// Reads commands up to the end of the current line or to the brace that closes the block.
// *closedBrace is written only when that brace is found, so the caller has to set it to false
// beforehand. Behind a brace the scanner stays put, as more code may follow on the same line.
std::vector<Command> Parser::commands(bool inBraces, bool *closedBrace)
{
    std::vector<Command> out;
    for (;;) {
        FS.skipBlanks();
        if (FS.atEnd() || commentAhead())
            break;
        if (FS.peek() == '/' && FS.peek(1) == '*') {
            const int end = FS.text().indexOf("*/", FS.pos() + 2);
            if (end < 0)
                break;
            FS.setPos(end + 2);
            continue;
        }
        if (FS.peek() == '}') {
            if (!inBraces)
                syntax("}");
            FS.get();
            *closedBrace = true;
            return out;
        }
        out.push_back(command(inBraces));
    }
    // Puts the scanner at the line end, so that a trailing comment is not read again.
    FS.setPos(FS.text().size());
    return out;
}

// Reads a block that may run over several lines and returns with the scanner just behind its
// closing brace. Each source line with commands becomes one CodeLine with its number; lines
// without any are dropped.
Block Parser::braceBlock()
{
    // Blocks nest through command() without passing atom(), so they need a guard of their own.
    guardStack();
    if (!FS.accept('{'))
        syntax("{");
    Block block;
    CodeLine current;
    current.lineNumber = FLine + 1;
    for (;;) {
        bool closed = false;
        std::vector<Command> cmds = commands(true, &closed);
        for (Command &c : cmds)
            current.commands.push_back(std::move(c));
        if (closed) {
            if (!current.commands.empty())
                block.push_back(std::move(current));
            return block;
        }
        if (!current.commands.empty())
            block.push_back(std::move(current));
        // The old value may have been moved from, so it is replaced before the next line fills it.
        current = CodeLine();
        if (!nextLine())
            syntax("missing }");
        current.lineNumber = FLine + 1;
    }
}

// Reads one command in a fixed order: word, postcondition, arguments, then a block if a brace
// follows.
Command Parser::command(bool inBraces)
{
    const int start = FS.pos();
    while (Scanner::isAlpha(FS.peek()))
        FS.get();
    const QByteArray word = FS.text().mid(start, FS.pos() - start);
    Command c;
    if (word.isEmpty() || !lookupCommand(word, &c.kind))
        syntax(word.isEmpty() ? QByteArray(1, FS.peek()) : word);
    if (c.kind == Cmd::Hang && word.toUpper() == "H") {
        // "h" alone halts; "h n" hangs: decided by whether an argument follows.
    }
    if (FS.accept(':'))
        c.postcond = postconditional();

    bool hasArgs = false;
    if (FS.atEnd()) {
    } else if (Scanner::isBlank(FS.peek())) {
        // Exactly one blank separates a command from its arguments, and a second one means there
        // are none. In "q  s x=1" QUIT has no argument and SET is the next command; with one
        // blank, s would be read as the value to return.
        FS.get();
        const char n = FS.peek();
        if (FS.atEnd() || Scanner::isBlank(n) || n == '{' || (n == '}' && inBraces) || commentAhead())
            hasArgs = false;
        else
            hasArgs = true;
    } else if (FS.peek() == '{' || (FS.peek() == '}' && inBraces)) {
    } else {
        syntax(word);
    }
    c.argless = !hasArgs;
    // This goes by the command and not its spelling, so "hang" without an argument halts just as
    // "h" does.
    if (c.kind == Cmd::Hang && !hasArgs)
        c.kind = Cmd::Halt;
    if (hasArgs)
        arguments(c, inBraces);

    // Block forms.
    const int save = FS.pos();
    FS.skipBlanks();
    if (FS.peek() == '{') {
        switch (c.kind) {
        case Cmd::If: case Cmd::ElseIf: case Cmd::Else: case Cmd::For: case Cmd::While:
        case Cmd::Try: case Cmd::Do:
            break;
        default:
            syntax("{");
        }
        // Only a DO without arguments can open a block; "d x {" is refused.
        if (c.kind == Cmd::Do && !c.argless)
            syntax("{");
        c.braces = true;
        c.body = braceBlock();
        if (c.kind == Cmd::If) {
            afterIfBlock(c);
        } else if (c.kind == Cmd::Try) {
            // CATCH may stand on a later line, with blanks and comments in between. It must be
            // there: a TRY block alone is an error.
            if (!skipToNextToken() || FS.upperWordAhead() != "CATCH")
                syntax("TRY without CATCH");
            FS.setPos(FS.pos() + 5);
            FS.skipBlanks();
            // The variable may be written with parentheses, without them, or not at all; in the
            // last case catchVar stays null.
            if (FS.accept('(')) {
                FS.skipBlanks();
                c.catchVar = variable();
                FS.skipBlanks();
                if (!FS.accept(')'))
                    syntax("CATCH");
            } else if (FS.peek() != '{') {
                c.catchVar = variable();
            }
            FS.skipBlanks();
            c.catchBody = braceBlock();
        } else if (c.kind == Cmd::Do) {
            // The kind changes once the block is read, so a braced DO appears in the tree as
            // DoWhile with its test in condition, and Cmd::Do is left for calls and the form
            // without braces.
            c.kind = Cmd::DoWhile;
            if (!skipToNextToken() || FS.upperWordAhead() != "WHILE")
                syntax("DO without WHILE");
            FS.setPos(FS.pos() + 5);
            if (!Scanner::isBlank(FS.peek()))
                syntax("WHILE");
            FS.skipBlanks();
            c.condition = expression();
        }
    } else {
        FS.setPos(save);
        // These exist only with a block. IF, ELSE, FOR and DO may also go without braces.
        if (c.kind == Cmd::While || c.kind == Cmd::Try || c.kind == Cmd::ElseIf)
            syntax(word);
    }
    return c;
}

// Collects the ELSEIF and ELSE blocks that belong to an IF into its command. Each round starts
// behind the last accepted block and looks ahead over line ends; if no such part follows, it goes
// back there, so the next command is read as usual.
void Parser::afterIfBlock(Command &c)
{
    for (;;) {
        const int saveLine = FLine;
        const int savePos = FS.pos();
        // The lookahead may have gone on to other lines, so resetting the position alone would not
        // do: the scanner must be rebuilt on the saved line.
        auto restore = [&] {
            FLine = saveLine;
            FS = Scanner(FLines.at(FLine), savePos);
        };
        if (!skipToNextToken()) {
            restore();
            return;
        }
        const QByteArray word = FS.upperWordAhead();
        if (word == "ELSEIF") {
            FS.setPos(FS.pos() + 6);
            if (!Scanner::isBlank(FS.peek()))
                syntax("ELSEIF");
            FS.skipBlanks();
            // Conditions separated by commas are kept as a list and not joined into one
            // expression.
            ElseIfPart part;
            for (;;) {
                part.conditions.push_back(expression());
                if (!FS.accept(','))
                    break;
            }
            FS.skipBlanks();
            part.body = braceBlock();
            c.elseIfs.push_back(std::move(part));
            continue;
        }
        if (word == "ELSE" || word == "E") {
            const int at = FS.pos();
            FS.setPos(at + word.size());
            FS.skipBlanks();
            // Only an ELSE with a brace belongs to the block form. Without one the position is
            // restored and command() reads it as a command of its own.
            if (FS.peek() == '{') {
                c.hasElse = true;
                c.elseBody = braceBlock();
                return;
            }
        }
        restore();
        return;
    }
}

// Called only when command() has found an argument. It sends each kind to its own reader, which
// adds to c.args, and finally checks that nothing is left over.
void Parser::arguments(Command &c, bool inBraces)
{
    Q_UNUSED(inBraces);
    auto list = [&](auto &&one) {
        for (;;) {
            one();
            if (!FS.accept(','))
                break;
            // Blanks are accepted after the comma, as in "s a=1, b=2", but not before it, where a
            // blank ends the list.
            FS.skipBlanks();
        }
    };
    switch (c.kind) {
    case Cmd::Set:
        list([&] { setArgument(c); });
        break;
    case Cmd::Kill:
        list([&] { nameListArgument(c, false); });
        break;
    case Cmd::New:
        list([&] { nameListArgument(c, true); });
        break;
    case Cmd::Quit:
    case Cmd::Return:
    case Cmd::Throw:
    case Cmd::ZNspace:
    case Cmd::ZTrap: {
        // These take a single argument and do not use the list helper, so in "q 1,2" the comma is
        // left over and expectEnd() refuses it.
        CmdArg a;
        a.expr = expression();
        if (c.kind == Cmd::ZNspace && FS.accept(':'))
            a.postcond = expression();
        c.args.push_back(std::move(a));
        break;
    }
    case Cmd::Do:
        list([&] { doArgument(c); });
        break;
    case Cmd::Goto:
        list([&] { gotoArgument(c); });
        break;
    case Cmd::If:
    case Cmd::ElseIf:
    case Cmd::While:
    case Cmd::Hang:
    case Cmd::TStart:
    case Cmd::TCommit:
    case Cmd::TRollback:
    case Cmd::Break:
        list([&] {
            CmdArg a;
            a.expr = expression();
            c.args.push_back(std::move(a));
        });
        break;
    case Cmd::Xecute:
        list([&] {
            CmdArg a;
            a.expr = expression();
            // Each argument may carry a condition of its own, besides the one on the command word.
            if (FS.accept(':'))
                a.postcond = postconditional();
            c.args.push_back(std::move(a));
        });
        break;
    case Cmd::For:
        forArguments(c);
        break;
    case Cmd::Write:
        list([&] { writeArgument(c); });
        break;
    case Cmd::Lock:
        list([&] { lockArgument(c); });
        break;
    case Cmd::Merge:
        list([&] {
            CmdArg a;
            // Both sides must be variables; a general expression is not accepted as the source.
            a.targets.push_back(variable());
            if (!FS.accept('='))
                syntax("MERGE");
            a.expr = variable();
            c.args.push_back(std::move(a));
        });
        break;
    case Cmd::Else:
    case Cmd::Continue:
    case Cmd::Try:
    case Cmd::Halt:
    default:
        syntax("argument");
    }
    expectEnd("argument");
}

// Reads what may stand left of the equals sign and checks the kind of node it got, since the
// shared readers accept far more than can be assigned to.
ExprPtr Parser::setTarget()
{
    ExprPtr t;
    if (FS.peek() == '$') {
        t = dollar();
    } else if (FS.peek() == '.' && FS.peek(1) == '.') {
        FS.get();   // "..Prop": a property of the current object
        t = postfix(memberAccess(nullptr));
    } else {
        t = postfix(variable());
    }
    switch (t->kind) {
    case ExprKind::Local: case ExprKind::Global: case ExprKind::Indirect: case ExprKind::Member:
        break;
    case ExprKind::Function:
        if (!isTargetFunction(*t))
            syntax("SET $" + t->name);
        break;
    case ExprKind::SpecialVar:
        break;
    default:
        syntax("SET");
    }
    // "a.B()" is a call and cannot be assigned to, while "a.B" and "a.B(1)" can.
    if (t->kind == ExprKind::Member && t->hasArgs && t->args.empty())
        syntax("SET");
    return t;
}

void Parser::setArgument(Command &c)
{
    CmdArg a;
    // Blanks may stand around the equals sign.
    auto equalsAhead = [&] {
        const int at = FS.pos();
        FS.skipBlanks();
        const bool found = FS.peek() == '=';
        FS.setPos(at);
        return found;
    };
    // "(a,b)=1" makes one argument with two targets and a single expression, while "a=1,b=1" makes
    // two arguments.
    if (FS.accept('(')) {
        listUntilClose([&] {
            FS.skipBlanks();
            a.targets.push_back(setTarget());
            FS.skipBlanks();
        }, "SET");
    } else {
        ExprPtr t = setTarget();
        // An equals sign makes "@x" an ordinary target, and subscripts as in "@x@(1)" do so as
        // well. Only a bare "@x" is taken as text that holds complete assignments.
        if (t->kind == ExprKind::Indirect && !t->hasArgs && !equalsAhead()) {
            a.indirect = std::move(t->base);   // s @x where x holds "a=1,b=2"
            c.args.push_back(std::move(a));
            return;
        }
        a.targets.push_back(std::move(t));
    }
    FS.skipBlanks();
    if (!FS.accept('='))
        syntax("SET");
    FS.skipBlanks();
    a.expr = expression();
    c.args.push_back(std::move(a));
}

// Serves both KILL and NEW; localsOnly is true for NEW. Each call adds one argument, whichever
// form is read.
void Parser::nameListArgument(Command &c, bool localsOnly)
{
    CmdArg a;
    if (FS.accept('(')) {
        // The parenthesised form names what is to be spared. Only plain local names fit: a
        // subscript leaves its parenthesis unread and the list fails.
        a.mode = NamesExclusive;
        listUntilClose([&] {
            const QByteArray name = FS.readName();
            if (name.isEmpty())
                syntax("name list");
            auto e = makeExpr(ExprKind::Local);
            e->name = name;
            a.targets.push_back(std::move(e));
        }, "name list");
        c.args.push_back(std::move(a));
        return;
    }
    if (FS.peek() == '@') {
        ExprPtr ind = indirection();
        // With subscripts the indirection is one name and becomes a target. Without them its value
        // may list several, so only the base is kept, in indirect.
        if (ind->hasArgs)
            a.targets.push_back(std::move(ind));
        else
            a.indirect = std::move(ind->base);
        c.args.push_back(std::move(a));
        return;
    }
    if (localsOnly && FS.peek() == '$') {
        // NEW $ETRAP / $ESTACK: accepted and ignored, there is no error trap variable here.
        FS.get();
        FS.readName();
        c.args.push_back(std::move(a));
        return;
    }
    ExprPtr v = variable();
    // NEW takes whole locals, so globals, %this and subscripted names are refused. KILL accepts
    // globals and single nodes.
    if (localsOnly && (v->kind != ExprKind::Local || v->hasArgs))
        syntax("NEW");
    if (v->kind == ExprKind::This)
        syntax("KILL");
    a.targets.push_back(std::move(v));
    c.args.push_back(std::move(a));
}

// Reads one DO argument, which is a label or routine call, a method call, or an indirection. The
// first two can begin alike, so a leading name calls for a lookahead before the form is settled.
void Parser::doArgument(Command &c)
{
    CmdArg a;
    const char ch = FS.peek();
    // These beginnings already mark an object call: "##class" or "##super", a single "$" as in
    // "$system", and "..Method".
    bool objectCall = ch == '#' || (ch == '$' && FS.peek(1) != '$') || (ch == '.' && FS.peek(1) == '.');
    bool done = false;
    if (!objectCall && Scanner::isNameStart(ch)) {
        const auto memberAhead = [this](const Scanner &s) {
            return s.peek() == '.' && (Scanner::isNameStart(s.peek(1)) || s.peek(1) == '#');
        };
        const int line = FLine;
        const int start = FS.pos();
        // A second scanner looks past the name while FS stays where it is. "x.M()" shows a member
        // right there; "x" and "x^R" do not and are read as entry references.
        Scanner probe = FS.probe();
        probe.get(); // past the name, which is read below
        while (Scanner::isAlpha(probe.peek()) || Scanner::isDigit(probe.peek()))
            probe.get();
        if (probe.peek() != '(') {
            objectCall = memberAhead(probe);
        } else {
            // label(args) or x(1).M(). Read as the first, which the arguments' literals (a call
            // may carry kilobytes of BLOB block) are read once for; read again as the second
            // when a member follows.
            try {
                entryRef(&a.entry, true);
                a.hasActuals = true;
                actualArguments(&a.actuals);
                // "f(1)" is finished at this point. In "x(1).M()" a member follows, so what was
                // read as arguments were subscripts, and everything is read again as an object
                // call.
                done = !memberAhead(FS);
                objectCall = !done;
            } catch (const MError &) {
                // Not a label's arguments: the parentheses decide, looked past as they are.
                int depth = 0;
                // The probe still stands on the opening parenthesis. Counting depth finds its
                // partner, and strings are skipped so that a parenthesis in quotes does not count.
                // If no member follows, the text is read as a label again below and the same error
                // is raised.
                while (!probe.atEnd()) {
                    const char p = probe.peek();
                    if (p == '"') {
                        probe.skipString();
                        continue;
                    }
                    probe.get();
                    if (p == '(')
                        ++depth;
                    else if (p == ')' && --depth == 0)
                        break;
                }
                objectCall = memberAhead(probe);
            }
            if (!done) {
                // Throws away the half-filled entry and arguments; otherwise the second reading
                // would add to them.
                a = CmdArg();
                if (FLine != line) {
                    FLine = line;
                    FS = Scanner(FLines.at(FLine), start);
                } else {
                    FS.setPos(start);
                }
                FS.learnFrom(probe);
            }
        }
    }
    if (done) {
        // label(args), read above
    } else if (objectCall) {
        a.expr = FS.peek() == '$' ? dollar() : primary();
        // The chain must end in something that can be called; a bare value is no DO argument.
        if (a.expr->kind != ExprKind::Member && a.expr->kind != ExprKind::Extrinsic
            && a.expr->kind != ExprKind::Super)
            syntax("DO");
    } else if (ch == '@') {
        // Remembers the place of the "@", so that after the target is read it is still known
        // whether a parenthesis was opened and has to be closed.
        Scanner probe(FS.text(), FS.pos());
        FS.get();
        ExprPtr target = FS.peek() == '(' ? (FS.get(), expression())
                                         : FS.peek() == '$' ? dollar()
                                         : FS.peek() == '"' ? primary() : variable();
        if (probe.peek(1) == '(' && !FS.accept(')'))
            syntax("@");
        // "@x^R" and "@x+1^R" use the value as the label only. With neither sign behind it, the
        // value stands for the argument itself and goes into indirect.
        if (FS.peek() == '^' || FS.peek() == '+') {
            a.entry.labelIndirect = std::move(target);
            if (FS.accept('+')) {
                a.entry.offset = FS.readDigits().toInt();
            }
            if (FS.accept('^')) {
                a.entry.hasRoutine = true;
                a.entry.routine = routineName();
            }
            if (FS.peek() == '(') {
                a.hasActuals = true;
                actualArguments(&a.actuals);
            }
        } else {
            a.indirect = std::move(target);
        }
    } else {
        entryRef(&a.entry, true);
        if (FS.peek() == '(') {
            a.hasActuals = true;
            actualArguments(&a.actuals);
        }
    }
    // Belongs to this argument alone: in "d a:x,b:y" each call has its own condition. The comma is
    // no operator and so ends the expression.
    if (FS.accept(':'))
        a.postcond = postconditional();
    c.args.push_back(std::move(a));
}

void Parser::gotoArgument(Command &c)
{
    CmdArg a;
    entryRef(&a.entry, true);
    if (FS.accept(':'))
        a.postcond = postconditional();
    c.args.push_back(std::move(a));
}

// Reads one WRITE argument, which may add several entries to c.args: "!!?5" gives two line feeds
// and a tab with 5, in that order.
void Parser::writeArgument(Command &c)
{
    bool any = false;
    // "##class(...)" and "##super(...)" are expressions, not two form feeds.
    auto classRefAhead = [&] {
        auto ahead = [&](const char *word) {
            for (int i = 0; word[i]; ++i) {
                // The cast to uchar keeps bytes above 127 from being sign-extended into huge code
                // points.
                if (QChar::toLower(uint(uchar(FS.peek(i)))) != uint(uchar(word[i])))
                    return false;
            }
            return true;
        };
        return ahead("##class(") || ahead("##super(");
    };
    while (FS.peek() == '!' || (FS.peek() == '#' && !classRefAhead())) {
        CmdArg a;
        a.mode = FS.get() == '!' ? WriteNewLine : WriteFormFeed;
        c.args.push_back(std::move(a));
        any = true;
    }
    if (FS.peek() == '?') {
        FS.get();
        CmdArg a;
        a.mode = WriteTab;
        a.expr = expression();
        c.args.push_back(std::move(a));
        return;
    }
    // After "!" or "#" only "?" may follow without a comma. In "w !x" the x stays unread and
    // expectEnd() refuses it; "w !,x" is the form that works.
    if (any)
        return;
    CmdArg a;
    // A leading "*" selects output by character code, so "*65" is not a multiplication that lacks
    // its left side.
    if (FS.accept('*')) {
        a.mode = WriteChar;
        a.expr = expression();
    } else {
        a.mode = WriteExpr;
        a.expr = expression();
    }
    c.args.push_back(std::move(a));
}

void Parser::lockArgument(Command &c)
{
    CmdArg a;
    if (FS.accept('+'))
        a.mode = LockAdd;
    else if (FS.accept('-'))
        a.mode = LockRemove;
    // Each name may carry its lock type: ^X#"S" (shared), #"E", #"I", #"SI", ...
    auto lockName = [&] {
        // targets and lockTypes grow in step, with null where a name has no type, so the same
        // index belongs to the same lock.
        a.targets.push_back(variable());
        a.lockTypes.push_back(FS.accept('#') ? primary() : nullptr);
    };
    if (FS.accept('(')) {
        listUntilClose(lockName, "LOCK");
    } else {
        lockName();
    }
    // One timeout serves the whole argument, including a list of names in parentheses.
    if (FS.accept(':'))
        a.timeout = expression();
    c.args.push_back(std::move(a));
}

// Reads the variable and the ranges of a FOR. "i=1:1:10,20" gives two entries, the first with
// start 1, step 1 and end 10, the second with only the value 20. "i=1:1" leaves end null, which
// means no limit is given.
void Parser::forArguments(Command &c)
{
    c.forVar = variable();
    // The loop variable cannot be a global or the current object.
    if (c.forVar->kind == ExprKind::Global || c.forVar->kind == ExprKind::This)
        syntax("FOR");
    if (!FS.accept('='))
        syntax("FOR");
    for (;;) {
        CmdArg a;
        a.expr = expression();
        if (FS.accept(':')) {
            a.step = expression();
            if (FS.accept(':'))
                a.end = expression();
        }
        c.args.push_back(std::move(a));
        if (!FS.accept(','))
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Entry points

ExprPtr Parser::parseExpression(const QByteArray &text)
{
    Parser p({MacroTable::system().expand(text)});
    ExprPtr e = p.expression();
    // The whole text must be one expression. Even a trailing blank is left over, since
    // expression() gives it back, and is refused. The error carries at most 20 bytes of the rest.
    if (!p.FS.atEnd())
        p.syntax(p.FS.rest().left(20));
    return e;
}

Block Parser::parseCommandLines(const QByteArray &text)
{
    // A request's text is one line: line ends and NULs are ordinary bytes inside string
    // literals (BLOB blocks travel that way), and outside them they are a syntax error.
    Parser p({MacroTable::system().expand(text)});
    Block block;
    CodeLine line;
    line.lineNumber = 1;
    bool closed = false;
    // With inBraces false a stray closing brace raises an error, so closed stays false and needs
    // no check. Text without commands gives an empty block.
    line.commands = p.commands(false, &closed);
    if (!line.commands.empty())
        block.push_back(std::move(line));
    return block;
}

Command Parser::parseCommandWithArgs(const QByteArray &commandWord, const QByteArray &args)
{
    // The single blank makes the text look like ordinary source, so "S" and "x=1" are read as "S
    // x=1". Empty args leave a blank at the line end, which command() takes as no argument. Macros
    // are expanded in the arguments and not in the command word.
    Parser p({commandWord + ' ' + MacroTable::system().expand(args)});
    Command c = p.command(false);
    p.FS.skipBlanks();
    // Exactly one command is allowed; a second one behind the arguments is left over and refused.
    if (!p.FS.atEnd())
        p.syntax(p.FS.rest().left(20));
    return c;
}

// Reads a call such as "lab+1^R(1,.x)" from text, without macro expansion. *hasActuals tells "f()"
// from "f", as both leave actuals without new entries. Arguments are appended, and the vector is
// not cleared first.
void Parser::parseEntryWithActuals(const QByteArray &text, EntryRef *entry,
                                   std::vector<ExprPtr> *actuals, bool *hasActuals)
{
    Parser p({text});
    p.entryRef(entry, true);
    *hasActuals = false;
    if (p.FS.peek() == '(') {
        *hasActuals = true;
        p.actualArguments(actuals);
    }
    if (!p.FS.atEnd())
        p.syntax(text);
}

// Takes the pattern without its question mark: "1.3N" is accepted, while "?1.3N" has no repeat
// count in front and is a syntax error. Text left behind the pattern is refused too.
PatternSeq Parser::parsePattern(const QByteArray &text)
{
    Parser p({text});
    PatternSeq seq = p.pattern();
    if (!p.FS.atEnd())
        p.syntax(text);
    return seq;
}

} // namespace ts
