// The class pages offscreen in the main window on the test server: the apply cycle leaves an
// unchanged class exactly as it was in every server dialect and writes exactly the field changed,
// an edited inherited member becomes an override, keyword lists only grow, name clashes keep the
// pages modified, and what a read-only class, a picker, a vanished type parameter and an unknown
// code mode do to the pages.

#include "ide/classeditor/tests/workspacetestsupport.h"

#include "core/prompts.h"
#include "ide/classeditor/duallistdialog.h"
#include "ide/classmodel/cdlwriter.h"
#include "ide/classpages/classpages.h"
#include "ide/shell/outputpane.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace pages_test {
namespace {

using namespace workspacetest;

// Tests compare classes through this text, so a difference in anything the writer emits shows up,
// including members that no page was opened for.
QString cdlOf(TCacheClass &cls)
{
    QStringList lines;
    WriteCDL(cls, lines);
    return CDLText(lines);
}

class PagesFixture : public WorkspaceTest {
protected:
    TClassEditorPages &pages() { return services->ClassPages(); }
    // The V3 profile gets a class name without a package. Tests that run under several profiles
    // must take the name from here instead of spelling it out.
    QString className() const { return profile == ts::VersionProfile::V3 ? S("Person") : S("Sample.Person"); }

    // A class with one member of every kind the pages edit, and an index and a trigger that the
    // class page must leave alone.
    void definePerson()
    {
        // Held in a local because defineClass() is given a raw pointer into it, which a temporary
        // byte array would not keep valid for later use.
        const QByteArray name = className().toLatin1();
        TCacheClass &cls = defineClass(name.constData(), "%Persistent");
        cls.Description = S("A person");
        TCacheProperty *p = cls.AddProperty(S("Name"));
        p->SetType(S("%String"));
        p->Parameters = QStringList{S("MAXLEN=50")};
        p->Required = true;
        cls.AddProperty(S("Age"))->SetType(S("%Integer"));
        TCacheMethod *m = cls.AddMethod(S("Greet"));
        m->FormalSpec = S("pWho:%String");
        m->SetReturnType(S("%String"));
        m->ClassMethod = true;
        m->Implementation = QStringList{S(" q \"Hello \"_pWho")};
        cls.AddParameter(S("VERSION"))->Default = S("1");
        TCacheQuery *q = cls.AddQuery(S("ByName"));
        q->Type = S("%SQLQuery");
        q->SqlQuery = S("SELECT Name FROM Person");
        q->Parameters = QStringList{S("ROWSPEC=Name:%String")};
        cls.AddIndex(S("NameIdx"))->Properties = S("Name");
        TCacheTrigger *t = cls.AddTrigger(S("Audit"));
        t->Event = S("INSERT");
        t->Time = S("AFTER");
        t->Code = S(" q");
        // The members were put straight into the object after defineClass(), so the flag is set by
        // hand before the class is saved again.
        cls.Modified = true;
        cls.SaveClassToServer();
    }
    // Loads a separate object over the connection instead of taking the workspace's one, so it
    // shows what really reached the server. Edits that are applied but not yet saved do not appear
    // in it. The caller owns the result.
    std::unique_ptr<TCacheClass> fromServer(const QString &name)
    {
        auto cls = std::make_unique<TCacheClass>();
        cls->Connection = dm->CC;
        cls->SetClassName(name);
        cls->LoadClassFromServer(false);
        return cls;
    }
    TClassTreeNode *openClass(const QString &name)
    {
        TClassTreeNode *node = ws().ClassTree->ClassNode(name);
        // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, so it only
        // compiles in functions that return void.
        EXPECT_TRUE(node);
        ws().ClassTree->SelectNode(node);
        return node;
    }
    // Finds folders as well as members, depending on the kind. The result can be null, so callers
    // check it before they use the node; edit() does that itself.
    TClassTreeNode *member(const QString &cls, int kind, const char *name)
    {
        return ws().ClassTree->FindClassTreeNode(kind, cls, ws().ClassTree->ClassNode(cls), S(name));
    }
    // Selects the node (which fills the pages), lets the step edit them, applies.
    void edit(TClassTreeNode *node, const std::function<void()> &step = {})
    {
        // A fatal failure leaves only this helper, not the test that called it, so the steps after
        // a failed edit still run.
        ASSERT_TRUE(node);
        ws().ClassTree->SelectNode(node);
        if (step)
            step();
        pages().ApplyNodePages(node);
        // An apply that goes through must clear the modified mark, also when the step changed
        // nothing.
        EXPECT_FALSE(pages().PagesModified());
    }
    // Text put into a code editor is reported to the pages by an explicit ValueChanged(). The line
    // edits need no such call in these tests: setting their text already marks the pages modified.
    void setCode(QWidget *editor, const QString &text) { form->CodeEditors().SetText(editor, text); pages().ValueChanged(); }
};

class PagesRoundTrip : public PagesFixture, public ::testing::WithParamInterface<ts::VersionProfile> {
protected:
    // The profile is chosen in the constructor because gtest runs SetUp() after it, so the fixture
    // is set up with the right dialect from the start.
    PagesRoundTrip() { profile = GetParam(); }
};

// Works in two halves. First every page is filled and applied untouched, which must leave the CDL
// identical. Then one field per page is edited while the same field is set by hand on a copy
// loaded from the server, and after saving both must give the same text.
TEST_P(PagesRoundTrip, UnchangedPagesKeepTheClassAndOneEditChangesOneField)
{
    definePerson();
    shown();
    const QString name = className();
    TClassTreeNode *classNode = openClass(name);
    TCacheClass &cls = *classNode->Class();
    const QString before = cdlOf(cls);
    ASSERT_TRUE(before.contains(S("Greet")));

    // Each node fills its page and has it written straight back. A page that normalised a value,
    // dropped a keyword or filled in a default would show up in the comparison after the loop, and
    // so would damage to the index or the trigger, which have no turn here.
    for (TClassTreeNode *node : {classNode, member(name, NodeKind::Property, "Name"),
                                 member(name, NodeKind::Method, "Greet"), member(name, NodeKind::Parameter, "VERSION"),
                                 member(name, NodeKind::Query, "ByName")})
        edit(node);
    EXPECT_EQ(cdlOf(cls), before);

    // One field per page; the expected class is the server's copy with the same fields set.
    std::unique_ptr<TCacheClass> expected = fromServer(name);
    edit(ws().ClassTree->ClassNode(name), [&] { pages().CDescriptionMemo->setPlainText(S("Somebody")); });
    expected->Description = S("Somebody");
    edit(member(name, NodeKind::Property, "Name"), [&] { pages().InitValueEdit->setText(S("\"Nobody\"")); });
    expected->FindProperty(S("Name"))->InitialExpression = S("\"Nobody\"");
    edit(member(name, NodeKind::Method, "Greet"), [&] { pages().ParamsEdit->setText(S("pWho:%String,pTimes:%Integer")); });
    expected->FindLoadedMethod(S("Greet"))->FormalSpec = S("pWho:%String,pTimes:%Integer");
    edit(member(name, NodeKind::Parameter, "VERSION"), [&] { pages().ValueEdit->setText(S("2")); });
    expected->FindParameter(S("VERSION"))->Default = S("2");
    edit(member(name, NodeKind::Query, "ByName"), [&] { setCode(pages().QueryEditor, S("SELECT Age FROM Person")); });
    expected->FindQuery(S("ByName"))->SqlQuery = S("SELECT Age FROM Person");

    ws().SaveCurrentClass();
    EXPECT_FALSE(ws().FindClass(name)->Modified);
    // The left side is loaded afresh after the save, so the comparison covers the trip to the
    // server as well as the apply. The expected copy is never saved; it lives only in this test.
    EXPECT_EQ(cdlOf(*fromServer(name)), cdlOf(*expected));
}

// The whole test runs once per profile with a fixture of its own, and the V3 run uses the class
// name without a package.
INSTANTIATE_TEST_SUITE_P(Profiles, PagesRoundTrip,
                         ::testing::Values(ts::VersionProfile::V3, ts::VersionProfile::V41, ts::VersionProfile::V42,
                                           ts::VersionProfile::V50));

class PagesTest : public PagesFixture {
protected:
    // The base fixture must be set up first, since defineClass() works on what it prepares. The
    // classes are chosen for the tests below: %Library.String is a system datatype with two
    // parameters, and Shop.Order has its own Total, NewMethod1 and NewMethod3 while it inherits
    // Name, Open and NewMethod2 from Shop.Base.
    void SetUp() override
    {
        PagesFixture::SetUp();
        TCacheClass &string = defineClass("%Library.String", "");
        string.Datatype = true;
        string.System = true;
        string.AddParameter(S("MAXLEN"))->Default = S("50");
        string.AddParameter(S("MINLEN"));
        string.Modified = true;
        string.SaveClassToServer();
        defineClass("Shop.Base", "%Library.RegisteredObject", {"Open", "NewMethod2"}, {"Name"});
        defineClass("Shop.Order", "Shop.Base", {"NewMethod1", "NewMethod3"}, {"Total"});
    }
};

TEST_F(PagesTest, AnEditedInheritedPropertyBecomesAnOverride)
{
    shown();
    TCacheClass &base = *ws().FindClass(S("Shop.Base"));
    // Shop.Base is opened before its text is taken, so that loading it later cannot be mistaken
    // for a change made by the edit.
    openClass(S("Shop.Base"));
    const QString baseBefore = cdlOf(base);
    TClassTreeNode *order = openClass(S("Shop.Order"));
    TClassTreeNode *folder = member(S("Shop.Order"), NodeKind::PropertiesFolder, "Properties");
    ASSERT_TRUE(folder);
    // Inherited members are not in the folder at first; a placeholder child stands for them until
    // it is opened. The loop stops right after opening it, because that can change the very list
    // of children being walked. The next loop counts the children anew.
    for (int i = 0; i < folder->childCount(); ++i) {
        if (NodeKind::isPlaceholder(folder->childNode(i)->Kind())) {
            ws().OpenInheritedFolder(folder->childNode(i));
            break;
        }
    }
    TClassTreeNode *inherited = nullptr;
    for (int i = 0; i < folder->childCount(); ++i) {
        if (folder->childNode(i)->Data.Inherited && folder->childNode(i)->text(0) == S("Name"))
            inherited = folder->childNode(i);
    }
    ASSERT_TRUE(inherited);
    // The page shows a property that belongs to Shop.Base, but the apply must write to Shop.Order:
    // it creates a property there and leaves the superclass as it was.
    edit(inherited, [&] { pages().InitValueEdit->setText(S("\"n/a\"")); });

    TCacheClass &cls = *order->Class();
    ASSERT_TRUE(cls.FindProperty(S("Name")));
    EXPECT_EQ(cls.FindProperty(S("Name"))->InitialExpression, S("\"n/a\""));
    // The override takes over the inherited type too, not just the one field that was edited.
    EXPECT_EQ(cls.FindProperty(S("Name"))->Type, base.FindProperty(S("Name"))->Type);
    EXPECT_EQ(cdlOf(base), baseBefore);
    // The same tree node now stands for the class's own member, so its inherited flag and its
    // image have to change with it.
    EXPECT_FALSE(inherited->Data.Inherited);
    EXPECT_EQ(inherited->Image(), NodeImage::Member);
    EXPECT_TRUE(cls.Modified);
    // A second apply edits the override in place; undo takes the override away again.
    edit(inherited, [&] { pages().InitValueEdit->setText(S("\"?\"")); });
    // Two properties are Total and the overriding Name. A second override instead of an edit in
    // place would make it three.
    EXPECT_EQ(cls.Properties.Count(), 2);
    EXPECT_EQ(cls.FindProperty(S("Name"))->InitialExpression, S("\"?\""));
    // Each apply is one undo step. The first undo takes back the edit to "?", the second takes
    // back the creation of the override, after which the class has no Name of its own.
    pages().Undo();
    pages().Undo();
    EXPECT_FALSE(cls.FindProperty(S("Name")));
    EXPECT_EQ(cdlOf(base), baseBefore);
}

// Each clash is tried twice, once by a direct apply, which throws, and once through the menu
// command, which turns the exception into a message.
TEST_F(PagesTest, NameClashesAreRaisedBeforeAnythingChangesAndThePagesStayModified)
{
    shown();
    openClass(S("Shop.Order"));
    TCacheClass &cls = *ws().FindClass(S("Shop.Order"));
    struct Case {
        int kind;
        const char *member;
        const char *clash; // own or inherited
        const char *message;
    };
    // Name and Open clash with members inherited from Shop.Base, NewMethod3 with one of the
    // class's own. A check that looked only at the class's own members would let the first and the
    // third case through.
    for (const Case &c : {Case{NodeKind::Property, "Total", "Name", "Property with the same name already exists!"},
                          Case{NodeKind::Method, "NewMethod1", "NewMethod3", "Method with the same name already exists!"},
                          Case{NodeKind::Method, "NewMethod1", "Open", "Method with the same name already exists!"}}) {
        TClassTreeNode *node = member(S("Shop.Order"), c.kind, c.member);
        ASSERT_TRUE(node);
        ws().ClassTree->SelectNode(node);
        // The undo count and the text are both recorded, because the name must be checked before
        // the first change: a change that was made and then rolled back could still leave an undo
        // step behind.
        const int undo = cls.Undo().Count();
        const QString before = cdlOf(cls);
        (c.kind == NodeKind::Property ? pages().PNameEdit : pages().MNameEdit)->setText(S(c.clash));
        EXPECT_TRUE(pages().PagesModified());
        try {
            pages().ApplyNodePages(node);
            // Reached only when the apply did not throw.
            ADD_FAILURE() << c.clash;
        } catch (const EDravexUserError &e) {
            EXPECT_EQ(e.message(), S(c.message));
        }
        EXPECT_TRUE(pages().PagesModified());
        EXPECT_EQ(cls.Undo().Count(), undo);
        EXPECT_EQ(cdlOf(cls), before);
        // Through the Apply command the message is shown and the edits stay.
        prompts->clearRecords();
        form->Command(S("miApplyChanges"))->trigger();
        EXPECT_EQ(promptTexts(), QStringList{S(c.message)});
        EXPECT_TRUE(pages().PagesModified());
        // Fills the page from the node again, which drops the refused name. Without this the next
        // case would start with a pending edit; the last two cases even use the same method.
        pages().ShowNodeInPages(node);
    }
}

// The pages hold two kinds of list. Those for characteristics and checks keep entries they have
// gained, so ReadOnly stays after the switch to an older server, while the code mode list is
// rebuilt and shrinks from five entries to four.
TEST_F(PagesTest, KeywordListsKeepNewerItemsAfterReconnectingToAnOlderServer)
{
    shown();
    const auto items = [](QListWidget *list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    };
    EXPECT_TRUE(items(pages().ChracteristicsLB).contains(S("ReadOnly")));
    EXPECT_TRUE(items(pages().ChracteristicsLB).contains(S("Not Inheritable")));
    EXPECT_EQ(pages().CodeModeCB->count(), 5);
    EXPECT_FALSE(pages().Panel25->isHidden());

    // The order matters: the server changes its profile, the data module reads the version again,
    // and only then are the pages told to adapt. ServerChanged() before the second step would
    // still work with the old version.
    server->system().setProfile(ts::VersionProfile::V41);
    dm->CacheServerVersion();
    ws().ServerChanged();
    EXPECT_EQ(ws().ServerApiVersion(), 41);
    EXPECT_TRUE(items(pages().ChracteristicsLB).contains(S("ReadOnly")));
    EXPECT_TRUE(items(pages().ChracteristicsLB).contains(S("Not Inheritable")));
    EXPECT_TRUE(items(pages().ChecksLB).contains(S("Server Only")));
    // Lists rebuilt each time follow the server.
    EXPECT_EQ(pages().CodeModeCB->count(), 4);
    EXPECT_EQ(pages().rgClassType->count(), 4);
    EXPECT_TRUE(pages().Panel25->isHidden());
    EXPECT_TRUE(pages().Panel26->isHidden());
    EXPECT_TRUE(pages().edtQuerySQLName->isHidden());
}

TEST_F(PagesTest, TheClassNameRule)
{
    // The cases pin down the rule. A percent sign may begin the last part but not end it, a digit
    // may begin a package but not the class part, and an underscore or a trailing dot is refused.
    // The two long names lie on either side of the length limit: 2 + 127 = 129 characters pass, 2
    // + 128 = 130 do not.
    const struct {
        QString name;
        bool valid;
    } cases[] = {
        {S("User.2Person"), false},          {S("Sample.Person%"), false}, {S("My.Pkg.%Item"), true},
        {S("A.") + QString(127, 'x'), true}, {S("A.") + QString(128, 'x'), false},
        {S("Sample.Person."), false},        {S("P"), true},               {S("%"), true},
        {S("9"), false},                     {S("Sample.Per_son"), false}, {S("1Pkg.Person"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidClassName(c.name), c.valid) << c.name.toStdString();
}

TEST_F(PagesTest, RenamingTheClassOnItsPage)
{
    shown();
    TClassTreeNode *node = openClass(S("Shop.Order"));
    TCacheClass *cls = node->Class();
    const QString before = cdlOf(*cls);
    // One name breaks the naming rule and the other belongs to an existing class. Both must be
    // refused before the class or its text changes.
    for (const auto &[name, message] :
         {std::pair{S("Shop.2Order"), S("\"Shop.2Order\" is not valid Cache' class name")},
          std::pair{S("Shop.Base"), S("Class with the same name is already exist!")}}) {
        pages().CNameEdit->setText(name);
        try {
            pages().ApplyNodePages(node);
            ADD_FAILURE() << name.toStdString();
        } catch (const EDravexUserError &e) {
            EXPECT_EQ(e.message(), message);
        }
        EXPECT_EQ(cls->ClassName(), S("Shop.Order"));
        EXPECT_EQ(cdlOf(*cls), before);
    }
    // A bare name is the server's spelling of it.
    pages().CNameEdit->setText(S("Invoice"));
    // Without a package the name is completed with User, so Invoice becomes User.Invoice.
    pages().ApplyNodePages(node);
    EXPECT_EQ(cls->ClassName(), S("User.Invoice"));
    // A rename keeps the class object and its tree node and only files them under the new name, so
    // pointers held from before the rename stay usable. The comparison with cls and node checks
    // exactly that.
    EXPECT_EQ(ws().FindClass(S("User.Invoice")), cls);
    EXPECT_EQ(ws().ClassTree->ClassNode(S("User.Invoice")), node);
    EXPECT_EQ(node->text(0), S("User.Invoice"));
    EXPECT_EQ(ws().CurrentClassName(), S("User.Invoice"));
}

// SetUp() marked %Library.String as a system class. The page still accepts typing, and the refusal
// comes at apply time: one message, the class unchanged and the edit still pending on the page.
TEST_F(PagesTest, SystemAndReadOnlyClassesRefuseEditsWithAMessage)
{
    shown();
    TClassTreeNode *node = openClass(S("%Library.String"));
    TCacheClass *cls = node->Class();
    const QString before = cdlOf(*cls);
    pages().CDescriptionMemo->setPlainText(S("changed"));
    // Cleared so that the comparison below sees only the prompts raised by the apply.
    prompts->clearRecords();
    form->Command(S("miApplyChanges"))->trigger();
    EXPECT_EQ(promptTexts(),
              QStringList{S("Class \"%Library.String\" is a system class; changes to it are not applied.")});
    EXPECT_TRUE(pages().PagesModified());
    EXPECT_EQ(cdlOf(*cls), before);
}

TEST_F(PagesTest, APickedValueMarksThePagesModified)
{
    shown();
    openClass(S("Shop.Order"));
    EXPECT_FALSE(pages().PagesModified());
    pages().edImport->setText(S("Sample, Other"));
    // Setting the text has already marked the pages modified. The mark is taken back so that the
    // later check can only be met by the picker.
    pages().SetPagesModified(false);
    TClassTreeNode *node = ws().ClassTree->SelectedNode();
    QStringList chosen, available;
    // Plays the user's part: the callback gets the dialog, reads both lists as they were first
    // filled, makes a choice and accepts. An ASSERT in it leaves only the callback, not the test.
    pages().OnDialog = [&](QDialog *dialog) {
        auto *dual = qobject_cast<TDualListDialog *>(dialog);
        ASSERT_TRUE(dual);
        chosen = dual->List2();
        available = dual->List1();
        dual->SetList2({S("Shop")});
        dual->accept();
    };
    pages().PickImport();
    // The text "Sample, Other" is split at the comma and the blank is dropped, giving two names on
    // the chosen side. Names already chosen are missing from the available side.
    EXPECT_EQ(chosen, (QStringList{S("Sample"), S("Other")}));
    EXPECT_TRUE(available.contains(S("Shop")));
    EXPECT_FALSE(available.contains(S("Sample")));
    // The accepted list replaces the old text and is not added to it, so Sample and Other are
    // gone.
    EXPECT_EQ(pages().edImport->text(), S("Shop"));
    EXPECT_TRUE(pages().PagesModified());
    pages().ApplyNodePages(node);
    EXPECT_EQ(node->Class()->Import, S("Shop"));
}

// The grid joins three sources: the parameters of the property's type, a standard table, and
// whatever the property itself stores. The test follows one parameter of each kind through
// display, edit and write-back.
TEST_F(PagesTest, PropertyParametersMergeTheTypeAndTheStandardTable)
{
    TCacheClass &cls = defineClass("Shop.Item", "%Library.RegisteredObject");
    TCacheProperty *p = cls.AddProperty(S("Code"));
    p->SetType(S("%String"));
    // MAXLEN is the type's; GONE was the type's once.
    p->Parameters = QStringList{S("MAXLEN=50"), S("GONE=1")};
    cls.Modified = true;
    cls.SaveClassToServer();
    shown();
    openClass(S("Shop.Item"));
    TClassTreeNode *node = member(S("Shop.Item"), NodeKind::Property, "Code");
    ws().ClassTree->SelectNode(node);
    QStringList names;
    for (int i = 0; i < pages().ParamsView->topLevelItemCount(); ++i)
        names << pages().ParamsView->topLevelItem(i)->text(0);
    // MAXLEN and MINLEN come from the type, 13 from the standard table and GONE from the property
    // alone, 16 rows in all. MAXLEN is both the type's and stored on the property but gets a
    // single row.
    EXPECT_EQ(names.size(), 2 + 13 + 1);
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    // The type was set as %String, and the page shows it under its full name.
    EXPECT_EQ(pages().TypeCB->currentText(), S("%Library.String"));
    const auto row = [&](const char *name) {
        // value(0) gives a null pointer for an empty result, so a missing row fails the ASSERT
        // below instead of reading past the end of a list.
        return pages().ParamsView->findItems(S(name), Qt::MatchExactly).value(0);
    };
    ASSERT_TRUE(row("MAXLEN") && row("GONE") && row("XSDTYPE"));
    EXPECT_EQ(row("MAXLEN")->text(1), S("50"));
    EXPECT_EQ(row("XSDTYPE")->text(1), S("string"));
    QStringList messages;
    for (int i = 0; i < form->BottomDockPanel->MessagesLB->count(); ++i)
        messages << form->BottomDockPanel->MessagesLB->item(i)->text();
    // A stored parameter the type does not know is reported in the messages pane, yet it keeps its
    // row and its value.
    EXPECT_TRUE(messages.join(S("\n")).contains(S("parameter GONE is not a parameter of type %Library.String")));

    // Overriding XMLIO through the dialog; the vanished GONE survives the write-back.
    pages().ParamsView->setCurrentItem(row("XMLIO"));
    pages().OnDialog = [](QDialog *dialog) {
        auto *box = dialog->findChild<QCheckBox *>(S("OverrideCB"));
        ASSERT_TRUE(box);
        box->setChecked(true);
        auto *choice = dialog->findChild<QComboBox *>(S("ValueEditEnum"));
        ASSERT_TRUE(choice);
        for (const char *value : {"INOUT", "IN", "OUT"})
            EXPECT_GE(choice->findText(S(value)), 0) << value;
        choice->setCurrentText(S("IN"));
        dialog->accept();
    };
    pages().EditPropertyParameter();
    pages().ApplyNodePages(node);
    // Only three of the 16 rows are written, in sorted order: the two stored before and the new
    // override. The other 13 merely show defaults. MAXLEN=50 stays although it equals the type's
    // default, because the property states it explicitly.
    EXPECT_EQ(NodeProperty(node->Data)->Parameters, (QStringList{S("GONE=1"), S("MAXLEN=50"), S("XMLIO=IN")}));
}

TEST_F(PagesTest, AnUnknownCodeModeIsShownAndKept)
{
    TCacheClass &cls = defineClass("Shop.Gen", "%Library.RegisteredObject");
    cls.AddMethod(S("Build"))->CodeMode = S("objectgenerator");
    cls.AddMethod(S("Plain"));
    cls.Modified = true;
    cls.SaveClassToServer();
    // The class is saved before the profile changes, and the version is read again before the
    // window is shown, so the pages meet the method for the first time with the V42 list of code
    // modes.
    server->system().setProfile(ts::VersionProfile::V42);
    dm->CacheServerVersion();
    shown();
    openClass(S("Shop.Gen"));
    // Plain is applied first so that the box has served another method before it has to show that
    // Build's mode is not in its list.
    edit(member(S("Shop.Gen"), NodeKind::Method, "Plain"));
    TClassTreeNode *build = member(S("Shop.Gen"), NodeKind::Method, "Build");
    edit(build, [&] {
        // An index of -1 means that nothing is selected, and a combo box then shows its
        // placeholder text, which carries the stored mode.
        EXPECT_EQ(pages().CodeModeCB->currentIndex(), -1);
        EXPECT_EQ(pages().CodeModeCB->placeholderText(), S("unknown: objectgenerator"));
        pages().MDescriptionMemo->setPlainText(S("generated"));
    });
    // With nothing selected the apply must leave the stored mode alone. Writing the box's empty
    // text back would lose it just because the description was edited.
    EXPECT_EQ(NodeMethod(build->Data)->CodeMode, S("objectgenerator"));
    EXPECT_EQ(NodeMethod(build->Data)->Description, S("generated"));
}

} // namespace
} // namespace pages_test

namespace pages_test {
namespace {

// The property page as a developer sees it. With KORVEL_SCREENSHOT naming a file the main window
// is also saved there.
TEST_F(PagesTest, ThePropertyPageFitsTheWindow)
{
    TCacheClass &cls = defineClass("Sample.Person", "%Library.Persistent");
    TCacheProperty *p = cls.AddProperty(S("Name"));
    p->SetType(S("%String"));
    p->Parameters = QStringList{S("MAXLEN=50")};
    p->Required = true;
    p->Description = S("The person's full name, as printed on letters.");
    cls.AddProperty(S("Age"))->SetType(S("%Integer"));
    cls.Modified = true;
    cls.SaveClassToServer();
    shown();
    // A fixed size makes the geometry check below independent of the window's default size.
    form->resize(1180, 760);
    openClass(S("Sample.Person"));
    ws().ClassTree->ClassNode(S("Sample.Person"))->setExpanded(true);
    TClassTreeNode *node = member(S("Sample.Person"), NodeKind::Property, "Name");
    ASSERT_TRUE(node);
    node->parent()->setExpanded(true);
    ws().ClassTree->SelectNode(node);
    form->SetCurrentEditorSheet(S("tsProperty"));
    // Lets pending show and layout events run, since until then the controls may still have old
    // positions and sizes.
    QCoreApplication::processEvents();
    QWidget *sheet = form->EditorSheet(S("tsProperty"));
    ASSERT_TRUE(sheet);
    // Every control of the page lies inside the sheet.
    for (QWidget *control : sheet->findChildren<QWidget *>()) {
        // Hidden controls are skipped because layouts do not place them, so their geometry says
        // nothing.
        if (!control->isVisible() || !control->parentWidget())
            continue;
        // A control's own position is relative to its direct parent. Mapping its corner to the
        // sheet makes controls nested in panels comparable with the sheet's rectangle.
        const QRect inSheet(control->mapTo(sheet, QPoint(0, 0)), control->size());
        EXPECT_TRUE(sheet->rect().contains(inSheet)) << control->objectName().toStdString();
    }
    EXPECT_EQ(pages().PNameEdit->text(), S("Name"));
    // An unset variable gives an empty string, so an ordinary run saves no picture.
    const QString file = qEnvironmentVariable("KORVEL_SCREENSHOT");
    if (!file.isEmpty())
        form->grab().save(file);
}

} // namespace
} // namespace pages_test
