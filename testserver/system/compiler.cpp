// %apiOBJ's class compiler: Compile(class, flags, .result) and CompileList(classes, flags,
// .result). It checks what the stand-in server can check of a stored class: that the class
// exists, and that every method's code (and every property's initial expression) parses as
// ObjectScript, with the class's include routines' macros. Messages are written to the job's
// terminal, so a client that runs the compile in terminal mode sees them as they come; the
// result is the number of errors (0 when every class compiled). A class that compiles cleanly gets
// its compiled form (dictstore::markCompiled), which %CompiledClass then reports.

#include "testserver/script/classsource.h"
#include "testserver/script/parser.h"
#include "testserver/script/process.h"
#include "testserver/script/routines.h"
#include "testserver/script/userclasses.h"
#include "testserver/system/dictionary.h"
#include "testserver/system/facilities.h"
#include "testserver/system/systemcontext.h"

namespace ts {

namespace {

void collectErrors(const Block &block, QList<const Command *> *errors);

void collectErrors(const std::vector<Command> &commands, QList<const Command *> *errors)
{
    for (const Command &c : commands) {
        if (c.kind == Cmd::SyntaxError)
            errors->append(&c);
        collectErrors(c.body, errors);
        for (const ElseIfPart &part : c.elseIfs)
            collectErrors(part.body, errors);
        collectErrors(c.elseBody, errors);
        collectErrors(c.catchBody, errors);
    }
}

void collectErrors(const Block &block, QList<const Command *> *errors)
{
    for (const CodeLine &line : block)
        collectErrors(line.commands, errors);
}

QByteArray errorText(const Command &c)
{
    return c.errorDetail.isEmpty() ? c.errorName : c.errorName + " *" + c.errorDetail;
}

class ClassCompiler {
public:
    ClassCompiler(Process &process, const ClassSourceProvider &dictionary) : FProcess(process), FDictionary(dictionary) {}

    // Compiles one class; returns its number of errors.
    int compile(const QByteArray &className)
    {
        FProcess.write("Compiling class " + className + "\r\n");
        const std::optional<ClassSource> source = FDictionary.classSourceIn(FProcess.store().nameSpace(), className);
        if (!source) {
            FProcess.write("ERROR: Class '" + className + "' does not exist\r\n");
            return 1;
        }
        GlobalStore *store = &FProcess.store();
        const MacroTable::IncludeLoader includes = [store](const QByteArray &include, QList<QByteArray> *out) {
            return readRoutineLines(*store, "rINC", include, out);
        };
        QList<QByteArray> preamble;
        for (const QByteArray &include : source->includeCode) {
            if (!include.trimmed().isEmpty())
                preamble.append("#include " + include.trimmed());
        }
        int errors = 0;
        auto check = [&](const QByteArray &member, const QByteArray &formals, const QList<QByteArray> &code) {
            // A method's formal spec carries types ("x:%String=1"); the label takes only the names,
            // their by-reference marks and defaults.
            QByteArray formalList;
            try {
                formalList = formalListFromSpec(formals);
            } catch (const MError &) {
                FProcess.write("ERROR: " + className + '.' + member + ": invalid formal spec '" + formals + "'\r\n");
                ++errors;
                return;
            }
            QList<QByteArray> lines = preamble;
            // The label only carries the formal list; a member name such as "%OnNew" is no label.
            lines.append("zMember(" + formalList + ')');
            lines += code;
            const ParsedRoutine parsed = Parser::parseRoutine(className + ".1", lines, includes);
            for (const RoutineLine &line : parsed.lines) {
                QList<const Command *> found;
                collectErrors(line.commands, &found);
                collectErrors(line.procBody, &found);
                for (const Command *c : std::as_const(found)) {
                    // Line numbers count from the member's first code line.
                    const int offset = line.lineNumber - int(preamble.size()) - 1;
                    FProcess.write("ERROR: " + className + '.' + member + "(+" + QByteArray::number(offset)
                                   + "): " + errorText(*c) + "\r\n");
                    ++errors;
                }
            }
        };
        for (const ClassSourceMethod &method : source->methods)
            check(method.name, method.formalSpec, method.code);
        for (const ClassSourceProperty &property : source->properties) {
            if (!property.initialExpression.trimmed().isEmpty())
                check("Init" + property.name, {}, {" q " + property.initialExpression.trimmed()});
        }
        // Only a clean compile replaces the compiled form %CompiledClass answers for.
        if (errors == 0)
            dictstore::markCompiled(*store, source->name);
        return errors;
    }

    // Compiles each class of the comma-separated list; returns the total of errors.
    int compileList(const QByteArray &classList)
    {
        int errors = 0;
        int classes = 0;
        for (const QByteArray &item : classList.split(',')) {
            const QByteArray name = item.trimmed();
            if (name.isEmpty())
                continue;
            ++classes;
            errors += compile(name);
        }
        if (classes == 0) {
            FProcess.write("ERROR: No classes to compile\r\n");
            return 1;
        }
        if (errors == 0)
            FProcess.write("Compilation finished successfully.\r\n");
        else
            FProcess.write("Detected " + QByteArray::number(errors) + " errors during compilation.\r\n");
        return errors;
    }

private:
    Process &FProcess;
    const ClassSourceProvider &FDictionary;
};

} // namespace

namespace {

int compileWith(Process &process, const ClassSourceProvider &dictionary, const QByteArray &classList)
{
    ClassCompiler compiler(process, dictionary);
    const int errors = compiler.compileList(classList);
    process.flushOutput();
    return errors;
}

} // namespace

int compileClassList(Process &process, SystemContext &system, const QByteArray &classList)
{
    return compileWith(process, *dictionaryClassSource(system.sharedStore()), classList);
}

void registerCompiler(NativeRegistry &registry, SystemContext &system)
{
    std::shared_ptr<ClassSourceProvider> dictionary = dictionaryClassSource(system.sharedStore());
    NativeRoutine api("%apiOBJ");
    // Both entry points take (classes, flags, .result); the flags are accepted and not
    // interpreted. The result is also the label's value for $$ calls.
    auto entry = [dictionary](RoutineCall &call) {
        const int errors = compileWith(call.process, *dictionary, call.args.value(0).toBytes());
        call.args.setRef(2, Value(qint64(errors)));
        return Value(qint64(errors));
    };
    api.label("CompileList", entry);
    api.label("Compile", entry);
    registry.addRoutine(std::move(api));
}

} // namespace ts
