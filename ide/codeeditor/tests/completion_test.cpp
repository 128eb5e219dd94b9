/*
 * Runs the completion builder and the parameter hints against a fake class provider. A test writes
 * its text with "|" at the caret; request turns that into lines and a position, and the answer is
 * drawn from the provider, the function table and the includes map. Where an item list is compared
 * whole, its order is pinned too. The hint tests build on the completion fixture and share its
 * classes, includes and read log.
 */
#include "ide/codeeditor/completion.h"
#include "ide/codeeditor/paramhint.h"

#include "fakeprovider.h"

#include <gtest/gtest.h>

namespace completion_test {

class Completion : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddSampleClasses(provider);
        // The reader logs each name before answering, so a test can check which includes are read
        // and in what order; an unknown name gives an empty list.
        builder.IncludeReader = [this](const QString &name) {
            includeReads.append(name);
            return includes.value(name);
        };
    }

    // The request with the caret at the "|" of the text.
    TCompletionRequest request(const QString &textWithCaret, TEditorRole role = TEditorRole::RoutineEditor)
    {
        TCompletionRequest r;
        r.Lines = textWithCaret.split(QLatin1Char('\n'));
        for (int i = 0; i < r.Lines.size(); ++i) {
            const qsizetype bar = r.Lines.at(i).indexOf(QLatin1Char('|'));
            // The bar is removed after its index is taken, so Column fits the line without it.
            // Text without a bar leaves Line and Column at their defaults.
            if (bar >= 0) {
                r.Line = i;
                r.Column = int(bar);
                r.Lines[i].remove(bar, 1);
            }
        }
        r.Role = role;
        return r;
    }

    // builder is given the addresses of provider and funcs, so both are declared before it: they
    // are then built first and destroyed last.
    FakeClassProvider provider;
    TCacheFuncInfo funcs;
    TCompletionBuilder builder{&provider, &funcs};
    QHash<QString, QStringList> includes;
    QStringList includeReads;
};

TEST_F(Completion, MembersOfATypedArgumentOwnThenInheritedWithoutAccessors)
{
    TCompletionRequest r = request(QStringLiteral(" set x=obj.|"), TEditorRole::MethodEditor);
    r.MethodFormalSpec = QStringLiteral("obj:Sample.Person");
    const TCompletionResult result = builder.Build(r);
    ASSERT_TRUE(result.CanExecute);
    // Two sorted runs, not one: the class's own members from Age to Print, then the inherited ones
    // from "%New" to "%Save", though "%" sorts before letters.
    EXPECT_EQ(result.Items, (QStringList{QStringLiteral("Age=function (asOf:%Date):%Integer"),
                                         QStringLiteral("Home=property : Sample.Address"),
                                         QStringLiteral("Name=property : %String"),
                                         QStringLiteral("Print=procedure (device:%String,copies:%Integer=1)"),
                                         QStringLiteral("%New=function (initvalue):%ObjectHandle"),
                                         QStringLiteral("%OpenId=function (id:%String):%ObjectHandle"),
                                         QStringLiteral("%Save=function ():%Status")}));
    // Each key stays beside its item.
    for (int i = 0; i < result.Items.size(); ++i)
        EXPECT_TRUE(result.Items.at(i).startsWith(result.Keys.at(i) + QLatin1Char('='))) << i;
    EXPECT_TRUE(result.Start.isEmpty());
}

TEST_F(Completion, PartialNameAfterTheDotFiltersTheObjectsMembers)
{
    // "Home" is typed out in full: the list is still the person's, starting at "Home".
    TCompletionRequest r = request(QStringLiteral(" set x=##class(Sample.Person).%New()\n w x.Home|"));
    const TCompletionResult result = builder.Build(r);
    ASSERT_TRUE(result.CanExecute);
    EXPECT_EQ(result.Start, QStringLiteral("Home"));
    EXPECT_TRUE(result.Items.contains(QStringLiteral("Home=property : Sample.Address")));
}

TEST_F(Completion, BuiltinsSystemAndLabels)
{
    TCompletionRequest r = request(QStringLiteral("Start(a) ;\n set x=$p|\nNext\n quit"));
    r.ServerApiVersion = 50;
    TCompletionResult result = builder.Build(r);
    ASSERT_TRUE(result.CanExecute);
    // The typed "$p" only becomes Start; the list is not cut down to it, as "$SYSTEM" at its head
    // shows. The count pins the list for this ServerApiVersion, so a change to the built-ins has
    // to be followed here.
    EXPECT_EQ(result.Start, QStringLiteral("$p"));
    EXPECT_EQ(result.Items.first(), QStringLiteral("$SYSTEM=var "));
    EXPECT_EQ(result.Items.size(), 145);

    result = builder.Build(request(QStringLiteral("Start(a) ;\n do $$|\nNext(b,c)\n quit")));
    ASSERT_TRUE(result.CanExecute);
    // Labels come in name order, not text order, with "$$" in front and the formal list behind;
    // the indented lines give no label.
    EXPECT_EQ(result.Items, (QStringList{QStringLiteral("$$Next=method (b,c)"), QStringLiteral("$$Start=method (a)")}));
    EXPECT_EQ(result.Keys.first(), QStringLiteral("$$Next"));
    // The class editor has no labels.
    EXPECT_FALSE(builder.Build(request(QStringLiteral(" do $$|"), TEditorRole::MethodEditor)).CanExecute);

    result = builder.Build(request(QStringLiteral(" w $SYSTEM.Pr|")));
    EXPECT_EQ(result.Items, QStringList{QStringLiteral("Process=property : %SYSTEM.Process")});
    EXPECT_EQ(result.Start, QStringLiteral("Pr"));
    // A class below $SYSTEM lists its class methods only, inherited ones included.
    result = builder.Build(request(QStringLiteral(" w $SYSTEM.Process.|")));
    EXPECT_EQ(result.Items, QStringList{QStringLiteral("JobNumber=function ():%Integer")});
}

TEST_F(Completion, RefusedRequests)
{
    // In turn: the dots of a dot block, an empty line, a dot with nothing before it, and %this in
    // a routine.
    for (const char *text : {" . . |", "|", " w .|", " w %this.|"}) {
        EXPECT_FALSE(builder.Build(request(QString::fromLatin1(text))).CanExecute) << text;
    }
    TCompletionRequest off = request(QStringLiteral(" set x=$p|"));
    off.CodeComplete = false;
    EXPECT_FALSE(builder.Build(off).CanExecute);
}

TEST_F(Completion, VariablesArgumentsFormsAndLabels)
{
    // The second line has uneven blanks between names and a "new" inside a comment, which must not
    // add z. The x that is only set is not listed either.
    TCompletionRequest r = request(QStringLiteral("Run(a,b:%Integer=1) ;\n new i,j,  k ; new z\n set x=a|\nOther"));
    // The form without a name must not show up in the list.
    r.ProjectForms = {{QStringLiteral("fMain"), QStringLiteral("Forms.Main")}, {QString(), QStringLiteral("Forms.None")}};
    const TCompletionResult result = builder.Build(r);
    // An untyped argument is given %String, while a "new" variable has no type. The order ignores
    // case, so "k" stands before "Other".
    EXPECT_EQ(result.Items, (QStringList{QStringLiteral("a=var :%String"), QStringLiteral("b=var :%Integer"),
                                         QStringLiteral("fMain=form :Forms.Main"), QStringLiteral("i=var "),
                                         QStringLiteral("j=var "), QStringLiteral("k=var "),
                                         QStringLiteral("Other=method ()"), QStringLiteral("Run=method (a,b:%Integer=1)")}));
}

TEST_F(Completion, MacrosReadTheIncludesOfTheText)
{
    includes[QStringLiteral("Consts.INC")] = {QStringLiteral("#define Max(x,y) 1")};
    const TCompletionResult result = builder.Build(request(QStringLiteral("#include Consts\n#define LOCAL 1\n w $$$M|")));
    ASSERT_TRUE(result.CanExecute);
    EXPECT_EQ(result.Start, QStringLiteral("$$$M"));
    // An item from an include ends in that include's name in parentheses; one defined in the text
    // has only blanks there.
    EXPECT_EQ(result.Items, (QStringList{QStringLiteral("$$$LOCAL=define     "), QStringLiteral("$$$Max(x,y)=define    (Consts)")}));
    EXPECT_EQ(includeReads, QStringList{QStringLiteral("Consts.INC")});
    // In the class editor the table comes from the class's include list, "%Const" added for forms.
    builder.FreeDefineInfo();
    // The log is emptied so that the reads checked below belong to the second build alone.
    includeReads.clear();
    TCompletionRequest method = request(QStringLiteral(" w $$$|"), TEditorRole::MethodEditor);
    method.ClassIncludes = {QStringLiteral("Consts")};
    method.IsFormClass = true;
    builder.Build(method);
    EXPECT_EQ(includeReads, (QStringList{QStringLiteral("Consts.INC"), QStringLiteral("%Const.INC")}));
}

TEST_F(Completion, ClassOpenErrorsReachTheCaller)
{
    // The class now fails to open; its error text has to arrive unchanged with CanExecute false,
    // so that the caller can show it.
    provider.Classes[QStringLiteral("Sample.Person")].OpenError = QStringLiteral("ERROR #5540: no privilege");
    TCompletionRequest r = request(QStringLiteral(" w p.|"), TEditorRole::MethodEditor);
    r.MethodFormalSpec = QStringLiteral("p:Sample.Person");
    const TCompletionResult result = builder.Build(r);
    EXPECT_FALSE(result.CanExecute);
    EXPECT_EQ(result.Error, QStringLiteral("ERROR #5540: no privilege"));
}

TEST_F(Completion, BasicVariant)
{
    TCompletionRequest r = request(QStringLiteral("Dim total, count\nx = Err.D|"));
    r.Basic = true;
    TCompletionResult result = builder.Build(r);
    EXPECT_EQ(result.Start, QStringLiteral("D"));
    EXPECT_EQ(result.Items.size(), 5);

    r = request(QStringLiteral("Dim total, count\nx = to|"));
    r.Basic = true;
    result = builder.Build(r);
    EXPECT_EQ(result.Start, QStringLiteral("to"));
    // The list is not narrowed to "to": count and mid are present as well.
    EXPECT_TRUE(result.Items.contains(QStringLiteral("total=var ")));
    EXPECT_TRUE(result.Items.contains(QStringLiteral("count=var ")));
    EXPECT_TRUE(result.Items.contains(QStringLiteral("mid=function (string,start,...)")));
    EXPECT_EQ(result.Items.first(), QStringLiteral("Err=var "));
}

TEST(CompletionInsertion, ReplacesTheWordAndAddsParenthesesForCalls)
{
    // Columns count from 0. The first row replaces the whole word, also the part right of the
    // caret, and leaves the caret at 12, between the added parentheses. The second finds a "("
    // already there, adds none and stops before it at 11. In the last row the caret lies past the
    // end of " w", so blanks fill up to column 5 before "x" is written.
    const struct {
        const char *line;
        int caret;
        const char *item;
        const char *result;
        int column;
    } cases[] = {
        {" d obj.Sa|ve", 9, "Save=function ():%Status", " d obj.Save()", 12},
        {" d obj.Sa(1)", 9, "Save=function ():%Status", " d obj.Save(1)", 11},
        {" w obj.Na", 9, "Name=property : %String", " w obj.Name", 11},
        {" w $p", 5, "$piece=function (plist,delimiter,...)", " w $piece()", 10},
        {" w", 5, "x=var ", " w   x", 6},
    };
    for (const auto &c : cases) {
        QString line = QString::fromLatin1(c.line);
        line.remove(QLatin1Char('|'));
        const insight::TInsertion done = insight::InsertCompletion(line, c.caret, QString::fromLatin1(c.item));
        EXPECT_EQ(done.Line, QString::fromLatin1(c.result)) << c.line;
        EXPECT_EQ(done.Column, c.column) << c.line;
    }
    // NameGet and NameSet go because the property Name is listed; NameSetter only begins like an
    // accessor and stays.
    QStringList items{QStringLiteral("Name=property : %String"), QStringLiteral("NameGet=function ():%String"),
                      QStringLiteral("NameSetter=function ()"), QStringLiteral("NameSet=procedure (v)")};
    QStringList keys{QStringLiteral("Name"), QStringLiteral("NameGet"), QStringLiteral("NameSetter"), QStringLiteral("NameSet")};
    insight::RemovePropertyAccessors(items, keys);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Name"), QStringLiteral("NameSetter")}));
}

TEST(ParameterHints, ArgumentIndexIgnoresCommasInStrings)
{
    // In the fourth row the comma inside f(1,2) belongs to the inner call, so only the last one
    // counts. The row without a call gives argument 1 and no "(" column.
    const struct {
        const char *line;
        int caret;
        int index;
        int paren;
    } cases[] = {
        {" s x=$p(a,", 10, 2, 7},
        {" s x=$p(a,b,c,", 14, 4, 7},
        {" s x=$p(\"a,b\",", 14, 2, 7},
        {" s x=$p(f(1,2),", 15, 2, 7},
        {" s x=$p(\"(\",", 12, 2, 7},
        {" s x=1", 6, 1, -1},
    };
    for (const auto &c : cases) {
        int paren = -1;
        EXPECT_EQ(insight::ArgumentIndex(QString::fromLatin1(c.line), c.caret, paren), c.index) << c.line;
        EXPECT_EQ(paren, c.paren) << c.line;
    }
    // Updates count from the remembered "(" and give -1 once the caret has left the list.
    const QString line = QStringLiteral(" s x=$p(a,\",\",c) w 1");
    int paren = 7;
    EXPECT_EQ(insight::ArgumentIndex(line, 14, paren), 3);
    // Set again before each call, because ArgumentIndex writes to it: a leftover -1 would switch
    // it to searching leftwards.
    paren = 7;
    EXPECT_EQ(insight::ArgumentIndex(line, 8, paren), 1);
    paren = 7;
    EXPECT_EQ(insight::ArgumentIndex(line, 17, paren), -1);
    paren = 7;
    EXPECT_EQ(insight::ArgumentIndex(line, 7, paren), -1);
    EXPECT_EQ(insight::SplitParameters(QStringLiteral("a,b=(1,2),,"), QLatin1Char(',')),
              (QStringList{QStringLiteral("a"), QStringLiteral("b=(1,2)"), QString(), QString()}));
}

class Hints : public Completion {
protected:
    // Reuses the caret parsing and the include reader of the completion fixture. Each question
    // gets a new resolver, so no answer depends on state left in an earlier one.
    THintAnswer ask(const QString &textWithCaret, TEditorRole role = TEditorRole::RoutineEditor)
    {
        const TCompletionRequest r = request(textWithCaret, role);
        THintRequest h;
        h.Lines = r.Lines;
        h.Line = r.Line;
        h.Column = r.Column;
        h.Role = role;
        h.ClassList = provider.ClassList();
        TParamHintResolver resolver(&provider, &funcs);
        resolver.IncludeReader = builder.IncludeReader;
        return resolver.Request(h);
    }
};

TEST_F(Hints, TemplatesMethodsLabelsAndMacros)
{
    // The abbreviation "$p" is enough to find the template, and the caret after the first comma
    // makes it argument 2.
    THintAnswer a = ask(QStringLiteral(" s x=$p(a,|"));
    EXPECT_TRUE(a.Show);
    EXPECT_EQ(a.Parameters, QStringLiteral("plist,delimiter,{from},{to}"));
    EXPECT_EQ(a.Highlight, 2);
    // The ")" is at 11 and the caret at 13, so it has left the list. In the next check the list is
    // still open and the commas at 9 and 11 make it argument 3.
    EXPECT_EQ(TParamHintResolver::Update(QStringLiteral(" s x=$p(a,b) w"), 13, false, a.CallName, a.ParenPos), -1);
    EXPECT_EQ(TParamHintResolver::Update(QStringLiteral(" s x=$p(a,b,c"), 13, false, a.CallName, a.ParenPos), 3);

    // A built-in without a template shows no hint at all, unlike the label without arguments
    // below, which shows "none".
    EXPECT_FALSE(ask(QStringLiteral(" s x=$H(|")).Show);

    a = ask(QStringLiteral(" set p=##class(Sample.Person).%New()\n do p.Print(|"));
    EXPECT_TRUE(a.Show);
    EXPECT_EQ(a.Parameters, QStringLiteral("device:%String,copies:%Integer=1"));

    a = ask(QStringLiteral("Label(a,b)\n quit\nNone\n quit\n d Label(|"));
    EXPECT_EQ(a.Parameters, QStringLiteral("a,b"));
    a = ask(QStringLiteral("Label(a,b)\n quit\nNone\n quit\n s x=$$None(|"));
    EXPECT_TRUE(a.Show);
    EXPECT_EQ(a.Parameters, QStringLiteral("none"));
    // A label's own line shows nothing.
    EXPECT_FALSE(ask(QStringLiteral("Label(|")).Show);

    // The macro's body has parentheses and a comma of its own; the hint has to give only "x,y".
    includes[QStringLiteral("Consts.INC")] = {QStringLiteral("#define Max(x,y) $s(x>y:x,1:y)")};
    a = ask(QStringLiteral("#include Consts\n w $$$Max(|"));
    EXPECT_TRUE(a.Show);
    EXPECT_EQ(a.Parameters, QStringLiteral("x,y"));
    // In the method editor Request returns before it reads a macro table.
    EXPECT_FALSE(ask(QStringLiteral(" w $$$Max(|"), TEditorRole::MethodEditor).Show);
}

} // namespace completion_test
