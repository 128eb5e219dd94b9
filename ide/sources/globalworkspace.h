#pragma once
// The "Globals" browser tab and the "View Global" page: the namespace's globals (with the
// system namespace's) by filter masks; one global or node as a tree fetched in batches of
// FetchTimes + 1 subscripts with a "..." node to go on; the selected node's value as a string,
// as a $LIST and as a bit string; setting and killing nodes; renaming, deleting and adding
// globals to the project.
//
// A reference typed by the user reaches the server only when it is a plain global reference:
// "^" and a global name, optionally with subscripts that are string or number literals.

#include "ide/workbench/workbench.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TKorvelProject;

struct TGlobalViewerLimits {
    int FetchTimes = 40;
    int MaxLen = 200;
};

// The limits under "Software\Dravex\GlobalViewer" of the settings file ("FetchTimes",
// "MaxLen"); the defaults where nothing (valid) is stored. Writing creates the key if needed.
TGlobalViewerLimits ReadGlobalViewerLimits(const QString &settingsFile = QString());
void WriteGlobalViewerLimits(const TGlobalViewerLimits &limits, const QString &settingsFile = QString());

class TGlobalWorkspace : public QObject {
    Q_OBJECT
public:
    TGlobalWorkspace(IWorkbench &workbench, QObject *parent = nullptr);
    ~TGlobalWorkspace() override;

    std::function<TKorvelProject *()> CurrentProject = [] { return nullptr; };
    std::function<bool()> HasProjectClass = [] { return false; };
    // "Export to XML..." of the viewer: the references go into one export file. By default the
    // file is asked for (AskExportFile, in the settings' export folder) and written with
    // ExportGlobalsToFile.
    std::function<void(const QStringList &)> ExportGlobals;
    // The export file: fileName comes in proposed and goes out chosen; false when cancelled. By
    // default the desktop's save dialog.
    std::function<bool(QString &fileName)> AskExportFile;
    // Writes the references, each with everything below it, into one export document; the
    // Messages pane says "Exporting to XML", then "Export complete" or "Export failed".
    bool ExportGlobalsToFile(const QStringList &references, const QString &fileName);

    TGlobalViewerLimits Limits;

    QListWidget *GlobalsListView() const { return FList; }
    QWidget *Viewer() const { return FViewer; }
    QComboBox *ReferenceEdit() const { return FReference; }
    QTreeWidget *GlobalTreeView() const { return FTree; }
    QPlainTextEdit *AsStringMemo() const { return FAsString; }
    QPlainTextEdit *AsListMemo() const { return FAsList; }
    QPlainTextEdit *AsBitStringMemo() const { return FAsBits; }
    QTabWidget *ValuePages() const { return FPages; }

    // ---- Value forms
    static QString GlobalValueDisplayText(const QString &text, bool cut, int maxLen);
    static QString QuoteObjectScriptString(const QString &value);
    static QString ListValueDisplayText(const QByteArray &value);
    // "*" or "?" outside double quotes.
    static bool HasPatternChars(const QString &text);
    // A plain global reference: "^name" or "^name(sub,...)" with string or number literals.
    static bool IsPlainReference(const QString &text);
    static bool IsGlobalName(const QString &name);   // with its "^"
    static int SortedInsertIndex(const QStringList &captions, const QString &caption);
    // The node text and prefix of a child of a node with prefix parentPrefix.
    static QString ChildPrefix(const QString &parentPrefix, const QString &subscript);
    static QString FullReference(const QString &prefix);

    // ---- The list
    void LoadGlobalsList(const QString &filter);
    QStringList GlobalNames() const;

    // ---- The viewer
    void ShowReference(const QString &text);
    void ClearGlobalViewer();
    void ExpandGlobalNode(QTreeWidgetItem *node, QTreeWidgetItem *after);
    void FetchNext();
    void NodeSelected(QTreeWidgetItem *node);
    QString GlobalNodeAsBitString(const QByteArray &value);
    void SetNode();
    void KillNode();
    static QString NodePrefix(const QTreeWidgetItem *node);

    // ---- The list's commands
    // Copies (merges) global from into to, then with deleteOld kills from. An existing to is
    // refused, or with replace cleared first in the same request.
    bool MoveGlobal(const QString &from, const QString &to, bool deleteOld, QString &error, bool replace = false);
    void RenameSelected();
    void DeleteSelected();
    void AddSelectedToProject();
    void AddNodeToProject();
    // Save As: the selected global copied under the chosen name ("^" added when missing, a
    // ".glb" ending taken off); an existing one is written over (the save dialog asked). The
    // list shows the copy selected and the viewer shows it.
    bool SaveSelectedAs(const QString &chosen);
    void ExportNode();

private:
    void installExport();
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text, const QString &prefix, bool children);
    void refuseReference();
    QString evaluate(const QString &expression);

    IWorkbench &FWorkbench;
    QListWidget *FList = nullptr;
    QWidget *FViewer = nullptr;
    QComboBox *FReference = nullptr;
    QTreeWidget *FTree = nullptr;
    QTabWidget *FPages = nullptr;
    QPlainTextEdit *FAsString = nullptr;
    QPlainTextEdit *FAsList = nullptr;
    QPlainTextEdit *FAsBits = nullptr;
    QPushButton *FSetButton = nullptr;
    // The list and the viewer until a window takes them; gone when that window is.
    QPointer<QWidget> FOwnedList;
    QPointer<QWidget> FOwnedViewer;
};
