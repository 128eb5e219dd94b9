// The class commands and dialogs on the test server: loading the class list of each generation,
// compiling into the Messages pane, new classes, copying with Save As, deleting members, leaving
// a node whose edits do not apply, the pickers on a read-only class, and Refresh.

#include "ide/classeditor/tests/workspacetestsupport.h"

#include "core/prompts.h"
#include "ide/classeditor/duallistdialog.h"
#include "ide/classeditor/newclassform.h"
#include "ide/shell/outputpane.h"
#include "ide/workbench/filtercontrol.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace commands_test {
namespace {

using namespace workspacetest;

QStringList lines(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Pages that hold edits which cannot be applied (a name clash).
class ClashingPages : public IClassEditorPages {
public:
    bool PagesModified() const override { return modified; }
    void SetPagesModified(bool value) override { modified = value; }
    void ShowNodeInPages(TClassTreeNode *) override { modified = false; }
    void ApplyNodePages(TClassTreeNode *) override
    {
        ++applies;
        throw EDravexUserError(QStringLiteral("Method with the same name already exists!"));
    }
    bool modified = false;
    int applies = 0;
};

class CommandsTest : public WorkspaceTest {
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        defineClass("Shop.Base", "%Library.RegisteredObject", {"Open", "Close"}, {"Name"});
        defineClass("Shop.Order", "Shop.Base", {"Close", "Ship"});
    }
    QListWidget *messages() { return form->BottomDockPanel->MessagesLB; }
};

TEST_F(CommandsTest, ClassListsOfTheOlderDialectsAskTheLayoutOnce)
{
    struct Generation {
        ts::VersionProfile profile;
        const char *query; // the class query the list comes from
    };
    for (const Generation g : {Generation{ts::VersionProfile::V41, "\"ClassInfo\""},
                               Generation{ts::VersionProfile::V42, "\"Summary\""}}) {
        server->system().setProfile(g.profile);
        transcript().clear();
        services.reset();
        form.reset();
        shown();
        EXPECT_TRUE(ws().FindClass(S("Shop.Order")));
        EXPECT_EQ(countSent(g.query), 1);
        // One question about the row layout per load (none below 4.2), whatever the rows.
        EXPECT_EQ(countSent("%ExistsId(\"%Library.TMClassDefinitionQuery\")"), g.profile == ts::VersionProfile::V42 ? 1 : 0);
    }
}

TEST_F(CommandsTest, TheClassTypeTextLayoutGivesTheFlags)
{
    defineClass("%Library.TMClassDefinitionQuery", "");
    defineClass("Shop.Stored", "%Library.Persistent", {}, {}, true);
    transcript().clear();
    shown();
    EXPECT_TRUE(ws().FindClass(S("Shop.Stored"))->Persistent);
    EXPECT_FALSE(ws().FindClass(S("Shop.Order"))->Persistent);
    EXPECT_EQ(countSent("%ExistsId(\"%Library.TMClassDefinitionQuery\")"), 1);
}

TEST_F(CommandsTest, CompileStreamsIntoMessagesAndSetsCompiled)
{
    shown();
    ws().ClassTree->SelectNode(classNode("Shop.Order"));
    TCacheClass *order = ws().FindClass(S("Shop.Order"));
    ws().MarkClassModified(classNode("Shop.Order"), true);
    order->AddMethod(S("Pay"))->Implementation = QStringList{S(" q 2")};
    messages()->addItem(S("left from before"));
    form->Command(S("miCompile"))->trigger();
    const QStringList output = lines(messages());
    ASSERT_FALSE(output.isEmpty());
    EXPECT_FALSE(output.contains(S("left from before")));
    EXPECT_TRUE(output.contains(S("Compiling class Shop.Order"))) << output.join(S("|")).toStdString();
    EXPECT_EQ(output.last(), S("Ready"));
    EXPECT_EQ(messages()->currentRow(), messages()->count() - 1);
    EXPECT_EQ(ws().CompileResult(), S("0"));
    EXPECT_TRUE(order->Compiled);
    EXPECT_FALSE(order->Modified); // saved first
    EXPECT_EQ(conn().Eval("##class(%CompiledClass).%ExistsId(\"Shop.Order\")"), "1");

    ws().MarkClassModified(classNode("Shop.Order"), true);
    order->AddMethod(S("Broken"))->Implementation = QStringList{S(" s x=(")};
    EXPECT_FALSE(ws().CompileCurrentClass());
    EXPECT_EQ(lines(messages()).last(), S("Cache' Compiler Errors!"));
    EXPECT_FALSE(order->Compiled);
}

TEST_F(CommandsTest, NewClassDialogProposesAndChecks)
{
    shown();
    TNewClassForm &dialog = ws().NewClassForm();
    dialog.FormShow();
    EXPECT_EQ(dialog.edtName->text(), S("NewClass1"));
    EXPECT_EQ(dialog.cmbType->currentText(), S("Embeddable"));
    EXPECT_EQ(dialog.edtSuper->text(), S("%Library.SerialObject"));
    EXPECT_FALSE(dialog.btnWizard->isVisibleTo(&dialog));
    dialog.cmbType->setCurrentIndex(TNewClassForm::ctForm);
    dialog.cmbTypeChange();
    EXPECT_EQ(dialog.edtSuper->text(), S("%Library.TMFormClass"));
    EXPECT_TRUE(dialog.btnWizard->isVisibleTo(&dialog));
    dialog.cmbType->setCurrentIndex(TNewClassForm::ctDataType);
    dialog.cmbTypeChange();
    EXPECT_EQ(dialog.edtSuper->text(), QString());

    dialog.edtName->setText(S("Shop.Order"));
    EXPECT_THROW(
        {
            try {
                dialog.btnOKClick();
            } catch (const EDravexUserError &e) {
                EXPECT_EQ(e.message(), S("Class with the same name is already exist!"));
                throw;
            }
        },
        EDravexUserError);
    dialog.edtName->setText(S("Shop.Fresh"));
    dialog.edtSuper->setText(S("Shop.Base, Shop.Missing"));
    try {
        dialog.btnOKClick();
        ADD_FAILURE() << "an unknown superclass was taken";
    } catch (const EDravexUserError &e) {
        EXPECT_EQ(e.message(), S("Super class \"Shop.Missing\" not found. Class will not be created."));
    }

    // NewClass1 taken: the next free number.
    ws().CreateClass(S("User.NewClass1"), QString(), false);
    dialog.FormShow();
    EXPECT_EQ(dialog.edtName->text(), S("NewClass2"));
}

TEST_F(CommandsTest, TheNewClassCommandCreatesAndSelects)
{
    defineClass("%Library.Persistent", "");
    defineClass("%Library.TMFormClass", "");
    TCacheClass &parentForm = defineClass("Shop.ParentForm", "%Library.TMFormClass");
    parentForm.SetDesignBytes(QByteArrayLiteral("object ParentForm: TDesignForm\r\n  Caption = 'Parent'\r\nend\r\n"));
    parentForm.IsForm = true;
    parentForm.Modified = true;
    parentForm.SaveClassToServer();
    shown();
    const auto create = [this](const char *name, const char *super) {
        onNextModal([name, super](QDialog *dialog) {
            auto *form = static_cast<TNewClassForm *>(dialog);
            form->edtName->setText(S(name));
            form->edtSuper->setText(S(super));
            form->btnOK->click();
        });
        form->RunHandler(S("miNewClassClick"));
    };
    create("Shop.Ledger", "%Library.Persistent");
    TCacheClass *ledger = ws().FindClass(S("Shop.Ledger"));
    ASSERT_TRUE(ledger);
    EXPECT_TRUE(ledger->Persistent);
    EXPECT_TRUE(ledger->Modified);
    EXPECT_FALSE(ledger->ExistsOnServer);
    EXPECT_EQ(ws().ClassTree->SelectedNode(), classNode("Shop.Ledger"));
    EXPECT_EQ(classNode("Shop.Ledger")->Image(), NodeImage::ModifiedClass);
    EXPECT_FALSE(ledger->TimeCreated.isEmpty());
    EXPECT_TRUE(form->FilterBar(TBrowserTab::Classes)->History().contains(S("Shop.*")));

    // A subclass of a form class starts from its parent's design and is a form itself.
    create("Shop.ChildForm", "Shop.ParentForm");
    TCacheClass *child = ws().FindClass(S("Shop.ChildForm"));
    ASSERT_TRUE(child);
    EXPECT_TRUE(child->IsForm);
    EXPECT_TRUE(child->DesignBytes().contains("Caption = 'Parent'"));
    EXPECT_TRUE(ws().Cache().FormClassNames.contains(S("Shop.ChildForm")));
    // Saved, it is a form class on the server with generated code.
    ws().SaveServerClass(S("Shop.ChildForm"));
    EXPECT_FALSE(child->Modified);
    EXPECT_EQ(conn().Eval("##class(%Dictionary.MethodDefinition).%ExistsId(\"Shop.ChildForm||DesignDefinition\")"), "1");
}

TEST_F(CommandsTest, SaveAsAsksBeforeReplacingAndCopiesEverything)
{
    TCacheClass &source = defineClass("Shop.Source", "%Library.RegisteredObject", {"Run"}, {"Code"});
    source.AddIndex(S("CodeIdx"))->Properties = S("Code");
    TForeignKey *key = source.AddForeignKey(S("ToBase"));
    key->Properties = S("Code");
    key->ReferencedClass = S("Shop.Base");
    source.AddTrigger(S("Audit"))->Event = S("INSERT");
    source.AddProjection(S("Java"));
    TCacheUDLTextDefinition *text = source.AddUDLText(S("Comment1"));
    text->Content = QStringList{S("// kept")};
    source.Modified = true;
    source.SaveClassToServer();
    defineClass("Shop.Target", "", {"Old"});
    shown();

    QString error;
    prompts->answer(mrNo);
    EXPECT_FALSE(ws().SaveClassAs(S("Shop.Source"), S("Shop.Target"), error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(prompts->records().last().text, S("Class \"Shop.Target\" already exists. Do you want to replace it?"));
    EXPECT_EQ(conn().Eval("##class(%Dictionary.MethodDefinition).%ExistsId(\"Shop.Target||Old\")"), "1");

    prompts->answer(mrYes);
    ASSERT_TRUE(ws().SaveClassAs(S("Shop.Source"), S("Shop.Target"), error)) << error.toStdString();
    TCacheClass copy;
    copy.Connection = dm->CC;
    copy.SetClassName(S("Shop.Target"));
    copy.LoadClassFromServer(false);
    EXPECT_EQ(copy.IndexOfMethod(S("Old")), -1);
    EXPECT_GE(copy.IndexOfMethod(S("Run")), 0);
    EXPECT_GE(copy.IndexOfIndex(S("CodeIdx")), 0);
    EXPECT_GE(copy.IndexOfForeignKey(S("ToBase")), 0);
    ASSERT_TRUE(copy.GetTrigger(S("Audit")));
    EXPECT_EQ(copy.GetTrigger(S("Audit"))->Event, S("INSERT"));
    EXPECT_GE(copy.IndexOfProjection(S("Java")), 0);
    ASSERT_EQ(copy.UDLTexts.Count(), 1);
    EXPECT_EQ(copy.UDLTexts.first()->Content, QStringList{S("// kept")});
    EXPECT_TRUE(classNode("Shop.Target"));

    // A copy to a new name asks nothing; a name that is no class name is refused.
    prompts->clearRecords();
    EXPECT_TRUE(ws().SaveClassAs(S("Shop.Source"), S("Shop.Fresh"), error));
    EXPECT_TRUE(prompts->records().isEmpty());
    EXPECT_FALSE(ws().SaveClassAs(S("Shop.Source"), S("Shop\")_$$X^Y(\""), error));
    EXPECT_FALSE(error.isEmpty());

    // File > Save As proposes the current class with its extension in the save dialog and stores
    // under the name chosen there, without the extension; Cancel stores nothing.
    ASSERT_TRUE(classNode("Shop.Source"));
    ws().ClassTree->SelectNode(classNode("Shop.Source"));
    ASSERT_EQ(ws().CurrentClassName(), S("Shop.Source"));
    QString proposed;
    ws().AskSaveName = [&proposed](QString &name) {
        proposed = name;
        return false;
    };
    ws().SaveClassAs();
    EXPECT_EQ(proposed, S("Shop.Source.cls"));
    EXPECT_FALSE(classNode("Shop.Picked"));
    ws().AskSaveName = [](QString &name) {
        name = S("Shop.Picked.CLS");
        return true;
    };
    ws().SaveClassAs();
    EXPECT_TRUE(classNode("Shop.Picked"));
    EXPECT_EQ(ws().CurrentClassName(), S("Shop.Picked"));
}

TEST_F(CommandsTest, DeletingARedefinedMethodShowsTheInheritedOneAgain)
{
    shown();
    ws().ClassTree->SelectNode(classNode("Shop.Order"));
    TClassTreeNode *placeholder =
        ws().ClassTree->FindClassTreeNode(NodeKind::InheritedMethods, S("Shop.Order"), nullptr, S("Inherited"));
    TClassTreeNode *methods = placeholder->parentNode();
    ws().OpenInheritedFolder(placeholder);
    ASSERT_EQ(childTexts(methods), (QStringList{S("Close"), S("Close"), S("Open"), S("Ship")}));
    TClassTreeNode *own = ws().ClassTree->FindClassTreeNode(NodeKind::Method, S("Shop.Order"), nullptr, S("Close"));
    ASSERT_FALSE(own->Data.Inherited);

    ws().ClassTree->SelectNode(own);
    prompts->answer(mrNo);
    form->Command(S("miDelete"))->trigger();
    EXPECT_EQ(prompts->records().last().text, S("Are you sure you want to delete method \"Close\"?"));
    EXPECT_EQ(childTexts(methods).size(), 4);

    ws().ClassTree->SelectNode(own);
    prompts->answer(mrYes);
    form->Command(S("miDelete"))->trigger();
    TCacheClass *order = ws().FindClass(S("Shop.Order"));
    EXPECT_EQ(order->FindLoadedMethod(S("Close")), nullptr);
    EXPECT_TRUE(order->Modified);
    EXPECT_TRUE(order->Undo().CanUndo());
    EXPECT_EQ(childTexts(methods), (QStringList{S("Close"), S("Open"), S("Ship")}));
    TClassTreeNode *shownAgain = ws().ClassTree->FindClassTreeNode(NodeKind::Method, S("Shop.Order"), nullptr, S("Close"));
    ASSERT_TRUE(shownAgain);
    EXPECT_TRUE(shownAgain->Data.Inherited);
    EXPECT_EQ(shownAgain->Image(), NodeImage::Inherited);

    // Inherited members are never deleted.
    ws().ClassTree->SelectNode(shownAgain);
    const int asked = prompts->records().size();
    form->Command(S("miDelete"))->trigger();
    EXPECT_EQ(prompts->records().size(), asked);
}

TEST_F(CommandsTest, EditsThatCannotBeAppliedKeepTheNode)
{
    shown();
    ClashingPages pages;
    ws().SetEditorPages(&pages);
    ws().ClassTree->SelectNode(classNode("Shop.Order"));
    TClassTreeNode *ship = ws().ClassTree->FindClassTreeNode(NodeKind::Method, S("Shop.Order"), nullptr, S("Ship"));
    ws().ClassTree->SelectNode(ship);
    pages.modified = true;
    prompts->clearRecords();
    ws().ClassTree->SelectNode(classNode("Shop.Base"));
    EXPECT_EQ(pages.applies, 1);
    EXPECT_EQ(ws().ClassTree->SelectedNode(), ship);
    EXPECT_TRUE(pages.modified);
    EXPECT_EQ(promptTexts(), QStringList{S("Method with the same name already exists!")});

    // With SaveChanges off the question comes first; No drops the edits and moves on.
    dm->VR->Set(S("SaveChanges"), false);
    prompts->answer(mrCancel);
    ws().ClassTree->SelectNode(classNode("Shop.Base"));
    EXPECT_EQ(ws().ClassTree->SelectedNode(), ship);
    prompts->answer(mrNo);
    ws().ClassTree->SelectNode(classNode("Shop.Base"));
    EXPECT_EQ(ws().ClassTree->SelectedNode(), classNode("Shop.Base"));
    EXPECT_FALSE(pages.modified);
    EXPECT_EQ(pages.applies, 1);
    ws().SetEditorPages(nullptr);
}

TEST_F(CommandsTest, PickersRefuseResultsOnAReadOnlyClass)
{
    shown();
    ws().ClassTree->SelectNode(classNode("Shop.Order"));
    QLineEdit edit;
    edit.setText(S("Ship"));
    const auto pickAll = [this, &edit] {
        onNextModal([](QDialog *dialog) {
            auto *picker = static_cast<TDualListDialog *>(dialog);
            EXPECT_EQ(picker->List1(), QStringList{S("Close")});
            EXPECT_EQ(picker->List2(), QStringList{S("Ship")});
            picker->IncludeAll();
            picker->accept();
        });
        ws().PickMethods(&edit);
    };
    pickAll();
    EXPECT_EQ(edit.text(), S("Ship,Close"));

    edit.setText(S("Ship"));
    lifecycle().AddLockItem(S("Shop.Order"), ObjectKind::Class, 1);
    prompts->clearRecords();
    pickAll();
    EXPECT_EQ(edit.text(), S("Ship"));
    EXPECT_EQ(promptTexts(), QStringList{S("Class \"Shop.Order\" is read-only: the list was not changed.")});
}

TEST_F(CommandsTest, RefreshWithNoDropsTheEditsAndTheLock)
{
    shown();
    ws().ClassTree->SelectNode(classNode("Shop.Order"));
    ws().MarkClassModified(classNode("Shop.Order"), true);
    ws().FindClass(S("Shop.Order"))->AddMethod(S("Unsaved"));
    auto other = otherJob();
    ASSERT_FALSE(lockClass(*other, "Shop.Order"));
    prompts->answer(mrNo);
    form->Command(S("miRefreshClass"))->trigger();
    TCacheClass *order = ws().FindClass(S("Shop.Order"));
    EXPECT_FALSE(order->Modified);
    EXPECT_EQ(order->FindLoadedMethod(S("Unsaved")), nullptr);
    EXPECT_TRUE(order->FindLoadedMethod(S("Ship")));
    EXPECT_EQ(ws().ClassTree->FindClassTreeNode(NodeKind::Method, S("Shop.Order"), nullptr, S("Unsaved")), nullptr);
    EXPECT_TRUE(lockClass(*other, "Shop.Order"));
}

TEST_F(CommandsTest, NewItemFollowsTheSelectedNode)
{
    shown();
    QStringList ran;
    for (const char *handler : {"miNewPropertyClick", "miNewMethodClick", "miNewQueryClick"})
        form->SetCommandHandler(S(handler), [&ran, handler] { ran << S(handler); });
    ws().ClassTree->SelectNode(classNode("Shop.Order"));
    const auto select = [this](int kind, const char *text) {
        ws().ClassTree->SelectNode(ws().ClassTree->FindClassTreeNode(kind, S("Shop.Order"), nullptr, S(text)));
    };
    select(NodeKind::QueriesFolder, "Queries");
    form->Command(S("tbNew"))->trigger();
    select(NodeKind::InheritedMethods, "Inherited");
    form->Command(S("tbNew"))->trigger();
    select(NodeKind::Method, "Ship");
    form->Command(S("tbNew"))->trigger();
    EXPECT_EQ(ran, (QStringList{S("miNewQueryClick"), S("miNewMethodClick"), S("miNewMethodClick")}));
}

} // namespace
} // namespace commands_test
