// The project workspace in the main window as start-up wires it: the class explorer's "Add to
// project" puts the class shown into the open project.

#include "ide/shell/mainform.h"
#include "ide/shell/projectservices.h"
#include "ide/shell/services.h"

#include "ide/shell/tests/shelltestsupport.h"

#include "ide/classeditor/classworkspace.h"
#include "ide/interchange/project.h"
#include "ide/projects/projectworkspace.h"
#include "ide/sources/sourceservices.h"

namespace {

using namespace shelltest;

class ProjectWiringTest : public SampleShellTest {};

TEST_F(ProjectWiringTest, ClassExplorerAddsTheClassShownToTheOpenProject)
{
    TDM &data = connected();
    auto form = std::make_unique<TMainForm>(data);
    auto services = std::make_unique<TIdeServices>(*form);
    form->FormShow();
    auto sources = std::make_unique<TSourceServices>(*form, services->Lifecycle());
    sources->Install();
    auto projects = std::make_unique<TProjectServices>(*form, *sources);

    // Without a project the command does nothing.
    TCacheClass *person = services->Classes().FindClass(S("Sample.Person"));
    ASSERT_NE(person, nullptr);
    ASSERT_TRUE(services->Classes().SelectClassNode(*person));
    ASSERT_EQ(form->ClassWorkspace().CurrentClassName(), S("Sample.Person"));
    form->RunHandler(S("Addtoproject3Click"));

    ASSERT_TRUE(projects->Projects().OpenProject(S("Demo")));
    TKorvelProject &project = *projects->Projects().CurrentProject();
    ASSERT_EQ(project.IndexOfForm(S("Sample.Person")), -1);
    form->RunHandler(S("Addtoproject3Click"));
    EXPECT_GE(project.IndexOfForm(S("Sample.Person")), 0);
    EXPECT_TRUE(project.Modified);

    projects.reset();
    form->SetSourceWorkspace(nullptr);
    sources.reset();
    services.reset();
    form.reset();
}

} // namespace
