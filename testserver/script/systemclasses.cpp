// The classes every process has, whatever facilities the server adds: the object base classes,
// %SYSTEM.Status (reached as $system.Status and through the $$$ status macros) and the
// exception classes that TRY/CATCH hands out.

#include "testserver/script/objects.h"
#include "testserver/script/process.h"
#include "testserver/script/status.h"

namespace ts {

namespace {

void registerStatus(NativeRegistry &registry)
{
    ClassDef status("%SYSTEM.Status");
    status.classMethod("OK", [](MethodCall &) { return Value(1); });
    status.classMethod("Error", [](MethodCall &call) {
        std::vector<Value> params;
        for (int i = 1; i < call.args.size(); ++i)
            params.push_back(call.args.value(i).isAbsent() ? Value() : call.args.value(i));
        return Value(errorStatus(int(call.args.value(0).toInt64()), params));
    });
    status.classMethod("GetErrorText", [](MethodCall &call) {
        return Value(statusErrorText(call.args.value(0).toBytes()));
    });
    status.classMethod("GetErrorCodes", [](MethodCall &call) {
        return Value(statusErrorCodes(call.args.value(0).toBytes()));
    });
    status.classMethod("IsOK", [](MethodCall &call) {
        return Value::fromBool(!isErrorStatus(call.args.value(0)));
    });
    status.classMethod("IsError", [](MethodCall &call) {
        return Value::fromBool(isErrorStatus(call.args.value(0)));
    });
    status.classMethod("AppendStatus", [](MethodCall &call) {
        const QByteArray s = appendStatus(call.args.value(0), call.args.value(1));
        return s == "1" ? Value(1) : Value(s);
    });
    status.classMethod("DisplayError", [](MethodCall &call) {
        call.process.write(statusErrorText(call.args.value(0).toBytes()));
        return Value(1);
    });
    registry.addClass(std::move(status));
}

void registerExceptions(NativeRegistry &registry)
{
    ClassDef base("%Exception.AbstractException", "%Library.RegisteredObject");
    base.property("Name").property("Code").property("Location").property("Data")
        .property("InnerException");
    base.method("%OnNew", [](MethodCall &call) {
        static const char *names[] = {"Name", "Code", "Location", "Data", "InnerException"};
        for (int i = 0; i < 5; ++i) {
            if (call.args.has(i))
                call.self->setProperty(names[i], call.args.value(i));
        }
        return Value(1);
    });
    base.method("DisplayString", [](MethodCall &call) {
        const ScriptObject &self = *call.self;
        QByteArray text = self.property("Name").toBytes();
        const QByteArray code = self.property("Code").toBytes();
        const QByteArray location = self.property("Location").toBytes();
        const QByteArray data = self.property("Data").toBytes();
        if (!code.isEmpty() && code != "0")
            text += ' ' + code;
        if (!location.isEmpty())
            text += ' ' + location;
        if (!data.isEmpty())
            text += " *" + data;
        return Value(text);
    });
    base.method("AsStatus", [](MethodCall &call) {
        const ScriptObject &self = *call.self;
        QByteArray text = self.property("Name").toBytes() + self.property("Location").toBytes();
        const QByteArray data = self.property("Data").toBytes();
        if (!data.isEmpty())
            text += " *" + data;
        return Value(errorStatus(5002, {Value(text)}));
    });
    base.method("Log", [](MethodCall &) { return Value(1); });
    registry.addClass(std::move(base));

    registry.addClass(ClassDef("%Exception.SystemException", "%Exception.AbstractException"));
    registry.addClass(ClassDef("%Exception.General", "%Exception.AbstractException"));

    ClassDef statusException("%Exception.StatusException", "%Exception.AbstractException");
    statusException.classMethod("CreateFromStatus", [](MethodCall &call) {
        CallArgs none;
        Value ex = call.process.newObject("%Exception.StatusException", none);
        const QByteArray sc = call.args.value(0).toBytes();
        call.process.setProperty(ex, "Name", Value(statusErrorCodes(sc)));
        call.process.setProperty(ex, "Code", Value(statusErrorCodes(sc).split(',').value(0)));
        call.process.setProperty(ex, "Data", Value(statusErrorText(sc)));
        return ex;
    });
    statusException.method("AsStatus", [](MethodCall &call) {
        return Value(errorStatus(call.self->property("Data").toBytes()));
    });
    registry.addClass(std::move(statusException));
}

} // namespace

void registerSystemClasses(NativeRegistry &registry)
{
    registry.addClass(ClassDef("%Library.RegisteredObject"));
    registry.addClass(ClassDef("%Library.SystemBase"));
    registerStatus(registry);
    registerExceptions(registry);
    registerListClasses(registry);

    ClassDef version("%SYSTEM.Version");
    version.classMethod("GetVersion", [](MethodCall &call) { return Value(call.process.versionText()); });
    registry.addClass(std::move(version));
}

} // namespace ts
