#include "ide/classdialogs/udltextsform.h"

#include "core/helpers.h"
#include "core/prompts.h"
#include "ide/classdialogs/dialogparts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TUDLTextsForm::TUDLTextsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UDLTextsForm"));
    setWindowTitle(QStringLiteral("UDLTexts"));
    resize(560, 360);

    FRows = new QListWidget(this);
    FRows->setObjectName(QStringLiteral("lvUDLTexts"));
    connect(FRows, &QListWidget::currentRowChanged, this, &TUDLTextsForm::SelectRow);
    auto *add = new QToolButton(this);
    add->setObjectName(QStringLiteral("sbNew"));
    add->setText(QStringLiteral("New"));
    auto *remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("sbDelete"));
    remove->setText(QStringLiteral("Delete"));
    connect(add, &QToolButton::clicked, this, &TUDLTextsForm::NewText);
    connect(remove, &QToolButton::clicked, this, &TUDLTextsForm::DeleteText);

    FGroup = new QGroupBox(this);
    FGroup->setObjectName(QStringLiteral("Properties"));
    FName = new QLineEdit(FGroup);
    FName->setObjectName(QStringLiteral("edName"));
    FTextType = new QLineEdit(FGroup);
    FTextType->setObjectName(QStringLiteral("edTextType"));
    FSequence = new QLineEdit(FGroup);
    FSequence->setObjectName(QStringLiteral("edSequenceNumber"));
    FContent = new QPlainTextEdit(FGroup);
    FContent->setObjectName(QStringLiteral("moContent"));
    auto *form = new QFormLayout(FGroup);
    form->addRow(QStringLiteral("Name:"), FName);
    form->addRow(QStringLiteral("Text Type:"), FTextType);
    form->addRow(QStringLiteral("Sequence Number:"), FSequence);
    form->addRow(QStringLiteral("Content:"), FContent);
    for (QLineEdit *edit : {FName, FTextType, FSequence})
        connect(edit, &QLineEdit::textChanged, this, &TUDLTextsForm::applyEdits);
    connect(FContent, &QPlainTextEdit::textChanged, this, &TUDLTextsForm::applyEdits);

    auto *tools = new QHBoxLayout;
    tools->addWidget(add);
    tools->addWidget(remove);
    tools->addStretch();
    auto *left = new QVBoxLayout;
    left->addLayout(tools);
    left->addWidget(FRows, 1);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(FGroup, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    const classdialogs::OkCancel buttons = classdialogs::addOkCancel(this, layout);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    enableEditors(false);
}

void TUDLTextsForm::LoadTexts(QList<TCacheUDLTextDefinition> &list)
{
    FTexts = list;
    FClassName.clear();
    FWriteBack = [&list](const QList<TCacheUDLTextDefinition> &texts) { list = texts; };
    loadRows();
}

void TUDLTextsForm::LoadTexts(TMemberList<TCacheUDLTextDefinition> &list, const QString &className)
{
    FTexts.clear();
    for (const TCacheUDLTextDefinition &text : list)
        FTexts.append(text);
    FClassName = className;
    // Records keep their addresses where they stay: changed in place, new ones appended,
    // surplus ones freed from the end.
    FWriteBack = [&list](const QList<TCacheUDLTextDefinition> &texts) {
        for (int i = 0; i < texts.size(); ++i) {
            if (TCacheUDLTextDefinition *record = list.GetItem(i))
                *record = texts.at(i);
            else
                list.Add(texts.at(i));
        }
        while (list.Count() > texts.size())
            list.Delete(list.Count() - 1);
    };
    loadRows();
}

void TUDLTextsForm::loadRows()
{
    FCurrent = -1;
    FShowing = true;
    FRows->clear();
    FGroup->setTitle(QString());
    FName->clear();
    FTextType->clear();
    FSequence->clear();
    FContent->clear();
    for (const TCacheUDLTextDefinition &text : FTexts)
        FRows->addItem(text.Name);
    FRows->setCurrentRow(-1);
    FShowing = false;
    enableEditors(false);
}

void TUDLTextsForm::enableEditors(bool enabled)
{
    for (QWidget *editor : std::initializer_list<QWidget *>{FName, FTextType, FSequence, FContent})
        editor->setEnabled(enabled);
}

void TUDLTextsForm::SelectRow(int row)
{
    if (FShowing)
        return;
    FCurrent = row >= 0 && row < FTexts.size() ? row : -1;
    if (FRows->currentRow() != FCurrent) {
        FShowing = true;
        FRows->setCurrentRow(FCurrent);
        FShowing = false;
    }
    if (FCurrent < 0)
        return;
    const TCacheUDLTextDefinition &text = FTexts.at(FCurrent);
    FShowing = true;
    enableEditors(true);
    FGroup->setTitle(text.Name);
    FName->setText(text.Name);
    FTextType->setText(QString::number(text.TextType));
    FSequence->setText(QString::number(text.SequenceNumber));
    FContent->setPlainText(text.Content.join(QLatin1Char('\n')));
    FShowing = false;
}

void TUDLTextsForm::applyEdits()
{
    if (FShowing || FCurrent < 0)
        return;
    TCacheUDLTextDefinition &text = FTexts[FCurrent];
    if (!FName->text().isEmpty()) {
        text.Name = FName->text();
        FGroup->setTitle(text.Name);
        FRows->item(FCurrent)->setText(text.Name);
    }
    text.TextType = FTextType->text().toInt();
    text.SequenceNumber = FSequence->text().toInt();
    text.Content = SplitTextLines(FContent->toPlainText());
}

void TUDLTextsForm::NewText()
{
    int largest = -1;
    for (const TCacheUDLTextDefinition &text : FTexts)
        largest = std::max(largest, text.SequenceNumber);
    TCacheUDLTextDefinition text = TCacheUDLTextDefinition::New(QStringLiteral("DefName"));
    text.ClassName = FClassName;
    text.SequenceNumber = largest + 1;
    FTexts.append(text);
    FShowing = true;
    FRows->addItem(text.Name);
    FShowing = false;
    SelectRow(int(FTexts.size()) - 1);
    FName->setFocus();
}

void TUDLTextsForm::DeleteText()
{
    if (FCurrent < 0)
        return;
    if (MessageDlgCentered(QStringLiteral("Do you wish to delete %1").arg(FRows->item(FCurrent)->text()),
                           mtConfirmation, mbYesNo, QStringLiteral("Delete")) != mrYes)
        return;
    const int row = FCurrent;
    FTexts.removeAt(row);
    FShowing = true;
    delete FRows->takeItem(row);
    FShowing = false;
    FCurrent = -1;
    SelectRow(FRows->currentRow());
    if (FTexts.isEmpty())
        enableEditors(false);
}

void TUDLTextsForm::done(int result)
{
    if (result == QDialog::Accepted && FWriteBack)
        FWriteBack(FTexts);
    QDialog::done(result);
}
