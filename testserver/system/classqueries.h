#pragma once
// The class-dictionary queries the programs run through RunQuery^%ZQRTLK, served from a
// catalogue of classes: %Library.ClassDefinition:ClassInfo and %Dictionary.ClassDefinition:Summary
// (one row per class), %Library.CompiledClass:IndexInfo (the indices of the class named by the
// argument) and Extent of every persistent class of the catalogue (its objects, the ID first),
// with the class parameter EXTENTQUERYSPEC naming the Extent columns. Tests register a catalogue
// of their own; sampleClassCatalog() is a small one for demos; the class dictionary feeds one
// with its stored classes (dictionaryCatalog in dictionary.h).

#include "testserver/system/queryprovider.h"

#include <QByteArray>
#include <QList>
#include <functional>

namespace ts {

struct CatalogIndex {
    QByteArray name;
    QByteArray properties; // "Name,Age"
    QByteArray type;       // "index", "bitmap", "key", "idkey"
    bool unique = false;
    bool primaryKey = false;
};

struct CatalogObject {
    QByteArray id;
    QList<QByteArray> values; // in the order of the class's extent spec
};

struct CatalogClass {
    QByteArray name;
    QByteArray super; // comma-separated
    bool hidden = false;
    bool datatype = false;
    int system = 0;
    bool final = false;
    bool persistent = false;
    bool serial = false;
    bool abstract = false;
    QByteArray classType;   // "datatype", "persistent", "serial" ...; "" reads from the flags above
    QByteArray timeChanged; // horolog "day,second"
    QByteArray sqlTableName;
    QList<CatalogIndex> indices;
    QByteArray extentSpec;  // the EXTENTQUERYSPEC default, "Name,Age"
    QList<CatalogObject> objects;
};

class ClassCatalogQueryProvider : public QueryProvider {
public:
    explicit ClassCatalogQueryProvider(QList<CatalogClass> classes);
    // A catalogue that changes and may differ between namespaces: source() is asked afresh, with
    // the asking job's globals, for every lookup and run.
    explicit ClassCatalogQueryProvider(std::function<QList<CatalogClass>(const GlobalStore &globals)> source);

    // The newer Summary layout: its fourth column (after name, superclasses and hidden) holds the
    // class type as text instead of the datatype flag. Asked for every run.
    void setClassTypeColumn(std::function<bool(const GlobalStore &globals)> typeColumn)
    {
        FTypeColumn = std::move(typeColumn);
    }

    // The row specifications, as the compiled queries report them.
    static const QByteArray &classInfoSpec();
    static const QByteArray &summarySpec();
    static const QByteArray &indexInfoSpec();

    std::optional<CompiledQueryInfo> findQuery(const GlobalStore &globals, const QByteArray &className,
                                               const QByteArray &queryName) const override;
    std::optional<ParameterInfo> findParameter(const GlobalStore &globals, const QByteArray &className,
                                               const QByteArray &parameterName) const override;
    void run(const GlobalStore &globals, const CompiledQueryInfo &query, const std::vector<Value> &args,
             const std::function<void(const QList<QByteArray> &row)> &row) const override;

private:
    QList<CatalogClass> classes(const GlobalStore &globals) const; // sorted by name
    static const CatalogClass *findClass(const QList<CatalogClass> &classes, const QByteArray &name);
    QList<CatalogClass> FClasses; // sorted by name
    std::function<QList<CatalogClass>(const GlobalStore &)> FSource;
    std::function<bool(const GlobalStore &)> FTypeColumn;
};

// A few classes: two system data types, %Library.Persistent, a hidden class and the persistent
// Sample.Person with indices and three objects.
QList<CatalogClass> sampleClassCatalog();

} // namespace ts
