/*
 * Holds the state that the code editors share and updates it as they come, go, and gain or lose
 * the focus. Completion and hints work from the same function table, include cache and class
 * provider. Editors are kept as guarded pointers, but an editor must still be unregistered before
 * it is destroyed, because the recorded macro is tied to it.
 */
#include "ide/codeeditor/insightservices.h"

#include "ide/codeeditor/codeeditor.h"

namespace insightservices_p {
namespace {
// Set by the constructor while null and cleared only by the destructor of the same object; a
// second object made meanwhile does not replace it.
TCodeInsightServices *gCurrent = nullptr;
} // namespace
} // namespace insightservices_p

TCodeInsightServices::TCodeInsightServices(QObject *parent) : QObject(parent)
{
    // Both start without a provider and get it through SetProvider, which keeps them in step with
    // FProvider.
    FCompletion = std::make_unique<TCompletionBuilder>(nullptr, &FuncInfo);
    FHints = std::make_unique<TParamHintResolver>(nullptr, &FuncInfo);
    auto reader = [this](const QString &name) { return Includes.Lines(name); };
    FCompletion->IncludeReader = reader;
    FHints->IncludeReader = reader;
    if (!insightservices_p::gCurrent)
        insightservices_p::gCurrent = this;
}

TCodeInsightServices::~TCodeInsightServices()
{
    FMacro.reset();
    if (insightservices_p::gCurrent == this)
        insightservices_p::gCurrent = nullptr;
}

TCodeInsightServices *TCodeInsightServices::Current() { return insightservices_p::gCurrent; }

void TCodeInsightServices::SetProvider(TClassMemberProvider *provider)
{
    FProvider = provider;
    FCompletion->SetProvider(provider);
    FHints->SetProvider(provider);
}

QList<TCodeEditor *> TCodeInsightServices::Editors() const
{
    QList<TCodeEditor *> list;
    for (const auto &e : FEditors)
        if (e)
            list.append(e);
    return list;
}

void TCodeInsightServices::Register(TCodeEditor *editor)
{
    FEditors.removeIf([](const QPointer<TCodeEditor> &e) { return e.isNull(); });
    FEditors.append(editor);
}

void TCodeInsightServices::Unregister(TCodeEditor *editor)
{
    FEditors.removeIf([editor](const QPointer<TCodeEditor> &e) { return e.isNull() || e == editor; });
    // QsciMacro becomes a child of its editor, which would delete it as well; it is freed here
    // first so that it is not deleted twice.
    if (FMacroEditor == editor) {
        FMacro.reset();
        FMacroEditor = nullptr;
    }
}

void TCodeInsightServices::EditorEntered(TCodeEditor *editor)
{
    FLastEditor = editor;
    QStringList labels;
    const TEditorRole role = editor->Role();
    if ((role == TEditorRole::MethodEditor || role == TEditorRole::RoutineEditor)
        && editor->Language() == TCodeEditor::lgObjectScript)
        insight::CollectLabels(editor->Lines(), labels);
    Q_EMIT LabelsChanged(labels);
}

void TCodeInsightServices::EditorLeft(TCodeEditor *editor)
{
    EndIncrementalSearch();
    const TEditorRole role = editor->Role();
    if (role == TEditorRole::MethodEditor || role == TEditorRole::RoutineEditor) {
        // The next request reads the include routines again (the include cache still spares
        // the reading of those whose time stamp did not change).
        FCompletion->FreeDefineInfo();
        // Without time stamps to compare, the include routines are read again after the editor
        // was left: they may have changed meanwhile.
        if (!Includes.TimeStamp)
            Includes.Clear();
    }
}

void TCodeInsightServices::ApplyOptionsToAll(const TEditorOptions &options)
{
    Options = options;
    for (TCodeEditor *editor : Editors())
        editor->ApplyOptions(options);
}

void TCodeInsightServices::StartIncrementalSearch()
{
    EndIncrementalSearch();
    FIncremental = true;
    FindRec.Text.clear();
    ShowIncrementalSearchStatus();
}

void TCodeInsightServices::EndIncrementalSearch()
{
    // EditorLeft calls this on each loss of focus. Without the check, that would wipe the text of
    // an ordinary Find and overwrite the status.
    if (!FIncremental)
        return;
    FIncremental = false;
    FindRec.Text.clear();
    ShowStatus(0, QStringLiteral("Ready"));
}

void TCodeInsightServices::ShowIncrementalSearchStatus()
{
    ShowStatus(0, QStringLiteral("Search for: %1").arg(FindRec.Text));
}

void TCodeInsightServices::ToggleMacroRecording(TCodeEditor *editor)
{
    if (FRecording) {
        // The macro is null when its editor was unregistered during the recording; then only the
        // state is reset.
        if (FMacro)
            FMacro->endRecording();
        FRecording = false;
        ShowStatus(0, QStringLiteral("Ready"));
        return;
    }
    FMacro = std::make_unique<QsciMacro>(editor);
    FMacroEditor = editor;
    FMacro->startRecording();
    FRecording = true;
    ShowStatus(0, QStringLiteral("Recording"));
}

void TCodeInsightServices::PlayMacro(TCodeEditor *editor)
{
    if (FRecording || !FMacro)
        return;
    if (FMacroEditor != editor) {
        // A macro is bound to the editor it was made with, so for another editor it is saved as
        // text and loaded into a new one. The saving must come first, as the assignment deletes
        // the old macro.
        const QString recorded = FMacro->save();
        FMacro = std::make_unique<QsciMacro>(editor);
        FMacro->load(recorded);
        FMacroEditor = editor;
    }
    FMacro->play();
    ShowStatus(0, QStringLiteral("Ready"));
}
