#pragma once
// The "Routines" browser tab and the "View Routines" editor tabs: the routine list by filter
// masks, one code editor tab per open routine with its modified mark, new "NonameN" routines,
// saving (the server save dialog for unnamed tabs), closing with the save question, the labels
// box jump, Ctrl+Enter on "#include", the jump from a compiler message, compiling into the
// Messages pane, and renaming, deleting, saving as and adding to the project from the list with
// the project kept in step.

#include "ide/lifecycle/objectlifecycle.h"
#include "ide/sources/routinestore.h"
#include "ide/sources/sourcetabs.h"

#include "core/prompts.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QListWidget;
class QListWidgetItem;
class QTabWidget;
class TCodeEditor;
class TKorvelProject;

class TRoutineWorkspace : public QObject, public TSourceTabs {
    Q_OBJECT
public:
    TRoutineWorkspace(IWorkbench &workbench, TObjectLifecycle &lifecycle, QObject *parent = nullptr);
    ~TRoutineWorkspace() override;

    // The open project (none by default).
    std::function<TKorvelProject *()> CurrentProject = [] { return nullptr; };
    // The name an unnamed tab is saved as: false when cancelled. By default the server save
    // dialog with the routine kinds.
    std::function<bool(QString &name)> AskSaveName;

    QListWidget *RoutinesListView() const { return FList; }
    QTabWidget *RoutinesControl() const { return FTabs; }
    TRoutineStore &Store() { return FStore; }

    // ---- The list
    void LoadRoutineList(const QString &filter);
    // Adds the names of one mask ("NAME*.MAC", "*.*") to names.
    void ListRoutinesByMask(const QString &mask, QStringList &names);
    QListWidgetItem *AddRoutineListItem(const QString &name);
    QListWidgetItem *FindListItem(const QString &name) const;   // ignoring case

    // ---- Tabs
    // Opens or activates the routine's tab; load false makes an empty, modified tab.
    TCodeEditor *OpenRoutineTab(const QString &name, bool load);
    // Opens (or reloads) the routine's tab read-only: the read-only list holds it until it is
    // unlocked by hand or opened again for editing.
    TCodeEditor *OpenRoutineReadOnly(const QString &name);
    // Reads the routine's lines between PreRead and PostRead; false when PreRead refused.
    bool LoadRoutineText(const QString &name, QStringList &lines);
    TCodeEditor *ActiveRoutineEditor() const { return ActiveEditor(); }
    // "NonameN" with N one above the highest among the captions.
    static int NextNonameNumber(const QStringList &captions);
    QString NewRoutine(bool basic);

    bool SaveRoutineToServer();
    void SaveModifiedRoutineTabs();
    bool CloseActiveTab();
    bool CloseAllTabs();
    bool AskSaveRoutines();

    void CompileCurrentRoutine();

    // ---- Navigation
    // The label of a line: its leading run of label characters ("" when it starts blank).
    static QString LabelOf(const QString &line);
    // The labels of the lines that have one, in line order.
    static QStringList CollectLabels(const QStringList &lines);
    // "label+offset" from the labels box; false when no line has the label.
    bool JumpToLabel(const QString &text);
    // Ctrl+Enter on an "#include" line opens the include routine; false when nothing opened.
    bool IncludeJump();
    // The routine and line of a compiler message ("NAME.EXT(line) ...", continuation lines
    // starting with a blank are skipped upwards from selected). False when no message line.
    static bool ParseMessageLine(const QStringList &messages, int selected, QString &routine, int &line);
    bool ViewSource(const QStringList &messages, int selected);

Q_SIGNALS:
    // The text of a routine tab changed, or another tab became active: what the labels box
    // offers may have changed.
    void LabelsMayHaveChanged();

public:

    // ---- List commands
    void RenameSelected();
    void DeleteSelected();
    // The selected routine joins the open project (through the project workspace).
    void AddSelectedToProject();
    // Save As: the active tab's text as it stands is stored under the chosen name (replace: the
    // user agreed to write over a routine of that name); the tab of that name, if open, closes,
    // the list shows the name selected and the routine opens in its own tab. The active tab
    // and its routine stay as they were. A name of the active tab itself is a plain save.
    bool SaveActiveAs(const QString &chosen);

    // ILifecycleClient
    bool CurrentObject(QString &name, quint8 &kind) override;
    void ReloadObject(const QString &name, quint8 kind) override;

private:
    void editorChanged(TCodeEditor *editor);
    void setListImage(const QString &name, bool modified);
    void closeTab(int index, bool fireClose);
    bool askAndSave(int index, TMsgDlgType type);
    TCodeEditor *createTab(const QString &name);
    void currentTabChanged();

    IWorkbench &FWorkbench;
    TObjectLifecycle &FLifecycle;
    TRoutineStore FStore;
    QListWidget *FList = nullptr;
    QTabWidget *FTabs = nullptr;
    QString FFilter = QStringLiteral("*.*");
    // The list and the tabs until a window takes them; gone when that window is.
    QPointer<QWidget> FOwnedList;
    QPointer<QWidget> FOwnedTabs;
};
