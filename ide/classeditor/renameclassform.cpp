#include "ide/classeditor/renameclassform.h"

#include "core/prompts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TRenameClassForm::TRenameClassForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RenameClassForm"));
    Label1 = new QLabel(QStringLiteral("You've changed class name. Do you want to rename it or copy?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Button1 = new QPushButton(QStringLiteral("Rename"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Copy"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    resize(440, 100);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TRenameClassForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TRenameClassForm::FormShow()
{
    setWindowTitle(QGuiApplication::applicationDisplayName());
}

void TRenameClassForm::Button1Click()
{
    done(mrYes);
}

void TRenameClassForm::Button2Click()
{
    done(mrNo);
}
