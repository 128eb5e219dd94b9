#pragma once
// The parameter hint: which call the caret is in, its parameter list and the number of the
// argument being typed; and the small pop-up that shows the list with that argument in bold.

#include "ide/codeeditor/completion.h"

#include <QFont>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace insight {

// The number (from 1) of the argument at the caret. With openParen -1 the "(" is looked for
// leftwards and its column stored in openParen; with the column of a remembered "(" the
// argument is counted from it, and -1 means the caret has left that argument list. Commas and
// parentheses inside string literals do not count.
int ArgumentIndex(const QString &line, int caretColumn, int &openParen);
// A "$$$name(" before the caret: the name with its "$$$".
bool MacroCallBeforeCaret(const QString &line, int caretColumn, QString &name);
// The parameter list of the macro as the text and its include routines define it.
bool MacroArguments(const QStringList &lines, const QString &name, const TCacheDefineInfo::TLineReader &reader,
                    QString &arguments);
// Splits a parameter text at the separator outside parentheses, empty pieces kept.
QStringList SplitParameters(const QString &text, QChar separator);

} // namespace insight

struct THintRequest {
    QStringList Lines;
    int Line = 0;
    int Column = 0;
    bool Basic = false;
    TEditorRole Role = TEditorRole::RoutineEditor;
    QString CurrentClass;
    QString MethodFormalSpec;
    QStringList ClassList;
    bool ParametersHint = true;
};

struct THintAnswer {
    bool Show = false;
    QString Parameters; // "none" stands for an empty list
    int Highlight = 1;
    QString CallName;
    int ParenPos = -1;
};

// Works out the hint for a request; TFuncs and macros come from the shared tables.
class TParamHintResolver {
public:
    TParamHintResolver(TClassMemberProvider *provider, TCacheFuncInfo *funcInfo) : FProvider(provider), FFuncInfo(funcInfo) {}
    void SetProvider(TClassMemberProvider *provider) { FProvider = provider; }
    TCacheDefineInfo::TLineReader IncludeReader;

    THintAnswer Request(const THintRequest &request);
    // The caret moved while the hint is shown: the argument to highlight, or -1 to hide.
    static int Update(const QString &line, int caretColumn, bool basic, const QString &callName, int parenPos);

private:
    TClassMemberProvider *FProvider;
    TCacheFuncInfo *FFuncInfo;
};

// The yellow pop-up below the caret.
class TPopupCacheHint : public QWidget {
    Q_OBJECT
public:
    explicit TPopupCacheHint(QWidget *owner);

    void SetParams(const QString &text);
    // Shows the list with parameter n in bold (none when 0 or beyond the list). A number beyond
    // a non-empty list hides the pop-up.
    void ShowAt(int n);
    void HideHint();

    QStringList Params() const { return FParams; }
    int Highlighted() const { return FHighlighted; }
    bool IsShown() const { return FShown; }
    QPoint Anchor;
    QChar Separator = QLatin1Char(',');
    int WidthLimit = 0;  // 0: the screen's width
    int HideDelay = 0;   // 0: 50 seconds

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont boldFont() const;
    QStringList FParams;
    int FHighlighted = 0;
    bool FShown = false;
    int FWidth = 0;
    int FHeight = 0;
    QTimer FSelfHide;
};
