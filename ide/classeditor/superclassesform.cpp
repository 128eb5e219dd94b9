#include "ide/classeditor/superclassesform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TSelectSuperclassesForm::TSelectSuperclassesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectSuperclassesForm"));
    setWindowTitle(QStringLiteral("Select superclasses"));
    Label1 = new QLabel(QStringLiteral("Select one or more superclasses:"), this);
    clbClasses = new QListWidget(this);
    clbClasses->setObjectName(QStringLiteral("clbClasses"));
    clbClasses->setUniformItemSizes(true);
    Label1->setBuddy(clbClasses);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(clbClasses, 1);
    layout->addLayout(buttons);
    resize(340, 420);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelectSuperclassesForm::AddClass(const QString &name, bool checked)
{
    auto *item = new QListWidgetItem(name, clbClasses);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QStringList TSelectSuperclassesForm::CheckedClasses() const
{
    QStringList checked;
    for (int i = 0; i < clbClasses->count(); ++i) {
        if (clbClasses->item(i)->checkState() == Qt::Checked)
            checked.append(clbClasses->item(i)->text());
    }
    return checked;
}
