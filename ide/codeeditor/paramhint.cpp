/*
 * Finds the call around the caret and shows its parameter list with the current argument in bold.
 * Request scans the text before the caret for the call's name, counts the argument with
 * ArgumentIndex, then takes the list from the function table or, for other names, from the class
 * provider, the macros or the labels. The CallName and ParenPos of its answer go back into Update
 * on later caret moves, which recounts without a new lookup. The pop-up needs SetParams before
 * ShowAt, because a non-empty list is split and measured there.
 */
#include "ide/codeeditor/paramhint.h"

#include "ide/codeeditor/classinsight.h"
#include "ide/codeeditor/expressionscanner.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace paramhint_p {
namespace {

// Which characters of the line stand inside a string literal (the quotes included).
std::vector<bool> stringMask(const QString &line)
{
    // Each quote flips the state, so a doubled quote closes and reopens the string and both its
    // characters stay marked. An unclosed string marks the rest of the line.
    std::vector<bool> mask(size_t(line.size()), false);
    bool in = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('"')) {
            mask[size_t(i)] = true;
            in = !in;
            continue;
        }
        mask[size_t(i)] = in;
    }
    return mask;
}

int screenWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1280;
}

const QString kNoParameters = QStringLiteral("* No parameters expected *");

} // namespace
} // namespace paramhint_p

namespace insight {

int ArgumentIndex(const QString &line, int caretColumn, int &openParen)
{
    // openParen is both input and output: the remembered column is saved before the reset, so a
    // return of -1 also leaves openParen at -1.
    const int start = openParen;
    openParen = -1;
    const int caret = std::min<int>(caretColumn, int(line.size()));
    const std::vector<bool> quoted = paramhint_p::stringMask(line);
    int result = 1;
    int depth = 0;
    if (start == -1) {
        // Walking left, a ")" enters a nested level and its "(" leaves it. In "$p(f(1,2)," the
        // last comma gives 2, the comma in f(1,2) is skipped at depth 1, and the "(" of $p is the
        // first one met at depth 0.
        for (int i = caret - 1; i >= 0; --i) {
            if (quoted[size_t(i)])
                continue;
            const QChar c = line.at(i);
            if (c == QLatin1Char(',') && depth == 0)
                ++result;
            else if (c == QLatin1Char(')'))
                ++depth;
            else if (c == QLatin1Char('(')) {
                if (depth > 0)
                    --depth;
                else {
                    openParen = i;
                    break;
                }
            }
        }
        // With no enclosing "(" the commas are still counted; only openParen at -1 tells this case
        // apart.
        return result;
    }
    if (caret <= start)
        return -1;
    const int close = FindClosingParen(line, start);
    // A caret directly before the ")" has the same column and still belongs to the list; one
    // column further it has left.
    if (close >= 0 && close < caret)
        return -1;
    openParen = start;
    for (int i = start + 1; i < caret; ++i) {
        if (quoted[size_t(i)])
            continue;
        const QChar c = line.at(i);
        if (c == QLatin1Char(',') && depth == 0)
            ++result;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')')) {
            if (depth == 0)
                break;
            --depth;
        }
    }
    return result;
}

bool MacroCallBeforeCaret(const QString &line, int caretColumn, QString &name)
{
    name.clear();
    int paren = std::min<int>(caretColumn, int(line.size()) - 1);
    while (paren >= 0 && line.at(paren) != QLatin1Char('('))
        --paren;
    if (paren < 0)
        return false;
    int dollar = paren;
    while (dollar >= 0 && line.at(dollar) != QLatin1Char('$'))
        --dollar;
    // Three "$" in a row are needed, so "$p(" and "$$Label(" are refused; dollar is the rightmost
    // of the three.
    if (dollar < 2 || line.at(dollar - 1) != QLatin1Char('$') || line.at(dollar - 2) != QLatin1Char('$'))
        return false;
    name = QStringLiteral("$$$") + line.mid(dollar + 1, paren - dollar - 1);
    return true;
}

bool MacroArguments(const QStringList &lines, const QString &name, const TCacheDefineInfo::TLineReader &reader,
                    QString &arguments)
{
    arguments.clear();
    const QString includes = IncludeListOfText(lines);
    if (includes.isEmpty())
        return false;
    const TCacheDefineInfo table(reader, lines.join(QStringLiteral("\r\n")), includes);
    for (const QString &item : table.Items) {
        if (!item.startsWith(name))
            continue;
        // An item looks like "$$$Max(x,y)=define    (Consts)"; cutting at "=" keeps the include's
        // parentheses out of the search.
        const QString head = item.left(item.indexOf(QLatin1Char('=')));
        const qsizetype open = head.lastIndexOf(QLatin1Char('('));
        const qsizetype close = head.lastIndexOf(QLatin1Char(')'));
        if (open >= 0 && close > open)
            arguments = head.mid(open + 1, close - open - 1);
        return true;
    }
    return false;
}

QStringList SplitParameters(const QString &text, QChar separator)
{
    QStringList pieces;
    QString current;
    int depth = 0;
    for (const QChar c : text) {
        // Only a separator at depth 0 splits: "a,b=(1,2),," gives "a", "b=(1,2)" and two empty
        // pieces.
        if (c == separator && depth == 0) {
            pieces.append(current);
            current.clear();
            continue;
        }
        current += c;
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
    }
    pieces.append(current);
    return pieces;
}

} // namespace insight

THintAnswer TParamHintResolver::Request(const THintRequest &request)
{
    THintAnswer answer;
    if (!request.ParametersHint)
        return answer;
    const QString line = request.Lines.value(request.Line);
    const QString before = line.left(request.Column);
    QStringList segments;
    QString name;
    if (request.Basic)
        insight::ScanBasicExpression(before, segments, name, true);
    else
        insight::ScanExpression(before, segments, name, true);
    answer.CallName = name;
    if (name.isEmpty() || name == QLatin1String("##class"))
        return answer;
    int paren = -1;
    answer.Highlight = insight::ArgumentIndex(line, request.Column, paren);
    answer.ParenPos = paren;
    const bool method = request.Role == TEditorRole::MethodEditor;
    // A single "$" means a built-in function, settled by its template alone. "$$label", "$$$macro"
    // and "$system" names go on to the lookups below.
    if (!request.Basic && name.size() >= 2 && name.startsWith(QLatin1Char('$')) && name.at(1) != QLatin1Char('$')
        && !name.startsWith(QLatin1String("$system"), Qt::CaseInsensitive)) {
        answer.Parameters = FFuncInfo ? FFuncInfo->FindTemplate(name) : QString();
        answer.Show = !answer.Parameters.isEmpty();
        return answer;
    }
    QString parameters;
    bool found = false;
    if (FProvider) {
        insight::TInferContext ctx;
        ctx.Segments = segments;
        ctx.Lines = request.Lines.mid(0, request.Line + 1);
        ctx.FormalSpec = method ? request.MethodFormalSpec : QString();
        ctx.MethodEditor = method;
        ctx.CurrentClass = request.CurrentClass;
        ctx.ClassList = request.ClassList;
        const bool ok = request.Basic ? insight::InferBasicClass(*FProvider, ctx) : insight::InferClass(*FProvider, ctx);
        // A method with an empty argument list does not count as found, so the macro and label
        // lookups still get their turn.
        if (ok && !ctx.ArgumentList.isEmpty()) {
            parameters = ctx.ArgumentList;
            found = true;
        }
    }
    if (!found) {
        QString macro;
        if (!request.Basic && insight::MacroCallBeforeCaret(line, request.Column, macro)) {
            // The method editor gets no macro hint; Show is still false here.
            if (method)
                return answer;
            found = insight::MacroArguments(request.Lines, macro, IncludeReader, parameters);
            // Passed to SetParams, "none" becomes a one-piece list, while an empty text would
            // bring up the fixed no-parameters message.
            if (found && parameters.isEmpty())
                parameters = QStringLiteral("none");
        } else if (line.startsWith(name)) {
            // The line begins with the name itself, so the caret is in the label's own definition
            // and not in a call.
            return answer;
        } else if (insight::FindLabelArguments(request.Lines, name, parameters)) {
            found = true;
            if (parameters.isEmpty())
                parameters = QStringLiteral("none");
        }
    }
    if (!found)
        return answer;
    answer.Parameters = parameters;
    answer.Show = true;
    return answer;
}

int TParamHintResolver::Update(const QString &line, int caretColumn, bool basic, const QString &callName, int parenPos)
{
    QStringList segments;
    QString name;
    const QString before = line.left(caretColumn);
    if (basic)
        insight::ScanBasicExpression(before, segments, name, true);
    else
        insight::ScanExpression(before, segments, name, true);
    // Another name means the caret is now in a different call, such as a nested one, and the list
    // on show no longer applies.
    if (name != callName)
        return -1;
    int paren = parenPos;
    return insight::ArgumentIndex(line, caretColumn, paren);
}

TPopupCacheHint::TPopupCacheHint(QWidget *owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint)
{
    // The pop-up must not take the focus, or typing would stop reaching the editor.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    FSelfHide.setSingleShot(true);
    connect(&FSelfHide, &QTimer::timeout, this, [this] { HideHint(); });
}

QFont TPopupCacheHint::boldFont() const
{
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

void TPopupCacheHint::SetParams(const QString &text)
{
    FParams.clear();
    if (text.isEmpty())
        return;
    FParams = insight::SplitParameters(text, Separator);
    // Widths are taken in bold, because whichever piece is highlighted later has to fit.
    const QFontMetrics fm(boldFont());
    FHeight = fm.height() + 4;
    const int limit = WidthLimit > 0 ? WidthLimit : paramhint_p::screenWidth();
    int running = 0;
    int widest = 0;
    bool broke = false;
    for (const QString &piece : std::as_const(FParams)) {
        const int w = fm.horizontalAdvance(piece + Separator);
        // The first piece of a row is never wrapped, so an overlong one stays alone. With a limit
        // of 120 and pieces 50, 60 and 40 wide, running reaches 54, then 118; the third would need
        // 161, so it wraps and FWidth becomes 122.
        if (limit < w + running + 3 && running > 0) {
            widest = std::max(widest, running);
            broke = true;
            running = 0;
            FHeight += fm.height() + 4;
        }
        running += w + 4;
    }
    FWidth = broke ? std::max(widest, running) + 4 : running + 4;
}

void TPopupCacheHint::ShowAt(int n)
{
    if (!FParams.isEmpty() && n > FParams.size()) {
        HideHint();
        return;
    }
    FShown = true;
    FHighlighted = n;
    if (FParams.isEmpty()) {
        const QFontMetrics fm(boldFont());
        FWidth = fm.horizontalAdvance(paramhint_p::kNoParameters) + 10;
        FHeight = fm.height() + 4;
    }
    QPoint at = Anchor;
    const int screen = paramhint_p::screenWidth();
    // Shifts the pop-up left to fit: at x 1200 with width 200 on a 1280 screen it starts at 1080,
    // and never left of 0.
    if (at.x() + FWidth > screen)
        at.setX(std::max(0, screen - FWidth));
    setGeometry(at.x(), at.y() + 2, FWidth, FHeight);
    FSelfHide.start(HideDelay > 0 ? HideDelay : 50000);
    show();
    // A new highlight on a visible pop-up need not change its geometry, so the repaint is asked
    // for explicitly.
    update();
}

void TPopupCacheHint::HideHint()
{
    FShown = false;
    FSelfHide.stop();
    hide();
}

void TPopupCacheHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // The outline reaches one pixel past the given size, so it is pulled in to keep the right and
    // bottom edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    if (FParams.isEmpty()) {
        painter.setFont(boldFont());
        painter.drawText(QPoint(3, 3 + painter.fontMetrics().ascent()), paramhint_p::kNoParameters);
        return;
    }
    const int limit = width();
    int x = 3;
    int y = 3;
    for (int i = 0; i < FParams.size(); ++i) {
        painter.setFont(i + 1 == FHighlighted ? boldFont() : font());
        const QFontMetrics fm = painter.fontMetrics();
        const QString shown = i + 1 < FParams.size() ? FParams.at(i) + Separator : FParams.at(i);
        // x at 3 marks the first piece of a row, which is drawn there even if it is too wide.
        if (limit < x + fm.horizontalAdvance(shown) && x > 3) {
            x = 3;
            y += fm.height() + 2;
        }
        painter.drawText(QPoint(x, y + fm.ascent()), shown);
        x += fm.horizontalAdvance(FParams.at(i) + Separator) + 4;
    }
}
