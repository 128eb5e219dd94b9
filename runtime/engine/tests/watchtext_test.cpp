// The watch windows' texts: values as literals, the names they hide, the names a user may type,
// the commands they send and the reading of object listings.

#include "runtime/engine/watchtext.h"

#include "core/errors.h"

#include <gtest/gtest.h>

namespace {

TEST(WatchText, VarValueToLiteral)
{
    const struct {
        QString value;
        const char *literal;
    } cases[] = {
        {QString(), "\"\""},
        {QStringLiteral("abc"), "\"abc\""},
        {QStringLiteral("say \"hi\""), "\"say \"\"hi\"\"\""},
        {QStringLiteral("a\"b\r\nc"), "\"a\"\"b\"_$C(13,10)_\"c\""},
        {QStringLiteral("\tx"), "$C(9)_\"x\""},
        {QStringLiteral("x\n"), "\"x\"_$C(10)"},
        {QString(QChar(0)), "$C(0)"},
        {QStringLiteral(" "), "\" \""},
        {QStringLiteral("\x7f\xe9"), "\"\x7f\xe9\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VarValueToLiteral(c.value), QString::fromLatin1(c.literal)) << c.literal;
}

TEST(WatchText, HiddenNames)
{
    for (const char *name : {"%obj", "%OBJlasterror", "%ZoQRi1", "%zoqriX", "ZQRpvtVAR", "zqrpvtPARAM3"})
        EXPECT_TRUE(IsWatchHiddenName(QString::fromLatin1(name))) << name;
    for (const char *name : {"%ob", "obj", "%ZoQR", "ZQRpv", "x%obj", "MApplication"})
        EXPECT_FALSE(IsWatchHiddenName(QString::fromLatin1(name))) << name;
}

TEST(WatchText, LocalVariableReferences)
{
    for (const char *text : {"x", "%", "%x1", "Abc9", "x(1)", "x(-1.5,.5,2.)", "x(\"a\")", "x(\"say \"\"hi\"\"\",3)",
                             "x(\"\")", "x(\"a,b)\")"})
        EXPECT_TRUE(IsLocalVariableReference(QString::fromLatin1(text))) << text;
    for (const char *text : {"", "1x", "^G", "x y", "x()", "x(1", "x(a)", "x($$f())", "x(1+2)", "x(\"a\"_\"b\")",
                             "x(\"a)", "x,^G=1", "@x", "x(1),y", "x(\"a\"\")", "x(- 1)", "x(1e3)", "x(\"\n\")", "x\n", "x(1)\n",
                             "x.y", "x(\"a\")(1)"})
        EXPECT_FALSE(IsLocalVariableReference(QString::fromLatin1(text))) << text;
}

TEST(WatchText, CommandsAreFilledAsTheirTemplatesSay)
{
    EXPECT_EQ(DumpObjectCommand(QStringLiteral(" 12 ").trimmed()), "DO DumpObject^%apiOBJ($zobjref(12)) w \" \"");
    for (const char *bad : {"", "12@Sample.X", "-1", "1)) k ^X w ((1", "9999999999999999999"})
        EXPECT_THROW(DumpObjectCommand(QString::fromLatin1(bad)), EDravexUserError) << bad;
    EXPECT_EQ(FillTemplate(kNextVariableTemplate, {"3", "\"%s%d\""}), "$ZU(42,$zu(41)-3,\"%s%d\")");
    EXPECT_EQ(FillTemplate("100%% %s", {"x"}), "100% x");
    // The listings are sent as they are written.
    EXPECT_STREQ(kListObjectsForVariables, "DO ListAllObjects^%apiOBJ() w !,\" \"");
    EXPECT_STREQ(kListObjects, "DO ListAllObjects^%apiOBJ() w \" \"");
}

TEST(WatchText, ObjectListingRows)
{
    const QByteArray heading = "Oref      Class name\r\n----      ----------\r\n";
    // The variables window's listing ends with a line break and a blank, the objects window's
    // with a blank only.
    const QByteArray body = "1         %TMApplication\r\n12        Sample.DemoMain\r\n";
    const QList<TWatchObjectRow> rows = ObjectListingRows(heading + body + "\r\n ");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Oref, QStringLiteral("1"));
    EXPECT_EQ(rows[0].ClassName, QStringLiteral("%TMApplication"));
    EXPECT_EQ(rows[1].Oref, QStringLiteral("12"));
    EXPECT_EQ(rows[1].ClassName, QStringLiteral("Sample.DemoMain"));

    const QList<TWatchObjectRow> kept = ObjectListingRows(heading + body + " ", true);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[1].Oref, QStringLiteral("12 "));
    EXPECT_EQ(kept[1].ClassName, QStringLiteral("Sample.DemoMain"));

    // Three lines or fewer hold no rows; a line without a blank is all reference.
    EXPECT_TRUE(ObjectListingRows("a\r\nb\r\nc").isEmpty());
    EXPECT_TRUE(ObjectListingRows("a\nb\n").isEmpty());
    EXPECT_TRUE(ObjectListingRows(QByteArray()).isEmpty());
    const QList<TWatchObjectRow> bare = ObjectListingRows("h\rh\r7\rend");
    ASSERT_EQ(bare.size(), 1);
    EXPECT_EQ(bare[0].Oref, QStringLiteral("7"));
    EXPECT_TRUE(bare[0].ClassName.isEmpty());
}

} // namespace
