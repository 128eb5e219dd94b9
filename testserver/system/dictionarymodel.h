#pragma once
// The class dictionary's stored model: one tree per class definition, kept in the global
// ^KRVClassDef so that it lives in the store (and in the data file) like any other data.
//
// Layout (every name in the subscripts is the dictionary's own property name):
//   ^KRVClassDef                                  the last stamp handed out
//   ^KRVClassDef(cls)                             the class's stamp (changes with every save)
//   ^KRVClassDef(cls,field)                       a class keyword ("Super", "ClassType", ...)
//   ^KRVClassDef(cls,collection,n)                the name of the n-th member of a collection
//                                                 ("Properties", "Methods", "Storages", ...)
//   ^KRVClassDef(cls,collection,n,field)          a keyword of that member
//   ^KRVClassDef(cls,collection,n,"Parameters",k) a member's parameter array (key k)
//   ^KRVClassDef(cls,collection,n,stream,i)       line i of a text stream ("Implementation",
//                                                 "Content", an XData's "Data"); each line ends
//                                                 with CR LF, except the last when the stream
//                                                 node "NoLineEnd" is 1
//   ...,collection,n,collection,m,...             nested members (storage data, SQL maps, ...)
// Fields equal to their default are left out; the rest keep whether they are numbers.
//
// Both dictionary families (the older %ClassDefinition one and %Dictionary) are views over this
// one model; the property names they use are mapped in dictionaryclasses.cpp.

#include "testserver/script/value.h"
#include "testserver/store/globalstore.h"

#include <QByteArray>
#include <QList>
#include <map>
#include <optional>
#include <vector>

namespace ts {

enum class DictKind : quint8 {
    Class,
    Property,
    Method,
    Query,
    Parameter,
    Index,
    ForeignKey,
    Trigger,
    Projection,
    UDLText,          // a text of the class
    PropertyUDLText,  // a text of a property
    Storage,
    StorageData,
    StorageDataValue,
    StorageIndex,
    SQLBinding,       // the older dictionary's SQL storage object (at most one per storage)
    SQLMap,
    SQLMapData,
    SQLMapRowIdSpec,
    SQLMapSubscript,
    SQLMapInvalidCondition,
    SQLMapAccessVar,
    XData,            // a named block of data (XML, JSON, text) of the class
};

// What the model knows about one kind of object.
struct DictKindInfo {
    DictKind kind;
    DictKind parent;             // Class for the class itself
    const char *collection;      // its collection in the parent ("Properties", ...)
    bool hasParameters;          // carries a parameter array
    const char *stream;          // the name of its text stream, or nullptr
    std::vector<DictKind> children;
};
const DictKindInfo &kindInfo(DictKind kind);
// The kind whose parent collection has that name, below parent; nullopt when there is none.
std::optional<DictKind> childKind(DictKind parent, const QByteArray &collection);

// OptionalBoolean: a %Boolean without an initial value, whose "" (unset) differs from 0 (a
// method's ProcedureBlock is "" when it follows its class).
enum class FieldType : quint8 { Text, Boolean, OptionalBoolean, Integer };
// The type of a canonical field (unknown names are texts).
FieldType fieldType(const QByteArray &field);
// The value a field has when it was never set.
Value fieldDefault(DictKind kind, const QByteArray &field);
// Booleans become 0/1, integers whole numbers; texts stay as given.
Value normalizedField(const QByteArray &field, const Value &value);

// One stored object with everything below it, as plain data.
struct DictData {
    DictKind kind = DictKind::Class;
    QByteArray name;
    std::map<QByteArray, Value> fields;                 // only fields that were set
    std::map<QByteArray, QByteArray, Collate> parameters; // the parameter array, in collation order
    QByteArray stream;                                  // the text stream's content
    std::map<QByteArray, std::vector<DictData>> children; // by collection name, in order

    Value field(const QByteArray &name) const;
    void setField(const QByteArray &name, const Value &value);
    std::vector<DictData> &list(const QByteArray &collection) { return children[collection]; }
    const std::vector<DictData> *findList(const QByteArray &collection) const;
    // The child of that name in the collection, or null.
    DictData *child(const QByteArray &collection, const QByteArray &name);
    const DictData *child(const QByteArray &collection, const QByteArray &name) const;
};

// Reads and writes class trees in the store. Every function takes the store's lock itself
// (the *Locked variants work inside a withLock the caller holds).
namespace dictstore {

inline const QByteArray &kGlobal = ClassDefinitionGlobal;

std::optional<DictData> readClass(const GlobalData &data, const QByteArray &className);
std::optional<DictData> readClass(const GlobalStore &store, const QByteArray &className);
bool exists(const GlobalStore &store, const QByteArray &className);
// Replaces the stored class with cls (a new stamp; TimeChanged now, TimeCreated kept or now).
void writeClassLocked(GlobalData &data, DictData cls);
// False when there was no such class. The class's compiled form goes with it.
bool deleteClass(GlobalStore &store, const QByteArray &className);
// The compiled form of a class: ^KRVCompiled(cls) holds the $HOROLOG of its last clean compile.
// A definition saved later keeps the older compiled form, as the server keeps it until the next
// compile.
inline const QByteArray kCompiledGlobal = QByteArrayLiteral("KRVCompiled");
void markCompiled(GlobalStore &store, const QByteArray &className);
bool isCompiled(const GlobalStore &store, const QByteArray &className);
QList<QByteArray> classNames(const GlobalStore &store);
QByteArray stamp(const GlobalStore &store, const QByteArray &className);

// The current time as $HOROLOG gives it ("day,second").
QByteArray horologNow();

// Fault injection for tests: the next %Save of the dictionary object with that id ("Cls" for a
// class, "Cls||Member", "Cls||Storage||Data" below it) fails with an error status carrying
// text, after `skip` saves of it have gone through. Kept in ^KRVFault("DictionarySave",id) so
// that a test can also arm it over the wire.
void injectSaveFailure(GlobalStore &store, const QByteArray &objectId, const QByteArray &text, int skip = 0);
// Consumes an armed failure for the id: its text, or nothing when the save may go ahead.
std::optional<QByteArray> takeSaveFailure(GlobalData &data, const QByteArray &objectId);

} // namespace dictstore

} // namespace ts
