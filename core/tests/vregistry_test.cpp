#include "core/tests/latin1.h"
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/tests/qtprinters.h"
#include "core/vregistry.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

const char *const Root = "Software\\Dravex\\Korvel Developer";
const char *const Group = "Software/Dravex/Korvel Developer";

class VRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FPath = FDir.filePath(S("settings.ini"));
    }

    // The development environment's kind of table, in one file per test.
    std::unique_ptr<TVRegistry> makeTable() const
    {
        auto table = std::make_unique<TVRegistry>();
        table->setSettingsFile(FPath);
        table->setRootKey(S(Root));
        table->AddEntry(S("CodeComplete"), S("Editor"), S("1"), etBool);
        table->AddEntry(S("TabWidth"), S("Editor"), S("4"), etInteger);
        table->AddEntry(S("EXIMPath"), QString(), S("/home/me/export"), etString);
        table->AddEntry(S("Width"), S("Main"), S("800"), etInteger);
        table->AddEntry(S("Width"), S("Other"), S("300"), etInteger);
        table->AddEntry(S("LoginPassword"), S("Login"), QString(), etString);
        return table;
    }

    QVariant stored(const QString &key) const
    {
        QSettings settings(FPath, QSettings::IniFormat);
        return settings.value(key);
    }

    QByteArray fileBytes() const
    {
        QFile file(FPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir FDir;
    QString FPath;
};

TEST_F(VRegistryTest, FirstLoadCreatesEveryValueFromItsDefault)
{
    auto table = makeTable();
    table->Loaded();
    EXPECT_EQ(stored(S(Group) + S("/Editor/CodeComplete")).toString(), S("1"));
    EXPECT_EQ(stored(S(Group) + S("/Editor/TabWidth")).toString(), S("4"));
    EXPECT_EQ(stored(S(Group) + S("/EXIMPath")).toString(), S("/home/me/export")); // no subkey: under the root
    EXPECT_EQ(stored(S(Group) + S("/Main/Width")).toString(), S("800"));
    EXPECT_EQ(stored(S(Group) + S("/Other/Width")).toString(), S("300"));

    const QVariant codeComplete = table->Get(S("CodeComplete"));
    EXPECT_EQ(codeComplete.typeId(), QMetaType::Bool);
    EXPECT_TRUE(codeComplete.toBool());
    const QVariant tabWidth = table->Get(S("TabWidth"));
    EXPECT_EQ(tabWidth.typeId(), QMetaType::Int);
    EXPECT_EQ(tabWidth.toInt(), 4);
}

TEST_F(VRegistryTest, StoredFormsByType)
{
    struct Case {
        TRegEntryType type;
        const char *defaultText, *storedText;
        QVariant value;
    };
    const Case cases[] = {
        {etBool, "1", "1", true},
        {etBool, "True", "1", true},
        {etBool, "FALSE", "0", false},
        {etBool, "-5", "1", true},
        {etInteger, "-42", "-42", -42},
        {etString, "a,b \"c\"", "a,b \"c\"", S("a,b \"c\"")},
        {etString, "", "", QString()},
        {etCurrency, "12.34567", "12.3457", 12.3457},
        {etCurrency, "-0.5", "-0.5000", -0.5},
        {etFloat, "1.5", "1.5", 1.5},
        {etFloat, "-2.5e-3", "-0.0025", -0.0025},
        {etDateTime, "36526.5", "36526.5", 36526.5},
        {etDate, "36526", "36526", 36526.0},
        {etTime, "0.25", "0.25", 0.25},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString name = S("Value%1").arg(++n);
        TVRegistry table;
        table.setSettingsFile(FPath);
        table.setRootKey(S(Root));
        table.AddEntry(name, S("Types"), S(c.defaultText), c.type);
        table.Loaded();
        EXPECT_EQ(stored(S(Group) + S("/Types/") + name).toString(), S(c.storedText)) << c.defaultText;
        const QVariant value = table.Get(name);
        if (c.value.typeId() == QMetaType::Double) {
            EXPECT_DOUBLE_EQ(value.toDouble(), c.value.toDouble()) << c.defaultText;
        } else {
            EXPECT_EQ(value, c.value) << c.defaultText;
        }
        // A second table reads the same value back from the file.
        TVRegistry again;
        again.setSettingsFile(FPath);
        again.setRootKey(S(Root));
        again.AddEntry(name, S("Types"), S("0"), c.type);
        again.Loaded();
        EXPECT_EQ(again.Get(name), value) << c.defaultText;
    }
}

TEST_F(VRegistryTest, SecondLoadFindsTheValuesAndWritesNothing)
{
    makeTable()->Loaded();
    {
        QSettings settings(FPath, QSettings::IniFormat);
        settings.setValue(S(Group) + S("/Editor/TabWidth"), S("8"));
    }
    const QByteArray before = fileBytes();
    auto table = makeTable();
    table->Loaded();
    EXPECT_EQ(table->Get(S("TabWidth")).toInt(), 8);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(VRegistryTest, GetMatchesNameAndSubkeyWithoutCase)
{
    auto table = makeTable();
    table->Loaded();
    struct Case {
        const char *name, *subKey;
        QVariant expected;
    };
    const Case cases[] = {
        {"codecomplete", "", true},
        {"CODECOMPLETE", "editor", true},
        {"Width", "", 800},            // the first in table order
        {"width", "OTHER", 300},
        {"Width", "Main", 800},
        {"TabWidth", "Main", S("")},   // the subkey must match when given
        {"Nothing", "", S("")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(table->Get(S(c.name), S(c.subKey)), c.expected) << c.name << "/" << c.subKey;
}

TEST_F(VRegistryTest, SetWritesThroughAndAnotherTableSeesIt)
{
    auto first = makeTable();
    first->Loaded();
    first->Set(S("TabWidth"), S("12"));
    first->Set(S("codecomplete"), S("false"));
    first->Set(S("Width"), 5, S("other"));
    first->Set(S("EXIMPath"), true);
    EXPECT_EQ(first->Get(S("TabWidth")), QVariant(12));
    EXPECT_EQ(first->Get(S("Width"), S("Main")), QVariant(800));

    auto second = makeTable();
    second->Loaded();
    EXPECT_EQ(second->Get(S("TabWidth")), QVariant(12));
    EXPECT_EQ(second->Get(S("CodeComplete")), QVariant(false));
    EXPECT_EQ(second->Get(S("Width"), S("Other")), QVariant(5));
    EXPECT_EQ(second->Get(S("Width"), S("Main")), QVariant(800));
    EXPECT_EQ(second->Get(S("EXIMPath")), QVariant(S("True")));
    EXPECT_EQ(stored(S(Group) + S("/Editor/CodeComplete")).toString(), S("0"));

    // Numbers given to an integer entry round half to even.
    first->Set(S("TabWidth"), 6.5);
    EXPECT_EQ(first->Get(S("TabWidth")), QVariant(6));
}

TEST_F(VRegistryTest, SetOfUnknownOrUnconvertibleValueChangesNothing)
{
    auto table = makeTable();
    table->Loaded();
    const QByteArray before = fileBytes();
    table->Set(S("NoSuchSetting"), S("x"));
    table->Set(S("TabWidth"), S("x"), S("NoSuchSubkey"));
    EXPECT_EQ(fileBytes(), before);

    EXPECT_THROW(table->Set(S("TabWidth"), S("wide")), EConvertError);
    EXPECT_THROW(table->Set(S("CodeComplete"), S("maybe")), EConvertError);
    EXPECT_THROW(table->Set(S("TabWidth"), 1e12), EConvertError);
    EXPECT_EQ(table->Get(S("TabWidth")), QVariant(4));
    EXPECT_EQ(table->Get(S("CodeComplete")), QVariant(true));
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(VRegistryTest, BadStoredValueOrDefaultIsAClearError)
{
    makeTable()->Loaded();
    {
        QSettings settings(FPath, QSettings::IniFormat);
        settings.setValue(S(Group) + S("/Editor/TabWidth"), S("wide"));
    }
    try {
        makeTable()->Loaded();
        FAIL() << "no error for a bad stored value";
    } catch (const EConvertError &error) {
        EXPECT_TRUE(error.message().contains(S("TabWidth"))) << error.what();
        EXPECT_TRUE(error.message().contains(S("wide"))) << error.what();
    }

    TVRegistry table;
    table.setSettingsFile(FPath);
    table.setRootKey(S(Root));
    table.AddEntry(S("Count"), QString(), S("many"), etInteger);
    EXPECT_THROW(table.Loaded(), EConvertError);
    EXPECT_FALSE(QSettings(FPath, QSettings::IniFormat).contains(S(Group) + S("/Count")));
}

TEST_F(VRegistryTest, KeysOfAnotherLetterCaseAreTheSameKeys)
{
    {
        QSettings settings(FPath, QSettings::IniFormat);
        settings.setValue(S("software/dravex/korvel developer/editor/codecomplete"), S("0"));
    }
    auto table = makeTable();
    table->Loaded();
    EXPECT_EQ(table->Get(S("CodeComplete")), QVariant(false));
    table->Set(S("CodeComplete"), true);
    int spellings = 0;
    for (const QString &key : QSettings(FPath, QSettings::IniFormat).allKeys())
        spellings += key.endsWith(S("codecomplete"), Qt::CaseInsensitive) ? 1 : 0;
    EXPECT_EQ(spellings, 1);
    EXPECT_EQ(stored(S("software/dravex/korvel developer/editor/codecomplete")).toString(), S("1"));
}

TEST_F(VRegistryTest, PasswordsNeverReachTheFile)
{
    auto table = makeTable();
    table->Loaded();
    table->Set(S("LoginPassword"), S("s3cret"));
    EXPECT_EQ(table->Get(S("LoginPassword")), QVariant(S("s3cret")));
    EXPECT_FALSE(fileBytes().contains("s3cret"));
    EXPECT_FALSE(fileBytes().contains("LoginPassword"));
}

TEST_F(VRegistryTest, RawStoreReadsAliasKeys)
{
    SettingsStore store(FPath);
    store.setValue(S("SOFTWARE\\Dravex\\QRVXDCLI\\Aliases\\Local"), S("Port"), S("1972"));
    EXPECT_TRUE(store.contains(S("Software/Dravex/QRVXDCLI/Aliases/local"), S("port")));
    EXPECT_EQ(store.value(S("Software\\Dravex\\QRVXDCLI\\Aliases\\Local"), S("PORT")), S("1972"));
    EXPECT_EQ(store.subKeys(S("Software\\Dravex\\QRVXDCLI\\Aliases")), QStringList{S("Local")});
    EXPECT_FALSE(store.contains(S("Software\\Dravex\\QRVXDCLI\\Aliases\\Other"), S("Port")));
    store.remove(S("Software\\Dravex\\QRVXDCLI\\Aliases\\Local"), S("Port"));
    EXPECT_FALSE(store.contains(S("Software\\Dravex\\QRVXDCLI\\Aliases\\Local"), S("Port")));
}

} // namespace
