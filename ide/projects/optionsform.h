#pragma once
// Tools > Options...: the user settings of the development environment on eight pages (class
// editor, colours, code templates, code completion, compile flags, code editor, global editor,
// CSP), and the colour picker of the colour page.
//
// Editor colours are kept per highlighter ("Cache", "SQL", "Basic", "CSP") and attribute under
// the settings root: <root>\Color[\SQL|\VB|\CSP]\<attribute> with the values "Foreground" and
// "Background" (#rrggbb, empty for the editor's default) and "Style" (letters B, I, U). Colour,
// template and font changes show at once while the dialog is open; Cancel puts them back.

#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QList>
#include <QMap>
#include <QStringList>

#include "ide/sources/codetemplates.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TCodeEditor;
class TCodeInsightAdaptor;
class TVRegistry;


// One attribute of a highlighter: its colours (invalid: the editor's default) and style.
struct THighlightAttribute {
    QString Name;
    QColor Foreground;
    QColor Background;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool operator==(const THighlightAttribute &) const = default;
};

struct THighlighterColors {
    QString Name;      // "Cache", "SQL", "Basic", "CSP"
    QString KeySuffix; // "", "\SQL", "\VB", "\CSP"
    QList<THighlightAttribute> Attributes;
    bool operator==(const THighlighterColors &) const = default;
};

// The four highlighters with their attributes and defaults, then whatever the settings hold.
QList<THighlighterColors> DefaultEditorColors();
void ReadEditorColors(TVRegistry &settings, QList<THighlighterColors> &colors);
void WriteEditorColors(TVRegistry &settings, const QList<THighlighterColors> &colors);

// Puts the colours and styles of the ObjectScript highlighter onto a code editor's ObjectScript
// lexer (its styles in attribute order); other lexers are left as they are.
void ApplyEditorColors(TCodeEditor &editor, const THighlighterColors &colors);
// The same for any code editor: the highlighter of its language (ObjectScript, SQL, Basic or
// CSP) from the list, each attribute onto the lexer styles that show it.
void ApplyEditorColors(TCodeEditor &editor, const QList<THighlighterColors> &all);

// "c" followed by the codes of the ticked flags in table order; and the flags a text ticks.
QStringList CompileFlagCodes();
QString CompileOptionsOf(const QList<bool> &ticked);
QList<bool> CompileFlagsOf(const QString &options);
// The delay slider's position (1 to 5) for a completion time-out, and back.
int DelayPositionOf(int timeOutMs);
int TimeOutOfPosition(int position);

// A colour combo of the 16 basic colours and a "Custom" entry holding any other colour.
class TColorComboBoxAdv : public QComboBox {
    Q_OBJECT
public:
    explicit TColorComboBoxAdv(QWidget *parent = nullptr);
    static QList<QColor> BasicColors();
    static QStringList BasicColorNames();

    QColor ColorValue() const { return FColorValue; }
    void SetColorValue(const QColor &color);
    QColor CustomColor() const { return FCustomColor; }
    QStringList ColorNames() const { return FColorNames; }
    void SetColorNames(const QStringList &names);
    // Picks the custom colour (the colour dialog by default); false when cancelled.
    std::function<bool(QColor &)> ChooseColor;

Q_SIGNALS:
    void ColorChanged();

private:
    void rebuild();
    void itemChosen(int index);

    QColor FColorValue = Qt::black;
    QColor FCustomColor = Qt::black;
    QStringList FColorNames;
    bool FSetting = false;
};

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    // templates: the code templates edited on their page (may be null: the page is disabled).
    TOptionsForm(TVRegistry &settings, TCodeInsightAdaptor *templates, QWidget *parent = nullptr);

    // The global viewer's limits shown and, after OK, the new ones; the settings file they live in.
    int FetchTimes = 40;
    int MaxLen = 200;
    // Called when colours or fonts change (live) and after OK or Cancel, so editors follow.
    std::function<void()> OnEditorOptionsChanged;
    std::function<void(const QFont &)> OnGlobalViewerFont;
    // Picks a font (the font dialog by default); false when cancelled.
    std::function<bool(QFont &, bool fixedOnly)> ChooseFont;
    // Edits a code template (the template dialog by default); false when cancelled.
    std::function<bool(TCodeInsight &, int language)> EditTemplate;

    // Whether a class-explorer box changed with the last OK.
    bool ClassExplorerChanged = false;
    bool TemplatesChanged = false;

    QList<THighlighterColors> &Colors() { return FColors; }

    void FormShow();
    // OK: writes everything; false (and nothing written) when a value is refused.
    bool Button1Click();
    void Button2Click();
    void cbHighlightersClick();
    void cbxAttrSelectClick();
    void cbxAttrForegroundChange();
    void chbxAttrForegroundClick();
    void chbxAttrBackgroundClick();
    void FontBtnClick();
    void Button3Click();
    void cbCodeInsightClick();
    void cbEnableCodeInsightClick();
    void lstTemplatesChange();
    void lstTemplatesDblClick();
    void sbNewCIClick();
    void sbDelCIClick();

    QTabWidget *Pages;
    QCheckBox *cbSaveChanges, *cbCalculateEmptyLines, *cbShowDatatype, *cbShowSystem, *cbShowProject, *cbShowKRVCL,
        *cbClearEventLog, *cbGenerateOptimizedInitialization, *cbExportWithoutHeader;
    QComboBox *cbHighlighters;
    QListWidget *cbxAttrSelect;
    TColorComboBoxAdv *cbxAttrForeground, *cbxAttrBackground;
    QCheckBox *chbxAttrForeground, *chbxAttrBackground, *cbStyleBold, *cbStyleItalic, *cbStyleUnderLine;
    TCodeEditor *mwEdit;
    QCheckBox *cbEnableCodeInsight;
    QComboBox *cbCodeInsight;
    QTreeWidget *lstTemplates;
    QToolButton *sbNewCI, *sbDelCI;
    TCodeEditor *mweTemplate;
    QCheckBox *cbEnableCodeComplete, *cbEnableParametersHint;
    QSlider *trbDelay;
    QList<QCheckBox *> CompileBoxes;
    QLabel *pnlCodeEditorFont, *pnlGlobalEditorFont;
    QCheckBox *cbAutoIndentMode, *cbSmartTabs, *cbTabsToSpaces, *cbConfirmNodeDelete;
    QLineEdit *edtTabSize, *edCSPRoot;
    QSpinBox *FetchEdit, *LenEdit;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    QWidget *classEditorPage();
    QWidget *colorPage();
    QWidget *templatesPage();
    QWidget *completePage();
    QWidget *compilePage();
    QWidget *codeEditorPage();
    QWidget *globalEditorPage();
    QWidget *cspPage();
    THighlightAttribute *selectedAttribute();
    void showFont(QLabel *panel, const QFont &font);

    TVRegistry &FSettings;
    TCodeInsightAdaptor *FTemplates;
    QList<THighlighterColors> FColors;
    QList<THighlighterColors> FColorsAtShow;
    QList<QList<TCodeInsight>> FTemplatesAtShow;
    QFont FCodeFont, FGlobalFont, FGlobalFontAtShow;
    bool FShowing = false;
};
