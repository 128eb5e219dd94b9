// The class method editor in the main window as start-up wires it: Find and Search Again over
// the code of the class's methods, and the bookmarks of the method editor, with a class of the
// sample namespace.

#include "ide/shell/codeinsight.h"
#include "ide/shell/mainform.h"
#include "ide/shell/services.h"

#include "ide/shell/tests/shelltestsupport.h"

#include "ide/classeditor/classworkspace.h"
#include "ide/codeeditor/codeeditor.h"
#include "ide/codeeditor/findreplace.h"
#include "ide/sources/sourceservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QRadioButton>

namespace {

using namespace shelltest;

class ClassSearchTest : public SampleShellTest {
protected:

    void SetUp() override
    {
        ShellTest::SetUp();
        TDM &data = connected();
        form = std::make_unique<TMainForm>(data);
        form->SetCodeEditorFactory(&factory);
        services = std::make_unique<TIdeServices>(*form);
        sources = std::make_unique<TSourceServices>(*form, services->Lifecycle());
        wiring = std::make_unique<TCodeInsightWiring>(*form, services->Classes(), *sources);
        factory.SetServices(&wiring->Services());
        sources->Install();
        form->FormShow();
        QApplication::setActiveWindow(form.get());
        // The dialog takes what the test set up and answers OK.
        wiring->RunDialog = [this](QDialog *dialog) {
            if (auto *find = qobject_cast<TFindForm *>(dialog)) {
                scopeFixed = !find->rbGlobal->parentWidget()->isEnabled();
                find->TextCB->setCurrentText(text);
                (backward ? find->rbBackward : find->rbForward)->setChecked(true);
                if (!scopeFixed)
                    (global ? find->rbGlobal : find->rbSelectedMethod)->setChecked(true);
                find->rbFromCursor->setChecked(true);
                find->cbWholeWords->setChecked(true);
            }
            return int(QDialog::Accepted);
        };
        TCacheClass *person = services->Classes().FindClass(S("Sample.Person"));
        ASSERT_NE(person, nullptr);
        ASSERT_TRUE(services->Classes().SelectClassNode(*person));
        tree = services->Classes().ClassTree;
        editor = form->findChild<TCodeEditor *>(S("CodeEditor"));
        ASSERT_NE(editor, nullptr);
    }

    void TearDown() override
    {
        factory.SetServices(nullptr);
        wiring.reset();
        form->SetSourceWorkspace(nullptr);
        sources.reset();
        services.reset();
        form.reset();
        ShellTest::TearDown();
    }

    void selectMethod(const char *name)
    {
        TClassTreeNode *node = tree->FindClassTreeNode(NodeKind::Method, S("Sample.Person"), nullptr, S(name));
        ASSERT_NE(node, nullptr);
        tree->SelectNode(node);
        ASSERT_EQ(tree->SelectedNode(), node);
    }
    QString selectedMethod() const
    {
        const TClassTreeNode *node = tree->SelectedNode();
        return node && node->Kind() == NodeKind::Method ? NodeName(node->Data) : QString();
    }
    void focus(QWidget *widget)
    {
        widget->setFocus();
        ASSERT_TRUE(waitUntil([widget] { return QApplication::focusWidget() == widget; }));
    }
    int notFoundMessages() const
    {
        int count = 0;
        for (const PromptRecord &record : prompts->records())
            count += record.text == S("Search string '%1' not found").arg(text) ? 1 : 0;
        return count;
    }
    // Runs an entry of the method editor's pop-up menu (Toggle or Goto Bookmark n).
    void bookmarkMenu(bool go, int number)
    {
        std::unique_ptr<QMenu> menu(editor->CreateEditorPopupMenu(nullptr));
        for (QAction *action : menu->findChildren<QAction *>())
            if (action->data() == QVariant((go ? 10 : 0) + number)) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no bookmark entry " << number;
    }

    TCodeEditorFactory factory;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TIdeServices> services;
    std::unique_ptr<TSourceServices> sources;
    std::unique_ptr<TCodeInsightWiring> wiring;
    TClassTree *tree = nullptr;
    TCodeEditor *editor = nullptr;
    QString text;
    bool backward = false;
    bool global = true;
    bool scopeFixed = false;
};

TEST_F(ClassSearchTest, FindAndSearchAgainWalkTheClassMethodsAndStopAfterTheLast)
{
    // Greeting is " q ""Hello, ""_..Name", IsAdult " q age>17".
    selectMethod("Greeting");
    focus(tree);
    text = S("q");
    form->RunHandler(S("miFindClick"));
    EXPECT_FALSE(scopeFixed); // from the explorer the scope may be changed
    EXPECT_EQ(selectedMethod(), S("Greeting"));
    EXPECT_TRUE(form->IsEditorSheetVisible(S("tsMethodCode")));
    EXPECT_EQ(editor->selectedText(), S("q"));
    EXPECT_EQ(QApplication::focusWidget(), editor);

    // Search Again from the editor goes past the match, on to the next method's code.
    form->RunHandler(S("miSearchAgainClick"));
    EXPECT_EQ(selectedMethod(), S("IsAdult"));
    EXPECT_EQ(editor->text(), S(" q age>17"));
    EXPECT_EQ(editor->selectedText(), S("q"));
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    editor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    EXPECT_EQ(indexFrom, 1);

    // After the last method there is no wrap-around: the message, and the match stays.
    EXPECT_EQ(notFoundMessages(), 0);
    form->RunHandler(S("miSearchAgainClick"));
    EXPECT_EQ(notFoundMessages(), 1);
    EXPECT_EQ(selectedMethod(), S("IsAdult"));

    // Backward over the whole class from the explorer: the preceding method's match.
    focus(tree);
    text = S("Name");
    backward = true;
    form->RunHandler(S("miFindClick"));
    EXPECT_EQ(selectedMethod(), S("Greeting"));
    EXPECT_EQ(editor->selectedText(), S("Name"));
}

TEST_F(ClassSearchTest, TheMethodEditorSearchesItsOwnTextIncludingEditsNotYetApplied)
{
    selectMethod("IsAdult");
    form->SetCurrentEditorSheet(S("tsMethodCode"));
    focus(editor);
    editor->SetCaretLineColumn(0, int(editor->text(0).size()));
    editor->insert(S("\n s zz=1"));

    // In the editor the scope follows the selection (a method) and cannot be changed: the
    // other method's "Name" is not searched, the unsaved "zz" is found.
    text = S("Name");
    form->RunHandler(S("miFindClick"));
    EXPECT_TRUE(scopeFixed);
    EXPECT_EQ(notFoundMessages(), 1);
    EXPECT_EQ(selectedMethod(), S("IsAdult"));

    text = S("zz");
    editor->SetCaretLineColumn(0, 0);
    form->RunHandler(S("miFindClick"));
    EXPECT_EQ(notFoundMessages(), 0);
    EXPECT_EQ(editor->selectedText(), S("zz"));
    int line = 0, column = 0;
    editor->CaretLineColumn(line, column);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 5); // the caret at the end of a forward match
}

// Replace and incremental search work in a class method's code as in a routine; the replaced
// text is an edit of the method like typing.
TEST_F(ClassSearchTest, ReplaceAndIncrementalSearchWorkInTheMethodEditor)
{
    selectMethod("IsAdult");
    form->SetCurrentEditorSheet(S("tsMethodCode"));
    focus(editor);
    editor->SetCaretLineColumn(0, int(editor->text(0).size()));
    editor->insert(S("\n s zz=1,zz=2"));
    editor->SetCaretLineColumn(0, 0);
    wiring->RunDialog = [](QDialog *dialog) {
        auto *replace = qobject_cast<TReplaceForm *>(dialog);
        if (!replace)
            return int(QDialog::Rejected);
        replace->TextCB->setCurrentText(S("zz"));
        replace->ReplaceCB->setCurrentText(S("yy"));
        replace->cbPromtOnReplace->setChecked(false);
        replace->rbForward->setChecked(true);
        replace->rbFromCursor->setChecked(true);
        return int(TReplaceForm::ReplaceAll);
    };
    form->RunHandler(S("miReplaceClick"));
    EXPECT_TRUE(editor->text().contains(S("s yy=1,yy=2"))) << editor->text().toStdString();
    EXPECT_FALSE(editor->text().contains(S("zz")));
    EXPECT_TRUE(services->Classes().PagesModified());

    ASSERT_FALSE(wiring->Services().IncrementalSearch());
    focus(editor);
    form->RunHandler(S("miIncrementalSearchClick"));
    EXPECT_TRUE(wiring->Services().IncrementalSearch());
    wiring->Services().EndIncrementalSearch();
}

TEST_F(ClassSearchTest, MethodBookmarksFromThePopUpMenuFollowTheirMethod)
{
    TCodeInsightServices &insight = wiring->Services();
    // IsAdult gets two more lines and bookmark 5 on the last one.
    selectMethod("IsAdult");
    form->SetCurrentEditorSheet(S("tsMethodCode"));
    focus(editor);
    editor->SetCaretLineColumn(0, int(editor->text(0).size()));
    editor->insert(S("\n s a=1\n s b=2"));
    editor->SetCaretLineColumn(2, 1);
    bookmarkMenu(false, 5);
    TGlobalBookmark mark;
    ASSERT_TRUE(insight.Bookmarks.FindBookmark(5, mark));
    EXPECT_EQ(mark.Method, S("Sample.Person:IsAdult"));
    EXPECT_EQ(mark.Line, 3);
    EXPECT_EQ(editor->BookmarkLine(5), 2);

    // Another method in the same editor neither shows the mark nor moves it.
    selectMethod("Greeting");
    EXPECT_EQ(editor->BookmarkLine(5), -1);
    ASSERT_TRUE(insight.Bookmarks.FindBookmark(5, mark));
    EXPECT_EQ(mark.Line, 3);

    // Going to it selects its method again, with the caret on the marked line.
    bookmarkMenu(true, 5);
    EXPECT_EQ(selectedMethod(), S("IsAdult"));
    EXPECT_EQ(editor->BookmarkLine(5), 2);
    int line = 0, column = 0;
    editor->CaretLineColumn(line, column);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 1);

    // Toggling on the marked line takes the bookmark away.
    bookmarkMenu(false, 5);
    EXPECT_FALSE(insight.Bookmarks.FindBookmark(5, mark));
    EXPECT_EQ(editor->BookmarkLine(5), -1);
}

} // namespace
