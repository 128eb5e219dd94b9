// The foreign key dialog against the test server: the class and key choices come from its class
// queries; the properties, validation order and store are checked in the window.

#include "dialogtestsupport.h"

#include "core/errors.h"
#include "core/prompts.h"
#include "core/tests/server/fixture.h"
#include "ide/classdialogs/foreignkeyedit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

namespace foreignkeyedit_test {
using dialogtest::S;

class ForeignKeyEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A hidden class is no choice; an IDKEY of the referenced class is no key choice.
        server.connection->Execute(QByteArrayLiteral(
            "s ^KRVClassDef(\"Sample.Secret\")=1,^KRVClassDef(\"Sample.Secret\",\"Hidden\")=1"));
        server.connection->Execute(QByteArrayLiteral(
            "s ^KRVClassDef(\"Sample.Person\",\"Indices\",2)=\"PKey\","
            "^KRVClassDef(\"Sample.Person\",\"Indices\",2,\"IdKey\")=1,"
            "^KRVClassDef(\"Sample.Person\",\"Indices\",2,\"Properties\")=\"Name\""));

        TCacheClass *base = lookup.addClass(S("User.Base"));
        lookup.addProperty(base, "Code", "%String");
        lookup.addProperty(base, "Region", "%String");
        base->AddForeignKey(S("InheritedKey"));
        cls = lookup.addClass(S("User.Order"), S("User.Base"));
        for (const char *name : {"Customer", "Total", "Code"})
            lookup.addProperty(cls, name, "%String");
        key = cls->AddForeignKey(S("PersonKey"));
        key->Properties = S("Total,Customer");
        key->ReferencedClass = S("Sample.Person");
        key->ReferencedKey = S("NameIdx");
        key->OnDelete = S("cascade");
        key->Description = S("Who ordered");

        auto scripted = std::make_unique<ScriptedUserPrompts>();
        prompts = scripted.get();
        scope = std::make_unique<ScopedUserPrompts>(std::move(scripted));
        form = std::make_unique<TForeignKeyEdit>(lookup, server.connection.get());
        form->LoadForeignKey(cls, *key);
    }

    QStringList texts(const char *listName) const
    {
        QStringList result;
        auto *list = form->findChild<QListWidget *>(S(listName));
        for (int i = 0; list && i < list->count(); ++i)
            result << list->item(i)->text();
        return result;
    }
    QStringList items(QComboBox *combo) const
    {
        QStringList result;
        for (int i = 0; i < combo->count(); ++i)
            result << combo->itemText(i);
        return result;
    }
    QComboBox *classes() const { return form->findChild<QComboBox *>(S("ClassesList")); }
    QComboBox *keys() const { return form->findChild<QComboBox *>(S("KeysList")); }
    void selectIn(const char *listName, const char *text)
    {
        auto *list = form->findChild<QListWidget *>(S(listName));
        list->setCurrentItem(list->findItems(S(text), Qt::MatchExactly).value(0));
    }

    servertest::ServerClient server{ts::VersionProfile::V50, true};
    dialogtest::TestClassLookup lookup;
    TCacheClass *cls = nullptr;
    TForeignKey *key = nullptr;
    ScriptedUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scope;
    std::unique_ptr<TForeignKeyEdit> form;
};

TEST_F(ForeignKeyEditTest, LoadOffersVisibleClassesAndKeepsTheKeyOrder)
{
    const QStringList classNames = items(classes());
    EXPECT_TRUE(classNames.contains(S("Sample.Person")));
    EXPECT_FALSE(classNames.contains(S("Sample.Secret")));
    QStringList sorted = classNames;
    sorted.sort();
    EXPECT_EQ(classNames, sorted);
    EXPECT_EQ(classes()->currentText(), S("Sample.Person"));
    EXPECT_EQ(keys()->currentText(), S("NameIdx"));
    EXPECT_EQ(keys()->count(), 0); // loading fills no key choices

    EXPECT_EQ(texts("UsedPropList"), QStringList({S("Total"), S("Customer")}));
    // Code is both the class's own and inherited: listed twice, once left after using it.
    EXPECT_EQ(texts("AvailablePropList"), QStringList({S("Code"), S("Code"), S("Region")}));
    selectIn("AvailablePropList", "Code");
    form->AddProperty();
    EXPECT_EQ(texts("AvailablePropList"), QStringList({S("Code"), S("Region")}));
    selectIn("UsedPropList", "Code");
    form->MoveUsed(-1);
    form->MoveUsed(-1);
    form->MoveUsed(-1);
    selectIn("UsedPropList", "Total");
    form->RemoveProperty();

    form->Button1Click();
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
    TForeignKey stored = *key;
    form->StoreForeignKey(stored);
    EXPECT_EQ(stored.Properties, S("Code,Customer"));
    EXPECT_EQ(stored.OnDelete, S("cascade"));
    EXPECT_EQ(stored.Description, S("Who ordered"));
}

TEST_F(ForeignKeyEditTest, KeysOfTheReferencedClassLeaveOutItsIdKey)
{
    form->ClassesListChange();
    EXPECT_EQ(items(keys()), QStringList({S("NameIdx")}));
    EXPECT_EQ(keys()->currentText(), S("NameIdx"));

    classes()->setCurrentText(S("Sample.Address")); // typing runs the change
    EXPECT_TRUE(items(keys()).isEmpty());
    EXPECT_TRUE(keys()->currentText().isEmpty());
}

TEST_F(ForeignKeyEditTest, OkNamesTheFirstMissingValue)
{
    auto *name = form->findChild<QLineEdit *>(S("ForeignKeyNameEdit"));
    struct Case {
        const char *what;
        std::function<void()> change;
        const char *message;
    } cases[] = {
        {"no properties", [&] { for (const char *p : {"Total", "Customer"}) { selectIn("UsedPropList", p); form->RemoveProperty(); } },
         "At least one property is required."},
        {"blank class", [&] { classes()->setCurrentText(S("  ")); }, "Reference class is required."},
        {"blank key", [&] { keys()->setCurrentText(S(" ")); }, "Reference key is required."},
        {"blank name", [&] { name->setText(S("   ")); }, "Foreign Key name field is required."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        form->LoadForeignKey(cls, *key);
        keys()->setCurrentText(key->ReferencedKey);
        prompts->clearRecords();
        c.change();
        form->setResult(0);
        prompts->answer(mrOk);
        form->Button1Click();
        ASSERT_EQ(prompts->records().size(), 1);
        EXPECT_EQ(prompts->records().first().text, S(c.message));
        EXPECT_NE(form->result(), int(QDialog::Accepted));
    }
}

TEST_F(ForeignKeyEditTest, ANewNameMustNotBeTakenButIsStoredTrimmed)
{
    auto *name = form->findChild<QLineEdit *>(S("ForeignKeyNameEdit"));
    name->setText(S("InheritedKey"));
    EXPECT_THROW(form->Button1Click(), EDravexUserError);
    name->setText(S("  PersonKey2 "));
    form->Button1Click();
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
    const TForeignKey before = *key;
    form->StoreForeignKey(*key);
    TForeignKey expected = before;
    expected.Name = S("PersonKey2");
    EXPECT_EQ(*key, expected);
}

} // namespace foreignkeyedit_test
