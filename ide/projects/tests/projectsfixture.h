/*
 * Stands up a project workspace over a real connection to an in-process test server, so that tests
 * can run menu commands and check the project, the tree, the settings page and the stored globals.
 * SetUp builds from the bottom up (prompts, server client, workbench, workspace) and TearDown goes
 * the other way, because each layer is built on the one before. A command that would show a picker
 * or a modal dialog lands in one of two callbacks, which take the next queued answer and log the
 * request. Answers therefore have to be queued before the command runs.
 */
#pragma once
// The project workspace's fixture: the test server with the sample namespace (its global-mode
// project "Demo"), a connection, scripted prompts, a workbench without a main window whose class
// workspace knows the sample's form classes and whose object life cycle records the hook events,
// and the workspace on it with the server picker and modal dialogs answered from the test.

#include "ide/projects/projectpages.h"
#include "ide/projects/projecttree.h"
#include "ide/projects/projectworkspace.h"

#include "core/prompts.h"
#include "core/tests/server/fixture.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/interchange/project.h"
#include "ide/picker/cachedialog.h"
#include "ide/sources/tests/fakeworkbench.h"

#include <QDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace projectstest {

inline QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// The class workspace as the project commands see it: classes loaded from the server on demand.
class TestClassWorkspace : public IClassWorkspace {
public:
    QStringList formClasses{S("Sample.DemoForm"), S("Sample.DemoAbout")};
    // Held by pointer so that references from add() and pointers from CachedClasses() stay valid
    // while the vector grows.
    std::vector<std::unique_ptr<TCacheClass>> classes;
    QStringList saved, reloaded;
    int filterApplied = 0;

    TCacheClass &add(TMConnect *connection, const QString &name)
    {
        auto cls = std::make_unique<TCacheClass>();
        cls->SetClassName(name);
        cls->Connection = connection;
        classes.push_back(std::move(cls));
        return *classes.back();
    }
    QList<TCacheClass *> CachedClasses() override
    {
        QList<TCacheClass *> list;
        for (auto &c : classes)
            list << c.get();
        return list;
    }
    bool IsFormClass(const QString &name) override { return formClasses.contains(name); }
    // Does not contact the server: it logs the name and clears Modified, so the caller sees a save
    // that succeeded.
    bool SaveServerClass(TCacheClass &cls) override
    {
        saved << cls.ClassName();
        cls.Modified = false;
        return true;
    }
    void ReloadClass(const QString &name) override { reloaded << name; }
    void ApplyClassTreeFilter(const QString &, bool) override { ++filterApplied; }
};

// Records every hook event as "<event> <name>"; an event can be refused.
class RecordingLifecycle : public IObjectLifecycle {
public:
    QStringList events;
    QList<int> refused;
    // The names are indexed by the event's value, so their order must match TObjectEvent. The kind
    // is appended too, as in "PreRead Demo 8", and a refused event is still recorded.
    bool FireObjectEvent(TObjectEvent event, const QString &name, int kind) override
    {
        static const char *const names[] = {"PostRead", "PreRead", "PreSave", "PostSave", "PostModify", "PostClose"};
        events << QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(names[event]), name).arg(kind);
        return !refused.contains(int(event));
    }
    // The space after the event name makes the prefix match the whole word.
    int count(const char *event) const
    {
        int n = 0;
        for (const QString &e : events)
            n += e.startsWith(QString::fromLatin1(event) + QLatin1Char(' ')) ? 1 : 0;
        return n;
    }
};

class ProjectWorkbench : public sourcestest::FakeWorkbench {
public:
    using FakeWorkbench::FakeWorkbench;
    IClassWorkspace &ClassWorkspace() override { return classes; }
    IObjectLifecycle &ObjectLifecycle() override { return lifecycle; }
    TestClassWorkspace classes;
    RecordingLifecycle lifecycle;
};

class ProjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        // Taken before the move, which hands ownership to scopedPrompts; the pointer is good for
        // as long as that lives.
        prompts = scripted.get();
        scopedPrompts = std::make_unique<ScopedUserPrompts>(std::move(scripted));
        client = std::make_unique<servertest::ServerClient>(ts::VersionProfile::V50, true);
        workbench = std::make_unique<ProjectWorkbench>(client->connection.get());
        workbench->Server().Settings().AddEntry(S("CompileOptions"), QString(), S("cuk"), etString);
        workbench->Server().Settings().AddEntry(S("Project"), S("ClassExplorer"), S("0"), etBool);
        workspace = std::make_unique<TProjectWorkspace>(*workbench);
        workspace->PickerSettingsFile = dir.filePath(S("settings.ini"));
        // With no answer queued the picker counts as cancelled; its caption is logged either way.
        workspace->RunPicker = [this](TCustomCacheDialog &picker) {
            pickerCaptions << picker.Caption();
            if (pickerAnswers.isEmpty())
                return false;
            picker.Files() = pickerAnswers.takeFirst();
            return true;
        };
        // The step is taken off the queue before it runs, and what it returns becomes the dialog's
        // result.
        workspace->RunDialog = [this](QDialog &dialog) {
            dialogs << dialog.objectName();
            if (!dialogSteps.isEmpty())
                return dialogSteps.takeFirst()(dialog);
            return int(QDialog::Rejected);
        };
        workspace->Install();
    }
    // The project is freed while the workbench and the connection are still there to serve it.
    void TearDown() override
    {
        workspace->FreeProject();
        workspace.reset();
        workbench.reset();
        client.reset();
    }

    ts::GlobalStore &store() { return client->server->store(); }
    // Reads the store directly, past the connection; an undefined node gives a null array.
    QByteArray global(const QByteArray &name, const ts::Subscripts &subs)
    {
        const auto v = store().get(name, subs);
        return v ? v->text : QByteArray();
    }
    // This and the next two accessors dereference unchecked, so a project has to be open for
    // project().
    TKorvelProject &project() { return *workspace->CurrentProject(); }
    TProjectEditor &editor() { return *workspace->Editor(); }
    TProjectTree &tree() { return *workspace->Tree(); }
    RecordingLifecycle &hooks() { return workbench->lifecycle; }
    // Opens the sample's project through the open command's picker.
    void openDemo()
    {
        pickerAnswers << QStringList{S("Demo.prj")};
        workspace->miProjectOpenClick();
        ASSERT_NE(workspace->CurrentProject(), nullptr);
    }
    // Makes the node current, since the item commands work on the current node. A failed assertion
    // ends this helper, not the calling test.
    void select(int kind, const QString &caption = QString())
    {
        QTreeWidgetItem *node = tree().FindProjectNode(kind, caption);
        ASSERT_NE(node, nullptr) << kind;
        tree().setCurrentItem(node);
    }
    // The next modal dialog: the step fills it and answers.
    void onDialog(std::function<int(QDialog &)> step) { dialogSteps << std::move(step); }

    // Declared first and so destroyed last, after the workspace whose picker settings lie in it.
    QTemporaryDir dir;
    ScriptedUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scopedPrompts;
    std::unique_ptr<servertest::ServerClient> client;
    std::unique_ptr<ProjectWorkbench> workbench;
    std::unique_ptr<TProjectWorkspace> workspace;
    QList<QStringList> pickerAnswers;
    QStringList pickerCaptions;
    QList<std::function<int(QDialog &)>> dialogSteps;
    QStringList dialogs;
};

} // namespace projectstest
