#include "core/storagedefs.h"

namespace {

// The item that owns the collection an item belongs to; none for an item outside a collection.
template <typename ItemT>
auto ownerOf(const ItemT &item) -> decltype(item.Collection()->GetOwner())
{
    return item.Collection() ? item.Collection()->GetOwner() : nullptr;
}

} // namespace

// ---- Subscript level --------------------------------------------------------------------------

void TSQLMapInvalidCondition::Assign(const TSQLMapInvalidCondition &source)
{
    Expression = source.Expression;
    Name = source.Name;
}

QString TSQLMapInvalidCondition::GetSubscriptName() const
{
    const TSQLMapSubscriptDefinition *subscript = ownerOf(*this);
    return subscript ? subscript->Name : QString();
}

QString TSQLMapInvalidCondition::GetMapName() const
{
    const TSQLMapSubscriptDefinition *subscript = ownerOf(*this);
    return subscript ? subscript->GetMapName() : QString();
}

QString TSQLMapInvalidCondition::GetStorageName() const
{
    const TSQLMapSubscriptDefinition *subscript = ownerOf(*this);
    return subscript ? subscript->GetStorageName() : QString();
}

void TSQLMapSubAccessvar::Assign(const TSQLMapSubAccessvar &source)
{
    Code = source.Code;
    Name = source.Name;
    Variable = source.Variable;
}

QString TSQLMapSubAccessvar::GetSubscriptName() const
{
    const TSQLMapSubscriptDefinition *subscript = ownerOf(*this);
    return subscript ? subscript->Name : QString();
}

QString TSQLMapSubAccessvar::GetMapName() const
{
    const TSQLMapSubscriptDefinition *subscript = ownerOf(*this);
    return subscript ? subscript->GetMapName() : QString();
}

QString TSQLMapSubAccessvar::GetStorageName() const
{
    const TSQLMapSubscriptDefinition *subscript = ownerOf(*this);
    return subscript ? subscript->GetStorageName() : QString();
}

// ---- Map level --------------------------------------------------------------------------------

void TSQLMapDataDefinition::Assign(const TSQLMapDataDefinition &source)
{
    Delimiter = source.Delimiter;
    Name = source.Name;
    Node = source.Node;
    Piece = source.Piece;
    RetrievalCode = source.RetrievalCode;
}

QString TSQLMapDataDefinition::GetMapName() const
{
    const TSQLMapDefinition *map = ownerOf(*this);
    return map ? map->Name : QString();
}

QString TSQLMapDataDefinition::GetStorageName() const
{
    const TSQLMapDefinition *map = ownerOf(*this);
    return map ? map->GetStorageName() : QString();
}

void TSQLMapRowIdSpecDefinition::Assign(const TSQLMapRowIdSpecDefinition &source)
{
    Expression = source.Expression;
    Field = source.Field;
    Name = source.Name;
}

QString TSQLMapRowIdSpecDefinition::GetMapName() const
{
    const TSQLMapDefinition *map = ownerOf(*this);
    return map ? map->Name : QString();
}

QString TSQLMapRowIdSpecDefinition::GetStorageName() const
{
    const TSQLMapDefinition *map = ownerOf(*this);
    return map ? map->GetStorageName() : QString();
}

TSQLMapSubscriptDefinition::TSQLMapSubscriptDefinition(TSQLMapSubscriptDefinitions *collection)
    : TStorageItem(collection), InvalidConditions(this), AccessVars(this)
{
}

void TSQLMapSubscriptDefinition::Assign(const TSQLMapSubscriptDefinition &source)
{
    if (&source == this)
        return;
    InvalidConditions.Assign(source.InvalidConditions);
    AccessVars.Assign(source.AccessVars);
    AccessType = source.AccessType;
    Delimiter = source.Delimiter;
    Expression = source.Expression;
    Name = source.Name;
    NextCode = source.NextCode;
    StartValue = source.StartValue;
    StopExpression = source.StopExpression;
    StopValue = source.StopValue;
    DataAccess = source.DataAccess;
    LoopInitValue = source.LoopInitValue;
    NullMarker = source.NullMarker;
}

QString TSQLMapSubscriptDefinition::GetMapName() const
{
    const TSQLMapDefinition *map = ownerOf(*this);
    return map ? map->Name : QString();
}

QString TSQLMapSubscriptDefinition::GetStorageName() const
{
    const TSQLMapDefinition *map = ownerOf(*this);
    return map ? map->GetStorageName() : QString();
}

TSQLMapDefinition::TSQLMapDefinition(TSQLMapDefinitions *collection)
    : TStorageItem(collection), Data(this), RowIdSpecs(this), Subscripts(this)
{
}

void TSQLMapDefinition::Assign(const TSQLMapDefinition &source)
{
    if (&source == this)
        return;
    Data.Assign(source.Data);
    RowIdSpecs.Assign(source.RowIdSpecs);
    Subscripts.Assign(source.Subscripts);
    Global = source.Global;
    Condition = source.Condition;
    ConditionFields = source.ConditionFields;
    Name = source.Name;
    PopulationPct = source.PopulationPct;
    PopulationType = source.PopulationType;
    RowReference = source.RowReference;
    Structure = source.Structure;
    Type = source.Type;
    ConditionalWithHostVars = source.ConditionalWithHostVars;
}

QString TSQLMapDefinition::GetStorageName() const
{
    const TSQLDefinition *sql = ownerOf(*this);
    return sql ? sql->GetStorageName() : QString();
}

// ---- SQL storage ------------------------------------------------------------------------------

TSQLDefinition::TSQLDefinition(TStorageSQLMaps *collection) : TStorageItem(collection), Maps(this) {}

void TSQLDefinition::Assign(const TSQLDefinition &source)
{
    if (&source == this)
        return;
    Maps.Assign(source.Maps);
    Global = source.Global;
    IdExpression = source.IdExpression;
    NodeStructure = source.NodeStructure;
    RowIdName = source.RowIdName;
    TableNumber = source.TableNumber;
}

QString TSQLDefinition::GetStorageName() const
{
    const TStorageDefinition *storage = ownerOf(*this);
    return storage ? storage->Name : QString();
}

QString TSQLDefinition::GetStorageType() const
{
    const TStorageDefinition *storage = ownerOf(*this);
    return storage ? storage->Type : QString();
}

// ---- Storage level ----------------------------------------------------------------------------

void TStorageDataValueDefinition::Assign(const TStorageDataValueDefinition &source)
{
    Name = source.Name;
    Value = source.Value;
}

TStorageDataDefinition::TStorageDataDefinition(TStorageDataDefinitions *collection)
    : TStorageItem(collection), Values(this)
{
}

void TStorageDataDefinition::Assign(const TStorageDataDefinition &source)
{
    if (&source == this)
        return;
    Values.Assign(source.Values);
    Attribute = source.Attribute;
    Subscript = source.Subscript;
    Value = source.Value;
    Structure = source.Structure;
    Type = source.Type;
    Location = source.Location;
    Name = source.Name;
}

void TStorageIndexDefinition::Assign(const TStorageIndexDefinition &source)
{
    Location = source.Location;
    Name = source.Name;
}

TStorageDefinition::TStorageDefinition(TStorageDefinitions *collection)
    : TStorageItem(collection), DataDefinitions(this), IndexDefinitions(this), SQLMaps(this)
{
}

void TStorageDefinition::Assign(const TStorageDefinition &source)
{
    if (&source == this)
        return;
    DataDefinitions.Assign(source.DataDefinitions);
    IndexDefinitions.Assign(source.IndexDefinitions);
    SQLMaps.Assign(source.SQLMaps);
    Final = source.Final;
    SequenceNumber = source.SequenceNumber;
    IdExpression = source.IdExpression;
    IndexLocation = source.IndexLocation;
    IdLocation = source.IdLocation;
    StreamLocation = source.StreamLocation;
    DefaultData = source.DefaultData;
    Description = source.Description;
    SqlRowIdProperty = source.SqlRowIdProperty;
    SqlRowIdName = source.SqlRowIdName;
    SqlIdExpression = source.SqlIdExpression;
    DataLocation = source.DataLocation;
    State = source.State;
    SqlTableNumber = source.SqlTableNumber;
    Name = source.Name;
    SqlChildSub = source.SqlChildSub;
    Type = source.Type;
    ClassName = source.ClassName;
}

TSQLDefinition *TStorageDefinition::GetSQLDefinition()
{
    if (SQLMaps.isEmpty())
        return SQLMaps.Add();
    return SQLMaps.GetItem(0);
}
