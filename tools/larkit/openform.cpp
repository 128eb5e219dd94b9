#include "tools/larkit/openform.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TOpenForm::TOpenForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OpenForm"));
    setWindowTitle(QStringLiteral("Open Class"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    Label1 = new QLabel(QStringLiteral("Choose class with Form Description"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ClassList = new QListWidget(this);
    ClassList->setObjectName(QStringLiteral("ClassList"));
    ClassList->setSelectionMode(QAbstractItemView::SingleSelection);
    Label1->setBuddy(ClassList);

    auto *buttons = new QDialogButtonBox(this);
    Button1 = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::AcceptRole);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Open decides itself whether the chooser closes (nothing selected: it stays).
    connect(Button1, &QPushButton::clicked, this, &TOpenForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ClassList, &QListWidget::itemDoubleClicked, this, &TOpenForm::Button1Click);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ClassList, 1);
    layout->addWidget(buttons);
    resize(320, 360);
}

void TOpenForm::Prepare(const QString &caption, const QString &label, const QStringList &names)
{
    setWindowTitle(caption);
    Label1->setText(label);
    ClassList->clear();
    ClassList->addItems(names);
    ClassList->setCurrentRow(-1);
    FChosenName.clear();
    ClassList->setFocus();
}

void TOpenForm::Button1Click()
{
    const QList<QListWidgetItem *> selected = ClassList->selectedItems();
    if (selected.isEmpty())
        return;
    FChosenName = selected.first()->text();
    accept();
}
