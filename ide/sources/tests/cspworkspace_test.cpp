// The CSP tree and tabs against the test server's CSP applications in its sandbox folder.

#include "ide/sources/codeeditor.h"
#include "ide/sources/cspworkspace.h"
#include "ide/sources/tests/sourcesfixture.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTreeWidget>

namespace cspworkspace_test {

class CSPWorkspaceTest : public sourcestest::SourcesTest {
protected:
    void SetUp() override
    {
        SourcesTest::SetUp();
        workspace = std::make_unique<TCSPWorkspace>(*workbench, *lifecycle);
        workspace->HasProjectClass = [] { return true; };
        lifecycle->RegisterClient(TBrowserTab::CSP, {okCSP, okCSR}, workspace.get());
        workbench->currentTab = TBrowserTab::CSP;
        put("/cspfiles/user/page.csp", "<p>caf\xe9 \"x\"</p>\r\n");
        put("/cspfiles/user/Index.CSP", "<html/>");
        put("/cspfiles/user/style.css", "p {}");
        put("/cspfiles/user/sub/inner.csr", "<csr/>");
        QDir().mkpath(server->sandboxDir() + QStringLiteral("/cspfiles/other/empty"));
    }
    void TearDown() override
    {
        workspace.reset();
        SourcesTest::TearDown();
    }
    void put(const QString &name, const QByteArray &content)
    {
        const QString path = server->sandboxDir() + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QByteArray disk(const QString &name)
    {
        QFile f(server->sandboxDir() + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList tree(QTreeWidgetItem *node = nullptr)
    {
        QStringList lines;
        const int n = node ? node->childCount() : workspace->CSPTree()->topLevelItemCount();
        for (int i = 0; i < n; ++i) {
            QTreeWidgetItem *child = node ? node->child(i) : workspace->CSPTree()->topLevelItem(i);
            lines.append(TCSPWorkspace::NodeUrl(child));
            lines += tree(child);
        }
        return lines;
    }
    bool otherCanLock(const QByteArray &url)
    {
        if (!other)
            other = connect();
        const bool got = other->Eval("##class(%CSP.Routine).LockRoutine(\"" + url + "\",1)") == "1";
        if (got)
            other->Execute("d ##class(%CSP.Routine).LockRoutine(\"" + url + "\",0)");
        return got;
    }
    std::unique_ptr<TCSPWorkspace> workspace;
    std::unique_ptr<TMConnect> other;
};

TEST_F(CSPWorkspaceTest, TreeOfApplicationsFoldersAndMatchingFiles)
{
    // Masks ignore case and the blanks around them; folders come first and stay when empty.
    workspace->LoadCSPTree(QStringLiteral(" *.CSP ; *.csr"));
    // The applications this test made (the server may bring others of its own).
    QStringList shown = tree();
    shown.removeIf([](const QString &url) {
        return !url.startsWith(QLatin1String("/csp/other")) && !url.startsWith(QLatin1String("/csp/user"));
    });
    EXPECT_EQ(shown, (QStringList{QStringLiteral("/csp/other"), QStringLiteral("/csp/other/empty"),
                                   QStringLiteral("/csp/user"), QStringLiteral("/csp/user/sub"),
                                   QStringLiteral("/csp/user/sub/inner.csr"), QStringLiteral("/csp/user/Index.CSP"),
                                   QStringLiteral("/csp/user/page.csp")}));
    QTreeWidgetItem *inner = workspace->FindNode(QStringLiteral("/csp/user/sub/inner.csr"));
    ASSERT_TRUE(inner);
    EXPECT_EQ(TCSPWorkspace::NodeFileName(inner), QStringLiteral("/cspfiles/user/sub/inner.csr"));
    EXPECT_EQ(TCSPWorkspace::BrowserUrl(QStringLiteral("http://web:8080/csp"), QStringLiteral("USER"), inner),
              QStringLiteral("http://web:8080/csp/USER/sub/inner.csr"));
    EXPECT_TRUE(TCSPWorkspace::BrowserUrl(QString(), QStringLiteral("USER"), inner).endsWith(QLatin1String(":1972/csp/USER/sub/inner.csr")));

    workspace->HasProjectClass = [] { return false; };
    transcript().clear();
    workspace->LoadCSPTree(QStringLiteral("*"));
    EXPECT_TRUE(tree().isEmpty());
    EXPECT_TRUE(sent().empty());
}

TEST_F(CSPWorkspaceTest, EditSaveAndTheLock)
{
    workspace->LoadCSPTree(QStringLiteral("*"));
    workspace->CSPTree()->setCurrentItem(workspace->FindNode(QStringLiteral("/csp/user/page.csp")));
    TCodeEditor *editor = workspace->OpenCSPTab(QStringLiteral("/csp/user/page.csp"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("<p>caf\u00e9 \"x\"</p>\r\n"));
    EXPECT_FALSE(editor->isModified());
    EXPECT_FALSE(workspace->StoredTimeStamp(QStringLiteral("/csp/user/page.csp"), okCSP).isEmpty());

    editor->append(QStringLiteral("<b>\"\u00fc\"</b>"));
    EXPECT_EQ(workspace->CSPControls()->tabText(0), QStringLiteral("/csp/user/page.csp *"));
    EXPECT_FALSE(otherCanLock("/csp/user/page.csp"));
    ASSERT_TRUE(workspace->SaveCSPToServer());
    EXPECT_EQ(disk("/cspfiles/user/page.csp"), QByteArray("<p>caf\xe9 \"x\"</p>\r\n<b>\"\xfc\"</b>"));
    EXPECT_EQ(workspace->CSPControls()->tabText(0), QStringLiteral("/csp/user/page.csp"));
    EXPECT_TRUE(otherCanLock("/csp/user/page.csp"));

    // Closing a changed page with No lets its lock go.
    editor->append(QStringLiteral("x"));
    EXPECT_FALSE(otherCanLock("/csp/user/page.csp"));
    prompts->answer(mrNo);
    EXPECT_TRUE(workspace->CloseActiveTab());
    EXPECT_TRUE(otherCanLock("/csp/user/page.csp"));
    EXPECT_EQ(disk("/cspfiles/user/page.csp"), QByteArray("<p>caf\xe9 \"x\"</p>\r\n<b>\"\xfc\"</b>"));
}

TEST_F(CSPWorkspaceTest, NewPageFromTheTemplate)
{
    workspace->LoadCSPTree(QStringLiteral("*"));
    workspace->CSPTree()->setCurrentItem(workspace->FindNode(QStringLiteral("/csp/user")));
    EXPECT_EQ(workspace->NewPage(), QStringLiteral("Noname1"));
    TCodeEditor *editor = workspace->ActiveCSPEditor();
    EXPECT_EQ(editor->text(), TCSPWorkspace::NewPageTemplate());
    EXPECT_TRUE(editor->isModified());
    // Its first change takes the lock of kind 6.
    editor->append(QStringLiteral("<!-- more -->"));
    EXPECT_FALSE(otherCanLock("Noname1"));
    workspace->AskSaveName = [](QString &url) {
        url = QStringLiteral("/csp/user/new.csp");
        return true;
    };
    ASSERT_TRUE(workspace->SaveCSPToServer());
    EXPECT_EQ(workspace->CSPControls()->tabText(0), QStringLiteral("/csp/user/new.csp"));
    EXPECT_TRUE(disk("/cspfiles/user/new.csp").startsWith("<HTML>\r\n<HEAD>"));
    EXPECT_TRUE(disk("/cspfiles/user/new.csp").endsWith("<!-- more -->"));

    EXPECT_TRUE(workspace->CopyCSPFile(QStringLiteral("/csp/user/new.csp"), QStringLiteral("/csp/user/copy.csp")));
    EXPECT_EQ(disk("/cspfiles/user/copy.csp"), disk("/cspfiles/user/new.csp"));
}

TEST_F(CSPWorkspaceTest, SaveAsWritesTheEditedTextUnderTheNewAddress)
{
    workspace->LoadCSPTree(QStringLiteral("*"));
    workspace->CSPTree()->setCurrentItem(workspace->FindNode(QStringLiteral("/csp/user/page.csp")));
    TCodeEditor *editor = workspace->OpenCSPTab(QStringLiteral("/csp/user/page.csp"));
    ASSERT_TRUE(editor);
    editor->append(QStringLiteral("<i/>"));

    // A new page: the tree shows it and it opens in its own tab; the source stays as stored.
    ASSERT_TRUE(workspace->SaveActiveAs(QStringLiteral("/csp/user/sub/copy.csp")));
    EXPECT_EQ(disk("/cspfiles/user/sub/copy.csp"), QByteArray("<p>caf\xe9 \"x\"</p>\r\n<i/>"));
    EXPECT_EQ(disk("/cspfiles/user/page.csp"), QByteArray("<p>caf\xe9 \"x\"</p>\r\n"));
    EXPECT_TRUE(workspace->FindNode(QStringLiteral("/csp/user/sub/copy.csp")));
    EXPECT_EQ(workspace->TabName(workspace->CSPControls()->currentIndex()), QStringLiteral("/csp/user/sub/copy.csp"));
    EXPECT_TRUE(workspace->TabIndexOf(QStringLiteral("/csp/user/page.csp")) >= 0);

    // An existing page is written over whole (the save dialog asked first).
    workspace->CSPControls()->setCurrentIndex(workspace->TabIndexOf(QStringLiteral("/csp/user/page.csp")));
    ASSERT_TRUE(workspace->SaveActiveAs(QStringLiteral("/csp/user/Index.CSP")));
    EXPECT_EQ(disk("/cspfiles/user/Index.CSP"), QByteArray("<p>caf\xe9 \"x\"</p>\r\n<i/>"));

    // An address no application serves saves nothing.
    workspace->CSPControls()->setCurrentIndex(workspace->TabIndexOf(QStringLiteral("/csp/user/page.csp")));
    prompts->clearRecords();
    EXPECT_FALSE(workspace->SaveActiveAs(QStringLiteral("/nowhere/x.csp")));
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("No CSP application serves \"/nowhere/x.csp\"; the page was not saved.")});
}

TEST_F(CSPWorkspaceTest, DeletingFilesAndFolders)
{
    TKorvelProject project(QStringLiteral("P"), false, connection.get());
    workspace->CurrentProject = [&project] { return &project; };
    sourcestest::FakeProjectWorkspace projects;
    workbench->projectWorkspace = &projects;
    workspace->LoadCSPTree(QStringLiteral("*"));
    // A folder is no page of a project; a file goes with its file on the server.
    workspace->CSPTree()->setCurrentItem(workspace->FindNode(QStringLiteral("/csp/user/sub")));
    workspace->AddSelectedToProject();
    workspace->CSPTree()->setCurrentItem(workspace->FindNode(QStringLiteral("/csp/user/sub/inner.csr")));
    workspace->AddSelectedToProject();
    EXPECT_EQ(projects.added, QStringList{QStringLiteral("CSP|/csp/user/sub/inner.csr|/cspfiles/user/sub/inner.csr")});
    project.AddCSP(QStringLiteral("/csp/user/sub/inner.csr"));

    workspace->CSPTree()->setCurrentItem(workspace->FindNode(QStringLiteral("/csp/user/sub")));
    workspace->DeleteSelected();
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Can't delete non-empty folder!")});

    workspace->CSPTree()->setCurrentItem(workspace->FindNode(QStringLiteral("/csp/user/sub/inner.csr")));
    prompts->answer(mrYes);
    workspace->DeleteSelected();
    EXPECT_EQ(disk("/cspfiles/user/sub/inner.csr"), "<missing>");
    EXPECT_FALSE(workspace->FindNode(QStringLiteral("/csp/user/sub/inner.csr")));
    EXPECT_FALSE(project.FindCSP(QStringLiteral("/csp/user/sub/inner.csr")));

    workspace->CSPTree()->setCurrentItem(workspace->FindNode(QStringLiteral("/csp/user/sub")));
    prompts->answer(mrYes);
    workspace->DeleteSelected();
    EXPECT_FALSE(QDir(server->sandboxDir() + QStringLiteral("/cspfiles/user/sub")).exists());
    EXPECT_EQ(shownMessages().at(1), QStringLiteral("Are you sure you want to remove CSP \"/csp/user/sub/inner.csr\"?"));
    EXPECT_EQ(shownMessages().at(2), QStringLiteral("Are you sure you want to remove folder \"/csp/user/sub\"?"));
}

} // namespace cspworkspace_test
