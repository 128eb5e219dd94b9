// The run-time server classes against a client over the wire: a small engine stand-in answers
// the callback commands the proxies send (creating wrappers, keeping their properties, binding
// sub-wrappers), and every command body is checked as it arrives.

#include "testserver/script/mlist.h"
#include "testserver/script/userclasses.h"
#include "testserver/system/rawclient.h"
#include "testserver/system/tests/clientfixture.h"
#include "testserver/system/testserver.h"

#include <gtest/gtest.h>
#include <mutex>

using namespace ts;

namespace {

class MemoryClassSource : public ClassSourceProvider {
public:
    std::optional<ClassSource> classSource(const QByteArray &className) const override
    {
        std::lock_guard guard(FMutex);
        auto it = FClasses.constFind(className);
        return it == FClasses.constEnd() ? std::nullopt : std::optional<ClassSource>(it.value());
    }
    void put(ClassSource source)
    {
        std::lock_guard guard(FMutex);
        source.stamp = QByteArray::number(++FStamp);
        FClasses.insert(source.name, std::move(source));
    }

private:
    mutable std::mutex FMutex;
    int FStamp = 0;
    QHash<QByteArray, ClassSource> FClasses;
};

ClassSourceMethod method(const QByteArray &name, const QByteArray &spec, const QList<QByteArray> &code)
{
    ClassSourceMethod m;
    m.name = name;
    m.formalSpec = spec;
    m.code = code;
    return m;
}

ClassSourceProperty property(const QByteArray &name, const QByteArray &initial = {})
{
    ClassSourceProperty p;
    p.name = name;
    p.initialExpression = initial;
    return p;
}

QByteArray joined(const std::vector<Value> &elements)
{
    QList<QByteArray> parts;
    for (const Value &v : elements)
        parts.append(v.toBytes());
    return parts.join('|');
}

// A command body made readable: "sp|1003|Caption|Go"; nested lists (a batch's commands, the
// tuples of "cac", the arguments of "rm", an event's target and method) in brackets.
QByteArray describe(const QByteArray &body)
{
    const std::vector<Value> elements = listElements(body);
    const QByteArray command = elements.empty() ? QByteArray() : elements[0].toBytes();
    QList<QByteArray> parts;
    for (size_t i = 0; i < elements.size(); ++i) {
        const QByteArray bytes = elements[i].toBytes();
        if (command == "cb" && i >= 2)
            parts.append('[' + describe(bytes) + ']');
        else if ((command == "cac" && i == 2) || (command == "rm" && i == 3)
                 || (command == "sp" && i == 3 && elements[2].toBytes().startsWith("On")))
            parts.append('[' + joined(listElements(bytes)) + ']');
        else
            parts.append(bytes);
    }
    return parts.join('|');
}

// The engine's side, as far as these tests need it: wrappers by handle with their properties,
// sub-wrappers made on first use, and a log of every command.
class EngineStandIn {
public:
    struct Wrapper {
        QByteArray cls;
        QByteArray oref;
        QHash<QByteArray, QByteArray> properties;
        QHash<QByteArray, qint64> subs;
    };

    qint64 make(const QByteArray &cls, const QByteArray &oref = {})
    {
        const qint64 handle = FNext++;
        wrappers.insert(handle, Wrapper{cls, oref, {}, {}});
        return handle;
    }

    QByteArray answer(const QByteArray &body)
    {
        log.append(describe(body));
        return run(body);
    }

    QHash<qint64, Wrapper> wrappers;
    QList<QByteArray> log;
    // The engine's answer to a method call ("rm"), when a test needs one.
    std::function<QByteArray(const std::vector<Value> &command)> onMethod;
    QList<QByteArray> refused;   // classes whose creation fails, as an unregistered class does

private:
    QByteArray run(const QByteArray &body)
    {
        const std::vector<Value> e = listElements(body);
        const QByteArray command = e.at(0).toBytes();
        auto wrapper = [&](size_t i) { return wrappers.find(e.at(i).toInt64()); };
        if (command == "no") {
            if (refused.contains(e.at(1).toBytes()))
                return QByteArray(19, ' ');
            return QByteArray::number(make(e.at(1).toBytes().mid(1), e.at(3).toBytes()));
        }
        if (command == "cac") {
            const std::vector<Value> t = listElements(e.at(2).toBytes());
            QByteArray out;
            for (size_t i = 0; i + 3 < t.size(); i += 4) {
                const QByteArray oref = t[i + 1].toBytes();
                qint64 handle = t[i + 2].toInt64();
                if (t[i + 3].toBytes() == "TMForm" && handle)
                    wrappers[handle].oref = oref;
                else
                    handle = make(t[i + 3].toBytes(), oref);
                out += listBuild({Value(oref), Value(QByteArray::number(handle)), Value(0)});
            }
            return out;
        }
        if (command == "cb") {
            for (size_t i = 2; i < e.size(); ++i)
                run(e[i].toBytes());
            return {};
        }
        auto it = wrapper(1);
        if (it == wrappers.end())
            return {};
        if (command == "rm" && onMethod)
            return onMethod(e);
        if (command == "sp")
            it->properties.insert(e.at(2).toBytes(), e.at(3).toBytes());
        if (command == "gp")
            return it->properties.value(e.at(2).toBytes());
        if (command == "gpso") {
            const QByteArray name = e.at(2).toBytes();
            if (!it->subs.contains(name))
                it->subs.insert(name, make("T" + name));
            const qint64 sub = it->subs.value(name);
            wrappers[sub].oref = e.at(3).toBytes();
            return QByteArray::number(sub);
        }
        if (command == "co")
            wrappers.erase(it);
        return {};
    }

    qint64 FNext = 1001;
};

class RuntimeClasses : public testing::Test {
protected:
    void SetUp() override
    {
        auto source = std::make_shared<MemoryClassSource>();
        ClassSource form;
        form.name = "Test.Form";
        form.superClasses = {"%Library.TMForm"};
        form.properties = {property("Edit1", "\"\""), property("Button1", "\"\"")};
        form.methods = {
            method("%OnNew", "initvalue:%String",
                   {" s ..Edit1=##class(%TMEdit).%New($lb(..Address,0))",
                    " s ..Button1=##class(%TMButton).%New($lb(..Address,0))",
                    " d ..Button1.SetMultiProperty($lb(\"Caption\",\"OnClick\",\"PopupMenu\"),"
                    "$lb(\"Go\",$lb(%this,\"Click\"),+..Edit1),$lb(0,0,1))",
                    " q $$$OK"}),
            method("Click", "Args:%String",
                   {" ; Args format: $lb(Sender)", " n Sender",
                    " s Sender=##class(%TMPersistent).GetObjOref($lg(Args,1))",
                    " ;Beginning of user code", " s ..Button1.Caption=..Edit1.Text",
                    " s $li(Args,2)=Sender.%ClassName(1)", " ;End of user code", " q"}),
            method("Colours", "", {" q $$$clBtnFace_\",\"_$$$crHourGlass_\",\"_$$$clRed_\",\"_$$$cl3DDkShadow"}),
        };
        source->put(form);

        // The shape of an optimized generated form class.
        ClassSource optimized;
        optimized.name = "Test.Optimized";
        optimized.superClasses = {"%TMFormClass"};
        optimized.properties = {property("Form", "\"\""), property("Button1", "\"\"")};
        optimized.methods = {
            method("Initialization", "initvalue:%String",
                   {" s MApplication.ClientState=\"Loading\"", " $$$STARTBINDING",
                    " $$$CREATECONTROL(%Library.TMForm,%this.Form,0,KRVCLParentAddress,0)",
                    " $$$CREATECONTROL(%TMButton,%this.Button1,%this.Form,0,0)", " $$$FINISHBINDING",
                    " s MApplication.ClientState=\"NoWait\"",
                    " d %this.Button1.SetMultiProperty($lb(\"Caption\",\"OnClick\"),$lb(\"OK\",$lb(%this,\"Pressed\")),$lb(0,0))",
                    " s MApplication.ClientState=\"Wait\"", " q"}),
            method("%OnNew", "initvalue:%String",
                   {" n result", " i initvalue=\"\" q $$$OK", " d %this.Initialization(initvalue)",
                    " s result=%this.OnCreate(initvalue)", " i result'=$$$OK  d",
                    " e  d %this.Form.SetContainer(+%this)", " q result"}),
            method("OnCreate", "initvalue:%String", {" q $$$OK"}),
            method("Pressed", "Args:%String", {" s %this.Form.Caption=\"pressed \"_$lg(Args,2)", " s $li(Args,2)=\"seen\"", " q"}),
        };
        source->put(optimized);

        TestServerOptions o;
        server = std::make_unique<TestServer>(o);
        server->system().registry().addResolver(std::make_shared<UserClassResolver>(source));
        ASSERT_TRUE(connectTo(client, server->start(), "USER"));
        client.onCallback = [this](int, const QByteArray &body) { return engine.answer(body); };

        // What the start-up does: the application object for the wrapper it made, and the main
        // form the engine made (handles 1001 and 1002).
        app = engine.make("TMApplication");
        mainForm = engine.make("TMForm");
        client.execute("s MApplication=##class(%TMApplication).%New($lb(\"\"," + QByteArray::number(app) + "))");
        client.execute("s MApplication.Name=\"Demo\"");
        EXPECT_TRUE(engine.log.isEmpty()) << engine.log.join('\n').constData();
    }
    void TearDown() override
    {
        client.quit();
        server->stop();
    }

    QByteArray n(qint64 v) const { return QByteArray::number(v); }
    // The handle the stand-in gave the wrapper bound to a server oref.
    qint64 handleOf(const QByteArray &oref) const
    {
        for (auto it = engine.wrappers.cbegin(); it != engine.wrappers.cend(); ++it) {
            if (it->oref == oref)
                return it.key();
        }
        return 0;
    }

    std::unique_ptr<TestServer> server;
    RawClient client;
    EngineStandIn engine;
    qint64 app = 0;
    qint64 mainForm = 0;
};

} // namespace

TEST_F(RuntimeClasses, FormBuildsControlsAndItsClickMethodDrivesThem)
{
    client.execute("s MApplication.ClientState=\"Loading\"");
    client.execute("s F=##class(Test.Form).%New($lb(" + n(app) + ',' + n(mainForm) + ",\"\"))");
    const QByteArray form = client.eval("+F");
    const QByteArray edit = client.eval("+F.Edit1");
    const QByteArray button = client.eval("+F.Button1");
    const qint64 editHandle = handleOf(edit);
    const qint64 buttonHandle = handleOf(button);
    ASSERT_GT(editHandle, 1000);
    ASSERT_GT(buttonHandle, 1000);
    const QList<QByteArray> expected = {
        "sp|" + n(app) + "|ClientState|Loading",
        "cac|0|[0|" + form + '|' + n(mainForm) + "|TMForm]",
        "no|%TMEdit|" + n(mainForm) + '|' + edit,
        "no|%TMButton|" + n(mainForm) + '|' + button,
        "cb|3|[sp|" + n(buttonHandle) + "|Caption|Go]|[sp|" + n(buttonHandle) + "|OnClick|[" + form
            + "@Test.Form|Click]]|[sp|" + n(buttonHandle) + "|PopupMenu|" + n(editHandle) + ']',
    };
    EXPECT_EQ(engine.log, expected) << engine.log.join('\n').constData();

    // Server-side state: the proxies are filed by oref with the wrappers' handles; the
    // application keeps its Name without asking the client.
    EXPECT_EQ(client.eval("%KRVOrefs(" + button + ").Address"), n(buttonHandle));
    EXPECT_EQ(client.eval("%KRVOrefs(" + form + ").Address"), n(mainForm));
    EXPECT_EQ(client.eval("MApplication.Name_\"/\"_MApplication.Address"), "Demo/" + n(app));
    EXPECT_EQ(engine.log.size(), expected.size());

    // The click: the engine calls the bound method through HandleEvent with $lb(Sender's oref).
    engine.wrappers[editHandle].properties.insert("Text", "typed text");
    engine.log.clear();
    const RawClient::Reply reply =
        client.request("r", {"##class(%TMPersistent).HandleEvent(" + form + ",\"Click\",$lb(" + button + "))"});
    ASSERT_TRUE(reply.ok) << reply.error.constData();
    EXPECT_EQ(engine.log, (QList<QByteArray>{"gp|" + n(editHandle) + "|Text",
                                             "sp|" + n(buttonHandle) + "|Caption|typed text"}));
    EXPECT_EQ(engine.wrappers[buttonHandle].properties.value("Caption"), "typed text");
    // The method's change to its argument list comes back as the answer.
    EXPECT_EQ(joined(listElements(reply.last())), button + "|%TMButton");

    // Identifiers of integer properties in generated code are macros of the system's include.
    EXPECT_EQ(client.eval("F.Colours()"), "-16777201,-11,255,-16777195");

    // A target the server does not know is an error, not a silent empty answer.
    const RawClient::Reply unknown = client.request("r", {"##class(%TMPersistent).HandleEvent(987654,\"Click\",$lb(1))"});
    EXPECT_TRUE(unknown.error.startsWith("<INVALID OREF>")) << unknown.error.constData();
}

TEST_F(RuntimeClasses, SubObjectsMethodsBatchesAndDeath)
{
    client.execute("s F=##class(Test.Form).%New($lb(" + n(app) + ',' + n(mainForm) + ",\"\"))");
    const QByteArray edit = client.eval("+F.Edit1");
    const QByteArray button = client.eval("+F.Button1");
    const qint64 editHandle = handleOf(edit);
    const qint64 buttonHandle = handleOf(button);
    engine.log.clear();

    // A sub-wrapper is reached through "gpso" and bound to a sub-proxy; a second read binds the
    // same sub-proxy again instead of making another.
    client.execute("s f=F.Button1.Font d f.SetMultiProperty($lb(\"Color\",\"Size\"),$lb(255,10))");
    const QByteArray font = client.eval("+f");
    const qint64 fontHandle = engine.wrappers[buttonHandle].subs.value("Font");
    EXPECT_EQ(client.eval("F.Button1.Font=f"), "1");
    EXPECT_EQ(engine.log, (QList<QByteArray>{
                              "gpso|" + n(buttonHandle) + "|Font|" + font,
                              "cb|2|[sp|" + n(fontHandle) + "|Color|255]|[sp|" + n(fontHandle) + "|Size|10]",
                              "gpso|" + n(buttonHandle) + "|Font|" + font,
                          }));
    EXPECT_EQ(client.eval("f.Address"), n(fontHandle));

    // Undeclared methods run on the wrapper with their arguments as a list; objects travel as
    // handles; declared ones ("SetMultiProperty", "%ClassName") never reach the client.
    engine.log.clear();
    client.execute("d F.Button1.SetFocus() s x=F.Edit1.SelectText(1,\"a\",F.Button1),y=F.Edit1.%ClassName(1)");
    EXPECT_EQ(engine.log, (QList<QByteArray>{"rm|" + n(buttonHandle) + "|SetFocus|[]",
                                             "rm|" + n(editHandle) + "|SelectText|[1|a|" + n(buttonHandle) + ']'}));
    EXPECT_EQ(client.eval("y"), "%TMEdit");

    // A batch too big for one message goes as several, each within the protocol's limit.
    engine.log.clear();
    client.execute("d F.Edit1.SetMultiProperty($lb(\"Hint\",\"Text\"),$lb($j(\"\",20000),$j(\"\",20000)))");
    ASSERT_EQ(engine.log.size(), 2);
    EXPECT_TRUE(engine.log[0].startsWith("cb|1|[sp|" + n(editHandle) + "|Hint|"));
    EXPECT_TRUE(engine.log[1].startsWith("cb|1|[sp|" + n(editHandle) + "|Text|"));
    EXPECT_EQ(engine.wrappers[editHandle].properties.value("Text").size(), 20000);

    // Arguments that are not lists, or lists that do not pair up, are refused before anything
    // reaches the client (a control's %New as well as SetMultiProperty).
    engine.log.clear();
    const struct {
        const char *call;
        const char *error;
    } refused[] = {
        {"F.Button1.SetMultiProperty(\"Caption\",$lb(\"x\"))", "<LIST>"},
        {"F.Button1.SetMultiProperty($lb(\"Caption\"),$c(5,1)_\"ab\")", "<LIST>"},
        {"F.Button1.SetMultiProperty($lb(\"Caption\"),$lb(\"x\"),$c(9))", "<LIST>"},
        {"F.Button1.SetMultiProperty($lb(\"Caption\",\"Hint\"),$lb(\"x\"))", "<PARAMETER>"},
        {"##class(%TMButton).%New($c(7)_\"x\")", "<LIST>"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.call);
        const RawClient::Reply reply = client.request("x", {QByteArray("d ") + r.call});
        EXPECT_TRUE(reply.error.startsWith(r.error)) << reply.error.constData();
    }
    EXPECT_TRUE(engine.log.isEmpty());

    // A wrapper the client failed to create: %New fails with a status, nothing is filed.
    engine.refused.append("%TMTimer");
    client.execute("s t=##class(%TMTimer).%New($lb(" + n(mainForm) + ",0))");
    EXPECT_EQ(client.eval("t"), "");
    EXPECT_TRUE(client.eval("$system.Status.GetErrorText(%objlasterror)").contains("TMTimer"));

    // The engine's death notice for the edit: afterwards the proxy no longer sends anything.
    client.execute("i $isobject($g(%KRVOrefs(+\"" + edit + "\"))) s %KRVOrefs(+\"" + edit + "\").Address=0 k %KRVOrefs(+\"" + edit + "\")");
    engine.log.clear();
    client.execute("s F.Edit1.Text=\"lost\"");
    EXPECT_TRUE(engine.log.isEmpty()) << engine.log.join('\n').constData();
    EXPECT_EQ(client.eval("$d(%KRVOrefs(" + edit + "))"), "0");

    // %Close closes the wrapper and drops the entry.
    client.execute("d F.Button1.%Close()");
    EXPECT_EQ(engine.log, (QList<QByteArray>{"co|" + n(buttonHandle)}));
    EXPECT_FALSE(engine.wrappers.contains(buttonHandle));
    EXPECT_EQ(client.eval("$d(%KRVOrefs(" + button + "))_F.Button1.Address"), "00");
}

TEST_F(RuntimeClasses, OptimizedFormCodeBindsEverythingInOneBatch)
{
    client.execute("s KRVMainForm=##class(Test.Optimized).%New($lb(" + n(app) + ',' + n(mainForm) + ",\"x\"))");
    const QByteArray container = client.eval("+KRVMainForm");
    const QByteArray form = client.eval("+KRVMainForm.Form");
    const QByteArray button = client.eval("+KRVMainForm.Button1");
    const qint64 buttonHandle = handleOf(button);
    ASSERT_GT(buttonHandle, 1000);
    const QList<QByteArray> expected = {
        "sp|" + n(app) + "|ClientState|Loading",
        "cac|0|[0|" + form + '|' + n(mainForm) + "|TMForm|" + form + '|' + button + "||TMButton]",
        "sp|" + n(app) + "|ClientState|NoWait",
        "cb|2|[sp|" + n(buttonHandle) + "|Caption|OK]|[sp|" + n(buttonHandle) + "|OnClick|[" + container
            + "@Test.Optimized|Pressed]]",
        "sp|" + n(app) + "|ClientState|Wait",
        "rm|" + n(mainForm) + "|SetContainer|[" + container + ']',
    };
    EXPECT_EQ(engine.log, expected) << engine.log.join('\n').constData();
    EXPECT_EQ(client.eval("KRVMainForm.Form.Address_\"/\"_KRVMainForm.Button1.Address"),
              n(mainForm) + '/' + n(buttonHandle));
    // The form class object is filed as well: its events reach it through HandleEvent.
    EXPECT_EQ(client.eval("$isobject(%KRVOrefs(" + container + "))"), "1");
    engine.log.clear();
    const QByteArray changed =
        client.eval("##class(%TMPersistent).HandleEvent(" + container + ",\"Pressed\",$lb(" + button + ",\"left\"))");
    EXPECT_EQ(joined(listElements(changed)), button + "|seen");
    EXPECT_EQ(engine.log, (QList<QByteArray>{"sp|" + n(mainForm) + "|Caption|pressed left"}));
}

TEST_F(RuntimeClasses, ElementPeersWaitForTheElementTheirCollectionMakes)
{
    // The two forms in which the client makes the peer of an element it made: an encoded list in
    // a string, and the list itself. Neither asks the client to create anything.
    const qint64 item = engine.make("TMListItem");
    const qint64 dataItem = engine.make("TMListItem");
    QByteArray quoted = listBuild({Value(""), Value(item)});
    quoted.replace("\"", "\"\"");
    const QByteArray first = client.eval("+##class(%TMListItem).%New(\"" + quoted + "\")");
    const QByteArray second = client.eval("##class(%TMListItem).%New($lb(0," + n(dataItem) + "))");
    EXPECT_TRUE(second.endsWith("@%Library.TMListItem") || second.contains('@')) << second.constData();
    const QByteArray secondNumber = second.left(second.indexOf('@'));
    EXPECT_TRUE(engine.log.isEmpty()) << engine.log.join('\n').constData();
    EXPECT_EQ(client.eval("%KRVOrefs(" + first + ").Address"), n(item));
    EXPECT_EQ(client.eval("%KRVOrefs(" + secondNumber + ").Address"), n(dataItem));

    // Peers the server makes ahead of their elements: filed, unbound, and no create command either.
    client.execute("s p=##class(%TMListItem).%New(),q=##class(%TMTreeNode).%New($lb(" + n(mainForm) + "))");
    EXPECT_TRUE(engine.log.isEmpty()) << engine.log.join('\n').constData();
    const QByteArray p = client.eval("+p");
    const QByteArray q = client.eval("+q");
    EXPECT_EQ(client.eval("$D(%KRVOrefs(" + p + "))"), "1");
    EXPECT_EQ(client.eval("+%KRVOrefs(" + q + ").Address"), "0");

    // Given to a collection's method, such a peer travels as its oref and is bound to the handle
    // the method answers first: alone, or first in a list.
    engine.onMethod = [this](const std::vector<Value> &command) -> QByteArray {
        const QByteArray method = command.at(2).toBytes();
        const qint64 made = engine.make("T" + method);
        if (method == "FastAddItem")
            return listBuild({Value(QByteArray::number(made)), Value(QByteArray::number(made + 100))});
        return QByteArray::number(made);
    };
    client.execute("s lv=##class(%TMListView).%New($lb(" + n(mainForm) + ",0)),items=lv.Items");
    client.execute("s tv=##class(%TMTreeView).%New($lb(" + n(mainForm) + ",0)),nodes=tv.Items");
    engine.log.clear();
    client.execute("s r1=items.FastAddItem(p,\"caption\",1,0,$lb(\"a\")),r2=nodes.Add(0,\"text\",q)");
    ASSERT_EQ(engine.log.size(), 2) << engine.log.join('\n').constData();
    EXPECT_TRUE(engine.log.at(0).contains("|FastAddItem|[" + p + "|caption|1|0|")) << engine.log.at(0).constData();
    EXPECT_TRUE(engine.log.at(1).endsWith("|Add|[0|text|" + q + "]")) << engine.log.at(1).constData();
    const qint64 itemHandle = client.eval("$li(r1,1)").toLongLong();
    EXPECT_EQ(client.eval("p.Address"), n(itemHandle));
    EXPECT_EQ(client.eval("q.Address"), client.eval("r2"));
    // Bound now, the peer travels as its handle, as every bound proxy does.
    engine.log.clear();
    client.execute("s x=items.IndexOf(p)");
    ASSERT_EQ(engine.log.size(), 1);
    EXPECT_TRUE(engine.log.at(0).endsWith("|IndexOf|[" + n(itemHandle) + "]")) << engine.log.at(0).constData();
}
