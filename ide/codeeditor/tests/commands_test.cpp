/*
 * Checks the editor's text helpers on literal lines: comment toggling, Enter, brace matching,
 * routine names, caret display, snippets and searching. Line and column arguments count from 0,
 * while search positions count from 1 with 0 for no match. In the class search one TFindRec is
 * carried from call to call, so the order of those steps matters.
 */
#include "ide/codeeditor/editorcommands.h"
#include "ide/codeeditor/findreplace.h"
#include "ide/codeeditor/templateinsert.h"

#include <gtest/gtest.h>

namespace commands_test {

TEST(EditorCommands, ToggleCommentAddsThenRemovesMarks)
{
    // A mixed block: one plain line, one empty, one already marked. The plain line is enough to
    // make the call add marks, the marked one gets no second mark, and the result ends in a line
    // break the input lacked.
    const QString lines = QStringLiteral(" set a=1\n\n ;set b=2");
    const QString added = insight::ToggleComment(lines, QStringLiteral(";"));
    EXPECT_EQ(added, QStringLiteral(" ;set a=1\n\n ;set b=2\n"));
    EXPECT_EQ(insight::ToggleComment(added, QStringLiteral(";")), QStringLiteral(" set a=1\n\n set b=2\n"));
    // A line of blanks only gets the mark before its last character.
    EXPECT_EQ(insight::ToggleComment(QStringLiteral("x\n   "), QStringLiteral(";")), QStringLiteral(";x\n  ; \n"));
}

TEST(EditorCommands, EnterContinuesCommentsAndDotBlocks)
{
    // In the first row the prefix " . . " is 5 characters long and the text after the caret, "
    // x=1", follows it, hence two blanks and column 5. A bare " ;" is not continued.
    const struct {
        const char *line;
        int caret;
        bool handled;
        const char *kept;
        const char *newLine;
        int column;
    } cases[] = {
        {" . . set x=1", 8, true, " . . set", " . .  x=1", 5},
        {" ; note", 7, true, " ; note", " ; ", 2},
        {" set x=1", 8, false, "", "", 0},
        {" ;", 2, false, "", "", 0},
        {"", 0, false, "", "", 0},
        // The caret before the prefix: Enter works as usual.
        {" ; note", 1, false, "", "", 0},
    };
    for (const auto &c : cases) {
        const insight::TEnterSplit split = insight::AutoIndentOnEnter(QString::fromLatin1(c.line), c.caret);
        EXPECT_EQ(split.Handled, c.handled) << c.line;
        if (!c.handled)
            continue;
        EXPECT_EQ(split.Line, QString::fromLatin1(c.kept)) << c.line;
        EXPECT_EQ(split.NewLine, QString::fromLatin1(c.newLine)) << c.line;
        EXPECT_EQ(split.Column, c.column) << c.line;
    }
}

TEST(EditorCommands, BraceJumpSkipsCommentsAndStrings)
{
    const QStringList lines{QStringLiteral(" if x { /* } */ w \"; }\" ; }"), QStringLiteral("  // }"),
                            QStringLiteral("  w 1 }")};
    int line = -1;
    int column = -1;
    ASSERT_TRUE(insight::MatchingBrace(lines, 0, 6, line, column));
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 6);
    ASSERT_TRUE(insight::MatchingBrace(lines, 2, 6, line, column));
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 6);
    // Nested braces on one line; no match; not a brace.
    const QStringList nested{QStringLiteral("{ { } }")};
    ASSERT_TRUE(insight::MatchingBrace(nested, 0, 0, line, column));
    EXPECT_EQ(column, 6);
    // In order: the only "}" is in a comment, column 1 is a blank, and column 40 is past the end.
    EXPECT_FALSE(insight::MatchingBrace({QStringLiteral("{ ; }")}, 0, 0, line, column));
    EXPECT_FALSE(insight::MatchingBrace(nested, 0, 1, line, column));
    EXPECT_FALSE(insight::MatchingBrace(nested, 0, 40, line, column));
}

TEST(EditorCommands, OtherRoutineNameAndCaretDisplay)
{
    // The trailing "*" is dropped and the extension is matched by case, so ".mac" has no
    // counterpart.
    EXPECT_EQ(insight::OtherRoutineName(QStringLiteral("ABC.MAC*")), QStringLiteral("ABC.INT"));
    EXPECT_EQ(insight::OtherRoutineName(QStringLiteral("ABC.INT")), QStringLiteral("ABC.MAC"));
    EXPECT_EQ(insight::OtherRoutineName(QStringLiteral("ABC.mac")), QString());
    EXPECT_EQ(insight::OtherRoutineName(QStringLiteral("ABC.INC")), QString());

    QStringList lines;
    for (int i = 0; i < 12; ++i)
        lines.append(i == 2 || i == 6 ? QStringLiteral(" \t") : QStringLiteral(" w %1").arg(i));
    EXPECT_EQ(insight::CaretPositionText(lines, 9, 4, true), QStringLiteral("5:10"));
    EXPECT_EQ(insight::CaretPositionText(lines, 9, 4, false), QStringLiteral("5:8"));
    EXPECT_EQ(insight::CaretPositionText(lines, 20, 0, false), QString());
}

TEST(TemplateText, CaretAtTheBarWithCrLfLineBreaks)
{
    // The bar follows 13 characters, a CR LF pair and two blanks, so the caret is at 13 + 2 + 2 =
    // 17.
    const insight::TTemplateText t = insight::TemplateText(QStringLiteral("for i=1:1:n {\n  |\n}"));
    EXPECT_EQ(t.Text, QStringLiteral("for i=1:1:n {\r\n  \r\n}"));
    // Two characters per line break before the bar.
    EXPECT_EQ(t.Caret, 17);
    EXPECT_EQ(insight::TemplateText(QStringLiteral("quit")).Caret, -1);
    EXPECT_EQ(insight::TemplateText(QStringLiteral("a|b|c")).Text, QStringLiteral("ab|c"));
}

TEST(TextSearch, WholeWordsCaseAndDirection)
{
    // A letter or digit beside the match spoils a whole word, as in "xab" and "ab2", but ";" does
    // not. An empty pattern finds nothing.
    const struct {
        const char *pattern;
        const char *text;
        bool whole;
        bool caseSensitive;
        bool backward;
        int position;
    } cases[] = {
        {"ab", "x ab;", true, false, false, 3},
        {"ab", "xab", true, false, false, 0},
        {"ab", "ab2", true, false, false, 0},
        {"ab", "ab", true, false, false, 1},
        {"ab", "x ab", true, false, false, 3},
        {"AB", "x ab", false, true, false, 0},
        {"AB", "x ab", false, false, false, 3},
        {"ab", "ab ab", false, false, true, 4},
        {"", "ab", false, false, false, 0},
        {"abc", "ab", false, false, false, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(insight::SearchText(QString::fromLatin1(c.pattern), QString::fromLatin1(c.text), c.whole,
                                      c.caseSensitive, c.backward),
                  c.position)
            << c.pattern << " in " << c.text;
}

TEST(TextSearch, OffsetsCountLineBreaksTwiceAndCharactersOnce)
{
    const QStringList lines{QStringLiteral("abc"), QStringLiteral("éü"), QStringLiteral("x")};
    EXPECT_EQ(insight::LineColumnToOffset(lines, 0, 2), 2);
    EXPECT_EQ(insight::LineColumnToOffset(lines, 1, 0), 5);
    EXPECT_EQ(insight::LineColumnToOffset(lines, 2, 1), 10);
    EXPECT_EQ(insight::OffsetToLineColumn(lines, 5), QPoint(0, 1));
    EXPECT_EQ(insight::OffsetToLineColumn(lines, 7), QPoint(2, 1));
    EXPECT_EQ(insight::OffsetToLineColumn(lines, 10), QPoint(1, 2));

    // From the cursor: forward after the start offset, backward before it.
    TFindRec rec;
    // The "x" characters stand at indexes 0, 4 and 7. Forward from 4 the second is found and comes
    // back as 5; backward the first comes back as 1.
    rec.Text = QStringLiteral("x");
    rec.StartOffset = 4;
    const QString text = QStringLiteral("x\r\nyx\r\nx");
    ASSERT_TRUE(insight::SearchInText(text, rec));
    EXPECT_EQ(insight::FoundOffsetInText(rec), 5);
    rec.Backward = true;
    ASSERT_TRUE(insight::SearchInText(text, rec));
    EXPECT_EQ(insight::FoundOffsetInText(rec), 1);
    // With Origin 1 the start offset no longer counts: backward, the last "x" at index 7 is found
    // and given as 8.
    rec.Origin = 1;
    ASSERT_TRUE(insight::SearchInText(text, rec));
    EXPECT_EQ(insight::FoundOffsetInText(rec), 8);
}

TEST(ClassSearch, GoesThroughTheMethodsWithoutWrappingAround)
{
    const QList<insight::TMethodCode> methods{{QStringLiteral("A"), QStringLiteral(" set k=1")},
                                              {QStringLiteral("B"), QStringLiteral(" w k, k")},
                                              {QStringLiteral("C"), QStringLiteral(" q k")}};
    TFindRec rec;
    rec.Text = QStringLiteral("k");
    // The call below passes method 1, which is B, yet scope 0 starts at A, where "k" is the sixth
    // character.
    rec.Scope = 0;
    // A fresh class-wide search walks the methods from the first.
    ASSERT_TRUE(insight::FindInMethods(QStringLiteral("P"), methods, 1, 0, rec));
    EXPECT_EQ(rec.MethodName, QStringLiteral("A"));
    EXPECT_EQ(rec.FoundPosition, 6);
    // Search again: after the selection in B, then C, then nothing (no wrap-around to A).
    ASSERT_TRUE(insight::ContinueInMethods(QStringLiteral("P"), methods, 1, 3, 4, rec));
    EXPECT_EQ(rec.FoundPosition, 7);
    ASSERT_TRUE(insight::ContinueInMethods(QStringLiteral("P"), methods, 1, 6, 7, rec));
    EXPECT_EQ(rec.MethodName, QStringLiteral("C"));
    EXPECT_FALSE(insight::ContinueInMethods(QStringLiteral("P"), methods, 2, 3, 4, rec));
    // Backward moves past the selected match instead of finding it again.
    rec.Backward = true;
    ASSERT_TRUE(insight::ContinueInMethods(QStringLiteral("P"), methods, 1, 6, 7, rec));
    EXPECT_EQ(rec.MethodName, QStringLiteral("B"));
    EXPECT_EQ(rec.FoundPosition, 4);
    ASSERT_TRUE(insight::ContinueInMethods(QStringLiteral("P"), methods, 1, 3, 4, rec));
    EXPECT_EQ(rec.MethodName, QStringLiteral("A"));
    // Selected-method scope stays in the method.
    rec.Scope = 1;
    rec.Backward = false;
    // With 6 to 7 selected B has no "k" left, and C is not tried although it has one.
    EXPECT_FALSE(insight::ContinueInMethods(QStringLiteral("P"), methods, 1, 6, 7, rec));
}

} // namespace commands_test
