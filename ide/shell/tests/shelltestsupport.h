#pragma once
// Shared pieces of the shell tests: a widget application, an in-process test server, a data
// module over a scratch settings file, scripted prompts, and workspaces that record what the
// shell asks of them (they stand in for the class, source and project services).

#include "ide/shell/datamodule.h"
#include "ide/workbench/workbench.h"

#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/tests/testapplication.h"
#include "core/vregistry.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/interchange/project.h"
#include "testserver/system/testserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace shelltest {

inline QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// Processes events until the condition holds or the time is up; answers the condition.
inline bool waitUntil(const std::function<bool()> &condition, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline TConnectValues localValues(std::uint16_t port, const char *timeOut = "10")
{
    return TConnectValues{S("127.0.0.1"), QString(), QString::number(port), S("USER"), S(timeOut), S("dev"), S("pw")};
}

// What the shell asked, in order, across every recording workspace of a test.
using CallLog = QStringList;

class RecordingClasses : public IClassWorkspace {
public:
    explicit RecordingClasses(CallLog &log) : FLog(log) {}
    bool PagesModified() override { FLog << S("PagesModified"); return pagesModified; }
    void ApplyNodePages() override { FLog << S("ApplyNodePages"); pagesModified = false; }
    bool AskSaveClasses() override { FLog << S("AskSaveClasses"); return askAnswer; }
    QList<TCacheClass *> CachedClasses() override
    {
        QList<TCacheClass *> all;
        for (auto &cls : classes)
            all.append(cls.get());
        return all;
    }
    bool SelectClassNode(TCacheClass &cls) override
    {
        FLog << S("Select ") + cls.ClassName();
        return !hidden.contains(cls.ClassName());
    }
    bool SaveServerClass(TCacheClass &cls) override
    {
        FLog << S("Save ") + cls.ClassName();
        cls.Modified = false;
        return true;
    }
    QVariant SelectedNode() override { return S("node"); }
    void SelectNode(const QVariant &node) override { FLog << S("SelectNode ") + node.toString(); }
    void ReloadSelectedNode() override { FLog << S("ReloadSelectedNode"); }
    QString CurrentClassName() override { return currentClass; }
    bool IsFormClass(const QString &name) override { return formClasses.contains(name); }
    bool CompileCurrentClass() override { FLog << S("CompileCurrentClass"); return true; }
    void ServerChanged() override { FLog << S("ServerChanged"); }
    QStringList CachedClassNames() override { return classNames; }
    void ApplyClassTreeFilter(const QString &filter, bool active) override
    {
        FLog << S("ApplyClassTreeFilter %1 %2").arg(filter).arg(active);
    }

    TCacheClass &addClass(const char *name, bool modified, bool system = false)
    {
        classes.push_back(std::make_unique<TCacheClass>());
        TCacheClass &cls = *classes.back();
        cls.SetClassName(S(name));
        cls.Modified = modified;
        cls.System = system;
        return cls;
    }

    bool pagesModified = false;
    bool askAnswer = true;
    QString currentClass;
    QStringList formClasses;
    QStringList classNames;
    QStringList hidden;
    std::vector<std::unique_ptr<TCacheClass>> classes;

private:
    CallLog &FLog;
};

class RecordingSources : public ISourceWorkspace {
public:
    explicit RecordingSources(CallLog &log) : FLog(log) {}
    bool AskSaveRoutines() override { FLog << S("AskSaveRoutines"); return routinesAnswer; }
    bool AskSaveCSPs() override { FLog << S("AskSaveCSPs"); return true; }
    bool CloseAllRoutineTabs() override { FLog << S("CloseAllRoutineTabs"); return true; }
    bool CloseAllCSPTabs() override { FLog << S("CloseAllCSPTabs"); return true; }
    void SaveRoutineToServer() override { FLog << S("SaveRoutineToServer"); }
    void SaveCSPToServer() override { FLog << S("SaveCSPToServer"); }
    void SaveModifiedRoutineTabs() override { FLog << S("SaveModifiedRoutineTabs"); }
    void SaveModifiedCSPTabs() override { FLog << S("SaveModifiedCSPTabs"); }
    void ClearGlobalViewer() override
    {
        FLog << S("ClearGlobalViewer");
        if (failClearing)
            throw EDravexUserError(S("The global viewer would not clear."));
    }
    void LoadRoutineList(const QString &filter) override { FLog << S("LoadRoutineList ") + filter; }
    void LoadGlobalsList(const QString &filter) override { FLog << S("LoadGlobalsList ") + filter; }
    void LoadCSPTree(const QString &filter) override { FLog << S("LoadCSPTree ") + filter; }
    void CompileCurrentRoutine() override { FLog << S("CompileCurrentRoutine"); }

    bool routinesAnswer = true;
    bool failClearing = false;

private:
    CallLog &FLog;
};

class RecordingProject : public IProjectWorkspace {
public:
    explicit RecordingProject(CallLog &log) : FLog(log) {}
    TKorvelProject *CurrentProject() override { return project.get(); }
    bool AskSaveProject() override { FLog << S("AskSaveProject"); return true; }
    void CloseProject() override { FLog << S("CloseProject"); project.reset(); }
    void FreeProject() override { FLog << S("FreeProject"); }
    void SaveProject() override { FLog << S("SaveProject"); }
    bool CompileProjectClasses() override { FLog << S("CompileProjectClasses"); return compileAnswer; }

    std::unique_ptr<TKorvelProject> project;
    bool compileAnswer = true;

private:
    CallLog &FLog;
};

// An in-process server, a scratch settings file and scripted prompts.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(haveWidgetApplication());
        // Windows are closed here without an event loop to end.
        QApplication::setQuitOnLastWindowClosed(false);
        ASSERT_TRUE(dir.isValid());
        settingsFile = dir.filePath(S("settings.ini"));
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        prompts = scripted.get();
        scopedPrompts = std::make_unique<ScopedUserPrompts>(std::move(scripted));
        ts::TestServerOptions options = serverOptions();
        server = std::make_unique<ts::TestServer>(options);
        port = server->start();
    }
    void TearDown() override
    {
        dm.reset();
        server->stop();
    }
    virtual ts::TestServerOptions serverOptions() { return {}; }

    // A data module connected to the server.
    TDM &connected()
    {
        dm = std::make_unique<TDM>(nullptr, settingsFile);
        dm->Connect(localValues(port));
        EXPECT_TRUE(dm->CC->Active());
        return *dm;
    }

    QTemporaryDir dir;
    QString settingsFile;
    ScriptedUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scopedPrompts;
    std::unique_ptr<ts::TestServer> server;
    std::uint16_t port = 0;
    std::unique_ptr<TDM> dm;
};

// The same, against a server seeded with the sample namespace.
class SampleShellTest : public ShellTest {
protected:
    ts::TestServerOptions serverOptions() override
    {
        ts::TestServerOptions options;
        options.sample = true;
        return options;
    }
};

} // namespace shelltest
