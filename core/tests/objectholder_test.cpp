#include "core/tests/latin1.h"
#include <gtest/gtest.h>

#include "core/delphifloat.h"
#include "core/mconnect.h"
#include "core/objectholder.h"
#include "core/tests/qtprinters.h"
#include "core/tests/testapplication.h"

#include <QDate>
#include <QLocale>

// The holder against the test server is tested with the list query in core/tests/server.

namespace {

TEST(ObjectHolder, CommaText)
{
    struct Case {
        const char *text;
        QStringList items;
    };
    const Case cases[] = {
        {"Name:%String,Super:%String", {S("Name:%String"), S("Super:%String")}},
        {"  Name , Age ", {S("Name"), S("Age")}},
        {"a,,b", {S("a"), S(""), S("b")}},          // two commas: an empty item
        {"a,b,", {S("a"), S("b")}},                 // a trailing comma: none
        {"a b,c", {S("a"), S("b"), S("c")}},        // a blank ends an item too
        {"\"x, y\",z", {S("x, y"), S("z")}},         // quoted items keep commas and blanks
        {"\"say \"\"hi\"\"\",z", {S("say \"hi\""), S("z")}},
        {"\"\",a", {S(""), S("a")}},
        {"\"open", {S("open")}},                    // an unclosed quote runs to the end, nothing lost
        {"\t\r\na:%String", {S("a:%String")}},     // control characters count as blanks
        {"", {}},
        {"   ", {}},
        {",", {S("")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitCommaText(S(c.text)), c.items) << c.text;
}

TEST(ObjectHolder, QueryArgumentsAsObjectScript)
{
    QObject object;
    int target = 0;
    struct Case {
        const char *what;
        QVariantList args;
        const char *expected;
    };
    const Case cases[] = {
        {"mixed kinds", {5, S("abc"), true, 2.5}, "5,\"abc\",1,2.5"},
        {"quote doubled", {S("a\"b"), S("\"\"")}, "\"a\"\"b\",\"\"\"\"\"\""},
        {"integers", {qlonglong(1234567890123LL), -3, 0u, false}, "1234567890123,-3,0,0"},
        {"floats", {0.1, 1e20, 1.0 / 3, 2.5f, -0.0}, "0.1,1E20,0.333333333333333,2.5,0"},
        {"characters", {QVariant::fromValue(QChar(u'x')), QVariant::fromValue('y')}, "\"x\",\"y\""},
        {"server bytes", {QByteArray("caf\xe9")}, "\"caf\xe9\""},
        {"object by class name", {QVariant::fromValue(&object)}, "\"QObject\""},
        {"variant text", {QDate(2024, 1, 2)}, "\"2024-01-02\""},
        {"empty value keeps its place", {QVariant(), 1}, "\"\",1"},
        // Kinds without a text are left out, and the next value takes no leading comma.
        {"pointer first", {QVariant::fromValue(static_cast<void *>(&target)), 7}, "7"},
        {"null object", {QVariant::fromValue(static_cast<QObject *>(nullptr)), S("z")}, "\"z\""},
        {"none", {}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMObject::QueryArgs(c.args), QString::fromLatin1(c.expected)) << c.what;
}

TEST(ObjectHolder, FloatArgumentsKeepThePointInAnyLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    setKorvelDecimalSeparator(',');
    const QString text = TMObject::QueryArgs({2.5, 1234.75});
    QLocale::setDefault(saved);
    resetKorvelDecimalSeparator();
    EXPECT_EQ(text, S("2.5,1234.75"));
}

// Records what the holder does to its list query.
class RecordingTarget : public IClassQueryTarget {
public:
    QStringList calls;
    bool active = true;
    bool isQueryActive() const override { return active; }
    void setQueryActive(bool value) override
    {
        active = value;
        calls << (value ? S("open") : S("close"));
    }
    void clearFieldDefinitions() override { calls << S("clear"); }
    void addStringFieldDefinition(const QString &name) override { calls << S("field ") + name; }
    void setSelectQueryText(const QString &text) override { calls << S("select ") + text; }
    void moveToFirstRow() override { calls << S("first"); }
};

TEST(ObjectHolder, MissingReferencesRaiseBeforeAnythingIsSent)
{
    ensureTestApplication();
    TMObjectHolder holder;
    RecordingTarget target;

    struct Case {
        bool connection, listQuery;
        const char *message;
    };
    const Case cases[] = {
        {false, false, "CacheConnect property is absent"},
        {false, true, "CacheConnect property is absent"},
        {true, false, "CacheListQuery property is absent"},
    };
    for (const Case &c : cases) {
        TMConnect connection;
        holder.SetCacheConnect(c.connection ? &connection : nullptr);
        holder.SetCacheListQuery(c.listQuery ? &target : nullptr);
        try {
            holder.RunClassQuery(S("Sample.Person"), S("ByName"));
            ADD_FAILURE() << "no error: " << c.message;
        } catch (const ECacheObjectError &e) {
            EXPECT_EQ(e.message(), S(c.message));
        }
        EXPECT_EQ(holder.Objects().Count(), 0);
        EXPECT_TRUE(target.calls.isEmpty());
    }
}

TEST(ObjectHolder, AFailedRequestLeavesTheListQueryAndNoObject)
{
    ensureTestApplication();
    TMConnect connection; // never connected: every request fails
    RecordingTarget target;
    TMObjectHolder holder;
    holder.SetCacheConnect(&connection);
    holder.SetCacheListQuery(&target);
    EXPECT_THROW(holder.RunClassQuery(S("Sample.Person"), S("ByName"), {1}), EMConnectError);
    EXPECT_TRUE(target.calls.isEmpty());
    EXPECT_TRUE(target.active);
    EXPECT_EQ(holder.Objects().Count(), 0);
}

TEST(ObjectHolder, ObjectsTakeTheHoldersReferences)
{
    ensureTestApplication();
    RecordingTarget target;
    auto holder = std::make_unique<TMObjectHolder>();
    holder->SetCacheListQuery(&target);
    TMObject *withNone = nullptr;
    {
        TMConnect connection;
        holder->SetCacheConnect(&connection);
        TMObject *object = holder->Objects().Add();
        EXPECT_EQ(object->CacheConnect(), &connection);
        EXPECT_EQ(object->CacheListQuery(), &target);
        EXPECT_EQ(holder->Objects().Holder(), holder.get());
        withNone = object;
    }
    // The connection went away: neither the holder nor its object keeps a dangling reference.
    EXPECT_EQ(holder->CacheConnect(), nullptr);
    EXPECT_EQ(withNone->CacheConnect(), nullptr);
    EXPECT_THROW(withNone->FindCompiledQuery(S("Q")), ECacheObjectError);

    // A new class name with no records read changes only the name.
    withNone->SetClassName(S("A"));
    EXPECT_EQ(withNone->ClassName(), S("A"));
    EXPECT_FALSE(withNone->RecordsRead());

    EXPECT_EQ(holder->Objects().Count(), 1);
    EXPECT_THROW(holder->Objects().GetItem(1), ECacheObjectError);
    EXPECT_TRUE(holder->Objects().Remove(withNone));
    EXPECT_EQ(holder->Objects().Count(), 0);

    // Objects still in the collection go with the holder (the sanitizer watches for leaks).
    holder->Objects().Add();
    holder->Objects().Add();
    holder.reset();
}

} // namespace
