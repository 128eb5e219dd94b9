#pragma once
// The class dictionary: the stored class definitions (dictionarymodel.h) and the two families of
// native classes through which server code and the programs read and write them:
//
//   older family (server generations 3 and 4): %ClassDefinition, %PropertyDefinition,
//     %MethodDefinition, %QueryDefinition, %ParameterDefinition, %IndexDefinition,
//     %ForeignKeyDefinition, %TriggerDefinition, %StorageDefinition, %StorageDataDefinition,
//     %StorageDataValueDefinition, %StorageIndexDefinition, %StorageSQLDefinition (the SQL binding),
//     %StorageSQLMapDefinition, %StorageSQLMapDataDefinition, %StorageSQLMapRowIdSpecDefinition,
//     %StorageSQLMapSubscriptDefinition, %StorageSQLMapSubInvCondDef;
//   %Dictionary family: %Dictionary.ClassDefinition (generation 5 on) and its member classes
//     (from 4.2 on; the SQL map classes and %Dictionary.XDataDefinition from 5 on), with
//     projections and UDL texts.
//
// Which classes and properties exist follows the server profile: a class the profile lacks raises
// <CLASS DOES NOT EXIST>, a property it lacks <PROPERTY DOES NOT EXIST>. %ParameterDefinition's
// %OpenId("class.name") and %ExistsId answer in every profile (the object holder uses them).
//
// Objects: %New(id) makes a new definition; for a member the id names its owners and itself
// ("Cls:Prop:", "Cls:Storage:Data", with "." on generation 3), which attaches it to them even
// before it is inserted anywhere. Collections (%Library.RelationshipObject) offer Count, GetAt,
// Insert, InsertAt, RemoveAt, Clear, Next, FindOref; parameter arrays (%Library.ArrayOfDataTypes)
// GetAt, SetAt, Next, Previous, Count, IsDefined, RemoveAt, Clear; text streams are stream objects.
// %OpenId("Cls") or %OpenId("Cls||Member") read a definition, %ExistsId and %Exists($lb(id))
// ask, %Save writes the object with everything it holds below it (members it never saw are kept,
// members removed from a collection it read are deleted) and answers a %Status, %DeleteId
// removes. Delete^%apiOBJ(class) removes a class.

#include "testserver/script/classsource.h"
#include "testserver/script/objects.h"
#include "testserver/store/globalstore.h"
#include "testserver/system/classqueries.h"
#include "testserver/system/dictionarymodel.h"

#include <memory>

namespace ts {

class SystemContext;

// The helper class whose definition makes the dictionary's Summary rows carry the class type as
// text in their fourth column (see registerDictionary).
inline const QByteArray kClassTypeQueryClass = QByteArrayLiteral("%Library.TMClassDefinitionQuery");

// Registers both families, the collection classes and Delete^%apiOBJ, and the dictionary's class
// catalogue as a fallback query provider.
void registerDictionary(NativeRegistry &registry, SystemContext &system);

// The name under which the dictionary stores the class a client names: generation 3 names classes
// without their package ("Person" for "Sample.Person"); every other name is returned unchanged.
QByteArray storedClassName(const GlobalStore &store, const QByteArray &name, int version);

// The stored classes as the interpreter runs them (superclasses, properties, methods with their
// code, parameters, a stamp that changes with every save or delete).
std::shared_ptr<ClassSourceProvider> dictionaryClassSource(std::shared_ptr<GlobalStore> store);

// The dictionary's classes as the class queries list them (ClassInfo, Summary, IndexInfo,
// Extent of persistent classes with their stored objects).
QList<CatalogClass> dictionaryCatalog(const GlobalStore &store);

} // namespace ts
