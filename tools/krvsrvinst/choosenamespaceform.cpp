#include "tools/krvsrvinst/choosenamespaceform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmChooseNamespace::TfrmChooseNamespace(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChooseNamespace"));
    setWindowTitle(QStringLiteral("Namespaces"));
    auto *layout = new QVBoxLayout(this);
    FLabel = new QLabel(QStringLiteral("Namespaces:"), this);
    FLabel->setObjectName(QStringLiteral("lblChooseNamespace"));
    FLabel->setWordWrap(true);
    FNamespaces = new QComboBox(this);
    FNamespaces->setObjectName(QStringLiteral("cmbNamespaces"));
    FNamespaces->setEditable(false);
    FNamespaces->setMinimumWidth(220);
    FLabel->setBuddy(FNamespaces);
    FUseForAll = new QCheckBox(QStringLiteral("Use this namespace for all non-system items"), this);
    FUseForAll->setObjectName(QStringLiteral("chbUseForAll"));
    FUseForAll->setChecked(true);
    FOK = new QPushButton(QStringLiteral("OK"), this);
    FOK->setObjectName(QStringLiteral("btnOK"));
    FOK->setDefault(true);
    connect(FOK, &QPushButton::clicked, this, &QDialog::accept);

    layout->addWidget(FLabel);
    layout->addWidget(FNamespaces);
    layout->addWidget(FUseForAll);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FOK);
    layout->addLayout(buttons);
    setTabOrder(FNamespaces, FUseForAll);
    setTabOrder(FUseForAll, FOK);
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

void TfrmChooseNamespace::Prepare(const QString &label, const QStringList &namespaces)
{
    FLabel->setText(label);
    FNamespaces->clear();
    FNamespaces->addItems(namespaces);
    FNamespaces->setCurrentIndex(namespaces.indexOf(QStringLiteral("USER")));
    FNamespaces->setFocus();
}

QString TfrmChooseNamespace::ChosenNamespace() const
{
    return FNamespaces->currentText();
}

bool TfrmChooseNamespace::UseForAll() const
{
    return FUseForAll->isChecked();
}

void TfrmChooseNamespace::keyPressEvent(QKeyEvent *event)
{
    // Escape would close it without an answer; there is nothing to cancel.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
