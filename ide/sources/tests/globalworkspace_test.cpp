// The global list and viewer against the test server: list walking over both namespaces,
// batches, value forms, reference checks, set, kill, rename and delete.

#include "ide/sources/globalworkspace.h"
#include "ide/sources/tests/sourcesfixture.h"

#include "core/cachelist.h"
#include "ide/workbench/filtercontrol.h"

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace globalworkspace_test {

class GlobalWorkspaceTest : public sourcestest::SourcesTest {
protected:
    void SetUp() override
    {
        SourcesTest::SetUp();
        workspace = std::make_unique<TGlobalWorkspace>(*workbench);
        workspace->HasProjectClass = [] { return true; };
    }
    void TearDown() override
    {
        workspace.reset();
        SourcesTest::TearDown();
    }
    void set(const QByteArray &name, const ts::Subscripts &subs, const QByteArray &value)
    {
        store().set(name, subs, ts::StoredValue{value, false});
    }
    QStringList childTexts(QTreeWidgetItem *node)
    {
        QStringList texts;
        for (int i = 0; i < node->childCount(); ++i)
            texts.append(node->child(i)->text(0));
        return texts;
    }
    QTreeWidgetItem *top() { return workspace->GlobalTreeView()->topLevelItem(0); }
    std::unique_ptr<TGlobalWorkspace> workspace;
};

TEST(GlobalValueForms, DisplayQuoteAndList)
{
    EXPECT_EQ(TGlobalWorkspace::GlobalValueDisplayText(QStringLiteral("a\tb"), false, 200), QStringLiteral("a\x7f" "b"));
    EXPECT_EQ(TGlobalWorkspace::GlobalValueDisplayText(QStringLiteral("abcdef"), true, 4), QStringLiteral("abcd..."));
    EXPECT_EQ(TGlobalWorkspace::GlobalValueDisplayText(QStringLiteral("abcd"), true, 4), QStringLiteral("abcd"));

    struct Case {
        QString value;
        QString quoted;
    } const cases[] = {
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("a\r\nb"), QStringLiteral("\"a\"_$C(13,10)_\"b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("\tx"), QStringLiteral("$C(9)_\"x\"")},
        {QStringLiteral("x\t"), QStringLiteral("\"x\"_$C(9)")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TGlobalWorkspace::QuoteObjectScriptString(c.value), c.quoted) << c.value.toStdString();

    const QByteArray inner = TCacheList::CreateFrom({QStringLiteral("x")}).Data();
    const QByteArray list = TCacheList::CreateFrom({QStringLiteral("a"), QString::fromLatin1(inner)}).Data();
    EXPECT_EQ(TGlobalWorkspace::ListValueDisplayText(list), QStringLiteral("$LB(\"a\",$LB(\"x\"))"));
    EXPECT_EQ(TGlobalWorkspace::ListValueDisplayText("plain"), QStringLiteral("\"plain\""));
    EXPECT_EQ(TGlobalWorkspace::ListValueDisplayText(QByteArray()), QStringLiteral("\"\""));
}

TEST(GlobalValueForms, References)
{
    struct Case {
        const char *text;
        bool plain;
        bool pattern;
    } const cases[] = {
        {"^G", true, false},
        {"^%G.x(1,\"a\"\"b\",-2.5)", true, false},
        {"^G(\"*\")", true, false},
        {"^G*", false, true},
        {"^G(\"a\",*)", false, true},
        {"^|\"NS\"|G", false, false},
        {"^[\"NS\"]G", false, false},
        {"^G(1)_$$x^y()", false, false},
        {"^G(x)", false, false},
        {"^G(1", false, false},
        {"G", false, false},
        {"^", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TGlobalWorkspace::IsPlainReference(QString::fromLatin1(c.text)), c.plain) << c.text;
        EXPECT_EQ(TGlobalWorkspace::HasPatternChars(QString::fromLatin1(c.text)), c.pattern) << c.text;
    }
    EXPECT_EQ(TGlobalWorkspace::ChildPrefix(QStringLiteral("^G("), QStringLiteral("a\"b")), QStringLiteral("^G(\"a\"\"b\""));
    EXPECT_EQ(TGlobalWorkspace::ChildPrefix(QStringLiteral("^G(\"a\""), QStringLiteral("1")), QStringLiteral("^G(\"a\",\"1\""));
    EXPECT_EQ(TGlobalWorkspace::FullReference(QStringLiteral("^G(")), QStringLiteral("^G"));
    EXPECT_EQ(TGlobalWorkspace::FullReference(QStringLiteral("^G(\"a\"")), QStringLiteral("^G(\"a\")"));
    EXPECT_EQ(TGlobalWorkspace::SortedInsertIndex({QStringLiteral("^a"), QStringLiteral("^C")}, QStringLiteral("^b")), 1);
}

TEST(GlobalViewerLimits, ReadAndWrite)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    EXPECT_EQ(ReadGlobalViewerLimits(file).FetchTimes, 40);
    EXPECT_EQ(ReadGlobalViewerLimits(file).MaxLen, 200);
    // A new key is created on the first write.
    WriteGlobalViewerLimits({7, 30}, file);
    EXPECT_EQ(ReadGlobalViewerLimits(file).FetchTimes, 7);
    EXPECT_EQ(ReadGlobalViewerLimits(file).MaxLen, 30);
}

TEST_F(GlobalWorkspaceTest, ListWalksBothNamespacesOnce)
{
    set("Alpha", {"1"}, "x");
    set("beta", {}, "y");
    set("%Sys", {}, "z");
    workspace->LoadGlobalsList(QStringLiteral("*"));
    const QStringList names = workspace->GlobalNames();
    EXPECT_EQ(names.count(QStringLiteral("^%Sys")), 1);
    EXPECT_TRUE(names.contains(QStringLiteral("^Alpha")));
    EXPECT_LT(names.indexOf(QStringLiteral("^Alpha")), names.indexOf(QStringLiteral("^beta")));
    // Two masks that match one global list it once.
    workspace->LoadGlobalsList(QStringLiteral("^A*;^Al*"));
    EXPECT_EQ(workspace->GlobalNames(), QStringList{QStringLiteral("^Alpha")});
    EXPECT_FALSE(hasNode("lvn", {}));
    EXPECT_EQ(connection->Eval("$ZU(5)"), "USER");

    TFilterControl *bar = workbench->FilterBar(TBrowserTab::Globals);
    bar->SetActive(true);
    workspace->LoadGlobalsList(QStringLiteral("^Nothing*"));
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("No globals found for current filter expression.")});
    EXPECT_FALSE(bar->Active());
}

TEST_F(GlobalWorkspaceTest, BatchesOfFetchTimesPlusOne)
{
    workspace->Limits.FetchTimes = 4;
    for (int i = 1; i <= 5; ++i)
        set("B", {QByteArray::number(i)}, "v" + QByteArray::number(i));
    workspace->ShowReference(QStringLiteral("^B"));
    ASSERT_TRUE(top());
    EXPECT_EQ(top()->text(0), QStringLiteral("^B"));
    // Exactly FetchTimes + 1 subscripts: all five, and a "..." that leads nowhere.
    EXPECT_EQ(childTexts(top()), (QStringList{QStringLiteral("^B(\"1\")=v1"), QStringLiteral("^B(\"2\")=v2"),
                                              QStringLiteral("^B(\"3\")=v3"), QStringLiteral("^B(\"4\")=v4"),
                                              QStringLiteral("^B(\"5\")=v5"), QStringLiteral("...")}));
    workspace->GlobalTreeView()->setCurrentItem(top()->child(0));
    workspace->FetchNext();
    EXPECT_EQ(top()->childCount(), 5);

    for (int i = 6; i <= 12; ++i)
        set("B", {QByteArray::number(i)}, "v");
    workspace->ShowReference(QStringLiteral("^B"));
    EXPECT_EQ(top()->childCount(), 6);
    workspace->GlobalTreeView()->setCurrentItem(top()->child(2));
    workspace->FetchNext();
    EXPECT_EQ(top()->childCount(), 11);
    EXPECT_EQ(top()->child(5)->text(0), QStringLiteral("^B(\"6\")=v"));
    workspace->FetchNext();
    EXPECT_EQ(top()->childCount(), 12);
    EXPECT_EQ(top()->child(11)->text(0), QStringLiteral("^B(\"12\")=v"));
}

TEST_F(GlobalWorkspaceTest, NodesWithQuotesTabsAndChildren)
{
    set("Q", {"say \"x\""}, "a\tb");
    set("Q", {"sub", "1"}, "deep");
    set("Q", {"both"}, "top");
    set("Q", {"both", "k"}, "kid");
    workspace->ShowReference(QStringLiteral("^Q"));
    ASSERT_TRUE(top());
    const QStringList texts = childTexts(top());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("^Q(\"both\")=top"), QStringLiteral("^Q(\"say \"\"x\"\"\")=a\x7f" "b"),
                                  QStringLiteral("^Q(\"sub\")")}));
    // Expanding a node with children fetches them with the subscript quoted.
    top()->child(2)->setExpanded(true);
    EXPECT_EQ(childTexts(top()->child(2)), QStringList{QStringLiteral("^Q(\"sub\",\"1\")=deep")});
    // Selecting shows the value pages.
    workspace->GlobalTreeView()->setCurrentItem(top()->child(1));
    EXPECT_EQ(workspace->ReferenceEdit()->currentText(), QStringLiteral("^Q(\"say \"\"x\"\"\")"));
    EXPECT_EQ(workspace->AsStringMemo()->toPlainText(), QStringLiteral("\"a\"_$C(9)_\"b\""));
    EXPECT_EQ(workspace->AsBitStringMemo()->toPlainText().left(17), QStringLiteral("[1,0,0,0,0,1,1,0,"));
}

TEST_F(GlobalWorkspaceTest, RefusedAndIgnoredReferences)
{
    set("R", {"1"}, "x");
    struct Case {
        const char *text;
        bool message;
    } const cases[] = {{"^|\"USER\"|R", true}, {"^[\"USER\"]R", true}, {"R", true}, {"^R*", false},
                       {"^R(1", false},        {"^R(1)_$$x^y()", true}};
    for (const Case &c : cases) {
        prompts->clearRecords();
        transcript().clear();
        workspace->ShowReference(QString::fromLatin1(c.text));
        EXPECT_EQ(prompts->records().size(), c.message ? 1 : 0) << c.text;
        EXPECT_FALSE(anySent("$D(")) << c.text;
        EXPECT_EQ(workspace->GlobalTreeView()->topLevelItemCount(), 0) << c.text;
    }
    // Set and kill refuse them too, and send nothing.
    workspace->ReferenceEdit()->setEditText(QStringLiteral("^|\"USER\"|R(1)"));
    prompts->clearRecords();
    transcript().clear();
    workspace->SetNode();
    prompts->answer(mrYes);
    workspace->KillNode();
    EXPECT_FALSE(anySent("tmp"));
    EXPECT_EQ(global("R", {"1"}), "x");
    EXPECT_EQ(shownMessages().count(QStringLiteral("Illegal reference expression.\r\nEmpty string or not global "
                                                   "reference or direct namespace reference.")),
              2);
}

TEST_F(GlobalWorkspaceTest, SetAndKillNodes)
{
    set("S", {"a"}, "1");
    workspace->ShowReference(QStringLiteral("^S"));
    workspace->GlobalTreeView()->setCurrentItem(top()->child(0));
    workspace->AsStringMemo()->setPlainText(QStringLiteral("\"new\"_$C(65)"));
    workspace->SetNode();
    EXPECT_EQ(global("S", {"a"}), "newA");
    EXPECT_EQ(top()->child(0)->text(0), QStringLiteral("^S(\"a\")=newA"));
    EXPECT_FALSE(hasNode("tmp", {}));

    // A failing expression leaves the node and no temporary behind.
    workspace->AsStringMemo()->setPlainText(QStringLiteral("1/0"));
    EXPECT_ANY_THROW(workspace->SetNode());
    EXPECT_EQ(global("S", {"a"}), "newA");
    EXPECT_FALSE(hasNode("tmp", {}));

    prompts->answer(mrNo);
    workspace->KillNode();
    EXPECT_EQ(global("S", {"a"}), "newA");
    prompts->answer(mrYes);
    workspace->KillNode();
    EXPECT_FALSE(hasNode("S", {"a"}));
}

TEST_F(GlobalWorkspaceTest, RenameRefusesAnExistingTargetAndDeleteAsksTwiceForSystemGlobals)
{
    set("Old", {"1"}, "o");
    set("Taken", {"2"}, "t");
    set("%Shared", {}, "s");
    TKorvelProject project(QStringLiteral("P"), false, connection.get());
    project.AddGlobal(QStringLiteral("^Old"));
    workspace->CurrentProject = [&project] { return &project; };
    workspace->LoadGlobalsList(QStringLiteral("*"));
    workspace->GlobalsListView()->setCurrentItem(workspace->GlobalsListView()->findItems(QStringLiteral("^Old"), Qt::MatchExactly).first());
    prompts->answer(mrOk);
    prompts->answerInput(QStringLiteral("Taken"));
    workspace->RenameSelected();
    EXPECT_EQ(shownMessages().last(), QStringLiteral("Global \"^Taken\" already exists."));
    EXPECT_EQ(global("Taken", {"2"}), "t");
    EXPECT_FALSE(hasNode("Taken", {"1"}));
    EXPECT_EQ(global("Old", {"1"}), "o");

    prompts->answer(mrOk);
    prompts->answerInput(QStringLiteral("New"));
    workspace->RenameSelected();
    EXPECT_EQ(global("New", {"1"}), "o");
    EXPECT_FALSE(hasNode("Old", {"1"}));
    EXPECT_TRUE(project.FindGlobal(QStringLiteral("^New")));
    EXPECT_FALSE(project.FindGlobal(QStringLiteral("^Old")));

    workspace->GlobalsListView()->setCurrentItem(workspace->GlobalsListView()->findItems(QStringLiteral("^%Shared"), Qt::MatchExactly).first());
    prompts->answer(mrYes);
    prompts->answer(mrNo);
    workspace->DeleteSelected();
    EXPECT_EQ(global("%Shared", {}), "s");
    prompts->answer(mrYes);
    prompts->answer(mrYes);
    workspace->DeleteSelected();
    EXPECT_FALSE(hasNode("%Shared", {}));
    EXPECT_FALSE(workspace->GlobalNames().contains(QStringLiteral("^%Shared")));
}

} // namespace globalworkspace_test
