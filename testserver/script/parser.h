#pragma once
// Parses ObjectScript text into the tree of ast.h: one expression, one command line, or a whole
// routine (labels, formal lists, dot blocks, braced blocks, procedure labels). Errors raise
// MError with the server's tags: <SYNTAX> for malformed text, <FUNCTION> for an unknown $
// function. Macros are expanded before a line is parsed (macros.h).

#include "testserver/script/ast.h"
#include "testserver/script/lexer.h"
#include "testserver/script/macros.h"

#include <QList>

namespace ts {

class Parser {
public:
    // lines: physical lines, already macro-expanded and preprocessed.
    explicit Parser(QList<QByteArray> lines);

    // One expression that must make up the whole text.
    static ExprPtr parseExpression(const QByteArray &text);
    // One command line (the text of an "x" request or an XECUTE).
    static Block parseCommandLines(const QByteArray &text);
    // The arguments of one command, as argument indirection (s @x, k @x, d @x) supplies them.
    static Command parseCommandWithArgs(const QByteArray &commandWord, const QByteArray &args);
    // An entry reference with its actual arguments, for "d @x" and "$$@x".
    static void parseEntryWithActuals(const QByteArray &text, EntryRef *entry,
                                      std::vector<ExprPtr> *actuals, bool *hasActuals);
    // A whole routine. Lines that do not parse become lines that raise their error when they
    // run, so one bad line does not make the whole routine unusable (as the server compiles).
    static ParsedRoutine parseRoutine(const QByteArray &name, const QList<QByteArray> &sourceLines,
                                      const MacroTable::IncludeLoader &includes);
    // Pattern text after "?" (for indirect patterns).
    static PatternSeq parsePattern(const QByteArray &text);

private:
    // expressions
    ExprPtr expression();
    ExprPtr atom();
    ExprPtr primary();
    ExprPtr postfix(ExprPtr base);
    ExprPtr memberAccess(ExprPtr base);
    ExprPtr dollar();
    ExprPtr variable();          // local, global or indirect name with subscripts
    ExprPtr indirection();
    ExprPtr systemVariable();
    void subscripts(Expr *e);
    void actualArguments(std::vector<ExprPtr> *args);
    ExprPtr actualArgument();
    bool binaryOperator(Op *op, bool *negated);
    // A postconditional: it ends at the first blank outside parentheses.
    ExprPtr postconditional();
    PatternSeq pattern();
    PatternSeq patternSequence(bool inAlternative);
    void entryRef(EntryRef *entry, bool allowOffset);
    QByteArray routineName();

    // commands
    std::vector<Command> commands(bool inBraces, bool *closedBrace);
    Command command(bool inBraces);
    void arguments(Command &c, bool inBraces);
    void setArgument(Command &c);
    ExprPtr setTarget();
    void nameListArgument(Command &c, bool localsOnly);
    void doArgument(Command &c);
    void gotoArgument(Command &c);
    void writeArgument(Command &c);
    void lockArgument(Command &c);
    void forArguments(Command &c);
    Block braceBlock();
    void afterIfBlock(Command &c);
    bool commentAhead();
    bool atArgumentEnd() const;
    bool nextLine();
    bool skipToNextToken();      // across blank and comment lines; false at the end of text
    void expectEnd(const char *what);
    // Calls item for each entry of a list separated by "," up to the closing ")", which is
    // consumed (the opening one already is); anything else after an entry is <SYNTAX> what.
    template <class Item> void listUntilClose(Item &&item, const char *what);
    [[noreturn]] void syntax(const QByteArray &detail = {}) const;

    QList<QByteArray> FLines;
    int FLine = 0;
    Scanner FS;
    // Blanks may stand between operands and operators, except where a blank ends the expression
    // (a postconditional outside parentheses).
    bool FBlankEndsExpression = false;
};

} // namespace ts
