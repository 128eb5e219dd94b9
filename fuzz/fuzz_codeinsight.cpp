// Feeds arbitrary text, as the lines of a routine or an include routine from the server, to the
// code editor's readers: the highlighter must style every character, the scanners and the type
// inference must end (the inference with assignments that refer to each other), the macro table
// must pair every item with a key, the argument counter and the brace jump must stay inside the
// line and the text, and a comment toggle must keep the line count.
#include "fuzz/fuzzcheck.h"
#include "ide/codeeditor/classinsight.h"
#include "ide/codeeditor/editorcommands.h"
#include "ide/codeeditor/expressionscanner.h"
#include "ide/codeeditor/insighttables.h"
#include "ide/codeeditor/lexers.h"
#include "ide/codeeditor/paramhint.h"

#include <cstdint>

namespace {

// Every class is known and has a property "Next" of its own class.
struct LoopingProvider : TClassMemberProvider {
    bool KnowsClass(const QString &) override { return true; }
    bool OpenClass(const QString &, QString *) override { return true; }
    std::optional<TInsightMember> FindProperty(const QString &cls, const QString &name) override
    {
        return TInsightMember{name, false, cls, QString(), false};
    }
    std::optional<TInsightMember> FindMethod(const QString &, const QString &) override { return std::nullopt; }
    QList<TInsightMember> OwnMembers(const QString &) override { return {}; }
    QList<TInsightMember> InheritedMembers(const QString &) override { return {}; }
    QStringList ClassList() override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = text.split(QLatin1Char('\n'));
    LoopingProvider provider;
    bool block = false;
    for (const QString &line : lines) {
        require(TObjectScriptLexer::StyleLine(line, block).size() == line.size());
        QStringList segments;
        QString expression;
        insight::ScanExpression(line, segments, expression, true);
        insight::ScanBasicExpression(line, segments, expression, false);
        insight::TInferContext ctx;
        insight::ScanExpression(line, ctx.Segments, expression, false);
        ctx.Lines = lines;
        insight::InferClass(provider, ctx);
        insight::TInferContext basic;
        insight::ScanBasicExpression(line, basic.Segments, expression, false);
        basic.Lines = lines;
        insight::InferBasicClass(provider, basic);
        int paren = -1;
        const int column = int(line.size());
        insight::ArgumentIndex(line, column, paren);
        require(paren >= -1 && paren < qMax<qsizetype>(1, line.size()));
        const insight::TEnterSplit split = insight::AutoIndentOnEnter(line, column / 2);
        require(!split.Handled || split.Column <= split.NewLine.size());
    }
    TCacheDefineInfo table([&](const QString &) { return lines; }, text, QStringLiteral("A,B"));
    require(table.Items.size() == table.Keys.size());
    for (int l = 0; l < lines.size() && l < 8; ++l) {
        for (int c = 0; c < lines.at(l).size() && c < 64; ++c) {
            int ml = -1;
            int mc = -1;
            if (insight::MatchingBrace(lines, l, c, ml, mc))
                require(ml >= 0 && ml < lines.size() && mc >= 0 && mc < lines.at(ml).size());
        }
    }
    const QString toggled = insight::ToggleComment(text, QStringLiteral(";"));
    require(toggled.count(QLatin1Char('\n')) == text.count(QLatin1Char('\n')) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1));
    return 0;
}
