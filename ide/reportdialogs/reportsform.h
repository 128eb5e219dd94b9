#pragma once
// The report template dialogs.
//
// Report templates live on the server as named BLOBs: a form class's reports under
// "<class>.KRVReport.<report>", stand-alone templates under "KRVReport.<report>". TReportsForm
// lists the reports of one class (its Prefix) and lets the user pick one (open mode: only listed
// names) or name a new one (save mode: any name not listed, compared ignoring case).
// TCopyReportForm and TRenameReportForm check new names of stand-alone templates against the
// server.
//
// Names typed by the user or found on the server enter server expressions only as quoted string
// literals. Refused names are shown as user errors and leave the dialog open.
//
//     form.SetSaveMode(false);
//     form.Prefix = className;
//     if (form.exec() == QDialog::Accepted)   // lists first; a server failure raises from exec
//         use(form.ReportName);

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class TMConnect;

// The text after "<prefix>.KRVReport." of every ^BLOB key that begins with it, in the server's
// key order. The walk ends at the first key without that beginning (or at the end of ^BLOB).
QStringList ListClassReports(TMConnect &connection, const QString &prefix);
// Whether a BLOB of that name exists: "$o(^BLOB(name,""))" answers a number.
bool ReportBlobExists(TMConnect &connection, const QString &blobName);

class TReportsForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportsForm(TMConnect &connection, QWidget *parent = nullptr);

    // Open mode (false): the name box is read-only; save mode (true): it can be typed into.
    void SetSaveMode(bool save);
    bool SaveMode() const { return FSaveMode; }

    QString Prefix;     // the current class's name, set by the caller
    QString ReportName; // the chosen or typed name after OK

    // Lists the reports first (a server failure raises from here), then runs the dialog.
    int exec() override;

    void FormShow();
    void lbReportsClick();
    void btnOKClick();

    QListWidget *lbReports = nullptr;
    QLineEdit *edtName = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutColumns();
    TMConnect &FConnection;
    bool FSaveMode = false;
};

class TCopyReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TCopyReportForm(TMConnect &connection, QWidget *parent = nullptr);

    // One checked row per template, its new name first the same as the old one.
    void SetReports(const QStringList &names);
    // The checked rows as (old name, new name).
    QList<QPair<QString, QString>> CheckedReports() const;

    // Asks for a new name for the selected row and takes it when no template has it yet.
    void lwReportsNamesDblClick();

    QTreeWidget *lwReportsNames = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    TMConnect &FConnection;
};

class TRenameReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TRenameReportForm(TMConnect &connection, QWidget *parent = nullptr);

    // Opens centred on the screen.
    int exec() override;
    void SetOldName(const QString &name);
    QString NewName() const;

    // OK: closes when the new name is free; an empty name does nothing.
    void Button1Click();

    QLineEdit *edtOldName = nullptr;
    QLineEdit *edtNewName = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

private:
    TMConnect &FConnection;
};
