// In-memory stream objects. The programs read a server stream by its oref: Size, then Read(.len)
// until they have Size bytes; server code fills streams with Write.

#include "testserver/script/process.h"
#include "testserver/system/facilities.h"

#include <algorithm>

namespace ts {

namespace {

class StreamObject : public ScriptObject {
public:
    QByteArray data;
    qsizetype position = 0;
    // A Write after a Rewind or a Read starts the content afresh; after %New, Clear or MoveToEnd
    // it appends. A Read while writing starts from the beginning.
    bool writing = true;
    bool atEnd = false;
    QByteArray lineTerminator = QByteArrayLiteral("\r\n");
};

StreamObject &stream(MethodCall &call)
{
    auto *s = dynamic_cast<StreamObject *>(call.self);
    if (!s)
        throw MError("<INVALID OREF>", call.cls.name());
    return *s;
}

StreamObject &stream(ScriptObject &object)
{
    auto *s = dynamic_cast<StreamObject *>(&object);
    if (!s)
        throw MError("<INVALID OREF>", object.className());
    return *s;
}

void startReading(StreamObject &s)
{
    if (s.writing) {
        s.writing = false;
        s.position = 0;
        s.atEnd = s.data.isEmpty();
    }
}

void append(StreamObject &s, const QByteArray &bytes)
{
    if (!s.writing) {
        s.data.clear();
        s.writing = true;
    }
    s.data += bytes;
    s.position = s.data.size();
    s.atEnd = true;
}

} // namespace

void registerStreamClasses(NativeRegistry &registry)
{
    ClassDef base("%Library.AbstractStream", "%Library.RegisteredObject");
    base.factory([] { return std::make_shared<StreamObject>(); });
    base.property(PropertyDef{"Size", false,
                              [](Process &, ScriptObject &o) { return Value(qint64(stream(o).data.size())); },
                              [](Process &, ScriptObject &, const Value &) {
                                  throw MError("<PROPERTY DOES NOT EXIST>", "Size");
                              },
                              {}});
    base.property(PropertyDef{"AtEnd", false,
                              [](Process &, ScriptObject &o) {
                                  StreamObject &s = stream(o);
                                  return Value::fromBool(s.writing ? s.data.isEmpty() : s.atEnd);
                              },
                              [](Process &, ScriptObject &, const Value &) {
                                  throw MError("<PROPERTY DOES NOT EXIST>", "AtEnd");
                              },
                              {}});
    base.property(PropertyDef{"LineTerminator", false,
                              [](Process &, ScriptObject &o) { return Value(stream(o).lineTerminator); },
                              [](Process &, ScriptObject &o, const Value &v) { stream(o).lineTerminator = v.toBytes(); },
                              {}});
    base.method("Read", [](MethodCall &call) {
        StreamObject &s = stream(call);
        startReading(s);
        qint64 want = kMaxStreamRead;
        if (call.args.has(0)) {
            want = call.args.value(0).toInt64();
            // A length of 0 reads nothing (a caller's remainder after whole blocks); a negative
            // or too large one reads the most a read hands out.
            if (want == 0) {
                call.args.setRef(0, Value(qint64(0)));
                return Value(QByteArray());
            }
            if (want < 0 || want > kMaxStreamRead)
                want = kMaxStreamRead;
        }
        if (s.position >= s.data.size()) {
            s.atEnd = true;
            call.args.setRef(0, Value(-1));
            return Value();
        }
        const QByteArray piece = s.data.mid(s.position, qsizetype(want));
        s.position += piece.size();
        s.atEnd = s.position >= s.data.size();
        call.args.setRef(0, Value(qint64(piece.size())));
        return Value(piece);
    });
    base.method("ReadLine", [](MethodCall &call) {
        StreamObject &s = stream(call);
        startReading(s);
        if (s.position >= s.data.size()) {
            s.atEnd = true;
            call.args.setRef(0, Value(-1));
            return Value();
        }
        qsizetype end = s.lineTerminator.isEmpty() ? -1 : s.data.indexOf(s.lineTerminator, s.position);
        qsizetype next = end < 0 ? s.data.size() : end + s.lineTerminator.size();
        if (end < 0)
            end = s.data.size();
        if (end - s.position > kMaxStreamRead) {
            end = s.position + kMaxStreamRead;
            next = end;
        }
        const QByteArray line = s.data.mid(s.position, end - s.position);
        s.position = next;
        s.atEnd = s.position >= s.data.size();
        call.args.setRef(0, Value(qint64(line.size())));
        return Value(line);
    });
    base.method("Write", [](MethodCall &call) {
        append(stream(call), call.args.value(0).toBytes());
        return Value(1);
    });
    base.method("WriteLine", [](MethodCall &call) {
        StreamObject &s = stream(call);
        append(s, call.args.value(0).toBytes() + s.lineTerminator);
        return Value(1);
    });
    base.method("Rewind", [](MethodCall &call) {
        StreamObject &s = stream(call);
        s.writing = false;
        s.position = 0;
        s.atEnd = s.data.isEmpty();
        return Value(1);
    });
    // MoveTo(position): the next read starts at that character (1 is the first); a position
    // past the end leaves the stream at its end.
    base.method("MoveTo", [](MethodCall &call) {
        StreamObject &s = stream(call);
        startReading(s);
        const qint64 position = call.args.value(0).toInt64();
        if (position < 1)
            throw MError("<PARAMETER>", "MoveTo");
        s.position = qsizetype(std::min<qint64>(position - 1, s.data.size()));
        s.atEnd = s.position >= s.data.size();
        return Value::fromBool(!s.atEnd);
    });
    base.method("MoveToEnd", [](MethodCall &call) {
        StreamObject &s = stream(call);
        s.writing = true;
        s.position = s.data.size();
        s.atEnd = true;
        return Value(1);
    });
    base.method("Clear", [](MethodCall &call) {
        StreamObject &s = stream(call);
        s.data.clear();
        s.position = 0;
        s.writing = true;
        s.atEnd = true;
        return Value(1);
    });
    base.method("CopyFrom", [](MethodCall &call) {
        StreamObject &s = stream(call);
        auto *from = dynamic_cast<StreamObject *>(
            std::dynamic_pointer_cast<ScriptObject>(call.args.value(0).object()).get());
        if (!from)
            throw MError("<INVALID OREF>", "CopyFrom");
        append(s, from->data);
        return Value(1);
    });
    base.method("%Save", [](MethodCall &) { return Value(1); });
    registry.addClass(std::move(base));

    for (const char *name : {"%Library.GlobalCharacterStream", "%Library.GlobalBinaryStream",
                             "%Stream.GlobalCharacter", "%Stream.GlobalBinary", "%Stream.TmpCharacter",
                             "%Stream.TmpBinary"})
        registry.addClass(ClassDef(name, "%Library.AbstractStream"));
}

} // namespace ts
