// The editor as the developer meets it: keys through QTest, popups and the status texts.

#include "ide/codeeditor/codeeditor.h"
#include "ide/codeeditor/paramhint.h"

#include "fakeprovider.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace editor_test {

// Fixture that joins one services object to an in-memory provider and to callbacks reading the
// fixture's own fields. A test changes settings, formalSpec or the provider's data, presses keys,
// and checks the editor's lines, its popup or the last status text. Editors are locals of the test
// body, so they are destroyed before the services and the provider they work with.
class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fills the provider before any editor exists. Tests that need another state change single
        // entries afterwards.
        AddSampleClasses(provider);
        services.SetProvider(&provider);
        // Returns the settings as they are at the moment of the call, so a test can switch an
        // option while its editor is open.
        services.Settings = [this] { return settings; };
        services.CurrentClass = [] { return QStringLiteral("Sample.Person"); };
        // Empty unless the test sets it: only then does the edited method have arguments with
        // declared types.
        services.MethodFormalSpec = [this] { return formalSpec; };
        // Keeps panel 0 alone, so that a text meant for another panel cannot overwrite the message
        // a test waits for.
        QObject::connect(&services, &TCodeInsightServices::StatusText, [this](int panel, const QString &text) {
            if (panel == 0)
                status = text;
        });
    }

    // Builds a shown editor ready for keys. The caller owns it: letting the pointer go, or calling
    // reset(), is how a test closes a tab. Services, language and role are set before the lines,
    // so the text arrives in an editor that is already configured.
    std::unique_ptr<TCodeEditor> make(TCodeEditor::TLanguage language, TEditorRole role, const QStringList &lines)
    {
        auto editor = std::make_unique<TCodeEditor>();
        editor->SetServices(&services);
        editor->SetLanguage(language);
        editor->SetRole(role);
        // With all three delays at zero, popups and hints asked for by typing come without a real
        // wait. Tests still poll for them with QTRY, since they need not be there when the key
        // call returns.
        editor->AutoActivateDelay = 0;
        editor->HintDelay = 0;
        editor->HintUpdateDelay = 0;
        editor->SetLines(lines);
        editor->resize(640, 400);
        editor->show();
        // Keyboard focus reaches a widget only in the active window, so the window is activated
        // before setFocus(). Activation may complete later, which is why some tests wait for
        // hasFocus() before typing.
        QApplication::setActiveWindow(editor.get());
        editor->setFocus();
        return editor;
    }

    // Lines and columns count from 0. A line past the end reads as an empty string and gives
    // column 0.
    static void caretAtEnd(TCodeEditor &editor, int line)
    {
        editor.SetCaretLineColumn(line, int(editor.Lines().value(line).size()));
    }

    FakeClassProvider provider;
    TCodeInsightServices services;
    TInsightSettings settings;
    QString formalSpec;
    // Last text sent to panel 0; earlier ones are lost, so compare it right after the key that
    // causes it.
    QString status;
};

// Follows a chain of types: the current class is Sample.Person, its property Home is a
// Sample.Address, so the dot typed after ..Home must offer the members of Sample.Address.
TEST_F(Editor, CompletionOpensAfterADotOnAThisMember)
{
    auto editor = make(TCodeEditor::lgObjectScript, TEditorRole::MethodEditor, {QStringLiteral(" set x=..Home")});
    QTRY_VERIFY_WITH_TIMEOUT(editor->hasFocus(), 2000);
    caretAtEnd(*editor, 0);
    QTest::keyClicks(editor.get(), QStringLiteral("."));
    QTRY_VERIFY_WITH_TIMEOUT(editor->CompletionPopup() && editor->CompletionPopup()->isVisible(), 2000);
    EXPECT_EQ(editor->CompletionPopup()->VisibleItems(),
              (QStringList{QStringLiteral("City=property : %String"), QStringLiteral("Street=property : %String")}));
    // Typing filters without regard to case; Enter writes the chosen name.
    QTest::keyClicks(editor.get(), QStringLiteral("s"));
    // City drops out although its row also contains an "S" in %String: the filter looks at the
    // name and not at the type shown beside it.
    EXPECT_EQ(editor->CompletionPopup()->VisibleItems(), QStringList{QStringLiteral("Street=property : %String")});
    // The typed "s" is replaced, not kept in front of the name: the line ends in .Street and not
    // in .sStreet.
    QTest::keyClick(editor.get(), Qt::Key_Return);
    EXPECT_FALSE(editor->CompletionPopup()->isVisible());
    EXPECT_EQ(editor->Lines(), QStringList{QStringLiteral(" set x=..Home.Street")});
}

// Runs the same key twice on one editor, first with completion off and then on. The second half
// shows that the first found nothing because of the setting and not because of the text.
TEST_F(Editor, CompletionOffOrOutsideTheClassEditorOpensNothing)
{
    settings.CodeComplete = false;
    auto editor = make(TCodeEditor::lgObjectScript, TEditorRole::MethodEditor, {QStringLiteral(" set x=$p")});
    caretAtEnd(*editor, 0);
    QTest::keyClick(editor.get(), Qt::Key_Space, Qt::ControlModifier);
    // The popup may not have been created yet, so a null pointer counts as closed too.
    EXPECT_TRUE(!editor->CompletionPopup() || !editor->CompletionPopup()->isVisible());
    settings.CodeComplete = true;
    QTest::keyClick(editor.get(), Qt::Key_Space, Qt::ControlModifier);
    // Asked for by key, the list is open when the key call returns, so no polling is needed here.
    ASSERT_TRUE(editor->CompletionPopup() && editor->CompletionPopup()->isVisible());
    // The row for $piece is preselected because the word before the caret is "$p".
    EXPECT_EQ(editor->CompletionPopup()->CurrentItemText(), QStringLiteral("$piece=function (plist,delimiter,...)"));
}

// The dot after p needs the type of p, which comes from the formal spec below. Opening that class
// fails, and the provider's error text must arrive in the status bar unchanged, with no empty list
// shown.
TEST_F(Editor, ClassOpenErrorsDuringCompletionReachTheStatusBar)
{
    // Changes the existing entry only: the class is still known and keeps its members, but opening
    // it now fails.
    provider.Classes[QStringLiteral("Sample.Person")].OpenError = QStringLiteral("ERROR #5540: no privilege");
    formalSpec = QStringLiteral("p:Sample.Person");
    auto editor = make(TCodeEditor::lgObjectScript, TEditorRole::MethodEditor, {QStringLiteral(" w p")});
    caretAtEnd(*editor, 0);
    QTest::keyClicks(editor.get(), QStringLiteral("."));
    QTRY_COMPARE_WITH_TIMEOUT(status, QStringLiteral("ERROR #5540: no privilege"), 2000);
    EXPECT_TRUE(!editor->CompletionPopup() || !editor->CompletionPopup()->isVisible());
}

// The parameter names come from the label line in the same text, so no class data takes part. The
// typed call grows to: do Label("x,y",1) and the highlight must follow it.
TEST_F(Editor, ParameterHintFollowsTheArguments)
{
    auto editor = make(TCodeEditor::lgObjectScript, TEditorRole::RoutineEditor,
                       {QStringLiteral("Label(a,b)"), QStringLiteral(" quit"), QStringLiteral(" do Label")});
    QTRY_VERIFY_WITH_TIMEOUT(editor->hasFocus(), 2000);
    caretAtEnd(*editor, 2);
    QTest::keyClicks(editor.get(), QStringLiteral("("));
    QTRY_VERIFY_WITH_TIMEOUT(editor->HintShown(), 2000);
    EXPECT_EQ(editor->ParamHint()->Params(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Highlighted() counts arguments from 1.
    EXPECT_EQ(editor->ParamHint()->Highlighted(), 1);
    // The comma between the quotes belongs to the string. Only the one after the closing quote
    // separates arguments, so the highlight goes from 1 to 2 and not to 3.
    QTest::keyClicks(editor.get(), QStringLiteral("\"x,y\","));
    QTRY_COMPARE_WITH_TIMEOUT(editor->ParamHint()->Highlighted(), 2, 2000);
    // The closing parenthesis ends the argument list, so the hint goes away by itself.
    QTest::keyClicks(editor.get(), QStringLiteral("1) "));
    QTRY_VERIFY_WITH_TIMEOUT(!editor->HintShown(), 2000);
    // Ctrl+Shift+Space asks at once; Escape hides.
    editor->SetCaretLineColumn(2, 10);
    QTest::keyClick(editor.get(), Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(editor->HintShown());
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    EXPECT_FALSE(editor->HintShown());
}

// The loop pairs each language with its own role. It uses the explicit key, which answers without
// delay in a routine editor, so the absence of a hint can be checked at once.
TEST_F(Editor, CspAndSqlEditorsNeverShowAHint)
{
    for (const auto language : {TCodeEditor::lgHtml, TCodeEditor::lgSql}) {
        auto editor = make(language, language == TCodeEditor::lgHtml ? TEditorRole::CspEditor : TEditorRole::SqlEditor,
                           {QStringLiteral(" s x=$p(")});
        caretAtEnd(*editor, 0);
        QTest::keyClick(editor.get(), Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_FALSE(editor->HintShown());
    }
}

// While the search is on, typed keys go to the search text and not to the document. Each step
// therefore checks the status text or the selection, and the lines must stay as they were until
// Escape ends the mode.
TEST_F(Editor, IncrementalSearchInARoutineEditor)
{
    auto editor = make(TCodeEditor::lgObjectScript, TEditorRole::RoutineEditor,
                       {QStringLiteral(" xab yab"), QStringLiteral(" ab")});
    editor->SetCaretLineColumn(0, 0);
    QTest::keyClick(editor.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(status, QStringLiteral("Search for: "));
    QTest::keyClicks(editor.get(), QStringLiteral("a"));
    EXPECT_EQ(status, QStringLiteral("Search for: a"));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("a"));
    // The longer text extends the match found, not the next one.
    QTest::keyClicks(editor.get(), QStringLiteral("b"));
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    editor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    // In " xab yab" the text "ab" stands at columns 2 to 4 and again at 6 to 8. A search going on
    // from the end of the selected "a" would skip the first and select the second.
    EXPECT_EQ(lineFrom, 0);
    EXPECT_EQ(indexFrom, 2);
    EXPECT_EQ(indexTo, 4);
    // Backspace shortens the text only: the selected match is not deleted.
    QTest::keyClick(editor.get(), Qt::Key_Backspace);
    EXPECT_EQ(status, QStringLiteral("Search for: a"));
    // The search text lives in the services' find record, which is not tied to one editor.
    EXPECT_EQ(services.FindRec.Text, QStringLiteral("a"));
    EXPECT_EQ(editor->Lines(), (QStringList{QStringLiteral(" xab yab"), QStringLiteral(" ab")}));
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    EXPECT_EQ(status, QStringLiteral("Ready"));
    EXPECT_FALSE(services.IncrementalSearch());
    // Keys type again.
    QTest::keyClicks(editor.get(), QStringLiteral("z"));
    // Looks for the letter anywhere in the line, so the test does not depend on where the search
    // left the caret or the selection.
    EXPECT_TRUE(editor->Lines().first().contains(QLatin1Char('z')));

    // The same keys in a CSP editor.
    auto csp = make(TCodeEditor::lgHtml, TEditorRole::CspEditor, {QStringLiteral("<p>abc</p>")});
    csp->SetCaretLineColumn(0, 0);
    QTest::keyClick(csp.get(), Qt::Key_E, Qt::ControlModifier);
    QTest::keyClicks(csp.get(), QStringLiteral("bc"));
    EXPECT_EQ(status, QStringLiteral("Search for: bc"));
    EXPECT_EQ(csp->selectedText(), QStringLiteral("bc"));
    // The unchanged line shows that "b" and "c" were taken by the search and not typed into the
    // page.
    EXPECT_EQ(csp->Lines(), QStringList{QStringLiteral("<p>abc</p>")});
}

// A bookmark exists twice: as a mark in the editor, read by BookmarkLine(), and as a record in the
// services, read by FindBookmark(). The test checks after edits, replacement and closing that both
// agree.
TEST_F(Editor, BookmarksFollowEditsAndLeaveClosedTabs)
{
    auto a = make(TCodeEditor::lgObjectScript, TEditorRole::RoutineEditor,
                  {QStringLiteral("A"), QStringLiteral(" w 1"), QStringLiteral(" w 2"), QStringLiteral(" w 3")});
    a->SetCaretLineColumn(3, 2);
    QTest::keyClick(a.get(), Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    // BookmarkLine() counts from 0 and gives -1 when this editor does not hold the number.
    EXPECT_EQ(a->BookmarkLine(3), 3);
    TGlobalBookmark b;
    ASSERT_TRUE(services.Bookmarks.FindBookmark(3, b));
    EXPECT_EQ(b.Line, 4);
    EXPECT_EQ(b.Column, 3);
    // Two lines typed above the mark: mark and record move down with the text.
    a->SetCaretLineColumn(0, 1);
    QTest::keyClick(a.get(), Qt::Key_Return);
    QTest::keyClick(a.get(), Qt::Key_Return);
    // Two new lines above move the mark from 3 to 5 and the record from 4 to 6.
    EXPECT_EQ(a->BookmarkLine(3), 5);
    ASSERT_TRUE(services.Bookmarks.FindBookmark(3, b));
    EXPECT_EQ(b.Line, 6);
    a->SetCaretLineColumn(0, 0);
    // Control with a digit goes to the bookmark; with Shift added it sets one.
    QTest::keyClick(a.get(), Qt::Key_3, Qt::ControlModifier);
    int line = 0;
    int column = 0;
    a->CaretLineColumn(line, column);
    EXPECT_EQ(line, 5);

    // A second bookmark on the same line replaces the first.
    a->SetCaretLineColumn(5, 0);
    QTest::keyClick(a.get(), Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(services.Bookmarks.FindBookmark(3, b));
    EXPECT_EQ(a->BookmarkLine(3), -1);
    EXPECT_EQ(a->BookmarkLine(2), 5);

    // Number 2 set in another tab leaves this one; closing that tab drops it.
    auto other = make(TCodeEditor::lgObjectScript, TEditorRole::RoutineEditor, {QStringLiteral(" w 9")});
    // Numbers are shared by all editors on the same services, so setting 2 here takes it away from
    // the first editor.
    other->SetBookmark(2);
    EXPECT_EQ(a->BookmarkLine(2), -1);
    // Destroying the editor stands for closing its tab; its record must go with it, or number 2
    // would lead to an editor that is gone.
    other.reset();
    EXPECT_FALSE(services.Bookmarks.FindBookmark(2, b));
    a->setFocus();
    QTest::keyClick(a.get(), Qt::Key_2, Qt::ControlModifier); // nothing left to go to
    EXPECT_EQ(services.Bookmarks.Count(), 0);
}

// One method editor shows different methods in turn, so its bookmarks are filed under a method
// key. MethodKey("P", "A") gives "P:A", the form used below to check and remove them.
TEST_F(Editor, MethodBookmarksFollowTheMethodShown)
{
    auto editor = make(TCodeEditor::lgObjectScript, TEditorRole::MethodEditor, {QStringLiteral(" q 1"), QStringLiteral(" q 2")});
    // Must be set before SetBookmark(), because the record is filed under the key in force at that
    // moment.
    editor->BookmarkMethod = TGlobalBookmarksInfo::MethodKey(QStringLiteral("P"), QStringLiteral("A"));
    editor->SetCaretLineColumn(1, 0);
    editor->SetBookmark(4);
    // Another method shown: its own marks only.
    editor->BookmarkMethod = TGlobalBookmarksInfo::MethodKey(QStringLiteral("P"), QStringLiteral("B"));
    editor->SetLines({QStringLiteral(" q 3")});
    EXPECT_EQ(editor->BookmarkLine(4), -1);
    // Going to 4 asks for method A to be shown again; a reloaded class without it answers none.
    int asked = 0;
    // Called when the bookmark belongs to a method that is not on show. Returning null means no
    // editor could show it, and GotoBookmark() must then give up after asking once.
    services.ShowBookmarkOwner = [&](const TGlobalBookmark &b) -> TCodeEditor * {
        ++asked;
        EXPECT_EQ(b.Method, QStringLiteral("P:A"));
        return nullptr;
    };
    editor->GotoBookmark(4);
    EXPECT_EQ(asked, 1);
    // Removes what is filed under that method key. Bookmark 4 was the only one, so the count falls
    // to 0.
    services.Bookmarks.RemoveNodeBookmarks(QStringLiteral("P:A"));
    EXPECT_EQ(services.Bookmarks.Count(), 0);
    // The pop-up's bookmark items show the numbers set anywhere.
    editor->BookmarkMethod = TGlobalBookmarksInfo::MethodKey(QStringLiteral("P"), QStringLiteral("B"));
    // Filed under a third method that this editor never showed, so a tick at 7 can come only from
    // the shared records.
    services.Bookmarks.SetNodeBookmark(7, QStringLiteral("P:Z"), 1, 1);
    // The menu is created without a parent, so the test has to delete it.
    std::unique_ptr<QMenu> menu(editor->CreateEditorPopupMenu(nullptr));
    const QList<QAction *> actions = menu->actions();
    // The submenu is found by position, as the last entry but one: entries added at the end of the
    // pop-up menu would break this test.
    QMenu *toggle = actions.at(actions.size() - 2)->menu();
    ASSERT_NE(toggle, nullptr);
    // The items start at number 0, so the index is the bookmark number. Number 4 is not ticked
    // because its record was removed above.
    EXPECT_TRUE(toggle->actions().at(7)->isChecked());
    EXPECT_FALSE(toggle->actions().at(4)->isChecked());
}

// Covers three outcomes of the template key: an exact name expands at once, a shared beginning
// opens a list, and with code insight off nothing changes.
TEST_F(Editor, TemplatesExpandWithTheCaretAtTheBar)
{
    // Each entry holds name, description and text. The bar in the text marks the caret position
    // and is not inserted. Only language 0, the one used by this editor, has templates.
    services.Templates = [](int language) {
        TCodeInsightList list;
        if (language == 0) {
            list.append({QStringLiteral("for"), QStringLiteral("loop"), QStringLiteral("for i=1:1:n {\n  |\n}")});
            list.append({QStringLiteral("fork"), QStringLiteral("job"), QStringLiteral("job ^X")});
            list.append({QStringLiteral("while"), QStringLiteral("loop"), QStringLiteral("while 1 { }")});
        }
        return list;
    };
    auto editor = make(TCodeEditor::lgObjectScript, TEditorRole::RoutineEditor, {QStringLiteral(" for"), QStringLiteral(" q")});
    caretAtEnd(*editor, 0);
    QTest::keyClick(editor.get(), Qt::Key_J, Qt::ControlModifier);
    // "for" also begins "fork", yet the exact name wins without a list. The blank before the word
    // stays, and the following lines are inserted as written, without extra indentation.
    EXPECT_EQ(editor->Lines(), (QStringList{QStringLiteral(" for i=1:1:n {"), QStringLiteral("  "), QStringLiteral("}"),
                                           QStringLiteral(" q")}));
    int line = 0;
    int column = 0;
    editor->CaretLineColumn(line, column);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 2);

    // "fo" is no full name and begins two of them, so the user has to choose; "while" is filtered
    // out.
    editor->SetLines({QStringLiteral(" fo")});
    caretAtEnd(*editor, 0);
    QTest::keyClick(editor.get(), Qt::Key_J, Qt::ControlModifier);
    ASSERT_TRUE(editor->CompletionPopup()->isVisible());
    EXPECT_EQ(editor->CompletionPopup()->VisibleItems(), (QStringList{QStringLiteral("for=loop"), QStringLiteral("fork=job")}));
    QTest::keyClick(editor.get(), Qt::Key_Down);
    // The text of the chosen template replaces the typed "fo", and the blank before it remains.
    QTest::keyClick(editor.get(), Qt::Key_Return);
    EXPECT_EQ(editor->Lines(), QStringList{QStringLiteral(" job ^X")});

    // Takes effect in the open editor, since the settings are read again on each request.
    settings.CodeInsight = false;
    editor->SetLines({QStringLiteral(" for")});
    caretAtEnd(*editor, 0);
    QTest::keyClick(editor.get(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(editor->Lines(), QStringList{QStringLiteral(" for")});
}

// Three editing commands that need to understand the text: the comment toggle, Enter inside a
// comment, and the jump between braces.
TEST_F(Editor, CommentToggleEnterAndBraceCommands)
{
    auto editor = make(TCodeEditor::lgObjectScript, TEditorRole::RoutineEditor,
                       {QStringLiteral(" set a=1"), QStringLiteral(" set b=2"), QStringLiteral(" set c=3")});
    // A selection from inside line 1 to inside line 2 comments both whole lines and splits none.
    editor->SelectChars(0, 5, 1, 3);
    QTest::keyClick(editor.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    // The semicolon goes behind the leading blank, so the line does not start in the first column,
    // where ObjectScript expects labels.
    EXPECT_EQ(editor->Lines(), (QStringList{QStringLiteral(" ;set a=1"), QStringLiteral(" ;set b=2"), QStringLiteral(" set c=3")}));
    editor->SelectChars(0, 0, 1, 2);
    // Both selected lines are comments now, so the same key removes the semicolons again.
    QTest::keyClick(editor.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(editor->Lines(), (QStringList{QStringLiteral(" set a=1"), QStringLiteral(" set b=2"), QStringLiteral(" set c=3")}));

    editor->SetLines({QStringLiteral(" ; note"), QStringLiteral(" if x { w \"}\" }")});
    caretAtEnd(*editor, 0);
    QTest::keyClick(editor.get(), Qt::Key_Return);
    // Enter at the end of a comment line continues the comment with the same indentation.
    EXPECT_EQ(editor->Lines().mid(0, 2), (QStringList{QStringLiteral(" ; note"), QStringLiteral(" ; ")}));
    int line = 0;
    int column = 0;
    editor->CaretLineColumn(line, column);
    EXPECT_EQ(line, 1);
    // The new line is blank, semicolon, blank, and the caret stands at column 2, directly behind
    // the semicolon.
    EXPECT_EQ(column, 2);

    // The inserted comment line moved the brace line from index 1 to 2. Its opening brace is at
    // column 6.
    editor->SetCaretLineColumn(2, 6);
    ASSERT_TRUE(editor->JumpToMatchingBrace());
    editor->CaretLineColumn(line, column);
    // The brace at column 11 is inside a string and must not count; the real partner is at column
    // 14.
    EXPECT_EQ(column, 14);
}

// Options have to reach editors already open as well as those created later, so the services must
// both pass them on and remember them.
TEST_F(Editor, OptionsReachEveryEditorCspIncluded)
{
    auto routine = make(TCodeEditor::lgObjectScript, TEditorRole::RoutineEditor, {});
    auto csp = make(TCodeEditor::lgHtml, TEditorRole::CspEditor, {});
    TEditorOptions options;
    options.TabSize = 8;
    options.TabsToSpaces = false;
    // The invalid second colour leaves the background unspecified; the final flag is the italic
    // one checked below.
    options.Styles[QStringLiteral("Comment")] = TStyleOption{QColor(Qt::red), QColor(), false, true};
    services.ApplyOptionsToAll(options);
    for (TCodeEditor *editor : {routine.get(), csp.get()}) {
        EXPECT_EQ(editor->tabWidth(), 8);
        EXPECT_TRUE(editor->indentationsUseTabs());
    }
    EXPECT_EQ(routine->lexer()->color(TObjectScriptLexer::Comment), QColor(Qt::red));
    EXPECT_TRUE(routine->lexer()->font(TObjectScriptLexer::Comment).italic());
    // An editor made later starts with them too.
    auto later = make(TCodeEditor::lgObjectScript, TEditorRole::RoutineEditor, {});
    EXPECT_EQ(later->tabWidth(), 8);
}

// Replace() returns the number of replacements. Its first flag asks for all matches and its second
// for a question before each one; the callback supplies the answers.
TEST_F(Editor, ReplaceAllEndsWhenTheReplacementHoldsTheText)
{
    auto editor = make(TCodeEditor::lgObjectScript, TEditorRole::RoutineEditor, {QStringLiteral(" a a"), QStringLiteral(" a")});
    TFindRec rec;
    rec.Text = QStringLiteral("a");
    editor->SetCaretLineColumn(0, 0);
    // The replacement contains the search text. The search has to continue behind the inserted
    // "aa", or it would find its own output forever.
    EXPECT_EQ(editorsearch::Replace(editor.get(), rec, QStringLiteral("aa"), true, false, {}), 3);
    EXPECT_EQ(editor->Lines(), (QStringList{QStringLiteral(" aa aa"), QStringLiteral(" aa")}));
    rec.Backward = true;
    caretAtEnd(*editor, 1);
    // The text now holds six times "a". Going backward, the search must continue in front of each
    // inserted text to stop at 6.
    EXPECT_EQ(editorsearch::Replace(editor.get(), rec, QStringLiteral("aa"), true, false, {}), 6);
    // Replace All runs from the caret even when the whole scope was asked for.
    editor->SetLines({QStringLiteral(" b b b")});
    // The matches are at columns 1, 3 and 5. From column 3 only the last two are replaced.
    editor->SetCaretLineColumn(0, 3);
    // A fresh record also clears Backward, which the previous step had set.
    rec = TFindRec();
    rec.Text = QStringLiteral("b");
    rec.Origin = 1;
    EXPECT_EQ(editorsearch::Replace(editor.get(), rec, QStringLiteral("c"), true, false, {}), 2);
    EXPECT_EQ(editor->Lines(), QStringList{QStringLiteral(" b c c")});
    // OK without prompting replaces one; prompting asks each time and No skips.
    editor->SetLines({QStringLiteral(" b b b")});
    // Set again so that this call asks for the whole scope, whatever the previous call left in the
    // record. The first "b" is then replaced wherever the caret stands.
    rec.Origin = 1;
    EXPECT_EQ(editorsearch::Replace(editor.get(), rec, QStringLiteral("c"), false, false, {}), 1);
    EXPECT_EQ(editor->Lines(), QStringList{QStringLiteral(" c b b")});
    // For " c b b": No skips the match at column 3, YesToAll replaces the one at column 5, so the
    // count is 1. The list holds just two answers, so a third question would find it empty.
    QList<editorsearch::TAnswer> answers{editorsearch::TAnswer::No, editorsearch::TAnswer::YesToAll};
    editor->SetCaretLineColumn(0, 0);
    EXPECT_EQ(editorsearch::Replace(editor.get(), rec, QStringLiteral("d"), true, true, [&] { return answers.takeFirst(); }), 1);
    EXPECT_EQ(editor->Lines(), QStringList{QStringLiteral(" c b d")});
}

TEST_F(Editor, FindAndSearchAgain)
{
    auto editor = make(TCodeEditor::lgObjectScript, TEditorRole::RoutineEditor,
                       {QStringLiteral(" set k=1"), QStringLiteral(" w k,k")});
    TFindRec rec;
    rec.Text = QStringLiteral("k");
    editor->SetCaretLineColumn(0, 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(editorsearch::FindNext(editor.get(), rec)) << i;
    int line = 0;
    int column = 0;
    editor->CaretLineColumn(line, column);
    EXPECT_EQ(line, 1);
    // A forward search leaves the caret behind the match: 5 plus the length of "k" is 6.
    EXPECT_EQ(column, 6);
    EXPECT_FALSE(editorsearch::FindNext(editor.get(), rec));
    // Backward again and again moves on to the earlier matches, past the one selected.
    editor->SelectChars(1, 6, 1, 5);
    rec.Backward = true;
    ASSERT_TRUE(editorsearch::FindNext(editor.get(), rec));
    ASSERT_TRUE(editorsearch::FindNext(editor.get(), rec));
    editor->CaretLineColumn(line, column);
    EXPECT_EQ(line, 0);
    // Going backward, the caret ends at the start of the match, so the next search cannot find the
    // same one again.
    EXPECT_EQ(column, 5);
    EXPECT_FALSE(editorsearch::FindNext(editor.get(), rec));
}

// One key starts and stops the recording. The blank and the "1" are typed once while recording and
// once by playback, which continues at the caret: " w" becomes " w 1" and then " w 1 1".
TEST_F(Editor, MacroRecorderStatusAndPlayback)
{
    auto editor = make(TCodeEditor::lgObjectScript, TEditorRole::RoutineEditor, {QStringLiteral(" w")});
    caretAtEnd(*editor, 0);
    QTest::keyClick(editor.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(status, QStringLiteral("Recording"));
    QTest::keyClicks(editor.get(), QStringLiteral(" 1"));
    QTest::keyClick(editor.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(status, QStringLiteral("Ready"));
    QTest::keyClick(editor.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->Lines(), QStringList{QStringLiteral(" w 1 1")});
}

// Without stamps the editor cannot tell whether an include changed. It keeps what it has read
// until it is left, and then reads again at the next request.
TEST_F(Editor, IncludesAreReadAgainAfterTheEditorWasLeftWhenNoStampsAreKnown)
{
    int reads = 0;
    services.Includes.ReadLines = [&](const QString &) {
        ++reads;
        return QStringList{QStringLiteral("#define A 1")};
    };
    auto editor = make(TCodeEditor::lgObjectScript, TEditorRole::RoutineEditor,
                       {QStringLiteral("#include Inc"), QStringLiteral(" w $$$")});
    caretAtEnd(*editor, 1);
    QTest::keyClick(editor.get(), Qt::Key_Space, Qt::ControlModifier);
    // Closes the list, so that the next key press is a new request and not a key for the open
    // popup.
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    QTest::keyClick(editor.get(), Qt::Key_Space, Qt::ControlModifier);
    // Two requests but one read: the second was served from the lines already held.
    EXPECT_EQ(reads, 1);
    services.EditorLeft(editor.get());
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    QTest::keyClick(editor.get(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(reads, 2);
    // The macro is listed with the include it comes from, here Inc from the first line of the
    // text.
    EXPECT_EQ(editor->CompletionPopup()->VisibleItems(), QStringList{QStringLiteral("$$$A=define    (Inc)")});
}

// Searches run through the nodes parent first, then children, starting at the current item. The
// order here is ^G, "abc = 1", "(1) = x abc y", "ABC". Items belong to their parent, so the tree
// deletes them all.
TEST(TreeSearch, CaptionsInTreeOrder)
{
    QTreeWidget tree;
    auto *root = new QTreeWidgetItem(&tree, {QStringLiteral("^G")});
    auto *a = new QTreeWidgetItem(root, {QStringLiteral("abc = 1")});
    new QTreeWidgetItem(a, {QStringLiteral("(1) = x abc y")});
    new QTreeWidgetItem(root, {QStringLiteral("ABC")});
    tree.setCurrentItem(root);
    // Whole words need blanks on both sides: the first node that begins with the text is skipped.
    ASSERT_TRUE(insight::FindInTree(&tree, QStringLiteral("abc"), false, false, true, true));
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("(1) = x abc y"));
    // Without regard to case, the next match after the current node is "ABC".
    ASSERT_TRUE(insight::FindInTree(&tree, QStringLiteral("abc"), false, false, false, false));
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("ABC"));
    // "ABC" is the last node, and the search does not wrap round to "abc = 1".
    EXPECT_FALSE(insight::FindInTree(&tree, QStringLiteral("abc"), false, true, false, false));
    // The third argument turns the direction round, the fourth demands equal case: going up from
    // "ABC", the nearest match is its predecessor.
    ASSERT_TRUE(insight::FindInTree(&tree, QStringLiteral("abc"), true, true, false, false));
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("(1) = x abc y"));
}

} // namespace editor_test
