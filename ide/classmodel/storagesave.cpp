// Writing a class's storage definitions into the class object during a class save. The storage
// list of the class object is emptied and every storage built anew below it: data definitions
// with their values, index definitions and, for an SQL storage, the SQL part. Every object is
// put into its owner's list (statuses checked) and closed (status checked); none is saved by
// itself, so the storages are stored with the class object's one final %Save and a save that
// stops part-way writes none of them.
//
// The storage classes follow the version number (the %Dictionary ones from 4.2); the SQL maps
// follow the major version (the %Dictionary ones from 5), so a 4.2 server gets the older SQL
// binding and maps below a %Dictionary storage.

#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/classsave.h"

#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/storagedefs.h"

using namespace classsave;

namespace {

// Names of the server locals that hold the objects under construction, one for each kind. A parent
// stays open while its children are built, so the levels need different names; siblings reuse the
// same name, so each object must be closed and killed before the next one is created.
const QByteArray StorageLocal = QByteArrayLiteral("CClassStorage");
const QByteArray DataLocal = QByteArrayLiteral("CClassStorageData");
const QByteArray DataValueLocal = QByteArrayLiteral("CClassStorageDataValue");
const QByteArray IndexLocal = QByteArrayLiteral("CClassStorageIndex");
const QByteArray SQLStorageLocal = QByteArrayLiteral("CClassSQLStorage");
const QByteArray MapLocal = QByteArrayLiteral("CClassStorageSqlMap");
const QByteArray MapDataLocal = QByteArrayLiteral("CClassStorageSqlMapData");
const QByteArray MapRowLocal = QByteArrayLiteral("CClassStorageSqlMapRow");
const QByteArray MapSubLocal = QByteArrayLiteral("CClassStorageSqlMapSub");
const QByteArray InvCondLocal = QByteArrayLiteral("CClassStorageSqlMapInvCondSub");
const QByteArray AccVarLocal = QByteArrayLiteral("CClassStorageSqlMapAccVarsSub");

// Builds an object's id from the class name followed by the names on the way down to it: for a
// data value these are the class, the storage, the data definition and the value, in that order.
// The result has already been through text(), so callers put it between the quotes of a template
// as it is.
QByteArray idOf(TCacheClass &cls, const QStringList &parts)
{
    QStringList all{cls.ClassName()};
    all += parts;
    return text(JoinNames(all, cls.ServerMajorVersion()));
}

// Both names go through ClassNameForServer, so the stored type and the constant are compared in
// the form that belongs to this major version.
bool isSQLStorage(const TStorageDefinition &storage, int major)
{
    return ClassNameForServer(storage.Type, major) == ClassNameForServer(QStringLiteral("%CacheSQLStorage"), major);
}

} // namespace

// The list is not const because both ways of saving adjust the records as they write: a state can
// be cleared, and the dictionary way also fills in missing attributes and structures. The class in
// memory keeps those changes after the save.
void TCacheClass::SaveStorages(const QByteArray &v, TStorageDefinitions &storages)
{
    if (SavesDictionaryMembers())
        SaveStoragesDictionary(v, storages);
    else
        SaveStoragesLegacy(v, storages);
}

// Builds one storage at a time from the inside out: a child gets its properties, goes into its
// owner's list and is closed, and the storage itself joins the class object last. The counters p,
// d and x start at 1 for the first item and go to insert() along with the object.
void TCacheClass::SaveStoragesLegacy(const QByteArray &v, TStorageDefinitions &storages)
{
    Writer w(*this, connection());
    const int major = ServerMajorVersion();
    // Runs even when there are no storages to write, so a class whose last storage was removed
    // ends up with an empty list.
    w.run("d %s.Storages.Clear()", {v});
    int p = 0;
    for (TStorageDefinition &s : storages) {
        ++p;
        const QByteArray st = StorageLocal;
        // A %% in a template stands for one percent sign, so this creates a %StorageDefinition.
        w.run("s %s=##class(%%StorageDefinition).%%New(\"%s\")", {st, idOf(*this, {s.Name})});
        // In set() the object local goes before each dot and the values go between the quotes, one
        // for each property in order. The value list must therefore follow the template exactly: a
        // value left out or moved would put the later ones into the wrong properties.
        w.set("s %s.DataLocation=\"%s\",%s.DefaultData=\"%s\",%s.Description=\"%s\",%s.IdLocation=\"%s\","
              "%s.IndexLocation=\"%s\",%s.Name=\"%s\",%s.Type=\"%s\"",
              st,
              {text(s.DataLocation), text(s.DefaultData), text(s.Description), text(s.IdLocation),
               text(s.IndexLocation), text(s.Name), text(s.Type)});
        // A storage without data definitions is written without a state. This must come before the
        // next statement, which sends State as StateSerial.
        if (s.DataDefinitions.isEmpty())
            s.State.clear();
        w.set("s %s.DataLocation=\"%s\",%s.DefaultData=\"%s\",%s.Description=\"%s\",%s.IdLocation=\"%s\","
              "%s.IndexLocation=\"%s\",%s.StateSerial=\"%s\",%s.Type=\"%s\"",
              st,
              {text(s.DataLocation), text(s.DefaultData), text(s.Description), text(s.IdLocation),
               text(s.IndexLocation), text(s.State), text(s.Type)});
        // The SQL part is attached while the storage object is still open under st. Any other
        // storage type skips it, even if its record holds SQL maps.
        if (isSQLStorage(s, major))
            SaveSQLStorage(st, s, *s.GetSQLDefinition());

        int d = 0;
        for (const TStorageDataDefinition &data : s.DataDefinitions) {
            ++d;
            w.run("s %s=##class(%%StorageDataDefinition).%%New(\"%s\")", {DataLocal, idOf(*this, {s.Name, data.Name})});
            w.set("s %s.Location=\"%s\",%s.Structure=\"%s\",%s.Subscript=\"%s\",%s.Type=\"%s\",%s.Value=\"%s\"",
                  DataLocal,
                  {text(data.Location), text(data.Structure), text(data.Subscript), text(data.Type), text(data.Value)});
            // The value compared below is plain text and no template, so its two percent signs are
            // meant literally. The skip comes before the object is created, so nothing is left
            // open.
            for (const TStorageDataValueDefinition &value : data.Values) {
                // The older storage puts the class name in itself.
                if (value.Value == QLatin1String("%%CLASSNAME"))
                    continue;
                w.run("s %s=##class(%%StorageDataValueDefinition).%%New(\"%s\")",
                      {DataValueLocal, idOf(*this, {s.Name, data.Name, value.Name})});
                w.set("s %s.Value=\"%s\"", DataValueLocal, {text(value.Value)});
                // The value has to be in its owner's list before it is closed, because afterwards
                // the local no longer leads to it.
                w.insert(DataLocal, "ValueList", DataValueLocal);
                w.closeAndKill(DataValueLocal);
            }
            // By now the data definition has all its values, and DataLocal is free for the next
            // one.
            w.insert(st, "DataDefinitions", DataLocal, d);
            w.closeAndKill(DataLocal);
        }

        int x = 0;
        for (const TStorageIndexDefinition &index : s.IndexDefinitions) {
            ++x;
            w.run("s %s=##class(%%StorageIndexDefinition).%%New(\"%s\")", {IndexLocal, idOf(*this, {s.Name, index.Name})});
            w.set("s %s.IndexLocation=\"%s\"", IndexLocal, {text(index.Location)});
            w.insert(st, "IndexDefinitions", IndexLocal, x);
            w.closeAndKill(IndexLocal);
        }

        // Last step for a storage: its SQL part, data and indexes are already attached, so the
        // class object receives it complete.
        w.insert(v, "Storages", st, p);
        w.closeAndKill(st);
    }
}

// Follows the same inside-out order as the older way, but with the %Dictionary classes, further
// settings such as StreamLocation and Final, and other list names: Data, Values and Indices. No
// positions are passed to insert() here.
void TCacheClass::SaveStoragesDictionary(const QByteArray &v, TStorageDefinitions &storages)
{
    Writer w(*this, connection());
    const int major = ServerMajorVersion();
    w.run("d %s.Storages.Clear()", {v});
    for (TStorageDefinition &s : storages) {
        const QByteArray st = StorageLocal;
        w.run("s %s=##class(%%Dictionary.StorageDefinition).%%New(\"%s\")", {st, idOf(*this, {s.Name})});
        w.set("s %s.DataLocation=\"%s\",%s.DefaultData=\"%s\",%s.Description=\"%s\",%s.IdLocation=\"%s\","
              "%s.IndexLocation=\"%s\",%s.Name=\"%s\",%s.Type=\"%s\",%s.StreamLocation=\"%s\"",
              st,
              {text(s.DataLocation), text(s.DefaultData), text(s.Description), text(s.IdLocation),
               text(s.IndexLocation), text(s.Name), text(s.Type), text(s.StreamLocation)});
        if (s.DataDefinitions.isEmpty())
            s.State.clear();
        // Final and SequenceNumber fill a %d, so they come from flag() and number() instead of
        // text(); a sequence number of 3 is sent as SequenceNumber="3". State is sent here, after
        // the clearing above.
        w.set("s %s.State=\"%s\",%s.Final=\"%d\",%s.IdExpression=\"%s\",%s.SqlChildSub=\"%s\","
              "%s.SqlIdExpression=\"%s\",%s.SqlRowIdName=\"%s\",%s.SqlRowIdProperty=\"%s\",%s.SqlTableNumber=\"%s\","
              "%s.SequenceNumber=\"%d\"",
              st,
              {text(s.State), flag(s.Final), text(s.IdExpression), text(s.SqlChildSub), text(s.SqlIdExpression),
               text(s.SqlRowIdName), text(s.SqlRowIdProperty), text(s.SqlTableNumber), number(s.SequenceNumber)});
        if (isSQLStorage(s, major))
            SaveSQLStorage(st, s, *s.GetSQLDefinition());

        for (TStorageDataDefinition &data : s.DataDefinitions) {
            // Records read in the older form carry a Value and no Attribute, while the dictionary
            // object is given only an Attribute. With Attribute empty and Value "Name", "Name" is
            // written; an Attribute that is already set wins.
            if (data.Attribute.isEmpty() && !data.Value.isEmpty())
                data.Attribute = data.Value;
            // An empty structure becomes "listnode" in the record too, not just on the server. The
            // older way sends it empty.
            if (data.Structure.isEmpty())
                data.Structure = QStringLiteral("listnode");
            w.run("s %s=##class(%%Dictionary.StorageDataDefinition).%%New(\"%s\")",
                  {DataLocal, idOf(*this, {s.Name, data.Name})});
            w.set("s %s.Structure=\"%s\",%s.Subscript=\"%s\",%s.Attribute=\"%s\"", DataLocal,
                  {text(data.Structure), text(data.Subscript), text(data.Attribute)});
            // Unlike in the older way, no value is skipped here: "%%CLASSNAME" is written like any
            // other.
            for (const TStorageDataValueDefinition &value : data.Values) {
                w.run("s %s=##class(%%Dictionary.StorageDataValueDefinition).%%New(\"%s\")",
                      {DataValueLocal, idOf(*this, {s.Name, data.Name, value.Name})});
                w.set("s %s.Value=\"%s\",%s.Name=\"%s\"", DataValueLocal, {text(value.Value), text(value.Name)});
                w.insert(DataLocal, "Values", DataValueLocal);
                w.closeAndKill(DataValueLocal);
            }
            // The owner's list for data definitions is called Data in this dialect, the name the
            // loader also reads from.
            w.insert(st, "Data", DataLocal);
            w.closeAndKill(DataLocal);
        }

        for (const TStorageIndexDefinition &index : s.IndexDefinitions) {
            w.run("s %s=##class(%%Dictionary.StorageIndexDefinition).%%New(\"%s\")",
                  {IndexLocal, idOf(*this, {s.Name, index.Name})});
            w.set("s %s.Location=\"%s\"", IndexLocal, {text(index.Location)});
            w.insert(st, "Indices", IndexLocal);
            w.closeAndKill(IndexLocal);
        }

        w.insert(v, "Storages", st);
        w.closeAndKill(st);
    }
}

// Adds the SQL part to the storage object that the caller holds open under st; the caller puts
// that object into the class and closes it. The dialect is tested again here because it changes at
// another version than the storage classes do, so the dictionary way of saving can arrive with
// dictionary false.
void TCacheClass::SaveSQLStorage(const QByteArray &st, TStorageDefinition &storage, TSQLDefinition &sql)
{
    Writer w(*this, connection());
    const bool dictionary = ServerMajorVersion() >= 5;
    const QString storageName = storage.Name;

    if (dictionary) {
        w.run("d %s.SQLMaps.Clear()", {st});
    } else {
        // The older form needs an object between the storage and its maps. It takes the fields of
        // sql, which the dictionary branch does not write: there SaveStoragesDictionary has
        // already set the corresponding settings on the storage.
        w.run("s %s=##class(%%StorageSQLDefinition).%%New(\"%s\")", {SQLStorageLocal, idOf(*this, {storageName})});
        w.set("s %s.Global=\"%s\",%s.IdExpression=\"%s\",%s.NodeStructure=\"%s\",%s.RowIdName=\"%s\","
              "%s.TableNumber=\"%s\",%s.StorageType=\"%s\"",
              SQLStorageLocal,
              {text(sql.Global), text(sql.IdExpression), text(sql.NodeStructure), text(sql.RowIdName),
               text(sql.TableNumber), text(storage.Type)});
        // The binding is attached before it has any maps. The storage refers to the same object,
        // so maps inserted later through SQLStorageLocal still reach it, provided that local stays
        // open until the loop is over.
        w.run("s %s.SQLBinding=%s", {st, SQLStorageLocal});
    }

    for (const TSQLMapDefinition &map : sql.Maps) {
        const QByteArray mp = MapLocal;
        if (dictionary) {
            w.run("s %s=##class(%%Dictionary.StorageSQLMapDefinition).%%New(\"%s\")", {mp, idOf(*this, {storageName})});
            // The map goes into the list before its properties are set. The list refers to this
            // same object, so the assignments that follow still arrive; only the closing has to
            // wait until the end.
            w.insert(st, "SQLMaps", mp);
            w.set("s %s.Condition=\"%s\",%s.ConditionFields=\"%s\",%s.ConditionalWithHostVars=\"%d\",%s.Global=\"%s\","
                  "%s.PopulationPct=\"%s\",%s.PopulationType=\"%s\",%s.RowReference=\"%s\",%s.Structure=\"%s\","
                  "%s.Type=\"%s\",%s.Name=\"%s\"",
                  mp,
                  {text(map.Condition), text(map.ConditionFields), flag(map.ConditionalWithHostVars), text(map.Global),
                   text(map.PopulationPct), text(map.PopulationType), text(map.RowReference), text(map.Structure),
                   text(map.Type), text(map.Name)});
        } else {
            w.run("s %s=##class(%%StorageSQLMapDefinition).%%New(\"%s\")", {mp, idOf(*this, {storageName, map.Name})});
            w.set("s %s.Global=\"%s\",%s.PopulationPct=\"%s\",%s.PopulationType=\"%s\",%s.Structure=\"%s\","
                  "%s.Type=\"%s\"",
                  mp,
                  {text(map.Global), text(map.PopulationPct), text(map.PopulationType), text(map.Structure),
                   text(map.Type)});
            // The older map lists under the SQL binding; putting it there (rather than saving it
            // by its id on its own) keeps it inside the class object's one save.
            w.insert(SQLStorageLocal, "Maps", mp);
        }

        // Both dialects call this list Data and give it the same four properties, so only the
        // class name in the template depends on the version. The data item's own name travels in
        // its id.
        for (const TSQLMapDataDefinition &data : map.Data) {
            const QByteArray id = idOf(*this, {storageName, map.Name, data.Name});
            w.run(dictionary ? "s %s=##class(%%Dictionary.StorageSQLMapDataDefinition).%%New(\"%s\")"
                             : "s %s=##class(%%StorageSQLMapDataDefinition).%%New(\"%s\")",
                  {MapDataLocal, id});
            w.insert(mp, "Data", MapDataLocal);
            w.set("s %s.Delimiter=\"%s\",%s.Node=\"%s\",%s.Piece=\"%s\",%s.RetrievalCode=\"%s\"", MapDataLocal,
                  {text(data.Delimiter), text(data.Node), text(data.Piece), text(data.RetrievalCode)});
            w.closeAndKill(MapDataLocal);
        }

        for (const TSQLMapRowIdSpecDefinition &row : map.RowIdSpecs) {
            const QByteArray id = idOf(*this, {storageName, map.Name, row.Name});
            w.run(dictionary ? "s %s=##class(%%Dictionary.StorageSQLMapRowIdSpecDefinition).%%New(\"%s\")"
                             : "s %s=##class(%%StorageSQLMapRowIdSpecDefinition).%%New(\"%s\")",
                  {MapRowLocal, id});
            // The list name changes with the dialect as well as the class name, and the two must
            // be switched together.
            w.insert(mp, dictionary ? "RowIdSpecs" : "RowIdSpec", MapRowLocal);
            w.set("s %s.Expression=\"%s\",%s.Field=\"%s\"", MapRowLocal, {text(row.Expression), text(row.Field)});
            w.closeAndKill(MapRowLocal);
        }

        // A subscript stays open under MapSubLocal while its invalid conditions and access
        // variables are added, and is closed only after both loops.
        for (const TSQLMapSubscriptDefinition &sub : map.Subscripts) {
            const QByteArray id = idOf(*this, {storageName, map.Name, sub.Name});
            w.run(dictionary ? "s %s=##class(%%Dictionary.StorageSQLMapSubDefinition).%%New(\"%s\")"
                             : "s %s=##class(%%StorageSQLMapSubscriptDefinition).%%New(\"%s\")",
                  {MapSubLocal, id});
            w.insert(mp, dictionary ? "Subscripts" : "Subscript", MapSubLocal);
            w.set("s %s.AccessType=\"%s\",%s.Delimiter=\"%s\",%s.Expression=\"%s\",%s.NextCode=\"%s\","
                  "%s.StartValue=\"%s\",%s.StopExpression=\"%s\",%s.StopValue=\"%s\"",
                  MapSubLocal,
                  {text(sub.AccessType), text(sub.Delimiter), text(sub.Expression), text(sub.NextCode),
                   text(sub.StartValue), text(sub.StopExpression), text(sub.StopValue)});
            // These three properties belong to the dictionary form; the loader likewise reads them
            // only there.
            if (dictionary)
                w.set("s %s.DataAccess=\"%s\",%s.LoopInitValue=\"%s\",%s.NullMarker=\"%s\"", MapSubLocal,
                      {text(sub.DataAccess), text(sub.LoopInitValue), text(sub.NullMarker)});

            // The condition's id has four parts below the class: storage, map, subscript and
            // condition. The dictionary branch also sets Name as a property, while the older one
            // passes the name in the id alone.
            for (const TSQLMapInvalidCondition &condition : sub.InvalidConditions) {
                const QByteArray cid = idOf(*this, {storageName, map.Name, sub.Name, condition.Name});
                if (dictionary) {
                    w.run("s %s=##class(%%Dictionary.StorageSQLMapSubInvalidconditionDefinition).%%New(\"%s\")",
                          {InvCondLocal, cid});
                    w.insert(MapSubLocal, "Invalidconditions", InvCondLocal);
                    w.set("s %s.Expression=\"%s\",%s.Name=\"%s\"", InvCondLocal,
                          {text(condition.Expression), text(condition.Name)});
                } else {
                    w.run("s %s=##class(%%StorageSQLMapSubInvCondDef).%%New(\"%s\")", {InvCondLocal, cid});
                    w.set("s %s.Expression=\"%s\"", InvCondLocal, {text(condition.Expression)});
                    w.insert(MapSubLocal, "InvalidCondition", InvCondLocal);
                }
                w.closeAndKill(InvCondLocal);
            }

            // The older form has no list for access variables, so on such a server any that the
            // record holds are not written.
            if (dictionary) {
                for (const TSQLMapSubAccessvar &var : sub.AccessVars) {
                    w.run("s %s=##class(%%Dictionary.StorageSQLMapSubAccessvarDefinition).%%New(\"%s\")",
                          {AccVarLocal, idOf(*this, {storageName, map.Name, sub.Name, var.Name})});
                    w.insert(MapSubLocal, "Accessvars", AccVarLocal);
                    w.set("s %s.Code=\"%s\",%s.Name=\"%s\",%s.Variable=\"%s\"", AccVarLocal,
                          {text(var.Code), text(var.Name), text(var.Variable)});
                    w.closeAndKill(AccVarLocal);
                }
            }
            w.closeAndKill(MapSubLocal);
        }
        // Waits until the data, row-id specifications and subscripts are in, since all of them are
        // inserted through this local.
        w.closeAndKill(mp);
    }

    // Only the older branch created this object. It is closed after the last map, because each map
    // was inserted through it.
    if (!dictionary)
        w.closeAndKill(SQLStorageLocal);
}
