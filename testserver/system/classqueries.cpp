#include "testserver/system/classqueries.h"

#include "testserver/script/merror.h"

#include <algorithm>

namespace ts {

namespace {

const QByteArray kClassDefinition = QByteArrayLiteral("%Library.ClassDefinition");
const QByteArray kDictionary = QByteArrayLiteral("%Dictionary.ClassDefinition");
const QByteArray kCompiledClass = QByteArrayLiteral("%Library.CompiledClass");

QByteArray flag(bool value)
{
    return value ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
}

QByteArray classTypeOf(const CatalogClass &c)
{
    if (!c.classType.isEmpty())
        return c.classType;
    return c.datatype ? QByteArrayLiteral("datatype")
        : c.persistent ? QByteArrayLiteral("persistent")
        : c.serial     ? QByteArrayLiteral("serial")
                       : QByteArray();
}

QList<QByteArray> summaryRow(const CatalogClass &c, bool withAbstract, bool typeColumn)
{
    QList<QByteArray> row{c.name,      c.super,           flag(c.hidden),     typeColumn ? classTypeOf(c) : flag(c.datatype),
                          QByteArray::number(c.system), flag(c.final), flag(c.persistent), flag(c.serial),
                          c.timeChanged, c.sqlTableName};
    if (withAbstract)
        row.append(flag(c.abstract));
    return row;
}

QByteArray extentRowSpec(const CatalogClass &c)
{
    QByteArray spec = "ID:%String";
    for (const QByteArray &column : c.extentSpec.split(',')) {
        if (!column.trimmed().isEmpty())
            spec += ',' + column.trimmed() + ":%String";
    }
    return spec;
}

} // namespace

namespace {

void sortByName(QList<CatalogClass> &classes)
{
    std::sort(classes.begin(), classes.end(), [](const CatalogClass &a, const CatalogClass &b) { return a.name < b.name; });
}

} // namespace

ClassCatalogQueryProvider::ClassCatalogQueryProvider(QList<CatalogClass> classes) : FClasses(std::move(classes))
{
    sortByName(FClasses);
}

ClassCatalogQueryProvider::ClassCatalogQueryProvider(std::function<QList<CatalogClass>(const GlobalStore &)> source)
    : FSource(std::move(source))
{
}

QList<CatalogClass> ClassCatalogQueryProvider::classes(const GlobalStore &globals) const
{
    if (!FSource)
        return FClasses;
    QList<CatalogClass> all = FSource(globals);
    sortByName(all);
    return all;
}

const QByteArray &ClassCatalogQueryProvider::classInfoSpec()
{
    static const QByteArray spec = QByteArrayLiteral(
        "Name:%String,Super:%String,Hidden:%Boolean,Datatype:%Boolean,System:%Integer,Final:%Boolean,"
        "Persistent:%Boolean,Serial:%Boolean,TimeChanged:%String,SqlTableName:%String");
    return spec;
}

const QByteArray &ClassCatalogQueryProvider::summarySpec()
{
    static const QByteArray spec = classInfoSpec() + QByteArrayLiteral(",Abstract:%Boolean");
    return spec;
}

const QByteArray &ClassCatalogQueryProvider::indexInfoSpec()
{
    static const QByteArray spec =
        QByteArrayLiteral("Name:%String,Properties:%String,Type:%String,Unique:%Boolean,PrimaryKey:%Boolean");
    return spec;
}

const CatalogClass *ClassCatalogQueryProvider::findClass(const QList<CatalogClass> &classes, const QByteArray &name)
{
    for (const CatalogClass &c : classes) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

std::optional<CompiledQueryInfo> ClassCatalogQueryProvider::findQuery(const GlobalStore &globals,
                                                                      const QByteArray &className,
                                                                      const QByteArray &queryName) const
{
    if (className == kClassDefinition && queryName == "ClassInfo")
        return CompiledQueryInfo{className, queryName, classInfoSpec(), 0};
    if (className == kDictionary && queryName == "Summary")
        return CompiledQueryInfo{className, queryName, summarySpec(), 0};
    if (className == kCompiledClass && queryName == "IndexInfo")
        return CompiledQueryInfo{className, queryName, indexInfoSpec(), 0};
    if (queryName == "Extent") {
        const QList<CatalogClass> all = classes(globals);
        const CatalogClass *c = findClass(all, className);
        if (c && c->persistent)
            return CompiledQueryInfo{className, queryName, extentRowSpec(*c), 1};
    }
    return std::nullopt;
}

std::optional<ParameterInfo> ClassCatalogQueryProvider::findParameter(const GlobalStore &globals,
                                                                      const QByteArray &className,
                                                                      const QByteArray &parameterName) const
{
    if (parameterName != "EXTENTQUERYSPEC")
        return std::nullopt;
    const QList<CatalogClass> all = classes(globals);
    const CatalogClass *c = findClass(all, className);
    if (!c || !c->persistent)
        return std::nullopt;
    return ParameterInfo{className, parameterName, c->extentSpec};
}

void ClassCatalogQueryProvider::run(const GlobalStore &globals, const CompiledQueryInfo &query,
                                    const std::vector<Value> &args,
                                    const std::function<void(const QList<QByteArray> &row)> &row) const
{
    const QList<CatalogClass> all = classes(globals);
    if (query.className == kClassDefinition || query.className == kDictionary) {
        const bool summary = query.className == kDictionary;
        const bool typeColumn = summary && FTypeColumn && FTypeColumn(globals);
        for (const CatalogClass &c : all)
            row(summaryRow(c, summary, typeColumn));
        return;
    }
    if (query.className == kCompiledClass) {
        // The query's own formal argument: the class whose indices are listed.
        if (args.empty())
            throw MError("<UNDEFINED>", "classname");
        const CatalogClass *c = findClass(all, args.front().toBytes());
        if (!c)
            return;
        for (const CatalogIndex &index : c->indices)
            row({index.name, index.properties, index.type, flag(index.unique), flag(index.primaryKey)});
        return;
    }
    const CatalogClass *c = findClass(all, query.className);
    if (!c)
        throw MError("<CLASS DOES NOT EXIST>", query.className);
    const int columns = int(c->extentSpec.count(',')) + (c->extentSpec.isEmpty() ? 0 : 1);
    for (const CatalogObject &object : c->objects) {
        QList<QByteArray> cells{object.id};
        for (int i = 0; i < columns; ++i)
            cells.append(object.values.value(i));
        row(cells);
    }
}

QList<CatalogClass> sampleClassCatalog()
{
    QList<CatalogClass> classes;
    CatalogClass string;
    string.name = "%Library.String";
    string.super = "%Library.DataType";
    string.datatype = true;
    string.system = 1;
    string.timeChanged = "60000,100";
    classes.append(string);

    CatalogClass integer = string;
    integer.name = "%Library.Integer";
    classes.append(integer);

    CatalogClass persistent;
    persistent.name = "%Library.Persistent";
    persistent.super = "%Library.RegisteredObject";
    persistent.system = 1;
    persistent.abstract = true;
    persistent.timeChanged = "60000,200";
    classes.append(persistent);

    CatalogClass hidden;
    hidden.name = "Sample.Internal";
    hidden.super = "%Library.RegisteredObject";
    hidden.hidden = true;
    hidden.timeChanged = "61000,0";
    classes.append(hidden);

    CatalogClass person;
    person.name = "Sample.Person";
    person.super = "%Library.Persistent,%XML.Adaptor";
    person.persistent = true;
    person.timeChanged = "61000,3600";
    person.sqlTableName = "Person";
    person.indices = {{"IdKeyIdx", "SSN", "idkey", true, false},
                      {"NameIdx", "Name", "index", false, false},
                      {"SSNKey", "SSN", "key", true, true}};
    person.extentSpec = "Name,Age";
    person.objects = {{"1", {"Smith,John", "42"}}, {"2", {"Meyer,Anna", "37"}}, {"3", {"Dubois,Claire", "29"}}};
    classes.append(person);
    return classes;
}

} // namespace ts
