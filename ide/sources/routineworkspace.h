#pragma once
// The "Routines" browser tab and the "View Routines" editor tabs: the routine list by filter
// masks, one code editor tab per open routine with its modified mark, new "NonameN" routines,
// saving (the server save dialog for unnamed tabs), closing with the save question, the labels
// box jump, Ctrl+Enter on "#include", the jump from a compiler message, compiling into the
// Messages pane, and renaming and deleting from the list with the project kept in step.

#include "ide/sources/objectlifecycle.h"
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
    // "label+offset" from the labels box; false when no line has the label.
    bool JumpToLabel(const QString &text);
    // Ctrl+Enter on an "#include" line opens the include routine; false when nothing opened.
    bool IncludeJump();
    // The routine and line of a compiler message ("NAME.EXT(line) ...", continuation lines
    // starting with a blank are skipped upwards from selected). False when no message line.
    static bool ParseMessageLine(const QStringList &messages, int selected, QString &routine, int &line);
    bool ViewSource(const QStringList &messages, int selected);

    // ---- List commands
    void RenameSelected();
    void DeleteSelected();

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
