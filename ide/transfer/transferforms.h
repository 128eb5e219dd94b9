#pragma once
// The small dialogs of the transfer commands: the check list of the items a file holds
// (TImportCDLForm), the Yes / Yes to All / No / Cancel question of the imports and the bulk
// deletes (TOverwriteForm), and the export's options and class-format choices.

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// What a row of the check list is.
enum TImportItemKind { ikClass = 0, ikRoutine = 1, ikCSP = 2, ikProject = 3, ikGlobal = 4 };

class TImportCDLForm : public QDialog {
    Q_OBJECT
public:
    explicit TImportCDLForm(QWidget *parent = nullptr);

    QTreeWidget *lvItems = nullptr;
    QPushButton *Button1 = nullptr; // Select All
    QPushButton *Button2 = nullptr; // Deselect All
    QPushButton *Button3 = nullptr; // OK
    QPushButton *Button4 = nullptr; // Cancel

    // The class names of a CDL import: the rows are made from them when the list is shown, and
    // OK leaves only the ticked ones in it.
    QStringList ClassNames;

    // A ticked row; project rows stay at the end of the list.
    void AddItem(const QString &name, int kind, const QString &source);
    // A ticked row of exactly that name, kind and source exists.
    bool IsSelected(const QString &name, int kind, const QString &source) const;
    void Clear();
    int ProjectCount() const { return FProjectCount; }
    int RowCount() const;

    void Button1Click();
    void Button2Click();
    void Button3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setAllChecked(bool checked);
    int FProjectCount = 0;
};

// The answer is the dialog's result: mrYes, mrOk (Yes to All), mrNo or mrCancel.
class TOverwriteForm : public QDialog {
    Q_OBJECT
public:
    explicit TOverwriteForm(QWidget *parent = nullptr);

    QLabel *lblMessage = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *Button1 = nullptr; // Yes
    QPushButton *Button2 = nullptr; // Yes to All
    QPushButton *Button3 = nullptr; // No
    QPushButton *Button4 = nullptr; // Cancel

protected:
    void reject() override;
};

// A choice between two entries, OK and Cancel.
class TTwoEntryForm : public QDialog {
    Q_OBJECT
public:
    TTwoEntryForm(const QString &objectName, const QString &caption, const QString &groupName,
                  const QString &groupCaption, QWidget *parent);

    QGroupBox *Group = nullptr;
    QRadioButton *Entry0 = nullptr;
    QRadioButton *Entry1 = nullptr;

    int ItemIndex() const;
    void SetItemIndex(int index);
};

// One file for all items or one file per item; the two entries follow the kind of items.
class TExportOptionsForm : public TTwoEntryForm {
    Q_OBJECT
public:
    enum Kind { ekRoutines = 0, ekClasses = 1, ekGlobals = 2, ekCSPFiles = 3 };
    explicit TExportOptionsForm(QWidget *parent = nullptr);
    void SetKind(int kind);
};

// CDL or XML for classes written one per file.
class TExportClassFormatForm : public TTwoEntryForm {
    Q_OBJECT
public:
    explicit TExportClassFormatForm(QWidget *parent = nullptr);
    // 1 CDL, 2 XML.
    int Format() const { return ItemIndex() + 1; }
    void SetFormat(int format) { SetItemIndex(format == 2 ? 1 : 0); }
};
