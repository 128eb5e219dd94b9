#pragma once
// TQueryViewForm: runs any class query of any cached class on the server and shows the chosen
// result columns. The class and query lists come from the class cache; the query runs through
// the object holder's class-query service.

#include <QDialog>
#include <QPointer>
#include <QVariantList>

class IClassLookup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class TMConnect;

// The arguments typed as one text, cut at ',': a piece that reads as an integer other than -1
// goes as an integer, every other piece as a string (so "-1" stays a string). No text, no
// arguments.
QVariantList ParseQueryArguments(const QString &text);

class TQueryViewForm : public QDialog {
    Q_OBJECT
public:
    TQueryViewForm(IClassLookup &lookup, TMConnect *connection, QWidget *parent = nullptr);

    // Empties everything, then offers every cached class.
    void FormShow();
    void Clear();
    void SetQueryClass(const QString &className);
    void SetQueryName(const QString &queryName);
    // The field entries offered, and checking them by entry text.
    QStringList FieldEntries() const;
    void CheckField(const QString &entry, bool checked = true);
    // Runs the query with the checked fields; the messages of a missing choice as EDravexUserError.
    void btnExecuteClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void classChanged();
    void queryChanged();
    void clearResults();

    IClassLookup &FLookup;
    QPointer<TMConnect> FConnection;
    bool FFilling = false;

    QComboBox *FClass = nullptr;
    QComboBox *FQuery = nullptr;
    QListWidget *FFields = nullptr;
    QLabel *FParametersLabel = nullptr;
    QLineEdit *FParameters = nullptr;
    QTreeWidget *FResults = nullptr;
};
