// Member lists, the class lists, the storage page and the member clipboard offscreen on the test
// server: default names, adding, renaming and deleting members, trigger order, new storages,
// copy, cut and paste through a clipboard of the test's own, and undo of each step.

#include "ide/classeditor/tests/workspacetestsupport.h"

#include "core/prompts.h"
#include "ide/classmodel/cdlwriter.h"
#include "ide/classdialogs/querywizardform.h"
#include "ide/classdialogs/sqltriggerform.h"
#include "ide/classpages/classpages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTableWidget>
#include <QTreeWidget>

namespace lists_test {
namespace {

using namespace workspacetest;

// A clipboard of the test: holds what was set, or refuses to be written.
class FakeClipboard : public IMemberClipboard {
public:
    // While set, SetData reports failure and Held keeps its earlier content.
    bool Broken = false;
    std::unique_ptr<QMimeData> Held;
    bool SetData(QMimeData *data) override
    {
        // Ownership is taken before the test of Broken, so the data is freed on the refused path
        // too.
        std::unique_ptr<QMimeData> owned(data);
        if (Broken)
            return false;
        Held = std::move(owned);
        return true;
    }
    // The pointer stays owned by this object. It is null until something is set, and the next
    // successful SetData ends its life.
    const QMimeData *Data() override { return Held.get(); }
};

// Gives each test a small class tree with Shop.Order, derived from Shop.Base, selected as the
// class under test. The helpers look members up by name each time, so a check after an undo or a
// paste sees the present state.
class ListsTest : public WorkspaceTest {
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        // The method names are spread on purpose: 1 and 3 are the class's own and 2 is inherited,
        // so a search that forgot inherited members would offer NewMethod2.
        defineClass("Shop.Base", "%Library.RegisteredObject", {"Open", "NewMethod2"}, {"Name"});
        defineClass("Shop.Order", "Shop.Base", {"NewMethod1", "NewMethod3", "Ship"}, {"Total", "Count"});
        // New properties are expected to get this type, so it is set up as a data type here.
        TCacheClass &string = defineClass("%Library.String", "");
        string.Datatype = true;
        string.Modified = true;
        string.SaveClassToServer();
        shown();
        // Set before a test copies or cuts, so that the tests leave the system clipboard alone and
        // can make a write fail.
        pages().SetClipboard(&clipboard);
        order = ws().ClassTree->ClassNode(S("Shop.Order"));
        ws().ClassTree->SelectNode(order);
    }
    TClassEditorPages &pages() { return services->ClassPages(); }
    TCacheClass &cls() { return *ws().FindClass(S("Shop.Order")); }
    // Searches below the class's own node and gives null when there is none, which the tests use
    // to check that a node has gone.
    TClassTreeNode *member(const char *className, int kind, const char *name)
    {
        return ws().ClassTree->FindClassTreeNode(kind, S(className), ws().ClassTree->ClassNode(S(className)), S(name));
    }
    // Reads the first column of the top-level rows in the order shown, so a test that does not
    // care about order has to sort the result.
    static QStringList rowTexts(QTreeWidget *view)
    {
        QStringList texts;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            texts << view->topLevelItem(i)->text(0);
        return texts;
    }

    FakeClipboard clipboard;
    // Node of Shop.Order as found in SetUp. A test that refreshes the classes looks it up again.
    TClassTreeNode *order = nullptr;
};

TEST_F(ListsTest, NewMembersGetTheFirstNameNoOwnOrInheritedMemberHas)
{
    // Own NewMethod1 and NewMethod3, inherited NewMethod2.
    EXPECT_EQ(pages().DefaultMemberName(NodeKind::Method, cls()), S("NewMethod4"));
    EXPECT_EQ(pages().DefaultMemberName(NodeKind::Property, cls()), S("NewProperty1"));
    // Runs the menu command rather than the method, so the selection and the name field are
    // checked along with the new property.
    form->Command(S("miNewProperty"))->trigger();
    TClassTreeNode *added = ws().ClassTree->SelectedNode();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->text(0), S("NewProperty1"));
    EXPECT_EQ(NodeProperty(added->Data)->Type, S("%Library.String"));
    EXPECT_EQ(pages().PNameEdit->text(), S("NewProperty1"));
    EXPECT_TRUE(cls().Modified);
    // The newest undo entry is the last one, hence Count() - 1.
    EXPECT_EQ(cls().Undo().Entry(cls().Undo().Count() - 1).Action, uaAdded);
    // A given name the class already has, own or inherited, is refused.
    for (const char *taken : {"Total", "Name"}) {
        // Written as try and catch because the message text is checked too, which EXPECT_THROW
        // cannot do.
        try {
            pages().AddProperty(&cls(), S(taken));
            ADD_FAILURE() << taken;
        } catch (const EDravexUserError &e) {
            EXPECT_EQ(e.message(), S("Property with the same name already exists!"));
        }
    }
    // Edit > Undo with a code editor focused undoes the typing there, not the class's list.
    ws().ClassTree->SelectNode(order);
    QWidget *code = pages().CodeEditor;
    // The editor is recognised by its class name, so the test needs no header of the editor
    // library. The insert below goes by name for the same reason.
    ASSERT_TRUE(code && code->inherits("QsciScintilla"));
    form->show();
    form->activateWindow();
    // focusWidget() reports a widget of the active window only, so the form is made active before
    // the focus is asked for.
    QApplication::setActiveWindow(form.get());
    code->setFocus();
    if (QApplication::focusWidget() == code) {
        // Typed text would not get into a read-only editor, and the undo check would then have
        // nothing to take back.
        form->CodeEditors().SetReadOnly(code, false);
        QMetaObject::invokeMethod(code, "insert", Q_ARG(QString, S("typed")));
        ASSERT_TRUE(form->CodeEditors().Text(code).contains(S("typed")));
        form->RunHandler(S("miUndoClick"));
        EXPECT_FALSE(form->CodeEditors().Text(code).contains(S("typed")));
        EXPECT_TRUE(cls().FindProperty(S("NewProperty1"))) << "the class's list is left alone";
        ws().ClassTree->setFocus();
    } else {
        ADD_FAILURE() << "the code editor could not take the focus";
    }
    // Undo takes the new member away again.
    pages().Undo();
    EXPECT_FALSE(cls().FindProperty(S("NewProperty1")));
    EXPECT_FALSE(member("Shop.Order", NodeKind::Property, "NewProperty1"));
}

TEST_F(ListsTest, FolderListsRenameInPlaceWithUndoAndDeleteOnlyOwnMembers)
{
    TClassTreeNode *folder = member("Shop.Order", NodeKind::PropertiesFolder, "Properties");
    ws().ClassTree->SelectNode(folder);
    QTreeWidget *view = pages().PropsView;
    QStringList rows = rowTexts(view);
    // Sorted because the test is about which rows are present, not about their order.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{S("Count"), S("Inherited"), S("Total")}));
    EXPECT_EQ(view->findItems(S("Inherited"), Qt::MatchExactly).value(0)->text(1),
              S("Double click to see inherited items"));
    EXPECT_EQ(view->findItems(S("Total"), Qt::MatchExactly).value(0)->text(1), S("%String"));

    // A name another property of the class has is refused and the row shows the old name.
    QTreeWidgetItem *total = view->findItems(S("Total"), Qt::MatchExactly).value(0);
    prompts->clearRecords();
    // Setting the text emits itemChanged just as a finished edit in the row does, so the check,
    // the message and the reverted name are all in place by the next line.
    total->setText(0, S("Count"));
    EXPECT_EQ(promptTexts(), QStringList{S("Item with the same name already exists!")});
    EXPECT_EQ(total->text(0), S("Total"));
    EXPECT_TRUE(cls().FindProperty(S("Total")));

    total->setText(0, S("Sum"));
    EXPECT_TRUE(cls().FindProperty(S("Sum")));
    EXPECT_FALSE(cls().FindProperty(S("Total")));
    ASSERT_TRUE(member("Shop.Order", NodeKind::Property, "Sum"));
    // Both names are looked up after the undo, so a copy left under the new name would show as
    // well as a missing old one.
    pages().Undo();
    EXPECT_TRUE(cls().FindProperty(S("Total")));
    EXPECT_FALSE(cls().FindProperty(S("Sum")));
    EXPECT_TRUE(member("Shop.Order", NodeKind::Property, "Total"));

    // The inherited sub-folder's row stays; the two members go.
    ws().ClassTree->SelectNode(folder);
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        view->topLevelItem(i)->setSelected(true);
    // The answer has to be ready before ListDelete runs, because the question comes up inside that
    // call.
    prompts->answer(mrYes);
    pages().ListDelete(view);
    EXPECT_EQ(cls().Properties.Count(), 0);
    EXPECT_EQ(rowTexts(view), QStringList{S("Inherited")});
}

TEST_F(ListsTest, TriggersIndicesAndTheirDeletionUndo)
{
    // Three triggers in the order C, A, B once the third is moved up twice.
    for (const char *name : {"A", "B", "C"}) {
        // The hook plays the user: it fills in the name and presses the dialog's button. It stays
        // set until replaced, so each pass installs one with its own name.
        pages().OnDialog = [name](QDialog *dialog) {
            auto *form = qobject_cast<TSQLTriggerForm *>(dialog);
            // Inside the lambda a failed ASSERT leaves only the lambda, not the whole test.
            ASSERT_TRUE(form);
            form->findChild<QLineEdit *>(S("edtName"))->setText(S(name));
            form->Button1Click();
        };
        pages().NewTrigger();
    }
    // A trigger of a name the class has is refused.
    pages().OnDialog = [](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(S("edtName"))->setText(S("A"));
        qobject_cast<TSQLTriggerForm *>(dialog)->Button1Click();
    };
    // Called directly, the method lets the exception out instead of showing a message. The count
    // of three below shows that the refused trigger was not added.
    EXPECT_THROW(pages().NewTrigger(), EDravexUserError);
    EXPECT_TRUE(cls().Modified);
    ASSERT_EQ(cls().Triggers.Count(), 3);
    QStringList names;
    for (const TCacheTrigger &t : cls().Triggers)
        names << t.Name;
    EXPECT_EQ(names, (QStringList{S("A"), S("B"), S("C")}));
    // MoveTrigger works on the current row, which has to stay on the moved trigger for the second
    // call. The list goes from A, B, C to A, C, B and then to C, A, B.
    pages().listTriggers->setCurrentItem(pages().listTriggers->topLevelItem(2));
    const QString third = pages().listTriggers->topLevelItem(2)->text(0);
    pages().MoveTrigger(-1);
    pages().MoveTrigger(-1);
    EXPECT_EQ(pages().listTriggers->topLevelItem(0)->text(0), third);
    // The pages are applied before the class is checked, so the orders read below are those
    // written to the class, not just the rows of the list.
    pages().ApplyNodePages(order);
    // The class keeps its triggers' places; their orders and the list follow the moves.
    EXPECT_EQ(cls().GetTrigger(S("C"))->Order, S("1"));
    EXPECT_EQ(cls().GetTrigger(S("A"))->Order, S("2"));
    EXPECT_EQ(cls().GetTrigger(S("B"))->Order, S("3"));
    EXPECT_EQ(rowTexts(pages().listTriggers), (QStringList{S("C"), S("A"), S("B")}));

    // A new index: cancelled leaves nothing; accepted is listed; deleting it can be undone.
    pages().OnDialog = [](QDialog *dialog) { dialog->reject(); };
    pages().NewIndex();
    EXPECT_EQ(cls().Indices.Count(), 0);
    pages().OnDialog = [](QDialog *dialog) { QMetaObject::invokeMethod(dialog, "accept"); };
    pages().NewIndex();
    ASSERT_EQ(cls().Indices.Count(), 1);
    EXPECT_EQ(cls().Indices.first()->Name, S("NewIndex1"));
    // DeleteIndex takes its index from the current row, so one is selected first.
    pages().IndicesList->setCurrentItem(pages().IndicesList->topLevelItem(0));
    pages().DeleteIndex();
    EXPECT_EQ(cls().Indices.Count(), 0);
    pages().Undo();
    ASSERT_EQ(cls().Indices.Count(), 1);
    EXPECT_EQ(cls().Indices.first()->Name, S("NewIndex1"));
    EXPECT_EQ(rowTexts(pages().IndicesList), QStringList{S("NewIndex1")});
}

TEST_F(ListsTest, NewStoragesAndTheGridChecks)
{
    pages().NewStorage();
    ASSERT_EQ(cls().Storages.Count(), 1);
    const TStorageDefinition *first = cls().Storages.GetItem(0);
    EXPECT_EQ(first->Name, S("Default"));
    EXPECT_EQ(first->Type, S("%Library.CacheStorage"));
    EXPECT_EQ(first->DataLocation, S("^Shop.OrderD"));
    EXPECT_EQ(first->IdLocation, S("^Shop.OrderD"));
    EXPECT_EQ(first->IndexLocation, S("^Shop.OrderI"));
    EXPECT_EQ(first->StreamLocation, S("^Shop.OrderS"));
    // The names are lowered in the class itself, past the grid's checks. A search that minded case
    // would then offer NewStorage1 for the third storage instead of NewStorage2.
    cls().Storages.GetItem(0)->Name = S("default");
    pages().NewStorage();
    cls().Storages.GetItem(1)->Name = S("newstorage1");
    pages().NewStorage();
    EXPECT_EQ(cls().Storages.GetItem(2)->Name, S("NewStorage2"));
    // Each NewStorage rebuilds the grid from the class, so it has a row per storage and also shows
    // the lowered names.
    ASSERT_EQ(pages().grdStorages->rowCount(), 3);

    prompts->clearRecords();
    // Clashes with "default" in row 0 although the case differs. The grid's handler catches the
    // exception, so it shows up as a prompt and not as a throw.
    pages().grdStorages->item(2, 0)->setText(S("DEFAULT"));
    EXPECT_EQ(promptTexts(), QStringList{S("Storage with the same name already exists!")});
    EXPECT_EQ(cls().Storages.GetItem(2)->Name, S("NewStorage2"));

    // A type that is no storage class of a persistent class is reported, not dropped silently.
    pages().rgClassType->setCurrentText(S("persistent"));
    prompts->clearRecords();
    pages().grdStorages->item(2, 1)->setText(S("%Library.String"));
    // ASSERT stops the test here, as first() on an empty list below would be invalid.
    ASSERT_EQ(promptTexts().size(), 1);
    EXPECT_TRUE(promptTexts().first().contains(S("not a storage type")));
    EXPECT_EQ(cls().Storages.GetItem(2)->Type, S("%Library.CacheStorage"));
    EXPECT_EQ(pages().grdStorages->item(2, 1)->text(), S("%Library.CacheStorage"));
}

TEST_F(ListsTest, MembersTravelThroughTheClipboardAndCutAndPasteCanBeUndone)
{
    defineClass("Shop.Other", "Shop.Base");
    ws().RefreshAllClasses();
    // Shop.Order comes last, so it is again the selected class when the copying starts.
    for (const char *name : {"Shop.Base", "Shop.Other", "Shop.Order"})
        ws().ClassTree->SelectNode(ws().ClassTree->ClassNode(S(name)));
    order = ws().ClassTree->ClassNode(S("Shop.Order"));
    TClassTreeNode *total = member("Shop.Order", NodeKind::Property, "Total");
    ASSERT_TRUE(total);
    // A value set by hand shows that the paste carries the property's definition and not only its
    // name.
    NodeProperty(total->Data)->InitialExpression = S("0");
    pages().CopyMember(total);
    ASSERT_TRUE(clipboard.Held);
    EXPECT_TRUE(clipboard.Held->hasFormat(MemberClipboardFormat()));
    // The same text is offered under the member format and as plain text, so it can also be pasted
    // into an ordinary editor.
    EXPECT_EQ(QString::fromUtf8(clipboard.Held->data(MemberClipboardFormat())), clipboard.Held->text());
    EXPECT_TRUE(clipboard.Held->text().contains(S("Total")));

    TClassTreeNode *other = ws().ClassTree->ClassNode(S("Shop.Other"));
    ws().ClassTree->SelectNode(other);
    TCacheClass &target = *other->Class();
    pages().PasteMembers(other);
    ASSERT_TRUE(target.FindProperty(S("Total")));
    EXPECT_EQ(target.FindProperty(S("Total"))->InitialExpression, S("0"));
    EXPECT_TRUE(member("Shop.Other", NodeKind::Property, "Total"));
    // Pasting again replaces in place.
    pages().PasteMembers(other);
    EXPECT_EQ(target.Properties.Count(), 1);

    // A method the target inherits becomes an own override.
    pages().CopyMember(member("Shop.Base", NodeKind::Method, "Open"));
    pages().PasteMembers(other);
    EXPECT_TRUE(target.FindLoadedMethod(S("Open")));

    // Undo: the override goes, then the pasted property.
    pages().Undo();
    EXPECT_FALSE(target.FindLoadedMethod(S("Open")));
    // Two steps are needed for the property: the second paste replaced it and is undone on its
    // own, and only the next undo removes what the first paste added.
    pages().Undo();
    pages().Undo();
    EXPECT_FALSE(target.FindProperty(S("Total")));

    // Cut with a clipboard that cannot be written keeps the member.
    clipboard.Broken = true;
    ws().ClassTree->SelectNode(order);
    TClassTreeNode *ship = member("Shop.Order", NodeKind::Method, "Ship");
    prompts->clearRecords();
    // ClipboardCommand acts on the selected node, so the method is selected and not merely looked
    // up.
    ws().ClassTree->SelectNode(ship);
    pages().ClipboardCommand(caCut);
    EXPECT_EQ(promptTexts(), QStringList{S("The clipboard could not be written; nothing was cut.")});
    EXPECT_TRUE(cls().FindLoadedMethod(S("Ship")));
    // A working clipboard: cut deletes, undo brings it back.
    clipboard.Broken = false;
    // Ship is still selected after the refused cut, so the same command now succeeds without
    // selecting it again.
    pages().ClipboardCommand(caCut);
    EXPECT_FALSE(cls().FindLoadedMethod(S("Ship")));
    EXPECT_TRUE(clipboard.Held->text().contains(S("Ship")));
    pages().Undo();
    EXPECT_TRUE(cls().FindLoadedMethod(S("Ship")));
    EXPECT_TRUE(member("Shop.Order", NodeKind::Method, "Ship"));
}

TEST_F(ListsTest, ForeignKeysAndProjectionsComeAndGoWithTheirDialogs)
{
    // Both dialogs are cancelled first. Modified staying false shows that nothing was added for
    // the dialog and then taken out again.
    pages().OnDialog = [](QDialog *dialog) { dialog->reject(); };
    pages().NewForeignKey();
    pages().NewProjection();
    EXPECT_EQ(cls().ForeignKeys.Count(), 0);
    EXPECT_EQ(cls().Projections.Count(), 0);
    EXPECT_FALSE(cls().Modified);

    // Accepting at once keeps the dialog's defaults, and these are what the name and type checks
    // below expect.
    pages().OnDialog = [](QDialog *dialog) { dialog->accept(); };
    pages().NewProjection();
    ASSERT_EQ(cls().Projections.Count(), 1);
    EXPECT_EQ(rowTexts(pages().lvProjections), QStringList{S("NewProjection1")});
    EXPECT_EQ(pages().lvProjections->topLevelItem(0)->text(1), S("%Projection.Java"));
    EXPECT_TRUE(cls().Modified);
    pages().lvProjections->setCurrentItem(pages().lvProjections->topLevelItem(0));
    pages().DeleteProjection();
    EXPECT_EQ(cls().Projections.Count(), 0);
    pages().Undo();
    EXPECT_EQ(cls().Projections.Count(), 1);
}

TEST_F(ListsTest, TheQueryWizardAddsTheQueryItComposes)
{
    // Drives the wizard as a user would: name the query, go on, pick Total in the tree and add it.
    // The three remaining Next clicks carry it through to the end, with no separate accept.
    pages().OnDialog = [](QDialog *dialog) {
        auto *wizard = qobject_cast<TQueryWizardForm *>(dialog);
        ASSERT_TRUE(wizard);
        wizard->FormShow();
        wizard->findChild<QLineEdit *>(S("QNameEdit"))->setText(S("ByTotal"));
        wizard->NextBtnClick();
        wizard->tree()->setCurrentItem(wizard->findNode({S("Total")}));
        wizard->AddProperty();
        wizard->NextBtnClick();
        wizard->NextBtnClick();
        wizard->NextBtnClick();
    };
    pages().QueryWizard();
    TCacheQuery *query = cls().FindQuery(S("ByTotal"));
    ASSERT_TRUE(query);
    EXPECT_TRUE(query->SqlQuery.startsWith(S("SELECT Total")));
    EXPECT_TRUE(cls().Modified);
    TClassTreeNode *node = ws().ClassTree->SelectedNode();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->text(0), S("ByTotal"));
    EXPECT_EQ(pages().QNameEdit->text(), S("ByTotal"));
    // The editor must show the very text stored in the query, so the new member is loaded on its
    // page and not just selected in the tree.
    EXPECT_EQ(form->CodeEditors().Text(pages().QueryEditor), query->SqlQuery);
}

TEST_F(ListsTest, TheClassMenuCreatesIndicesOnTheirSheet)
{
    // Starting from a method shows that the command itself moves the selection to the class node
    // and opens the index sheet.
    ws().ClassTree->SelectNode(member("Shop.Order", NodeKind::Method, "Ship"));
    pages().OnDialog = [](QDialog *dialog) { dialog->accept(); };
    form->Command(S("mmiNewIndex"))->trigger();
    EXPECT_EQ(ws().ClassTree->SelectedNode(), order);
    EXPECT_EQ(form->CurrentEditorSheet(), S("tsClassIndex"));
    ASSERT_EQ(cls().Indices.Count(), 1);
    EXPECT_EQ(rowTexts(pages().IndicesList), QStringList{S("NewIndex1")});
}

class OlderServerListsTest : public ListsTest {
protected:
    // Set in the constructor, which the test framework runs before SetUp, so the profile is
    // already in place when the fixture starts.
    OlderServerListsTest() { profile = ts::VersionProfile::V41; }
};

// The older profile is below both limits in NewStorage: under API 42 the locations start with ^oo,
// and under API 50 there is no stream location.
TEST_F(OlderServerListsTest, NewStoragesUseTheOlderGlobalNames)
{
    pages().NewStorage();
    ASSERT_EQ(cls().Storages.Count(), 1);
    const TStorageDefinition *storage = cls().Storages.GetItem(0);
    EXPECT_EQ(storage->Name, S("Default"));
    EXPECT_EQ(storage->DataLocation, S("^ooShop.OrderD"));
    EXPECT_EQ(storage->IdLocation, S("^ooShop.OrderD"));
    EXPECT_EQ(storage->IndexLocation, S("^ooShop.OrderI"));
    EXPECT_TRUE(storage->StreamLocation.isEmpty());
    // The first storage becomes the current one although nothing was selected before it was added.
    EXPECT_EQ(pages().cmbStorage->currentText(), S("Default"));
}

} // namespace
} // namespace lists_test
