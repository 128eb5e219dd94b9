// Native classes: registration, methods, properties, by-reference arguments, inheritance,
// object lifetime by reference count, and the status values of %SYSTEM.Status.

#include "testserver/script/parser.h"
#include "testserver/script/status.h"
#include "testserver/script/tests/scriptfixture.h"

namespace ts::testing {

namespace {

int liveCounters = 0;

// An object with C++ state: counts how many are alive, so lifetime can be observed.
class Counter : public ScriptObject {
public:
    Counter() { ++liveCounters; }
    ~Counter() override { --liveCounters; }
    qint64 count = 0;
};

class Objects : public ScriptTest {
protected:
    void SetUp() override
    {
        liveCounters = 0;
        ClassDef counter("Test.Counter", "%Library.RegisteredObject");
        counter.factory([] { return std::make_shared<Counter>(); });
        counter.parameter("STEP", Value(5));
        counter.method("%OnNew", [](MethodCall &call) {
            static_cast<Counter *>(call.self)->count = call.args.value(0).toInt64();
            return Value(1);
        });
        counter.method("Add", [](MethodCall &call) {
            auto *self = static_cast<Counter *>(call.self);
            self->count += call.args.has(0) ? call.args.value(0).toInt64() : 1;
            return Value(self->count);
        });
        counter.method("Fetch", [](MethodCall &call) {
            // Writes back through a by-reference argument, as stream Read(.len) does.
            call.args.setRef(0, Value(static_cast<Counter *>(call.self)->count));
            return Value("fetched");
        });
        counter.classMethod("Make", [](MethodCall &call) {
            CallArgs args = CallArgs::fromValues({call.args.value(0)});
            return call.process.newObject("Test.Counter", args);
        });
        counter.classMethod("Sum", [](MethodCall &call) {
            // Reads a whole array passed by reference.
            Value total(0);
            if (LocalVar *arr = call.args.refVariable(0))
                arr->forEach([&](const Subscripts &, const Value &v) { total = add(total, v); });
            return total;
        });
        PropertyDef countProp;
        countProp.name = "Count";
        countProp.get = [](Process &, ScriptObject &o) { return Value(static_cast<Counter &>(o).count); };
        countProp.set = [](Process &, ScriptObject &o, const Value &v) { static_cast<Counter &>(o).count = v.toInt64(); };
        counter.property(countProp);
        counter.property("Label");
        counter.property("Data", true);
        counter.property("Next");
        registry.addClass(std::move(counter));

        ClassDef child("Test.Child", "Test.Counter");
        child.method("Add", [](MethodCall &call) {
            auto *self = static_cast<Counter *>(call.self);
            self->count += 100;
            return Value(self->count);
        });
        registry.addClass(std::move(child));
    }
};

TEST_F(Objects, MethodsPropertiesAndParameters)
{
    run("s c=##class(Test.Counter).%New(10)");
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"c.Count", "10"},
        {"c.Add()", "11"},
        {"c.Add(4)", "15"},
        {"c.Count", "15"},
        {"##class(Test.Counter).#STEP", "5"},
        {"c.#STEP", "5"},
        {"##class(Test.Counter).Make(3).Add(2)", "5"},
        {"c.%ClassName()_\",\"_c.%ClassName(1)", "Counter,Test.Counter"},
        {"c.%IsA(\"%Library.RegisteredObject\")_c.%IsA(\"Test.Child\")", "10"},
        {"$isobject(c)_$isobject(1)", "10"},
        {"$classname(c)", "Test.Counter"},
        {"$method(c,\"Add\",1)", "16"},
        {"$zobjref(+c).Count", "16"},
        {"c=$zobjref(+c)", "1"},
        {"(c_\"\")=(+c_\"@Test.Counter\")", "1"},
    };
    for (const auto &tc : cases)
        EXPECT_EQ(eval(tc.expression), QByteArray(tc.expected)) << tc.expression;

    run("s c.Count=40,c.Label=\"lbl\",c.Data(1,\"x\")=\"d\"");
    EXPECT_EQ(eval("c.Count_c.Label_c.Data(1,\"x\")_$d(c.Data(1))_$o(c.Data(1,\"\"))"), "40lbld10x");
    run("s v=0 s r=c.Fetch(.v)");
    EXPECT_EQ(eval("r_v"), "fetched40");
    run("s a(1)=2,a(2)=5,a(3,1)=7");
    EXPECT_EQ(eval("##class(Test.Counter).Sum(.a)"), "14");
    // Chains: an object held in a property of another.
    run("s c.Next=##class(Test.Counter).%New(7) d c.Next.Add(1)");
    EXPECT_EQ(eval("c.Next.Count"), "8");
    // Inheritance: the child overrides Add and inherits the rest.
    run("s k=##class(Test.Child).%New(1) d k.Add()");
    EXPECT_EQ(eval("k.Count_k.#STEP"), "1015");
}

TEST_F(Objects, MissingMembersRaiseTheServerErrors)
{
    run("s c=##class(Test.Counter).%New(1)");
    EXPECT_EQ(errorOf("w c.Nope"), "<PROPERTY DOES NOT EXIST>zz+1^%ZQRVXD *Nope,Test.Counter");
    EXPECT_EQ(errorOf("s c.Nope=1"), "<PROPERTY DOES NOT EXIST>zz+1^%ZQRVXD *Nope,Test.Counter");
    EXPECT_EQ(errorOf("d c.Nope()"), "<METHOD DOES NOT EXIST>zz+1^%ZQRVXD *Nope,Test.Counter");
    EXPECT_EQ(errorOf("d ##class(Test.Counter).Nope()"), "<METHOD DOES NOT EXIST>zz+1^%ZQRVXD *Nope,Test.Counter");
    EXPECT_EQ(errorOf("s x=\"\" d x.Add()"), "<INVALID OREF>zz+1^%ZQRVXD");
}

TEST_F(Objects, ObjectsDieWithTheirLastReference)
{
    run("s a=##class(Test.Counter).%New(1),b=a");
    EXPECT_EQ(liveCounters, 1);
    run("k a");
    EXPECT_EQ(liveCounters, 1);           // b still holds it
    const QByteArray oref = eval("+b");
    run("s b=\"\"");
    EXPECT_EQ(liveCounters, 0);
    EXPECT_EQ(eval("$isobject($zobjref(" + oref + "))"), "0");
    run("s x(1)=##class(Test.Counter).%New(1),x(2)=##class(Test.Counter).%New(2)");
    EXPECT_EQ(liveCounters, 2);
    run("k x");
    EXPECT_EQ(liveCounters, 0);
    // A temporary that nothing keeps dies at once; NEW releases on the way out.
    run("d ##class(Test.Counter).%New(1).Add()");
    run("n t s t=##class(Test.Counter).%New(3)");
    EXPECT_EQ(liveCounters, 0);
    run("s keep=##class(Test.Counter).%New(1)");
    process->releaseAll();
    EXPECT_EQ(liveCounters, 0);
}

TEST_F(Objects, StatusValuesAndErrorText)
{
    run("s sc=$$$ERROR($$$GeneralError,\"Disk full\"),ok=$$$OK");
    EXPECT_EQ(eval("$$$ISERR(sc)_$$$ISOK(ok)_$e(sc,1,2)"), "110 ");
    EXPECT_EQ(eval("$system.Status.GetErrorText(sc)"), "ERROR #5001: Disk full");
    EXPECT_EQ(eval("$system.Status.IsError(sc)_$system.Status.IsOK(ok)"), "11");
    EXPECT_EQ(eval("$system.Status.GetErrorText(1)"), "");
    run("s sc2=$system.Status.AppendStatus(sc,$$$ERROR(5809,\"Sample.Person\",\"9\"))");
    EXPECT_EQ(eval("$system.Status.GetErrorText(sc2)"),
              "ERROR #5001: Disk full\r\nERROR #5809: Object to load not found, class 'Sample.Person', ID '9'");
    // The status layout: "0 " and a $LIST of $LISTs of code and parameters.
    EXPECT_EQ(eval("$li($li($e(sc,3,*)),1)_\"|\"_$li($li($e(sc,3,*)),2)"), "5001|Disk full");
}

// A class that is not native: its method runs interpreted code with %this and "..".
class ScriptedClasses : public ClassResolver {
public:
    std::shared_ptr<const ClassDef> resolve(Process &, const QByteArray &name) override
    {
        if (name != "User.Greeter")
            return nullptr;
        if (!FClass) {
            auto code = std::make_shared<ParsedRoutine>(Parser::parseRoutine("User.Greeter.1", {
                "Greet(who) q ..Prefix_\", \"_who_$s(%this=$this:\"!\",1:\"?\")",
                "Twice(who) q ..Greet(who)_\" \"_..Greet(who)",
            }, nullptr));
            auto cls = std::make_shared<ClassDef>("User.Greeter", "%Library.RegisteredObject");
            cls->property("Prefix");
            for (const char *m : {"Greet", "Twice"}) {
                const QByteArray label(m);
                cls->method(label, [code, label](MethodCall &call) {
                    return call.process.callParsed(code, label, call.args, call.wantValue,
                                                   call.self->shared_from_this(), call.cls.name());
                });
            }
            FClass = cls;
        }
        return FClass;
    }

private:
    std::shared_ptr<const ClassDef> FClass;
};

TEST_F(Objects, ResolvedClassesRunInterpretedMethods)
{
    registry.addResolver(std::make_shared<ScriptedClasses>());
    run("s g=##class(User.Greeter).%New(),g.Prefix=\"Hello\"");
    EXPECT_EQ(eval("g.Twice(\"Ann\")"), "Hello, Ann! Hello, Ann!");
    EXPECT_EQ(errorOf("d ##class(User.Nobody).%New()"), "<CLASS DOES NOT EXIST>zz+1^%ZQRVXD *User.Nobody");
}

TEST_F(Objects, ThrowAndCatchObjects)
{
    run("try { d ##class(Test.Counter).Nope() } catch ex { s n=ex.Name,d=ex.Data }");
    EXPECT_EQ(eval("n_\"|\"_d"), "<METHOD DOES NOT EXIST>|Nope,Test.Counter");
    EXPECT_EQ(errorOf("throw ##class(%Exception.General).%New(\"Oops\")"),
              "<THROW>zz+1^%ZQRVXD *%Exception.General");
}

} // namespace

// DO with a name and parentheses is a label's call or, when a member follows them, a method of
// a subscripted variable's object: the parentheses and literals between decide nothing but
// where the member would start, whatever brackets and quotes the literals hold.
TEST_F(Objects, DoTellsALabelsCallFromASubscriptsMethod)
{
    storeRoutine("ZDO", {"ZDO ;", "go d put(\").Add(\",\"(\") d put(\"(\"\"x).y\",$c(40)) q",
                         "put(a,b) s ^ZDO($i(^ZDO))=a_\"|\"_b q"});
    run("d go^ZDO");
    EXPECT_EQ(eval("^ZDO(1)"), ").Add(|(");
    EXPECT_EQ(eval("^ZDO(2)"), "(\"x).y|(");
    struct Case {
        const char *subscript; // of the variable holding the object
        const char *line;      // run against it
        const char *count;     // the object's count after, or the error
    };
    const Case cases[] = {
        {"1", "d c(1).Add()", "2"},
        {"\"(\"", "d c(\"(\").Add(2)", "3"},
        {"\")\"", "d c(\")\").Add(\")\"+3)", "4"},
        {"\"a\"\").b\"", "d c(\"a\"\").b\").Add()", "2"},
        {"$c(40)", "d c($c(40)).Add($l(\"((\"))", "3"},
        {"\"\"\"\"", "d c(\"\"\"\").Add(), c(\"\"\"\").Add()", "3"},
        {"1,2", "d c(1,2).Add():1", "2"},
        // By reference or left out, as only a label's arguments may be: no subscripts.
        {"1", "d c(.x).Add()", "<SYNTAX>"},
        {"1", "d c(1,,2).Add()", "<SYNTAX>"},
        // A name and parentheses with no member after them are a label's call.
        {"1", "d c(1)", "<NOLINE>"},
        {"1", "d c(1).", "<SYNTAX>"},
        // Unbalanced or unclosed.
        {"1", "d c(1.Add()", "<SYNTAX>"},
        {"1", "d c(\"1).Add()", "<SYNTAX>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        run("k c s c(" + QByteArray(c.subscript) + ")=##class(Test.Counter).%New(1)");
        const QByteArray error = errorOf(c.line);
        if (c.count[0] == '<')
            EXPECT_TRUE(error.startsWith(c.count)) << error.constData();
        else
            EXPECT_EQ(error.isEmpty() ? eval("c(" + QByteArray(c.subscript) + ").Count") : error, c.count);
    }
}

} // namespace ts::testing
