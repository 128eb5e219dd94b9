#pragma once
// Expressions of report memos. A memo line is text with expressions in square brackets:
// "Total: [SUM([Amount])] on page [PAGE#] of [TOTALPAGES]". Inside the brackets:
//   names      F, [F] (a field of the band's data set or a variable), DS."F" and [DS."F"] (field F
//              of the data set DS), PAGE#, TOTALPAGES, LINE#, DATE, TIME
//   literals   numbers (with "."), 'texts' (a quote doubled inside)
//   operators  + (numbers add, anything else concatenates), - * / (numbers), = <> < > <= >=
//              (numbers when both sides are numbers, else texts), AND, OR, NOT, parentheses
//   functions  IF(c, a, b), SUM(e [, band]), COUNT([band]), FORMATFLOAT('#,##0.00', e),
//              ISNULL(name); any other name goes to the report's user functions
// Names and functions are case-insensitive. A value is a QVariant: a double, a text, a Boolean,
// or invalid (null).
//
// Parsing raises EReportError with the place of the fault; evaluation never raises for data (a
// text that is no number counts as 0), only for a division by zero.

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

struct TfrExprNode {
    enum Kind { Number, Text, Name, Unary, Binary, Call };
    Kind kind = Number;
    double number = 0;
    // The text, the name as written ("DS.\"F\"", "PAGE#"), the operator, or the function name in
    // upper case.
    QString text;
    std::vector<std::unique_ptr<TfrExprNode>> args;
};

// What names, aggregates and unknown functions mean where an expression is evaluated.
class TfrExprScope {
public:
    virtual ~TfrExprScope() = default;
    virtual QVariant nameValue(const QString &name) = 0;
    virtual bool nameIsNull(const QString &name) = 0;
    // The running value of a SUM or COUNT call node.
    virtual QVariant aggregateValue(const TfrExprNode &call) = 0;
    virtual QVariant userFunction(const QString &name, const QVariant &p1, const QVariant &p2,
                                  const QVariant &p3) = 0;
};

class TfrExpression {
public:
    // Raises EReportError for text that is no expression.
    explicit TfrExpression(const QString &text);
    const TfrExprNode &root() const { return *FRoot; }
    QVariant evaluate(TfrExprScope &scope) const { return evaluate(*FRoot, scope); }
    static QVariant evaluate(const TfrExprNode &node, TfrExprScope &scope);
    // Every SUM and COUNT call in the tree, outermost first.
    QList<const TfrExprNode *> aggregates() const;
    // Whether the name occurs (case-insensitive), e.g. TOTALPAGES.
    bool usesName(const QString &name) const;

private:
    std::unique_ptr<TfrExprNode> FRoot;
};

namespace ReportExpr {

// The pieces of a memo line: even indexes are plain text, odd ones the expression texts between
// the outermost brackets. An opening bracket without its closing one is plain text.
QStringList splitLine(const QString &line);
// A value as a memo shows it: numbers without needless zeros, Booleans as True/False, null empty.
QString toText(const QVariant &value);
// A value as a number; texts in the C or the current locale's form; 0 for anything else.
double toNumber(const QVariant &value, bool *ok = nullptr);
// Delphi-style number formats: "0" digits always shown, "#" digits when needed, "," groups of
// thousands, "." the decimal point.
QString formatFloat(const QString &format, double value);

} // namespace ReportExpr
