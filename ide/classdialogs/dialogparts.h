#pragma once
// Small pieces every member dialog builds the same way.

#include <QString>

class QBoxLayout;
class QComboBox;
class QDialog;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace classdialogs {

// Selects the item whose text equals the text exactly; no selection when none does.
void selectItemEqual(QComboBox *combo, const QString &text);

// The OK and Cancel buttons at the bottom right, named Button1 and Button2; OK is the default.
// Neither is connected: each dialog decides what OK does.
struct OkCancel {
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
};
OkCancel addOkCancel(QDialog *dialog, QBoxLayout *layout, const QString &cancelText = QStringLiteral("Cancel"));

// A small button of a list's tool row.
QToolButton *newToolButton(const QString &name, const QString &text, QWidget *parent, const QString &hint = QString());

// A plain-text editor for server code (ObjectScript or SQL): fixed-pitch font, no wrapping.
QPlainTextEdit *newCodeEditor(const QString &name, QWidget *parent);

// Moves the selected row of the list one place up (-1) or down (1), keeping it selected; false
// when there is no selection or the row is already at that end.
bool moveListRow(QListWidget *list, int delta);

// Multi-line texts of the model keep the line ends they came with: the editor shows them with
// plain line feeds, and memoText hands them back with CR LF when the text set had CR LF.
void setMemoText(QPlainTextEdit *editor, const QString &text);
QString memoText(const QPlainTextEdit *editor);

} // namespace classdialogs
