// Memo expressions: splitting lines, parsing, evaluation, the format function.
#include "platform/report/reportexpr.h"
#include "platform/report/reportobjects.h"

#include <gtest/gtest.h>

#include <QHash>

namespace {

// Names from a table; user functions answer "name(p1|p2|p3)".
class TableScope : public TfrExprScope {
public:
    // QHash compares keys exactly, so a key must be spelled as the evaluator passes the name:
    // [Qty] and a bare Qty both arrive as Qty, and a field keeps its quotes. A name that isn't in
    // the table gives an invalid QVariant.
    QHash<QString, QVariant> names;
    // Filled by nameValue alone, in the order of the lookups; nameIsNull leaves no trace here.
    QStringList asked;
    QVariant nameValue(const QString &name) override
    {
        asked << name;
        return names.value(name);
    }
    // Goes by the text, so a name missing from the table counts as null just like one stored with
    // empty text.
    bool nameIsNull(const QString &name) override { return names.value(name).toString().isEmpty(); }
    // Fixed answers that need no data: SUM gives 42 and every other aggregate 7, so SUM([Qty]) +
    // COUNT() must come to 49.
    QVariant aggregateValue(const TfrExprNode &call) override { return call.text == QLatin1String("SUM") ? 42.0 : 7.0; }
    QVariant userFunction(const QString &name, const QVariant &p1, const QVariant &p2, const QVariant &p3) override
    {
        // Showing all three parameters makes an omitted one visible: Upper(Name, 2) gives
        // UPPER(Ann|2|), which also pins that the function's name arrives in capitals.
        return QStringLiteral("%1(%2|%3|%4)")
            .arg(name, ReportExpr::toText(p1), ReportExpr::toText(p2), ReportExpr::toText(p3));
    }
};

// Parses and evaluates in one go, so an EXPECT_THROW around it catches errors of either stage.
QString eval(TableScope &scope, const char *text)
{
    return ReportExpr::toText(TfrExpression(QString::fromUtf8(text)).evaluate(scope));
}

TEST(ReportExpr, EvaluatesOperatorsNamesAndFunctions)
{
    TableScope scope;
    // The numbers are stored as text, as the operators must convert them: Qty * Price is 3 * 2.5 =
    // 7.5, and Qty > 10 is False because 3 is compared as a number.
    scope.names.insert(QStringLiteral("Qty"), QStringLiteral("3"));
    scope.names.insert(QStringLiteral("Orders.\"Price\""), QStringLiteral("2.5"));
    scope.names.insert(QStringLiteral("Name"), QStringLiteral("Ann"));
    scope.names.insert(QStringLiteral("Empty"), QString());
    // Where both sides of + are numbers they are added; otherwise they are joined as text, so Name
    // + 1 is Ann1. A negative value that rounds to zero loses its sign: -0.001 becomes 0.00.
    const struct {
        const char *expr, *result;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"-2 - -3", "1"},
        {"7 / 2", "3.5"},
        {"[Qty] * Orders.\"Price\"", "7.5"},
        {"[Orders.\"Price\"] + 1", "3.5"},
        {"'Dear ' + Name + '!'", "Dear Ann!"},
        {"Name + 1", "Ann1"},
        {"'it''s'", "it's"},
        {"Qty = 3", "True"},
        {"Qty > 10", "False"},
        {"'10' < '9'", "False"},   // both numbers: compared as numbers
        {"'b' > 'a'", "True"},
        {"Qty <> 3 OR NOT (1 = 2)", "True"},
        {"1 = 1 AND 2 = 3", "False"},
        {"IF(Qty > 2, 'many', 'few')", "many"},
        {"if(Qty > 5, 'many', 'few')", "few"},
        {"ISNULL(Empty)", "True"},
        {"ISNULL(Name)", "False"},
        {"FORMATFLOAT('#,##0.00', 1234567.891)", "1,234,567.89"},
        {"FORMATFLOAT('0.##', 2.5)", "2.5"},
        {"FORMATFLOAT('000', 7)", "007"},
        {"FORMATFLOAT('#,##0.00', -0.001)", "0.00"},
        {"FORMATFLOAT('#.00', -12.345)", "-12.35"},
        {"SUM([Qty]) + COUNT()", "49"},
        {"Upper(Name, 2)", "UPPER(Ann|2|)"},
        {"1.25 * 4", "5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(scope, c.expr), QString::fromUtf8(c.result)) << c.expr;
}

TEST(ReportExpr, IfEvaluatesOnlyTheBranchTaken)
{
    TableScope scope;
    // Missing stands in the branch not taken. Had it been evaluated, nameValue would have recorded
    // it in asked.
    EXPECT_EQ(eval(scope, "IF(1 = 1, 'yes', Missing)"), QStringLiteral("yes"));
    EXPECT_EQ(scope.asked, QStringList());
}

TEST(ReportExpr, MalformedExpressionsRaiseWithThePlace)
{
    // Each of these has to fail in the constructor, before there is a scope to evaluate in, and
    // its message must say where.
    for (const char *bad : {"1 +", "(1 + 2", "'open", "IF(1, 2", "DS.", "1 2", "[Qty", "#", ""}) {
        try {
            TfrExpression e{QString::fromUtf8(bad)};
            ADD_FAILURE() << bad << ": parsed";
        } catch (const EReportError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("position"))) << bad << ": " << e.what();
        }
    }
    TableScope scope;
    EXPECT_THROW(eval(scope, "1 / 0"), EReportError);
    EXPECT_THROW(eval(scope, "IF(1, 2)"), EReportError);
}

TEST(ReportExpr, FindsAggregatesAndNames)
{
    TfrExpression e(QStringLiteral("SUM([Amount]) / COUNT(MasterData1) + PAGE# + [TotalPages]"));
    const auto aggregates = e.aggregates();
    // An ASSERT, because the next lines index the list and must not run on a shorter one.
    ASSERT_EQ(aggregates.size(), 2);
    EXPECT_EQ(aggregates[0]->text, QStringLiteral("SUM"));
    EXPECT_EQ(aggregates[1]->text, QStringLiteral("COUNT"));
    // The expression spells it TotalPages, so the search for a name ignores case.
    EXPECT_TRUE(e.usesName(QStringLiteral("TOTALPAGES")));
    EXPECT_FALSE(e.usesName(QStringLiteral("LINE#")));
}

TEST(ReportExpr, SplitsLinesAtOutermostBrackets)
{
    // Parts alternate between plain text and expression, starting and ending with text, so odd
    // indexes hold the expressions. Empty text is kept to hold that order: [a][b] gives five
    // parts. A bracket inside quotes closes nothing, and one never closed stays plain text.
    const struct {
        const char *line;
        QStringList parts;
    } cases[] = {
        {"plain", {QStringLiteral("plain")}},
        {"a [x] b", {QStringLiteral("a "), QStringLiteral("x"), QStringLiteral(" b")}},
        {"[SUM([Amount])]", {QString(), QStringLiteral("SUM([Amount])"), QString()}},
        {"[IF(1, ']', 'x')]!", {QString(), QStringLiteral("IF(1, ']', 'x')"), QStringLiteral("!")}},
        {"open [never", {QStringLiteral("open [never")}},
        {"[a][b]", {QString(), QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportExpr::splitLine(QString::fromUtf8(c.line)), c.parts) << c.line;
}

} // namespace
