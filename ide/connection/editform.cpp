#include "ide/connection/editform.h"

#include "core/aliases.h"
#include "core/prompts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace editform_p {
namespace {

QLineEdit *makeEdit(QWidget *parent, const char *name, int helpContext)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // F1 on the field opens this topic of the program's help.
    edit->setProperty("helpContext", helpContext);
    return edit;
}

} // namespace
} // namespace editform_p

TEditForm::TEditForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditForm"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *top = new QFormLayout;
    Edit1 = editform_p::makeEdit(this, "Edit1", 14);
    auto *label1 = new QLabel(QStringLiteral("&Alias:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setBuddy(Edit1);
    top->addRow(label1, Edit1);

    auto *group = new QGroupBox(QStringLiteral(" Alias parameters "), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *form = new QFormLayout(group);
    Edit2 = editform_p::makeEdit(group, "Edit2", 10);
    Edit3 = editform_p::makeEdit(group, "Edit3", 13);
    Edit4 = editform_p::makeEdit(group, "Edit4", 11);
    Edit5 = editform_p::makeEdit(group, "Edit5", 12);
    Edit6 = editform_p::makeEdit(group, "Edit6", 15);
    const struct {
        const char *caption;
        QLineEdit *edit;
    } rows[] = {{"A&ddress:", Edit2}, {"&Host:", Edit3}, {"&Port:", Edit4}, {"&Namespace:", Edit5}, {"&Timeout:", Edit6}};
    for (const auto &row : rows) {
        auto *label = new QLabel(QString::fromLatin1(row.caption), group);
        label->setBuddy(row.edit);
        form->addRow(label, row.edit);
    }

    auto *buttons = new QDialogButtonBox(this);
    Button1 = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group);
    layout->addWidget(buttons);
    setMinimumWidth(320);
    setFixedHeight(sizeHint().height());
}

void TEditForm::SetEditMode(bool editing)
{
    FEditing = editing;
    Edit1->setReadOnly(editing);
    if (!editing) {
        for (QLineEdit *edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
            edit->clear();
    }
}

void TEditForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    (FEditing ? Edit2 : Edit1)->setFocus();
}

void TEditForm::done(int result)
{
    if (result == QDialog::Accepted && !FEditing) {
        const QString error = aliasNameError(Edit1->text(), FExistingNames);
        if (!error.isEmpty()) {
            userPrompts()->message(error, mtWarning, mbOK, QString());
            Edit1->setFocus();
            return;
        }
    }
    QDialog::done(result);
}
