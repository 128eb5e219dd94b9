// The options dialog: the compile flag string, the delay slider's formula, the colour combo's
// "Custom" entry, the refused tab size, and Cancel taking back what was shown live.

#include "ide/projects/optionsform.h"

#include "core/prompts.h"
#include "core/vregistry.h"
#include "ide/sources/codeeditor.h"
#include "ide/sources/codetemplates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace optionsformtest {
namespace {

QString S(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(CompileFlags, TheStringIsCFollowedByTheTickedCodesInTableOrder)
{
    const QStringList codes = CompileFlagCodes();
    // Turns a set of codes into one tick per table entry, matched by index, so the order in which
    // a case names its codes cannot affect the result.
    const auto tick = [&codes](const QStringList &on) {
        QList<bool> ticked;
        for (const QString &code : codes)
            ticked << on.contains(code);
        return ticked;
    };
    // The second case names u, d, k but expects d, k, u behind the prefix. In the third,
    // two-character codes are appended whole: c + a + o1 + o3.
    const struct {
        QStringList ticked;
        const char *options;
    } cases[] = {
        {{}, "c"},
        {{S("u"), S("d"), S("k")}, "cdku"},
        {{S("o3"), S("a"), S("o1")}, "cao1o3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompileOptionsOf(tick(c.ticked)), S(c.options)) << c.options;

    // "cu" ticks only the u box.
    const QList<bool> read = CompileFlagsOf(S("cu"));
    // Checking every position, not just that of u, catches the leading c being taken for a flag or
    // a wrong box being ticked as well.
    for (qsizetype i = 0; i < codes.size(); ++i)
        EXPECT_EQ(read[i], codes[i] == S("u")) << codes[i].toStdString();
}

TEST(CompletionDelay, PositionsRoundHalvesToEvenAndWriteBackInSteps)
{
    // The rows agree with stored / 250 rounded, less 1, held to 1..5, and with (position + 1) *
    // 250 on the way back. 875 gives 3.5 and 1125 gives 4.5; both round to 4, land on position 3
    // and are written as 1000. 5000 and 0 are held at the ends, giving 1500 and 500.
    const struct {
        int stored, position, written;
    } cases[] = {{1000, 3, 1000}, {600, 1, 500}, {500, 1, 500}, {875, 3, 1000}, {1125, 3, 1000}, {5000, 5, 1500}, {0, 1, 500}};
    for (const auto &c : cases) {
        EXPECT_EQ(DelayPositionOf(c.stored), c.position) << c.stored;
        EXPECT_EQ(TimeOutOfPosition(DelayPositionOf(c.stored)), c.written) << c.stored;
    }
}

// Each highlighter's colours reach the editors of its language, on the lexer styles that show the
// attribute (SQL keywords, Basic keywords, CSP tags and their unknown twins).
TEST(EditorColors, EachLanguageTakesItsOwnHighlighter)
{
    QList<THighlighterColors> colors = DefaultEditorColors();
    // A name that matches nothing changes nothing, and the colour check for that language then
    // fails. Bold is set too, so that the font is tested along with the colour.
    const auto set = [&colors](const char *highlighter, const char *attribute, const QColor &colour) {
        for (THighlighterColors &c : colors)
            if (c.Name == QLatin1String(highlighter))
                for (THighlightAttribute &a : c.Attributes)
                    if (a.Name == QLatin1String(attribute)) {
                        a.Foreground = colour;
                        a.Bold = true;
                    }
    };
    set("SQL", "Keyword", Qt::red);
    set("Basic", "Keyword", Qt::green);
    set("CSP", "Tag", Qt::blue);
    set("Cache", "Label", Qt::magenta);
    const struct {
        TCodeEditor::TLanguage language;
        QList<int> styles;
        QColor colour;
    } cases[] = {{TCodeEditor::lgSql, {5}, Qt::red},
                 {TCodeEditor::lgBasic, {3}, Qt::green},
                 {TCodeEditor::lgHtml, {1, 2}, Qt::blue},
                 {TCodeEditor::lgObjectScript, {3}, Qt::magenta}};
    for (const auto &c : cases) {
        TCodeEditor editor;
        editor.SetLanguage(c.language);
        ApplyEditorColors(editor, colors);
        ASSERT_TRUE(editor.lexer()) << c.language;
        for (const int style : c.styles) {
            EXPECT_EQ(editor.lexer()->color(style), c.colour) << c.language << " style " << style;
            EXPECT_TRUE(editor.lexer()->font(style).bold()) << c.language << " style " << style;
        }
        // Another language's colour does not leak in.
        EXPECT_NE(editor.lexer()->color(0), Qt::red) << c.language;
    }
}

TEST(ColorCombo, OtherColoursBecomeTheCustomEntry)
{
    TColorComboBoxAdv combo;
    // Sixteen named colours take indexes 0 to 15 and "Custom" is last at 16, the index the checks
    // below rely on.
    ASSERT_EQ(combo.count(), 17);
    EXPECT_EQ(combo.itemText(0), S("Black"));
    EXPECT_EQ(combo.itemText(16), S("Custom"));

    combo.SetColorValue(QColor(255, 0, 0));
    EXPECT_EQ(combo.currentText(), S("Red"));
    const QColor odd(12, 34, 56);
    combo.SetColorValue(odd);
    EXPECT_EQ(combo.currentIndex(), 16);
    EXPECT_EQ(combo.CustomColor(), odd);
    // Choosing red afterwards leaves "Custom" at that colour.
    combo.SetColorValue(QColor(255, 0, 0));
    EXPECT_EQ(combo.currentText(), S("Red"));
    EXPECT_EQ(combo.itemData(16).value<QColor>(), odd);

    // Names given replace the built-in ones where not empty.
    combo.SetColorNames({S("Schwarz"), QString()});
    EXPECT_EQ(combo.itemText(0), S("Schwarz"));
    EXPECT_EQ(combo.itemText(1), S("Maroon"));
    EXPECT_EQ(combo.ColorValue(), QColor(255, 0, 0));
}

// Opens the dialog on settings and a template file inside a temporary directory, with prompts
// answered from a script, so the tests need no user.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        // The raw pointer is taken before ownership moves into the scope object; it lets tests
        // queue answers and count prompts while that object lives.
        prompts = scripted.get();
        scoped = std::make_unique<ScopedUserPrompts>(std::move(scripted));
        settings.setSettingsFile(dir.filePath(S("settings.ini")));
        settings.setRootKey(S("Software\\Dravex\\Korvel Developer"));
        // Starting values the tests build on: "cu" ticks cbu, 600 is a delay between two slider
        // steps, and 10 is the viewer font size that Cancel has to bring back.
        const struct {
            const char *name, *subKey, *value;
            TRegEntryType type;
        } entries[] = {
            {"CompileOptions", "", "cu", etString},  {"FontName", "", "Monospace", etString},
            {"FontSize", "", "10", etString},        {"TabSize", "", "4", etInteger},
            {"CodeCompleteTimeOut", "", "600", etInteger}, {"Project", "ClassExplorer", "0", etBool},
            {"System", "ClassExplorer", "1", etBool}, {"CSPRoot", "", "", etString},
            {"GlobalViewerFontName", "", "Monospace", etString}, {"GlobalViewerFontSize", "", "10", etString},
            {"CodeInsight", "", "1", etBool},
        };
        for (const auto &e : entries)
            settings.AddEntry(S(e.name), S(e.subKey), S(e.value), e.type);
        settings.Loaded();
        templates = std::make_unique<TCodeInsightAdaptor>(dir.filePath(S("studio.dci")));
        templates->AddTemplate(TCodeInsightAdaptor::lnObjectScript, S("fori"), S("for loop"), S("f i=1:1:n {\n}"));
        form = std::make_unique<TOptionsForm>(settings, templates.get());
        // Called directly in place of showing the window; it fills the controls from the settings,
        // so those must be loaded by now.
        form->FormShow();
    }

    // Order matters: members are destroyed from the last up, so the form goes before the templates
    // and settings it was handed, and the directory goes last.
    QTemporaryDir dir;
    TVRegistry settings;
    ScriptedUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scoped;
    std::unique_ptr<TCodeInsightAdaptor> templates;
    std::unique_ptr<TOptionsForm> form;
};

TEST_F(OptionsTest, OkWritesTheSettingsAndTheColours)
{
    EXPECT_TRUE(form->findChild<QCheckBox *>(S("cbu"))->isChecked());
    EXPECT_EQ(form->edCSPRoot->text(), S("http://localhost:1972/csp/")); // the default is shown
    form->findChild<QCheckBox *>(S("cbu"))->setChecked(false);
    form->findChild<QCheckBox *>(S("cbShowProject"))->setChecked(true);
    // Row 1 is the attribute read back below as Attributes[1] of the first highlighter, the one
    // selected when the dialog opens.
    form->cbxAttrSelect->setCurrentRow(1);
    form->cbxAttrForeground->SetColorValue(QColor(12, 34, 56));

    ASSERT_TRUE(form->Button1Click());
    EXPECT_EQ(settings.Get(S("CompileOptions")).toString(), S("c"));
    // The slider was not touched, yet 600 becomes 500: it was shown at position 1, and OK writes
    // that position's value.
    EXPECT_EQ(settings.Get(S("CodeCompleteTimeOut")).toInt(), 500);
    EXPECT_TRUE(form->ClassExplorerChanged);
    EXPECT_EQ(settings.Get(S("CSPRoot")).toString(), S("http://localhost:1972/csp/"));
    QList<THighlighterColors> read = DefaultEditorColors();
    ReadEditorColors(settings, read);
    EXPECT_EQ(read[0].Attributes[1].Foreground, QColor(12, 34, 56));
}

TEST_F(OptionsTest, ATabSizeThatIsNoNumberIsRefusedBeforeAnythingIsWritten)
{
    // A valid change made alongside the bad one: if OK wrote fields as it checked them,
    // CompileOptions could already be "c" instead of "cu".
    form->findChild<QCheckBox *>(S("cbu"))->setChecked(false);
    form->edtTabSize->setText(S("four"));
    // Queued before the click, since the refusal message is shown, and answered, during the call.
    prompts->answer(mrOk);
    EXPECT_FALSE(form->Button1Click());
    EXPECT_EQ(settings.Get(S("CompileOptions")).toString(), S("cu"));
    EXPECT_EQ(settings.Get(S("TabSize")).toInt(), 4);
    ASSERT_EQ(prompts->records().size(), 1);
    form->edtTabSize->setText(S("8"));
    EXPECT_TRUE(form->Button1Click());
    EXPECT_EQ(settings.Get(S("TabSize")).toInt(), 8);
}

TEST_F(OptionsTest, CancelPutsBackColoursTemplatesAndFonts)
{
    const QList<THighlighterColors> before = form->Colors();
    QFont liveFont;
    // The three callbacks stand in for the viewer and the two modal dialogs; the dialogs return
    // true as if the user had confirmed.
    form->OnGlobalViewerFont = [&liveFont](const QFont &font) { liveFont = font; };
    form->ChooseFont = [](QFont &font, bool) {
        font = QFont(S("Serif"), 17);
        return true;
    };
    form->EditTemplate = [](TCodeInsight &t, int) {
        t.Name = S("new");
        t.Code = S("  w 1  ");
        return true;
    };
    form->cbxAttrSelect->setCurrentRow(2);
    form->cbxAttrForeground->SetColorValue(QColor(1, 2, 3));
    form->Button3Click();
    EXPECT_EQ(liveFont.pointSize(), 17); // the viewer takes the font at once
    form->sbNewCIClick();
    ASSERT_EQ(templates->ListOfLanguage(0).size(), 2);
    // The callback returned "  w 1  "; the surrounding blanks are stripped before the template is
    // stored.
    EXPECT_EQ(templates->ListOfLanguage(0)[1].Code, S("w 1"));
    // Makes sure there is something to undo, or the equality check after Cancel would prove
    // nothing.
    EXPECT_NE(form->Colors(), before);
    // The sample editor shows the colour at once.
    EXPECT_EQ(form->mwEdit->lexer()->color(2), QColor(1, 2, 3));

    form->Button2Click();
    EXPECT_EQ(form->Colors(), before);
    EXPECT_EQ(templates->ListOfLanguage(0).size(), 1);
    EXPECT_EQ(liveFont.pointSize(), 10);
    // The added template lived in memory alone; neither adding it nor cancelling created the file.
    EXPECT_FALSE(QFile::exists(dir.filePath(S("studio.dci"))));
    QList<THighlighterColors> stored = DefaultEditorColors();
    ReadEditorColors(settings, stored);
    EXPECT_EQ(stored, DefaultEditorColors());
}

} // namespace
} // namespace optionsformtest
