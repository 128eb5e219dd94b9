// %Library.Routine: %New(name), Name, Compile, and the class methods LockRoutine(name, flag),
// CheckProtect(name) and Exists(name).
//
// Compile differs by server generation, as the programs expect:
//   version 4 and later  Compile(flags) writes the compiler's report to the terminal, one line
//                        per message so that a client in terminal mode sees it as it comes, and
//                        returns a %Status (the errors as ERROR #5001 entries);
//   version 3            Compile(.output, .errmsgs) writes nothing to the terminal; it fills
//                        output(0) and errmsgs(0) with the counts and output(n), errmsgs(n) with
//                        the lines, and returns the %Status too.

#include "testserver/system/routineclass.h"

#include "testserver/script/horolog.h"
#include "testserver/script/parser.h"
#include "testserver/script/process.h"
#include "testserver/script/routines.h"
#include "testserver/script/status.h"
#include "testserver/system/facilities.h"
#include "testserver/system/routinemanager.h"
#include "testserver/system/systemcontext.h"

#include <QDateTime>

namespace ts {

namespace {

const QByteArray kRoutineLock = QByteArrayLiteral("^ROUTINE");
// The longest routine name the server accepts (without the extension).
constexpr qsizetype kMaxRoutineName = 255;

bool isRoutineName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > kMaxRoutineName || name.endsWith('.'))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name.at(i);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (i == 0 ? !(letter || c == '%') : !(letter || digit || c == '.'))
            return false;
    }
    return true;
}

QByteArray horologNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    return QByteArray::number(horolog::fromDate(d.year(), d.month(), d.day())) + ','
           + QByteArray::number(now.time().msecsSinceStartOfDay() / 1000);
}

class RoutineObject : public ScriptObject {
public:
    QByteArray name;    // "NAME.EXT" with the extension in upper case
};

RoutineObject &routineOf(MethodCall &call)
{
    auto *r = dynamic_cast<RoutineObject *>(call.self);
    if (!r)
        throw MError("<INVALID OREF>", call.cls.name());
    return *r;
}

RoutineObject &routineOf(ScriptObject &object)
{
    auto *r = dynamic_cast<RoutineObject *>(&object);
    if (!r)
        throw MError("<INVALID OREF>", object.className());
    return *r;
}

void fillArray(LocalVar *array, const QList<QByteArray> &lines)
{
    if (!array)
        return;
    array->kill({});
    array->set({QByteArrayLiteral("0")}, Value(qint64(lines.size())));
    for (qsizetype i = 0; i < lines.size(); ++i)
        array->set({QByteArray::number(i + 1)}, Value(lines.at(i)));
}

} // namespace

QByteArray routineSourceGlobal(const QByteArray &extension)
{
    if (extension == "MAC")
        return QByteArrayLiteral("rMAC");
    if (extension == "INC")
        return QByteArrayLiteral("rINC");
    return QByteArrayLiteral("ROUTINE");
}

bool splitRoutineName(const QByteArray &routineName, QByteArray *name, QByteArray *extension)
{
    const qsizetype dot = routineName.lastIndexOf('.');
    if (dot <= 0)
        return false;
    const QByteArray ext = routineName.mid(dot + 1).toUpper();
    if (ext != "MAC" && ext != "INT" && ext != "INC" && ext != "BAS")
        return false;
    const QByteArray base = routineName.left(dot);
    if (!isRoutineName(base))
        return false;
    *name = base;
    *extension = ext;
    return true;
}

int lockSourceObject(Process &process, const QByteArray &lockGlobal, const QByteArray &name, bool take)
{
    const quint64 job = quint64(process.job());
    const Subscripts subs{name};
    // The lock of the node in the database the object lives in, the one LOCK of that node takes.
    const QByteArray lockName = process.store().lockName(lockGlobal, subs);
    LockTable &locks = process.store().locks();
    if (!take) {
        while (locks.count(job, lockName, subs) > 0)
            locks.unlock(job, lockName, subs);
        return 1;
    }
    if (locks.count(job, lockName, subs) > 0)
        return 1;
    return locks.lock(job, lockName, subs, 0) ? 1 : 0;
}

RoutineCompileResult compileRoutine(GlobalStore &store, const QByteArray &routineName)
{
    RoutineCompileResult result;
    QByteArray name;
    QByteArray ext;
    auto fail = [&](const QByteArray &message) {
        result.errors.append(message);
        result.output.append("ERROR: " + message);
        result.status = errorStatus(message);
        return result;
    };
    if (!splitRoutineName(routineName, &name, &ext))
        return fail("Invalid routine name: " + routineName.left(kMaxRoutineName + 4));
    const QByteArray fullName = name + '.' + ext;
    result.output.append("Compiling routine " + fullName);

    const QByteArray global = routineSourceGlobal(ext);
    QList<QByteArray> lines;
    if (!readRoutineLines(store, global, name, &lines))
        return fail("Routine " + fullName + " does not exist");
    if (ext == "BAS")
        return fail("Routine " + fullName + ": Basic routines cannot be compiled by this server");
    if (ext == "INC") {
        // An include file is compiled with the routines that include it.
        result.output.append("Include file " + fullName + " has no object code");
        result.status = "1";
        return result;
    }

    auto includes = [&store](const QByteArray &include, QList<QByteArray> *out) {
        return readRoutineLines(store, "rINC", include, out);
    };
    const ParsedRoutine parsed = Parser::parseRoutine(name, lines, includes);
    QByteArray status = "1";
    for (const RoutineLine &line : parsed.lines) {
        for (const Command &c : line.commands) {
            if (c.kind != Cmd::SyntaxError)
                continue;
            QByteArray message = fullName + '(' + QByteArray::number(line.lineNumber) + ") : " + c.errorName;
            if (!c.errorDetail.isEmpty())
                message += ' ' + c.errorDetail;
            const QByteArray source = lines.value(line.lineNumber - 1).trimmed();
            if (!source.isEmpty())
                message += " : " + source.left(120);
            result.errors.append(message);
            result.output.append("ERROR: " + message);
            status = appendStatus(Value(status), Value(errorStatus(message)));
            break;
        }
    }
    result.status = status;
    if (result.errors.isEmpty()) {
        store.set("rOBJ", {name}, StoredValue{horologNow(), false});
        result.output.append("Compilation finished successfully");
    } else {
        // Object code of an older, error-free version would no longer match the source.
        store.kill("rOBJ", {name});
        result.output.append("Detected " + QByteArray::number(result.errors.size())
                             + (result.errors.size() == 1 ? " error" : " errors") + " during compilation");
    }
    return result;
}

void registerRoutineClass(NativeRegistry &registry, SystemContext &system)
{
    ClassDef cls("%Library.Routine", "%Library.RegisteredObject");
    cls.factory([] { return std::make_shared<RoutineObject>(); });
    cls.method("%OnNew", [](MethodCall &call) {
        const QByteArray given = call.args.value(0).toBytes();
        QByteArray name;
        QByteArray ext;
        // No object for a name that is not a routine name with a known extension.
        if (!splitRoutineName(given, &name, &ext))
            return Value(errorStatus("Invalid routine name: " + given.left(kMaxRoutineName + 4)));
        routineOf(call).name = name + '.' + ext;
        return Value(1);
    });
    PropertyDef name;
    name.name = "Name";
    name.get = [](Process &, ScriptObject &o) { return Value(routineOf(o).name); };
    name.set = [](Process &, ScriptObject &, const Value &) { throw MError("<PROPERTY DOES NOT EXIST>", "Name"); };
    cls.property(std::move(name));
    cls.method("Compile", [&system](MethodCall &call) {
        const RoutineCompileResult r = compileRoutine(call.process.store(), routineOf(call).name);
        if (majorVersion(system.profile()) < 4) {
            if (call.args.isByRef(0))
                fillArray(call.args.refVariable(0), r.output);
            if (call.args.isByRef(1))
                fillArray(call.args.refVariable(1), r.errors);
            return Value(r.status);
        }
        // Line by line, so that the client receives the report while the compile runs.
        call.process.write(QByteArrayLiteral("\r\n"));
        for (const QByteArray &line : r.output) {
            call.process.write(line + "\r\n");
            call.process.flushOutput();
        }
        return Value(r.status);
    });
    cls.classMethod("LockRoutine", [](MethodCall &call) {
        return Value(lockSourceObject(call.process, kRoutineLock, call.args.value(0).toBytes(),
                                      call.args.value(1).toBool()));
    });
    // 1 when the routine is mapped into the job's namespace from another one (routinemanager.h).
    cls.classMethod("CheckProtect", [](MethodCall &call) {
        QByteArray name;
        QByteArray ext;
        if (!splitRoutineName(call.args.value(0).toBytes(), &name, &ext))
            return Value(0);
        return Value(isMappedSource(call.process, "RTN", name) ? 1 : 0);
    });
    cls.classMethod("Exists", [](MethodCall &call) {
        QByteArray name;
        QByteArray ext;
        if (!splitRoutineName(call.args.value(0).toBytes(), &name, &ext))
            return Value(0);
        const QByteArray global = routineSourceGlobal(ext);
        return Value::fromBool(call.process.store().data(global, {name, "0", "0"}) % 2 == 1);
    });
    registry.addClass(std::move(cls));
}

} // namespace ts
