#include "enginefixture.h"

#include "core/tests/server/fixture.h"
#include "runtime/objects/eventcall.h"

#include "core/cachelist.h"
#include "testserver/script/process.h"

namespace enginetest {

namespace {

void installServerCode(ts::NativeRegistry &registry, bool ownEventEntry)
{
    ts::ClassDef peer("KRVTest.Peer");
    peer.property("Address");
    registry.addClass(std::move(peer));
    if (ownEventEntry)
        return;
    // The server's own class with its event entry replaced: stream transfers and peers keep
    // working as they do against the real one.
    const auto system = registry.findClass("%TMPersistent");
    ts::ClassDef entry = system ? *system : ts::ClassDef("%TMPersistent");
    entry.classMethod("HandleEvent", [](ts::MethodCall &call) {
        ts::CallArgs args;
        ts::CallArg target;
        target.value = call.args.value(0);
        args.append(target);
        ts::CallArg list;
        list.value = call.args.value(2);
        list.byRef = true;
        list.ref = std::make_shared<ts::LocalVar>();
        list.ref->set({}, call.args.value(2));
        args.append(list);
        call.process.callRoutine(call.args.value(1).toBytes(), QByteArrayLiteral("KRVTEST"), args, true);
        const ts::Value *changed = list.ref->get({});
        return changed ? *changed : ts::Value();
    });
    registry.addClass(std::move(entry));
}

} // namespace

QByteArray lb(std::initializer_list<TCacheList::Value> values)
{
    return TCacheList::Build(values);
}

QByteArray asCode(const QByteArray &list)
{
    return EncodeCharList(list);
}

void EngineTest::SetUp()
{
    auto silent = std::make_unique<SilentUserPrompts>();
    prompts = silent.get();
    scopedPrompts = std::make_unique<ScopedUserPrompts>(std::move(silent));
    server = std::make_unique<ts::TestServer>(ts::TestServerOptions{});
    installServerCode(server->system().registry(), useOwnEventEntry());
    addServerCode(server->system().registry());
    const std::uint16_t port = server->start();
    dm = std::make_unique<TDM>();
    servertest::openLocal(*dm->MCC(), port, 5000);
    ASSERT_TRUE(dm->MCC()->Active());
}

void EngineTest::TearDown()
{
    dm.reset();
    server->stop();
}

void EngineTest::writeRoutine(const QList<QByteArray> &lines)
{
    TMConnect *mcc = dm->MCC();
    mcc->KillLocal(QByteArrayLiteral("^ROUTINE(\"KRVTEST\")"));
    for (int i = 0; i < lines.size(); ++i)
        mcc->SetLocal(QByteArrayLiteral("^ROUTINE(\"KRVTEST\",0,") + QByteArray::number(i + 1) + ')', lines.at(i));
    mcc->SetLocal(QByteArrayLiteral("^ROUTINE(\"KRVTEST\",0,0)"), QByteArray::number(lines.size()));
}

QByteArray EngineTest::serverCallback(const QByteArray &body)
{
    return dm->MCC()->Eval(QByteArrayLiteral("$$Callback^%ZQRVXD(") + asCode(body) + ')');
}

QByteArray EngineTest::newServerPeer()
{
    TMConnect *mcc = dm->MCC();
    mcc->Execute(QByteArrayLiteral("s o=##class(KRVTest.Peer).%New(),o.Address=1,%KRVOrefs(+o)=o k o"));
    return mcc->Eval(QByteArrayLiteral("$o(%KRVOrefs(\"\"),-1)"));
}

QByteArray EngineTest::global(const QByteArray &reference)
{
    return dm->MCC()->Eval(QByteArrayLiteral("$g(") + reference + QByteArrayLiteral(")"));
}

QStringList EngineTest::promptTexts() const
{
    QStringList texts;
    for (const PromptRecord &r : prompts->records())
        texts << r.text;
    return texts;
}

std::vector<QByteArray> EngineTest::takeSent()
{
    std::vector<QByteArray> all = server->protocol().transcript().received(job());
    std::vector<QByteArray> fresh(all.begin() + qsizetype(std::min(seen, all.size())), all.end());
    seen = all.size();
    return fresh;
}

} // namespace enginetest
