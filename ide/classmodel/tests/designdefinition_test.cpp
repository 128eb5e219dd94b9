// The form design kept as " ;" lines inside the DesignDefinition methods: writing, cutting at the
// size limit and reading back.

#include "core/tests/latin1.h"
#include "ide/classmodel/cacheclass.h"

#include "ide/classmodel/tests/testprint.h"

#include <gtest/gtest.h>

namespace {

const QString Header = S("object DesignForm: TDesignForm");

QByteArray designOf(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

// A form class held in memory only (FindMethod never asks a server).
struct FormClass : TCacheClass {
    FormClass()
    {
        SetClassName(S("User.Form1"));
        Loaded = true;
        IsForm = true;
    }
};

TEST(DesignDefinition, WriteWrapsPrefixedLinesAndReplacesTheFirstLine)
{
    FormClass c;
    c.SetDesignBytes(designOf({S("object Form1: TForm1"), S("  Left = 8"), S(""), S("end")}));
    TCacheMethod *old = c.AddMethod(S("DesignDefinition"));
    old->FormalSpec = S("x");
    old->Implementation = QStringList{S("stale")};
    c.AddMethod(S("DesignDefinition3")); // removed before writing
    const QByteArray before = c.DesignBytes();

    c.WriteDesignDefinition();

    ASSERT_EQ(c.Methods.Count(), 1);
    const TCacheMethod *m = c.FindMethod(S("DesignDefinition"));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->FormalSpec.isEmpty());
    EXPECT_EQ(m->Implementation,
              (QStringList{S("#if 0"), S(" ;") + Header, S(" ;  Left = 8"), S(" ;"), S(" ;end"), S("#endif")}));
    EXPECT_EQ(c.DesignBytes(), before); // the design itself is not changed by writing
}

TEST(DesignDefinition, ReadTrimsAroundTheMarkAndSkipsOtherLines)
{
    FormClass c;
    c.AddMethod(S("DesignDefinition"))->Implementation = QStringList{
        S("#if 0"),
        S(" ;") + Header,
        S(" ;  Left = 8"),           // leading blanks after the mark survive
        S("   ;Caption = 'A'   "),   // blanks around the line do not
        S(" ;"),                     // an empty design line stays a line
        S("  s x=1"),                // typed code without the mark is ignored
        S("\t;Tab\t"),
        S("#endif"),
        S(" q"),
    };
    c.IsForm = false;
    c.JoinDesignDefinition();
    EXPECT_TRUE(c.IsForm);
    EXPECT_EQ(c.DesignBytes(), designOf({Header, S("  Left = 8"), S("Caption = 'A'"), S(""), S("Tab")}));
}

TEST(DesignDefinition, ReadStopsAtTheFirstMissingContinuation)
{
    FormClass c;
    c.AddMethod(S("DesignDefinition"))->Implementation = QStringList{S(" ;a")};
    c.AddMethod(S("DesignDefinition2"))->Implementation = QStringList{S(" ;c")};
    c.JoinDesignDefinition();
    EXPECT_EQ(c.DesignBytes(), designOf({S("a")}));

    c.AddMethod(S("DesignDefinition1"))->Implementation = QStringList{S(" ;b")};
    c.JoinDesignDefinition();
    EXPECT_EQ(c.DesignBytes(), designOf({S("a"), S("b"), S("c")}));
}

TEST(DesignDefinition, WithoutADesignMethodNothingChanges)
{
    FormClass c;
    c.IsForm = false;
    c.SetDesignBytes("binary form");
    c.JoinDesignDefinition();
    EXPECT_FALSE(c.IsForm);
    EXPECT_EQ(c.DesignBytes(), QByteArray("binary form"));
}

// Design lines whose stored form (" ;" + line, plus 2 for the line break) totals `total`
// characters: the header, then lines of 998 stored characters and one line that makes up the rest.
QStringList designTotalling(qint64 total)
{
    const qint64 headerCost = 2 + Header.size() + 2;
    QStringList lines{S("object Form1: TForm1")};
    qint64 left = total - headerCost;
    while (left > 0) {
        const qint64 cost = qMin<qint64>(left, 1000);
        lines.append(QString(int(cost - 4), QLatin1Char('x')));
        left -= cost;
    }
    return lines;
}

TEST(DesignDefinition, AtTheLimitTheDesignStaysInOneMethod)
{
    FormClass c;
    c.SetDesignBytes(designOf(designTotalling(TCacheClass::DesignPartLimit)));
    c.WriteDesignDefinition();
    ASSERT_EQ(c.Methods.Count(), 1);
    const TCacheMethod *m = c.Methods[0];
    EXPECT_EQ(m->Implementation.first(), S("#if 0"));
    EXPECT_EQ(m->Implementation.last(), S("#endif"));
    EXPECT_FALSE(m->Implementation.contains(S(" q")));
}

TEST(DesignDefinition, PastTheLimitTheLinesContinueInNumberedMethodsAndReadBackWhole)
{
    FormClass c;
    const QStringList lines = designTotalling(TCacheClass::DesignPartLimit + 5000);
    c.SetDesignBytes(designOf(lines));
    c.WriteDesignDefinition();

    ASSERT_EQ(c.Methods.Count(), 2);
    const TCacheMethod *first = c.FindMethod(S("DesignDefinition"));
    const TCacheMethod *second = c.FindMethod(S("DesignDefinition1"));
    ASSERT_TRUE(first && second);
    // A part that was cut ends with the close and a quit; the last part only with the close.
    EXPECT_EQ(first->Implementation.mid(first->Implementation.size() - 2), (QStringList{S("#endif"), S(" q")}));
    EXPECT_EQ(second->Implementation.first(), S("#if 0"));
    EXPECT_EQ(second->Implementation.last(), S("#endif"));
    EXPECT_EQ(second->PublicList, S("MApplication"));
    EXPECT_TRUE(second->FormalSpec.isEmpty());
    // The cut comes after the line that passes the limit, so a part holds just over it.
    qint64 firstSize = 0;
    for (const QString &line : first->Implementation)
        if (line.startsWith(S(" ;")))
            firstSize += line.size() + 2;
    EXPECT_GT(firstSize, TCacheClass::DesignPartLimit);
    EXPECT_LE(firstSize, TCacheClass::DesignPartLimit + 1000);

    // Reading joins every part, no line lost or doubled.
    QStringList expected = lines;
    expected[0] = Header;
    c.JoinDesignDefinition();
    EXPECT_EQ(c.DesignBytes(), designOf(expected));
}

TEST(DesignDefinition, SplitWithoutWrapAddsNoMarkers)
{
    FormClass c;
    TCacheMethod *m = c.AddMethod(S("DesignDefinition"));
    m->Implementation = QStringList{S(" ;a"), S(" ;b")};
    c.SplitDesignDefinition(m, false);
    EXPECT_EQ(m->Implementation, (QStringList{S(" ;a"), S(" ;b")}));
}

} // namespace
