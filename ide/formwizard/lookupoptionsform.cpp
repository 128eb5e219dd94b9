/*
 * Lets the user pick a query class, one of its queries and then the query's columns, each choice
 * filling the next lists. The public strings are the way in and out: FormShow selects what they
 * hold, and Button1Click writes them back once its checks pass. Filling and selecting are separate
 * steps, so each change handler has to run after its box is set and before anything is selected in
 * the boxes below it.
 */
#include "ide/formwizard/lookupoptionsform.h"

#include "core/classnames.h"
#include "core/errors.h"
#include "core/objectholder.h" // SplitCommaText
#include "core/prompts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lookupoptionsform_p {
namespace {

void setSorted(QComboBox *box, QStringList items)
{
    // Ignoring case puts "age" before "ID"; a plain comparison would put capitals first.
    std::sort(items.begin(), items.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // Adds to what the box already holds, so callers clear it first.
    box->addItems(items);
}

void selectText(QComboBox *box, const QString &text)
{
    // A text that isn't in the list gives index -1, which leaves the box with nothing selected
    // instead of an arbitrary entry.
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly));
}

} // namespace
} // namespace lookupoptionsform_p

TLookupOptionsForm::TLookupOptionsForm(IFormWizardHost &host, QWidget *parent) : QDialog(parent), FHost(host)
{
    setObjectName(QStringLiteral("LookupOptionsForm"));
    setWindowTitle(QStringLiteral("Lookup options"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto row = [this, grid](int r, const QString &caption, const char *name) {
        auto *box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        auto *label = new QLabel(caption, this);
        label->setBuddy(box);
        grid->addWidget(label, r, 0);
        grid->addWidget(box, r, 1);
        return box;
    };
    cmbQueryClass = row(0, QStringLiteral("Query class:"), "cmbQueryClass");
    cmbQueryName = row(1, QStringLiteral("Query name:"), "cmbQueryName");
    cmbIdField = row(2, QStringLiteral("ID field name:"), "cmbIdField");
    cmbLookupField = row(3, QStringLiteral("Lookup field:"), "cmbLookupField");
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);
    outer->addStretch(1);
    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("C&lear"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    buttons->addWidget(Button3);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    outer->addLayout(buttons);
    setFixedSize(265, 217);

    // The activated signal comes from the user's choice only, not from setCurrentIndex. Code that
    // selects an entry must therefore call the change handler itself, as FormShow does.
    connect(cmbQueryClass, &QComboBox::activated, this, [this] { cmbQueryClassChange(); });
    connect(cmbQueryName, &QComboBox::activated, this, [this] { cmbQueryNameChange(); });
    // A refusal is shown here and ends here. Since it is raised before accept(), the dialog stays
    // open; errors that ShowKnownError doesn't handle go on up.
    connect(Button1, &QPushButton::clicked, this, [this] {
        try {
            Button1Click();
        } catch (...) {
            if (!ShowKnownError(std::current_exception()))
                throw;
        }
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TLookupOptionsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TLookupOptionsForm::fillQueryClasses()
{
    cmbQueryClass->clear();
    const QString base = ClassNameForServer(QStringLiteral("%Persistent"), FHost.ServerVersion());
    QStringList classes = FHost.DerivedClasses(base);
    // The base class itself is not offered, only what derives from it.
    classes.removeAll(base);
    lookupoptionsform_p::setSorted(cmbQueryClass, classes);
    // Qt selects the first entry when items go into an empty box, so the selection has to be taken
    // back; otherwise a class would seem chosen that the user never picked.
    cmbQueryClass->setCurrentIndex(-1);
}

void TLookupOptionsForm::FormShow()
{
    using lookupoptionsform_p::selectText;
    // Resets selection and enabling left by an earlier showing, so an early return below leaves
    // the dependent boxes disabled.
    Button3Click();
    fillQueryClasses();
    if (QueryClass.isEmpty())
        return;
    selectText(cmbQueryClass, QueryClass);
    cmbQueryClassChange();
    if (QueryName.isEmpty())
        return;
    selectText(cmbQueryName, QueryName);
    // Fills the two column boxes; before this call the handed-in field names would find no entry
    // to select.
    cmbQueryNameChange();
    selectText(cmbIdField, IdField);
    selectText(cmbLookupField, LookupField);
}

void TLookupOptionsForm::cmbQueryClassChange()
{
    // Cleared before the check, so a class that is no longer listed doesn't leave another class's
    // queries behind. The column boxes are not touched here, but no query is selected afterwards,
    // so OK is refused until one is picked and the columns are refilled.
    cmbQueryName->clear();
    if (cmbQueryClass->currentIndex() < 0)
        return;
    cmbQueryName->setEnabled(true);
    for (TCacheQuery *query : FHost.Queries(cmbQueryClass->currentText()))
        cmbQueryName->addItem(query->Name);
    cmbQueryName->setCurrentIndex(-1);
}

void TLookupOptionsForm::cmbQueryNameChange()
{
    cmbIdField->clear();
    cmbLookupField->clear();
    if (cmbQueryName->currentIndex() < 0)
        return;
    cmbIdField->setEnabled(true);
    cmbLookupField->setEnabled(true);
    const QString cls = cmbQueryClass->currentText();
    const QString name = cmbQueryName->currentText();
    QStringList columns;
    // Extent takes its columns from a class parameter instead of a row specification: "Name,Age"
    // gives Name, Age and ID, shown sorted as Age, ID, Name. Without the parameter there are no
    // columns, not even ID.
    if (name == QLatin1String("Extent")) {
        QString spec;
        bool found = false;
        for (TCacheParameter *parameter : FHost.Parameters(cls)) {
            if (parameter->Name == QLatin1String("EXTENTQUERYSPEC")) {
                spec = parameter->Default;
                found = true;
            }
        }
        if (found) {
            columns = SplitCommaText(spec);
            columns.append(QStringLiteral("ID"));
        }
    } else {
        TCacheQuery *chosen = nullptr;
        // The loop doesn't stop at a match, so of several queries with this name the last one
        // counts.
        for (TCacheQuery *query : FHost.Queries(cls)) {
            if (query->Name == name)
                chosen = query;
        }
        if (chosen) {
            for (const QString &parameter : chosen->Parameters) {
                // For "ROWSPEC=Name:%String,Age:%Integer" the part before the first "=" is the
                // key, the rest splits into "Name:%String" and "Age:%Integer", and cutting at the
                // colon leaves Name and Age.
                if (parameter.section(QLatin1Char('='), 0, 0) == QLatin1String("ROWSPEC")) {
                    for (const QString &item : SplitCommaText(parameter.section(QLatin1Char('='), 1)))
                        columns.append(item.section(QLatin1Char(':'), 0, 0));
                }
            }
        }
    }
    lookupoptionsform_p::setSorted(cmbIdField, columns);
    lookupoptionsform_p::setSorted(cmbLookupField, columns);
    // An empty entry, so that no ID field can be chosen.
    cmbIdField->insertItem(0, QString());
    // Inserting has selected an entry in each filled box; both go back to no choice, so the lookup
    // field must be picked deliberately.
    cmbIdField->setCurrentIndex(-1);
    cmbLookupField->setCurrentIndex(-1);
}

void TLookupOptionsForm::Button3Click()
{
    // Only the boxes are reset. The public strings keep their values, so Clear followed by Cancel
    // changes nothing for the caller. The class box stays enabled as the place to start again.
    for (QComboBox *box : {cmbQueryClass, cmbQueryName, cmbIdField, cmbLookupField})
        box->setCurrentIndex(-1);
    for (QComboBox *box : {cmbQueryName, cmbIdField, cmbLookupField})
        box->setEnabled(false);
}

void TLookupOptionsForm::Button1Click()
{
    if (cmbQueryClass->currentIndex() < 0)
        throw EDravexUserError(QStringLiteral("Query class must be specified!"));
    if (cmbQueryName->currentIndex() < 0)
        throw EDravexUserError(QStringLiteral("Query name must be specified!"));
    // An entry can be empty when a row specification item has nothing before its colon, so the
    // text is checked as well as the index.
    if (cmbLookupField->currentIndex() < 0 || cmbLookupField->currentText().isEmpty())
        throw EDravexUserError(QStringLiteral("Lookup field must be specified!"));
    // Written only after all three checks, so a refused OK leaves the handed-in values whole.
    QueryClass = cmbQueryClass->currentText();
    QueryName = cmbQueryName->currentText();
    // No selection and the blank first entry both come out as an empty IdField.
    IdField = cmbIdField->currentIndex() < 0 ? QString() : cmbIdField->currentText();
    LookupField = cmbLookupField->currentText();
    accept();
}
