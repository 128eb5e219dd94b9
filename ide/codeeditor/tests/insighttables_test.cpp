#include "ide/codeeditor/insighttables.h"

#include <gtest/gtest.h>

namespace insighttables_test {

TEST(InsightTables, BuiltinTablesHoldEveryEntryInOrder)
{
    TCacheFuncInfo os;
    EXPECT_EQ(os.Count(), 144);
    int functions = 0;
    for (int i = 0; i < os.Count(); ++i)
        functions += os.At(i).Kind == 0 ? 1 : 0;
    EXPECT_EQ(functions, 107);
    // Functions first, then the special variables; names stored in lower case.
    EXPECT_EQ(os.At(106).Name, QStringLiteral("$zzhex"));
    EXPECT_EQ(os.At(107).Name, QStringLiteral("$device"));
    EXPECT_EQ(os.At(107).Kind, 1);

    TCacheBasicFuncInfo basic;
    EXPECT_EQ(basic.Count(), 69);
    EXPECT_EQ(basic.At(66).Name, QStringLiteral("weekdayname"));
    EXPECT_EQ(basic.At(67).Name, QStringLiteral("weekdayname"));
    EXPECT_NE(basic.At(66).Template, basic.At(67).Template);
}

TEST(InsightTables, FindTemplateTakesTheFirstMatchInTableOrder)
{
    TCacheFuncInfo os;
    const struct {
        const char *text;
        const char *templ;
    } cases[] = {
        {"$P", "plist,delimiter,{from},{to}"},
        {"$p", "plist,delimiter,{from},{to}"},
        {"$Piece", "plist,delimiter,{from},{to}"},
        // Three records share $ZP: $ZPOSITION comes first.
        {"$ZP", "expression,field,{pitch}"},
        // Only the special variable $HOROLOG answers to $H.
        {"$H", ""},
        {"$nothing", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(os.FindTemplate(QString::fromLatin1(c.text)), QString::fromLatin1(c.templ)) << c.text;
}

TEST(InsightTables, DisplayListsShortenTemplatesAndKeyByAbbreviation)
{
    EXPECT_EQ(TCustomFuncInfo::ShortTemplate(QStringLiteral("expression,{position}")), QStringLiteral("expression,..."));
    EXPECT_EQ(TCustomFuncInfo::ShortTemplate(QStringLiteral("string_expression")), QStringLiteral("string_expression"));

    TCacheFuncInfo os;
    const QStringList &items = os.ItemList();
    const QStringList &keys = os.InsertList();
    ASSERT_EQ(items.size(), 144);
    ASSERT_EQ(keys.size(), 144);
    EXPECT_EQ(items.at(0), QStringLiteral("$ascii=function (expression,...)"));
    EXPECT_EQ(keys.at(0), QStringLiteral("$a"));
    EXPECT_EQ(items.at(4), QStringLiteral("$bitlogic=function (string_expression)"));
    // $LB stands as a name of its own beside $LISTBUILD, both keyed $lb.
    EXPECT_EQ(items.at(17), QStringLiteral("$listbuild=function (element,...)"));
    EXPECT_EQ(items.at(18), QStringLiteral("$lb=function (element,...)"));
    EXPECT_EQ(keys.at(17), keys.at(18));
    EXPECT_EQ(items.at(107), QStringLiteral("$device=var "));

    TCacheBasicFuncInfo basic;
    EXPECT_EQ(basic.ItemList().at(5), QStringLiteral("date=function ()"));
    EXPECT_TRUE(basic.InsertList().at(5).isEmpty());
}

TEST(InsightTables, MacrosComeFromTheTextAndItsIncludesInOrder)
{
    QStringList asked;
    const auto reader = [&](const QString &name) {
        asked.append(name);
        if (name == QLatin1String("Consts.INC"))
            return QStringList{QStringLiteral("#define Max(a,b) $select(a>b:a,1:b)"), QStringLiteral(" ; no macro")};
        return QStringList(); // a missing include has no lines
    };
    TCacheDefineInfo table(reader, QStringLiteral(" set x=1\r\n #DEFINE Max(a,b) a\r\n#define\tDEBUG"),
                           QStringLiteral("Consts,,Missing"));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Consts.INC"), QStringLiteral("Missing.INC")}));
    EXPECT_EQ(table.Items, (QStringList{QStringLiteral("$$$Max(a,b)=define     "), QStringLiteral("$$$DEBUG=define     "),
                                        QStringLiteral("$$$Max(a,b)=define    (Consts)")}));
    // Duplicates stay: one entry per definition.
    EXPECT_EQ(table.Keys, (QStringList{QStringLiteral("Max"), QStringLiteral("DEBUG"), QStringLiteral("Max")}));
}

TEST(InsightTables, IncludesAreReadOncePerTimeStamp)
{
    int reads = 0;
    QString stamp = QStringLiteral("66000,1");
    TIncludeCache cache;
    cache.ReadLines = [&](const QString &) {
        ++reads;
        return QStringList{QStringLiteral("#define A 1")};
    };
    cache.TimeStamp = [&](const QString &) { return stamp; };
    TCacheDefineInfo table([&](const QString &n) { return cache.Lines(n); }, QString(), QStringLiteral("Inc"));
    for (int i = 0; i < 5; ++i)
        table.Reload(QStringLiteral("Inc"), QString());
    EXPECT_EQ(reads, 1);
    stamp = QStringLiteral("66000,2");
    table.Reload(QStringLiteral("Inc"), QString());
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(table.Keys, QStringList{QStringLiteral("A")});
}

TEST(InsightTables, SystemObjects)
{
    TCacheSystemObjectSystem system({QStringLiteral("%SYSTEM.SQL"), QStringLiteral("%SYSTEM.SQL.Util"),
                                     QStringLiteral("%system.Lower"), QStringLiteral("Sample.Person")});
    QStringList items;
    QStringList keys;
    system.FillLists(items, keys);
    EXPECT_EQ(items, QStringList{QStringLiteral("SQL=property : %SYSTEM.SQL")});
    EXPECT_EQ(keys, QStringList{QStringLiteral("SQL")});

    TCacheSystemObjectErr err;
    EXPECT_EQ(err.PropertyType(QStringLiteral("number")), QString());
    EXPECT_EQ(err.PropertyType(QStringLiteral("Number")), QStringLiteral("(none)"));
    items.clear();
    keys.clear();
    err.FillLists(items, keys);
    EXPECT_EQ(items.at(3), QStringLiteral("Clear=method "));
    EXPECT_EQ(items.at(4), QStringLiteral("Raise=method (number,{description},{source})"));
}

} // namespace insighttables_test
