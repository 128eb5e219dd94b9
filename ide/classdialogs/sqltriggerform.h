#pragma once
// TSQLTriggerForm: edits one SQL trigger (name, event, time, description, code). OK writes the
// controls into the record it was loaded with; Cancel leaves it alone.

#include "core/memberrecords.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

class TSQLTriggerForm : public QDialog {
    Q_OBJECT
public:
    explicit TSQLTriggerForm(QWidget *parent = nullptr);

    void LoadTrigger(TCacheTrigger *trigger);
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TCacheTrigger *FTrigger = nullptr;
    QTabWidget *FPages = nullptr;
    QLineEdit *FName = nullptr;
    QComboBox *FEvent = nullptr;
    QComboBox *FTime = nullptr;
    QPlainTextEdit *FDescription = nullptr;
    QPlainTextEdit *FCode = nullptr;
};
