// End to end: the wizard makes a form for a persistent class with a reference and a lookup; the
// class is saved and compiled on the test server and played by the engine, which loads a stored
// object into the form, takes an edit and a new lookup choice, and saves the object back.

#include "ide/formwizard/generatewizardform.h"
#include "ide/formwizard/lookupoptionsform.h"
#include "ide/formwizard/tests/wizardtesting.h"

#include "ide/classmodel/classcompile.h"
#include "runtime/engine/tests/playfixture.h"
#include "runtime/objects/handles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace playtest {
namespace {

class WizardPlay : public PlayTest {
protected:
    // The cast is unchecked and passes a null main form through, so a test checks for null once
    // the class has been started.
    TMForm *main() { return static_cast<TMForm *>(dm->MainForm()); }
};

// A failed assertion leaves this helper but not the calling test, which then goes on with the row
// that was selected before.
void selectRow(QListWidget *list, const QString &text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    list->setCurrentItem(found.first());
}

TEST_F(WizardPlay, WizardFormLoadsEditsAndSavesAStoredObject)
{
    wizardtest::ServerWizardHost host(mcc());
    // Declared before the wizard, which keeps a pointer to it, so it is destroyed after the
    // wizard.
    wizardtest::FixedMetrics metrics;
    TFormWizardForm wizard(host);
    wizard.Metrics = &metrics;
    // The lookup of the guest's name: the people's extent, shown by name.
    wizard.RunLookupOptions = [&host](TWizardQuery &query) {
        TLookupOptionsForm form(host);
        form.FormShow();
        form.cmbQueryClass->setCurrentIndex(form.cmbQueryClass->findText(QStringLiteral("Sample.Person")));
        form.cmbQueryClassChange();
        form.cmbQueryName->setCurrentIndex(form.cmbQueryName->findText(QStringLiteral("Extent")));
        form.cmbQueryNameChange();
        form.cmbLookupField->setCurrentIndex(form.cmbLookupField->findText(QStringLiteral("Name")));
        form.Button1Click();
        // The query is filled in whatever the outcome; the returned flag tells the wizard whether
        // the choice was accepted.
        query = {form.QueryClass, form.QueryName, form.IdField, form.LookupField};
        return form.result() == QDialog::Accepted;
    };

    wizard.FormShow();
    wizard.edtFormClassName->setText(QStringLiteral("Test.VisitForm"));
    wizard.cmbClassname->setCurrentIndex(wizard.cmbClassname->findText(QStringLiteral("Sample.Visit")));
    // One Next goes from Page1 straight to Page3.
    wizard.btnNextClick();
    ASSERT_EQ(wizard.CurrentPageName(), QStringLiteral("Page3"));
    for (const char *path : {"Title", "Host", "Guest", "Notes"}) {
        QTreeWidgetItem *node = wizardtest::treeNode(wizard, QLatin1String(path));
        ASSERT_NE(node, nullptr) << path;
        wizard.ToggleNode(node);
    }
    wizard.btnNextClick();
    ASSERT_EQ(wizard.CurrentPageName(), QStringLiteral("Page4")) << promptTexts().join(QLatin1Char('\n')).toStdString();
    wizard.btnNextClick();
    ASSERT_EQ(wizard.CurrentPageName(), QStringLiteral("Page5"));
    // The title's caption comes from its CAPTION parameter.
    EXPECT_EQ(wizard.EditedEntry()->DisplayName, QStringLiteral("Subject"));

    // Host holds a reference, so the form is to show the Name of the person it points to rather
    // than the stored ID.
    selectRow(wizard.lbDFields, QStringLiteral("Host"));
    wizard.cbIsReference->click();
    wizard.cmbDRClassname->setCurrentIndex(wizard.cmbDRClassname->findText(QStringLiteral("Sample.Person")));
    wizard.cmbDRClassnameChange(true);
    wizard.cmbDRFieldname->setCurrentIndex(wizard.cmbDRFieldname->findText(QStringLiteral("Name")));
    wizard.cmbDRFieldnameChange();
    // Guest is a lookup without a reference: the combo box offers people's names, and the chosen
    // text itself is stored.
    selectRow(wizard.lbDFields, QStringLiteral("Guest"));
    wizard.cbIsLookup->click();
    wizard.btnLookupOptionsClick();
    ASSERT_EQ(wizard.EditedEntry()->Lookup.QueryFields, QStringLiteral("Name"));
    // Two steps, by way of Page6 to Page7, the last page.
    wizard.btnNextClick();
    wizard.btnNextClick();
    ASSERT_EQ(wizard.CurrentPageName(), QStringLiteral("Page7"));
    wizard.Finish();
    ASSERT_EQ(wizard.result(), QDialog::Accepted);

    // The class is made through the host, which records its name in Created. At this point it
    // exists in memory; it is saved and then compiled below before the engine can start it.
    TCacheClass *cls = CreateWizardFormClass(host, wizard);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(host.Created, QStringList{QStringLiteral("Test.VisitForm")});
    ASSERT_NE(cls->FindLoadedMethod(QStringLiteral("LoadObjectData")), nullptr);
    EXPECT_EQ(cls->FindLoadedMethod(QStringLiteral("SaveObjectData"))->FormalSpec, QStringLiteral("ObjectRef:Sample.Visit"));
    ASSERT_TRUE(cls->SaveClassToServer());
    QStringList output;
    // The handler collects the compiler's messages for the assertion text. It refers to a local
    // list, so it is taken off the connection after the compile.
    mcc().OnTerminalOutput = [&output](TMConnect *, const QByteArray &text) { output.append(QString::fromLatin1(text)); };
    ASSERT_TRUE(CompileClassList(mcc(), QStringLiteral("Test.VisitForm"), QStringLiteral("ck"))) << output.join(QString()).toStdString();
    mcc().OnTerminalOutput = nullptr;

    StartClassSteps(*dm, QStringLiteral("Test.VisitForm"), QString());
    ASSERT_NE(main(), nullptr);
    // The object stays in the session variable o, which the save further down uses again.
    execute("s o=##class(Sample.Visit).%OpenId(1) d KRVMainForm.LoadObjectData(o)");
    auto *title = widgetOf<QLineEdit>("KRVMainForm.edtTitle");
    auto *hostName = widgetOf<QLineEdit>("KRVMainForm.edtHost");
    auto *guest = widgetOf<QComboBox>("KRVMainForm.cmbGuest");
    auto *notes = widgetOf<QListWidget>("KRVMainForm.lbNotes");
    ASSERT_TRUE(title && hostName && guest && notes);
    EXPECT_EQ(title->text(), QStringLiteral("Kick-off"));
    EXPECT_EQ(hostName->text(), QStringLiteral("Smith"));
    // The combo box was filled by running the Extent query, and the stored guest was then found
    // among its two rows by name.
    EXPECT_EQ(guest->count(), 2);
    EXPECT_EQ(guest->currentText(), QStringLiteral("Meyer"));
    ASSERT_EQ(notes->count(), 2);
    EXPECT_EQ(notes->item(1)->text(), QStringLiteral("Room 4"));
    EXPECT_EQ(widgetOf<QPushButton>("KRVMainForm.btnOK")->text(), QStringLiteral("OK"));

    title->setText(QStringLiteral("Planning"));
    // Choosing another row is enough, because SaveObjectData reads the combo box's text.
    guest->setCurrentIndex(guest->findText(QStringLiteral("Smith")));
    // SaveObjectData just copies control values into the object; %Save writes it to the database.
    execute("d KRVMainForm.SaveObjectData(o) s sc=o.%Save()");
    EXPECT_EQ(eval("sc"), "1");
    // Reading the global directly shows what was stored, not what the open object holds. Title and
    // guest have changed, while the host is still 1: a field that is only a reference gets no line
    // in SaveObjectData, so the name shown in its edit never overwrites the ID.
    EXPECT_EQ(eval("$lg(^Sample.VisitD(1),2)_\"|\"_$lg(^Sample.VisitD(1),3)_\"|\"_$lg(^Sample.VisitD(1),4)"), "Planning|1|Smith");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace playtest
