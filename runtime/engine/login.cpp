#include "runtime/engine/login.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLoginDialog::TLoginDialog(const TLoginValues &values, QWidget *parent)
    : QDialog(parent), FDatabaseName(values.DatabaseName)
{
    setWindowTitle(QStringLiteral("Database Login"));
    setModal(true);

    FDatabase = new QLabel(values.DatabaseName, this);
    FUser = new QLineEdit(values.UserName, this);
    FPassword = new QLineEdit(values.Password, this);
    FPassword->setEchoMode(QLineEdit::Password);

    FOk = new QPushButton(QStringLiteral("OK"), this);
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FOk->setDefault(true);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Database:"), FDatabase);
    form->addRow(QStringLiteral("&User Name:"), FUser);
    form->addRow(QStringLiteral("&Password:"), FPassword);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The proposed user is usually right; the password is what is missing.
    if (values.UserName.isEmpty())
        FUser->setFocus();
    else
        FPassword->setFocus();
}

TLoginValues TLoginDialog::values() const
{
    return {FDatabaseName, FUser->text(), FPassword->text()};
}

bool LoginDialog(TLoginValues &values)
{
    TLoginDialog dialog(values);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    values = dialog.values();
    return true;
}
