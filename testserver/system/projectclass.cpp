// %Library.KRVProject on the test server (projectclass.h), and %Library.ArrayOfObjects, the
// keyed array its Images, Icons and StringTables properties are made of.
//
//   %New(name)                    a project object named name (nothing is read yet)
//   Load()                        reads ^KRVProject(Name) and the pictures' BLOBs
//   Save()                        writes the object back under Name, pictures into their BLOBs;
//                                 a project stored under OldName stays as it is
//   Get/Set...List                $LISTs: classes and CSP pages of (name, folder), AUTO of
//                                 (class, variable), routines, includes and globals of names
//   SetPicturesList/SetIconsList  one new stream per name in the array property and in the
//                                 caller's local array stream(name), for the client to fill
//   CheckExistsProject(name), Delete(name)   class methods, and the CSP ones of cspfacilities.cpp
//   TS(name)                      class method: a source's time stamp (routinemanager.h)
//   GetGlobalNodeAsBitString(v)   class method: v read as a bit string, $LIST(n, "", bits): the
//                                 bytes of v in order, each from its lowest bit, n = 8 x bytes,
//                                 bits one "0" or "1" per bit

#include "testserver/system/projectclass.h"

#include "testserver/script/mlist.h"
#include "testserver/script/process.h"
#include "testserver/system/blobstore.h"
#include "testserver/system/facilities.h"
#include "testserver/system/fileclass.h"
#include "testserver/system/routinemanager.h"

#include <zlib.h>

#include <map>

namespace ts {

namespace {

const QByteArray kProjectGlobal = QByteArrayLiteral("KRVProject");
const QByteArray kArrayClass = QByteArrayLiteral("%Library.ArrayOfObjects");
const QByteArray kBinaryStreamClass = QByteArrayLiteral("%Library.GlobalBinaryStream");

class ArrayObject : public ScriptObject {
public:
    std::map<QByteArray, Value, Collate> items;
};

ArrayObject &arrayOf(ScriptObject *object, const QByteArray &what)
{
    auto *a = object ? dynamic_cast<ArrayObject *>(object) : nullptr;
    if (!a)
        throw MError("<INVALID OREF>", what);
    return *a;
}

ArrayObject &arrayOf(const Value &value)
{
    return arrayOf(scriptObject(value).get(), value.toBytes());
}

class ProjectObject : public ScriptObject {
public:
    using Pairs = ProjectData::Pairs;
    Pairs classes;
    Pairs cspPages;
    Pairs autoForms;
    QList<QByteArray> routines;
    QList<QByteArray> includes;
    QList<QByteArray> globals;
};

ProjectObject &projectOf(MethodCall &call)
{
    auto *p = call.self ? dynamic_cast<ProjectObject *>(call.self) : nullptr;
    if (!p)
        throw MError("<INVALID OREF>", call.cls.name());
    return *p;
}

void registerArrayClass(NativeRegistry &registry)
{
    ClassDef array(kArrayClass, "%Library.RegisteredObject");
    array.factory([] { return std::make_shared<ArrayObject>(); });
    array.method("Count", [](MethodCall &call) { return Value(qint64(arrayOf(call.self, "Count").items.size())); });
    array.method("GetAt", [](MethodCall &call) -> Value {
        auto &items = arrayOf(call.self, "GetAt").items;
        const auto it = items.find(call.args.value(0).toBytes());
        return it == items.end() ? Value() : it->second;
    });
    array.method("IsDefined", [](MethodCall &call) {
        return Value::fromBool(arrayOf(call.self, "IsDefined").items.count(call.args.value(0).toBytes()) != 0);
    });
    array.method("SetAt", [](MethodCall &call) -> Value {
        const QByteArray key = call.args.value(1).toBytes();
        if (key.isEmpty())
            throw MError("<SUBSCRIPT>", "SetAt");
        arrayOf(call.self, "SetAt").items[key] = call.args.value(0);
        return Value(1);
    });
    array.method("RemoveAt", [](MethodCall &call) -> Value {
        auto &items = arrayOf(call.self, "RemoveAt").items;
        const auto it = items.find(call.args.value(0).toBytes());
        if (it == items.end())
            return Value();
        Value old = it->second;
        items.erase(it);
        return old;
    });
    array.method("Clear", [](MethodCall &call) {
        arrayOf(call.self, "Clear").items.clear();
        return Value(1);
    });
    array.method("Next", [](MethodCall &call) -> Value {
        auto &items = arrayOf(call.self, "Next").items;
        const QByteArray key = call.args.value(0).toBytes();
        const auto it = key.isEmpty() ? items.begin() : items.upper_bound(key);
        return it == items.end() ? Value() : Value(it->first);
    });
    registry.addClass(std::move(array));
}

// --- store access --------------------------------------------------------------------------

Subscripts at(const QByteArray &project, std::initializer_list<QByteArray> more = {})
{
    Subscripts subs{project};
    for (const QByteArray &s : more)
        subs << s;
    return subs;
}

QByteArray textAt(const GlobalStore &store, const Subscripts &subs)
{
    const auto v = store.get(kProjectGlobal, subs);
    return v ? v->text : QByteArray();
}

QList<QByteArray> keysUnder(const GlobalStore &store, const Subscripts &subs)
{
    QList<QByteArray> keys;
    Subscripts cursor = subs;
    cursor << QByteArray();
    for (;;) {
        const QByteArray next = store.order(kProjectGlobal, cursor);
        if (next.isEmpty())
            return keys;
        keys << next;
        cursor.last() = next;
    }
}

void setText(GlobalStore &store, const Subscripts &subs, const QByteArray &text)
{
    if (!store.set(kProjectGlobal, subs, StoredValue{text, false}))
        throw MError("<SUBSCRIPT>", "^KRVProject");
}

QByteArray stringList(std::initializer_list<QByteArray> texts)
{
    std::vector<Value> values;
    for (const QByteArray &t : texts)
        values.emplace_back(t);
    return listBuild(values);
}

// --- streams through the interpreter -----------------------------------------------------

Value newStream(Process &p, const QByteArray &bytes)
{
    CallArgs none;
    Value stream = p.newObject(kBinaryStreamClass, none);
    if (!bytes.isEmpty()) {
        CallArgs args = CallArgs::fromValues({Value(bytes)});
        p.callMethod(stream, {}, "Write", args, false);
    }
    return stream;
}

QByteArray streamBytes(Process &p, const Value &stream)
{
    if (!scriptObject(stream))
        return {};
    CallArgs none;
    p.callMethod(stream, {}, "Rewind", none, false);
    QByteArray bytes;
    while (!p.getProperty(stream, "AtEnd").toBool()) {
        CallArgs args = CallArgs::fromValues({Value(qint64(kMaxStreamRead))});
        const QByteArray piece = p.callMethod(stream, {}, "Read", args, true).toBytes();
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    return bytes;
}

void writeNamedBlob(GlobalStore &store, const QByteArray &kind, const QByteArray &bytes)
{
    qint64 id = namedBlobId(store, kind);
    if (id == 0)
        id = blob::create(store, kind);
    replaceBlobContent(store, id, bytes);
}

void deleteProject(GlobalStore &store, const QByteArray &name)
{
    for (const char *group : {"Images", "Icons"}) {
        for (const QByteArray &picture : keysUnder(store, at(name, {group}))) {
            if (const qint64 id = namedBlobId(store, name + '.' + picture))
                blob::remove(store, id);
        }
    }
    store.kill(kProjectGlobal, at(name));
}

// --- load and save ---------------------------------------------------------------------------

ProjectObject::Pairs pairsOf(const QByteArray &list)
{
    ProjectObject::Pairs pairs;
    for (const Value &element : listElements(list)) {
        const std::vector<Value> pair = listElements(element.toBytes());
        pairs.append({pair.size() > 0 ? pair[0].toBytes() : QByteArray(), pair.size() > 1 ? pair[1].toBytes() : QByteArray()});
    }
    return pairs;
}

QList<QByteArray> namesOf(const QByteArray &list)
{
    QList<QByteArray> names;
    for (const Value &element : listElements(list))
        names << element.toBytes();
    return names;
}

QByteArray pairsList(const ProjectObject::Pairs &pairs)
{
    std::vector<Value> values;
    for (const auto &[a, b] : pairs)
        values.emplace_back(stringList({a, b}));
    return listBuild(values);
}

QByteArray namesList(const QList<QByteArray> &names)
{
    std::vector<Value> values;
    for (const QByteArray &n : names)
        values.push_back(Value(n).normalizedNumber());
    return listBuild(values);
}

void load(Process &p, ProjectObject &o)
{
    GlobalStore &store = p.store();
    const QByteArray name = o.property("Name").toBytes();
    const auto scalar = [&](const char *node) { return textAt(store, at(name, {node})); };
    o.setProperty("Title", Value(scalar("AppTitle")));
    o.setProperty("HelpFile", Value(scalar("HelpFile")));
    o.setProperty("Icon", Value(scalar("MainIcon")));
    o.setProperty("Locale", Value(scalar("MainLocale")));
    o.setProperty("LogoImage", Value(scalar("AppLogo")));
    o.setProperty("LogoTime", Value(scalar("AppLogoTime")));
    o.setProperty("SingleInstance", Value::fromBool(Value(scalar("RunSingleCopy")).toBool()));
    o.setProperty("PrePostRoutine", Value(scalar("PrePostRoutine")));
    o.setProperty("HookRoutine", Value(scalar("HookRoutine")));
    const QByteArray mainForm = scalar("MainForm");
    o.setProperty("MainForm", Value(listIsValid(mainForm) && !mainForm.isEmpty()
                                        ? listElements(mainForm).front().toBytes()
                                        : QByteArray()));

    o.autoForms.clear();
    for (const QByteArray &cls : keysUnder(store, at(name, {"AUTO"})))
        o.autoForms.append({cls, textAt(store, at(name, {"AUTO", cls}))});
    o.classes.clear();
    for (const QByteArray &cls : keysUnder(store, at(name, {"Classes"})))
        o.classes.append({cls, textAt(store, at(name, {"Classes", cls}))});
    o.cspPages.clear();
    for (const QByteArray &url : keysUnder(store, at(name, {"CSP pages"})))
        o.cspPages.append({url, textAt(store, at(name, {"CSP pages", url}))});
    o.routines = keysUnder(store, at(name, {"Routines"}));
    o.includes = keysUnder(store, at(name, {"Includes"}));
    o.globals = keysUnder(store, at(name, {"Globals"}));

    for (const char *group : {"Images", "Icons"}) {
        ArrayObject &pictures = arrayOf(o.property(group));
        pictures.items.clear();
        for (const QByteArray &picture : keysUnder(store, at(name, {group}))) {
            const qint64 id = namedBlobId(store, name + '.' + picture);
            pictures.items[picture] = newStream(p, id ? blobContent(store, id).value_or(QByteArray()) : QByteArray());
        }
    }

    ArrayObject &tables = arrayOf(o.property("StringTables"));
    tables.items.clear();
    for (const QByteArray &locale : keysUnder(store, at(name, {"StringTables"}))) {
        CallArgs none;
        Value table = p.newObject(kArrayClass, none);
        ArrayObject &strings = arrayOf(table);
        for (const QByteArray &id : keysUnder(store, at(name, {"StringTables", locale})))
            strings.items[id] = Value(textAt(store, at(name, {"StringTables", locale, id})));
        tables.items[locale] = table;
    }
}

// The string tables' arrays may be any keyed array the caller made (%ArrayOfDataTypes, ours):
// they are read through their Next and GetAt.
QList<std::pair<QByteArray, QByteArray>> arrayEntries(Process &p, const Value &array)
{
    QList<std::pair<QByteArray, QByteArray>> entries;
    QByteArray key;
    for (;;) {
        CallArgs next = CallArgs::fromValues({Value(key)});
        key = p.callMethod(array, {}, "Next", next, true).toBytes();
        if (key.isEmpty())
            return entries;
        CallArgs get = CallArgs::fromValues({Value(key)});
        entries.append({key, p.callMethod(array, {}, "GetAt", get, true).toBytes()});
    }
}

void save(Process &p, ProjectObject &o)
{
    ProjectData d;
    d.name = o.property("Name").toBytes();
    if (d.name.isEmpty())
        throw MError("<SUBSCRIPT>", "^KRVProject");

    // Everything is gathered first (streams and arrays run interpreter code), then written.
    for (auto [group, target] : {std::pair{"Images", &d.images}, std::pair{"Icons", &d.icons}}) {
        for (const auto &[picture, stream] : arrayOf(o.property(group)).items)
            (*target)[picture] = streamBytes(p, stream);
    }
    for (const auto &[locale, table] : arrayOf(o.property("StringTables")).items)
        d.stringTables[locale] = scriptObject(table) ? arrayEntries(p, table) : ProjectData::Pairs();
    d.title = o.property("Title").toBytes();
    d.helpFile = o.property("HelpFile").toBytes();
    d.icon = o.property("Icon").toBytes();
    d.locale = o.property("Locale").toBytes();
    d.mainForm = o.property("MainForm").toBytes();
    d.logoImage = o.property("LogoImage").toBytes();
    d.logoTime = o.property("LogoTime").toInt();
    d.singleInstance = o.property("SingleInstance").toBool();
    d.prePostRoutine = o.property("PrePostRoutine").toBytes();
    d.hookRoutine = o.property("HookRoutine").toBytes();
    d.autoForms = o.autoForms;
    d.classes = o.classes;
    d.cspPages = o.cspPages;
    d.routines = o.routines;
    d.includes = o.includes;
    d.globals = o.globals;
    writeProject(p.store(), d);
}

// SetPicturesList / SetIconsList: a fresh writable stream per name, in the array property and
// in the caller's local array "stream".
void preparePictures(MethodCall &call, const char *group)
{
    ProjectObject &o = projectOf(call);
    ArrayObject &pictures = arrayOf(o.property(group));
    pictures.items.clear();
    std::shared_ptr<LocalVar> target = call.process.localVariable("stream", true);
    for (const QByteArray &picture : namesOf(call.args.value(0).toBytes())) {
        if (picture.isEmpty())
            continue;
        Value stream = newStream(call.process, {});
        pictures.items[picture] = stream;
        target->set({picture}, stream);
    }
}

} // namespace

qint64 namedBlobId(const GlobalStore &store, const QByteArray &kind)
{
    if (kind.isEmpty())
        return 0;
    const QByteArray first = store.order(QByteArrayLiteral("BLOB"), {kind, QByteArray()});
    bool ok = false;
    const qint64 id = first.toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

std::optional<QByteArray> blobContent(const GlobalStore &store, qint64 id)
{
    const auto content = blob::read(store, id);
    if (!content)
        return std::nullopt;
    if (!content->compressed)
        return content->bytes;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content->bytes.constData()));
    z.avail_in = uInt(content->bytes.size());
    char buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0)
            rc = Z_DATA_ERROR; // input ended before the stream did
        if (out.size() > MaxStringLength * 4)
            rc = Z_MEM_ERROR;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

bool replaceBlobContent(GlobalStore &store, qint64 id, const QByteArray &bytes)
{
    if (!blob::clear(store, id, false))
        return false;
    for (qsizetype at = 0; at < bytes.size(); at += 2048)
        blob::addBlock(store, id, bytes.mid(at, 2048));
    return true;
}

void writeProject(GlobalStore &store, const ProjectData &d)
{
    const QByteArray &name = d.name;
    if (name.isEmpty())
        throw MError("<SUBSCRIPT>", "^KRVProject");
    for (const char *group : {"AUTO", "Classes", "Images", "Icons", "StringTables", "Includes", "Routines", "Globals",
                              "CSP pages"})
        store.kill(kProjectGlobal, at(name, {group}));
    setText(store, at(name), stringList({"KRVP", name}));
    QByteArray mainVariable;
    for (const auto &[cls, variable] : d.autoForms) {
        if (cls == d.mainForm) {
            mainVariable = variable;
            break;
        }
    }
    setText(store, at(name, {"MainForm"}), stringList({d.mainForm, mainVariable}));
    setText(store, at(name, {"AppTitle"}), d.title);
    setText(store, at(name, {"HelpFile"}), d.helpFile);
    setText(store, at(name, {"MainIcon"}), d.icon);
    setText(store, at(name, {"MainLocale"}), d.locale);
    setText(store, at(name, {"AppLogo"}), d.logoImage);
    setText(store, at(name, {"AppLogoTime"}), QByteArray::number(d.logoTime));
    setText(store, at(name, {"RunSingleCopy"}), d.singleInstance ? "1" : "0");
    setText(store, at(name, {"PrePostRoutine"}), d.prePostRoutine);
    setText(store, at(name, {"HookRoutine"}), d.hookRoutine);
    for (const auto &[cls, variable] : d.autoForms)
        setText(store, at(name, {"AUTO", cls}), variable);
    for (const auto &[cls, folder] : d.classes)
        setText(store, at(name, {"Classes", cls}), folder);
    for (auto [group, pictures] : {std::pair{"Images", &d.images}, std::pair{"Icons", &d.icons}}) {
        for (const auto &[picture, bytes] : *pictures) {
            setText(store, at(name, {group, picture}), {});
            if (bytes)
                writeNamedBlob(store, name + '.' + picture, *bytes);
        }
    }
    for (const auto &[locale, entries] : d.stringTables) {
        setText(store, at(name, {"StringTables", locale}), {});
        for (const auto &[id, text] : entries)
            setText(store, at(name, {"StringTables", locale, id}), text);
    }
    for (const QByteArray &n : d.includes)
        setText(store, at(name, {"Includes", n}), {});
    for (const QByteArray &n : d.routines)
        setText(store, at(name, {"Routines", n}), {});
    for (const QByteArray &n : d.globals)
        setText(store, at(name, {"Globals", n}), {});
    for (const auto &[url, folder] : d.cspPages)
        setText(store, at(name, {"CSP pages", url}), folder);
}

void registerProjectClass(NativeRegistry &registry, SystemContext &system)
{
    registerArrayClass(registry);

    ClassDef project("%Library.KRVProject", "%Library.RegisteredObject");
    project.factory([] { return std::make_shared<ProjectObject>(); });
    for (const char *name : {"Name", "Title", "HelpFile", "Icon", "Locale", "MainForm", "LogoImage", "LogoTime",
                             "SingleInstance", "PrePostRoutine", "HookRoutine", "OldName"})
        project.property(QByteArray(name));
    for (const char *name : {"Images", "Icons", "StringTables"}) {
        PropertyDef def;
        def.name = name;
        def.initial = [](Process &p, ScriptObject &) {
            CallArgs none;
            return p.newObject(kArrayClass, none);
        };
        project.property(std::move(def));
    }
    project.method("%OnNew", [](MethodCall &call) {
        call.self->setProperty("Name", Value(call.args.value(0).toBytes()));
        return Value(1);
    });
    project.method("Load", [](MethodCall &call) {
        load(call.process, projectOf(call));
        return Value(1);
    });
    project.method("Save", [](MethodCall &call) {
        save(call.process, projectOf(call));
        return Value(1);
    });
    project.method("GetClassesList", [](MethodCall &call) { return Value(pairsList(projectOf(call).classes)); });
    project.method("GetCSPList", [](MethodCall &call) { return Value(pairsList(projectOf(call).cspPages)); });
    project.method("GetAutoList", [](MethodCall &call) { return Value(pairsList(projectOf(call).autoForms)); });
    project.method("GetRoutinesList", [](MethodCall &call) { return Value(namesList(projectOf(call).routines)); });
    project.method("GetIncludesList", [](MethodCall &call) { return Value(namesList(projectOf(call).includes)); });
    project.method("GetGlobalsList", [](MethodCall &call) { return Value(namesList(projectOf(call).globals)); });
    project.method("SetClassesList", [](MethodCall &call) {
        projectOf(call).classes = pairsOf(call.args.value(0).toBytes());
        return Value(1);
    });
    project.method("SetCSPList", [](MethodCall &call) {
        projectOf(call).cspPages = pairsOf(call.args.value(0).toBytes());
        return Value(1);
    });
    project.method("SetAutoList", [](MethodCall &call) {
        projectOf(call).autoForms = pairsOf(call.args.value(0).toBytes());
        return Value(1);
    });
    project.method("SetRoutinesList", [](MethodCall &call) {
        projectOf(call).routines = namesOf(call.args.value(0).toBytes());
        return Value(1);
    });
    project.method("SetIncludesList", [](MethodCall &call) {
        projectOf(call).includes = namesOf(call.args.value(0).toBytes());
        return Value(1);
    });
    project.method("SetGlobalsList", [](MethodCall &call) {
        projectOf(call).globals = namesOf(call.args.value(0).toBytes());
        return Value(1);
    });
    project.method("SetPicturesList", [](MethodCall &call) {
        preparePictures(call, "Images");
        return Value(1);
    });
    project.method("SetIconsList", [](MethodCall &call) {
        preparePictures(call, "Icons");
        return Value(1);
    });
    project.classMethod("CheckExistsProject", [](MethodCall &call) {
        const QByteArray name = call.args.value(0).toBytes();
        return Value::fromBool(!name.isEmpty() && call.process.store().data(kProjectGlobal, {name}) > 0);
    });
    project.classMethod("Delete", [](MethodCall &call) {
        const QByteArray name = call.args.value(0).toBytes();
        if (!name.isEmpty())
            deleteProject(call.process.store(), name);
        return Value(1);
    });
    addCspProjectMethods(project, system);
    project.classMethod("TS", [&system](MethodCall &call) {
        return Value(sourceTimeStamp(call.process, system, call.args.value(0).toBytes()));
    });
    project.classMethod("GetGlobalNodeAsBitString", [](MethodCall &call) {
        const QByteArray value = call.args.value(0).toBytes();
        QByteArray bits;
        bits.reserve(value.size() * 8);
        for (const char byte : value) {
            for (int bit = 0; bit < 8; ++bit)
                bits.append((quint8(byte) >> bit) & 1 ? '1' : '0');
        }
        return Value(listBuild({Value(qint64(bits.size())), Value(QByteArray()), Value(bits)}));
    });
    registry.addClass(std::move(project));
}

} // namespace ts
