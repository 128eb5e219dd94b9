#pragma once
// What the export and import wizards share: the frame (a picture on the side, the notebook
// nbPages, the buttons btnBack, btnNext and btnCancel), the check lists with their Select All
// and Deselect All buttons, the walk over a step table that skips list pages whose list is
// empty, and the Cancel button's question.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

// The setting that remembers the folder of the last project file written or read.
inline const QString kEximPath = QStringLiteral("EXIMPath");

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QVBoxLayout;

class TWizardForm : public QDialog {
    Q_OBJECT
public:
    // steps: the page index each step shows.
    TWizardForm(const QString &caption, QList<int> steps, QWidget *parent = nullptr);

    QStackedWidget *nbPages() const { return FPages; }
    QPushButton *btnBack() const { return FBack; }
    QPushButton *btnNext() const { return FNext; }
    QPushButton *btnCancel() const { return FCancel; }
    int Step() const { return FStep; }
    int LastStep() const { return int(FSteps.size()) - 1; }
    // The object name of the page shown.
    QString CurrentPageName() const;

    // Checks or unchecks every row of a check list.
    static void CheckAll(QTreeWidget *list, bool checked);
    // The captions of the checked rows, in list order.
    static QStringList CheckedCaptions(const QTreeWidget *list);
    // Appends a checked row (caption and second column).
    static void AddCheckedRow(QTreeWidget *list, const QString &caption, const QString &value = QString());

    // The summary memo: "Project name: %s", an empty line, then each non-empty group's heading,
    // its entries after a tab, and an empty line.
    static QString SummaryText(const QString &projectName, const QList<std::pair<QString, QStringList>> &groups);

    // Cancel: without the caption "Exit", asks "Are you sure you want to exit Wizard?" first.
    void btnCancelClick();

protected:
    // A page with a vertical layout, appended to the notebook under its object name.
    QVBoxLayout *AddPage(const QString &name);
    // A label with the text, added to the layout.
    QLabel *AddText(QVBoxLayout *layout, const QString &text);
    // A check list (caption and description columns) with a heading and the Select All and
    // Deselect All buttons named btnSelectAll<buttons> and btnDeselectAll<buttons>.
    QTreeWidget *AddCheckList(QVBoxLayout *layout, const QString &heading, const QString &name,
                              const QString &buttons);
    // Registers the check list a page shows; the page is skipped while the list is empty.
    void SetPageList(int pageIndex, QTreeWidget *list) { FPageLists.append({pageIndex, list}); }

    // The next step from step in the direction (+1 or -1) whose page is shown, or step itself
    // when there is none.
    int NextShownStep(int step, int direction) const;
    // Sets the step and shows its page.
    void GoToStep(int step);
    bool StepIsList(int step) const;
    void showEvent(QShowEvent *event) override;
    // Show: Cancel reads "Cancel", step 0, buttons set.
    virtual void FormShow();
    virtual void SetButtons() = 0;

    int FStep = 0;

private:
    QList<int> FSteps;
    QList<std::pair<int, QTreeWidget *>> FPageLists;
    QStackedWidget *FPages = nullptr;
    QPushButton *FBack = nullptr;
    QPushButton *FNext = nullptr;
    QPushButton *FCancel = nullptr;
};
