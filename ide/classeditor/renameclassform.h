#pragma once
// The rename-or-copy question: "Rename" answers Yes, "Copy" answers No. Made once with the other
// long-lived dialogs; its caption is the application's title.

#include <QDialog>

class QLabel;
class QPushButton;

class TRenameClassForm : public QDialog {
    Q_OBJECT
public:
    explicit TRenameClassForm(QWidget *parent = nullptr);

    void FormShow();
    void Button1Click(); // Rename
    void Button2Click(); // Copy

    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
