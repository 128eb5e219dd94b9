/*
 * Rebuilds a class's storage tree by walking the server's class object from the outside in.
 * LoadStorages hands one position after another to a StorageLoader, whose readStorage fetches the
 * storage and then goes on to its indexes, its data and its SQL maps. At each object select()
 * points a shared server local at it and setThenRead() brings its properties back as one list. The
 * next select() overwrites that local, so whatever is wanted from an object, the counts of its
 * children included, must be fetched before going on to a child.
 */
#include "ide/classmodel/storageload.h"

#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/classloadrequests.h"

#include "core/storagedefs.h"

using namespace classload;

namespace {

// One loader serves all storages of a load. It refers to the class and works through the
// connection, so both must outlive it.
class StorageLoader {
public:
    // The dialect is settled once, by the major number alone: 5 or 2008 takes the dictionary
    // names, 4 the older ones. A 4.2 server is therefore read in the older form, although its
    // storages are saved as %Dictionary ones.
    StorageLoader(TCacheClass &cls, TMConnect &connection, const QByteArray &v)
        : FClass(cls), FRequests(connection), FV(v), FDictionary(cls.ServerMajorVersion() > 4)
    {
    }

    void readStorage(int i);

private:
    // Selecting lines: the first %s is MOREFTEMP, the second the class local; the %d are the
    // positions of the storage, then the map or definition, then the item below it.
    void select(const char *tmpl, std::initializer_list<int> positions)
    {
        // The positions count from 1 and must stand in the order of the %d. With {2, 3} the
        // dictionary's index template ends in Storages.GetAt(2).Indices.GetAt(3). The path starts
        // at the class local again each time, so it does not matter where the previous select()
        // pointed.
        FRequests.execute(fillLocals(tmpl, MOREFTEMPLocal(), FV, positions));
    }
    Items setThenRead(const char *tmpl)
    {
        // The first %s is the local that receives the list, the later ones are the selected
        // object. Items are numbered from 1 in template order, so inserting or moving a property
        // in a template shifts the numbers its reader uses.
        return FRequests.setThenRead(fillLocals(tmpl, MITEMINFOLocal(), MOREFTEMPLocal()));
    }

    void readIndexDefinitions(TStorageDefinition &storage, int i, int count);
    void readDataDefinitions(TStorageDefinition &storage, int i, int count);
    // i, k and s are the server positions of the storage, the map and the subscript. They are
    // handed down because a deeper select() spells out the whole path again.
    void readMap(TSQLDefinition &sql, int i, int k);
    void readSubscript(TSQLMapDefinition &map, int i, int k, int s);

    TCacheClass &FClass;
    Requests FRequests;
    QByteArray FV;
    bool FDictionary;
};

void StorageLoader::readStorage(int i)
{
    // The record joins the list before the first request, so a request that raises leaves it
    // there, partly filled.
    TStorageDefinition *storage = FClass.Storages.Add();
    storage->ClassName = FClass.ClassName();
    select("s %s=%s.Storages.GetAt(%d)", {i});
    // Both templates give twelve items with matching meanings at matching positions, so one block
    // of assignments serves both; the "" keeps the place of the class name, which is taken from
    // the class above. In the older form $S looks at the binding first, so a storage without one
    // gives 0 instead of reaching through an empty reference.
    const Items s = setThenRead(
        FDictionary ? "s %s=$lb(\"\",%s.Data.Count(),%s.DataLocation,%s.DefaultData,%s.Description,%s.IdLocation,"
                      "%s.Indices.Count(),%s.IndexLocation,%s.Name,%s.State,%s.Type,%s.SQLMaps.Count())"
                    : "s %s=$lb(%s.ClassName,%s.DataDefinitions.Count(),%s.DataLocation,%s.DefaultData,%s.Description,"
                      "%s.IdLocation,%s.IndexDefinitions.Count(),%s.IndexLocation,%s.Name,%s.StateSerial,%s.Type,"
                      "$S(+%s.SQLBinding:%s.SQLBinding.Maps.Count(),1:0))");
    const int dataCount = s.count(2);
    storage->DataLocation = s.text(3);
    storage->DefaultData = s.text(4);
    storage->Description = s.text(5);
    storage->IdLocation = s.text(6);
    const int indexCount = s.count(7);
    storage->IndexLocation = s.text(8);
    storage->Name = s.text(9);
    storage->State = s.text(10);
    storage->Type = s.text(11);
    int mapCount = s.count(12);

    if (FDictionary) {
        const QByteArray m = MOREFTEMPLocal();
        // Must run before the index and data readers, which point the shared local elsewhere.
        // There is no receiving local in this template, so both arguments are the same and each %s
        // names the storage.
        const Items x = FRequests.readDirectly(fillLocals(
            "$lb(%s.Final,%s.IdExpression,%s.SqlChildSub,%s.SqlIdExpression,%s.SqlRowIdName,%s.SqlRowIdProperty,"
            "%s.SqlTableNumber,%s.SequenceNumber,%s.StreamLocation)",
            m, m));
        storage->Final = x.flag(1);
        storage->IdExpression = x.text(2);
        storage->SqlChildSub = x.text(3);
        storage->SqlIdExpression = x.text(4);
        storage->SqlRowIdName = x.text(5);
        storage->SqlRowIdProperty = x.text(6);
        storage->SqlTableNumber = x.text(7);
        storage->SequenceNumber = x.integer(8);
        storage->StreamLocation = x.text(9);
    }

    readIndexDefinitions(*storage, i, indexCount);
    readDataDefinitions(*storage, i, dataCount);

    // Here the maps hang directly below the storage. With no maps the SQL definition is not
    // touched at all, and with maps its own fields, such as Global and RowIdName, are not filled;
    // the matching settings were read into the storage above.
    if (FDictionary) {
        if (mapCount > 0) {
            TSQLDefinition *sql = storage->GetSQLDefinition();
            for (int k = 1; k <= mapCount; ++k)
                readMap(*sql, i, k);
        }
        return;
    }

    // The readers above have moved the shared local, so the binding is selected by its full path.
    // An empty value means that the storage has no SQL part, and asking for its properties would
    // then fail on the server.
    select("s %s=%s.Storages.GetAt(%d).SQLBinding", {i});
    if (FRequests.eval(MOREFTEMPLocal()).isEmpty())
        return;
    const Items b = setThenRead("s %s=$lb(%s.ClassName,%s.Global,%s.IdExpression,%s.Maps.Count(),%s.NodeStructure,"
                                "%s.RowIdName,%s.StorageName,%s.StorageType,%s.TableNumber)");
    TSQLDefinition *sql = storage->GetSQLDefinition();
    sql->Global = b.text(2);
    sql->IdExpression = b.text(3);
    // Replaces the count from the storage's own list with the one the binding reports. Items 1, 7
    // and 8 of this reply are not used.
    mapCount = b.count(4);
    sql->NodeStructure = b.text(5);
    sql->RowIdName = b.text(6);
    sql->TableNumber = b.text(9);
    for (int k = 1; k <= mapCount; ++k)
        readMap(*sql, i, k);
}

void StorageLoader::readIndexDefinitions(TStorageDefinition &storage, int i, int count)
{
    for (int j = 1; j <= count; ++j) {
        TStorageIndexDefinition *index = storage.IndexDefinitions.Add();
        if (FDictionary) {
            select("s %s=%s.Storages.GetAt(%d).Indices.GetAt(%d)", {i, j});
        } else {
            select("s %s=%s.Storages.GetAt(%d).IndexDefinitions.GetAt(%d)", {i, j});
        }
        // The dictionary form pads with "" so that the location stays item 2 and the name item 3
        // in both dialects.
        const Items x = setThenRead(FDictionary ? "s %s=$lb(\"\",%s.Location,%s.Name,\"\")"
                                                : "s %s=$lb(%s.ClassName,%s.IndexLocation,%s.Name,%s.StorageName)");
        index->Location = x.text(2);
        index->Name = x.text(3);
    }
}

void StorageLoader::readDataDefinitions(TStorageDefinition &storage, int i, int count)
{
    for (int j = 1; j <= count; ++j) {
        TStorageDataDefinition *data = storage.DataDefinitions.Add();
        Items d(QByteArray{});
        if (FDictionary) {
            select("s %s=%s.Storages.GetAt(%d).Data.GetAt(%d)", {i, j});
            // The padding leaves Location, Type and Value empty for a dictionary storage.
            // Attribute is item 10, behind the nine items both dialects share, and is in this form
            // only.
            d = setThenRead("s %s=$lb(\"\",\"\",%s.Name,\"\",%s.Structure,%s.Subscript,\"\",\"\",%s.Values.Count(),"
                            "%s.Attribute)");
        } else {
            select("s %s=%s.Storages.GetAt(%d).DataDefinitions.GetAt(%d)", {i, j});
            d = setThenRead("s %s=$lb(%s.ClassName,%s.Location,%s.Name,%s.StorageName,%s.Structure,%s.Subscript,"
                            "%s.Type,%s.Value,%s.ValueList.Count())");
        }
        data->Location = d.text(2);
        data->Name = d.text(3);
        data->Structure = d.text(5);
        data->Subscript = d.text(6);
        data->Type = d.text(7);
        data->Value = d.text(8);
        const int values = d.count(9);
        data->Attribute = d.text(10);
        for (int v = 1; v <= values; ++v) {
            TStorageDataValueDefinition *value = data->Values.Add();
            Items x(QByteArray{});
            if (FDictionary) {
                // A value sits three levels deep: {1, 2, 3} is the third value of the second data
                // definition of the first storage. This moves the shared local off the data
                // definition, which is fine because its list has already been fetched.
                select("s %s=%s.Storages.GetAt(%d).Data.GetAt(%d).Values.GetAt(%d)", {i, j, v});
                x = setThenRead("s %s=$lb(\"\",\"\",%s.Name,\"\",%s.Value)");
            } else {
                select("s %s=%s.Storages.GetAt(%d).DataDefinitions.GetAt(%d).ValueList.GetAt(%d)", {i, j, v});
                x = setThenRead("s %s=$lb(%s.ClassName,%s.DataName,%s.Name,%s.StorageName,%s.Value)");
            }
            value->Name = x.text(3);
            value->Value = x.text(5);
        }
    }
}

void StorageLoader::readMap(TSQLDefinition &sql, int i, int k)
{
    TSQLMapDefinition *map = sql.Maps.Add();
    int dataCount = 0;
    int rowIdCount = 0;
    int subscriptCount = 0;
    if (FDictionary) {
        select("s %s=%s.Storages.GetAt(%d).SQLMaps.GetAt(%d)", {i, k});
        const Items m = setThenRead("s %s=$lb(%s.Condition,%s.ConditionFields,%s.ConditionalWithHostVars,%s.Global,"
                                    "%s.Name,%s.PopulationPct,%s.PopulationType,%s.RowReference,%s.Structure,%s.Type)");
        map->Condition = m.text(1);
        map->ConditionFields = m.text(2);
        map->ConditionalWithHostVars = m.flag(3);
        map->Global = m.text(4);
        map->Name = m.text(5);
        map->PopulationPct = m.text(6);
        map->PopulationType = m.text(7);
        map->RowReference = m.text(8);
        map->Structure = m.text(9);
        map->Type = m.text(10);
        // A second list from the same map, so it has to be fetched before the loops below select
        // the map's children. The older form carries these three counts within its one list, as
        // items 2, 7 and 10.
        const Items c = setThenRead("s %s=$lb(%s.Data.Count(),%s.RowIdSpecs.Count(),%s.Subscripts.Count())");
        dataCount = c.count(1);
        rowIdCount = c.count(2);
        subscriptCount = c.count(3);
    } else {
        // The item numbers differ from the dictionary form here (Global is 3 instead of 4, Name 4
        // instead of 5), so each branch has its own assignments. Condition, ConditionFields,
        // ConditionalWithHostVars and RowReference are not read in this form.
        select("s %s=%s.Storages.GetAt(%d).SQLBinding.Maps.GetAt(%d)", {i, k});
        const Items m = setThenRead("s %s=$lb(%s.ClassName,%s.Data.Count(),%s.Global,%s.Name,%s.PopulationPct,"
                                    "%s.PopulationType,%s.RowIdSpec.Count(),%s.StorageName,%s.Structure,"
                                    "%s.Subscript.Count(),%s.Type)");
        dataCount = m.count(2);
        map->Global = m.text(3);
        map->Name = m.text(4);
        map->PopulationPct = m.text(5);
        map->PopulationType = m.text(6);
        rowIdCount = m.count(7);
        map->Structure = m.text(9);
        subscriptCount = m.count(10);
        map->Type = m.text(11);
    }

    for (int d = 1; d <= dataCount; ++d) {
        TSQLMapDataDefinition *data = map->Data.Add();
        Items x(QByteArray{});
        if (FDictionary) {
            select("s %s=%s.Storages.GetAt(%d).SQLMaps.GetAt(%d).Data.GetAt(%d)", {i, k, d});
            // Items 1, 3 and 8 are padding for the class, map and storage names of the older list,
            // which are not kept in either dialect.
            x = setThenRead("s %s=$lb(\"\",%s.Delimiter,\"\",%s.Name,%s.Node,%s.Piece,%s.RetrievalCode,\"\")");
        } else {
            select("s %s=%s.Storages.GetAt(%d).SQLBinding.Maps.GetAt(%d).Data.GetAt(%d)", {i, k, d});
            x = setThenRead("s %s=$lb(%s.ClassName,%s.Delimiter,%s.MapName,%s.Name,%s.Node,%s.Piece,%s.RetrievalCode,"
                            "%s.StorageName)");
        }
        data->Delimiter = x.text(2);
        data->Name = x.text(4);
        data->Node = x.text(5);
        data->Piece = x.text(6);
        data->RetrievalCode = x.text(7);
    }

    for (int r = 1; r <= rowIdCount; ++r) {
        TSQLMapRowIdSpecDefinition *spec = map->RowIdSpecs.Add();
        Items x(QByteArray{});
        if (FDictionary) {
            select("s %s=%s.Storages.GetAt(%d).SQLMaps.GetAt(%d).RowIdSpecs.GetAt(%d)", {i, k, r});
            x = setThenRead("s %s=$lb(\"\",%s.Expression,%s.Field,\"\",%s.Name,\"\")");
        } else {
            // The older list is called RowIdSpec, in the singular, as are Subscript and
            // InvalidCondition further down; storagesave.cpp puts its objects into lists of the
            // same names.
            select("s %s=%s.Storages.GetAt(%d).SQLBinding.Maps.GetAt(%d).RowIdSpec.GetAt(%d)", {i, k, r});
            x = setThenRead("s %s=$lb(%s.ClassName,%s.Expression,%s.Field,%s.MapName,%s.Name,%s.StorageName)");
        }
        spec->Expression = x.text(2);
        spec->Field = x.text(3);
        spec->Name = x.text(5);
    }

    for (int s = 1; s <= subscriptCount; ++s)
        readSubscript(*map, i, k, s);
}

// Reads one subscript and then its two child lists. The dialects order their items differently, so
// Name is item 6 in the one and 7 in the other, and a change to one template concerns only the
// assignments in its own branch.
void StorageLoader::readSubscript(TSQLMapDefinition &map, int i, int k, int s)
{
    TSQLMapSubscriptDefinition *sub = map.Subscripts.Add();
    int invalidCount = 0;
    int accessCount = 0;
    if (FDictionary) {
        select("s %s=%s.Storages.GetAt(%d).SQLMaps.GetAt(%d).Subscripts.GetAt(%d)", {i, k, s});
        const Items x = setThenRead("s %s=$lb(%s.AccessType,%s.DataAccess,%s.Delimiter,%s.Expression,%s.LoopInitValue,"
                                    "%s.Name,%s.NextCode,%s.NullMarker,%s.StartValue,%s.StopExpression,%s.StopValue,"
                                    "%s.Invalidconditions.Count(),%s.Accessvars.Count())");
        sub->AccessType = x.text(1);
        sub->DataAccess = x.text(2);
        sub->Delimiter = x.text(3);
        sub->Expression = x.text(4);
        sub->LoopInitValue = x.text(5);
        sub->Name = x.text(6);
        sub->NextCode = x.text(7);
        sub->NullMarker = x.text(8);
        sub->StartValue = x.text(9);
        sub->StopExpression = x.text(10);
        sub->StopValue = x.text(11);
        invalidCount = x.count(12);
        accessCount = x.count(13);
    } else {
        // DataAccess, LoopInitValue and NullMarker are not part of this list and keep their
        // initial values. The access variable count stays 0 as well.
        select("s %s=%s.Storages.GetAt(%d).SQLBinding.Maps.GetAt(%d).Subscript.GetAt(%d)", {i, k, s});
        const Items x = setThenRead("s %s=$lb(%s.AccessType,%s.ClassName,%s.Delimiter,%s.Expression,"
                                    "%s.InvalidCondition.Count(),%s.MapName,%s.Name,%s.NextCode,%s.StartValue,"
                                    "%s.StopExpression,%s.StopValue,%s.StorageName)");
        sub->AccessType = x.text(1);
        sub->Delimiter = x.text(3);
        sub->Expression = x.text(4);
        invalidCount = x.count(5);
        sub->Name = x.text(7);
        sub->NextCode = x.text(8);
        sub->StartValue = x.text(9);
        sub->StopExpression = x.text(10);
        sub->StopValue = x.text(11);
    }

    for (int c = 1; c <= invalidCount; ++c) {
        TSQLMapInvalidCondition *condition = sub->InvalidConditions.Add();
        Items x(QByteArray{});
        if (FDictionary) {
            // The deepest path, with four positions: {1, 2, 3, 1} is the first invalid condition
            // of the third subscript of the second map of the first storage.
            select("s %s=%s.Storages.GetAt(%d).SQLMaps.GetAt(%d).Subscripts.GetAt(%d).Invalidconditions.GetAt(%d)",
                   {i, k, s, c});
            x = setThenRead("s %s=$lb(\"\",%s.Expression,\"\",%s.Name)");
        } else {
            select("s %s=%s.Storages.GetAt(%d).SQLBinding.Maps.GetAt(%d).Subscript.GetAt(%d).InvalidCondition.GetAt(%d)",
                   {i, k, s, c});
            x = setThenRead("s %s=$lb(%s.ClassName,%s.Expression,%s.MapName,%s.Name,%s.StorageName,%s.SubscriptName)");
        }
        condition->Expression = x.text(2);
        condition->Name = x.text(4);
    }

    // Only the dictionary branch sets a count above 0, so a dictionary path is enough here and the
    // loop does not run for the older form.
    for (int a = 1; a <= accessCount; ++a) {
        TSQLMapSubAccessvar *var = sub->AccessVars.Add();
        select("s %s=%s.Storages.GetAt(%d).SQLMaps.GetAt(%d).Subscripts.GetAt(%d).Accessvars.GetAt(%d)", {i, k, s, a});
        const Items x = setThenRead("s %s=$lb(%s.Code,%s.Name,%s.Variable)");
        var->Code = x.text(1);
        var->Name = x.text(2);
        var->Variable = x.text(3);
    }
}

} // namespace

void LoadStorages(TCacheClass &cls, TMConnect &connection, const QByteArray &classLocal, int count,
                  const std::function<void()> &afterEach)
{
    // The old records go before anything is requested, so a load that fails does not bring them
    // back. A count of 0 just leaves the list empty.
    cls.Storages.Clear();
    StorageLoader loader(cls, connection, classLocal);
    for (int i = 1; i <= count; ++i) {
        // When this raises, afterEach does not run for the storage concerned, and the remaining
        // ones are not read.
        loader.readStorage(i);
        if (afterEach)
            afterEach();
    }
}
