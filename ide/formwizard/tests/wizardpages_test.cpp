// The wizard's pages, offscreen, over classes in memory: the checks of Page1, the property tree's
// check rules, collecting fields and groups, the order buttons, editing an entry's appearance,
// the page buttons and the Cancel question.

#include "ide/formwizard/formwizardform.h"
#include "ide/formwizard/tests/memoryhost.h"
#include "ide/formwizard/tests/wizardtesting.h"

#include "core/errors.h"
#include "core/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace wizardpages_test {
namespace {

using wizardtest::treeNode;

// Gives each test a fresh wizard on Page1 over its own host, with prompts answered from a script.
// Members are destroyed in reverse order, so the wizard goes first, while the host and the prompts
// it uses still exist.
class WizardPages : public testing::Test {
protected:
    void SetUp() override
    {
        // The plain pointer is taken before ownership moves to the scope object; through it the
        // tests set answers and read what was asked.
        auto owned = std::make_unique<ScriptedUserPrompts>();
        prompts = owned.get();
        scoped = std::make_unique<ScopedUserPrompts>(std::move(owned));
        wizard = std::make_unique<TFormWizardForm>(host);
        // Called directly, so the wizard is prepared without a window being shown.
        wizard->FormShow();
    }
    // Fills in Page1 and presses Next once. It does not check the outcome, which lets a test also
    // use it for a class that Page1 refuses.
    void toPage3(const QString &dataClass = QStringLiteral("User.Person"))
    {
        wizard->edtFormClassName->setText(QStringLiteral("User.PersonForm"));
        wizard->cmbClassname->setCurrentIndex(wizard->cmbClassname->findText(dataClass));
        wizard->btnNextClick();
    }
    // Empty when nothing has been asked yet, so a comparison fails cleanly instead of reading from
    // an empty list.
    QString lastPrompt() const { return prompts->records().isEmpty() ? QString() : prompts->records().last().text; }

    wizardtest::MemoryWizardHost host;
    ScriptedUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scoped;
    std::unique_ptr<TFormWizardForm> wizard;
};

TEST_F(WizardPages, Page1RefusesMissingNamesAndTakenClasses)
{
    // The host has six rows; without User.Secret five remain.
    EXPECT_EQ(wizard->cmbClassname->count(), 5); // the hidden class is left out
    struct Case {
        const char *formClass;
        const char *dataClass;
        const char *message;
    };
    // Each case has one thing wrong, so the test does not fix the order in which Page1 makes its
    // checks.
    const Case cases[] = {
        {"", "User.Person", "Form class name must be specified!"},
        {"User.Address", "User.Person", "Class with the same name is already exist!"},
        {"User.New", "", "Class name must be specified!"},
    };
    for (const Case &c : cases) {
        wizard->edtFormClassName->setText(QLatin1String(c.formClass));
        // An empty data class is not found in the list, which gives index -1 and clears the
        // selection.
        wizard->cmbClassname->setCurrentIndex(wizard->cmbClassname->findText(QLatin1String(c.dataClass)));
        try {
            // The handler is called directly rather than through a click, so its exception comes
            // straight to this test without passing through Qt's signal code.
            wizard->btnNextClick();
            ADD_FAILURE() << "accepted " << c.formClass;
        } catch (const EDravexUserError &e) {
            EXPECT_EQ(e.message(), QLatin1String(c.message));
        }
        EXPECT_EQ(wizard->CurrentPageName(), QStringLiteral("Page1"));
    }
    // A class without usable properties keeps Page1 and says so.
    toPage3(QStringLiteral("User.Empty"));
    EXPECT_EQ(wizard->CurrentPageName(), QStringLiteral("Page1"));
    EXPECT_EQ(lastPrompt(), QStringLiteral("Class User.Empty has no properties to use in Form Wizard."));
}

TEST_F(WizardPages, TreeShowsUsablePropertiesAndTicksByItsRules)
{
    toPage3();
    ASSERT_EQ(wizard->CurrentPageName(), QStringLiteral("Page3"));
    QStringList top;
    // The root's children are the properties of the data class itself, in the order the host gives
    // them.
    for (int i = 0; i < wizard->RootNode()->childCount(); ++i)
        top.append(wizard->RootNode()->child(i)->text(0));
    // "%" names and streams are left out; collections say which they are.
    EXPECT_EQ(top, (QStringList{"Name", "Home", "Phones {List}", "Visits {Array}"}));

    QTreeWidgetItem *home = treeNode(*wizard, QStringLiteral("Home"));
    // Sub-properties are read when a node is expanded. Until then one placeholder child gives the
    // node its expand mark.
    ASSERT_EQ(home->childCount(), 1);
    EXPECT_EQ(home->child(0)->text(0), QStringLiteral("Temporary Empty Property"));
    // Not expanded yet: it cannot be ticked.
    wizard->ToggleNode(home);
    EXPECT_EQ(TFormWizardForm::NodeState(home), TFormWizardForm::NodeUnchecked);
    home->setExpanded(true);
    QStringList below;
    for (int i = 0; i < home->childCount(); ++i)
        below.append(home->child(i)->text(0));
    EXPECT_EQ(below, (QStringList{"Street", "City"})); // the embedded object's list is left out
    // Ticking an object ticks what is below it, and a change below is carried back up to the
    // object.
    wizard->ToggleNode(home);
    EXPECT_EQ(TFormWizardForm::NodeState(home), TFormWizardForm::NodeChecked);
    EXPECT_EQ(TFormWizardForm::NodeState(treeNode(*wizard, QStringLiteral("Home.City"))), TFormWizardForm::NodeChecked);
    // One child off: the object is partly checked; the child on again: checked.
    QTreeWidgetItem *city = treeNode(*wizard, QStringLiteral("Home.City"));
    wizard->ToggleNode(city);
    EXPECT_EQ(TFormWizardForm::NodeState(home), TFormWizardForm::NodePartly);
    wizard->ToggleNode(city);
    EXPECT_EQ(TFormWizardForm::NodeState(home), TFormWizardForm::NodeChecked);
    // A partly checked node clicked becomes unchecked with everything below it.
    wizard->ToggleNode(city);
    wizard->ToggleNode(home);
    EXPECT_EQ(TFormWizardForm::NodeState(home), TFormWizardForm::NodeUnchecked);
    EXPECT_EQ(TFormWizardForm::NodeState(treeNode(*wizard, QStringLiteral("Home.Street"))), TFormWizardForm::NodeUnchecked);

    // An array of objects: ticking it ticks the sub-fields it shows.
    QTreeWidgetItem *visits = treeNode(*wizard, QStringLiteral("Visits"));
    // Expanded first, as with Home, so that there are real sub-fields to tick.
    visits->setExpanded(true);
    wizard->ToggleNode(visits);
    EXPECT_EQ(TFormWizardForm::NodeState(visits), TFormWizardForm::NodeChecked);
    EXPECT_EQ(TFormWizardForm::NodeState(treeNode(*wizard, QStringLiteral("Visits.Street"))), TFormWizardForm::NodeChecked);
}

TEST_F(WizardPages, CollectingMakesGroupsAndPlainEntries)
{
    toPage3();
    // Next without a tick gives a prompt and stays on the page.
    wizard->btnNextClick();
    EXPECT_EQ(lastPrompt(), QStringLiteral("No selected properties!"));
    EXPECT_EQ(wizard->CurrentPageName(), QStringLiteral("Page3"));

    // Expanding comes first: Home.City is no node before that, and an unexpanded Visits could not
    // be ticked.
    treeNode(*wizard, QStringLiteral("Home"))->setExpanded(true);
    treeNode(*wizard, QStringLiteral("Visits"))->setExpanded(true);
    for (const char *path : {"Name", "Home.City", "Phones", "Visits"})
        wizard->ToggleNode(treeNode(*wizard, QLatin1String(path)));
    wizard->btnNextClick();
    ASSERT_EQ(wizard->CurrentPageName(), QStringLiteral("Page4"));
    const TPropDataList &fields = wizard->Fields();
    // Entries come in tree order: Name, Home.City, Phones, Visits. Home is only partly checked and
    // gives no entry of its own.
    ASSERT_EQ(fields.size(), 4);
    // The CAPTION parameter of the property wins; a property without one is shown by its path, as
    // Home.City is.
    EXPECT_EQ(fields.at(0)->DisplayName, QStringLiteral("Full name"));
    EXPECT_EQ(fields.at(1)->Path, QStringLiteral("Home.City"));
    EXPECT_EQ(fields.at(1)->DisplayName, QStringLiteral("Home.City"));
    EXPECT_EQ(fields.at(1)->PropertyName, QStringLiteral("City"));
    // Two collections side by side: two groups, the object array with its sub-fields.
    EXPECT_TRUE(fields.at(2)->IsGroup);
    // Phones holds plain strings, so its group has no sub-fields.
    EXPECT_TRUE(fields.at(2)->SubFields.isEmpty());
    EXPECT_TRUE(fields.at(3)->IsGroup);
    ASSERT_EQ(fields.at(3)->SubFields.size(), 2);
    // A sub-field's path starts at the collection's element: City, not Visits.City.
    EXPECT_EQ(fields.at(3)->SubFields.at(1)->Path, QStringLiteral("City"));

    // Order: up and down keep the selection; nothing happens at the ends.
    wizard->lbFields->setCurrentRow(0);
    wizard->sbFieldUpClick();
    EXPECT_EQ(wizard->lbFields->item(0)->text(), QStringLiteral("Name"));
    // Name and Home.City change places, and the selection moves on to row 1 with Name.
    wizard->sbFieldDownClick();
    EXPECT_EQ(wizard->lbFields->item(1)->text(), QStringLiteral("Name"));
    EXPECT_EQ(wizard->lbFields->currentRow(), 1);
    wizard->lbFields->setCurrentRow(3);
    wizard->sbFieldDownClick();
    EXPECT_EQ(wizard->lbFields->currentRow(), 3);
    // The sub-field panel shows for a group that has sub-fields. The wizard has no visible window
    // here, so isVisible would be false in any case; isHidden tells whether the panel itself was
    // hidden.
    EXPECT_FALSE(wizard->pnlArray->isHidden());
    wizard->lbArrayFields->setCurrentRow(1);
    wizard->sbArrayFieldUpClick();
    // fields refers to the wizard's own list, so the new order is seen without fetching it again.
    EXPECT_EQ(fields.at(3)->SubFields.at(0)->Path, QStringLiteral("City"));
    wizard->lbFields->setCurrentRow(0);
    EXPECT_TRUE(wizard->pnlArray->isHidden());
    wizard->btnNextClick();
    ASSERT_EQ(wizard->CurrentPageName(), QStringLiteral("Page5"));
    // The order set on Page4 is kept on the next page.
    EXPECT_EQ(wizard->Fields().at(0)->Path, QStringLiteral("Home.City"));
}

TEST_F(WizardPages, AppearanceWritesBackAndWidthsFallBackTo121)
{
    toPage3();
    wizard->ToggleNode(treeNode(*wizard, QStringLiteral("Name")));
    wizard->btnNextClick();
    wizard->btnNextClick();
    ASSERT_EQ(wizard->CurrentPageName(), QStringLiteral("Page5"));
    // The entry being edited belongs to the wizard, so the edits below can be checked through this
    // pointer.
    TPropData *entry = wizard->EditedEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(wizard->edtDFieldWidth->text(), QStringLiteral("121"));
    // The reference and lookup controls stay disabled until their check box is ticked.
    EXPECT_FALSE(wizard->cmbDRClassname->isEnabled());
    EXPECT_FALSE(wizard->btnLookupOptions->isEnabled());
    const struct {
        const char *typed;
        // Empty or non-numeric text gives the default 121, and blanks around a number are ignored.
        int stored;
    } widths[] = {{"200", 200}, {"", 121}, {"wide", 121}, {" 80 ", 80}};
    for (const auto &w : widths) {
        wizard->edtDFieldWidth->setText(QLatin1String(w.typed));
        wizard->edtDFieldWidthChange();
        EXPECT_EQ(entry->DisplayWidth, w.stored) << w.typed;
    }
    wizard->edtDFieldname->setText(QStringLiteral("Called"));
    wizard->edtDFieldnameChange();
    EXPECT_EQ(entry->DisplayName, QStringLiteral("Called"));
    // A real click, so that the check box's handler both marks the entry and enables the class
    // list.
    wizard->cbIsReference->click();
    EXPECT_TRUE(entry->IsReference);
    EXPECT_TRUE(wizard->cmbDRClassname->isEnabled());
    wizard->cmbDRClassname->setCurrentIndex(wizard->cmbDRClassname->findText(QStringLiteral("User.Address")));
    wizard->cmbDRClassnameChange(true);
    // The reference class's single-valued data properties.
    QStringList offered;
    for (int i = 0; i < wizard->cmbDRFieldname->count(); ++i)
        offered.append(wizard->cmbDRFieldname->itemText(i));
    // Lines of User.Address is a list and is therefore not offered.
    EXPECT_EQ(offered, (QStringList{"Street", "City"}));
    wizard->cbIsLookup->click();
    EXPECT_TRUE(wizard->btnLookupOptions->isEnabled());
    // Replaces the lookup dialog. Returning true means accepted, and the query is then stored with
    // the entry as it stands; this host has no query named ByName.
    wizard->RunLookupOptions = [](TWizardQuery &q) {
        q = {QStringLiteral("User.Person"), QStringLiteral("ByName"), QStringLiteral("ID"), QStringLiteral("Name")};
        return true;
    };
    wizard->btnLookupOptionsClick();
    EXPECT_EQ(entry->Lookup.QueryName, QStringLiteral("ByName"));
}

TEST_F(WizardPages, PageButtonsAndTheCancelQuestion)
{
    EXPECT_FALSE(wizard->btnBack->isEnabled());
    EXPECT_EQ(wizard->btnCancel->text(), QStringLiteral("Cancel"));
    toPage3();
    wizard->ToggleNode(treeNode(*wizard, QStringLiteral("Name")));
    // Four steps from Page3: Page4, Page5, Page6, Page7.
    for (int i = 0; i < 4; ++i)
        wizard->btnNextClick();
    ASSERT_EQ(wizard->CurrentPageName(), QStringLiteral("Page7"));
    EXPECT_FALSE(wizard->btnNext->isEnabled());
    // On the last page the Cancel button serves as the Finish button, and going back turns it into
    // Cancel again.
    EXPECT_EQ(wizard->btnCancel->text(), QStringLiteral("Finish"));
    // Back from Page3 leads to Page1, matching the way forward.
    const char *back[] = {"Page6", "Page5", "Page4", "Page3", "Page1"};
    for (const char *page : back) {
        wizard->btnBackClick();
        EXPECT_EQ(wizard->CurrentPageName(), QLatin1String(page));
    }
    EXPECT_EQ(wizard->btnCancel->text(), QStringLiteral("Cancel"));

    // No keeps the wizard open; Yes closes it with Cancel.
    wizard->show();
    // The answer is set before the click, since the question is asked and answered while the click
    // is being handled.
    prompts->answer(mrNo);
    wizard->btnCancel->click();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(lastPrompt(), QStringLiteral("Are you sure you want to exit Form Wizard?"));
    EXPECT_EQ(prompts->records().last().caption, QStringLiteral("Form Wizard"));
    prompts->answer(mrYes);
    wizard->btnCancel->click();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
}

TEST_F(WizardPages, FinishSavesTheOptionsAndLeavesTheDesign)
{
    wizardtest::FixedMetrics metrics;
    // Set before Finish, which needs text sizes to lay out the form; fixed ones keep the result
    // independent of the installed fonts.
    wizard->Metrics = &metrics;
    toPage3();
    wizard->ToggleNode(treeNode(*wizard, QStringLiteral("Name")));
    for (int i = 0; i < 4; ++i)
        wizard->btnNextClick();
    // One caption instead of two, so both the saved option and the button's name can be traced to
    // this text.
    wizard->edtFormButtons->setText(QStringLiteral("Save"));
    wizard->Finish();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    // Finish writes the options to the host's registry, under the FormWizard section.
    EXPECT_EQ(host.Settings().Get(QStringLiteral("MBCaptions"), QStringLiteral("FormWizard")).toString(), QStringLiteral("Save"));
    EXPECT_TRUE(wizard->Design.startsWith("object DesignForm: TDesignForm"));
    // Save can serve as a name, so the button is called btnSave and needs no numbered name.
    EXPECT_TRUE(wizard->Design.contains("object btnSave: CButton"));
    // The code is left on the wizard beside the design: one line for the ticked Name, then the
    // quit.
    EXPECT_EQ(wizard->SaveCode, (QStringList{QStringLiteral(" s ObjectRef.Name=..edtName.Text"), QStringLiteral(" q")}));
}

} // namespace
} // namespace wizardpages_test
