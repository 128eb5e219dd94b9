#include "ide/workbench/filtercontrol.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

TFilterControl::TFilterControl(QWidget *parent) : QWidget(parent)
{
    FCombo = new QComboBox(this);
    FCombo->setObjectName(QStringLiteral("FilterCombo"));
    FCombo->setEditable(true);
    // The history is filled by AddHistory alone; Enter applies the text instead of storing it.
    FCombo->setInsertPolicy(QComboBox::NoInsert);
    FCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("FilterButton"));
    FButton->setCheckable(true);
    FButton->setAutoRaise(true);
    FButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    FButton->setToolTip(QStringLiteral("Apply Filter"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(FCombo, 1);
    layout->addWidget(FButton);

    connect(FButton, &QToolButton::toggled, this, [this](bool on) {
        FActive = on;
        apply();
    });
    connect(FCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (FActive)
            apply();
    });
    connect(FCombo, &QComboBox::activated, this, [this] {
        if (FActive)
            apply();
    });
}

QString TFilterControl::Filter() const
{
    return FCombo->currentText();
}

void TFilterControl::SetFilter(const QString &filter)
{
    FCombo->setEditText(filter);
}

void TFilterControl::SetActive(bool active)
{
    if (FButton->isChecked() != active) {
        FButton->setChecked(active); // fires through toggled
        return;
    }
    FActive = active;
    apply();
}

void TFilterControl::AddHistory(const QString &text)
{
    if (FCombo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0)
        return;
    const QString shown = FCombo->currentText();
    int at = 0;
    while (at < FCombo->count() && FCombo->itemText(at).compare(text, Qt::CaseInsensitive) < 0)
        ++at;
    FCombo->insertItem(at, text);
    FCombo->setEditText(shown);
}

void TFilterControl::ClearHistory()
{
    const QString shown = FCombo->currentText();
    FCombo->clear();
    FCombo->setEditText(shown);
}

QStringList TFilterControl::History() const
{
    QStringList items;
    for (int i = 0; i < FCombo->count(); ++i)
        items.append(FCombo->itemText(i));
    return items;
}

void TFilterControl::apply()
{
    if (OnApplyFilter)
        OnApplyFilter(this, Filter(), FActive);
}
