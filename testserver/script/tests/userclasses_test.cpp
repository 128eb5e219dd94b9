// User classes from a class source: methods of both kinds, %this and "..", %New with %OnNew
// and initial values, multidimensional properties, parameters, inheritance over several levels
// and from a native class, include macros, the errors of missing members, and a definition that
// changes between calls.

#include "testserver/script/userclasses.h"
#include "testserver/script/tests/scriptfixture.h"

#include <mutex>

namespace ts::testing {

namespace {

// Classes kept in memory; every put gives the class a new stamp, as saving a class does.
class MemoryClassSource : public ClassSourceProvider {
public:
    std::optional<ClassSource> classSource(const QByteArray &className) const override
    {
        std::lock_guard guard(FMutex);
        ++FAsked;
        auto it = FClasses.constFind(className);
        if (it == FClasses.constEnd())
            return std::nullopt;
        return it.value();
    }
    void put(ClassSource source)
    {
        std::lock_guard guard(FMutex);
        source.stamp = QByteArray::number(++FStamp);
        FClasses.insert(source.name, std::move(source));
    }
    void remove(const QByteArray &name)
    {
        std::lock_guard guard(FMutex);
        FClasses.remove(name);
        ++FStamp;
    }
    // How often a definition or a stamp was asked for.
    int asked() const
    {
        std::lock_guard guard(FMutex);
        return FAsked;
    }
    // From now on the source counts its changes (every put and remove moves the count).
    void countChanges() { FCounting = true; }
    std::optional<quint64> generation() const override
    {
        std::lock_guard guard(FMutex);
        return FCounting ? std::optional<quint64>(quint64(FStamp)) : std::nullopt;
    }

private:
    mutable std::mutex FMutex;
    mutable int FAsked = 0;
    int FStamp = 0;
    bool FCounting = false;
    QHash<QByteArray, ClassSource> FClasses;
};

ClassSourceMethod method(const QByteArray &name, const QByteArray &spec, const QList<QByteArray> &code,
                         bool classMethod = false)
{
    ClassSourceMethod m;
    m.name = name;
    m.formalSpec = spec;
    m.code = code;
    m.classMethod = classMethod;
    return m;
}

ClassSourceProperty property(const QByteArray &name, const QByteArray &initial = {}, bool multi = false)
{
    ClassSourceProperty p;
    p.name = name;
    p.initialExpression = initial;
    p.multiDimensional = multi;
    return p;
}

class UserClasses : public ScriptTest {
protected:
    void SetUp() override
    {
        source = std::make_shared<MemoryClassSource>();
        resolver = std::make_shared<UserClassResolver>(source);
        registry.addResolver(resolver);

        // A native class a user class builds on.
        ClassDef native("Test.Native", "%Library.RegisteredObject");
        native.property("Greeting");
        native.method("Hello", [](MethodCall &call) {
            return Value("hello " + call.self->property("Greeting").toBytes() + call.args.value(0).toBytes());
        });
        registry.addClass(std::move(native));

        ClassSource counter;
        counter.name = "T.Counter";
        counter.superClasses = {"%RegisteredObject"};
        counter.parameters = {{"STEP", "5"}, {"KIND", "counter"}};
        counter.properties = {property("Count", "10"), property("Label", "\"start\""),
                              property("Log", {}, true), property("Ready", "$$$OK+1")};
        counter.methods = {
            method("%OnNew", "start:%Integer", {" i $d(start) s ..Count=start", " q $$$OK"}),
            method("Add", "n:%Integer=1", {" s ..Count=..Count+n", " s ..Log(..Count)=n", " q ..Count"}),
            method("AddStep", "", {" q ..Add(..#STEP)"}),
            method("Make", "start", {" q ..%New(start)"}, true),
            method("Twice", "&x:%Integer", {" s x=x*2", " q x"}),
            method("Describe", "", {" q ..%ClassName()_\":\"_..Label_\":\"_%this.#KIND"}),
            method("Fail", "", {" s y=..Missing", " q y"}),
            method("Loop", "", {" n i,s s s=0 f i=1:1:3 d acc", " q s", "acc s s=s+i q"}),
            method("Broken", "a,,b", {" q 1"}),
        };
        source->put(counter);

        ClassSource child;
        child.name = "T.Child";
        child.superClasses = {"T.Counter"};
        child.parameters = {{"STEP", "7"}};
        child.properties = {property("Count", "100")};
        child.methods = {
            method("Add", "n=1", {" s ..Count=..Count+(n*10)", " q ..Count"}),
            method("Extra", "", {" q ..AddStep()"}),
        };
        source->put(child);

        ClassSource grand;
        grand.name = "T.Grand";
        grand.superClasses = {"T.Child"};
        grand.methods = {
            method("%OnNew", "start", {" q:start<0 $$$ERROR($$$GeneralError,\"negative start\")",
                                       " s ..Count=start", " q $$$OK"}),
        };
        source->put(grand);

        ClassSource onNative;
        onNative.name = "T.OnNative";
        onNative.superClasses = {"Test.Native"};
        onNative.properties = {property("Greeting", "\"world\"")};
        onNative.methods = {method("Shout", "", {" q $zcvt(..Hello(\"!\"),\"U\")"})};
        source->put(onNative);
    }

    std::shared_ptr<MemoryClassSource> source;
    std::shared_ptr<UserClassResolver> resolver;
};

} // namespace

TEST(FormalSpec, BecomesTheLabelsFormalList)
{
    const struct {
        const char *spec;
        const char *formals;
    } cases[] = {
        {"", ""},
        {"a", "a"},
        {"a,&b:%String,c:%Integer=5", "a,&b,c=5"},
        {"initvalue:%String", "initvalue"},
        {"x:%String(MAXLEN=50)=\"a,b\",*y", "x=\"a,b\",*y"},
        {" p = $lb(1,2) ", "p=$lb(1,2)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formalListFromSpec(c.spec), QByteArray(c.formals)) << c.spec;
    for (const char *bad : {"a,,b", "1a", "a=", "a:%String(", "\"x"})
        EXPECT_THROW(formalListFromSpec(bad), MError) << bad;
}

TEST_F(UserClasses, MembersOfOneClass)
{
    ASSERT_EQ(errorOf("s c=##class(T.Counter).%New(),d=##class(T.Counter).%New(3),x=4"), QByteArray());
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"c.Count", "10"},                       // initial value
        {"c.Label", "start"},
        {"c.Ready", "2"},                        // initial expression with a macro
        {"d.Count", "3"},                        // %OnNew got %New's argument
        {"d.Add(2)", "5"},
        {"d.Log(5)", "2"},                       // multidimensional property
        {"d.AddStep()", "10"},                   // .. method and ..#parameter
        {"$d(d.Log(10))", "1"},
        {"##class(T.Counter).Make(7).Count", "7"},  // class method calling ..%New
        {"c.Describe()", "Counter:start:counter"},
        {"c.Twice(.x)_\"/\"_x", "8/8"},           // by reference
        {"c.Loop()", "6"},                       // a label inside the method's code
        {"##class(T.Counter).#STEP+1", "6"},
        {"c.%ClassName(1)", "T.Counter"},
        {"c.%IsA(\"T.Child\")", "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(c.expression), QByteArray(c.expected)) << c.expression;
}

TEST_F(UserClasses, InheritanceOverSeveralLevelsAndFromANativeClass)
{
    ASSERT_EQ(errorOf("s k=##class(T.Child).%New(),g=##class(T.Grand).%New(1),n=##class(T.OnNative).%New()"), QByteArray());
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"k.Count", "100"},              // the subclass's own initial value wins
        {"k.Label", "start"},            // inherited initial value
        {"k.Add(1)", "110"},             // overriding method
        {"k.Extra()", "180"},            // inherited AddStep calls the child's Add with its STEP
        {"k.%IsA(\"T.Counter\")", "1"},
        {"g.Count", "1"},                // the grandchild's own %OnNew replaced its parents'
        {"g.Add(2)", "21"},
        {"g.Describe()", "Grand:start:counter"},
        {"n.Hello(\"?\")", "hello world?"},  // native method, user initial value
        {"n.Shout()", "HELLO WORLD!"},
        {"n.%IsA(\"Test.Native\")", "1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(c.expression), QByteArray(c.expected)) << c.expression;

    // A refusing %OnNew: no object, its status in %objlasterror.
    ASSERT_EQ(errorOf("s r=##class(T.Grand).%New(-1)"), QByteArray());
    EXPECT_EQ(eval("r"), QByteArray());
    EXPECT_TRUE(eval("$system.Status.GetErrorText(%objlasterror)").contains("negative start"));
}

TEST_F(UserClasses, ErrorsNameTheMissingMemberAndWhereItHappened)
{
    ASSERT_EQ(errorOf("s c=##class(T.Counter).%New()"), QByteArray());
    const struct {
        const char *line;
        const char *reply;
    } cases[] = {
        {"d c.Nope()", "<METHOD DOES NOT EXIST>zz+1^%ZQRVXD *Nope,T.Counter"},
        {"w c.Nope", "<PROPERTY DOES NOT EXIST>zz+1^%ZQRVXD *Nope,T.Counter"},
        {"s c.Nope=1", "<PROPERTY DOES NOT EXIST>zz+1^%ZQRVXD *Nope,T.Counter"},
        {"d c.Fail()", "<PROPERTY DOES NOT EXIST>zFail+1^T.Counter.1 *Missing,T.Counter"},
        {"d ##class(T.Counter).Nope()", "<METHOD DOES NOT EXIST>zz+1^%ZQRVXD *Nope,T.Counter"},
        {"s x=##class(T.Missing).%New()", "<CLASS DOES NOT EXIST>zz+1^%ZQRVXD *T.Missing"},
        {"d c.Add(1,2)", "<PARAMETER>"},
        {"d c.Broken()", "<SYNTAX>"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(errorOf(c.line).startsWith(c.reply)) << c.line << " -> " << errorOf(c.line).constData();
    // The failing calls left the object as it was.
    EXPECT_EQ(eval("c.Count"), QByteArray("10"));
}

TEST_F(UserClasses, ChangedDefinitionRunsItsNewCodeAndIsParsedOnce)
{
    ClassSource v;
    v.name = "T.Version";
    v.methods = {method("Value", "", {" q 1"}, true), method("Tag", "", {" q \"one\""})};
    source->put(v);

    ASSERT_EQ(errorOf("s o=##class(T.Version).%New()"), QByteArray());
    const int before = resolver->buildCount();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(eval("##class(T.Version).Value()"), QByteArray("1"));
        EXPECT_EQ(eval("o.Tag()"), QByteArray("one"));
    }
    EXPECT_EQ(resolver->buildCount(), before); // unchanged stamp: nothing parsed again

    v.methods = {method("Value", "", {" q 2"}, true), method("Tag", "", {" q \"two\""}),
                 method("More", "", {" q ..Tag()_\"+\""})};
    source->put(v);
    EXPECT_EQ(eval("##class(T.Version).Value()"), QByteArray("2"));
    EXPECT_EQ(eval("o.Tag()"), QByteArray("two"));   // an object made before runs the new code
    EXPECT_EQ(eval("o.More()"), QByteArray("two+"));
    EXPECT_EQ(resolver->buildCount(), before + 1);

    source->remove("T.Version");
    const QByteArray gone = errorOf("w ##class(T.Version).Value()");
    EXPECT_TRUE(gone.startsWith("<CLASS DOES NOT EXIST>")) << gone.constData();
}

// A source that counts its changes is not asked again while the count stays; the first change
// after that brings the new definition, and a removal the class's end.
TEST_F(UserClasses, AnUnchangedSourceIsNotAskedAgain)
{
    for (const bool counting : {false, true}) {
        SCOPED_TRACE(counting ? "counting changes" : "without a count");
        if (counting)
            source->countChanges();
        ClassSource v;
        v.name = "T.Counted";
        v.methods = {method("Value", "", {" q 1"}, true)};
        source->put(v);
        ASSERT_EQ(eval("##class(T.Counted).Value()"), QByteArray("1"));
        const int asked = source->asked();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(eval("##class(T.Counted).Value()"), QByteArray("1"));
        if (counting)
            EXPECT_EQ(source->asked(), asked);
        else
            EXPECT_GE(source->asked(), asked + 3); // the stamp, on every call

        v.methods = {method("Value", "", {" q 2"}, true)};
        source->put(v);
        EXPECT_EQ(eval("##class(T.Counted).Value()"), QByteArray("2"));
        source->remove("T.Counted");
        const QByteArray gone = errorOf("w ##class(T.Counted).Value()");
        EXPECT_TRUE(gone.startsWith("<CLASS DOES NOT EXIST>")) << gone.constData();
    }
}

// Members found through native classes are found once and kept; a user class on a native one
// must still see its own new accessor as soon as its definition changes.
TEST_F(UserClasses, AChangedSubclassOfANativeClassGetsItsNewAccessorAtOnce)
{
    ClassSource setter;
    setter.name = "T.Setter";
    setter.superClasses = {"Test.Native"};
    setter.properties = {property("Seen")};
    source->put(setter);
    ASSERT_EQ(errorOf("s n=##class(Test.Native).%New(),u=##class(T.Setter).%New()"), QByteArray());
    for (const char *value : {"a", "b"}) {
        ASSERT_EQ(errorOf(QByteArray("s n.Greeting=\"") + value + "\",u.Greeting=\"" + value + "\""), QByteArray());
        EXPECT_EQ(eval("n.Greeting_\"/\"_u.Greeting_\"/\"_u.Seen"), QByteArray(value) + "/" + value + "/");
    }

    setter.methods = {method("GreetingSet", "v", {" s ..Seen=v", " q 1"}),
                      method("GreetingGet", "", {" q \"<\"_..Seen_\">\""})};
    source->put(setter);
    ASSERT_EQ(errorOf("s n.Greeting=\"c\",u.Greeting=\"c\""), QByteArray());
    EXPECT_EQ(eval("n.Greeting_\"/\"_u.Greeting_\"/\"_u.Seen"), QByteArray("c/<c>/c"));
    EXPECT_EQ(eval("n.Hello(\"!\")_\"/\"_u.Hello(\"!\")"), QByteArray("hello c!/hello b!"));
}

// ##super(args) runs the implementation the defining class inherits: up a chain of several
// levels, through the super classes in their declared order, down to a native class, as an
// expression and as a DO, on the same object so that ".." still reaches the object's own class.
TEST_F(UserClasses, SuperCallsTheInheritedImplementation)
{
    ClassSource base;
    base.name = "S.Base";
    base.superClasses = {"%RegisteredObject"};
    base.properties = {property("Trail", "\"\"")};
    base.methods = {
        method("Describe", "x", {" q \"base(\"_x_\")\""}),
        method("Kind", "", {" q \"B\""}, true),
        method("Log", "", {" s ..Trail=..Trail_\"B\""}),
        method("Name", "", {" q ..Tag()"}),
        method("Tag", "", {" q \"b\""}),
        method("Sum", "a,b=10", {" q a+b"}),
        method("Wrap", "x", {" q \"[\"_x_\"]\""}),
        method("Echo", "x", {" q \"echo:\"_x"}),
    };
    source->put(base);
    ClassSource mid;
    mid.name = "S.Mid";
    mid.superClasses = {"S.Base"};
    mid.methods = {
        method("Describe", "x", {" q \"mid[\"_##super(x_\"!\")_\"]\""}),
        method("Kind", "", {" q \"M\"_##super()"}, true),
        method("Log", "", {" d ##super()", " s ..Trail=..Trail_\"M\""}),
    };
    source->put(mid);
    ClassSource top;
    top.name = "S.Top";
    top.superClasses = {"S.Mid"};
    top.methods = {
        method("Describe", "x", {" q \"top{\"_##Super(x)_\"}\""}),
        method("Kind", "", {" q \"T\"_##super()"}, true),
        method("Log", "", {" d ##super() s ..Trail=..Trail_\"T\""}),   // Mid has none of its own
        method("Name", "", {" q \"n:\"_##super()"}),
        method("Tag", "", {" q \"t\""}),
        method("Sum", "a", {" q ##super(a)_\"/\"_##super(a,1)"}),
        method("Lonely", "", {" q ##super()"}),
        method("Echo", "", {" w ##super(\"w\")"}),
        method("Wrap", "", {" x \"s y=##super(\"\"x\"\")\"", " q y"}),
    };
    source->put(top);
    ClassSource left, right, both;
    left.name = "S.Left";
    left.methods = {method("Who", "", {" q \"L\""})};
    right.name = "S.Right";
    right.methods = {method("Who", "", {" q \"R\""}), method("Only", "", {" q \"right only\""})};
    both.name = "S.Both";
    both.superClasses = {"S.Left", "S.Right"};
    both.methods = {method("Who", "", {" q \"both>\"_##super()"}),
                    method("Only", "", {" q \"both>\"_##super()"})};
    ClassSource onNative;
    onNative.name = "S.OnNative";
    onNative.superClasses = {"Test.Native"};
    onNative.properties = {property("Greeting", "\"you\"")};
    onNative.methods = {method("Hello", "s", {" q \"<\"_##super(s)_\">\""})};
    for (ClassSource *c : {&left, &right, &both, &onNative})
        source->put(*c);

    ASSERT_EQ(errorOf("s t=##class(S.Top).%New(),m=##class(S.Mid).%New(),b=##class(S.Both).%New(),"
                      "n=##class(S.OnNative).%New()"), QByteArray());
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"t.Describe(1)", "top{mid[base(1!)]}"},          // three levels, arguments passed on
        {"m.Describe(2)", "mid[base(2!)]"},               // the same code on a shallower object
        {"##class(S.Top).Kind()", "TMB"},                 // class methods
        {"##class(S.Mid).Kind()", "MB"},
        {"t.Name()", "n:t"},                              // the inherited code's ".." is the object's
        {"t.Sum(1)", "11/2"},                             // the inherited formal list and defaults
        {"b.Who()", "both>L"},                            // the first super class wins
        {"b.Only()", "both>right only"},                  // ... and the next one is searched
        {"n.Hello(\"!\")", "<hello you!>"},                // a native implementation
        {"t.Wrap()", "[x]"},                              // inside XECUTE in the method
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(c.expression), QByteArray(c.expected)) << c.expression;

    run("d t.Log(),t.Log()");
    EXPECT_EQ(eval("t.Trail"), QByteArray("BMTBMT"));     // as a DO, through every level
    io.output.clear();
    run("d t.Echo()");
    EXPECT_EQ(io.output, QByteArray("echo:w"));           // WRITE takes it as an expression

    const struct {
        const char *line;
        const char *reply;
    } errors[] = {
        {"w t.Lonely()", "<METHOD DOES NOT EXIST>zLonely+1^S.Top.1 *Lonely,S.Mid"},
        {"w ##super()", "<SYNTAX>"},                      // not inside a method
        {"d ##super", "<SYNTAX>"},
        {"w ##supper()", "<SYNTAX>"},
    };
    for (const auto &c : errors)
        EXPECT_TRUE(errorOf(c.line).startsWith(c.reply)) << c.line << " -> " << errorOf(c.line).constData();
}

TEST_F(UserClasses, IncludeRoutinesGiveTheirMacros)
{
    storeRoutine("TINC", {"#define TWICE(%x) (%x*2)", "#define GREETING \"hi\""}, "rINC");
    ClassSource c;
    c.name = "T.Macros";
    c.includeCode = {"TINC"};
    c.properties = {property("Word", "$$$GREETING")};
    c.methods = {method("Run", "n", {" q $$$TWICE(n)_..Word"}, false),
                 method("Bad", "", {" q $$$NOSUCHMACRO"})};
    source->put(c);
    ASSERT_EQ(errorOf("s m=##class(T.Macros).%New()"), QByteArray());
    EXPECT_EQ(eval("m.Run(4)"), QByteArray("8hi"));
    EXPECT_TRUE(errorOf("w m.Bad()").startsWith("<SYNTAX>zBad+1^T.Macros.1")) << errorOf("w m.Bad()").constData();
}

} // namespace ts::testing
