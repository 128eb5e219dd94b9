#include "ide/workbench/filtercontrol.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

TFilterControl::TFilterControl(QWidget *parent) : QWidget(parent)
{
    FCombo = new QComboBox(this);
    FCombo->setObjectName(QStringLiteral("FilterCombo"));
    FCombo->setEditable(true);
    // The history is filled by AddHistory alone; Enter applies the text instead of storing it,
    // and nothing completes a typed mask behind the user's back.
    FCombo->setInsertPolicy(QComboBox::NoInsert);
    FCombo->setCompleter(nullptr);
    FCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FCombo->lineEdit()->installEventFilter(this);
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("FilterButton"));
    FButton->setCheckable(true);
    FButton->setAutoRaise(true);
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    FButton->setToolTip(QStringLiteral("Apply Filter"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(FCombo, 1);
    layout->addWidget(FButton);
    setFocusProxy(FCombo);

    // The user's click: the filter follows the button.
    connect(FButton, &QToolButton::clicked, this, [this](bool down) { SetActive(down); });
    // A history entry picked from the list.
    connect(FCombo, &QComboBox::activated, this, [this] { SetFilter(FCombo->currentText()); });
}

bool TFilterControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FCombo->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (FCombo->view()->isVisible())
                FCombo->hidePopup();
            // While off the new text is taken quietly and switching on applies it: one reload.
            SetFilter(FCombo->currentText());
            SetActive(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFilterControl::SetFilter(const QString &filter)
{
    if (filter == FFilter) {
        showState();
        return;
    }
    FFilter = filter;
    showState();
    if (FActive)
        apply();
}

void TFilterControl::SetActive(bool active)
{
    if (active == FActive) {
        showState();
        return;
    }
    FActive = active;
    showState();
    apply();
}

void TFilterControl::showState()
{
    const QSignalBlocker blockButton(FButton);
    FButton->setChecked(FActive);
    if (FCombo->currentText() != FFilter)
        FCombo->setEditText(FFilter);
}

void TFilterControl::AddHistory(const QString &text)
{
    for (int i = 0; i < FCombo->count(); ++i) {
        if (FCombo->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return;
    }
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
        OnApplyFilter(this, FFilter, FActive);
}
