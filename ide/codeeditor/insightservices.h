#pragma once
// What every code editor of the main window shares: the built-in tables, the include cache,
// the class metadata, completion and hint resolution, the bookmarks, the find record, the
// incremental search mode, the keyboard macro recorder, the settings and the editor options.
// The shell creates one with the main window and tells it where the class editor, the project
// and the settings are; an editor made without it has no code insight.

#include "ide/codeeditor/bookmarks.h"
#include "ide/codeeditor/completion.h"
#include "ide/codeeditor/editorcommands.h"
#include "ide/codeeditor/findreplace.h"
#include "ide/codeeditor/insighttables.h"
#include "ide/codeeditor/paramhint.h"
#include "ide/codeeditor/templateinsert.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QsciMacro;
class TClassMemberProvider;
class TCodeEditor;

struct TInsightSettings {
    bool CodeComplete = true;
    int CodeCompleteTimeOut = 1000;
    bool ParametersHint = true;
    bool CodeInsight = true;
    bool CalculateEmptyLines = true;
};

class TCodeInsightServices : public QObject {
    Q_OBJECT
public:
    explicit TCodeInsightServices(QObject *parent = nullptr);
    ~TCodeInsightServices() override;
    // The services new editors attach to: the first made and still alive.
    static TCodeInsightServices *Current();

    TCacheFuncInfo FuncInfo;
    TIncludeCache Includes;
    TClassMemberProvider *Provider() const { return FProvider; }
    void SetProvider(TClassMemberProvider *provider);
    TGlobalBookmarksInfo Bookmarks;
    TFindRec FindRec;

    // Read anew at each request.
    std::function<TInsightSettings()> Settings;
    TInsightSettings CurrentSettings() const { return Settings ? Settings() : TInsightSettings(); }
    // The templates of a language (0 ObjectScript, 1 Basic, 2 CSP).
    std::function<TCodeInsightList(int language)> Templates;
    // The class editor's side: the class shown and the selected method's argument list.
    std::function<QString()> CurrentClass;
    std::function<QString()> MethodFormalSpec;
    std::function<QStringList()> ClassIncludes;
    std::function<bool()> IsFormClass;
    std::function<QList<QPair<QString, QString>>()> ProjectForms;
    std::function<int()> ServerApiVersion;
    // Shows the place of a bookmark kept by another editor (selects the method, activates the
    // tab) and answers its editor; none when the place is gone.
    std::function<TCodeEditor *(const TGlobalBookmark &)> ShowBookmarkOwner;
    // The File menu's Close, copied into the editors' pop-up menu.
    QPointer<QAction> CloseAction;

    TCompletionBuilder &Completion() { return *FCompletion; }
    TParamHintResolver &Hints() { return *FHints; }

    // The editors alive, in the order they were made.
    QList<TCodeEditor *> Editors() const;
    void Register(TCodeEditor *editor);
    void Unregister(TCodeEditor *editor);
    TCodeEditor *LastEditor() const { return FLastEditor; }
    void EditorEntered(TCodeEditor *editor);
    void EditorLeft(TCodeEditor *editor);

    // Options for every editor, CSP editors included.
    TEditorOptions Options;
    void ApplyOptionsToAll(const TEditorOptions &options);

    // Incremental search (Ctrl+E): typed characters extend the find record's text.
    bool IncrementalSearch() const { return FIncremental; }
    void StartIncrementalSearch();
    void EndIncrementalSearch();
    void ShowIncrementalSearchStatus();

    // The keyboard macro recorder of the editor that last had the focus.
    void ToggleMacroRecording(TCodeEditor *editor);
    void PlayMacro(TCodeEditor *editor);
    bool Recording() const { return FRecording; }

    void ShowStatus(int panel, const QString &text) { Q_EMIT StatusText(panel, text); }

Q_SIGNALS:
    // Panel 0: state texts and errors; panel 7: the caret position.
    void StatusText(int panel, const QString &text);
    // A code editor got the focus: the labels of its text when it is an ObjectScript method or
    // routine editor, else none. (Leaving the editor keeps them, so that the label box can be
    // opened with the mouse.)
    void LabelsChanged(const QStringList &labels);

private:
    TClassMemberProvider *FProvider = nullptr;
    std::unique_ptr<TCompletionBuilder> FCompletion;
    std::unique_ptr<TParamHintResolver> FHints;
    QList<QPointer<TCodeEditor>> FEditors;
    QPointer<TCodeEditor> FLastEditor;
    bool FIncremental = false;
    bool FRecording = false;
    std::unique_ptr<QsciMacro> FMacro;
    QPointer<TCodeEditor> FMacroEditor;
};
