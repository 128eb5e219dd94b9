#pragma once
// The output pane at the bottom of the main window: Messages (server terminal output and the
// messages of compiles and saves), Import (messages of imports) and Event Log (one row per debug
// event the server pushes). One popup serves all three: copy to the clipboard, clear, and the
// hidden "View Source" item that the source viewer takes over.

#include "ide/shell/terminallines.h"
#include "ide/workbench/workbench.h"

#include <QWidget>

class QAction;
class QListWidget;
class QMenu;
class QTabWidget;
class QTreeWidget;

class TOutputPane : public QWidget {
    Q_OBJECT
public:
    explicit TOutputPane(QWidget *parent = nullptr);

    void AddMessage(const QString &line);
    void AddImportMessage(const QString &line);
    void AppendTerminalOutput(const QString &text);
    void AddEventLogRow(const QString &time, const QString &application, const QString &message);
    void ShowTab(TOutputTab tab);
    void Clear(TOutputTab tab);

    // The popup's commands on a list of the pane. Copy takes any list: a list box gives its lines,
    // a list view its rows; false for a widget that is neither.
    static bool CopyToClipboard(QWidget *list);
    void ClearList(QWidget *list);

    QTabWidget *pcOutput = nullptr;
    QListWidget *MessagesLB = nullptr;
    QListWidget *ImportLB = nullptr;
    QTreeWidget *lstMessages = nullptr;
    QMenu *pmMessages = nullptr;
    QAction *CopytoClipboard1 = nullptr;
    QAction *pmiClearMessages = nullptr;
    QAction *miViewSource = nullptr;

private:
    void addLine(QListWidget *list, const QString &line);
    void showPopup(QWidget *list, const QPoint &at);

    TTerminalLines FTerminal;
    QWidget *FPopupList = nullptr;
};
