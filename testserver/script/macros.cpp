/*
 * Keeps macro definitions and replaces $$$ names in source lines by their text. Directive lines
 * fill a table, and expansion looks names up there first and then in one system table shared by
 * every other table. Arguments are put into a body as plain text and the result is scanned again,
 * so macros named in a body or an argument are resolved when the macro is used, not when it is
 * defined. Definitions must therefore be in place before the lines that use them are expanded.
 * Limits on nesting, count and length turn runaway macros into errors.
 */
#include "testserver/script/macros.h"
#include "testserver/script/value.h"

#include "testserver/script/lexer.h"
#include "testserver/script/merror.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ts {

namespace {

// The line itself is depth 0 and bodies go down to depth 32; one level more is an error. This is
// what stops a macro that uses itself.
constexpr int MaxExpansionDepth = 32;
// Sixteen includes may be open inside one another; the next is refused, which ends a file that
// includes itself.
constexpr int MaxIncludeDepth = 16;
// Macros that each use the next twice make a number of expansions that doubles at every level,
// even when the text they make stays short.
constexpr int MaxExpansions = 100000;

// "%" counts at any place in a name, not only at the start as in Scanner::readName. A "." does
// not, so the "..." of a variadic parameter ends its name.
bool isMacroNameChar(char c)
{
    return Scanner::isAlpha(c) || Scanner::isDigit(c) || c == '%';
}

// Replaces every whole-name occurrence of param outside string literals by value. A body that
// uses its parameter many times, or passes it on doubled, can make a text far beyond any string
// from a short line: that ends in <MAXSTRING> before the text is made.
QByteArray substitute(const QByteArray &body, const QByteArray &param, const QByteArray &value,
                      const QByteArray &macro)
{
    QByteArray out;
    out.reserve(body.size() + value.size());
    bool inString = false;
    for (int i = 0; i < body.size();) {
        const char c = body.at(i);
        if (c == '"') {
            // A doubled quote inside a literal flips this twice and so leaves the state as it was.
            inString = !inString;
            out.append(c);
            ++i;
            continue;
        }
        // The neighbours are checked so that %sc is not replaced inside %sc1. A parameter that
        // starts with "%" needs no check on its left, since the "%" itself marks where it begins.
        if (!inString && body.mid(i, param.size()) == param
            && (i == 0 || !isMacroNameChar(body.at(i - 1)) || param.startsWith('%'))
            && (i + param.size() >= body.size() || !isMacroNameChar(body.at(i + param.size())))) {
            if (out.size() + value.size() > MaxStringLength)
                throw MError(merr::MaxString, "$$$" + macro);
            out.append(value);
            // Only the body is walked on, so a value that contains the parameter's own name is not
            // replaced again.
            i += param.size();
            continue;
        }
        out.append(c);
        ++i;
    }
    return out;
}

} // namespace

MacroTable &MacroTable::system()
{
    // Built once, at the first call. The definitions go into the local t, because calling system()
    // from here would enter the initialisation of table a second time.
    static MacroTable table = [] {
        MacroTable t;
        // Status values as the server's own include files define them.
        t.defineFromText("OK 1", false);
        t.defineFromText("YES 1", false);
        t.defineFromText("NO 0", false);
        t.defineFromText("NULLOREF \"\"", false);
        t.defineFromText("ISOK(%sc) (+%sc)", false);
        t.defineFromText("ISERR(%sc) ('%sc)", false);
        // The variadic parameter takes the remaining arguments with their commas:
        // $$$ERROR($$$GeneralError,"x") first becomes
        // ##class(%SYSTEM.Status).Error($$$GeneralError,"x"), and the second scan turns the inner
        // macro into 5001.
        t.defineFromText("ERROR(%args...) ##class(%SYSTEM.Status).Error(%args)", false);
        t.defineFromText("ADDSC(%sc1,%sc2) ##class(%SYSTEM.Status).AppendStatus(%sc1,%sc2)", false);
        t.defineFromText("GETERRORCODE(%sc) ##class(%SYSTEM.Status).GetErrorCodes(%sc)", false);
        t.defineFromText("GeneralError 5001", false);
        t.defineFromText("ObjectScriptError 5002", false);
        t.defineFromText("ClassDoesNotExist 5351", false);
        t.defineFromText("MethodDoesNotExist 5352", false);
        t.defineFromText("LoadObjectNotFound 5809", false);
        t.defineFromText("DeleteObjectNotFound 5810", false);
        t.defineFromText("NotImplemented 5005", false);
        return t;
    }();
    return table;
}

void MacroTable::registerSystemMacro(const QByteArray &definition)
{
    system().defineFromText(definition, false);
}

// A table's own definition hides a system one of the same name. The pointer leads into the table's
// storage, so it must not be kept across a change to the table.
const MacroDef *MacroTable::find(const QByteArray &name) const
{
    auto it = FDefs.constFind(name);
    if (it != FDefs.constEnd())
        return &it.value();
    // Without this stop the system table would ask itself for an unknown name without end.
    if (this == &system())
        return nullptr;
    return system().find(name);
}

// Takes what follows the directive word: a name, an optional parameter list and the body.
// "ISOK(%sc) (+%sc)" gives the parameter %sc and the body "(+%sc)".
void MacroTable::defineFromText(const QByteArray &text, bool oneArg)
{
    Scanner s(text);
    s.skipBlanks();
    QByteArray name;
    while (isMacroNameChar(s.peek()))
        name.append(s.get());
    if (name.isEmpty())
        throw MError(merr::Syntax, "#define");
    MacroDef def;
    def.oneArg = oneArg;
    // The parenthesis must touch the name: "X (1)" defines a macro without parameters whose body
    // is "(1)".
    if (s.accept('(')) {
        def.hasParams = true;
        for (;;) {
            s.skipBlanks();
            // "X()" ends here with an empty list, but hasParams stays set, so a use of X still
            // takes its parentheses along.
            if (s.accept(')'))
                break;
            QByteArray param;
            while (isMacroNameChar(s.peek()))
                param.append(s.get());
            if (s.accept("...")) {
                def.variadic = true;
            }
            if (param.isEmpty())
                throw MError(merr::Syntax, "#define " + name);
            def.params.append(param);
            s.skipBlanks();
            if (s.accept(','))
                continue;
            if (s.accept(')'))
                break;
            throw MError(merr::Syntax, "#define " + name);
        }
    }
    s.skipBlanks();
    def.body = s.rest();
    // A carriage return left from a CRLF line end would otherwise be pasted into the middle of the
    // expanded line.
    while (!def.body.isEmpty() && (def.body.endsWith(' ') || def.body.endsWith('\t')
                                   || def.body.endsWith('\r')))
        def.body.chop(1);
    define(name, std::move(def));
}

// True means the line was a directive and has been dealt with; false leaves the line to the
// caller, be it ordinary code or another "#" word. Words match in either case and need a blank
// after them.
bool MacroTable::directive(const QByteArray &line, const IncludeLoader &loader)
{
    Scanner s(line);
    s.skipBlanks();
    if (!s.accept('#'))
        return false;
    if (s.acceptNoCase("define") && Scanner::isBlank(s.peek())) {
        defineFromText(s.rest(), false);
        return true;
    }
    if (s.acceptNoCase("def1arg") && Scanner::isBlank(s.peek())) {
        defineFromText(s.rest(), true);
        return true;
    }
    if (s.acceptNoCase("undef") && Scanner::isBlank(s.peek())) {
        s.skipBlanks();
        undefine(s.rest().trimmed());
        return true;
    }
    if (s.acceptNoCase("include") && Scanner::isBlank(s.peek())) {
        s.skipBlanks();
        const QByteArray name = s.rest().trimmed();
        // Checked before the loader is called, so an include nested too deep is not even loaded.
        if (FIncludeDepth >= MaxIncludeDepth)
            throw MError(merr::Syntax, "#include " + name);
        QList<QByteArray> lines;
        if (!loader || !loader(name, &lines))
            throw MError(merr::Syntax, "#include " + name);
        ++FIncludeDepth;
        try {
            // The result is ignored: lines of an include that are not directives have no effect.
            // Nested includes come back through here with the same loader.
            for (const QByteArray &l : lines)
                directive(l, loader);
        } catch (...) {
            // The count must go down on an error too, or the table would refuse later includes
            // after enough failures.
            --FIncludeDepth;
            throw;
        }
        --FIncludeDepth;
        return true;
    }
    return false;
}

namespace macros_p {
namespace {

// mayHaveMacros, by the dollar signs alone: a command may carry many kilobytes of literal data
// (BLOB blocks) in which the other bytes need no look.
bool hasTripleDollar(const QByteArray &line)
{
    // A true result is only a hint, since the dollars may stand in a literal or a comment;
    // expandDepth sorts that out.
    const char *data = line.constData();
    const qsizetype size = line.size();
    qsizetype from = 0;
#if defined(__SSE2__)
    // Sixteen places at a time: the bytes there are compared with a dollar, and only where one
    // is, the bytes one further and two further too: a place where all three are starts three
    // dollars.
    const __m128i dollars = _mm_set1_epi8('$');
    const auto at = [data, &dollars](qsizetype i) {
        return _mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i)), dollars));
    };
    const auto tripleAt = [&at](qsizetype i) {
        // Bit n of the result is set when a triple starts at place i + n. For "a$$$b" the three
        // masks have bits 1 to 3, 0 to 2 and 0 to 1 set, and only bit 1 is in all of them.
        const int first = at(i);
        return first && (first & at(i + 1) & at(i + 2));
    };
    // Thirty-two places looked at together first: most hold no dollar at all.
    for (; from + 34 <= size; from += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + from));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + from + 16));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(low, dollars), _mm_cmpeq_epi8(high, dollars)))
            && (tripleAt(from) || tripleAt(from + 16)))
            return true;
    }
    // Eighteen bytes are needed for sixteen places, as the third load starts two bytes further on.
    // A triple that straddles two blocks is therefore found from the block it starts in. The loop
    // above needs 34 for the same reason.
    for (; from + 18 <= size; from += 16) {
        if (tripleAt(from))
            return true;
    }
#endif
    for (; from + 3 <= size;) {
        // The last two bytes are left out of the search, so dollar[1] and dollar[2] stay inside
        // the line.
        const auto *dollar = static_cast<const char *>(std::memchr(data + from, '$', size_t(size - from - 2)));
        if (!dollar)
            return false;
        if (dollar[1] == '$' && dollar[2] == '$')
            return true;
        from = dollar - data + 1;
    }
    return false;
}

} // namespace
} // namespace macros_p

QByteArray MacroTable::expand(const QByteArray &line) const
{
    if (!macros_p::hasTripleDollar(line))
        return line;
    // One count for the whole line, passed by reference through every level of the recursion.
    int expansions = 0;
    return expandDepth(line, 0, expansions);
}

QByteArray MacroTable::expandDepth(const QByteArray &line, int depth, int &expansions) const
{
    if (depth > MaxExpansionDepth || expansions > MaxExpansions)
        throw MError(merr::Syntax, "macro nesting");
    QByteArray out;
    out.reserve(line.size());
    Scanner s(line);
    while (!s.atEnd()) {
        const char c = s.peek();
        if (c == '"') {
            const int start = s.pos();
            // An unclosed literal moves the cursor to the end, so the rest of the line is copied
            // as it stands.
            s.skipString();
            out.append(line.mid(start, s.pos() - start));
            continue;
        }
        // Comments are copied unexpanded, so an unknown macro named in one raises no error.
        if (c == ';' || (c == '/' && s.peek(1) == '/')) {
            out.append(s.rest());
            break;
        }
        if (c == '$' && s.peek(1) == '$' && s.peek(2) == '$') {
            s.setPos(s.pos() + 3);
            QByteArray name;
            while (isMacroNameChar(s.peek()))
                name.append(s.get());
            const MacroDef *def = find(name);
            if (!def)
                throw MError(merr::Syntax, "$$$" + name);
            QByteArray body = def->body;
            // For a macro without parameters a following parenthesis is ordinary text: $$$OK(1)
            // gives 1(1).
            if (def->hasParams) {
                QList<QByteArray> args;
                if (s.accept('(')) {
                    if (def->oneArg) {
                        int depthParens = 0;
                        const int start = s.pos();
                        while (!s.atEnd()) {
                            if (s.peek() == '"') {
                                s.skipString();
                                continue;
                            }
                            if (s.peek() == '(')
                                ++depthParens;
                            // The closing parenthesis at depth 0 ends the argument; a deeper one
                            // only lowers the depth. For "a,(b)c)" the argument is "a,(b)c", comma
                            // included.
                            if (s.peek() == ')' && depthParens-- == 0)
                                break;
                            s.get();
                        }
                        args.append(line.mid(start, s.pos() - start));
                    } else {
                        for (;;) {
                            // Stops at a comma or parenthesis of the outer level, so
                            // $$$ADDSC(a,f(b,c)) has the two arguments "a" and "f(b,c)".
                            args.append(s.readBalancedArgument());
                            if (s.accept(','))
                                continue;
                            break;
                        }
                    }
                    if (!s.accept(')'))
                        throw MError(merr::Syntax, "$$$" + name);
                }
                for (int i = 0; i < def->params.size(); ++i) {
                    QByteArray value;
                    if (def->variadic && i == def->params.size() - 1) {
                        value = args.mid(i).join(',');
                    } else {
                        // Missing arguments become empty text and surplus ones are dropped. A use
                        // without parentheses leaves every parameter empty.
                        value = i < args.size() ? args.at(i) : QByteArray();
                    }
                    body = substitute(body, def->params.at(i), value, name);
                }
            }
            // Counted before going deeper, so the nested calls already see this expansion.
            ++expansions;
            out.append(expandDepth(body, depth + 1, expansions));
            // Macros that each use the next twice double the text at every level.
            if (out.size() > MaxStringLength)
                throw MError(merr::MaxString, "$$$" + name);
            continue;
        }
        // One or two dollars end up here, so $$label and $ functions pass through unchanged.
        out.append(s.get());
    }
    return out;
}

} // namespace ts
