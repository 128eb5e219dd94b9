// The two families of dictionary classes as views over the stored model (dictionarymodel.h).
//
// Every definition object is a DictObject: its own fields, parameter array and text stream, and
// its members as live child objects. A child knows its parent while the parent lives; otherwise
// it remembers the names of its owners (from the id given to %New, or from the parent it had),
// which is where its own %Save writes it. A save merges: the object's fields replace the stored
// ones; of the stored members, those the object never saw stay, those it read and no longer
// holds go, and those it holds are written (recursively, the same way), followed by the ones it
// never saw.

#include "testserver/system/dictionary.h"

#include "testserver/script/mlist.h"
#include "testserver/script/process.h"
#include "testserver/script/status.h"
#include "testserver/system/systemcontext.h"

#include <QSet>

namespace ts {

namespace {

enum class Family : quint8 { Legacy, Dictionary };

const QByteArray kRelationship = QByteArrayLiteral("%Library.RelationshipObject");
const QByteArray kArray = QByteArrayLiteral("%Library.ArrayOfDataTypes");
const QByteArray kStreamClass = QByteArrayLiteral("%Library.GlobalCharacterStream");
const QByteArray kCannotSet = QByteArrayLiteral("<CANNOT SET THIS PROPERTY>");
constexpr int kNoLimit = 1000;

// --- which class serves which kind, and when it exists ---------------------------------------

struct FamilyClass {
    Family family;
    DictKind kind;
    const char *name;
    int minVersion; // available from this version number on
    int maxVersion; // ... up to this one
    const char *properties;
};

// Property lists: NAME (a field of that name), NAME=FIELD (the field under another name),
// NAME=.name (the member's name), NAME=@i (the name of its i-th owner, class first),
// NAME=*COLL (a member collection), NAME=# (the parameter array), NAME=$ (the text stream),
// NAME=%code (the stream as one text), NAME=?TYPE (a flag for a class type), NAME=& (the SQL
// binding), NAME=! (read-only field). A suffix ^N: from version number N on; <N: below N.
const std::vector<FamilyClass> &familyClasses()
{
    using K = DictKind;
    using F = Family;
    static const char *classCommon =
        "Name=.name Super Description Final Abstract System IncludeCode IncludeGenerator CompileAfter "
        "StorageStrategy SqlCategory SqlRowIdName SqlRowIdPrivate SqlTableName Owner Hidden "
        "Properties=*Properties Methods=*Methods Queries=*Queries Parameters=*Parameters Indices=*Indices "
        "ForeignKeys=*ForeignKeys Triggers=*Triggers Storages=*Storages ";
    static const std::string legacyClass = std::string(classCommon)
        + "DDLAllowed=DdlAllowed Persistent=?persistent Serial=?serial Datatype=?datatype";
    static const std::string dictionaryClass = std::string(classCommon)
        + "DdlAllowed ClassType Language ClientDataType OdbcType SqlRoutinePrefix ViewQuery ProcedureBlock "
          "ClassDefinitionError Import ModificationAuxiliary NoContext PropertyClass Dynamic SoapBodyUse "
          "SoapBindingStyle TimeChanged=! TimeCreated=! Projections=*Projections UDLTexts=*UDLTexts XDatas=*XDatas";
    static const char *propertyCommon =
        "Name=.name Description Collection Type InitialExpression Private Calculated Required Final "
        "MultiDimensional Transient SqlCollation SqlColumnNumber SqlComputeCode SqlComputeOnChange SqlComputed "
        "SqlFieldName SqlListDelimiter SqlListType Parameters=# ";
    static const std::string legacyProperty =
        std::string(propertyCommon) + "ClassName=@0 Relationship^40 Cardinality^40 Inverse^40";
    static const std::string dictionaryProperty = std::string(propertyCommon)
        + "Relationship Cardinality Inverse ClientName NotInheritable ReadOnly SequenceNumber UDLTexts=*UDLTexts";
    static const std::vector<FamilyClass> table{
        {F::Legacy, K::Class, "%Library.ClassDefinition", 0, 49, legacyClass.c_str()},
        {F::Legacy, K::Property, "%Library.PropertyDefinition", 0, 49, legacyProperty.c_str()},
        {F::Legacy, K::Method, "%Library.MethodDefinition", 0, 49,
         "Name=.name ClassName=@0 Description ClassMethod Private Final SQLProc=SqlProc ReturnType FormalSpec "
         "CodeMode Code=%code Call=%code Generator=%code Expression=%code"},
        {F::Legacy, K::Query, "%Library.QueryDefinition", 0, 49,
         "Name=.name ClassName=@0 Description Type FormalSpec SQLProc=SqlProc SQLQuery=SqlQuery SQLView=SqlView "
         "SQLViewName=SqlViewName Parameters=#"},
        {F::Legacy, K::Parameter, "%Library.ParameterDefinition", 0, 49,
         "Name=.name ClassName=@0 Description Default Final"},
        {F::Legacy, K::Index, "%Library.IndexDefinition", 0, 49,
         "Name=.name ClassName=@0 Description Attributes=Properties Condition Data Extent IdKey PrimaryKey Unique"},
        {F::Legacy, K::ForeignKey, "%Library.ForeignKeyDefinition", 0, 49,
         "Name=.name ClassName=@0 Description OnDelete OnUpdate Attributes=Properties FClass=ReferencedClass^40 "
         "Key=ReferencedKey SQLName=SqlName"},
        {F::Legacy, K::Trigger, "%Library.TriggerDefinition", 0, 49,
         "Name=.name ClassName=@0 Code Description Event Order Time Final^40 SqlName^40"},
        {F::Legacy, K::Storage, "%Library.StorageDefinition", 0, 49,
         "Name=.name ClassName=@0 DataLocation DefaultData Description IdLocation IndexLocation StateSerial=State "
         "Type DataDefinitions=*Data IndexDefinitions=*Indices SQLBinding=&"},
        {F::Legacy, K::StorageData, "%Library.StorageDataDefinition", 0, 49,
         "Name=.name ClassName=@0 StorageName=@1 Location Structure Subscript Type Value ValueList=*Values"},
        {F::Legacy, K::StorageDataValue, "%Library.StorageDataValueDefinition", 0, 49,
         "Name=.name ClassName=@0 StorageName=@1 DataName=@2 Value"},
        {F::Legacy, K::StorageIndex, "%Library.StorageIndexDefinition", 0, 49,
         "Name=.name ClassName=@0 StorageName=@1 IndexLocation=Location"},
        {F::Legacy, K::SQLBinding, "%Library.StorageSQLDefinition", 0, 49,
         "ClassName=@0 StorageName=@1 Global IdExpression NodeStructure RowIdName StorageType TableNumber "
         "Maps=*SQLMaps"},
        {F::Legacy, K::SQLMap, "%Library.StorageSQLMapDefinition", 0, 49,
         "Name=.name ClassName=@0 StorageName=@1 Global PopulationPct PopulationType Structure Type Data=*Data "
         "RowIdSpec=*RowIdSpecs Subscript=*Subscripts"},
        {F::Legacy, K::SQLMapData, "%Library.StorageSQLMapDataDefinition", 0, 49,
         "Name=.name ClassName=@0 StorageName=@1 MapName=@2 Delimiter Node Piece RetrievalCode"},
        {F::Legacy, K::SQLMapRowIdSpec, "%Library.StorageSQLMapRowIdSpecDefinition", 0, 49,
         "Name=.name ClassName=@0 StorageName=@1 MapName=@2 Expression Field"},
        {F::Legacy, K::SQLMapSubscript, "%Library.StorageSQLMapSubscriptDefinition", 0, 49,
         "Name=.name ClassName=@0 StorageName=@1 MapName=@2 AccessType Delimiter Expression NextCode StartValue "
         "StopExpression StopValue InvalidCondition=*Invalidconditions"},
        {F::Legacy, K::SQLMapInvalidCondition, "%Library.StorageSQLMapSubInvCondDef", 0, 49,
         "Name=.name ClassName=@0 StorageName=@1 MapName=@2 SubscriptName=@3 Expression"},

        {F::Dictionary, K::Class, "%Dictionary.ClassDefinition", 50, kNoLimit, dictionaryClass.c_str()},
        {F::Dictionary, K::Property, "%Dictionary.PropertyDefinition", 42, kNoLimit, dictionaryProperty.c_str()},
        {F::Dictionary, K::Method, "%Dictionary.MethodDefinition", 42, kNoLimit,
         "Name=.name Description ClassMethod Private Final SqlProc ReturnType FormalSpec CodeMode Implementation=$ "
         "Abstract ProcedureBlock SequenceNumber ServerOnly SoapBindingStyle SoapBodyUse SoapNameSpace "
         "GenerateAfter NotForProperty NotInheritable SqlName PlaceAfter Language ClientName WebMethod PublicList"},
        {F::Dictionary, K::Query, "%Dictionary.QueryDefinition", 42, kNoLimit,
         "Name=.name Description Type FormalSpec SqlProc SqlQuery SqlView SqlViewName SqlName Private Final "
         "NotInheritable WebMethod SequenceNumber Parameters=#"},
        {F::Dictionary, K::Parameter, "%Dictionary.ParameterDefinition", 42, kNoLimit,
         "Name=.name Description Default Final Type Flags Constraint SequenceNumber"},
        {F::Dictionary, K::Index, "%Dictionary.IndexDefinition", 42, kNoLimit,
         "Name=.name Description Properties Condition Data Extent IdKey PrimaryKey Unique SqlName Type "
         "SequenceNumber Parameters=#"},
        {F::Dictionary, K::ForeignKey, "%Dictionary.ForeignKeyDefinition", 42, kNoLimit,
         "Name=.name Description OnDelete OnUpdate Properties ReferencedClass ReferencedKey SqlName SequenceNumber"},
        {F::Dictionary, K::Trigger, "%Dictionary.TriggerDefinition", 42, kNoLimit,
         "Name=.name Code Description Event Order Time Final SqlName SequenceNumber"},
        {F::Dictionary, K::Projection, "%Dictionary.ProjectionDefinition", 42, kNoLimit,
         "Name=.name Description SequenceNumber Type Parameters=#"},
        {F::Dictionary, K::UDLText, "%Dictionary.UDLTextDefinition", 42, kNoLimit,
         "Name=.name SequenceNumber TextType Content=$"},
        {F::Dictionary, K::PropertyUDLText, "%Dictionary.PropertyUDLTextDefinition", 42, kNoLimit,
         "Name=.name SequenceNumber TextType Content=$"},
        {F::Dictionary, K::Storage, "%Dictionary.StorageDefinition", 42, kNoLimit,
         "Name=.name DataLocation DefaultData Description IdLocation IndexLocation State Type StreamLocation Final "
         "IdExpression SqlChildSub SqlIdExpression SqlRowIdName SqlRowIdProperty SqlTableNumber SequenceNumber "
         "Data=*Data Indices=*Indices SQLMaps=*SQLMaps^50 SQLBinding=&<50"},
        {F::Dictionary, K::StorageData, "%Dictionary.StorageDataDefinition", 42, kNoLimit,
         "Name=.name Structure Subscript Attribute Values=*Values"},
        {F::Dictionary, K::StorageDataValue, "%Dictionary.StorageDataValueDefinition", 42, kNoLimit,
         "Name=.name Value"},
        {F::Dictionary, K::StorageIndex, "%Dictionary.StorageIndexDefinition", 42, kNoLimit, "Name=.name Location"},
        {F::Dictionary, K::SQLMap, "%Dictionary.StorageSQLMapDefinition", 50, kNoLimit,
         "Name=.name Condition ConditionFields ConditionalWithHostVars Global PopulationPct PopulationType "
         "RowReference Structure Type Data=*Data RowIdSpecs=*RowIdSpecs Subscripts=*Subscripts"},
        {F::Dictionary, K::SQLMapData, "%Dictionary.StorageSQLMapDataDefinition", 50, kNoLimit,
         "Name=.name Delimiter Node Piece RetrievalCode"},
        {F::Dictionary, K::SQLMapRowIdSpec, "%Dictionary.StorageSQLMapRowIdSpecDefinition", 50, kNoLimit,
         "Name=.name Expression Field"},
        {F::Dictionary, K::SQLMapSubscript, "%Dictionary.StorageSQLMapSubDefinition", 50, kNoLimit,
         "Name=.name AccessType DataAccess Delimiter Expression LoopInitValue NextCode NullMarker StartValue "
         "StopExpression StopValue Invalidconditions=*Invalidconditions Accessvars=*Accessvars"},
        {F::Dictionary, K::SQLMapInvalidCondition, "%Dictionary.StorageSQLMapSubInvalidconditionDefinition", 50,
         kNoLimit, "Name=.name Expression"},
        {F::Dictionary, K::SQLMapAccessVar, "%Dictionary.StorageSQLMapSubAccessvarDefinition", 50, kNoLimit,
         "Name=.name Code Variable"},
        {F::Dictionary, K::XData, "%Dictionary.XDataDefinition", 50, kNoLimit,
         "Name=.name Description Data=$ MimeType SchemaSpec XMLNamespace Internal Deprecated SequenceNumber"},
    };
    return table;
}

// The class that serves a kind in a family; the other family's when this one has none.
const FamilyClass &classFor(Family family, DictKind kind)
{
    const FamilyClass *other = nullptr;
    for (const FamilyClass &fc : familyClasses()) {
        if (fc.kind != kind)
            continue;
        if (fc.family == family)
            return fc;
        other = &fc;
    }
    return *other;
}

bool available(const FamilyClass &fc, int version)
{
    return version >= fc.minVersion && version <= fc.maxVersion;
}

// Number of owners a member of the kind has (0 for a class).
int depthOf(DictKind kind)
{
    int depth = 0;
    for (DictKind k = kind; k != DictKind::Class; k = kindInfo(k).parent)
        ++depth;
    return depth;
}

// The kinds of the owners below the class, top down (for a subscript: Storage, SQLMap).
std::vector<DictKind> ownerKinds(DictKind kind)
{
    std::vector<DictKind> kinds;
    for (DictKind k = kindInfo(kind).parent; k != DictKind::Class; k = kindInfo(k).parent)
        kinds.insert(kinds.begin(), k);
    return kinds;
}

// --- objects ---------------------------------------------------------------------------------

// Set while the dictionary makes objects for itself (opening a definition), so that %OnNew does
// not refuse a class the profile lacks when only its stored data ask for it.
thread_local int tInternalCreation = 0;

struct InternalCreation {
    InternalCreation() { ++tInternalCreation; }
    ~InternalCreation() { --tInternalCreation; }
};

class DictObject : public ScriptObject {
public:
    DictObject(DictKind k, Family f) : kind(k), family(f) { own.kind = k; }

    DictKind kind;
    Family family;
    DictData own;            // fields, parameters, stream text and name (no children)
    Value streamObject;      // the stream once handed out; then it holds the text
    std::map<QByteArray, std::vector<std::shared_ptr<DictObject>>> children;
    std::map<QByteArray, QSet<QByteArray>> known; // stored member names this object has seen
    std::weak_ptr<DictObject> parent;
    QList<QByteArray> ownerPath;                  // owners' names while there is no parent
    bool persisted = false;
    std::map<QByteArray, std::weak_ptr<ScriptObject>> collections;

    std::shared_ptr<DictObject> self() { return std::static_pointer_cast<DictObject>(shared_from_this()); }

    QList<QByteArray> owners() const
    {
        if (auto p = parent.lock()) {
            QList<QByteArray> names = p->owners();
            names.append(p->own.name);
            return names;
        }
        return ownerPath;
    }
    QByteArray definitionClass() const { return kind == DictKind::Class ? own.name : owners().value(0); }
    QByteArray id() const
    {
        if (kind == DictKind::Class)
            return own.name;
        QList<QByteArray> parts = owners();
        parts.append(own.name);
        return parts.join("||");
    }
    void detach()
    {
        ownerPath = owners();
        parent.reset();
    }
    bool hasAncestor(const DictObject *candidate) const
    {
        for (auto p = parent.lock(); p; p = p->parent.lock()) {
            if (p.get() == candidate)
                return true;
        }
        return false;
    }
};

class DictCollection : public ScriptObject {
public:
    std::shared_ptr<DictObject> owner;
    QByteArray collection;
    DictKind element = DictKind::Property;
};

// A class's parameter array, or, made with %New, an array of its own.
class DictArray : public ScriptObject {
public:
    std::shared_ptr<DictObject> owner;
    std::map<QByteArray, QByteArray, Collate> own;
};

DictObject &dictObject(ScriptObject &so)
{
    auto *d = dynamic_cast<DictObject *>(&so);
    if (!d)
        throw MError("<INVALID OREF>", so.className());
    return *d;
}

std::shared_ptr<DictObject> dictObjectOf(const Value &v)
{
    return std::dynamic_pointer_cast<DictObject>(std::dynamic_pointer_cast<ScriptObject>(v.object()));
}

template <class T>
T &selfAs(MethodCall &call)
{
    auto *t = call.self ? dynamic_cast<T *>(call.self) : nullptr;
    if (!t)
        throw MError("<INVALID OREF>", call.cls.name());
    return *t;
}

Value asValue(const std::shared_ptr<ScriptObject> &so)
{
    return Value(std::static_pointer_cast<Object>(so));
}

template <class T>
std::shared_ptr<T> makeObject(Process &p, const QByteArray &cls)
{
    CallArgs none;
    InternalCreation internal;
    const Value v = p.newObject(cls, none);
    auto made = std::dynamic_pointer_cast<T>(std::dynamic_pointer_cast<ScriptObject>(v.object()));
    if (!made)
        throw MError("<CLASS DOES NOT EXIST>", cls);
    return made;
}

// --- streams ---------------------------------------------------------------------------------

QByteArray readStream(Process &p, const Value &stream)
{
    CallArgs none;
    p.callMethod(stream, {}, "Rewind", none);
    QByteArray text;
    for (;;) {
        CallArgs a = CallArgs::fromValues({Value(32000)});
        const QByteArray piece = p.callMethod(stream, {}, "Read", a).toBytes();
        if (piece.isEmpty())
            break;
        text += piece;
    }
    // Later writes append, as they would have before the read.
    p.callMethod(stream, {}, "MoveToEnd", none);
    return text;
}

QByteArray streamText(Process &p, DictObject &o)
{
    return o.streamObject.isObject() ? readStream(p, o.streamObject) : o.own.stream;
}

void setStreamText(DictObject &o, const QByteArray &text)
{
    o.streamObject = Value();
    o.own.stream = text;
}

Value streamValue(Process &p, DictObject &o)
{
    if (o.streamObject.isObject())
        return o.streamObject;
    CallArgs none;
    const Value stream = p.newObject(kStreamClass, none);
    for (qsizetype from = 0; from < o.own.stream.size(); from += 32000) {
        CallArgs a = CallArgs::fromValues({Value(o.own.stream.mid(from, 32000))});
        p.callMethod(stream, {}, "Write", a);
    }
    o.streamObject = stream;
    o.own.stream.clear();
    return stream;
}

// --- building objects from stored data ---------------------------------------------------------

std::shared_ptr<DictObject> buildObject(Process &p, Family family, const DictData &data, int version)
{
    auto o = makeObject<DictObject>(p, classFor(family, data.kind).name);
    o->own.fields = data.fields;
    o->own.parameters = data.parameters;
    o->own.stream = data.stream;
    o->own.name = data.name;
    o->persisted = true;
    for (const auto &[collection, items] : data.children) {
        QSet<QByteArray> &seen = o->known[collection];
        for (const DictData &item : items) {
            // Members whose class this generation lacks stay stored and untouched.
            if (!available(classFor(family, item.kind), version))
                continue;
            auto child = buildObject(p, family, item, version);
            child->parent = o;
            o->children[collection].push_back(child);
            seen.insert(item.name);
        }
    }
    return o;
}

// --- saving ------------------------------------------------------------------------------------

struct MemNode {
    DictData data;
    bool persisted = false; // read from the store (or saved) rather than made with %New
    std::map<QByteArray, QSet<QByteArray>> known;
    std::map<QByteArray, std::vector<MemNode>> children;
};

MemNode snapshot(Process &p, DictObject &o)
{
    MemNode m;
    m.data.kind = o.kind;
    m.data.name = o.own.name;
    m.data.fields = o.own.fields;
    m.data.parameters = o.own.parameters;
    m.data.stream = streamText(p, o);
    m.persisted = o.persisted;
    m.known = o.known;
    for (auto &[collection, items] : o.children) {
        std::vector<MemNode> &out = m.children[collection];
        for (const auto &child : items)
            out.push_back(snapshot(p, *child));
    }
    return m;
}

// An error status when the tree cannot be stored: a member without a name, two of one name.
std::optional<QByteArray> validate(const MemNode &m, const QByteArray &where)
{
    for (const auto &[collection, items] : m.children) {
        QSet<QByteArray> names;
        for (const MemNode &item : items) {
            if (item.data.kind == DictKind::SQLBinding)
                continue;
            const QByteArray here = where + "||" + item.data.name;
            if (item.data.name.isEmpty())
                return errorStatus(5659, {Value(classFor(Family::Dictionary, item.data.kind).name + QByteArray("::Name(")
                                                + where + "||)")});
            if (names.contains(item.data.name))
                return errorStatus(5805, {Value(classFor(Family::Dictionary, item.data.kind).name), Value(here)});
            names.insert(item.data.name);
            if (auto error = validate(item, here))
                return error;
        }
    }
    return std::nullopt;
}

DictData merged(const DictData *stored, const MemNode &m)
{
    DictData r = m.data;
    QSet<QByteArray> collections;
    if (stored) {
        for (const auto &entry : stored->children)
            collections.insert(entry.first);
    }
    for (const auto &entry : m.children)
        collections.insert(entry.first);
    for (const QByteArray &collection : collections) {
        const std::vector<DictData> *storedList = stored ? stored->findList(collection) : nullptr;
        auto memIt = m.children.find(collection);
        static const std::vector<MemNode> none;
        const std::vector<MemNode> &memList = memIt == m.children.end() ? none : memIt->second;
        auto knownIt = m.known.find(collection);
        const QSet<QByteArray> seen = knownIt == m.known.end() ? QSet<QByteArray>() : knownIt->second;
        QSet<QByteArray> held;
        for (const MemNode &item : memList)
            held.insert(item.data.name);
        std::vector<DictData> out;
        for (const MemNode &item : memList) {
            const DictData *old = nullptr;
            // A new object that takes the name of a stored member this object read (and so
            // removed) replaces that member whole; its old children do not come back.
            const bool replacesRemoved = !item.persisted && seen.contains(item.data.name);
            if (storedList && !replacesRemoved) {
                for (const DictData &s : *storedList) {
                    if (s.name == item.data.name) {
                        old = &s;
                        break;
                    }
                }
            }
            out.push_back(merged(old, item));
        }
        // Members saved by others since this object read the class follow its own.
        if (storedList) {
            for (const DictData &s : *storedList) {
                if (!seen.contains(s.name) && !held.contains(s.name))
                    out.push_back(s);
            }
        }
        if (!out.empty())
            r.children[collection] = std::move(out);
    }
    return r;
}

void markPersisted(DictObject &o)
{
    o.persisted = true;
    for (auto &[collection, items] : o.children) {
        QSet<QByteArray> &seen = o.known[collection];
        for (const auto &child : items) {
            seen.insert(child->own.name);
            markPersisted(*child);
        }
    }
}

Value saveObject(Process &p, DictObject &o)
{
    GlobalStore &store = p.store();
    const QList<QByteArray> owners = o.owners();
    const QByteArray cls = o.definitionClass();
    const QByteArray family = classFor(o.family, o.kind).name;
    if (cls.isEmpty())
        return Value(errorStatus(5659, {Value(family + "::Name()")}));
    if (o.kind != DictKind::Class && owners.size() != depthOf(o.kind))
        return Value(errorStatus(5809, {Value(family), Value(o.id())}));
    if (o.kind != DictKind::Class && o.kind != DictKind::SQLBinding && o.own.name.isEmpty())
        return Value(errorStatus(5659, {Value(family + "::Name(" + o.id() + ")")}));
    if (o.kind != DictKind::Class && !dictstore::exists(store, cls)) {
        // A member of a class object that was never saved: saving it saves that class first.
        std::shared_ptr<DictObject> top;
        for (auto a = o.parent.lock(); a; a = a->parent.lock())
            top = a;
        if (!top || top->kind != DictKind::Class)
            return Value(errorStatus(5351, {Value(cls)}));
        const Value status = saveObject(p, *top);
        if (isErrorStatus(status))
            return status;
    }
    const MemNode m = snapshot(p, o);
    if (auto error = validate(m, o.id()))
        return Value(*error);
    const Value status = store.withLock([&](GlobalData &data) -> Value {
        if (auto refused = dictstore::takeSaveFailure(data, o.id()))
            return Value(errorStatus(*refused));
        std::optional<DictData> stored = dictstore::readClass(data, cls);
        if (o.kind == DictKind::Class) {
            if (stored && !o.persisted)
                return Value(errorStatus(5805, {Value(family), Value(cls)}));
            DictData whole = merged(stored ? &*stored : nullptr, m);
            whole.name = cls;
            dictstore::writeClassLocked(data, std::move(whole));
            return Value(1);
        }
        if (!stored)
            return Value(errorStatus(5351, {Value(cls)}));
        // The owners below the class; one the store does not have yet is made empty, so that
        // parts saved before their owner (the older storage objects are) are kept.
        DictData *owner = &*stored;
        const std::vector<DictKind> kinds = ownerKinds(o.kind);
        for (size_t i = 0; i < kinds.size(); ++i) {
            const QByteArray collection = kindInfo(kinds[i]).collection;
            DictData *next = owner->child(collection, owners.at(qsizetype(i) + 1));
            if (!next) {
                DictData placeholder;
                placeholder.kind = kinds[i];
                placeholder.name = owners.at(qsizetype(i) + 1);
                owner->list(collection).push_back(std::move(placeholder));
                next = &owner->list(collection).back();
            }
            owner = next;
        }
        std::vector<DictData> &list = owner->list(kindInfo(o.kind).collection);
        if (o.kind == DictKind::SQLBinding) {
            const DictData old = list.empty() ? DictData() : list.front();
            DictData binding = merged(list.empty() ? nullptr : &old, m);
            list.assign(1, std::move(binding));
        } else {
            auto it = std::find_if(list.begin(), list.end(), [&](const DictData &d) { return d.name == o.own.name; });
            if (it != list.end())
                *it = merged(&*it, m);
            else
                list.push_back(merged(nullptr, m));
        }
        dictstore::writeClassLocked(data, std::move(*stored));
        return Value(1);
    });
    if (!isErrorStatus(status))
        markPersisted(o);
    return status;
}

// --- ids ---------------------------------------------------------------------------------------

// "Cls||A||B", "Cls:A:B" or "Cls.A.B" (the class may hold points there: the last `members`
// pieces are the members).
QList<QByteArray> splitOpenId(const QByteArray &id, int members)
{
    if (members == 0)
        return {id};
    QList<QByteArray> parts;
    if (id.contains("||")) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype bar = id.indexOf("||", from);
            parts.append(id.mid(from, bar < 0 ? -1 : bar - from));
            if (bar < 0)
                break;
            from = bar + 2;
        }
        return parts;
    }
    if (id.contains(':'))
        return id.split(':');
    parts = id.split('.');
    if (parts.size() <= members + 1)
        return parts;
    QList<QByteArray> result{parts.mid(0, parts.size() - members).join('.')};
    result += parts.mid(parts.size() - members);
    return result;
}

// Generation 3 knows no packages: its clients ask for "Person" where the store holds
// "Sample.Person" (and "%Persistent" for "%Library.Persistent"). An exact name always wins; a
// short name stands for the one stored class whose last piece it is, when there is exactly one.
QByteArray readableClassName(const GlobalStore &store, const QByteArray &name, int version)
{
    if (version >= 40 || name.isEmpty() || name.contains('.') || dictstore::exists(store, name))
        return name;
    const bool system = name.startsWith('%');
    const QByteArray last = system ? name.mid(1) : name;
    QByteArray found;
    for (const QByteArray &stored : dictstore::classNames(store)) {
        const qsizetype dot = stored.lastIndexOf('.');
        if (dot < 0 || stored.mid(dot + 1) != last || stored.startsWith('%') != system)
            continue;
        if (!found.isEmpty())
            return name;
        found = stored;
    }
    return found.isEmpty() ? name : found;
}

// The stored member an id names, or null.
const DictData *findStored(const DictData &cls, DictKind kind, const QList<QByteArray> &parts)
{
    const DictData *at = &cls;
    std::vector<DictKind> kinds = ownerKinds(kind);
    kinds.push_back(kind);
    for (size_t i = 0; i < kinds.size(); ++i) {
        const QByteArray collection = kindInfo(kinds[i]).collection;
        if (kinds[i] == DictKind::SQLBinding) {
            const auto *list = at->findList(collection);
            at = list && !list->empty() ? &list->front() : nullptr;
        } else {
            at = at->child(collection, parts.value(qsizetype(i) + 1));
        }
        if (!at)
            return nullptr;
    }
    return at;
}

QByteArray idArgument(const Value &v)
{
    // %Exists takes an OID, $lb(id); a plain id is taken as it is.
    const QByteArray bytes = v.toBytes();
    if (!bytes.isEmpty() && listIsValid(bytes)) {
        const std::vector<Value> parts = listElements(bytes);
        if (!parts.empty() && !parts.front().toBytes().isEmpty())
            return parts.front().toBytes();
    }
    return bytes;
}

// --- view properties ---------------------------------------------------------------------------

struct ViewProp {
    enum Kind : quint8 { Field, Name, Owner, Collection, Array, Stream, Code, TypeFlag, Binding, ReadOnly };
    QByteArray name;
    Kind kind = Field;
    QByteArray target;
    int ownerIndex = 0;
    int minVersion = 0;
    int maxVersion = kNoLimit;
};

std::vector<ViewProp> parseProps(const char *spec)
{
    std::vector<ViewProp> props;
    for (QByteArray token : QByteArray(spec).simplified().split(' ')) {
        if (token.isEmpty())
            continue;
        ViewProp p;
        for (;;) {
            const qsizetype caret = token.lastIndexOf('^');
            const qsizetype below = token.lastIndexOf('<');
            const qsizetype at = std::max(caret, below);
            if (at <= 0)
                break;
            const int n = token.mid(at + 1).toInt();
            if (at == caret)
                p.minVersion = n;
            else
                p.maxVersion = n - 1;
            token.truncate(at);
        }
        const qsizetype eq = token.indexOf('=');
        p.name = eq < 0 ? token : token.left(eq);
        const QByteArray spec2 = eq < 0 ? QByteArray() : token.mid(eq + 1);
        p.target = p.name;
        if (spec2.isEmpty()) {
        } else if (spec2 == ".name") {
            p.kind = ViewProp::Name;
        } else if (spec2.startsWith('@')) {
            p.kind = ViewProp::Owner;
            p.ownerIndex = spec2.mid(1).toInt();
        } else if (spec2.startsWith('*')) {
            p.kind = ViewProp::Collection;
            p.target = spec2.mid(1);
        } else if (spec2 == "#") {
            p.kind = ViewProp::Array;
        } else if (spec2 == "$") {
            p.kind = ViewProp::Stream;
        } else if (spec2 == "%code") {
            p.kind = ViewProp::Code;
        } else if (spec2.startsWith('?')) {
            p.kind = ViewProp::TypeFlag;
            p.target = spec2.mid(1);
        } else if (spec2 == "&") {
            p.kind = ViewProp::Binding;
        } else if (spec2 == "!") {
            p.kind = ViewProp::ReadOnly;
        } else {
            p.target = spec2;
        }
        props.push_back(std::move(p));
    }
    return props;
}

Value collectionValue(Process &p, DictObject &o, const QByteArray &collection)
{
    const QByteArray key = '*' + collection;
    if (auto alive = o.collections[key].lock())
        return asValue(alive);
    std::shared_ptr<DictObject> owner = o.self();
    // The older SQL binding lists the maps of the storage it belongs to.
    if (o.kind == DictKind::SQLBinding) {
        if (auto storage = o.parent.lock())
            owner = storage;
    }
    auto c = makeObject<DictCollection>(p, kRelationship);
    c->owner = owner;
    c->collection = collection;
    c->element = childKind(owner->kind, collection).value_or(DictKind::SQLMap);
    o.collections[key] = c;
    return asValue(c);
}

Value arrayValue(Process &p, DictObject &o)
{
    if (auto alive = o.collections["#"].lock())
        return asValue(alive);
    auto a = makeObject<DictArray>(p, kArray);
    a->owner = o.self();
    o.collections["#"] = a;
    return asValue(a);
}

QByteArray insertError(const QByteArray &what)
{
    return errorStatus(5001, {Value(what)});
}

// Puts child into owner's collection at position (0-based; -1 appends). A status.
Value attach(DictObject &owner, const QByteArray &collection, DictKind element, const std::shared_ptr<DictObject> &child,
             qsizetype position)
{
    if (!child || child->kind != element)
        return Value(insertError("Wrong type of object for collection " + collection));
    if (child.get() == &owner || owner.hasAncestor(child.get()))
        return Value(insertError("An object cannot be its own member"));
    std::vector<std::shared_ptr<DictObject>> &list = owner.children[collection];
    if (position > qsizetype(list.size()))
        return Value(insertError("Position out of range in collection " + collection));
    if (auto old = child->parent.lock()) {
        for (auto &[name, items] : old->children)
            items.erase(std::remove(items.begin(), items.end(), child), items.end());
    }
    if (position < 0 || position > qsizetype(list.size()))
        position = qsizetype(list.size());
    list.insert(list.begin() + position, child);
    child->parent = owner.self();
    child->ownerPath = child->owners();
    return Value(1);
}

void registerCollections(NativeRegistry &registry)
{
    ClassDef list(kRelationship, "%Library.RegisteredObject");
    list.factory([] { return std::make_shared<DictCollection>(); });
    auto items = [](MethodCall &call) -> std::vector<std::shared_ptr<DictObject>> & {
        DictCollection &c = selfAs<DictCollection>(call);
        return c.owner->children[c.collection];
    };
    list.method("Count", [items](MethodCall &call) { return Value(qint64(items(call).size())); });
    list.method("GetAt", [items](MethodCall &call) -> Value {
        auto &v = items(call);
        const qint64 i = call.args.value(0).toInt64();
        if (i < 1 || i > qint64(v.size()))
            return Value();
        return asValue(v[size_t(i - 1)]);
    });
    list.method("Insert", [](MethodCall &call) {
        DictCollection &c = selfAs<DictCollection>(call);
        return attach(*c.owner, c.collection, c.element, dictObjectOf(call.args.value(0)), -1);
    });
    list.method("InsertAt", [](MethodCall &call) {
        DictCollection &c = selfAs<DictCollection>(call);
        const qint64 at = call.args.value(1).toInt64();
        if (at < 1)
            return Value(insertError("Position out of range in collection " + c.collection));
        return attach(*c.owner, c.collection, c.element, dictObjectOf(call.args.value(0)), qsizetype(at - 1));
    });
    list.method("RemoveAt", [items](MethodCall &call) -> Value {
        auto &v = items(call);
        const qint64 i = call.args.value(0).toInt64();
        if (i < 1 || i > qint64(v.size()))
            return Value();
        auto child = v[size_t(i - 1)];
        v.erase(v.begin() + (i - 1));
        child->detach();
        return asValue(child);
    });
    list.method("Clear", [items](MethodCall &call) {
        auto &v = items(call);
        for (auto &child : v)
            child->detach();
        v.clear();
        return Value(1);
    });
    list.method("Next", [items](MethodCall &call) -> Value {
        const qint64 i = call.args.value(0).toInt64() + 1;
        return i >= 1 && i <= qint64(items(call).size()) ? Value(i) : Value();
    });
    list.method("Previous", [items](MethodCall &call) -> Value {
        const qint64 size = qint64(items(call).size());
        const QByteArray from = call.args.value(0).toBytes();
        const qint64 i = from.isEmpty() ? size : call.args.value(0).toInt64() - 1;
        return i >= 1 && i <= size ? Value(i) : Value();
    });
    list.method("FindOref", [items](MethodCall &call) -> Value {
        auto target = dictObjectOf(call.args.value(0));
        auto &v = items(call);
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i] == target)
                return Value(qint64(i + 1));
        }
        return Value();
    });
    registry.addClass(std::move(list));

    ClassDef array(kArray, "%Library.RegisteredObject");
    array.factory([] { return std::make_shared<DictArray>(); });
    auto params = [](MethodCall &call) -> std::map<QByteArray, QByteArray, Collate> & {
        DictArray &a = selfAs<DictArray>(call);
        return a.owner ? a.owner->own.parameters : a.own;
    };
    array.method("Count", [params](MethodCall &call) { return Value(qint64(params(call).size())); });
    array.method("GetAt", [params](MethodCall &call) -> Value {
        auto &m = params(call);
        auto it = m.find(call.args.value(0).toBytes());
        return it == m.end() ? Value() : Value(it->second);
    });
    array.method("IsDefined", [params](MethodCall &call) {
        return Value::fromBool(params(call).count(call.args.value(0).toBytes()) != 0);
    });
    array.method("SetAt", [params](MethodCall &call) -> Value {
        const QByteArray key = call.args.value(1).toBytes();
        if (key.isEmpty())
            return Value(insertError("An array element needs a key"));
        params(call)[key] = call.args.value(0).toBytes();
        return Value(1);
    });
    array.method("RemoveAt", [params](MethodCall &call) -> Value {
        auto &m = params(call);
        auto it = m.find(call.args.value(0).toBytes());
        if (it == m.end())
            return Value();
        const QByteArray old = it->second;
        m.erase(it);
        return Value(old);
    });
    array.method("Clear", [params](MethodCall &call) {
        params(call).clear();
        return Value(1);
    });
    array.method("Next", [params](MethodCall &call) -> Value {
        auto &m = params(call);
        const QByteArray key = call.args.value(0).toBytes();
        auto it = key.isEmpty() ? m.begin() : m.upper_bound(key);
        return it == m.end() ? Value() : Value(it->first);
    });
    array.method("Previous", [params](MethodCall &call) -> Value {
        auto &m = params(call);
        const QByteArray key = call.args.value(0).toBytes();
        auto it = key.isEmpty() ? m.end() : m.lower_bound(key);
        if (it == m.begin())
            return Value();
        return Value(std::prev(it)->first);
    });
    registry.addClass(std::move(array));
}

// --- the family classes ------------------------------------------------------------------------

PropertyDef viewProperty(const ViewProp &prop, const QByteArray &className, SystemContext *context)
{
    auto check = [prop, className, context]() {
        const int version = versionNumber(context->profile());
        if (version < prop.minVersion || version > prop.maxVersion)
            throw MError("<PROPERTY DOES NOT EXIST>", prop.name + ',' + className);
    };
    PropertyDef def;
    def.name = prop.name;
    def.get = [prop, check](Process &p, ScriptObject &so) -> Value {
        check();
        DictObject &o = dictObject(so);
        switch (prop.kind) {
        case ViewProp::Field:
        case ViewProp::ReadOnly:
            return o.own.field(prop.target);
        case ViewProp::Name:
            return Value(o.own.name);
        case ViewProp::Owner:
            return Value(o.kind == DictKind::Class ? o.own.name : o.owners().value(prop.ownerIndex));
        case ViewProp::Collection:
            return collectionValue(p, o, prop.target);
        case ViewProp::Array:
            return arrayValue(p, o);
        case ViewProp::Stream:
            return streamValue(p, o);
        case ViewProp::Code: {
            // The code as one string: a server string is limited, the stream behind it is not.
            const QByteArray code = streamText(p, o);
            checkStringLength(code.size());
            return Value(code);
        }
        case ViewProp::TypeFlag:
            return Value::fromBool(o.own.field("ClassType").toBytes() == prop.target);
        case ViewProp::Binding: {
            auto it = o.children.find("SQLBinding");
            if (it == o.children.end() || it->second.empty())
                return Value();
            return asValue(it->second.front());
        }
        }
        return Value();
    };
    def.set = [prop, check](Process &p, ScriptObject &so, const Value &v) {
        check();
        DictObject &o = dictObject(so);
        switch (prop.kind) {
        case ViewProp::Field:
            o.own.setField(prop.target, v);
            return;
        case ViewProp::Name:
            o.own.name = v.toBytes();
            return;
        case ViewProp::Owner:
            // The older classes let their writers set the owning class; the owner is what the
            // id and the collection say, so the value is not kept.
            return;
        case ViewProp::Stream:
            if (v.isObject())
                setStreamText(o, readStream(p, v));
            else
                setStreamText(o, v.toBytes());
            return;
        case ViewProp::Code:
            setStreamText(o, v.toBytes());
            return;
        case ViewProp::TypeFlag: {
            const bool on = v.toBool();
            if (on)
                o.own.setField("ClassType", Value(prop.target));
            else if (o.own.field("ClassType").toBytes() == prop.target)
                o.own.setField("ClassType", Value());
            return;
        }
        case ViewProp::Binding: {
            std::vector<std::shared_ptr<DictObject>> &list = o.children["SQLBinding"];
            for (auto &old : list)
                old->detach();
            list.clear();
            if (v.toBytes().isEmpty())
                return;
            auto binding = dictObjectOf(v);
            const Value status = attach(o, "SQLBinding", DictKind::SQLBinding, binding, 0);
            if (isErrorStatus(status))
                throw MError("<INVALID OREF>", prop.name);
            return;
        }
        case ViewProp::Collection:
        case ViewProp::Array:
        case ViewProp::ReadOnly:
            break;
        }
        throw MError(kCannotSet, prop.name);
    };
    return def;
}

void registerFamilyClass(NativeRegistry &registry, const FamilyClass &fc, SystemContext *context)
{
    const QByteArray name = fc.name;
    const DictKind kind = fc.kind;
    const Family family = fc.family;
    auto requireAvailable = [fc, context]() {
        if (!available(fc, versionNumber(context->profile())))
            throw MError("<CLASS DOES NOT EXIST>", fc.name);
    };
    // The object holder opens class parameters in every generation.
    const bool alwaysOpen = kind == DictKind::Parameter && family == Family::Legacy;
    auto requireOpenable = [requireAvailable, alwaysOpen]() {
        if (!alwaysOpen)
            requireAvailable();
    };

    ClassDef def(name, "%Library.RegisteredObject");
    def.factory([kind, family] { return std::make_shared<DictObject>(kind, family); });
    for (const ViewProp &prop : parseProps(fc.properties))
        def.property(viewProperty(prop, name, context));

    def.method("%OnNew", [requireAvailable, kind](MethodCall &call) -> Value {
        if (tInternalCreation == 0)
            requireAvailable();
        DictObject &o = dictObject(*call.self);
        if (!call.args.has(0))
            return Value(1);
        const QByteArray id = call.args.value(0).toBytes();
        if (kind == DictKind::Class) {
            o.own.name = id;
            return Value(1);
        }
        // "Cls:Prop:" names the owners, then the member (a trailing empty part is ignored).
        QList<QByteArray> parts = id.contains(':') ? id.split(':') : id.split('.');
        const int depth = depthOf(kind);
        o.ownerPath = parts.mid(0, depth);
        o.own.name = parts.value(depth);
        return Value(1);
    });
    def.method("%Save", [](MethodCall &call) { return saveObject(call.process, dictObject(*call.self)); });
    def.method("%Close", [](MethodCall &) { return Value(1); });
    def.method("%Id", [](MethodCall &call) -> Value {
        DictObject &o = dictObject(*call.self);
        return o.persisted ? Value(o.id()) : Value();
    });

    def.classMethod("%OpenId", [requireOpenable, kind, family, context](MethodCall &call) -> Value {
        requireOpenable();
        const QByteArray id = call.args.value(0).toBytes();
        const int depth = depthOf(kind);
        QList<QByteArray> parts = splitOpenId(id, depth);
        const int version = versionNumber(context->profile());
        if (!parts.isEmpty())
            parts[0] = readableClassName(call.process.store(), parts[0], version);
        if (parts.size() == depth + 1) {
            if (auto cls = dictstore::readClass(call.process.store(), parts.front())) {
                const DictData *found = kind == DictKind::Class ? &*cls : findStored(*cls, kind, parts);
                if (found) {
                    DictData copy = *found;
                    if (kind == DictKind::Class)
                        copy.name = parts.front();
                    auto o = buildObject(call.process, family, copy, version);
                    o->ownerPath = parts.mid(0, depth);
                    return asValue(o);
                }
            }
        }
        if (kind == DictKind::Parameter && parts.size() == 2) {
            // Parameters some other facility declares (query catalogues) read the same way.
            if (auto info = context->findParameter(call.process.store(), parts.at(0), parts.at(1))) {
                auto o = makeObject<DictObject>(call.process, classFor(family, kind).name);
                o->own.name = info->name;
                o->own.setField("Default", Value(info->defaultValue));
                o->ownerPath = {info->className};
                return asValue(o);
            }
        }
        return Value();
    });
    // The class list of an object-API 4.2 server already comes from %Dictionary.ClassDefinition,
    // which then answers whether a class is defined before the rest of its family exists.
    const bool asksFrom42 = kind == DictKind::Class && family == Family::Dictionary;
    auto requireAskable = [requireOpenable, asksFrom42, context]() {
        if (!asksFrom42 || versionNumber(context->profile()) < 42)
            requireOpenable();
    };
    // Whether the id names a stored item in the namespace whose globals are given.
    auto exists = [requireAskable, kind, context](const GlobalStore &globals, const QByteArray &id) {
        requireAskable();
        const int depth = depthOf(kind);
        QList<QByteArray> parts = splitOpenId(id, depth);
        if (parts.size() != depth + 1)
            return false;
        parts[0] = readableClassName(globals, parts[0], versionNumber(context->profile()));
        auto cls = dictstore::readClass(globals, parts.front());
        if (cls && (kind == DictKind::Class || findStored(*cls, kind, parts)))
            return true;
        return kind == DictKind::Parameter && context->findParameter(globals, parts.at(0), parts.at(1)).has_value();
    };
    def.classMethod("%ExistsId", [exists](MethodCall &call) {
        return Value::fromBool(exists(call.process.store(), call.args.value(0).toBytes()));
    });
    def.classMethod("%Exists", [exists](MethodCall &call) {
        return Value::fromBool(exists(call.process.store(), idArgument(call.args.value(0))));
    });
    def.classMethod("%DeleteId", [requireAvailable, kind](MethodCall &call) -> Value {
        requireAvailable();
        const QByteArray id = call.args.value(0).toBytes();
        GlobalStore &store = call.process.store();
        if (kind == DictKind::Class) {
            return dictstore::deleteClass(store, id) ? Value(1)
                                                     : Value(errorStatus(5810, {Value(QByteArray("class")), Value(id)}));
        }
        const int depth = depthOf(kind);
        const QList<QByteArray> parts = splitOpenId(id, depth);
        const bool removed = parts.size() == depth + 1 && store.withLock([&](GlobalData &data) {
            auto cls = dictstore::readClass(data, parts.front());
            if (!cls || !findStored(*cls, kind, parts))
                return false;
            DictData *owner = &*cls;
            const std::vector<DictKind> kinds = ownerKinds(kind);
            for (size_t i = 0; i < kinds.size(); ++i)
                owner = owner->child(kindInfo(kinds[i]).collection, parts.at(qsizetype(i) + 1));
            std::vector<DictData> &list = owner->list(kindInfo(kind).collection);
            const QByteArray member = parts.at(depth);
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const DictData &d) {
                                          return kind == DictKind::SQLBinding || d.name == member;
                                      }),
                       list.end());
            dictstore::writeClassLocked(data, std::move(*cls));
            return true;
        });
        return removed ? Value(1) : Value(errorStatus(5810, {Value(QByteArray(classFor(Family::Dictionary, kind).name)), Value(id)}));
    });
    registry.addClass(std::move(def));
}

} // namespace

QByteArray storedClassName(const GlobalStore &store, const QByteArray &name, int version)
{
    return readableClassName(store, name, version);
}

void registerDictionaryClasses(NativeRegistry &registry, SystemContext &system)
{
    registerStatusMessage(5659, "Property '%1' required");
    registerStatusMessage(5805, "ID key not unique for extent '%1', ID '%2'");
    registerCollections(registry);
    for (const FamilyClass &fc : familyClasses())
        registerFamilyClass(registry, fc, &system);

    NativeRoutine api("%apiOBJ");
    // Delete(classes): removes each class of the comma-separated list; the status names every
    // class that was not there.
    api.label("Delete", [&system](RoutineCall &call) -> Value {
        QByteArray status = "1";
        for (const QByteArray &raw : call.args.value(0).toBytes().split(',')) {
            // Generation 3 names classes without their package, as %OpenId reads them.
            const QByteArray name =
                readableClassName(call.process.store(), raw.trimmed(), versionNumber(system.profile()));
            if (name.isEmpty())
                continue;
            if (!dictstore::deleteClass(call.process.store(), name))
                status = appendStatus(Value(status), Value(errorStatus(5351, {Value(name)})));
        }
        return status == "1" ? Value(1) : Value(status);
    });
    registry.addRoutine(std::move(api));
}

} // namespace ts
