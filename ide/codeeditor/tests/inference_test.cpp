#include "ide/codeeditor/expressionscanner.h"

#include "fakeprovider.h"

#include <gtest/gtest.h>

namespace inference_test {

using insight::kEndMarker;

TEST(ExpressionScanner, SplitsTheExpressionBeforeTheCaret)
{
    const struct {
        const char *text;
        bool inCall;
        const char *expression;
        QStringList segments;
    } cases[] = {
        {" set y = x.Foo.Ba", false, "x.Foo.Ba", {"x", "Foo", "Ba", kEndMarker}},
        {" do ##class(A.B).Run(", true, "##class(A.B).Run", {"##class(A.B)", "Run", kEndMarker}},
        {" s x=$p(a,", true, "$p", {"$p", kEndMarker}},
        {" s x=..Name.", false, "%this.Name.", {"%this", "Name", kEndMarker}},
        {" w a_b.C", false, "b.C", {"b", "C", kEndMarker}},
        {" s x=obj.M(1,2).N", false, "obj.M(1,2).N", {"obj", "M(1,2)", "N", kEndMarker}},
        {" s x=f(", true, "f", {"f", kEndMarker}},
        {" w 'x", false, "x", {"x", kEndMarker}},
    };
    for (const auto &c : cases) {
        QStringList segments;
        QString expression;
        insight::ScanExpression(QString::fromLatin1(c.text), segments, expression, c.inCall);
        EXPECT_EQ(expression, QString::fromLatin1(c.expression)) << c.text;
        EXPECT_EQ(segments, c.segments) << c.text;
    }
}

TEST(ExpressionScanner, BasicKeepsStringsAndStopsAtComments)
{
    QStringList segments;
    QString expression;
    insight::ScanBasicExpression(QStringLiteral("x = \"a.b, c\".Len"), segments, expression, false);
    EXPECT_EQ(expression, QStringLiteral("\"a.b, c\".Len"));
    EXPECT_EQ(segments, (QStringList{QStringLiteral("\"a.b, c\""), QStringLiteral("Len"), kEndMarker}));
    insight::ScanBasicExpression(QStringLiteral("x = my_var.Na"), segments, expression, false);
    EXPECT_EQ(expression, QStringLiteral("my_var.Na"));
    insight::ScanBasicExpression(QStringLiteral("x = 1 ' note obj."), segments, expression, false);
    EXPECT_TRUE(expression.isEmpty());
    EXPECT_TRUE(segments.isEmpty());
}

class Inference : public ::testing::Test {
protected:
    void SetUp() override { AddSampleClasses(provider); }

    insight::TInferContext context(const QString &before, const QStringList &lines, bool basic = false)
    {
        insight::TInferContext ctx;
        QString expression;
        if (basic)
            insight::ScanBasicExpression(before, ctx.Segments, expression, false);
        else
            insight::ScanExpression(before, ctx.Segments, expression, false);
        ctx.Lines = lines;
        ctx.ClassList = provider.ClassList();
        return ctx;
    }

    FakeClassProvider provider;
};

TEST_F(Inference, ResolvesThroughAssignmentsArgumentsAndClassReferences)
{
    const struct {
        const char *before;
        QStringList lines;
        const char *formalSpec;
        const char *cls;
        int resolved;
    } cases[] = {
        {" w x.", {" set x=##class(Sample.Person).%New()"}, "", "Sample.Person", 1},
        {" w x.", {" set x=##class(Sample.Person).%OpenId(1)"}, "", "Sample.Person", 1},
        {" w x.Home.", {" set x=##class(Sample.Person).%New()"}, "", "Sample.Address", 2},
        // x comes from y.Next, y from List's Open; Next is written without a call: the property.
        {" w x.", {" set y=##class(List).Open()", " set x=y.Next"}, "", "Item", 1},
        {" w p.Home.", {}, "a,p:Sample.Person=\"\"", "Sample.Address", 2},
        {" w ##class(Sample.Person).", {}, "", "Sample.Person", 1},
        {" w $SYSTEM.Process.", {}, "", "%SYSTEM.Process", 1},
        // Written as a call, Next prefers the method.
        {" w y.Next().", {" set y=##class(List).Open()"}, "", "List", 2},
    };
    for (const auto &c : cases) {
        insight::TInferContext ctx = context(QString::fromLatin1(c.before), c.lines);
        ctx.FormalSpec = QString::fromLatin1(c.formalSpec);
        EXPECT_TRUE(insight::InferClass(provider, ctx)) << c.before;
        EXPECT_EQ(ctx.ClassName, QString::fromLatin1(c.cls)) << c.before;
        EXPECT_EQ(ctx.ResolvedCount, c.resolved) << c.before;
    }
}

TEST_F(Inference, ClassMethodContextAndMethodArguments)
{
    insight::TInferContext ctx = context(QStringLiteral(" s a=..Age("), {});
    ctx.MethodEditor = true;
    ctx.CurrentClass = QStringLiteral("Sample.Person");
    // In a call the scanner gives the call's name; the arguments are the method's.
    QString expression;
    insight::ScanExpression(QStringLiteral(" s a=..Age("), ctx.Segments, expression, true);
    EXPECT_TRUE(insight::InferClass(provider, ctx));
    EXPECT_EQ(ctx.ArgumentList, QStringLiteral("asOf:%Date"));
    // Outside the class editor %this means nothing.
    insight::TInferContext routine = context(QStringLiteral(" w ..Home."), {});
    EXPECT_FALSE(insight::InferClass(provider, routine));
    EXPECT_TRUE(routine.ClassName.isEmpty());
}

TEST_F(Inference, VariableNamesMatchOnlyWholeNames)
{
    // "set max=..." must not be taken for an assignment of x.
    insight::TInferContext ctx = context(QStringLiteral(" w x."), {QStringLiteral(" set x=##class(Sample.Person).%New()"),
                                                                    QStringLiteral(" set max=##class(List).Open()")});
    EXPECT_TRUE(insight::InferClass(provider, ctx));
    EXPECT_EQ(ctx.ClassName, QStringLiteral("Sample.Person"));
}

TEST_F(Inference, SelfReferringAssignmentsEnd)
{
    insight::TInferContext ctx = context(QStringLiteral(" w x."), {QStringLiteral(" set x=x.Next")});
    EXPECT_FALSE(insight::InferClass(provider, ctx));
    insight::TInferContext cycle = context(QStringLiteral(" w a."), {QStringLiteral(" s b=a.X"), QStringLiteral(" s a=b.Y")});
    EXPECT_FALSE(insight::InferClass(provider, cycle));
}

TEST_F(Inference, ClassOpenErrorsAreReported)
{
    provider.Classes[QStringLiteral("Sample.Address")].OpenError = QStringLiteral("ERROR #5001: locked");
    insight::TInferContext ctx = context(QStringLiteral(" w p.Home.City."), {});
    ctx.FormalSpec = QStringLiteral("p:Sample.Person");
    insight::InferClass(provider, ctx);
    EXPECT_EQ(ctx.Error, QStringLiteral("ERROR #5001: locked"));
}

TEST_F(Inference, BasicVariant)
{
    // A class literal switches to class methods; Me in the class editor is the current class.
    insight::TInferContext literal = context(QStringLiteral("x = \"Sample.Person\"."), {}, true);
    EXPECT_TRUE(insight::InferBasicClass(provider, literal));
    EXPECT_EQ(literal.ClassName, QStringLiteral("Sample.Person"));
    EXPECT_TRUE(literal.ClassMethodsOnly);

    insight::TInferContext me = context(QStringLiteral("x = ME.Home."), {}, true);
    me.MethodEditor = true;
    me.CurrentClass = QStringLiteral("Sample.Person");
    EXPECT_TRUE(insight::InferBasicClass(provider, me));
    EXPECT_EQ(me.ClassName, QStringLiteral("Sample.Address"));

    insight::TInferContext assigned = context(QStringLiteral("y = p."), {QStringLiteral("p = New Sample.Person()")}, true);
    EXPECT_TRUE(insight::InferBasicClass(provider, assigned));
    EXPECT_EQ(assigned.ClassName, QStringLiteral("Sample.Person"));

    insight::TInferContext err = context(QStringLiteral("err."), {}, true);
    EXPECT_TRUE(insight::InferBasicClass(provider, err));
    EXPECT_TRUE(err.ClassName.isEmpty());
}

TEST_F(Inference, BasicPatternsEscapeTheNameTheyEmbed)
{
    // Unescaped, "arr(1)" would read as the pattern arr1 and match the assignment of arr1.
    insight::TInferContext ctx = context(QStringLiteral("y = arr(1)."), {QStringLiteral("arr1 = New Sample.Person()")}, true);
    EXPECT_FALSE(insight::InferBasicClass(provider, ctx));
}

TEST(RoutineLabels, ParsingAndLookup)
{
    QString name;
    QString args;
    EXPECT_TRUE(insight::ParseLabelLine(QStringLiteral("Label(a,b) ; entry"), name, args));
    EXPECT_EQ(name, QStringLiteral("Label"));
    EXPECT_EQ(args, QStringLiteral("a,b"));
    EXPECT_TRUE(insight::ParseLabelLine(QStringLiteral("Only"), name, args));
    EXPECT_EQ(name, QStringLiteral("Only"));
    EXPECT_TRUE(args.isEmpty());
    for (const char *refused : {"", " set x=1", "\tquit", "#include A", "(x)"})
        EXPECT_FALSE(insight::ParseLabelLine(QString::fromLatin1(refused), name, args)) << refused;

    const QStringList lines{QStringLiteral("Start(x) ;"), QStringLiteral(" set a=1"), QStringLiteral(""),
                            QStringLiteral("Next"), QStringLiteral(" quit"), QStringLiteral("#include Consts"),
                            QStringLiteral(" #INCLUDE  Other x"), QStringLiteral("Метка w 1")};
    EXPECT_TRUE(insight::FindLabelArguments(lines, QStringLiteral("$$start"), args));
    EXPECT_EQ(args, QStringLiteral("x"));
    EXPECT_FALSE(insight::FindLabelArguments(lines, QStringLiteral("Missing"), args));
    EXPECT_EQ(insight::EnclosingLabelArguments(lines, 2), QStringLiteral("x"));
    EXPECT_EQ(insight::EnclosingLabelArguments(lines, 4), QString());
    EXPECT_EQ(insight::IncludeListOfText(lines), QStringLiteral("Consts,Other"));
    QStringList labels;
    insight::CollectLabels(lines, labels);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Start"), QStringLiteral("Next"), QStringLiteral("Метка")}));
    EXPECT_EQ(insight::FindClosingParen(QStringLiteral("f(a,(b),c) x"), 1), 9);
    EXPECT_EQ(insight::FindClosingParen(QStringLiteral("f(a,(b"), 1), -1);
}

} // namespace inference_test
