#include "ide/codeeditor/lexers.h"

#include <gtest/gtest.h>

namespace lexer_test {

using S = TObjectScriptLexer;

// The style of every character as one letter: . default, c comment, s string, L label, n number,
// f function, m macro, p preprocessor, k command, r class reference, d dot block.
QString styleString(const QList<int> &styles)
{
    static const char letters[] = ".csLnfmpkrd";
    QString out;
    for (int s : styles)
        out += QLatin1Char(letters[s]);
    return out;
}

TEST(ObjectScriptLexer, StylesOneLine)
{
    const struct {
        const char *line;
        const char *styles;
    } cases[] = {
        {"Go s x=1", "LL.k...n"},
        {" s:x=1 x=2  q  w 1", ".k...n...n..k..k.n"},
        {" . . w \"a;b\" ; c", ".d.d.k.sssss.ccc"},
        {" d ##class(A.B).Run()", ".k.rrrrrrrrrrrr......"},
        {" w $p(x),$$L,$$$M", ".k.ff....fff.mmmm"},
        {" w 1 // x", ".k.n.cccc"},
        {"#include Consts", "ppppppppppppppp"},
        {" w x /* y */ w", ".k...ccccccc.k"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(styleString(S::StyleLine(QString::fromUtf8(c.line))), QString::fromLatin1(c.styles)) << c.line;
}

TEST(ObjectScriptLexer, BlockCommentsRunOverLines)
{
    bool block = false;
    EXPECT_EQ(styleString(S::StyleLine(QStringLiteral(" w 1 /* a"), block)), QStringLiteral(".k.n.cccc"));
    EXPECT_TRUE(block);
    EXPECT_EQ(styleString(S::StyleLine(QStringLiteral("Label {"), block)), QStringLiteral("ccccccc"));
    EXPECT_TRUE(block);
    EXPECT_EQ(styleString(S::StyleLine(QStringLiteral(" */ q"), block)), QStringLiteral("ccc.k"));
    EXPECT_FALSE(block);
}

} // namespace lexer_test
