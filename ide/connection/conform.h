#pragma once
// The connection dialog ("Cache Connection") of every program that connects interactively: the
// development environment, the import utility, the report editor and the runner. It only
// collects values: a named alias from the Connections page, or values typed on the User connect
// page, plus the user name and password. The caller connects with them.
//
// Each showing rebuilds the alias list from the settings, so an alias another program added
// meanwhile appears. Closing, whatever the result, remembers the user name (LastLogon) and, after
// connecting through an alias, that alias (LastAlias). The password is never written anywhere;
// it stays in the field for the next showing while the program runs.

#include "core/aliases.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TEditForm;

class TConForm : public QDialog {
    Q_OBJECT
public:
    // settingsFile: where the aliases live; empty means the file every program shares.
    explicit TConForm(QWidget *parent = nullptr, const QString &settingsFile = QString());
    ~TConForm() override;

    // Filled by Connect and read by the caller after OK. AliasName is empty when the User
    // connect page was used.
    QString AliasName;
    QString Address;
    QString Host;
    QString Port;
    QString Namespace;
    QString TimeOut;
    QString UserName;
    QString Password;

    // Writes one alias to the settings.
    void SaveAlias(const TAlias &alias);

    // The dialog's handlers, callable as the buttons call them.
    void ConnectBtnClick();
    void AliasCBChange();
    void SpeedButton1Click(); // new alias
    void SpeedButton2Click(); // change the selected alias
    void SpeedButton3Click(); // delete the selected alias

    // The alias editor the dialog owns.
    TEditForm *editForm() const { return FEditForm; }
    TAliasStore &aliasStore() { return FStore; }
    // The alias records shown, one per combo item.
    const QList<TAlias> &aliases() const { return FAliases; }

    // Closing runs here, whatever the result (OK, Cancel, Esc, the window's close box).
    void done(int result) override;

    QTabWidget *PC = nullptr;
    QWidget *AliasSheet = nullptr;
    QWidget *UserSheet = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *AliasCB = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label11 = nullptr;
    QLabel *Label10 = nullptr;
    QLabel *AddressL = nullptr;
    QLabel *HostL = nullptr;
    QLabel *PortL = nullptr;
    QLabel *NamespaceL = nullptr;
    QLabel *TimeOutL = nullptr;
    QLineEdit *AddressE = nullptr;
    QLineEdit *HostE = nullptr;
    QLineEdit *PortE = nullptr;
    QLineEdit *NamespaceE = nullptr;
    QLineEdit *TimeOutE = nullptr;
    QLineEdit *LoginEdit = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QPushButton *ConnectBtn = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void FormClose();
    void setConnectionsEnabled(bool enabled);
    void clearValueLabels();
    // The record of the selected combo item, or none.
    const TAlias *selectedAlias() const;
    int selectedIndex() const;
    void buildConnectionsPage();
    void buildUserPage();

    TAliasStore FStore;
    QStringList FNames;
    QList<TAlias> FAliases;
    TEditForm *FEditForm = nullptr;
};
