#pragma once
// The alias editor: the name and the five connection values of one alias. The connection dialog
// opens it to add an alias (the name is typed and checked) or to change one (the name stays).

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditForm(QWidget *parent = nullptr);

    // Adding (false): every edit is emptied and the name is writable. Changing (true): the name
    // is read-only, so an alias keeps its name.
    void SetEditMode(bool editing);
    bool editing() const { return FEditing; }
    // The names a new alias may not take (compared without regard to letter case).
    void setExistingNames(const QStringList &names) { FExistingNames = names; }

    // OK checks a new alias's name first; a name that cannot be stored is explained and the
    // editor stays open.
    void done(int result) override;

    QLineEdit *Edit1 = nullptr;  // name
    QLineEdit *Edit2 = nullptr;  // address
    QLineEdit *Edit3 = nullptr;  // host
    QLineEdit *Edit4 = nullptr;  // port
    QLineEdit *Edit5 = nullptr;  // namespace
    QLineEdit *Edit6 = nullptr;  // time-out, minutes
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool FEditing = false;
    QStringList FExistingNames;
};
