#include "ide/projects/optionsform.h"

#include "core/prompts.h"
#include "core/vregistry.h"
#include "ide/interchange/wizards/compileoptionsform.h"
#include "ide/sources/codeeditor.h"
#include "ide/sources/codetemplates.h"

#include <algorithm>

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace optionsform_p {
namespace {

QCheckBox *box(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QCheckBox(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A font's caption, its sample panel and its "Change..." button in one row.
QHBoxLayout *fontRow(QWidget *page, const QString &caption, const char *panelName, const char *buttonName, QLabel *&panel,
                     QPushButton *&button)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, page));
    panel = new QLabel(page);
    panel->setObjectName(QString::fromLatin1(panelName));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setMinimumWidth(200);
    button = new QPushButton(QStringLiteral("Change..."), page);
    button->setObjectName(QString::fromLatin1(buttonName));
    row->addWidget(panel, 1);
    row->addWidget(button);
    return row;
}

QString colorText(const QColor &color)
{
    return color.isValid() ? color.name() : QString();
}

const char *const kSamples[] = {
    "; some example\r\nStart(Name) ; greets the user\r\n s Greeting=\"Hello, \"_Name\r\n w Greeting,!\r\n q 1\r\n#include "
    "Macros",
    "SELECT Name, Age FROM Sample.Person\r\nWHERE Age > 21 -- adults only\r\nORDER BY Name",
    "Function Greet(Name)\r\n  ' says hello\r\n  Greet = \"Hello, \" & Name\r\nEnd Function",
    "<html>\r\n<body>\r\n<form name=\"Login\" method=\"post\">\r\n<input type=\"text\" name=\"User\">\r\n</form>\r\n</body>\r\n</html>",
};

} // namespace
} // namespace optionsform_p

// ---- Colours in the settings ----------------------------------------------------------------------------

QList<THighlighterColors> DefaultEditorColors()
{
    const auto attr = [](const char *name, QColor fg = QColor(), bool bold = false, bool italic = false) {
        THighlightAttribute a;
        a.Name = QString::fromLatin1(name);
        a.Foreground = fg;
        a.Bold = bold;
        a.Italic = italic;
        return a;
    };
    return {
        {QStringLiteral("Cache"), QString(),
         {attr("Default"), attr("Comment", Qt::darkGreen, false, true), attr("String", Qt::darkRed), attr("Label", Qt::darkBlue, true),
          attr("Number", Qt::darkCyan), attr("Function", Qt::darkMagenta), attr("Macro", QColor(128, 128, 0)),
          attr("Preprocessor", Qt::darkGray, true)}},
        {QStringLiteral("SQL"), QStringLiteral("\\SQL"),
         {attr("Default"), attr("Comment", Qt::darkGreen, false, true), attr("String", Qt::darkRed), attr("Keyword", Qt::darkBlue, true),
          attr("Number", Qt::darkCyan)}},
        {QStringLiteral("Basic"), QStringLiteral("\\VB"),
         {attr("Default"), attr("Comment", Qt::darkGreen, false, true), attr("String", Qt::darkRed), attr("Keyword", Qt::darkBlue, true),
          attr("Number", Qt::darkCyan), attr("Identifier")}},
        {QStringLiteral("CSP"), QStringLiteral("\\CSP"),
         {attr("Default"), attr("Tag", Qt::darkBlue, true), attr("Attribute", Qt::red), attr("String", Qt::darkRed),
          attr("Comment", Qt::darkGreen, false, true), attr("Script", Qt::darkMagenta)}},
    };
}

void ReadEditorColors(TVRegistry &settings, QList<THighlighterColors> &colors)
{
    SettingsStore store(settings.settingsFile());
    for (THighlighterColors &h : colors) {
        const QString key = settings.RootKey() + QStringLiteral("\\Color") + h.KeySuffix;
        for (THighlightAttribute &a : h.Attributes) {
            const QString path = key + QLatin1Char('\\') + a.Name;
            if (!store.contains(path, QStringLiteral("Style")))
                continue;
            a.Foreground = QColor(store.value(path, QStringLiteral("Foreground")));
            a.Background = QColor(store.value(path, QStringLiteral("Background")));
            const QString style = store.value(path, QStringLiteral("Style"));
            a.Bold = style.contains(QLatin1Char('B'));
            a.Italic = style.contains(QLatin1Char('I'));
            a.Underline = style.contains(QLatin1Char('U'));
        }
    }
}

void WriteEditorColors(TVRegistry &settings, const QList<THighlighterColors> &colors)
{
    SettingsStore store(settings.settingsFile());
    for (const THighlighterColors &h : colors) {
        const QString key = settings.RootKey() + QStringLiteral("\\Color") + h.KeySuffix;
        for (const THighlightAttribute &a : h.Attributes) {
            const QString path = key + QLatin1Char('\\') + a.Name;
            store.setValue(path, QStringLiteral("Foreground"), optionsform_p::colorText(a.Foreground));
            store.setValue(path, QStringLiteral("Background"), optionsform_p::colorText(a.Background));
            QString style;
            if (a.Bold)
                style += QLatin1Char('B');
            if (a.Italic)
                style += QLatin1Char('I');
            if (a.Underline)
                style += QLatin1Char('U');
            store.setValue(path, QStringLiteral("Style"), style);
        }
    }
}

void ApplyEditorColors(TCodeEditor &editor, const THighlighterColors &colors)
{
    auto *lexer = qobject_cast<TObjectScriptLexer *>(editor.lexer());
    if (!lexer)
        return;
    for (qsizetype style = 0; style < colors.Attributes.size(); ++style) {
        const THighlightAttribute &a = colors.Attributes[style];
        lexer->setColor(a.Foreground.isValid() ? a.Foreground : lexer->defaultColor(int(style)), int(style));
        lexer->setPaper(a.Background.isValid() ? a.Background : lexer->defaultPaper(int(style)), int(style));
        QFont font = lexer->font(int(style));
        font.setBold(a.Bold);
        font.setItalic(a.Italic);
        font.setUnderline(a.Underline);
        lexer->setFont(font, int(style));
    }
}

void ApplyEditorColors(TCodeEditor &editor, const QList<THighlighterColors> &all)
{
    if (editor.Language() == TCodeEditor::lgObjectScript) {
        ApplyEditorColors(editor, all.value(0));
        return;
    }
    QsciLexer *lexer = editor.lexer();
    if (!lexer)
        return;
    // The styles of the QScintilla lexers (SQL, "vb", HTML) each attribute of ours stands for; -1
    // ends a row.
    struct StyleRow {
        const char *attribute;
        int styles[5];
    };
    static const StyleRow sql[] = {{"Default", {0, -1}},    {"Comment", {1, 2, 3, 15, -1}}, {"String", {6, 7, -1}},
                                   {"Keyword", {5, -1}},    {"Number", {4, -1}}};
    static const StyleRow basic[] = {{"Default", {0, -1}}, {"Comment", {1, -1}}, {"String", {4, -1}},
                                     {"Keyword", {3, -1}}, {"Number", {2, -1}},  {"Identifier", {7, -1}}};
    static const StyleRow csp[] = {{"Default", {0, -1}},   {"Tag", {1, 2, -1}},  {"Attribute", {3, 4, -1}},
                                   {"String", {6, 7, -1}}, {"Comment", {9, -1}}, {"Script", {40, 41, -1}}};
    const StyleRow *rows = nullptr;
    size_t rowCount = 0;
    QString name;
    switch (editor.Language()) {
    case TCodeEditor::lgSql: rows = sql; rowCount = std::size(sql); name = QStringLiteral("SQL"); break;
    case TCodeEditor::lgBasic: rows = basic; rowCount = std::size(basic); name = QStringLiteral("Basic"); break;
    case TCodeEditor::lgHtml: rows = csp; rowCount = std::size(csp); name = QStringLiteral("CSP"); break;
    default: return;
    }
    const auto found = std::find_if(all.begin(), all.end(), [&name](const THighlighterColors &c) { return c.Name == name; });
    if (found == all.end())
        return;
    for (const THighlightAttribute &a : found->Attributes) {
        for (size_t row = 0; row < rowCount; ++row) {
            if (a.Name != QLatin1String(rows[row].attribute))
                continue;
            for (const int *st = rows[row].styles; *st >= 0; ++st) {
                const int style = *st;
                lexer->setColor(a.Foreground.isValid() ? a.Foreground : lexer->defaultColor(style), style);
                lexer->setPaper(a.Background.isValid() ? a.Background : lexer->defaultPaper(style), style);
                QFont font = lexer->font(style);
                font.setBold(a.Bold);
                font.setItalic(a.Italic);
                font.setUnderline(a.Underline);
                lexer->setFont(font, style);
            }
        }
    }
    editor.recolor();
}

QStringList CompileFlagCodes()
{
    QStringList codes;
    for (const auto &f : TCompileOptionsForm::FlagTable())
        codes << QString::fromLatin1(f.letters);
    return codes;
}

QString CompileOptionsOf(const QList<bool> &ticked)
{
    QString options = QStringLiteral("c");
    const QStringList codes = CompileFlagCodes();
    for (qsizetype i = 0; i < codes.size() && i < ticked.size(); ++i) {
        if (ticked[i])
            options += codes[i];
    }
    return options;
}

QList<bool> CompileFlagsOf(const QString &options)
{
    QList<bool> ticked;
    for (const QString &code : CompileFlagCodes())
        ticked << options.contains(code);
    return ticked;
}

int DelayPositionOf(int timeOutMs)
{
    // Halves go to the even neighbour, as the slider has always been placed.
    const int position = int(std::nearbyint((timeOutMs - 500) / 250.0)) + 1;
    return qBound(1, position, 5);
}

int TimeOutOfPosition(int position)
{
    return position * 250 + 250;
}

// ---- Colour combo -------------------------------------------------------------------------------------

TColorComboBoxAdv::TColorComboBoxAdv(QWidget *parent) : QComboBox(parent)
{
    ChooseColor = [this](QColor &color) {
        const QColor chosen = QColorDialog::getColor(color, this);
        if (!chosen.isValid())
            return false;
        color = chosen;
        return true;
    };
    rebuild();
    setCurrentIndex(0);
    connect(this, &QComboBox::activated, this, &TColorComboBoxAdv::itemChosen);
}

QList<QColor> TColorComboBoxAdv::BasicColors()
{
    return {QColor(0, 0, 0),       QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(128, 128, 0),
            QColor(0, 0, 128),     QColor(128, 0, 128), QColor(0, 128, 128), QColor(128, 128, 128),
            QColor(192, 192, 192), QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(255, 255, 0),
            QColor(0, 0, 255),     QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 255, 255)};
}

QStringList TColorComboBoxAdv::BasicColorNames()
{
    return {QStringLiteral("Black"), QStringLiteral("Maroon"), QStringLiteral("Green"),   QStringLiteral("Olive"),
            QStringLiteral("Navy"),  QStringLiteral("Purple"), QStringLiteral("Teal"),    QStringLiteral("Gray"),
            QStringLiteral("Silver"), QStringLiteral("Red"),   QStringLiteral("Lime"),    QStringLiteral("Yellow"),
            QStringLiteral("Blue"),  QStringLiteral("Fuchsia"), QStringLiteral("Aqua"),   QStringLiteral("White")};
}

void TColorComboBoxAdv::rebuild()
{
    const QSignalBlocker quiet(this);
    clear();
    const QList<QColor> colors = BasicColors();
    const QStringList names = BasicColorNames();
    const auto swatch = [](const QColor &color) {
        QPixmap pixmap(20, 12);
        pixmap.fill(color);
        QPainter painter(&pixmap);
        painter.setPen(Qt::black);
        painter.drawRect(0, 0, 19, 11);
        return QIcon(pixmap);
    };
    for (qsizetype i = 0; i < colors.size(); ++i) {
        const QString name = i < FColorNames.size() && !FColorNames[i].isEmpty() ? FColorNames[i] : names[i];
        addItem(swatch(colors[i]), name, colors[i]);
    }
    addItem(swatch(FCustomColor), QStringLiteral("Custom"), FCustomColor);
}

void TColorComboBoxAdv::SetColorNames(const QStringList &names)
{
    FColorNames = names;
    const QColor keep = FColorValue;
    rebuild();
    FColorValue = QColor();
    SetColorValue(keep);
}

void TColorComboBoxAdv::SetColorValue(const QColor &color)
{
    if (currentIndex() >= 0 && color == FColorValue)
        return;
    for (int i = 0; i < count() - 1; ++i) {
        if (itemData(i).value<QColor>() == color) {
            FColorValue = color;
            setCurrentIndex(i);
            Q_EMIT ColorChanged();
            return;
        }
    }
    // Any other colour is the custom one: the "Custom" entry takes it and is selected.
    FCustomColor = color;
    FColorValue = color;
    rebuild();
    setCurrentIndex(count() - 1);
    Q_EMIT ColorChanged();
}

void TColorComboBoxAdv::itemChosen(int index)
{
    if (index == count() - 1) {
        QColor color = FCustomColor;
        if (ChooseColor && ChooseColor(color)) {
            FCustomColor = color;
            FColorValue = QColor();
            SetColorValue(color);
        } else {
            SetColorValue(FColorValue);
        }
        return;
    }
    SetColorValue(itemData(index).value<QColor>());
}

// ---- The dialog ---------------------------------------------------------------------------------------

TOptionsForm::TOptionsForm(TVRegistry &settings, TCodeInsightAdaptor *templates, QWidget *parent)
    : QDialog(parent), FSettings(settings), FTemplates(templates), FColors(DefaultEditorColors())
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    ReadEditorColors(FSettings, FColors);
    ChooseFont = [this](QFont &font, bool fixedOnly) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this, QString(),
                                                  fixedOnly ? QFontDialog::MonospacedFonts : QFontDialog::FontDialogOptions());
        if (ok)
            font = chosen;
        return ok;
    };
    EditTemplate = [this](TCodeInsight &t, int language) {
        TCodeTemplateForm form(this);
        form.edtName->setText(t.Name);
        form.edtDescription->setText(t.Description);
        form.mweCode->SetLanguage(language == 1 ? TCodeEditor::lgBasic : language == 2 ? TCodeEditor::lgHtml
                                                                                       : TCodeEditor::lgObjectScript);
        form.mweCode->setText(t.Code);
        if (form.exec() != QDialog::Accepted)
            return false;
        t.Name = form.edtName->text();
        t.Description = form.edtDescription->text();
        t.Code = form.mweCode->text();
        return true;
    };
    auto *layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("PageControl1"));
    Pages->addTab(classEditorPage(), QStringLiteral("Class Editor"));
    Pages->addTab(colorPage(), QStringLiteral("Color"));
    Pages->addTab(templatesPage(), QStringLiteral("Code Templates"));
    Pages->addTab(completePage(), QStringLiteral("Code Complete"));
    Pages->addTab(compilePage(), QStringLiteral("Compile Options"));
    Pages->addTab(codeEditorPage(), QStringLiteral("Code Editor"));
    Pages->addTab(globalEditorPage(), QStringLiteral("Global Editor"));
    Pages->addTab(cspPage(), QStringLiteral("CSP"));
    layout->addWidget(Pages, 1);
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Button1Click())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &TOptionsForm::reject);
    layout->addWidget(buttons);
    resize(620, 520);
}

QWidget *TOptionsForm::classEditorPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    cbSaveChanges = optionsform_p::box(page, "cbSaveChanges", QStringLiteral("Apply class changes automatically"));
    cbCalculateEmptyLines =
        optionsform_p::box(page, "cbCalculateEmptyLines", QStringLiteral("Calculate code line numbers including empty lines"));
    layout->addWidget(cbSaveChanges);
    layout->addWidget(cbCalculateEmptyLines);
    auto *explorer = new QGroupBox(QStringLiteral(" Class Explorer "), page);
    auto *explorerLayout = new QVBoxLayout(explorer);
    cbShowDatatype = optionsform_p::box(explorer, "cbShowDatatype", QStringLiteral("Show system datatype classes"));
    cbShowSystem = optionsform_p::box(explorer, "cbShowSystem", QStringLiteral("Show system classes"));
    cbShowProject = optionsform_p::box(explorer, "cbShowProject", QStringLiteral("Show only project classes (if project is opened)"));
    cbShowKRVCL = optionsform_p::box(explorer, "cbShowKRVCL", QStringLiteral("Show Korvel Controls Library classes"));
    for (QCheckBox *b : {cbShowDatatype, cbShowSystem, cbShowProject, cbShowKRVCL})
        explorerLayout->addWidget(b);
    layout->addWidget(explorer);
    cbClearEventLog =
        optionsform_p::box(page, "cbClearEventLog", QStringLiteral("Automatically clear Event Log when running application"));
    cbGenerateOptimizedInitialization = optionsform_p::box(page, "cbGenerateOptimizedInitialization",
                                                           QStringLiteral("Generate optimized Initialization method code"));
    cbExportWithoutHeader = optionsform_p::box(page, "cbExportWithoutHeader", QStringLiteral("Export classes into CDL without header"));
    layout->addWidget(cbClearEventLog);
    layout->addWidget(cbGenerateOptimizedInitialization);
    layout->addWidget(cbExportWithoutHeader);
    layout->addStretch();
    return page;
}

QWidget *TOptionsForm::colorPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    cbHighlighters = new QComboBox(page);
    cbHighlighters->setObjectName(QStringLiteral("cbHighlighters"));
    left->addWidget(cbHighlighters);
    left->addWidget(new QLabel(QStringLiteral("Element:"), page));
    cbxAttrSelect = new QListWidget(page);
    cbxAttrSelect->setObjectName(QStringLiteral("cbxAttrSelect"));
    left->addWidget(cbxAttrSelect, 1);
    layout->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    auto *colors = new QGroupBox(QStringLiteral(" Colors "), page);
    auto *grid = new QGridLayout(colors);
    cbxAttrForeground = new TColorComboBoxAdv(colors);
    cbxAttrForeground->setObjectName(QStringLiteral("cbxAttrForeground"));
    cbxAttrBackground = new TColorComboBoxAdv(colors);
    cbxAttrBackground->setObjectName(QStringLiteral("cbxAttrBackground"));
    chbxAttrForeground = optionsform_p::box(colors, "chbxAttrForeground", QStringLiteral("use default"));
    chbxAttrForeground->setToolTip(QStringLiteral("Use default foreground color"));
    chbxAttrBackground = optionsform_p::box(colors, "chbxAttrBackground", QStringLiteral("use default"));
    chbxAttrBackground->setToolTip(QStringLiteral("Use default background color"));
    grid->addWidget(new QLabel(QStringLiteral("Foreground Color:"), colors), 0, 0);
    grid->addWidget(cbxAttrForeground, 0, 1);
    grid->addWidget(chbxAttrForeground, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Background Color:"), colors), 1, 0);
    grid->addWidget(cbxAttrBackground, 1, 1);
    grid->addWidget(chbxAttrBackground, 1, 2);
    right->addWidget(colors);
    auto *style = new QGroupBox(QStringLiteral(" Text attributes: "), page);
    auto *styleLayout = new QHBoxLayout(style);
    cbStyleBold = optionsform_p::box(style, "cbStyleBold", QStringLiteral("&Bold"));
    cbStyleItalic = optionsform_p::box(style, "cbStyleItalic", QStringLiteral("&Italic"));
    cbStyleUnderLine = optionsform_p::box(style, "cbStyleUnderLine", QStringLiteral("&Underline"));
    styleLayout->addWidget(cbStyleBold);
    styleLayout->addWidget(cbStyleItalic);
    styleLayout->addWidget(cbStyleUnderLine);
    right->addWidget(style);
    mwEdit = new TCodeEditor(page);
    mwEdit->setObjectName(QStringLiteral("mwEdit"));
    mwEdit->setReadOnly(true);
    right->addWidget(mwEdit, 1);
    layout->addLayout(right, 2);
    connect(cbHighlighters, &QComboBox::activated, this, &TOptionsForm::cbHighlightersClick);
    connect(cbxAttrSelect, &QListWidget::currentRowChanged, this, &TOptionsForm::cbxAttrSelectClick);
    connect(cbxAttrForeground, &TColorComboBoxAdv::ColorChanged, this, &TOptionsForm::cbxAttrForegroundChange);
    connect(cbxAttrBackground, &TColorComboBoxAdv::ColorChanged, this, &TOptionsForm::cbxAttrForegroundChange);
    for (QCheckBox *b : {cbStyleBold, cbStyleItalic, cbStyleUnderLine})
        connect(b, &QCheckBox::clicked, this, &TOptionsForm::cbxAttrForegroundChange);
    connect(chbxAttrForeground, &QCheckBox::clicked, this, &TOptionsForm::chbxAttrForegroundClick);
    connect(chbxAttrBackground, &QCheckBox::clicked, this, &TOptionsForm::chbxAttrBackgroundClick);
    return page;
}

QWidget *TOptionsForm::templatesPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    cbEnableCodeInsight = optionsform_p::box(page, "cbEnableCodeInsight", QStringLiteral("Enable Code Insight"));
    cbCodeInsight = new QComboBox(page);
    cbCodeInsight->setObjectName(QStringLiteral("cbCodeInsight"));
    row->addWidget(cbEnableCodeInsight);
    row->addWidget(cbCodeInsight);
    row->addStretch();
    layout->addLayout(row);
    auto *group = new QGroupBox(page);
    group->setObjectName(QStringLiteral("CodeTepmlatesBox"));
    auto *groupLayout = new QVBoxLayout(group);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("Code Templates:"), group));
    buttons->addStretch();
    sbNewCI = new QToolButton(group);
    sbNewCI->setObjectName(QStringLiteral("sbNewCI"));
    sbNewCI->setToolTip(QStringLiteral("New"));
    sbNewCI->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    sbDelCI = new QToolButton(group);
    sbDelCI->setObjectName(QStringLiteral("sbDelCI"));
    sbDelCI->setToolTip(QStringLiteral("Delete"));
    sbDelCI->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    buttons->addWidget(sbNewCI);
    buttons->addWidget(sbDelCI);
    groupLayout->addLayout(buttons);
    lstTemplates = new QTreeWidget(group);
    lstTemplates->setObjectName(QStringLiteral("lstTemplates"));
    lstTemplates->setRootIsDecorated(false);
    lstTemplates->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description")});
    lstTemplates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    groupLayout->addWidget(lstTemplates, 1);
    mweTemplate = new TCodeEditor(group);
    mweTemplate->setObjectName(QStringLiteral("mweTemplate"));
    mweTemplate->setReadOnly(true);
    groupLayout->addWidget(mweTemplate, 1);
    layout->addWidget(group, 1);
    connect(cbCodeInsight, &QComboBox::activated, this, &TOptionsForm::cbCodeInsightClick);
    connect(cbEnableCodeInsight, &QCheckBox::clicked, this, &TOptionsForm::cbEnableCodeInsightClick);
    connect(lstTemplates, &QTreeWidget::currentItemChanged, this, &TOptionsForm::lstTemplatesChange);
    connect(lstTemplates, &QTreeWidget::itemDoubleClicked, this, &TOptionsForm::lstTemplatesDblClick);
    connect(sbNewCI, &QToolButton::clicked, this, &TOptionsForm::sbNewCIClick);
    connect(sbDelCI, &QToolButton::clicked, this, &TOptionsForm::sbDelCIClick);
    page->setEnabled(FTemplates != nullptr);
    return page;
}

QWidget *TOptionsForm::completePage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *complete = new QGroupBox(QStringLiteral(" Code Complete "), page);
    auto *completeLayout = new QVBoxLayout(complete);
    cbEnableCodeComplete = optionsform_p::box(complete, "cbEnableCodeComplete", QStringLiteral("Enable Code Complete"));
    completeLayout->addWidget(cbEnableCodeComplete);
    // The delay slider is kept but not shown: the completion delay is not offered for change.
    trbDelay = new QSlider(Qt::Horizontal, complete);
    trbDelay->setObjectName(QStringLiteral("trbDelay"));
    trbDelay->setRange(1, 5);
    trbDelay->setVisible(false);
    completeLayout->addWidget(trbDelay);
    layout->addWidget(complete);
    auto *hints = new QGroupBox(QStringLiteral("Parameters Hint"), page);
    auto *hintsLayout = new QVBoxLayout(hints);
    cbEnableParametersHint = optionsform_p::box(hints, "cbEnableParametersHint", QStringLiteral("Enable Parameter Hints"));
    hintsLayout->addWidget(cbEnableParametersHint);
    layout->addWidget(hints);
    layout->addStretch();
    return page;
}

QWidget *TOptionsForm::compilePage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *group = new QGroupBox(QStringLiteral("Compile Flags"), page);
    auto *groupLayout = new QVBoxLayout(group);
    for (const auto &f : TCompileOptionsForm::FlagTable()) {
        QCheckBox *b = optionsform_p::box(group, f.box, QString::fromLatin1(f.caption));
        b->setToolTip(b->text());
        CompileBoxes << b;
        groupLayout->addWidget(b);
    }
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

QWidget *TOptionsForm::codeEditorPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    QPushButton *fontButton = nullptr;
    layout->addLayout(optionsform_p::fontRow(page, QStringLiteral("Code Editor Font:"), "pnlCodeEditorFont", "FontBtn",
                                             pnlCodeEditorFont, fontButton));
    auto *source = new QGroupBox(QStringLiteral(" Source Options "), page);
    auto *form = new QFormLayout(source);
    cbAutoIndentMode = optionsform_p::box(source, "cbAutoIndentMode", QStringLiteral("&Auto Indent Mode"));
    cbSmartTabs = optionsform_p::box(source, "cbSmartTabs", QStringLiteral("S&mart Tab"));
    cbTabsToSpaces = optionsform_p::box(source, "cbTabsToSpaces", QStringLiteral("&Replace Tabs With Spaces"));
    edtTabSize = new QLineEdit(source);
    edtTabSize->setObjectName(QStringLiteral("edtTabSize"));
    edtTabSize->setMaximumWidth(60);
    form->addRow(cbAutoIndentMode);
    form->addRow(cbSmartTabs);
    form->addRow(cbTabsToSpaces);
    form->addRow(QStringLiteral("Tab &Size"), edtTabSize);
    layout->addWidget(source);
    layout->addStretch();
    connect(fontButton, &QPushButton::clicked, this, &TOptionsForm::FontBtnClick);
    return page;
}

QWidget *TOptionsForm::globalEditorPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    QPushButton *fontButton = nullptr;
    layout->addLayout(optionsform_p::fontRow(page, QStringLiteral("Global Editor Font:"), "pnlGlobalEditorFont", "Button3",
                                             pnlGlobalEditorFont, fontButton));
    auto *form = new QFormLayout;
    FetchEdit = new QSpinBox(page);
    FetchEdit->setObjectName(QStringLiteral("FetchEdit"));
    FetchEdit->setRange(0, 1000);
    LenEdit = new QSpinBox(page);
    LenEdit->setObjectName(QStringLiteral("LenEdit"));
    LenEdit->setRange(0, 1000);
    form->addRow(QStringLiteral("Number of rows to fetch for single query:"), FetchEdit);
    form->addRow(QStringLiteral("Number of characters to display for node content:"), LenEdit);
    layout->addLayout(form);
    cbConfirmNodeDelete = optionsform_p::box(page, "cbConfirmNodeDelete", QStringLiteral("Confirm node delete"));
    layout->addWidget(cbConfirmNodeDelete);
    layout->addStretch();
    connect(fontButton, &QPushButton::clicked, this, &TOptionsForm::Button3Click);
    return page;
}

QWidget *TOptionsForm::cspPage()
{
    auto *page = new QWidget(this);
    auto *form = new QFormLayout(page);
    edCSPRoot = new QLineEdit(page);
    edCSPRoot->setObjectName(QStringLiteral("edCSPRoot"));
    form->addRow(QStringLiteral("HTTP address to run CSP pages:"), edCSPRoot);
    return page;
}

void TOptionsForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TOptionsForm::showFont(QLabel *panel, const QFont &font)
{
    panel->setText(QStringLiteral("%1 %2").arg(font.family()).arg(font.pointSize()));
    panel->setFont(font);
}

void TOptionsForm::FormShow()
{
    if (FShowing)
        return;
    FShowing = true;
    TVRegistry &s = FSettings;
    const auto flag = [&s](const char *name, const char *subKey = "") {
        return s.Get(QString::fromLatin1(name), QString::fromLatin1(subKey)).toBool();
    };
    cbShowDatatype->setChecked(flag("Datatype", "ClassExplorer"));
    cbShowSystem->setChecked(flag("System", "ClassExplorer"));
    cbShowProject->setChecked(flag("Project", "ClassExplorer"));
    cbShowKRVCL->setChecked(flag("KRVCL", "ClassExplorer"));
    cbSaveChanges->setChecked(flag("SaveChanges"));
    cbCalculateEmptyLines->setChecked(flag("CalculateEmptyLines"));
    cbClearEventLog->setChecked(flag("ClearEventLog"));
    cbExportWithoutHeader->setChecked(flag("ExportCDLWithoutHeader"));
    cbConfirmNodeDelete->setChecked(flag("GlobalConfirmNodeDelete"));
    // What Cancel goes back to: the colours, the templates and the fonts as they are now.
    FColorsAtShow = FColors;
    FTemplatesAtShow.clear();
    for (int language = 0; FTemplates && language < 3; ++language)
        FTemplatesAtShow << FTemplates->ListOfLanguage(language);
    cbHighlighters->clear();
    for (const THighlighterColors &h : std::as_const(FColors))
        cbHighlighters->addItem(h.Name);
    cbHighlighters->setCurrentIndex(0);
    cbHighlightersClick();
    FCodeFont = QFont(s.Get(QStringLiteral("FontName")).toString(), s.Get(QStringLiteral("FontSize")).toInt());
    showFont(pnlCodeEditorFont, FCodeFont);
    mwEdit->setFont(FCodeFont);
    cbAutoIndentMode->setChecked(flag("AutoIndent"));
    cbSmartTabs->setChecked(flag("SmartTab"));
    cbTabsToSpaces->setChecked(flag("TabsToSpaces"));
    edtTabSize->setText(QString::number(s.Get(QStringLiteral("TabSize")).toInt()));
    FGlobalFont = QFont(s.Get(QStringLiteral("GlobalViewerFontName")).toString(),
                        s.Get(QStringLiteral("GlobalViewerFontSize")).toInt());
    FGlobalFontAtShow = FGlobalFont;
    showFont(pnlGlobalEditorFont, FGlobalFont);
    cbCodeInsight->clear();
    cbCodeInsight->addItems({QStringLiteral("Cache"), QStringLiteral("Basic"), QStringLiteral("CSP")});
    cbCodeInsight->setCurrentIndex(0);
    cbCodeInsightClick();
    TemplatesChanged = false;
    cbEnableCodeComplete->setChecked(flag("CodeComplete"));
    trbDelay->setValue(DelayPositionOf(s.Get(QStringLiteral("CodeCompleteTimeOut")).toInt()));
    cbEnableParametersHint->setChecked(flag("ParametersHint"));
    cbEnableCodeInsight->setChecked(flag("CodeInsight"));
    cbEnableCodeInsightClick();
    const QList<bool> ticked = CompileFlagsOf(s.Get(QStringLiteral("CompileOptions")).toString());
    for (qsizetype i = 0; i < CompileBoxes.size(); ++i)
        CompileBoxes[i]->setChecked(ticked.value(i));
    Pages->setCurrentIndex(0);
    QString root = s.Get(QStringLiteral("CSPRoot")).toString();
    if (root.isEmpty())
        root = QStringLiteral("http://localhost:1972/csp/");
    edCSPRoot->setText(root);
    cbGenerateOptimizedInitialization->setChecked(flag("GenerateOptimizedInitialization"));
    FetchEdit->setValue(FetchTimes);
    LenEdit->setValue(MaxLen);
    FShowing = false;
}

bool TOptionsForm::Button1Click()
{
    // A tab size that is no whole number is refused before anything is written.
    bool tabOk = false;
    const int tabSize = edtTabSize->text().trimmed().toInt(&tabOk);
    if (!tabOk || tabSize < 1) {
        userPrompts()->message(QStringLiteral("'%1' is not a valid tab size.").arg(edtTabSize->text()), mtError, mbOK, QString());
        Pages->setCurrentWidget(edtTabSize->parentWidget()->parentWidget());
        edtTabSize->setFocus();
        return false;
    }
    TVRegistry &s = FSettings;
    ClassExplorerChanged = cbShowDatatype->isChecked() != s.Get(QStringLiteral("Datatype"), QStringLiteral("ClassExplorer")).toBool()
                           || cbShowSystem->isChecked() != s.Get(QStringLiteral("System"), QStringLiteral("ClassExplorer")).toBool()
                           || cbShowProject->isChecked() != s.Get(QStringLiteral("Project"), QStringLiteral("ClassExplorer")).toBool()
                           || cbShowKRVCL->isChecked() != s.Get(QStringLiteral("KRVCL"), QStringLiteral("ClassExplorer")).toBool();
    try {
        WriteEditorColors(s, FColors);
    } catch (...) {
        // The colours are a convenience; the other settings are still written.
    }
    const auto setFlag = [&s](const char *name, QCheckBox *b, const char *subKey = "") {
        s.Set(QString::fromLatin1(name), b->isChecked(), QString::fromLatin1(subKey));
    };
    setFlag("Datatype", cbShowDatatype, "ClassExplorer");
    setFlag("System", cbShowSystem, "ClassExplorer");
    setFlag("Project", cbShowProject, "ClassExplorer");
    setFlag("KRVCL", cbShowKRVCL, "ClassExplorer");
    setFlag("SaveChanges", cbSaveChanges);
    setFlag("CalculateEmptyLines", cbCalculateEmptyLines);
    setFlag("ClearEventLog", cbClearEventLog);
    setFlag("ExportCDLWithoutHeader", cbExportWithoutHeader);
    setFlag("GlobalConfirmNodeDelete", cbConfirmNodeDelete);
    setFlag("AutoIndent", cbAutoIndentMode);
    setFlag("SmartTab", cbSmartTabs);
    setFlag("TabsToSpaces", cbTabsToSpaces);
    setFlag("CodeComplete", cbEnableCodeComplete);
    setFlag("ParametersHint", cbEnableParametersHint);
    setFlag("CodeInsight", cbEnableCodeInsight);
    setFlag("GenerateOptimizedInitialization", cbGenerateOptimizedInitialization);
    s.Set(QStringLiteral("FontName"), FCodeFont.family());
    s.Set(QStringLiteral("FontSize"), QString::number(FCodeFont.pointSize()));
    s.Set(QStringLiteral("GlobalViewerFontName"), FGlobalFont.family());
    s.Set(QStringLiteral("GlobalViewerFontSize"), QString::number(FGlobalFont.pointSize()));
    s.Set(QStringLiteral("TabSize"), tabSize);
    s.Set(QStringLiteral("CodeCompleteTimeOut"), TimeOutOfPosition(trbDelay->value()));
    QList<bool> ticked;
    for (QCheckBox *b : std::as_const(CompileBoxes))
        ticked << b->isChecked();
    s.Set(QStringLiteral("CompileOptions"), CompileOptionsOf(ticked));
    s.Set(QStringLiteral("CSPRoot"), edCSPRoot->text());
    FetchTimes = FetchEdit->value();
    MaxLen = LenEdit->value();
    if (TemplatesChanged && FTemplates)
        FTemplates->Save();
    FColorsAtShow = FColors;
    if (OnEditorOptionsChanged)
        OnEditorOptionsChanged();
    return true;
}

void TOptionsForm::Button2Click()
{
    reject();
}

void TOptionsForm::reject()
{
    // Cancel takes back what was shown live: colours, templates and the global viewer's font.
    FColors = FColorsAtShow;
    for (int language = 0; FTemplates && language < FTemplatesAtShow.size(); ++language)
        FTemplates->ListOfLanguage(language) = FTemplatesAtShow[language];
    FGlobalFont = FGlobalFontAtShow;
    if (OnGlobalViewerFont)
        OnGlobalViewerFont(FGlobalFont);
    if (OnEditorOptionsChanged)
        OnEditorOptionsChanged();
    lstTemplates->clear();
    QDialog::reject();
}

void TOptionsForm::cbHighlightersClick()
{
    const int h = qMax(0, cbHighlighters->currentIndex());
    static const TCodeEditor::TLanguage languages[] = {TCodeEditor::lgObjectScript, TCodeEditor::lgPlain, TCodeEditor::lgBasic,
                                                       TCodeEditor::lgHtml};
    mwEdit->SetLanguage(languages[h % 4]);
    mwEdit->setReadOnly(false);
    mwEdit->setText(QString::fromLatin1(optionsform_p::kSamples[h % 4]));
    mwEdit->setReadOnly(true);
    if (h == 0)
        ApplyEditorColors(*mwEdit, FColors[0]);
    const QSignalBlocker quiet(cbxAttrSelect);
    cbxAttrSelect->clear();
    for (const THighlightAttribute &a : std::as_const(FColors[h].Attributes))
        cbxAttrSelect->addItem(a.Name);
    cbxAttrSelect->setCurrentRow(0);
    cbxAttrSelectClick();
}

THighlightAttribute *TOptionsForm::selectedAttribute()
{
    const int h = cbHighlighters->currentIndex();
    const int a = cbxAttrSelect->currentRow();
    if (h < 0 || h >= FColors.size() || a < 0 || a >= FColors[h].Attributes.size())
        return nullptr;
    return &FColors[h].Attributes[a];
}

void TOptionsForm::cbxAttrSelectClick()
{
    const THighlightAttribute *a = selectedAttribute();
    if (!a)
        return;
    const THighlightAttribute copy = *a;
    FShowing = true;
    cbxAttrForeground->SetColorValue(copy.Foreground.isValid() ? copy.Foreground : palette().color(QPalette::WindowText));
    cbxAttrBackground->SetColorValue(copy.Background.isValid() ? copy.Background : palette().color(QPalette::Base));
    chbxAttrForeground->setChecked(!copy.Foreground.isValid());
    chbxAttrBackground->setChecked(!copy.Background.isValid());
    cbStyleBold->setChecked(copy.Bold);
    cbStyleItalic->setChecked(copy.Italic);
    cbStyleUnderLine->setChecked(copy.Underline);
    FShowing = false;
}

void TOptionsForm::cbxAttrForegroundChange()
{
    THighlightAttribute *a = selectedAttribute();
    if (!a || FShowing)
        return;
    const QColor windowText = palette().color(QPalette::WindowText);
    const QColor window = palette().color(QPalette::Base);
    const QColor fg = cbxAttrForeground->ColorValue();
    const QColor bg = cbxAttrBackground->ColorValue();
    a->Foreground = fg == windowText ? QColor() : fg;
    a->Background = bg == window ? QColor() : bg;
    a->Bold = cbStyleBold->isChecked();
    a->Italic = cbStyleItalic->isChecked();
    a->Underline = cbStyleUnderLine->isChecked();
    chbxAttrForeground->setChecked(fg == windowText);
    chbxAttrBackground->setChecked(bg == window);
    if (cbHighlighters->currentIndex() == 0)
        ApplyEditorColors(*mwEdit, FColors[0]);
    if (OnEditorOptionsChanged)
        OnEditorOptionsChanged();
    mwEdit->update();
}

void TOptionsForm::chbxAttrForegroundClick()
{
    if (chbxAttrForeground->isChecked())
        cbxAttrForeground->SetColorValue(palette().color(QPalette::WindowText));
}

void TOptionsForm::chbxAttrBackgroundClick()
{
    if (chbxAttrBackground->isChecked())
        cbxAttrBackground->SetColorValue(palette().color(QPalette::Base));
}

void TOptionsForm::FontBtnClick()
{
    QFont font = FCodeFont;
    if (!ChooseFont(font, true))
        return;
    FCodeFont = font;
    mwEdit->setFont(font);
    showFont(pnlCodeEditorFont, font);
}

void TOptionsForm::Button3Click()
{
    QFont font = FGlobalFont;
    if (!ChooseFont(font, false))
        return;
    FGlobalFont = font;
    if (OnGlobalViewerFont)
        OnGlobalViewerFont(font);
    showFont(pnlGlobalEditorFont, font);
}

void TOptionsForm::cbCodeInsightClick()
{
    lstTemplates->clear();
    mweTemplate->setReadOnly(false);
    mweTemplate->setText(QString());
    mweTemplate->setReadOnly(true);
    const int language = qMax(0, cbCodeInsight->currentIndex());
    mweTemplate->SetLanguage(language == 1 ? TCodeEditor::lgBasic : language == 2 ? TCodeEditor::lgHtml : TCodeEditor::lgObjectScript);
    if (!FTemplates)
        return;
    for (const TCodeInsight &t : FTemplates->ListOfLanguage(language))
        new QTreeWidgetItem(lstTemplates, {t.Name, t.Description});
}

void TOptionsForm::cbEnableCodeInsightClick()
{
    const bool on = cbEnableCodeInsight->isChecked();
    cbCodeInsight->setEnabled(on);
    if (QWidget *group = findChild<QWidget *>(QStringLiteral("CodeTepmlatesBox")))
        group->setEnabled(on);
}

void TOptionsForm::lstTemplatesChange()
{
    const int row = lstTemplates->currentItem() ? lstTemplates->indexOfTopLevelItem(lstTemplates->currentItem()) : -1;
    if (!FTemplates || row < 0)
        return;
    const TCodeInsightList &list = FTemplates->ListOfLanguage(cbCodeInsight->currentIndex());
    mweTemplate->setReadOnly(false);
    mweTemplate->setText(row < list.size() ? list[row].Code : QString());
    mweTemplate->setReadOnly(true);
}

void TOptionsForm::lstTemplatesDblClick()
{
    QTreeWidgetItem *item = lstTemplates->currentItem();
    const int language = cbCodeInsight->currentIndex();
    if (!FTemplates || !item)
        return;
    TCodeInsightList &list = FTemplates->ListOfLanguage(language);
    const int row = lstTemplates->indexOfTopLevelItem(item);
    if (row < 0 || row >= list.size())
        return;
    TCodeInsight edited = list[row];
    if (!EditTemplate(edited, language))
        return;
    edited.Code = edited.Code.trimmed();
    list[row] = edited;
    item->setText(0, edited.Name);
    item->setText(1, edited.Description);
    lstTemplatesChange();
    TemplatesChanged = true;
}

void TOptionsForm::sbNewCIClick()
{
    const int language = cbCodeInsight->currentIndex();
    if (!FTemplates)
        return;
    TCodeInsight created;
    if (!EditTemplate(created, language))
        return;
    const TCodeInsight &added = FTemplates->AddTemplate(TCodeInsightAdaptor::TLanguage(qBound(0, language, 2)), created.Name,
                                                         created.Description, created.Code);
    auto *item = new QTreeWidgetItem(lstTemplates, {added.Name, added.Description});
    lstTemplates->setCurrentItem(item);
    TemplatesChanged = true;
}

void TOptionsForm::sbDelCIClick()
{
    QTreeWidgetItem *item = lstTemplates->currentItem();
    if (!FTemplates || !item)
        return;
    TCodeInsightList &list = FTemplates->ListOfLanguage(cbCodeInsight->currentIndex());
    const int row = lstTemplates->indexOfTopLevelItem(item);
    if (row >= 0 && row < list.size())
        list.removeAt(row);
    delete item;
    mweTemplate->setReadOnly(false);
    mweTemplate->setText(QString());
    mweTemplate->setReadOnly(true);
    TemplatesChanged = true;
}
