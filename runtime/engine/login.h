#pragma once
// The database login dialog the engine shows when its command line names no user: the database
// (namespace) it connects to, the user name (the last one used is proposed) and the password.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

struct TLoginValues {
    QString DatabaseName;
    QString UserName;
    QString Password;
};

class TLoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit TLoginDialog(const TLoginValues &values, QWidget *parent = nullptr);

    // What the user entered (the database name as given).
    TLoginValues values() const;

    QLabel *databaseLabel() const { return FDatabase; }
    QLineEdit *userEdit() const { return FUser; }
    QLineEdit *passwordEdit() const { return FPassword; }
    QPushButton *okButton() const { return FOk; }
    QPushButton *cancelButton() const { return FCancel; }

private:
    QString FDatabaseName;
    QLabel *FDatabase = nullptr;
    QLineEdit *FUser = nullptr;
    QLineEdit *FPassword = nullptr;
    QPushButton *FOk = nullptr;
    QPushButton *FCancel = nullptr;
};

// Shows the dialog modally. True on OK, with values holding the answers; false when cancelled,
// values unchanged.
bool LoginDialog(TLoginValues &values);
