#pragma once
// The open-project dialog: the projects stored in the namespace (the first subscripts of
// ^KRVProject) in lstProjects, the typed or chosen name in edtProject. OK closes the dialog only
// for a name the list holds; its result is the stored spelling of that name.

#include <QDialog>
#include <QString>

class QComboBox;
class QListWidget;
class QPushButton;
class TMConnect;

class TOpenProjectForm : public QDialog {
    Q_OBJECT
public:
    explicit TOpenProjectForm(TMConnect *connection, QWidget *parent = nullptr);

    // The chosen project, read by the caller after OK.
    QString ProjectName;

    void lstProjectsChange();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    TMConnect *FConnection;
    QListWidget *FProjects;
    QComboBox *FProject;
};
