// Whole routines: the preprocessor (#define, #include, #if), labels with formal lists, public
// lists and procedure blocks, dot levels, and lines that keep their errors until they run.

#include "testserver/script/merror.h"
#include "testserver/script/mnumber.h"
#include "testserver/script/parser.h"

namespace ts {

ParsedRoutine Parser::parseRoutine(const QByteArray &name, const QList<QByteArray> &sourceLines,
                                   const MacroTable::IncludeLoader &includes)
{
    ParsedRoutine routine;
    routine.name = name;
    routine.physicalLines = int(sourceLines.size());

    // Preprocessing: directives and conditional sections become empty lines, so that line
    // numbers (label+offset) keep matching the stored source.
    MacroTable macros;
    QList<QByteArray> lines;
    QList<QByteArray> lineErrors;
    struct Cond { bool active; bool taken; bool parentActive; };
    std::vector<Cond> conds;
    auto active = [&] { return conds.empty() || conds.back().active; };
    for (QByteArray raw : sourceLines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        Scanner s(raw);
        s.skipBlanks();
        QByteArray error;
        if (s.peek() == '#' && s.peek(1) != ';') {
            s.get();
            const QByteArray word = s.upperWordAhead();
            s.setPos(s.pos() + word.size());
            s.skipBlanks();
            auto truth = [&](const QByteArray &text) {
                try {
                    return !MNumber::parse(macros.expand(text).trimmed()).isZero();
                } catch (const MError &) {
                    return false;
                }
            };
            if (word == "IF" || word == "IFDEF" || word == "IFNDEF") {
                const bool parent = active();
                bool value = false;
                if (word == "IF")
                    value = truth(s.rest());
                else
                    value = macros.isDefined(s.rest().trimmed()) == (word == "IFDEF");
                conds.push_back({parent && value, value, parent});
            } else if (word == "ELSEIF" && !conds.empty()) {
                Cond &c = conds.back();
                const bool value = !c.taken && truth(s.rest());
                c.active = c.parentActive && value;
                c.taken = c.taken || value;
            } else if (word == "ELSE" && !conds.empty()) {
                Cond &c = conds.back();
                c.active = c.parentActive && !c.taken;
                c.taken = true;
            } else if (word == "ENDIF" && !conds.empty()) {
                conds.pop_back();
            } else if (active()) {
                try {
                    macros.directive(raw, includes);
                } catch (const MError &e) {
                    error = e.name + ' ' + e.detail;
                }
            }
            lines.append(QByteArray());
            lineErrors.append(error);
            continue;
        }
        if (!active()) {
            lines.append(QByteArray());
            lineErrors.append(QByteArray());
            continue;
        }
        try {
            lines.append(macros.expand(raw));
            lineErrors.append(QByteArray());
        } catch (const MError &e) {
            // Keep the label, so that a call reaches the line and gets its error.
            Scanner labelScan(raw);
            lines.append(Scanner::isDigit(labelScan.peek()) ? labelScan.readDigits() : labelScan.readName());
            lineErrors.append(e.detail.isEmpty() ? e.name : e.name + '\n' + e.detail);
        }
    }

    Parser p(lines);
    for (int i = 0; i < lines.size(); ++i) {
        p.FLine = i;
        p.FS = Scanner(lines.at(i));
        RoutineLine rl;
        rl.lineNumber = i + 1;
        auto failWith = [&](const QByteArray &errorName, const QByteArray &detail) {
            Command c;
            c.kind = Cmd::SyntaxError;
            c.errorName = errorName;
            c.errorDetail = detail;
            rl.commands.clear();
            rl.commands.push_back(std::move(c));
        };
        if (!lineErrors.at(i).isEmpty()) {
            rl.label = lines.at(i);
            const QList<QByteArray> parts = lineErrors.at(i).split('\n');
            failWith(parts.value(0), parts.value(1));
        } else {
            try {
                Scanner &s = p.FS;
                if (Scanner::isNameStart(s.peek()) || Scanner::isDigit(s.peek())) {
                    rl.label = Scanner::isDigit(s.peek()) ? s.readDigits() : s.readName();
                    if (s.accept('(')) {
                        rl.hasFormals = true;
                        s.skipBlanks();
                        if (!s.accept(')')) {
                            for (;;) {
                                s.skipBlanks();
                                Formal f;
                                f.byRef = s.accept('&') || s.accept('*');
                                f.name = s.readName();
                                if (f.name.isEmpty())
                                    p.syntax("formal list");
                                // A type after "As" (procedure syntax) is accepted and ignored.
                                s.skipBlanks();
                                if (s.acceptNoCase("as ")) {
                                    s.skipBlanks();
                                    s.readDottedName();
                                    s.skipBlanks();
                                }
                                if (s.accept('=')) {
                                    f.defaultValue = p.expression();
                                    s.skipBlanks();
                                }
                                rl.formals.push_back(std::move(f));
                                if (s.accept(','))
                                    continue;
                                if (s.accept(')'))
                                    break;
                                p.syntax("formal list");
                            }
                        }
                    }
                    const int blanks = s.skipBlanks();
                    bool decorated = false;
                    if (s.accept('[')) {
                        decorated = true;
                        for (;;) {
                            s.skipBlanks();
                            const QByteArray n = s.readName();
                            if (!n.isEmpty())
                                rl.publicList.append(n);
                            s.skipBlanks();
                            if (s.accept(','))
                                continue;
                            if (s.accept(']'))
                                break;
                            p.syntax("public list");
                        }
                        s.skipBlanks();
                    }
                    const QByteArray word = s.upperWordAhead();
                    if (word == "PUBLIC" || word == "PRIVATE" || word == "METHODIMPL") {
                        s.setPos(s.pos() + word.size());
                        s.skipBlanks();
                        decorated = true;
                    }
                    if (s.peek() == '{') {
                        rl.procedure = true;
                        rl.procBody = p.braceBlock();
                    } else if (!decorated && blanks == 0 && !s.atEnd() && !p.commentAhead()) {
                        p.syntax(rl.label);
                    }
                }
                if (!rl.procedure) {
                    s.skipBlanks();
                    while (s.peek() == '.') {
                        ++rl.dotLevel;
                        s.get();
                        s.skipBlanks();
                    }
                    bool closed = false;
                    rl.commands = p.commands(false, &closed);
                }
            } catch (const MError &e) {
                failWith(e.name, e.detail);
                p.FLine = i;
            }
        }
        if (!rl.label.isEmpty() && !routine.labels.contains(rl.label))
            routine.labels.insert(rl.label, int(routine.lines.size()));
        routine.lines.push_back(std::move(rl));
        i = p.FLine;
    }
    return routine;
}

} // namespace ts
