#include "ide/sources/codeeditor.h"

#include <QFontDatabase>
#include <QKeyEvent>

namespace codeeditor_p {
namespace {

// The built-in Basic highlighting of the editor component.
class BasicLexer : public QsciLexer {
public:
    explicit BasicLexer(QObject *parent) : QsciLexer(parent) {}
    const char *language() const override { return "Basic"; }
    const char *lexer() const override { return "vb"; }
    QString description(int style) const override { return style == 0 ? QStringLiteral("Default") : QString(); }
    QColor defaultColor(int style) const override
    {
        switch (style) {
        case 1: return QColor(0x00, 0x80, 0x00);   // comment
        case 3: return QColor(0x00, 0x00, 0xC0);   // keyword
        case 4: return QColor(0x80, 0x00, 0x80);   // string
        case 2: return QColor(0x80, 0x40, 0x00);   // number
        default: return QsciLexer::defaultColor(style);
        }
    }
    const char *keywords(int set) const override
    {
        if (set == 1)
            return "and as byval byref call case dim do each else elseif end error exit false for function "
                   "goto if in is loop me mod new next not nothing on or print println private public "
                   "redim return select set step sub then to true until wend while with";
        return nullptr;
    }
};

bool isLabelChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('%'); }

} // namespace
} // namespace codeeditor_p

TObjectScriptLexer::TObjectScriptLexer(QObject *parent) : QsciLexerCustom(parent)
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setDefaultFont(font);
    setColor(QColor(Qt::black), Default);
    setColor(QColor(0x00, 0x80, 0x00), Comment);
    setColor(QColor(0x80, 0x00, 0x80), String);
    setColor(QColor(0x00, 0x00, 0xA0), Label);
    setColor(QColor(0x80, 0x40, 0x00), Number);
    setColor(QColor(0x00, 0x00, 0xC0), Function);
    setColor(QColor(0x80, 0x00, 0x40), Macro);
    setColor(QColor(0x60, 0x60, 0x60), Preprocessor);
    QFont bold = font;
    bold.setBold(true);
    setFont(bold, Label);
    for (int style = Default; style <= Preprocessor; ++style) {
        if (style != Label)
            setFont(font, style);
    }
}

QString TObjectScriptLexer::description(int style) const
{
    static const char *const names[] = {"Default", "Comment", "String", "Label", "Number", "Function", "Macro",
                                        "Preprocessor"};
    return style >= Default && style <= Preprocessor ? QString::fromLatin1(names[style]) : QString();
}

QList<int> TObjectScriptLexer::StyleLine(const QString &line)
{
    QList<int> styles(line.size(), Default);
    auto fill = [&](qsizetype from, qsizetype to, int style) {
        for (qsizetype k = from; k < to && k < line.size(); ++k)
            styles[k] = style;
    };
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('#')) && !trimmed.startsWith(QLatin1String("#;"))) {
        fill(0, line.size(), Preprocessor);
        return styles;
    }
    qsizetype i = 0;
    while (i < line.size() && codeeditor_p::isLabelChar(line.at(i)))
        ++i;
    fill(0, i, Label);
    while (i < line.size()) {
        const QChar c = line.at(i);
        if (c == QLatin1Char(';') || line.mid(i, 2) == QLatin1String("//") || line.mid(i, 2) == QLatin1String("#;")) {
            fill(i, line.size(), Comment);
            break;
        }
        if (c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < line.size()) {
                if (line.at(j) == QLatin1Char('"')) {
                    if (j + 1 < line.size() && line.at(j + 1) == QLatin1Char('"')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            fill(i, j + 1, String);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('$')) {
            qsizetype j = i;
            while (j < line.size() && line.at(j) == QLatin1Char('$'))
                ++j;
            const int style = j - i >= 3 ? Macro : Function;
            while (j < line.size() && (line.at(j).isLetterOrNumber() || line.at(j) == QLatin1Char('%')))
                ++j;
            fill(i, j, style);
            i = j;
            continue;
        }
        if (c.isDigit() && (i == 0 || !line.at(i - 1).isLetter())) {
            qsizetype j = i;
            while (j < line.size() && (line.at(j).isDigit() || line.at(j) == QLatin1Char('.')))
                ++j;
            fill(i, j, Number);
            i = j;
            continue;
        }
        ++i;
    }
    return styles;
}

void TObjectScriptLexer::styleText(int start, int end)
{
    QsciScintilla *ed = editor();
    if (!ed)
        return;
    int line = 0;
    int index = 0;
    ed->lineIndexFromPosition(start, &line, &index);
    int lastLine = 0;
    ed->lineIndexFromPosition(end, &lastLine, &index);
    startStyling(int(ed->positionFromLineIndex(line, 0)));
    for (int l = line; l <= lastLine && l < ed->lines(); ++l) {
        const QByteArray bytes = ed->text(l).toUtf8();
        const QString text = QString::fromUtf8(bytes);
        const QList<int> styles = StyleLine(text);
        // Scintilla styles bytes: each character's style covers its UTF-8 bytes.
        for (qsizetype k = 0; k < text.size(); ++k) {
            const int length = int(text.mid(k, 1).toUtf8().size());
            const QChar c = text.at(k);
            const bool lineBreak = c == QLatin1Char('\r') || c == QLatin1Char('\n');
            setStyling(length, lineBreak ? Default : styles.value(k, Default));
        }
    }
}

TCodeEditor::TCodeEditor(QWidget *parent) : QsciScintilla(parent)
{
    setUtf8(true);
    setEolMode(EolWindows);
    setMarginType(0, NumberMargin);
    setMarginWidth(0, QStringLiteral("00000"));
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setMarginsFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setTabWidth(4);
    setIndentationsUseTabs(false);
    setAutoIndent(true);
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(0xF4, 0xF4, 0xFF));
}

void TCodeEditor::SetLanguage(TLanguage language)
{
    if (language == FLanguage && lexer())
        return;
    QsciLexer *old = lexer();
    switch (language) {
    case lgObjectScript: setLexer(new TObjectScriptLexer(this)); break;
    case lgBasic: setLexer(new codeeditor_p::BasicLexer(this)); break;
    case lgHtml: setLexer(new QsciLexerHTML(this)); break;
    case lgPlain: setLexer(nullptr); break;
    }
    if (QsciLexer *now = lexer())
        now->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    delete old;
    FLanguage = language;
}

QStringList TCodeEditor::Lines() const
{
    QStringList result;
    const int n = lines();
    for (int i = 0; i < n; ++i) {
        QString line = text(i);
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        result.append(line);
    }
    // An empty editor has one empty line; so has a text ending in a line break.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

void TCodeEditor::SetLines(const QStringList &lines)
{
    setText(lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
}

QString TCodeEditor::CrLfText() const
{
    const QStringList all = Lines();
    QString text;
    for (const QString &line : all)
        text += line + QStringLiteral("\r\n");
    return text;
}

int TCodeEditor::VisibleLines()
{
    return int(SendScintilla(SCI_LINESONSCREEN));
}

void TCodeEditor::ShowLine(int line)
{
    const int target = qBound(0, line, qMax(0, lines() - 1));
    setCursorPosition(target, 0);
    setFirstVisibleLine(qMax(0, target + 1 - VisibleLines() / 3));
}

QString TCodeEditor::WordAtCaret() const
{
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    const QString text = this->text(line);
    const QString delimiters = QStringLiteral("\t (),.;\r\n");
    // The index counts bytes of the UTF-8 text; the routine texts are Latin-1, so characters.
    qsizetype from = qMin<qsizetype>(index, text.size());
    qsizetype to = from;
    while (from > 0 && !delimiters.contains(text.at(from - 1)))
        --from;
    while (to < text.size() && !delimiters.contains(text.at(to)))
        ++to;
    return text.mid(from, to - from);
}

void TCodeEditor::UndoQuietly()
{
    const TQuietChanges quiet(this);
    undo();
    // Back at the text as loaded: nothing is left to save.
    if (!isUndoAvailable())
        setModified(false);
}

void TCodeEditor::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::ControlModifier) {
        Q_EMIT CtrlEnterPressed();
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

void TCodeEditor::focusInEvent(QFocusEvent *event)
{
    QsciScintilla::focusInEvent(event);
    Q_EMIT FocusEntered();
}
