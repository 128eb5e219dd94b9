// The connection dialog and the alias editor, offscreen, over a scratch settings file.

#include "ide/connection/conform.h"
#include "ide/connection/editform.h"

#include "core/aliases.h"
#include "core/prompts.h"
#include "core/tests/testapplication.h"
#include "core/vregistry.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString S(const char *text)
{
    return QString::fromLatin1(text);
}

class ConFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(haveWidgetApplication());
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(S("settings.ini"));
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        prompts = scripted.get();
        scoped = std::make_unique<ScopedUserPrompts>(std::move(scripted));
    }

    void addAlias(const TAlias &alias) { TAliasStore(file).SaveAlias(alias); }
    bool hasValue(const QString &key, const char *name) const { return SettingsStore(file).contains(key, S(name)); }
    QString value(const QString &key, const char *name) const { return SettingsStore(file).value(key, S(name)); }

    // A fresh dialog shown as the programs show it; closed by the test.
    std::unique_ptr<TConForm> shown()
    {
        auto form = std::make_unique<TConForm>(nullptr, file);
        form->show();
        return form;
    }

    static bool connectionsEnabled(TConForm &f)
    {
        return f.AliasCB->isEnabled() && f.Label1->isEnabled() && f.Label2->isEnabled() && f.Label11->isEnabled();
    }
    static QStringList valueLabels(TConForm &f)
    {
        return {f.AddressL->text(), f.HostL->text(), f.PortL->text(), f.NamespaceL->text(), f.TimeOutL->text()};
    }

    QTemporaryDir dir;
    QString file;
    ScriptedUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scoped;
};

const TAlias kLocal{S("Local"), S("127.0.0.1"), S(""), S("1972"), S("USER"), S("10")};
const TAlias kRemote{S("Remote"), S("10.0.0.5"), S("db.example"), S("56773"), S("SAMPLES"), S("30")};

TEST_F(ConFormTest, FirstStartOpensOnUserConnectAndCancelStillRemembersTheLogon)
{
    auto form = shown();
    EXPECT_EQ(form->PC->currentWidget(), form->UserSheet);
    EXPECT_FALSE(form->AliasCB->isEnabled());
    EXPECT_FALSE(form->Label1->isEnabled());
    EXPECT_EQ(form->AliasCB->count(), 0);
    EXPECT_TRUE(form->LoginEdit->text().isEmpty());
    EXPECT_FALSE(hasValue(AliasesKeyPath(), "LastLogon"));

    // What is typed but not confirmed is not remembered: Cancel writes the value the field had
    // when the dialog opened.
    form->LoginEdit->setText(S("typed"));
    form->btnCancel->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_TRUE(hasValue(AliasesKeyPath(), "LastLogon"));
    EXPECT_EQ(value(AliasesKeyPath(), "LastLogon"), S(""));
    EXPECT_FALSE(hasValue(AliasesKeyPath(), "LastAlias"));
}

TEST_F(ConFormTest, SelectsTheLastAliasOrTheFirstWhenItIsGone)
{
    addAlias(kLocal);
    addAlias(kRemote);
    const struct {
        const char *lastAlias;
        const char *selected;
    } cases[] = {{"remote", "Remote"}, {"Deleted", "Local"}, {"", "Local"}};
    for (const auto &c : cases) {
        TAliasStore(file).SetLastAlias(S(c.lastAlias));
        auto form = shown();
        SCOPED_TRACE(c.lastAlias);
        EXPECT_EQ(form->PC->currentWidget(), form->AliasSheet);
        EXPECT_TRUE(connectionsEnabled(*form));
        EXPECT_EQ(form->AliasCB->currentText(), S(c.selected));
        const TAlias &shownAlias = S(c.selected) == kLocal.Name ? kLocal : kRemote;
        EXPECT_EQ(valueLabels(*form), (QStringList{shownAlias.Address, shownAlias.Host, shownAlias.Port,
                                                   shownAlias.Namespace, shownAlias.TimeOut}));
        form->reject();
    }
}

TEST_F(ConFormTest, ConnectThroughAnAliasHandsOverItsValuesAndRemembersIt)
{
    addAlias(kLocal);
    addAlias(kRemote);
    TAliasStore(file).SetLastLogon(S("olduser"));
    auto form = shown();
    EXPECT_EQ(form->LoginEdit->text(), S("olduser"));
    form->AliasCB->setCurrentIndex(1);
    EXPECT_EQ(form->AddressL->text(), kRemote.Address);
    form->LoginEdit->setText(S("dev"));
    form->PasswordEdit->setText(S("se cret\""));
    form->ConnectBtn->click();

    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->AliasName, kRemote.Name);
    EXPECT_EQ((QStringList{form->Address, form->Host, form->Port, form->Namespace, form->TimeOut}),
              (QStringList{kRemote.Address, kRemote.Host, kRemote.Port, kRemote.Namespace, kRemote.TimeOut}));
    EXPECT_EQ(form->UserName, S("dev"));
    EXPECT_EQ(form->Password, S("se cret\""));
    EXPECT_EQ(value(AliasesKeyPath(), "LastLogon"), S("dev"));
    EXPECT_EQ(value(AliasesKeyPath(), "LastAlias"), S("Remote"));
    // The password is nowhere in the settings.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("se cret"));
}

TEST_F(ConFormTest, ConnectThroughUserConnectLeavesTheLastAliasAlone)
{
    addAlias(kLocal);
    TAliasStore(file).SetLastAlias(S("Local"));
    auto form = shown();
    form->PC->setCurrentWidget(form->UserSheet);
    form->AddressE->setText(S("192.168.1.9"));
    form->PortE->setText(S("abc"));
    form->NamespaceE->setText(S("TEST"));
    form->TimeOutE->setText(S("-5"));
    form->ConnectBtn->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(form->AliasName.isEmpty());
    // Handed over as typed: the caller applies its own defaults.
    EXPECT_EQ(form->Address, S("192.168.1.9"));
    EXPECT_EQ(form->Port, S("abc"));
    EXPECT_EQ(form->TimeOut, S("-5"));
    EXPECT_EQ(value(AliasesKeyPath(), "LastAlias"), S("Local"));
}

TEST_F(ConFormTest, ConnectWithoutAnAliasKeepsTheDialogOpen)
{
    addAlias(kLocal);
    auto form = shown();
    prompts->answer(mrYes);
    form->SpeedButton3Click();
    ASSERT_EQ(form->AliasCB->count(), 0);
    form->ConnectBtn->click();
    EXPECT_TRUE(form->isVisible());
    form->reject();
}

TEST_F(ConFormTest, DeletingTheLastAliasLeavesTheConnectionsPageDisabledAndEmpty)
{
    addAlias(kLocal);
    addAlias(kRemote);
    auto form = shown();

    prompts->answer(mrNo);
    form->SpeedButton3Click();
    EXPECT_EQ(form->AliasCB->count(), 2);
    EXPECT_EQ(TAliasStore(file).AliasNames().size(), 2);
    ASSERT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(prompts->records().at(0).text, S("Remove connection?"));

    prompts->answer(mrYes);
    form->SpeedButton3Click();
    EXPECT_EQ(form->AliasCB->currentText(), S("Remote"));
    EXPECT_EQ(form->AddressL->text(), kRemote.Address);

    prompts->answer(mrYes);
    form->SpeedButton3Click();
    EXPECT_EQ(form->AliasCB->count(), 0);
    EXPECT_EQ(form->PC->currentWidget(), form->AliasSheet);
    EXPECT_FALSE(form->AliasCB->isEnabled());
    EXPECT_EQ(valueLabels(*form), QStringList(5));
    EXPECT_TRUE(TAliasStore(file).AliasNames().isEmpty());
    form->reject();

    // The next showing finds no alias and opens on User connect.
    auto again = shown();
    EXPECT_EQ(again->PC->currentWidget(), again->UserSheet);
    again->reject();
}

TEST_F(ConFormTest, NewAliasNamesAreCheckedBeforeAnythingIsStored)
{
    addAlias(kLocal);
    auto form = shown();
    for (int i = 0; i < 3; ++i)
        prompts->answer(mrOk);
    whenShown(form->editForm(), [&] {
        TEditForm *editor = form->editForm();
        EXPECT_EQ(editor->windowTitle(), S("Add Alias"));
        EXPECT_FALSE(editor->Edit1->isReadOnly());
        for (const char *bad : {"  ", "a\\b", "LOCAL"}) {
            editor->Edit1->setText(S(bad));
            editor->Button1->click();
            EXPECT_TRUE(editor->isVisible()) << bad;
        }
        editor->Edit1->setText(S("Sample"));
        editor->Edit2->setText(S("127.0.0.1"));
        editor->Edit4->setText(S("1972"));
        editor->Edit5->setText(S("USER"));
        editor->Edit6->setText(S("5"));
        editor->Button1->click();
    });
    form->SpeedButton1Click();

    ASSERT_EQ(prompts->records().size(), 3);
    EXPECT_TRUE(prompts->records().at(2).text.contains(S("\"Local\" already exists")));
    EXPECT_EQ(prompts->unscriptedPrompts(), 0);
    EXPECT_EQ(TAliasStore(file).AliasNames(), (QStringList{S("Local"), S("Sample")}));
    EXPECT_EQ(TAliasStore(file).ReadAlias(S("Sample")),
              (TAlias{S("Sample"), S("127.0.0.1"), S(""), S("1972"), S("USER"), S("5")}));
    EXPECT_EQ(form->AliasCB->currentText(), S("Sample"));
    EXPECT_EQ(form->TimeOutL->text(), S("5"));
    form->reject();
}

TEST_F(ConFormTest, ChangingAnAliasKeepsItsName)
{
    addAlias(kLocal);
    auto form = shown();
    whenShown(form->editForm(), [&] {
        TEditForm *editor = form->editForm();
        EXPECT_EQ(editor->windowTitle(), S("Edit Alias"));
        EXPECT_TRUE(editor->Edit1->isReadOnly());
        EXPECT_EQ(editor->Edit2->text(), kLocal.Address);
        editor->Edit5->setText(S("SAMPLES"));
        editor->Button1->click();
    });
    form->SpeedButton2Click();
    EXPECT_EQ(TAliasStore(file).AliasNames(), QStringList{S("Local")});
    EXPECT_EQ(TAliasStore(file).ReadAlias(S("Local")).Namespace, S("SAMPLES"));
    EXPECT_EQ(form->NamespaceL->text(), S("SAMPLES"));
    form->reject();
}

TEST(AliasNames, ValidationTable)
{
    const QStringList existing{S("Local"), S("Remote")};
    const struct {
        const char *name;
        bool valid;
    } cases[] = {{"Sample", true}, {"My server 2", true}, {"", false},      {"   ", false},
                 {"a/b", false},   {"a\\b", false},       {"local", false}, {"Remote", false}};
    for (const auto &c : cases)
        EXPECT_EQ(aliasNameError(S(c.name), existing).isEmpty(), c.valid) << c.name;
}

TEST(AliasStore, DeleteRemovesOnlyThatAliasAndAnEmptyNameNothing)
{
    QTemporaryDir dir;
    TAliasStore store(dir.filePath(S("s.ini")));
    store.SaveAlias(kLocal);
    store.SaveAlias(kRemote);
    store.SetLastLogon(S("me"));
    store.DeleteAlias(QString());
    EXPECT_EQ(store.AliasNames().size(), 2);
    store.DeleteAlias(S("local"));
    EXPECT_EQ(store.AliasNames(), QStringList{S("Remote")});
    EXPECT_EQ(store.ReadAlias(S("Remote")), kRemote);
    EXPECT_EQ(store.LastLogon(), S("me"));
    // A missing alias reads as empty values with its name.
    TAlias missing;
    missing.Name = S("Local");
    EXPECT_EQ(store.ReadAlias(S("Local")), missing);
}

} // namespace
