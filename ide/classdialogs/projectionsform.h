#pragma once
// TProjectionsForm: edits one projection of a class: its name, projection class, description and
// the values of the parameters its projection class defines (read from the server's class
// dictionary). Edits apply to the record at once; Modified tells the caller whether anything
// changed. Parameter entries are matched to rows by name.

#include "core/memberrecords.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TMConnect;

// The class and its descendants, as the data module collects them.
using TCollectDerivedClasses = std::function<void(QStringList &list, const QString &className)>;

// The parameter definitions of a class, read from the server's class dictionary (name,
// description, default, final, type, flags, constraint). A class the server cannot open raises
// the connection's error.
std::vector<TCacheParameter> ReadParameterDefinitions(TMConnect &connection, const QString &className);

class TProjectionsForm : public QDialog {
    Q_OBJECT
public:
    TProjectionsForm(TMConnect *connection, TCollectDerivedClasses collectDerived, QWidget *parent = nullptr);

    void LoadProjection(TCacheProjection *projection);
    bool Modified() const { return FModified; }
    const std::vector<TCacheParameter> &Definitions() const { return FDefinitions; }

    // The row of that parameter name; none when absent.
    QTreeWidgetItem *RowOf(const QString &name) const;
    void SelectRow(QTreeWidgetItem *row);
    // The value in the shown editor becomes the selected row's value.
    void ApplyValue(const QString &value);
    // Parameter rows: a new row with a name of its own (edited in place), renaming the selected
    // row, deleting it with its entry.
    void NewParameter();
    void RenameParameter(QTreeWidgetItem *row, const QString &name);
    void DeleteParameter();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadParameters();
    void typeChanged(const QString &type);
    const TCacheParameter *definitionOf(const QTreeWidgetItem *row) const;
    void setEntry(const QString &name, const QString &value);
    void removeEntry(const QString &name);

    QPointer<TMConnect> FConnection;
    TCollectDerivedClasses FCollectDerived;
    TCacheProjection *FProjection = nullptr;
    std::vector<TCacheParameter> FDefinitions;
    bool FModified = false;
    bool FLoading = false;

    QTabWidget *FPages = nullptr;
    QLineEdit *FName = nullptr;
    QComboBox *FType = nullptr;
    QPlainTextEdit *FDescription = nullptr;
    QTreeWidget *FParams = nullptr;
    QStackedWidget *FEditors = nullptr;
    QLineEdit *FValue = nullptr;
    QCheckBox *FBool = nullptr;
    QLabel *FParamDescription = nullptr;
};
