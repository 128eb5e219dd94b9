#include "ide/classdialogs/dialogparts.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace classdialogs {

void selectItemEqual(QComboBox *combo, const QString &text)
{
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

OkCancel addOkCancel(QDialog *dialog, QBoxLayout *layout, const QString &cancelText)
{
    OkCancel buttons;
    buttons.ok = new QPushButton(QStringLiteral("OK"), dialog);
    buttons.ok->setObjectName(QStringLiteral("Button1"));
    buttons.ok->setDefault(true);
    buttons.cancel = new QPushButton(cancelText, dialog);
    buttons.cancel->setObjectName(QStringLiteral("Button2"));
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(buttons.ok);
    row->addWidget(buttons.cancel);
    layout->addLayout(row);
    return buttons;
}

QToolButton *newToolButton(const QString &name, const QString &text, QWidget *parent, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setMinimumWidth(32);
    return button;
}

QPlainTextEdit *newCodeEditor(const QString &name, QWidget *parent)
{
    auto *editor = new QPlainTextEdit(parent);
    editor->setObjectName(name);
    editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setTabChangesFocus(true);
    return editor;
}

bool moveListRow(QListWidget *list, int delta)
{
    const int row = list->currentRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= list->count())
        return false;
    list->insertItem(target, list->takeItem(row));
    list->setCurrentRow(target);
    return true;
}

void setMemoText(QPlainTextEdit *editor, const QString &text)
{
    editor->setProperty("crlf", text.contains(QLatin1String("\r\n")));
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    editor->setPlainText(plain);
}

QString memoText(const QPlainTextEdit *editor)
{
    QString text = editor->toPlainText();
    if (editor->property("crlf").toBool())
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

} // namespace classdialogs
