// What other parts of the server read from the class dictionary: the classes the interpreter
// runs, and the catalogue the class queries list.

#include "testserver/system/dictionary.h"

#include "testserver/script/mlist.h"
#include "testserver/system/systemcontext.h"

#include <mutex>

namespace ts {

void registerDictionaryClasses(NativeRegistry &registry, SystemContext &system);

namespace {

QList<QByteArray> commaList(const QByteArray &text)
{
    QList<QByteArray> items;
    for (const QByteArray &item : text.split(',')) {
        const QByteArray trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items.append(trimmed);
    }
    return items;
}

QList<QByteArray> codeLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = text.indexOf('\n', from);
        if (end < 0)
            end = text.size();
        QByteArray line = text.mid(from, end - from);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
        from = end + 1;
    }
    return lines;
}

ClassSource toSource(const DictData &cls, const QByteArray &stamp)
{
    ClassSource s;
    s.name = cls.name;
    s.superClasses = commaList(cls.field("Super").toBytes());
    s.includeCode = commaList(cls.field("IncludeCode").toBytes());
    s.abstract = cls.field("Abstract").toBool();
    s.stamp = stamp;
    if (const auto *list = cls.findList("Properties")) {
        for (const DictData &p : *list) {
            ClassSourceProperty prop;
            prop.name = p.name;
            prop.type = p.field("Type").toBytes();
            prop.initialExpression = p.field("InitialExpression").toBytes();
            prop.multiDimensional = p.field("MultiDimensional").toBool();
            prop.calculated = p.field("Calculated").toBool();
            prop.transient = p.field("Transient").toBool();
            prop.collection = p.field("Collection").toBytes().toLower();
            s.properties.append(prop);
        }
    }
    if (const auto *list = cls.findList("Methods")) {
        for (const DictData &m : *list) {
            ClassSourceMethod method;
            method.name = m.name;
            method.classMethod = m.field("ClassMethod").toBool();
            method.formalSpec = m.field("FormalSpec").toBytes();
            method.returnType = m.field("ReturnType").toBytes();
            const QByteArray mode = m.field("CodeMode").toBytes();
            if (mode == "expression") {
                // An expression method is the value of its one expression.
                method.code = {" q " + m.stream.trimmed()};
            } else if (mode == "code" || mode.isEmpty()) {
                method.code = codeLines(m.stream);
            }
            // Generators and calls make code at compile time; there is nothing to run as such.
            s.methods.append(method);
        }
    }
    if (const auto *list = cls.findList("Parameters")) {
        for (const DictData &p : *list)
            s.parameters.append(ClassSourceParameter{p.name, p.field("Default").toBytes()});
    }
    const auto *storages = cls.findList("Storages");
    if (cls.field("ClassType").toBytes() == "persistent" && storages && !storages->empty()) {
        const DictData &storage = storages->front();
        ClassSourceStorage kept;
        kept.dataLocation = storage.field("DataLocation").toBytes();
        if (const auto *data = storage.findList("Data")) {
            for (const DictData &d : *data) {
                if (!d.field("Subscript").toBytes().isEmpty())
                    continue;
                if (const auto *values = d.findList("Values")) {
                    for (const DictData &v : *values)
                        kept.positions.append({v.name.toInt(), v.field("Value").toBytes()});
                }
            }
        }
        s.storage = kept;
    }
    return s;
}

class DictionaryClassSource : public ClassSourceProvider {
public:
    explicit DictionaryClassSource(std::shared_ptr<GlobalStore> store) : FStore(std::move(store)) {}

    std::optional<ClassSource> classSource(const QByteArray &className) const override
    {
        return classSourceIn(FStore->nameSpace(), className);
    }
    std::optional<QByteArray> classStamp(const QByteArray &className) const override
    {
        return classStampIn(FStore->nameSpace(), className);
    }

    std::optional<ClassSource> classSourceIn(const QByteArray &nameSpace, const QByteArray &className) const override
    {
        // The stamp is read under the same lock as the definition it belongs to.
        std::optional<ClassSource> source =
            FStore->inNamespace(nameSpace).withReadLock([&](const GlobalData &data) -> std::optional<ClassSource> {
                const auto stamp = data.get(dictstore::kGlobal, {className});
                if (!stamp)
                    return std::nullopt;
                {
                    std::lock_guard guard(FMutex);
                    const ClassSource *cached = FCache.find(nameSpace, className);
                    if (cached && cached->stamp == stamp->text)
                        return *cached;
                }
                auto cls = dictstore::readClass(data, className);
                if (!cls)
                    return std::nullopt;
                return toSource(*cls, stamp->text);
            });
        std::lock_guard guard(FMutex);
        if (source)
            FCache(nameSpace, className) = *source;
        else
            FCache.remove(nameSpace, className);
        return source;
    }

    std::optional<QByteArray> classStampIn(const QByteArray &nameSpace, const QByteArray &className) const override
    {
        // While the store has not changed at all, the stamp read last is still the stamp.
        const quint64 generation = FStore->generation();
        {
            std::lock_guard guard(FMutex);
            const Stamp *known = FStamps.find(nameSpace, className);
            if (known && known->generation == generation)
                return known->stamp;
        }
        Stamp read;
        FStore->inNamespace(nameSpace).withReadLock([&](const GlobalData &data) {
            read.generation = data.generation();
            if (const auto stamp = data.get(dictstore::kGlobal, {className}))
                read.stamp = stamp->text;
        });
        std::lock_guard guard(FMutex);
        FStamps(nameSpace, className) = read;
        return read.stamp;
    }

    // Every stamp is read from the store, so nothing can have changed while its generation stays.
    std::optional<quint64> generation() const override { return FStore->generation(); }

private:
    struct Stamp {
        quint64 generation = 0;
        std::optional<QByteArray> stamp;
    };
    std::shared_ptr<GlobalStore> FStore;
    mutable std::mutex FMutex;
    mutable PerClassTable<ClassSource> FCache;
    mutable PerClassTable<Stamp> FStamps;
};

// The objects of a persistent class as its default storage keeps them: ^DataLocation(id) is a
// $LIST whose positions the storage's data definition names ("Values": position -> property).
QList<CatalogObject> storedObjects(const GlobalStore &store, const DictData &cls, const QList<QByteArray> &columns)
{
    QList<CatalogObject> objects;
    const auto *storages = cls.findList("Storages");
    if (!storages || storages->empty())
        return objects;
    const DictData &storage = storages->front();
    QByteArray location = storage.field("DataLocation").toBytes();
    if (!location.startsWith('^') || location.contains('('))
        return objects;
    location = location.mid(1);
    if (!isValidGlobalName(location))
        return objects;
    QHash<QByteArray, int> positions;
    if (const auto *data = storage.findList("Data")) {
        for (const DictData &d : *data) {
            if (!d.field("Subscript").toBytes().isEmpty())
                continue;
            if (const auto *values = d.findList("Values")) {
                for (const DictData &v : *values)
                    positions.insert(v.field("Value").toBytes(), v.name.toInt());
            }
        }
    }
    store.withReadLock([&](const GlobalData &data) {
        for (QByteArray id = data.order(location, {QByteArray()}); !id.isEmpty(); id = data.order(location, {id})) {
            const auto node = data.get(location, {id});
            std::vector<Value> items;
            if (node && listIsValid(node->text))
                items = listElements(node->text);
            CatalogObject object;
            object.id = id;
            for (const QByteArray &column : columns) {
                const int at = positions.value(column, 0);
                object.values.append(at >= 1 && size_t(at) <= items.size() ? items[size_t(at - 1)].toBytes()
                                                                          : QByteArray());
            }
            objects.append(object);
        }
    });
    return objects;
}

} // namespace

std::shared_ptr<ClassSourceProvider> dictionaryClassSource(std::shared_ptr<GlobalStore> store)
{
    return std::make_shared<DictionaryClassSource>(std::move(store));
}

QList<CatalogClass> dictionaryCatalog(const GlobalStore &store)
{
    QList<CatalogClass> classes;
    for (const QByteArray &name : dictstore::classNames(store)) {
        const auto cls = dictstore::readClass(store, name);
        if (!cls)
            continue;
        CatalogClass c;
        c.name = name;
        c.super = cls->field("Super").toBytes();
        c.hidden = cls->field("Hidden").toBool();
        const QByteArray type = cls->field("ClassType").toBytes();
        c.classType = type;
        c.datatype = type == "datatype";
        c.persistent = type == "persistent";
        c.serial = type == "serial";
        c.system = int(cls->field("System").toInt64());
        c.final = cls->field("Final").toBool();
        c.abstract = cls->field("Abstract").toBool();
        c.timeChanged = cls->field("TimeChanged").toBytes();
        c.sqlTableName = cls->field("SqlTableName").toBytes();
        if (const auto *indices = cls->findList("Indices")) {
            for (const DictData &i : *indices) {
                CatalogIndex index;
                index.name = i.name;
                index.properties = i.field("Properties").toBytes();
                index.unique = i.field("Unique").toBool();
                index.primaryKey = i.field("PrimaryKey").toBool();
                index.type = i.field("IdKey").toBool() ? QByteArray("idkey") : i.field("Type").toBytes();
                if (index.type.isEmpty())
                    index.type = index.unique ? "key" : "index";
                c.indices.append(index);
            }
        }
        if (const DictData *spec = cls->child("Parameters", "EXTENTQUERYSPEC"))
            c.extentSpec = spec->field("Default").toBytes();
        if (c.persistent)
            c.objects = storedObjects(store, *cls, commaList(c.extentSpec));
        classes.append(c);
    }
    return classes;
}

void registerDictionary(NativeRegistry &registry, SystemContext &system)
{
    registerDictionaryClasses(registry, system);
    std::shared_ptr<GlobalStore> store = system.sharedStore();
    // The class definition global of the server is this dictionary's: $D(^oddDEF(cls)) tells
    // whether a class is defined, and exporting or restoring a class's ^oddDEF node moves its
    // whole definition.
    store->mapGlobal("oddDEF", dictstore::kGlobal);
    // Each job lists the classes of its own namespace, the system's "%" classes among them.
    auto catalog = std::make_shared<ClassCatalogQueryProvider>(
        [](const GlobalStore &globals) { return dictionaryCatalog(globals); });
    // A server whose class list reports the class type as text is one where the system's
    // installation added the helper class %Library.TMClassDefinitionQuery; clients look for that
    // class to know the layout, so here the stored helper class switches the layout.
    catalog->setClassTypeColumn(
        [](const GlobalStore &globals) { return dictstore::exists(globals, kClassTypeQueryClass); });
    system.addFallbackQueryProvider(std::move(catalog));
}

} // namespace ts
