#pragma once
// What the completion popup offers at the caret and how the chosen item is written into the
// line: members of the object before a dot, variables and arguments in scope, routine labels,
// built-ins, macros and the %SYSTEM classes.

#include "ide/codeeditor/insighttables.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class TClassMemberProvider;

enum class TEditorRole { Plain, MethodEditor, RoutineEditor, CspEditor, SqlEditor };

struct TCompletionRequest {
    QStringList Lines;
    int Line = 0;   // caret, from 0
    int Column = 0; // characters before the caret on its line
    bool Basic = false;
    TEditorRole Role = TEditorRole::RoutineEditor;
    // The class editor's side (method editor only).
    QString CurrentClass;
    QString MethodFormalSpec;
    QStringList ClassIncludes;
    bool IsFormClass = false;
    // Variable name and form class of the open project's auto-created forms.
    QList<QPair<QString, QString>> ProjectForms;
    int ServerApiVersion = 0; // the object-API version as major*10+minor
    bool CodeComplete = true;
};

struct TCompletionResult {
    bool CanExecute = false;
    QString Start; // the typed text the list starts from
    QStringList Items;
    QStringList Keys;
    // A class could not be opened: the reason, for the status bar.
    QString Error;
};

class TCompletionBuilder {
public:
    TCompletionBuilder(TClassMemberProvider *provider, TCacheFuncInfo *funcInfo)
        : FProvider(provider), FFuncInfo(funcInfo)
    {
    }

    void SetProvider(TClassMemberProvider *provider) { FProvider = provider; }
    // Reads include routines for the macro table ("NAME.INC").
    TCacheDefineInfo::TLineReader IncludeReader;

    TCompletionResult Build(const TCompletionRequest &request);
    // The macro table lives until the method or routine editor loses the focus.
    void FreeDefineInfo() { FDefineInfo.reset(); }
    const TCacheDefineInfo *DefineInfo() const { return FDefineInfo.get(); }

private:
    void basic(const TCompletionRequest &request, TCompletionResult &result);
    void members(const QString &cls, bool classMethodsOnly, bool sorted, TCompletionResult &result);
    void variables(const TCompletionRequest &request, const QStringList &lines, TCompletionResult &result);
    void macros(const TCompletionRequest &request, TCompletionResult &result);

    TClassMemberProvider *FProvider;
    TCacheFuncInfo *FFuncInfo;
    std::unique_ptr<TCacheDefineInfo> FDefineInfo;
};

namespace insight {

// Drops the Get and Set accessor methods of every listed property.
void RemovePropertyAccessors(QStringList &items, QStringList &keys);
// The caret's label block of a routine: the caret's line and those above it, up to the nearest
// line that begins with a letter.
QStringList LabelBlockLines(const QStringList &lines, int caretLine);
// Local variables named after "new" (" n ") in the lines, "%s=var ".
void AddLocalVariables(const QStringList &lines, const QString &keyword, const QString &commentMark,
                       Qt::CaseSensitivity cs, QStringList &items, QStringList &keys);

struct TInsertion {
    QString Line;
    int Column = 0;
};
// Writes the chosen display text over the word around the caret.
TInsertion InsertCompletion(QString line, int caretColumn, const QString &itemText);

} // namespace insight
