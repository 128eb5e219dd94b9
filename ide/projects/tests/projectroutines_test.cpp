// The hook and pre/post routines of a project: the label check, creating a routine from its
// template over an existing one, selecting and choosing from the lists.

#include "projectsfixture.h"

#include "core/errors.h"
#include "core/hookroutine.h"
#include "ide/lifecycle/objectlifecycle.h"
#include "ide/sources/routineworkspace.h"
#include "ide/sources/tests/sourcesfixture.h"

#include <QComboBox>

namespace projectstest {
namespace {

TEST(HookLabels, EverySixLabelsMustStartALineInTheirCase)
{
    // Each failing case spoils one label and leaves the other five good: the first drops
    // PostClose, the second lowers the case of PreSave, the third puts a blank before PostClose,
    // and in ObjectScript a line that starts with a blank carries no label.
    const QStringList all{S("PostRead(a) q 0"), S("PreRead(a) q 0"), S("PreSave(a) q 0"),
                          S("PostSave(a) q 0"), S("PostModify(a) q 0"), S("PostClose(a) q 0")};
    EXPECT_TRUE(TProjectWorkspace::HasHookLabels(all));
    EXPECT_FALSE(TProjectWorkspace::HasHookLabels(all.mid(0, 5)));
    QStringList lower = all;
    lower[2] = S("presave(a) q 0");
    EXPECT_FALSE(TProjectWorkspace::HasHookLabels(lower));
    QStringList indented = all;
    indented[5] = S(" PostClose(a) q 0");
    EXPECT_FALSE(TProjectWorkspace::HasHookLabels(indented));
    // The template a new hook routine gets passes the check.
    EXPECT_TRUE(TProjectWorkspace::HasHookLabels(HookRoutineTemplate().split(S("\r\n"))));
}

class ProjectRoutinesTest : public ProjectsTest {
protected:
    void SetUp() override
    {
        ProjectsTest::SetUp();
        // The base set-up comes first because the workbench is needed here; the life cycle
        // precedes the routine editors, which take a reference to it.
        lifecycle = std::make_unique<TObjectLifecycle>(*workbench);
        routines = std::make_unique<TRoutineWorkspace>(*workbench, *lifecycle);
        workspace->RoutineEditors = routines.get();
        // "Old" has no hook labels and "Hooks" has all six, so one serves for refusal and the
        // other for acceptance.
        sourcestest::storeRoutine(store(), "rMAC", "Old", {"Old ; an old routine", " q"});
        sourcestest::storeRoutine(store(), "rMAC", "Hooks",
                                  {"PostRead(u,o,t,m,s) q 0", "PreRead(u,o,t,m,s) q 0", "PreSave(u,o,t,m,s) q 0",
                                   "PostSave(u,o,t,m,s) q 0", "PostModify(u,o,t,m,s) q 0", "PostClose(u,o,t,m,s) q 0"});
    }
    void TearDown() override
    {
        // The workspace holds a plain pointer, so it is cleared before the editors go; they go
        // before the life cycle they refer to, and the base fixture is torn down last.
        workspace->RoutineEditors = nullptr;
        routines.reset();
        lifecycle.reset();
        ProjectsTest::TearDown();
    }
    std::unique_ptr<TObjectLifecycle> lifecycle;
    std::unique_ptr<TRoutineWorkspace> routines;
};

TEST_F(ProjectRoutinesTest, CreatingOverAnExistingRoutineWritesTheTemplateInItsPlace)
{
    openDemo();
    pickerAnswers << QStringList{S("Old.MAC")};
    workspace->CreateProjectRoutine(true);
    EXPECT_EQ(pickerCaptions.last(), S("Create routine"));
    // The first stored line is now the template's, no longer "Old ; an old routine".
    EXPECT_EQ(global("rMAC", {"Old", "0", "1"}), HookRoutineTemplate().section(S("\r\n"), 0, 0).toLatin1());
    EXPECT_TRUE(TProjectWorkspace::HasHookLabels(routines->Store().ReadRoutine(S("Old.MAC"))));
    EXPECT_EQ(project().HookRoutine, S("Old.MAC"));
    EXPECT_EQ(project().Routines.Count(), 1);
    EXPECT_EQ(editor().edtHookRoutine->currentText(), S("Old.MAC"));
    EXPECT_TRUE(project().Modified);
    EXPECT_EQ(workbench->currentTab, TBrowserTab::Routines);

    // The pre/post routine gets its own template, an include name included.
    pickerAnswers << QStringList{S("Prepost.INC")};
    // Passing false picks the pre/post template, and the .INC ending sends the text to rINC
    // instead of rMAC.
    workspace->CreateProjectRoutine(false);
    EXPECT_EQ(global("rINC", {"Prepost", "0", "1"}), "PreImport(ProjectName)");
    EXPECT_EQ(project().PrePostRoutine, S("Prepost.INC"));
    EXPECT_NE(project().FindRoutine(S("Prepost.INC")), nullptr);
}

TEST_F(ProjectRoutinesTest, SelectingAcceptsOnlyValidHookRoutines)
{
    openDemo();
    pickerAnswers << QStringList{S("Old.MAC")};
    workspace->SelectProjectRoutine(true);
    ASSERT_FALSE(prompts->records().isEmpty());
    EXPECT_EQ(prompts->records().last().text, S("This routine is not valid hook routine"));
    EXPECT_EQ(project().HookRoutine, QString());
    // The refusal comes before the project is touched, so neither the field nor the modified flag
    // changes.
    EXPECT_FALSE(project().Modified);

    // One answer for each call. Choosing the same routine twice must leave a single entry in the
    // project's routine list.
    pickerAnswers << QStringList{S("Hooks.MAC")} << QStringList{S("Hooks.MAC")};
    workspace->SelectProjectRoutine(true);
    workspace->SelectProjectRoutine(true);
    EXPECT_EQ(project().HookRoutine, S("Hooks.MAC"));
    EXPECT_EQ(project().Routines.Count(), 1);

    // From the lists: the empty pre/post entry clears the field; the empty hook entry is refused
    // and the field keeps its value.
    project().PrePostRoutine = S("Hooks.MAC");
    // The field was set directly on the project, so the page is refilled before index 0, the empty
    // entry, is chosen.
    workspace->FillProjectSettingsPage();
    editor().edtPrepostRoutine->setCurrentIndex(0);
    workspace->edtPrepostRoutineClick();
    EXPECT_EQ(project().PrePostRoutine, QString());
    editor().edtHookRoutine->setCurrentIndex(0);
    EXPECT_THROW(workspace->edtHookRoutineClick(), EDravexUserError);
    EXPECT_EQ(project().HookRoutine, S("Hooks.MAC"));
    // The list had been moved to the empty entry, so the handler has to show the old routine again
    // as well as throw.
    EXPECT_EQ(editor().edtHookRoutine->currentText(), S("Hooks.MAC"));
}

} // namespace
} // namespace projectstest
