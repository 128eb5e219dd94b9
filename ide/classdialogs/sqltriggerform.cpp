#include "ide/classdialogs/sqltriggerform.h"

#include "ide/classdialogs/dialogparts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TSQLTriggerForm::TSQLTriggerForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SQLTriggerForm"));
    setWindowTitle(QStringLiteral("SQL Trigger"));
    resize(480, 360);

    FPages = new QTabWidget(this);
    auto *basic = new QWidget;
    basic->setObjectName(QStringLiteral("Basic"));
    FName = new QLineEdit(basic);
    FName->setObjectName(QStringLiteral("edtName"));
    FEvent = new QComboBox(basic);
    FEvent->setObjectName(QStringLiteral("cmbEventType"));
    FEvent->addItems({QStringLiteral("delete"), QStringLiteral("insert"), QStringLiteral("update")});
    FTime = new QComboBox(basic);
    FTime->setObjectName(QStringLiteral("cmbTime"));
    FTime->addItems({QStringLiteral("after"), QStringLiteral("before")});
    FDescription = new QPlainTextEdit(basic);
    FDescription->setObjectName(QStringLiteral("memoDescription"));
    auto *grid = new QGridLayout(basic);
    const struct {
        const char *caption;
        QWidget *control;
    } rows[] = {{"Trigger &Name:", FName}, {"&Event Type:", FEvent}, {"&Time:", FTime}};
    int row = 0;
    for (const auto &r : rows) {
        auto *label = new QLabel(QString::fromLatin1(r.caption), basic);
        label->setBuddy(r.control);
        grid->addWidget(label, row, 0);
        grid->addWidget(r.control, row++, 1);
    }
    auto *descriptionLabel = new QLabel(QStringLiteral("&Description:"), basic);
    descriptionLabel->setBuddy(FDescription);
    grid->addWidget(descriptionLabel, row++, 0, 1, 2);
    grid->addWidget(FDescription, row, 0, 1, 2);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    FPages->addTab(basic, QStringLiteral("Basic"));

    FCode = classdialogs::newCodeEditor(QStringLiteral("mwCodeEditor"), nullptr);
    FPages->addTab(FCode, QStringLiteral("Code"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages, 1);
    const classdialogs::OkCancel buttons = classdialogs::addOkCancel(this, layout, QStringLiteral("Ca&ncel"));
    connect(buttons.ok, &QPushButton::clicked, this, &TSQLTriggerForm::Button1Click);
}

void TSQLTriggerForm::LoadTrigger(TCacheTrigger *trigger)
{
    FTrigger = trigger;
    FName->setText(trigger->Name);
    classdialogs::selectItemEqual(FEvent, trigger->Event);
    classdialogs::selectItemEqual(FTime, trigger->Time);
    classdialogs::setMemoText(FDescription, trigger->Description);
    classdialogs::setMemoText(FCode, trigger->Code);
}

void TSQLTriggerForm::showEvent(QShowEvent *event)
{
    FPages->setCurrentIndex(0);
    QDialog::showEvent(event);
}

void TSQLTriggerForm::Button1Click()
{
    if (FTrigger) {
        FTrigger->Name = FName->text();
        FTrigger->Event = FEvent->currentText();
        FTrigger->Time = FTime->currentText();
        FTrigger->Description = classdialogs::memoText(FDescription);
        FTrigger->Code = classdialogs::memoText(FCode);
    }
    accept();
}
