#pragma once
// The source services' fixture: a test server, a connection, scripted prompts, a workbench
// without a main window and the life cycle on it; helpers to file routines and hook routines.

#include "core/tests/server/fixture.h"
#include "ide/lifecycle/objectlifecycle.h"
#include "ide/interchange/project.h"
#include "ide/sources/tests/fakeworkbench.h"
#include "testserver/system/routineclass.h"

#include <QStringList>

namespace sourcestest {

// Routine lines stored as the development environment stores them, straight into the store.
inline void storeRoutine(ts::GlobalStore &store, const QByteArray &global, const QByteArray &name,
                         const QList<QByteArray> &lines)
{
    store.kill(global, {name});
    store.set(global, {name, "0", "0"}, ts::StoredValue{QByteArray::number(lines.size()), false});
    for (qsizetype i = 0; i < lines.size(); ++i)
        store.set(global, {name, "0", QByteArray::number(i + 1)}, ts::StoredValue{lines.at(i), false});
    store.set(global, {name, "0"}, ts::StoredValue{"66000,3600", false});
    store.set(global, {name, "LANG"}, ts::StoredValue{"0", false});
}

// A hook routine whose answers a test plans in ^HookPlan(label, "mode" | "message" | "result" |
// "fail") and whose calls it finds in ^HookLog(n) = "label|user|object|kind|mode".
inline void storeHookRoutine(ts::GlobalStore &store, const QByteArray &name = "OstrelHooks")
{
    QList<QByteArray> lines{name + " ; hooks planned by the tests"};
    for (const char *label : {"PostRead", "PreRead", "PreSave", "PostSave", "PostModify", "PostClose"}) {
        lines.append(QByteArray(label) + "(UserName,ObjectName,ObjectType,OpenMode,Message) q $$run(\"" + label
                     + "\",UserName,ObjectName,ObjectType,.OpenMode,.Message)");
    }
    lines.append("run(Label,UserName,ObjectName,ObjectType,OpenMode,Message) n n");
    lines.append(" s n=$g(^HookLog)+1,^HookLog=n,^HookLog(n)=Label_\"|\"_UserName_\"|\"_ObjectName_\"|\"_ObjectType_\"|\"_OpenMode");
    lines.append(" i $g(^HookPlan(Label,\"fail\")) s n=1/0");
    lines.append(" s OpenMode=$g(^HookPlan(Label,\"mode\"),OpenMode),Message=$g(^HookPlan(Label,\"message\"))");
    lines.append(" q $g(^HookPlan(Label,\"result\"),0)");
    storeRoutine(store, "rMAC", name, lines);
    const ts::RoutineCompileResult compiled = ts::compileRoutine(store, name + ".MAC");
    EXPECT_TRUE(compiled.errors.isEmpty()) << compiled.errors.join('\n').constData();
}

// A client with one current object and records of what the life cycle asked of it.
class RecordingClient : public ILifecycleClient {
public:
    bool CurrentObject(QString &name, quint8 &kind) override
    {
        name = currentName;
        kind = currentKind;
        return hasCurrent;
    }
    bool HasActiveEditor() override { return hasCurrent; }
    void SetObjectReadOnly(const QString &name, quint8, bool readOnly) override { readOnlyState[name] = readOnly; }
    void UndoWithoutChangeEvent() override { ++undos; }
    QString StoredTimeStamp(const QString &name, quint8) override { return stamps.value(name); }
    void StoreTimeStamp(const QString &name, quint8, const QString &stamp) override { stamps[name] = stamp; }
    void ReloadObject(const QString &name, quint8) override { reloaded.append(name); }

    bool hasCurrent = true;
    QString currentName;
    quint8 currentKind = okUnknown;
    QMap<QString, bool> readOnlyState;
    int undos = 0;
    QMap<QString, QString> stamps;
    QStringList reloaded;
};

// An open project as the source services see it: it records what they add to it.
class FakeProjectWorkspace : public IProjectWorkspace {
public:
    TKorvelProject *CurrentProject() override { return project; }
    bool AddSourceToProject(TProjectSourceKind kind, const QString &name, const QString &fileName) override
    {
        static const char *const kinds[] = {"routine", "CSP", "global"};
        added.append(QString::fromLatin1(kinds[int(kind)]) + QLatin1Char('|') + name + QLatin1Char('|') + fileName);
        return true;
    }

    TKorvelProject *project = nullptr;
    QStringList added;
};

class SourcesTest : public servertest::ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        workbench = std::make_unique<FakeWorkbench>(connection.get());
        lifecycle = std::make_unique<TObjectLifecycle>(*workbench);
        lifecycle->RegisterClient(TBrowserTab::Routines, {okInclude, okIntermediate, okMacro, okBasic}, &routines);
        lifecycle->RegisterClient(TBrowserTab::CSP, {okCSP, okCSR}, &csps);
        lifecycle->RegisterClient(TBrowserTab::Classes, {okClass}, &classes);
    }
    void TearDown() override
    {
        lifecycle.reset();
        workbench.reset();
        ServerTest::TearDown();
    }

    ts::GlobalStore &store() { return server->store(); }
    void plan(const QByteArray &label, const QByteArray &what, const QByteArray &value)
    {
        store().set("HookPlan", {label, what}, ts::StoredValue{value, false});
    }
    // The hook calls as logged by the hook routine, in order.
    QStringList hookLog()
    {
        QStringList calls;
        const int n = global("HookLog", {}).toInt();
        for (int i = 1; i <= n; ++i)
            calls.append(QString::fromLatin1(global("HookLog", {QByteArray::number(i)})));
        return calls;
    }
    // The messages shown, in order.
    QStringList shownMessages()
    {
        QStringList texts;
        for (const PromptRecord &r : prompts->records())
            texts.append(r.text);
        return texts;
    }

    RecordingClient routines;
    RecordingClient csps;
    RecordingClient classes;
    std::unique_ptr<FakeWorkbench> workbench;
    std::unique_ptr<TObjectLifecycle> lifecycle;
};

} // namespace sourcestest
