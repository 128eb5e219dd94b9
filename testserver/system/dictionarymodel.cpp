/*
 * Converts class definitions between subscripted nodes of a global and nested DictData trees. A
 * static table says, for each kind of object, which collections, parameter array and text stream
 * may sit below it; the recursive reader and writer both follow that table, so a change there
 * alters the stored layout in both directions. Saving a class replaces its whole subtree and gives
 * it a new, higher stamp, while deleting it drops its compiled entry too. Functions taking a
 * GlobalStore go through the store's own calls, and those taking a GlobalData work on data the
 * caller has already locked.
 */
#include "testserver/system/dictionarymodel.h"

#include "testserver/script/horolog.h"

#include <QDateTime>
#include <QSet>

namespace ts {

namespace {

using K = DictKind;

// Rows must stand in the order of the DictKind enumerators, because kindInfo() uses the enum value
// as the index: a row out of place silently describes another kind. The table is built on first
// use and lives until the program ends, so references into it stay valid.
const std::vector<DictKindInfo> &kindTable()
{
    static const std::vector<DictKindInfo> table{
        {K::Class, K::Class, "", false, nullptr,
         {K::Property, K::Method, K::Query, K::Parameter, K::Index, K::ForeignKey, K::Trigger, K::Projection,
          K::UDLText, K::Storage, K::XData}},
        {K::Property, K::Class, "Properties", true, nullptr, {K::PropertyUDLText}},
        {K::Method, K::Class, "Methods", false, "Implementation", {}},
        {K::Query, K::Class, "Queries", true, nullptr, {}},
        {K::Parameter, K::Class, "Parameters", false, nullptr, {}},
        {K::Index, K::Class, "Indices", true, nullptr, {}},
        {K::ForeignKey, K::Class, "ForeignKeys", false, nullptr, {}},
        {K::Trigger, K::Class, "Triggers", false, nullptr, {}},
        {K::Projection, K::Class, "Projections", true, nullptr, {}},
        {K::UDLText, K::Class, "UDLTexts", false, "Content", {}},
        {K::PropertyUDLText, K::Property, "UDLTexts", false, "Content", {}},
        {K::Storage, K::Class, "Storages", false, nullptr,
         {K::StorageData, K::StorageIndex, K::SQLBinding, K::SQLMap}},
        {K::StorageData, K::Storage, "Data", false, nullptr, {K::StorageDataValue}},
        {K::StorageDataValue, K::StorageData, "Values", false, nullptr, {}},
        {K::StorageIndex, K::Storage, "Indices", false, nullptr, {}},
        {K::SQLBinding, K::Storage, "SQLBinding", false, nullptr, {}},
        {K::SQLMap, K::Storage, "SQLMaps", false, nullptr, {K::SQLMapData, K::SQLMapRowIdSpec, K::SQLMapSubscript}},
        {K::SQLMapData, K::SQLMap, "Data", false, nullptr, {}},
        {K::SQLMapRowIdSpec, K::SQLMap, "RowIdSpecs", false, nullptr, {}},
        {K::SQLMapSubscript, K::SQLMap, "Subscripts", false, nullptr,
         {K::SQLMapInvalidCondition, K::SQLMapAccessVar}},
        {K::SQLMapInvalidCondition, K::SQLMapSubscript, "Invalidconditions", false, nullptr, {}},
        {K::SQLMapAccessVar, K::SQLMapSubscript, "Accessvars", false, nullptr, {}},
        {K::XData, K::Class, "XDatas", false, "Data", {}},
    };
    return table;
}

// A field missing from this set is treated as text unless fieldType() names it: it would then
// default to empty instead of 0, and its values would not be reduced to 0/1.
const QSet<QByteArray> &booleanFields()
{
    static const QSet<QByteArray> names{
        "Final", "Abstract", "SqlRowIdPrivate", "DdlAllowed", "Hidden", "ClassDefinitionError",
        "NoContext", "Dynamic", "Private", "Calculated", "Required", "MultiDimensional", "Transient",
        "SqlComputed", "Relationship", "NotInheritable", "ReadOnly", "ClassMethod", "SqlProc", "ServerOnly",
        "NotForProperty", "WebMethod", "SqlView", "Extent", "IdKey", "PrimaryKey", "Unique",
        "ConditionalWithHostVars", "Internal", "Deprecated"};
    return names;
}

const QByteArray kStreamNoLineEnd = QByteArrayLiteral("NoLineEnd");
const QByteArray kFaultGlobal = QByteArrayLiteral("KRVFault");
const QByteArray kFaultKind = QByteArrayLiteral("DictionarySave");

// Rebuilds the text by ending every line with CR LF and then removing the final one if the marker
// node is on. Lines "a" and "b" give "a\r\nb\r\n", or "a\r\nb" with the marker.
QByteArray joinStreamLines(const GlobalTree::Node &node)
{
    QByteArray text;
    bool open = false;
    for (const auto &[key, child] : node.children) {
        // The marker is a sibling of the numbered lines, so it must be skipped here or it would be
        // added as a line of text. Its effect waits until after the loop, whatever its place among
        // the keys.
        if (key == kStreamNoLineEnd) {
            open = child->value && child->value->text != "0" && !child->value->text.isEmpty();
            continue;
        }
        text += (child->value ? child->value->text : QByteArray()) + "\r\n";
    }
    if (open && text.endsWith("\r\n"))
        text.chop(2);
    return text;
}

// Recurses through the collections below node. The name of the top object is left empty, since
// only the caller knows where it comes from: a member's name is its node's value, but a class's is
// its subscript.
DictData readNode(DictKind kind, const GlobalTree::Node &node)
{
    const DictKindInfo &info = kindInfo(kind);
    DictData d;
    d.kind = kind;
    for (const auto &[key, child] : node.children) {
        // Collections are tested first because one key can mean different things: "Parameters"
        // below a class is a list of member objects, while below a property it is the key/value
        // array handled in the next branch.
        if (const auto ck = childKind(kind, key)) {
            std::vector<DictData> &items = d.children[key];
            for (const auto &[position, item] : child->children) {
                // Positions are dropped and just their order is kept. Members stored at 1 and 3
                // come back as two items, and the next write numbers them 1 and 2.
                Q_UNUSED(position);
                DictData member = readNode(*ck, *item);
                member.name = item->value ? item->value->text : QByteArray();
                items.push_back(std::move(member));
            }
        } else if (info.hasParameters && key == "Parameters") {
            for (const auto &[name, value] : child->children)
                d.parameters[name] = value->value ? value->value->text : QByteArray();
        } else if (info.stream && key == info.stream) {
            d.stream = joinStreamLines(*child);
        } else if (child->value) {
            d.fields[key] = Value::fromStored(*child->value);
        }
    }
    return d;
}

// Writes what lies below at, but not the value of at itself: the caller sets that, as a stamp for
// a class and as the name for a member. Nothing is removed here, so old nodes must be killed
// beforehand or dropped fields and surplus members would survive.
void writeNode(GlobalData &data, const Subscripts &at, const DictData &d)
{
    const DictKindInfo &info = kindInfo(d.kind);
    for (const auto &[name, value] : d.fields) {
        if (value.isAbsent())
            continue;
        data.set(dictstore::kGlobal, at + Subscripts{name}, value.toStored());
    }
    if (info.hasParameters) {
        for (const auto &[key, value] : d.parameters) {
            if (!key.isEmpty())
                data.set(dictstore::kGlobal, at + Subscripts{"Parameters", key}, StoredValue{value, false});
        }
    }
    if (info.stream && !d.stream.isEmpty()) {
        const QByteArray streamName = info.stream;
        qsizetype from = 0;
        qint64 line = 0;
        while (from < d.stream.size()) {
            qsizetype end = d.stream.indexOf("\r\n", from);
            const bool last = end < 0;
            if (last)
                end = d.stream.size();
            data.set(dictstore::kGlobal, at + Subscripts{streamName, QByteArray::number(++line)},
                     StoredValue{d.stream.mid(from, end - from), false});
            if (last) {
                data.set(dictstore::kGlobal, at + Subscripts{streamName, kStreamNoLineEnd}, StoredValue{"1", true});
                break;
            }
            from = end + 2;
        }
    }
    for (const auto &[collection, items] : d.children) {
        qint64 n = 0;
        for (const DictData &item : items) {
            const Subscripts here = at + Subscripts{collection, QByteArray::number(++n)};
            data.set(dictstore::kGlobal, here, StoredValue{item.name, false});
            writeNode(data, here, item);
        }
    }
}

} // namespace

const DictKindInfo &kindInfo(DictKind kind)
{
    return kindTable().at(size_t(kind));
}

// The parent is needed because collection names repeat: "Data" is a collection of both a storage
// and an SQL map, and "Indices" of both a class and a storage.
std::optional<DictKind> childKind(DictKind parent, const QByteArray &collection)
{
    for (DictKind k : kindInfo(parent).children) {
        if (collection == kindInfo(k).collection)
            return k;
    }
    return std::nullopt;
}

FieldType fieldType(const QByteArray &field)
{
    if (booleanFields().contains(field))
        return FieldType::Boolean;
    if (field == "ProcedureBlock")
        return FieldType::OptionalBoolean;
    if (field == "SequenceNumber" || field == "TextType" || field == "System")
        return FieldType::Integer;
    return FieldType::Text;
}

// Must agree with normalizedField(), since setField() compares the two results to decide whether a
// field is stored at all. The default can depend on the kind: "CodeMode" is "code" for a method
// and empty elsewhere.
Value fieldDefault(DictKind kind, const QByteArray &field)
{
    if (kind == DictKind::Method && field == "CodeMode")
        return Value("code");
    const FieldType type = fieldType(field);
    return type == FieldType::Text || type == FieldType::OptionalBoolean ? Value() : Value(0);
}

Value normalizedField(const QByteArray &field, const Value &value)
{
    switch (fieldType(field)) {
    case FieldType::Boolean:
        return Value::fromBool(value.toBool());
    case FieldType::OptionalBoolean:
        return value.toBytes().isEmpty() ? Value() : Value::fromBool(value.toBool());
    case FieldType::Integer:
        return Value(value.toInt64());
    case FieldType::Text:
        break;
    }
    // An object value is flattened to its bytes so that the model holds plain data; other values
    // pass through unchanged.
    return value.isObject() ? Value(value.toBytes()) : value;
}

Value DictData::field(const QByteArray &name) const
{
    auto it = fields.find(name);
    return it == fields.end() ? fieldDefault(kind, name) : it->second;
}

// Normalizes before comparing, so a false value given for "Final" becomes 0, equals the default
// and erases the entry. Setting a field back to its default thus removes it from the next write,
// and field() supplies it again on reading.
void DictData::setField(const QByteArray &name, const Value &value)
{
    const Value v = normalizedField(name, value);
    if (v == fieldDefault(kind, name))
        fields.erase(name);
    else
        fields[name] = v;
}

const std::vector<DictData> *DictData::findList(const QByteArray &collection) const
{
    auto it = children.find(collection);
    return it == children.end() ? nullptr : &it->second;
}

// Looks up with find() because operator[] would add an empty collection. If names repeat, the
// first match wins. The pointer refers into a vector, so adding or removing items in that
// collection can invalidate it.
DictData *DictData::child(const QByteArray &collection, const QByteArray &name)
{
    auto it = children.find(collection);
    if (it == children.end())
        return nullptr;
    for (DictData &d : it->second) {
        if (d.name == name)
            return &d;
    }
    return nullptr;
}

const DictData *DictData::child(const QByteArray &collection, const QByteArray &name) const
{
    // Casting away const is sound because the other overload searches without changing anything.
    return const_cast<DictData *>(this)->child(collection, name);
}

namespace dictstore {

std::optional<DictData> readClass(const GlobalData &data, const QByteArray &className)
{
    if (className.isEmpty())
        return std::nullopt;
    const GlobalTree *tree = data.tree(kGlobal);
    const GlobalTree::Node *node = tree ? tree->find({className}) : nullptr;
    if (!node)
        return std::nullopt;
    DictData d = readNode(DictKind::Class, *node);
    // The class node's value holds the stamp, so the name has to come from the argument.
    d.name = className;
    return d;
}

std::optional<DictData> readClass(const GlobalStore &store, const QByteArray &className)
{
    // The whole tree is copied under one read lock, so the result cannot mix two saves.
    return store.withReadLock([&](const GlobalData &data) { return readClass(data, className); });
}

bool exists(const GlobalStore &store, const QByteArray &className)
{
    return !className.isEmpty() && store.data(kGlobal, {className}) != 0;
}

// Takes cls by value, so the times filled in here do not reach the caller's copy.
void writeClassLocked(GlobalData &data, DictData cls)
{
    // The old stamp and creation time must be read before the kill below, which removes them.
    const std::optional<StoredValue> old = data.get(kGlobal, {cls.name});
    const std::optional<StoredValue> created = data.get(kGlobal, {cls.name, "TimeCreated"});
    const std::optional<StoredValue> last = data.get(kGlobal, {});
    // Taking the larger of the two keeps a class's stamp rising even if the global's root value is
    // missing or behind: root 7 and class 9 give 10, and a first save in an empty global gives 1.
    const qint64 stamp = std::max(last ? Value::fromStored(*last).toInt64() : 0,
                                  old ? Value::fromStored(*old).toInt64() : 0) + 1;
    const QByteArray now = horologNow();
    cls.fields["TimeChanged"] = Value(now);
    // A stored creation time overrides the one in cls. The one in cls counts just for a class not
    // stored yet, and the current time is the last resort.
    if (created)
        cls.fields["TimeCreated"] = Value::fromStored(*created);
    else if (!cls.fields.count("TimeCreated"))
        cls.fields["TimeCreated"] = Value(now);
    data.kill(kGlobal, {cls.name});
    data.set(kGlobal, {}, StoredValue{QByteArray::number(stamp), true});
    data.set(kGlobal, {cls.name}, StoredValue{QByteArray::number(stamp), true});
    writeNode(data, {cls.name}, cls);
}

bool deleteClass(GlobalStore &store, const QByteArray &className)
{
    if (className.isEmpty())
        return false;
    // The check and both kills share one lock, so no other writer can come between them. The root
    // stamp is left alone, so a class deleted and created again gets a higher stamp than before.
    return store.withLock([&](GlobalData &data) {
        if (data.data(kGlobal, {className}) == 0)
            return false;
        data.kill(kGlobal, {className});
        data.kill(kCompiledGlobal, {className});
        return true;
    });
}

void markCompiled(GlobalStore &store, const QByteArray &className)
{
    if (!className.isEmpty())
        store.set(kCompiledGlobal, {className}, StoredValue{horologNow(), false});
}

bool isCompiled(const GlobalStore &store, const QByteArray &className)
{
    return !className.isEmpty() && store.data(kCompiledGlobal, {className}) != 0;
}

QList<QByteArray> classNames(const GlobalStore &store)
{
    QList<QByteArray> names;
    store.withReadLock([&](const GlobalData &data) {
        // Starting from the empty subscript yields the first name, and an empty result marks the
        // end. Holding the lock for the whole walk keeps a save or delete from shifting the names
        // between steps.
        for (QByteArray n = data.order(kGlobal, {QByteArray()}); !n.isEmpty(); n = data.order(kGlobal, {n}))
            names.append(n);
    });
    return names;
}

QByteArray stamp(const GlobalStore &store, const QByteArray &className)
{
    const auto v = store.get(kGlobal, {className});
    return v ? v->text : QByteArray();
}

QByteArray horologNow()
{
    // The clock is read once, in local time, so day and seconds cannot fall on different sides of
    // midnight. Fractions are cut off: 12:00:01.9 gives 43201.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const qint64 day = horolog::fromDate(date.year(), date.month(), date.day());
    return QByteArray::number(day) + ',' + QByteArray::number(now.time().msecsSinceStartOfDay() / 1000);
}

void injectSaveFailure(GlobalStore &store, const QByteArray &objectId, const QByteArray &text, int skip)
{
    store.withLock([&](GlobalData &data) {
        data.set(kFaultGlobal, {kFaultKind, objectId}, StoredValue{text, false});
        if (skip > 0)
            data.set(kFaultGlobal, {kFaultKind, objectId, "skip"}, StoredValue{QByteArray::number(skip), true});
        else
            data.kill(kFaultGlobal, {kFaultKind, objectId, "skip"});
    });
}

// Changes the count or removes the entry, so the caller must hold the write lock. With a skip of
// 2, the first call stores 1, the second removes the count, the third returns the text and
// disarms, and a fourth finds nothing.
std::optional<QByteArray> takeSaveFailure(GlobalData &data, const QByteArray &objectId)
{
    if (objectId.isEmpty() || data.data(kFaultGlobal, {kFaultKind, objectId}) == 0)
        return std::nullopt;
    const auto skip = data.get(kFaultGlobal, {kFaultKind, objectId, "skip"});
    const qint64 left = skip ? Value::fromStored(*skip).toInt64() : 0;
    if (left > 0) {
        if (left == 1)
            data.kill(kFaultGlobal, {kFaultKind, objectId, "skip"});
        else
            data.set(kFaultGlobal, {kFaultKind, objectId, "skip"}, StoredValue{QByteArray::number(left - 1), true});
        return std::nullopt;
    }
    const auto text = data.get(kFaultGlobal, {kFaultKind, objectId});
    // Killing the entry makes the failure fire once.
    data.kill(kFaultGlobal, {kFaultKind, objectId});
    QByteArray message = text ? text->text : QByteArray();
    // An entry armed with empty text still fails the save, with a message that names the object.
    if (message.isEmpty())
        message = "Save of '" + objectId + "' refused by fault injection";
    return message;
}

} // namespace dictstore

} // namespace ts
