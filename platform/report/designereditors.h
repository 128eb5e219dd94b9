#pragma once
// The designer's editors: the property grid over one object's stored settings, the options
// dialog of a page or the report, the memo editor with its field list, the variables editor and
// the picture editor.
//
// Every editor works on the model directly when it is accepted; a cancelled editor leaves the
// object as it was.

#include <QDialog>
#include <QPointer>
#include <QTableWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TfrMemoView;
class TfrObject;
class TfrPictureView;
class TfrReport;

// Where the designer runs its modal dialogs and asks for file names. Tests install hooks that
// drive the dialog (or answer the name) instead of a person; without them the dialogs run as
// usual.
namespace DesignerDialogs {
// Runs the dialog modally and gives its result.
extern std::function<int(QDialog &dialog)> ExecHook;
// A file name to open (save false) or to save; empty when cancelled.
extern std::function<QString(const QString &caption, const QString &filter, bool save)> FileNameHook;

int exec(QDialog &dialog);
QString fileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter, bool save);
} // namespace DesignerDialogs

// The stored settings of one object, by name, as the template writes them. Values are edited as
// text (enumerations and Booleans from a list); a value the object refuses is reported and the
// old one shown again.
class TfrPropertyGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TfrPropertyGrid(QWidget *parent = nullptr);
    // The report whose objects are named (a new name must not be taken); may be null.
    void setReport(TfrReport *report) { FReport = report; }
    void setObject(TfrObject *object, bool readOnly = false);
    TfrObject *object() const { return FObject.data(); }
    bool isReadOnly() const { return FReadOnly; }
    // Shows the object's current values again.
    void reload();
    // The row of a setting, -1 when the object has none of that name.
    int rowOf(const QString &name) const;
    // Sets a value as typing it into the grid does; false (after the message) when refused.
    bool apply(const QString &name, const QString &text);

Q_SIGNALS:
    // A value was changed.
    void changed(TfrObject *object, const QString &name);

private:
    void commit(QTableWidgetItem *item);

    QPointer<TfrObject> FObject;
    QPointer<TfrReport> FReport;
    bool FReadOnly = false;
    bool FLoading = false;
};

// The settings of a page or of the report in a dialog: OK keeps the changes, Cancel puts every
// setting back.
class TfrOptionsDialog : public QDialog {
    Q_OBJECT
public:
    TfrOptionsDialog(TfrObject *object, const QString &caption, QWidget *parent = nullptr);
    TfrPropertyGrid *grid() const { return FGrid; }
    bool changed() const { return FChanged; }
    void reject() override;

private:
    TfrObject *FObject;
    TfrPropertyGrid *FGrid;
    QStringList FNames, FSaved;
    bool FChanged = false;
};

// A memo's lines, with the fields of the report's data sets and its variables to insert. The
// data sets are those the report's data bands name; each is opened for its field names and
// closed again. A data set the report cannot find, or one that cannot say its fields, is listed
// as unavailable.
class TfrMemoEditor : public QDialog {
    Q_OBJECT
public:
    TfrMemoEditor(TfrMemoView *memo, TfrReport *report, QWidget *parent = nullptr);
    QPlainTextEdit *editor() const { return FEdit; }
    QTreeWidget *fieldList() const { return FFields; }
    // The text a double click on the item inserts; empty for data sets and unavailable entries.
    static QString referenceOf(const QTreeWidgetItem *item);
    void accept() override;

private:
    void fillFields(TfrReport *report);
    void insertReference(QTreeWidgetItem *item);

    TfrMemoView *FMemo;
    QPlainTextEdit *FEdit;
    QTreeWidget *FFields;
};

// The report's variables: a name and the expression it stands for, one row each.
class TfrVariablesEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfrVariablesEditor(TfrReport *report, QWidget *parent = nullptr);
    QTableWidget *table() const { return FTable; }
    void addRow(const QString &name = QString(), const QString &value = QString());
    // Checks the rows (names present, unique and usable in an expression; expressions valid) and
    // stores them; stays open with a message otherwise.
    void accept() override;

private:
    QString designerVariableName() const;

    TfrReport *FReport;
    QTableWidget *FTable;
};

// A picture view's picture: from a file, from the pictures the host offers ("Load..."), or none.
class TfrPictureEditor : public QDialog {
    Q_OBJECT
public:
    TfrPictureEditor(TfrPictureView *picture, TfrReport *report, QWidget *parent = nullptr);
    QByteArray picture() const { return FBytes; }
    // Each returns false (after a message) when nothing usable was loaded.
    bool openFile();
    bool loadFromHost();
    void clear();
    void accept() override;

private:
    bool take(const QByteArray &bytes, const QString &from);
    void showPicture();

    TfrPictureView *FView;
    TfrReport *FReport;
    QByteArray FBytes;
    QLabel *FImage;
    QPushButton *FLoadButton;
};
