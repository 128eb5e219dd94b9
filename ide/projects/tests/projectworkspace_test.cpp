// The project workspace against the test server: opening, the settings page, adding and removing
// items, saving and reading back, the close and new questions, compiling the project's classes.

#include "projectsfixture.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

namespace projectstest {
namespace {

TEST_F(ProjectsTest, OpeningBuildsTheTreeAndLeavesTheProjectClean)
{
    openDemo();
    EXPECT_EQ(pickerCaptions, QStringList{S("Open project")});
    // Opening fills the edits of the settings page, and that must not pass for a change made by
    // the user.
    EXPECT_FALSE(project().Modified);
    EXPECT_EQ(hooks().count("PostModify"), 0);
    // PreRead has to come first because a handler can still refuse the load there; PostRead
    // reports that it is done.
    EXPECT_EQ(hooks().events.mid(0, 2), QStringList({S("PreRead Demo 8"), S("PostRead Demo 8")}));

    QTreeWidgetItem *root = tree().topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), S("Demo"));
    QTreeWidgetItem *form = tree().FindProjectNode(ProjectNode::Class, S("Sample.DemoForm"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(TProjectTree::NodeImage(form), 2);
    EXPECT_NE(tree().FindProjectNode(ProjectNode::CSPPages), nullptr);

    // The settings page shows the project.
    EXPECT_EQ(editor().CurrentPageName(), S("Page1"));
    EXPECT_EQ(editor().edtTitle->text(), S("Korvel demo"));
    EXPECT_EQ(editor().cmbMainForm->currentText(), S("Sample.DemoForm"));
    EXPECT_EQ(editor().lwAutoCreate->topLevelItemCount(), 2);
    EXPECT_EQ(editor().cmbMainIcon->count(), 0); // no icons: no "(None)" either
    EXPECT_EQ(workbench->shownPageKind, PageKind::ProjectOptions);
}

// PostModify marks the step from unmodified to modified. Later edits find the flag already set, so
// the count is still 1 after the title, three times and a check box.
TEST_F(ProjectsTest, SettingsPageWritesTheProjectAndMarksItOnce)
{
    openDemo();
    editor().edtTitle->setText(S("New title"));
    EXPECT_EQ(project().Title, S("New title"));
    EXPECT_TRUE(project().Modified);
    EXPECT_EQ(hooks().count("PostModify"), 1);

    const struct {
        const char *typed;
        int stored;
    } times[] = {{"abc", -1}, {"0", 0}, {"12", 12}};
    // Text that is no number is stored as -1, which keeps it apart from a typed 0.
    for (const auto &t : times) {
        editor().edtLogoTime->setText(S(t.typed));
        EXPECT_EQ(project().LogoTime, t.stored) << t.typed;
    }
    editor().cbSingleInstance->click();
    EXPECT_TRUE(project().SingleInstance);
    EXPECT_EQ(hooks().count("PostModify"), 1);

    // The name edit renames the root node as well.
    editor().edtProjectName->setText(S("Renamed"));
    EXPECT_EQ(project().Name, S("Renamed"));
    EXPECT_EQ(tree().topLevelItem(0)->text(0), S("Renamed"));
}

// Follows one picture through its life: added from a file, chosen and unchosen as logo, then
// deleted while two settings still name it.
TEST_F(ProjectsTest, PictureListsOfferNoneAndStoreEmptyForIt)
{
    openDemo();
    const QString file = dir.filePath(S("logo.png"));
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(file));
    ASSERT_TRUE(workspace->AddPictureFile(file));
    // Pictures are kept as Windows bitmaps.
    ASSERT_NE(project().FindImage(S("logo.png")), nullptr);
    // The name keeps its .png ending although the bytes are converted, so the ending says nothing
    // about the stored format.
    EXPECT_TRUE(project().FindImage(S("logo.png"))->bytes().startsWith("BM"));

    project().LogoImage.clear();
    // The page has to be filled again for its lists to take in the new picture; index 0 is then
    // "(None)" and index 1 the picture.
    workspace->FillProjectSettingsPage();
    EXPECT_EQ(editor().cmbLogoImage->currentText(), S("(None)"));
    editor().cmbLogoImage->setCurrentIndex(1);
    // Called by hand, as choosing an index in code does not raise the combo box's activated
    // signal.
    workspace->cmbLogoImageChange();
    EXPECT_EQ(project().LogoImage, S("logo.png"));
    editor().cmbLogoImage->setCurrentIndex(0);
    workspace->cmbLogoImageChange();
    // "(None)" is only a caption in the list; the project stores an empty name for it.
    EXPECT_EQ(project().LogoImage, QString());

    // Deleting the picture clears the setting that named it.
    project().LogoImage = S("logo.png");
    // Both settings are written straight to the project, so deleting has two references to clear,
    // not just the logo.
    project().Icon = S("logo.png");
    workspace->FillProjectImageList();
    editor().listImages->setCurrentRow(0);
    workspace->sbDeleteImageClick();
    EXPECT_EQ(project().FindImage(S("logo.png")), nullptr);
    EXPECT_EQ(project().LogoImage, QString());
    EXPECT_EQ(project().Icon, QString());
    EXPECT_EQ(tree().FindProjectNode(ProjectNode::Image, S("logo.png")), nullptr);

    // A file that is no picture is refused.
    const QString text = dir.filePath(S("notes.bmp"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    // Closing flushes the text to disk before the workspace reads the file.
    notes.close();
    // The file is called .bmp, so it is the content that gets it refused.
    EXPECT_THROW(workspace->AddPictureFile(text), EDravexUserError);
}

TEST_F(ProjectsTest, AutoCreateListFollowsTheButtonsAndTheVariableQuestion)
{
    openDemo();
    // The sample already lists two forms; starting from none shows what the button adds.
    project().AutoList.clear();
    workspace->FillProjectSettingsPage();
    for (int i = 0; i < editor().lbAllForms->count(); ++i)
        editor().lbAllForms->item(i)->setSelected(true);
    workspace->sbRightClick();
    workspace->sbRightClick(); // already listed: nothing more
    // Entries have the form "class=variable", and one added by the button starts with no variable.
    EXPECT_EQ(project().AutoList, QStringList({S("Sample.DemoAbout="), S("Sample.DemoForm=")}));
    EXPECT_EQ(editor().lwAutoCreate->topLevelItemCount(), 2);

    editor().lwAutoCreate->setCurrentItem(editor().lwAutoCreate->topLevelItem(1));
    // The answer is queued first, because the double click asks and uses it within the same call.
    prompts->answerInput(S("Main"));
    workspace->lwAutoCreateDblClick();
    EXPECT_EQ(project().AutoVariable(S("Sample.DemoForm")), S("Main"));

    // Clearing the variable takes the class out of the list and off the page.
    editor().lwAutoCreate->setCurrentItem(editor().lwAutoCreate->topLevelItem(1));
    prompts->answerInput(QString());
    workspace->lwAutoCreateDblClick();
    // An entry without a variable is valid, as DemoAbout shows, but answering the question with an
    // empty text removes the class. DemoForm goes, DemoAbout stays.
    EXPECT_EQ(project().AutoList, QStringList{S("Sample.DemoAbout=")});
    EXPECT_EQ(editor().lwAutoCreate->topLevelItemCount(), 1);

    // Removing works on the selected rows, while the double click above used the current one.
    editor().lwAutoCreate->topLevelItem(0)->setSelected(true);
    workspace->sbLeftClick();
    EXPECT_TRUE(project().AutoList.isEmpty());
    EXPECT_EQ(editor().lwAutoCreate->topLevelItemCount(), 0);
}

// The source lists' "Add to project" goes through the workbench seam: routines and includes are
// told apart by their extension, a global gets its "^", and an item already there adds nothing.
TEST_F(ProjectsTest, SourceListsAddTheirItemsThroughTheWorkbench)
{
    // Calls go through the interface, so the test can use no more than the source lists can.
    IProjectWorkspace &seam = *workspace;
    EXPECT_FALSE(seam.AddSourceToProject(TProjectSourceKind::Routine, S("A.MAC"), QString())) << "no project open";
    openDemo();
    workspace->miProjectSaveClick();
    ASSERT_FALSE(project().Modified);

    EXPECT_TRUE(seam.AddSourceToProject(TProjectSourceKind::Routine, S("Added.MAC"), QString()));
    EXPECT_TRUE(project().Modified);
    EXPECT_NE(tree().FindProjectNode(ProjectNode::Routine, S("Added.MAC")), nullptr);
    // The kind passed is still Routine; the .INC ending alone sends the item to the includes.
    EXPECT_TRUE(seam.AddSourceToProject(TProjectSourceKind::Routine, S("Added.INC"), QString()));
    EXPECT_NE(project().FindInclude(S("Added.INC")), nullptr);
    EXPECT_EQ(project().FindRoutine(S("Added.INC")), nullptr);
    EXPECT_TRUE(seam.AddSourceToProject(TProjectSourceKind::Global, S("Viewed"), QString()));
    EXPECT_NE(project().FindGlobal(S("^Viewed")), nullptr);

    // False means that nothing was added. "^Viewed" is a duplicate because "Viewed" was stored
    // with its caret, and an empty name is refused too.
    EXPECT_FALSE(seam.AddSourceToProject(TProjectSourceKind::Routine, S("Added.MAC"), QString()));
    EXPECT_FALSE(seam.AddSourceToProject(TProjectSourceKind::Global, S("^Viewed"), QString()));
    EXPECT_FALSE(seam.AddSourceToProject(TProjectSourceKind::Global, QString(), QString()));
}

// Adds items of several kinds, removes some and reads the project back from the server, so both
// the copy in memory and the stored globals are checked.
TEST_F(ProjectsTest, ItemsAddedAndRemovedSurviveSaveAndReload)
{
    openDemo();
    select(ProjectNode::Classes);
    // One class is new and one is in the project already. The duplicate gets a message but does
    // not keep the other from being added.
    pickerAnswers << QStringList{S("Sample.Person.cls"), S("Sample.DemoForm.cls")};
    workspace->pmiAddClassClick();
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(prompts->records()[0].text, S("Class 'Sample.DemoForm' is already in project"));
    EXPECT_NE(tree().FindProjectNode(ProjectNode::Class, S("Sample.Person")), nullptr);

    // The three endings lead to three different node images.
    workspace->AddItems(ProjectNode::Routines, {S("X.INT"), S("Y.MAC"), S("Z.BAS")});
    EXPECT_EQ(TProjectTree::NodeImage(tree().FindProjectNode(ProjectNode::Routine, S("X.INT"))), 17);
    EXPECT_EQ(TProjectTree::NodeImage(tree().FindProjectNode(ProjectNode::Routine, S("Y.MAC"))), 10);
    EXPECT_EQ(TProjectTree::NodeImage(tree().FindProjectNode(ProjectNode::Routine, S("Z.BAS"))), 16);
    workspace->AddItems(ProjectNode::Includes, {S("Macros.INC")});
    // Four names make two globals. "^MyGlobal.glb" and "MyGlobal.GLB" both come to "^MyGlobal",
    // since the ending is dropped in either case and a missing caret is added; "^.glb" leaves no
    // name and is skipped.
    workspace->AddItems(ProjectNode::Globals, {S("^MyGlobal.glb"), S("MyGlobal.GLB"), S("^.glb"), S("Other.glb")});
    EXPECT_EQ(project().Globals.Count(), 2);
    EXPECT_NE(project().FindGlobal(S("^MyGlobal")), nullptr);
    EXPECT_NE(project().FindGlobal(S("^Other")), nullptr);

    workspace->miProjectSaveClick();
    EXPECT_FALSE(project().Modified);
    // Asks only whether the node exists, whatever its value: global() gives null for an undefined
    // one.
    EXPECT_EQ(global("KRVProject", {"Demo", "Globals", "^MyGlobal"}).isNull(), false);

    // Removing items marks the project modified, each kind of them.
    const struct {
        int kind;
        const char *name;
    } removals[] = {{ProjectNode::Routine, "X.INT"}, {ProjectNode::Include, "Macros.INC"}, {ProjectNode::Global, "^Other"}};
    for (const auto &r : removals) {
        // Saving in each round clears the flag; otherwise the first removal would hide a later
        // kind that fails to set it.
        workspace->miProjectSaveClick();
        ASSERT_FALSE(project().Modified);
        select(r.kind, S(r.name));
        workspace->pmiDeleteProjectItemClick();
        EXPECT_TRUE(project().Modified) << r.name;
        EXPECT_EQ(tree().FindProjectNode(r.kind, S(r.name)), nullptr);
    }
    select(ProjectNode::Routine, S("Y.MAC"));
    EXPECT_EQ(workspace->SelectedClassName(), QString()) << "only a class item names a class";
    select(ProjectNode::Class, S("Sample.Person"));
    EXPECT_EQ(workspace->SelectedClassName(), S("Sample.Person"));
    workspace->pmiDeleteProjectItemClick();
    workspace->miProjectSaveClick();

    // Drops the copy in memory, so what follows can only come from the server.
    workspace->FreeProject();
    ASSERT_TRUE(workspace->OpenProject(S("Demo")));
    // Sample.Person was added and removed again, which leaves the sample's own two forms.
    EXPECT_EQ(project().Forms.Count(), 2);
    EXPECT_EQ(project().FindForm(S("Sample.Person")), nullptr);
    // Three routines were added and X.INT was removed, leaving Y.MAC and Z.BAS.
    EXPECT_EQ(project().Routines.Count(), 2);
    EXPECT_NE(project().FindRoutine(S("Y.MAC")), nullptr);
    EXPECT_EQ(project().Includes.Count(), 0);
    EXPECT_EQ(project().Globals.Count(), 1);
    EXPECT_NE(project().FindGlobal(S("^MyGlobal")), nullptr);
}

TEST_F(ProjectsTest, RemovingThePrePostRoutineAsksAndClearsTheField)
{
    openDemo();
    workspace->AddItems(ProjectNode::Routines, {S("Hooks.MAC")});
    // Naming the routine here is what makes its removal ask first.
    project().PrePostRoutine = S("Hooks.MAC");
    select(ProjectNode::Routine, S("Hooks.MAC"));
    prompts->answer(mrNo);
    workspace->pmiDeleteProjectItemClick();
    EXPECT_NE(project().FindRoutine(S("Hooks.MAC")), nullptr);
    prompts->answer(mrYes);
    // Answering No left the node in place and current, so it need not be selected again.
    workspace->pmiDeleteProjectItemClick();
    EXPECT_EQ(project().FindRoutine(S("Hooks.MAC")), nullptr);
    EXPECT_EQ(project().PrePostRoutine, QString());
    // Both questions used a scripted answer, and no further prompt came up.
    EXPECT_EQ(prompts->unscriptedPrompts(), 0);
}

TEST_F(ProjectsTest, StringTablesRefuseIdentifiersAndLocalesThatDifferOnlyInCase)
{
    openDemo();
    select(ProjectNode::StringTables);
    // Queues the step that fills the dialog, then runs the command that opens it. The cast is
    // valid only because this command shows a TNewLocaleForm.
    const auto locale = [this](const char *name) {
        onDialog([name](QDialog &d) {
            static_cast<TNewLocaleForm &>(d).edtLocaleName->setText(S(name));
            return int(QDialog::Accepted);
        });
        workspace->sbNewLocaleClick();
    };
    locale("en");
    locale("EN");
    // "EN" counts as the existing "en", so the second call adds nothing and the first spelling
    // stays.
    EXPECT_EQ(project().StringTables.Count(), 1);
    EXPECT_EQ(editor().cmbLocales->count(), 1);
    EXPECT_NE(tree().FindProjectNode(ProjectNode::StringTable, S("en")), nullptr);

    // Only queues the answer: adding and editing share this dialog, so the caller picks the
    // command that follows.
    const auto string = [this](const char *id, const char *value) {
        onDialog([id, value](QDialog &d) {
            auto &form = static_cast<TStringResourceForm &>(d);
            form.edtId->setText(S(id));
            form.edtValue->setText(S(value));
            return int(QDialog::Accepted);
        });
    };
    string("abc", "first");
    workspace->sbNewStringClick();
    string("ABC", "second");
    // The dialog was accepted, but the identifier is checked afterwards, so the table still holds
    // just abc.
    EXPECT_THROW(workspace->sbNewStringClick(), EDravexUserError);
    EXPECT_EQ(project().StringTables[0].Strings, QStringList{S("abc=first")});

    // Renaming abc to ABC is refused too; another identifier is taken.
    editor().lstResStrings->setCurrentItem(editor().lstResStrings->topLevelItem(0));
    string("ABC", "x");
    EXPECT_THROW(workspace->lstResStringsDblClick(), EDravexUserError);
    string("greeting", "Hello");
    workspace->lstResStringsDblClick();
    // Editing replaces the entry, identifier and value together, instead of adding a second one.
    EXPECT_EQ(project().StringTables[0].Strings, QStringList{S("greeting=Hello")});

    // The dialog does not close without an identifier.
    TStringResourceForm form;
    // The form is never shown, so its result starts as Rejected and changes only if the button
    // accepts the input.
    form.Button1Click();
    EXPECT_EQ(form.result(), int(QDialog::Rejected));
    form.edtId->setText(S("id"));
    form.Button1Click();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));

    // Deleting the locale is a change of the project.
    workspace->miProjectSaveClick();
    // With the earlier edits saved, the flag below can come only from deleting the locale.
    ASSERT_FALSE(project().Modified);
    workspace->sbDeleteLocaleClick();
    EXPECT_EQ(project().StringTables.Count(), 0);
    EXPECT_TRUE(project().Modified);
}

TEST_F(ProjectsTest, CloseAsksAboutChanges)
{
    openDemo();
    workspace->miProjectCloseClick(); // clean: no question
    EXPECT_EQ(workspace->CurrentProject(), nullptr);
    EXPECT_TRUE(prompts->records().isEmpty());

    openDemo();
    editor().edtTitle->setText(S("Changed"));
    // Cancel stops the close and leaves the changed project open.
    prompts->answer(mrCancel);
    workspace->miProjectCloseClick();
    ASSERT_NE(workspace->CurrentProject(), nullptr);
    EXPECT_EQ(prompts->records().last().text, S("Project 'Demo' was changed. Do\r\nyou want to save changes?"));

    // Yes saves before closing, which the title read from the store below confirms.
    prompts->answer(mrYes);
    workspace->miProjectCloseClick();
    EXPECT_EQ(workspace->CurrentProject(), nullptr);
    EXPECT_EQ(global("KRVProject", {"Demo", "AppTitle"}), "Changed");
    // One for the clean close and one for the saved one; the cancelled attempt fires none.
    EXPECT_EQ(hooks().count("PostClose"), 2);
}

TEST_F(ProjectsTest, NewAsksBeforeDroppingAModifiedProject)
{
    openDemo();
    editor().edtTitle->setText(S("Unsaved"));
    prompts->answer(mrCancel);
    workspace->miProjectNewClick();
    ASSERT_NE(workspace->CurrentProject(), nullptr);
    EXPECT_EQ(project().Name, S("Demo"));

    // No drops the changes, so the last check still finds the old title on the server.
    prompts->answer(mrNo);
    workspace->miProjectNewClick();
    EXPECT_EQ(project().Name, S("New project"));
    EXPECT_TRUE(project().Modified); // a new project starts out modified
    EXPECT_EQ(global("KRVProject", {"Demo", "AppTitle"}), "Korvel demo");
}

// A load has to succeed completely before the open project is given up. The saved pointer shows
// that the same object stays, not a copy read again.
TEST_F(ProjectsTest, FailedOrRefusedLoadKeepsThePreviousProject)
{
    openDemo();
    TKorvelProject *before = workspace->CurrentProject();
    // A name that does not exist on the server raises an error the user can read.
    EXPECT_THROW(workspace->OpenProject(S("Missing")), EDravexUserError);
    // A global with a wrong header is refused and the open project stays.
    store().set("KRVProject", {"Broken"}, ts::StoredValue{"junk", false});
    EXPECT_THROW(workspace->OpenProject(S("Broken")), EDravexUserError);
    EXPECT_EQ(workspace->CurrentProject(), before);
    // A refused PreRead is a normal outcome: OpenProject returns false where the failed loads
    // above throw.
    hooks().refused << int(oePreRead);
    EXPECT_FALSE(workspace->OpenProject(S("Demo")));
    EXPECT_EQ(workspace->CurrentProject(), before);
}

TEST_F(ProjectsTest, CompilingSavesFirstAndCompilesEveryProjectClass)
{
    openDemo();
    // Only this class is marked modified, so it is the only one that should be saved before
    // compiling.
    TCacheClass &form = workbench->classes.add(client->connection.get(), S("Sample.DemoForm"));
    form.Modified = true;
    workbench->classes.add(client->connection.get(), S("Sample.DemoAbout"));
    editor().edtTitle->setText(S("Compiled"));

    EXPECT_TRUE(workspace->CompileProjectClasses());
    EXPECT_FALSE(project().Modified);
    // The new title is on the server, so the project itself was saved as part of the command.
    EXPECT_EQ(global("KRVProject", {"Demo", "AppTitle"}), "Compiled");
    EXPECT_EQ(workbench->classes.saved, QStringList{S("Sample.DemoForm")});
    EXPECT_EQ(workbench->statusText, S("Ready"));

    // A class the class workspace does not know stops it before the compile.
    workbench->classes.classes.pop_back();
    EXPECT_THROW(workspace->CompileProjectClasses(), EDravexUserError);
    workspace->FreeProject();
    // With no project open the command raises an error instead of returning false.
    EXPECT_THROW(workspace->CompileProjectClasses(), EDravexUserError);
}

TEST_F(ProjectsTest, DeletingTheOpenProjectIsRefused)
{
    openDemo();
    prompts->answer(mrOk);
    // The name comes as the picker lists it, and the .prj ending is dropped before it is compared
    // with the open project.
    workspace->DeleteProjectNamed(S("Demo.prj"));
    EXPECT_FALSE(global("KRVProject", {"Demo"}).isEmpty());
    EXPECT_TRUE(prompts->records().last().text.startsWith(S("Can not delete project 'Demo'.")));
    // The comparison is case-sensitive. No answer is queued for this call, so a question would
    // show up in the count below.
    workspace->DeleteProjectNamed(S("demo.prj")); // another name: the open one is not it
    EXPECT_EQ(prompts->unscriptedPrompts(), 0);
}

} // namespace
} // namespace projectstest

namespace projectstest {
namespace {

TEST_F(ProjectsTest, ImportedClassReachesTheServerBeforeTheCachedOneIsReplaced)
{
    // Separate from the workspace, which has no project open here; the handler gets the project it
    // works for as an argument.
    TKorvelProject imported(S("Imported"), false, client->connection.get());
    auto cls = std::make_unique<TCacheClass>();
    cls->SetClassName(S("Sample.Imported"));
    workspace->ProjectClassImported(std::move(cls), imported, 5);
    // Asks the server itself, since the fake class workspace only logs and could not have stored
    // the class.
    EXPECT_EQ(client->connection->Eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"Sample.Imported\")"), "1");
    EXPECT_EQ(workbench->classes.reloaded, QStringList{S("Sample.Imported")});

    // A class the server does not take leaves the class workspace's copy alone.
    auto bad = std::make_unique<TCacheClass>();
    bad->SetClassName(S("1 Bad"));
    // The name starts with a digit and contains a space, so it is no valid class name. Any
    // exception type will do here.
    EXPECT_ANY_THROW(workspace->ProjectClassImported(std::move(bad), imported, 5));
    // Still the single entry from the first import, so the failure came before the reload.
    EXPECT_EQ(workbench->classes.reloaded, QStringList{S("Sample.Imported")});
}

} // namespace
} // namespace projectstest

namespace projectstest {
namespace {

TEST_F(ProjectsTest, DeleteKeyInTheTreeRemovesTheItemAndInsertAddsOne)
{
    openDemo();
    workspace->AddItems(ProjectNode::Globals, {S("^Gone.glb")});
    select(ProjectNode::Global, S("^Gone"));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Delivered directly and handled before the call returns, so the tree needs neither focus nor
    // a visible window.
    QCoreApplication::sendEvent(&tree(), &del);
    EXPECT_EQ(project().FindGlobal(S("^Gone")), nullptr);

    bool added = false;
    // Insert is not handled by the tree alone: it goes to the workbench command of this name,
    // which the test replaces to see it arrive.
    workbench->SetCommandHandler(S("tbNewClick"), [&added] { added = true; });
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QCoreApplication::sendEvent(&tree(), &insert);
    EXPECT_TRUE(added);
}

} // namespace
} // namespace projectstest
