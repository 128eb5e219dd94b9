#pragma once
// The two-list picker: the items still available on the left, the items used (in their order) on
// the right; buttons move the selected or all items across and the used ones up and down.

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QToolButton;

class TDualListDialog : public QDialog {
    Q_OBJECT
public:
    explicit TDualListDialog(QWidget *parent = nullptr);

    void SetTitle(const QString &title) { setWindowTitle(title); }
    QString Title() const { return windowTitle(); }
    // The available and the used items; read back after the dialog ends.
    void SetList1(const QStringList &items);
    void SetList2(const QStringList &items);
    QStringList List1() const;
    QStringList List2() const;
    // Shows the dialog modally; true for OK.
    bool Execute();

    // The buttons' work, also for tests.
    void IncludeSelected();
    void IncludeAll();
    void ExcludeSelected();
    void ExcludeAll();
    void MoveUp();
    void MoveDown();

    QListWidget *SrcList = nullptr;
    QListWidget *DstList = nullptr;

private:
    void updateButtons();
    QToolButton *FInclude = nullptr;
    QToolButton *FIncludeAll = nullptr;
    QToolButton *FExclude = nullptr;
    QToolButton *FExcludeAll = nullptr;
    QToolButton *FUp = nullptr;
    QToolButton *FDown = nullptr;
};
