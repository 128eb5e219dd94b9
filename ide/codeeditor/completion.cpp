/*
 * Builds the list that code completion offers at the caret and works a chosen entry into the line.
 * Build sends Basic requests to a path of their own; for ObjectScript it scans the expression left
 * of the caret and picks by its prefix: system objects, macros, labels, built-in functions,
 * variables or the members of an inferred class. Each branch fills Items and Keys in parallel, so
 * the two must grow and shrink together. CanExecute tells whether there is a list to open, Start
 * holds the typed part. The item texts are also data: InsertCompletion and RemovePropertyAccessors
 * read their wording.
 */
#include "ide/codeeditor/completion.h"

#include "ide/codeeditor/classinsight.h"
#include "ide/codeeditor/expressionscanner.h"

#include <algorithm>
#include <numeric>

namespace completion_p {
namespace {

// Walks back from the end over identifier characters. The result is empty when the text ends in
// any other character, which means that nothing of a name has been typed yet.
QString trailingIdent(const QString &expression)
{
    qsizetype i = expression.size();
    while (i > 0 && insight::IsIdentChar(expression.at(i - 1)))
        --i;
    return expression.mid(i);
}

// True for an empty line too, since all_of holds for an empty range.
bool onlyBlanksAndDots(const QString &line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('.');
    });
}

// The wording is a contract: the name ends at the first "=", RemovePropertyAccessors finds
// properties by "=property", and InsertCompletion adds parentheses when it meets "function" or
// "procedure". A method without a return type becomes a procedure.
QString memberItem(const TInsightMember &m)
{
    if (!m.IsMethod)
        return QStringLiteral("%1=property : %2").arg(m.Name, m.Type);
    if (!m.Type.isEmpty())
        return QStringLiteral("%1=function (%2):%3").arg(m.Name, m.FormalSpec, m.Type);
    return QStringLiteral("%1=procedure (%2)").arg(m.Name, m.FormalSpec);
}

// Items and keys are sorted together, by the item text, so that each key stays beside its item.
void appendBlock(QStringList items, QStringList keys, bool sorted, TCompletionResult &result)
{
    if (sorted) {
        // Positions are sorted instead of the texts, so that one order can be applied to both
        // lists: items "b=..", "A=.." give the order 1, 0. The stable sort leaves items that
        // differ only in case as they came. Keys must be at least as long as items.
        std::vector<int> order(size_t(items.size()));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return items.at(a).compare(items.at(b), Qt::CaseInsensitive) < 0;
        });
        for (int i : order) {
            result.Items.append(items.at(i));
            result.Keys.append(keys.at(i));
        }
        return;
    }
    result.Items += items;
    result.Keys += keys;
}

// Turns a parameter list into typed variables. The default value is cut off first, then the type
// is split at the colon: "a:%String=1,b" gives "a=var :%String" and "b=var :%String", since a
// parameter without a type counts as %String.
void addArguments(const QString &formalSpec, TCompletionResult &result)
{
    for (QString piece : formalSpec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq >= 0)
            piece = piece.left(eq);
        piece = piece.trimmed();
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        const QString name = colon >= 0 ? piece.left(colon) : piece;
        if (name.isEmpty())
            continue;
        result.Items.append(colon >= 0 ? QStringLiteral("%1=var :%2").arg(name, piece.mid(colon + 1))
                                       : QStringLiteral("%1=var :%String").arg(name));
        result.Keys.append(name);
    }
}

void addForms(const TCompletionRequest &request, TCompletionResult &result)
{
    // A form without a name is passed over, as it would leave an empty key.
    for (const auto &form : request.ProjectForms) {
        if (form.first.isEmpty())
            continue;
        result.Items.append(QStringLiteral("%1=form :%2").arg(form.first, form.second));
        result.Keys.append(form.first);
    }
}

// Table entries have the form label=arguments: "Run=a,b" with the prefix "$$" becomes the item
// "$$Run=method (a,b)" with the key "$$Run". The word "method" is not one of those for which
// InsertCompletion adds parentheses.
void addLabels(const QStringList &lines, const QString &prefix, TCompletionResult &result)
{
    for (const QString &entry : insight::BuildLabelTable(lines)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        result.Items.append(QStringLiteral("%1%2=method (%3)").arg(prefix, entry.left(eq), entry.mid(eq + 1)));
        result.Keys.append(prefix + entry.left(eq));
    }
}

} // namespace
} // namespace completion_p

namespace insight {

// Drops the accessor methods of each listed property: with "Name=property : .." in the list, items
// starting with "NameGet=" or "NameSet=" go, together with their keys. The lists must already hold
// all blocks, because a property also removes accessors that came with another block.
void RemovePropertyAccessors(QStringList &items, QStringList &keys)
{
    // The names are gathered before anything is removed, since the removal changes the list being
    // read.
    QStringList properties;
    for (const QString &item : items) {
        const qsizetype at = item.indexOf(QLatin1String("=property"));
        if (at >= 0)
            properties.append(item.left(at));
    }
    for (const QString &name : properties) {
        const QString get = name + QStringLiteral("Get=");
        const QString set = name + QStringLiteral("Set=");
        // Runs backwards so that a removal does not shift the items still to be visited.
        for (qsizetype i = items.size() - 1; i >= 0; --i) {
            if (items.at(i).startsWith(get) || items.at(i).startsWith(set)) {
                items.removeAt(i);
                if (i < keys.size())
                    keys.removeAt(i);
            }
        }
    }
}

QStringList LabelBlockLines(const QStringList &lines, int caretLine)
{
    QStringList block;
    for (int i = std::min(caretLine, int(lines.size()) - 1); i >= 0; --i) {
        const QString &line = lines.at(i);
        if (i != caretLine && !line.isEmpty() && line.at(0).isLetter())
            break;
        // Prepending keeps the lines in their order in the text although the loop climbs.
        block.prepend(line);
        if (i == caretLine && !line.isEmpty() && line.at(0).isLetter())
            break;
    }
    return block;
}

// Finds the names declared after a keyword and adds those not yet in keys. The keyword must come
// with a blank on both sides, as it is searched for literally. Callers add the arguments first, so
// an argument declared again keeps its typed entry.
void AddLocalVariables(const QStringList &lines, const QString &keyword, const QString &commentMark,
                       Qt::CaseSensitivity cs, QStringList &items, QStringList &keys)
{
    // Each line is a copy, so the padding and replacing below do not reach the caller's text.
    for (QString line : lines) {
        // Basic statements start in the first column: the keyword is looked for with a blank
        // before it all the same.
        if (cs == Qt::CaseInsensitive)
            line.prepend(QLatin1Char(' '));
        // With the added blank a keyword or name in the last column is still followed by one.
        line += QLatin1Char(' ');
        QString marker = keyword;
        // The long form is rewritten to the short one, so that a single search finds both "new"
        // and "n".
        if (keyword == QLatin1String(" new ")) {
            line.replace(QStringLiteral(" new "), QStringLiteral(" n "));
            marker = QStringLiteral(" n ");
        }
        // The comment is looked for only after the replacement, which shortens the line and would
        // make an earlier position wrong. Keywords at or behind it are ignored.
        qsizetype limit = line.indexOf(commentMark);
        if (limit < 0 && commentMark == QLatin1String(";"))
            limit = line.indexOf(QLatin1String("//"));
        if (limit < 0)
            limit = line.size();
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = line.indexOf(marker, from, cs);
            if (at < 0 || at >= limit)
                break;
            // The text after the keyword without its last blank, trimmed at the left.
            qsizetype start = at + marker.size() - 1;
            while (start < line.size() && line.at(start) == QLatin1Char(' '))
                ++start;
            // In " n a, b set c=1 " the list starts at column 3. The blank at 5 follows a comma
            // and is passed over, the one at 7 ends the list, which leaves "a, b".
            qsizetype end = start;
            // Blanks after a comma belong to the list; the first other blank ends it.
            bool afterComma = false;
            while (end < line.size()) {
                const QChar c = line.at(end);
                if (c == QLatin1Char(' ') && !afterComma)
                    break;
                if (c != QLatin1Char(' '))
                    afterComma = c == QLatin1Char(',');
                ++end;
            }
            for (QString name : line.mid(start, end - start).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                name = name.trimmed();
                if (!name.isEmpty() && !keys.contains(name)) {
                    items.append(QStringLiteral("%1=var ").arg(name));
                    keys.append(name);
                }
            }
            // The search resumes on the blank that ended the list, because that same blank can
            // open the next keyword, as in " n a n b". The at + 1 guarantees progress.
            from = std::max(end, at + 1);
        }
    }
}

// Replaces the whole word around the caret, on both sides, with the name from the item and returns
// the new line and caret column. For " do Sa" with the caret at 6 and "Save=function (x)" the word
// starts at 4, the line becomes " do Save()" and the caret goes to 4 + 4 + 1 = 9, between the
// parentheses.
TInsertion InsertCompletion(QString line, int caretColumn, const QString &itemText)
{
    // The caret may stand beyond the end of the line; filling up with blanks keeps the index in
    // the loops below within the text.
    if (line.size() < caretColumn)
        line += QString(caretColumn - line.size(), QLatin1Char(' '));
    // "$" counts as part of the word, so that a typed "$$$" or "$" prefix is replaced along with
    // the name and not doubled.
    auto wordChar = [](QChar c) { return IsIdentChar(c) || c == QLatin1Char('$'); };
    int from = caretColumn;
    while (from > 0 && wordChar(line.at(from - 1)))
        --from;
    int to = caretColumn;
    while (to < line.size() && wordChar(line.at(to)))
        ++to;
    // The name ends at the first "(", ")" or "=", whichever comes earliest; without any of them
    // the whole text is inserted.
    qsizetype cut = itemText.size();
    for (const QChar stop : {QLatin1Char('('), QLatin1Char(')'), QLatin1Char('=')}) {
        const qsizetype at = itemText.indexOf(stop);
        if (at >= 0)
            cut = std::min(cut, at);
    }
    QString insert = itemText.left(cut);
    const int nameLength = int(insert.size());
    bool parens = false;
    // When "(" already follows the word no second pair is added, and the caret stays directly
    // behind the name.
    if ((itemText.contains(QLatin1String("function")) || itemText.contains(QLatin1String("procedure")))
        && (to >= line.size() || line.at(to) != QLatin1Char('('))) {
        insert += QStringLiteral("()");
        parens = true;
    }
    line = line.left(from) + insert + line.mid(to);
    return TInsertion{line, from + nameLength + (parens ? 1 : 0)};
}

} // namespace insight

// Returning early with nothing filled in is the normal refusal; only a failed class lookup sets
// Error. The order of the prefix tests matters, since "$SYSTEM.", "$$$" and "$$" all begin with
// "$": the longer ones have to come before the plain "$".
TCompletionResult TCompletionBuilder::Build(const TCompletionRequest &request)
{
    using namespace completion_p;
    TCompletionResult result;
    if (!request.CodeComplete)
        return result;
    if (request.Basic) {
        basic(request, result);
        return result;
    }
    const QString line = request.Lines.value(request.Line);
    if (line.isEmpty() || onlyBlanksAndDots(line))
        return result;
    const QString before = line.left(request.Column);
    QStringList segments;
    QString expression;
    insight::ScanExpression(before, segments, expression, false);
    if (expression.isEmpty() || expression.startsWith(QLatin1Char('.')))
        return result;
    const bool method = request.Role == TEditorRole::MethodEditor;
    // Both words stand for the current object, which is accepted only in the method editor.
    if (!method && (expression == QLatin1String("%this.") || expression == QLatin1String("##this.")))
        return result;
    result.Start = trailingIdent(expression);

    QStringList lines;
    QString formalSpec;
    // Settles which code type inference and the variable search may see. A method offers all lines
    // above the caret plus the caret line up to the expression, while other roles are limited to
    // the label block, whose arguments take the place of the method's.
    if (method) {
        lines = request.Lines.mid(0, request.Line);
        QString head = before.left(std::max<qsizetype>(0, before.size() - expression.size()));
        // Strips what separates the expression from the code before it: " set x=1, obj." leaves "
        // set x=1".
        while (!head.isEmpty() && (head.endsWith(QLatin1Char(' ')) || head.endsWith(QLatin1Char(','))))
            head.chop(1);
        lines.append(head);
        formalSpec = request.MethodFormalSpec;
    } else {
        lines = insight::LabelBlockLines(request.Lines, request.Line);
        formalSpec = insight::EnclosingLabelArguments(request.Lines, request.Line);
    }

    static const QString system = QStringLiteral("$SYSTEM.");
    bool memberMode = false;
    bool classMethodsOnly = false;
    if (expression.startsWith(system)) {
        // Without a further dot the system objects themselves are listed, and "$SYSTEM.Sta"
        // filters by "Sta". With a further dot the expression goes on to class inference, limited
        // to class methods.
        if (!expression.mid(system.size()).contains(QLatin1Char('.'))) {
            if (FProvider)
                TCacheSystemObjectSystem(FProvider->ClassList()).FillLists(result.Items, result.Keys);
            result.Start = expression.mid(system.size());
            result.CanExecute = !result.Items.isEmpty();
            return result;
        }
        memberMode = classMethodsOnly = true;
    } else if (!expression.startsWith(QLatin1Char('$'))) {
        if (!expression.contains(QLatin1Char('.'))) {
            variables(request, lines, result);
            return result;
        }
        memberMode = true;
    } else if (expression.startsWith(QLatin1String("$$$"))) {
        macros(request, result);
        // The keys carry the prefix, so the typed part gets it back; trailingIdent stops at "$".
        result.Start = QStringLiteral("$$$") + result.Start;
        result.CanExecute = !result.Items.isEmpty();
        return result;
    } else if (expression.startsWith(QLatin1String("$$"))) {
        // In the method editor no labels are added, so the list stays empty and is not opened.
        if (!method)
            addLabels(request.Lines, QStringLiteral("$$"), result);
        result.Start.clear();
        result.CanExecute = !result.Items.isEmpty();
        return result;
    } else {
        if (request.ServerApiVersion >= 50) {
            result.Items.append(QStringLiteral("$SYSTEM=var "));
            result.Keys.append(QStringLiteral("$SYSTEM"));
        }
        if (FFuncInfo) {
            result.Items += FFuncInfo->ItemList();
            result.Keys += FFuncInfo->InsertList();
        }
        result.Start = QStringLiteral("$") + result.Start;
        result.CanExecute = !result.Items.isEmpty();
        return result;
    }
    if (!memberMode || !FProvider)
        return result;
    // The name being typed after the last dot is no part of the object: the class is that of
    // the expression before it.
    if (!expression.endsWith(QLatin1Char('.')) && segments.size() >= 2)
        segments.removeAt(segments.size() - 2);
    insight::TInferContext ctx;
    ctx.Segments = segments;
    ctx.Lines = lines;
    ctx.FormalSpec = formalSpec;
    ctx.MethodEditor = method;
    ctx.CurrentClass = request.CurrentClass;
    ctx.ClassList = FProvider->ClassList();
    const bool ok = insight::InferClass(*FProvider, ctx);
    if (!ctx.Error.isEmpty()) {
        result.Error = ctx.Error;
        return result;
    }
    // Everything but the last segment must have been resolved: with three segments ResolvedCount
    // has to be 2. A partly resolved chain would otherwise offer the members of the wrong class.
    if (!ok || ctx.ClassName.isEmpty() || ctx.ResolvedCount != ctx.Segments.size() - 1)
        return result;
    members(ctx.ClassName, classMethodsOnly || ctx.ClassMethodsOnly, true, result);
    return result;
}

// Replaces the lists with the members of cls. Needs FProvider, which both callers check
// beforehand, and the class must be opened before its members are asked for; when that fails, the
// lists stay empty and Error says why.
void TCompletionBuilder::members(const QString &cls, bool classMethodsOnly, bool sorted, TCompletionResult &result)
{
    result.Items.clear();
    result.Keys.clear();
    QString error;
    if (!FProvider->OpenClass(cls, &error)) {
        result.Error = error;
        return;
    }
    auto block = [&](const QList<TInsightMember> &list) {
        QStringList items;
        QStringList keys;
        for (const TInsightMember &m : list) {
            if (classMethodsOnly && (!m.IsMethod || !m.ClassMethod))
                continue;
            items.append(completion_p::memberItem(m));
            keys.append(m.Name);
        }
        completion_p::appendBlock(items, keys, sorted, result);
    };
    // Each block is sorted by itself, so the class's own members stay ahead of the inherited ones.
    block(FProvider->OwnMembers(cls));
    block(FProvider->InheritedMembers(cls));
    insight::RemovePropertyAccessors(result.Items, result.Keys);
    result.CanExecute = true;
}

// Used for a name without a dot or "$". The lines passed in are the part cut out by Build and
// serve the search for declarations; the labels are taken from the whole text.
void TCompletionBuilder::variables(const TCompletionRequest &request, const QStringList &lines, TCompletionResult &result)
{
    using namespace completion_p;
    const bool method = request.Role == TEditorRole::MethodEditor;
    if (method) {
        result.Items.append(QStringLiteral("MApplication=var :%TMApplication"));
        result.Keys.append(QStringLiteral("MApplication"));
    }
    addArguments(method ? request.MethodFormalSpec : insight::EnclosingLabelArguments(request.Lines, request.Line), result);
    addForms(request, result);
    insight::AddLocalVariables(lines, QStringLiteral(" new "), QStringLiteral(";"), Qt::CaseSensitive, result.Items,
                               result.Keys);
    insight::RemovePropertyAccessors(result.Items, result.Keys);
    if (request.Role == TEditorRole::RoutineEditor)
        addLabels(request.Lines, QString(), result);
    result.Start.clear();
    result.CanExecute = !result.Items.isEmpty();
}

// Reads the macro definitions through IncludeReader, by way of a table kept in the builder.
void TCompletionBuilder::macros(const TCompletionRequest &request, TCompletionResult &result)
{
    if (request.Role == TEditorRole::MethodEditor) {
        // For methods the table is built on the first request and then reused. There is no source
        // text to search, only the includes of the class, with %Const added for form classes.
        if (!FDefineInfo) {
            QStringList includes = request.ClassIncludes;
            if (request.IsFormClass)
                includes.append(QStringLiteral("%Const"));
            FDefineInfo = std::make_unique<TCacheDefineInfo>(IncludeReader, QString(), includes.join(QLatin1Char(',')));
        }
    } else {
        // A routine can define macros and name includes in its own text, which changes while
        // typing, so the table is brought up to date on each request.
        const QString includes = insight::IncludeListOfText(request.Lines);
        const QString text = request.Lines.join(QStringLiteral("\r\n"));
        if (FDefineInfo)
            FDefineInfo->Reload(includes, text);
        else
            FDefineInfo = std::make_unique<TCacheDefineInfo>(IncludeReader, text, includes);
    }
    result.Items = FDefineInfo->Items;
    result.Keys = FDefineInfo->Keys;
}

// The Basic counterpart of the rest of Build. An empty expression is not refused here and leads to
// the general list of variables and built-ins.
void TCompletionBuilder::basic(const TCompletionRequest &request, TCompletionResult &result)
{
    using namespace completion_p;
    const QString line = request.Lines.value(request.Line);
    const QString before = line.left(request.Column);
    QStringList segments;
    QString expression;
    insight::ScanBasicExpression(before, segments, expression, false);
    const bool method = request.Role == TEditorRole::MethodEditor;
    if (expression.startsWith(QLatin1Char('.')))
        return;
    if (!method && expression.compare(QLatin1String("me."), Qt::CaseInsensitive) == 0)
        return;
    result.Start = trailingIdent(expression);
    const QString formalSpec = method ? request.MethodFormalSpec : insight::EnclosingLabelArguments(request.Lines, request.Line);
    if (expression.contains(QLatin1Char('.'))) {
        // The lowered copy serves only the comparison, as Basic ignores case; Start is cut from
        // the original text.
        const QString lower = expression.toLower();
        bool classMethodsOnly = false;
        for (const QString &prefix : {QStringLiteral("err."), QStringLiteral("system.")}) {
            if (!lower.startsWith(prefix))
                continue;
            // A further dot means a member of a member, which is left to inference. Only "system."
            // then limits the result to class methods; "err." does not.
            if (expression.mid(prefix.size()).contains(QLatin1Char('.'))) {
                classMethodsOnly = prefix == QLatin1String("system.");
                break;
            }
            if (prefix == QLatin1String("err."))
                TCacheSystemObjectErr().FillLists(result.Items, result.Keys);
            else if (FProvider)
                TCacheSystemObjectSystem(FProvider->ClassList()).FillLists(result.Items, result.Keys);
            result.Start = expression.mid(prefix.size());
            result.CanExecute = !result.Items.isEmpty();
            return;
        }
        if (!FProvider)
            return;
        if (!expression.endsWith(QLatin1Char('.')) && segments.size() >= 2)
            segments.removeAt(segments.size() - 2);
        insight::TInferContext ctx;
        ctx.Segments = segments;
        ctx.Lines = request.Lines.mid(0, request.Line + 1);
        ctx.FormalSpec = formalSpec;
        ctx.MethodEditor = method;
        ctx.CurrentClass = request.CurrentClass;
        ctx.ClassList = FProvider->ClassList();
        const bool ok = insight::InferBasicClass(*FProvider, ctx);
        if (!ctx.Error.isEmpty()) {
            result.Error = ctx.Error;
            return;
        }
        if (!ok || ctx.ClassName.isEmpty() || ctx.ResolvedCount != ctx.Segments.size() - 1)
            return;
        members(ctx.ClassName, classMethodsOnly || ctx.ClassMethodsOnly, false, result);
        // members sets CanExecute for every class it could open, even one without matching
        // members; here an empty list is not opened.
        result.CanExecute = result.CanExecute && !result.Items.isEmpty();
        return;
    }
    if (method && !request.CurrentClass.isEmpty()) {
        result.Items.append(QStringLiteral("Me=var :%1").arg(request.CurrentClass));
        result.Keys.append(QStringLiteral("Me"));
    }
    for (const QString &object : {QStringLiteral("Err"), QStringLiteral("System")}) {
        result.Items.append(object + QStringLiteral("=var "));
        result.Keys.append(object);
    }
    if (method) {
        result.Items.append(QStringLiteral("MApplication=var :%TMApplication"));
        result.Keys.append(QStringLiteral("MApplication"));
    }
    addArguments(formalSpec, result);
    // All lines are searched, so a Dim below the caret is offered as well.
    insight::AddLocalVariables(request.Lines, QStringLiteral(" dim "), QStringLiteral("'"), Qt::CaseInsensitive,
                               result.Items, result.Keys);
    addForms(request, result);
    TCacheBasicFuncInfo builtins;
    result.Items += builtins.ItemList();
    result.Keys += builtins.InsertList();
    if (request.Role == TEditorRole::RoutineEditor)
        addLabels(request.Lines, QString(), result);
    result.CanExecute = !result.Items.isEmpty();
}
