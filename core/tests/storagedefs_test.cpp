#include "core/tests/latin1.h"
#include <gtest/gtest.h>

#include "core/storagedefs.h"
#include "core/tests/qtprinters.h"

namespace {

// Every field of a storage tree as "path.field=value" lines, derived names included, so that
// two trees compare line by line and a failure names the field.
class Dump {
public:
    QStringList lines;

    void add(const QString &path, const char *field, const QString &value)
    {
        lines << path + QLatin1Char('.') + QLatin1String(field) + QLatin1Char('=') + value;
    }
    void add(const QString &path, const char *field, bool value) { add(path, field, value ? S("1") : S("0")); }
    void add(const QString &path, const char *field, int value) { add(path, field, QString::number(value)); }

    void storages(const TStorageDefinitions &all)
    {
        int i = 0;
        for (const TStorageDefinition &s : all)
            storage(S("storage") + QString::number(i++), s);
    }

    void storage(const QString &p, const TStorageDefinition &s)
    {
        add(p, "Final", s.Final);
        add(p, "SequenceNumber", s.SequenceNumber);
        add(p, "IdExpression", s.IdExpression);
        add(p, "IndexLocation", s.IndexLocation);
        add(p, "IdLocation", s.IdLocation);
        add(p, "StreamLocation", s.StreamLocation);
        add(p, "DefaultData", s.DefaultData);
        add(p, "Description", s.Description);
        add(p, "SqlRowIdProperty", s.SqlRowIdProperty);
        add(p, "SqlRowIdName", s.SqlRowIdName);
        add(p, "SqlIdExpression", s.SqlIdExpression);
        add(p, "DataLocation", s.DataLocation);
        add(p, "State", s.State);
        add(p, "SqlTableNumber", s.SqlTableNumber);
        add(p, "Name", s.Name);
        add(p, "SqlChildSub", s.SqlChildSub);
        add(p, "Type", s.Type);
        add(p, "ClassName", s.ClassName);
        int i = 0;
        for (const TStorageDataDefinition &d : s.DataDefinitions) {
            const QString q = p + S(".data") + QString::number(i++);
            add(q, "Attribute", d.Attribute);
            add(q, "Subscript", d.Subscript);
            add(q, "Value", d.Value);
            add(q, "Structure", d.Structure);
            add(q, "Type", d.Type);
            add(q, "Location", d.Location);
            add(q, "Name", d.Name);
            int j = 0;
            for (const TStorageDataValueDefinition &v : d.Values) {
                const QString r = q + S(".value") + QString::number(j++);
                add(r, "Name", v.Name);
                add(r, "Value", v.Value);
            }
        }
        i = 0;
        for (const TStorageIndexDefinition &x : s.IndexDefinitions) {
            const QString q = p + S(".index") + QString::number(i++);
            add(q, "Location", x.Location);
            add(q, "Name", x.Name);
        }
        i = 0;
        for (const TSQLDefinition &sql : s.SQLMaps)
            sqlDefinition(p + S(".sql") + QString::number(i++), sql);
    }

    void sqlDefinition(const QString &p, const TSQLDefinition &sql)
    {
        add(p, "Global", sql.Global);
        add(p, "IdExpression", sql.IdExpression);
        add(p, "NodeStructure", sql.NodeStructure);
        add(p, "RowIdName", sql.RowIdName);
        add(p, "TableNumber", sql.TableNumber);
        add(p, "GetStorageName", sql.GetStorageName());
        add(p, "GetStorageType", sql.GetStorageType());
        int i = 0;
        for (const TSQLMapDefinition &m : sql.Maps)
            map(p + S(".map") + QString::number(i++), m);
    }

    void map(const QString &p, const TSQLMapDefinition &m)
    {
        add(p, "Global", m.Global);
        add(p, "Condition", m.Condition);
        add(p, "ConditionFields", m.ConditionFields);
        add(p, "Name", m.Name);
        add(p, "PopulationPct", m.PopulationPct);
        add(p, "PopulationType", m.PopulationType);
        add(p, "RowReference", m.RowReference);
        add(p, "Structure", m.Structure);
        add(p, "Type", m.Type);
        add(p, "ConditionalWithHostVars", m.ConditionalWithHostVars);
        add(p, "GetStorageName", m.GetStorageName());
        int i = 0;
        for (const TSQLMapDataDefinition &d : m.Data) {
            const QString q = p + S(".data") + QString::number(i++);
            add(q, "Delimiter", d.Delimiter);
            add(q, "Name", d.Name);
            add(q, "Node", d.Node);
            add(q, "Piece", d.Piece);
            add(q, "RetrievalCode", d.RetrievalCode);
            add(q, "GetMapName", d.GetMapName());
            add(q, "GetStorageName", d.GetStorageName());
        }
        i = 0;
        for (const TSQLMapRowIdSpecDefinition &r : m.RowIdSpecs) {
            const QString q = p + S(".rowid") + QString::number(i++);
            add(q, "Expression", r.Expression);
            add(q, "Field", r.Field);
            add(q, "Name", r.Name);
            add(q, "GetMapName", r.GetMapName());
            add(q, "GetStorageName", r.GetStorageName());
        }
        i = 0;
        for (const TSQLMapSubscriptDefinition &s : m.Subscripts) {
            const QString q = p + S(".sub") + QString::number(i++);
            add(q, "AccessType", s.AccessType);
            add(q, "Delimiter", s.Delimiter);
            add(q, "Expression", s.Expression);
            add(q, "Name", s.Name);
            add(q, "NextCode", s.NextCode);
            add(q, "StartValue", s.StartValue);
            add(q, "StopExpression", s.StopExpression);
            add(q, "StopValue", s.StopValue);
            add(q, "DataAccess", s.DataAccess);
            add(q, "LoopInitValue", s.LoopInitValue);
            add(q, "NullMarker", s.NullMarker);
            add(q, "GetMapName", s.GetMapName());
            add(q, "GetStorageName", s.GetStorageName());
            int j = 0;
            for (const TSQLMapInvalidCondition &c : s.InvalidConditions) {
                const QString r = q + S(".invalid") + QString::number(j++);
                add(r, "Expression", c.Expression);
                add(r, "Name", c.Name);
                add(r, "GetSubscriptName", c.GetSubscriptName());
                add(r, "GetMapName", c.GetMapName());
                add(r, "GetStorageName", c.GetStorageName());
            }
            j = 0;
            for (const TSQLMapSubAccessvar &a : s.AccessVars) {
                const QString r = q + S(".access") + QString::number(j++);
                add(r, "Code", a.Code);
                add(r, "Name", a.Name);
                add(r, "Variable", a.Variable);
                add(r, "GetSubscriptName", a.GetSubscriptName());
                add(r, "GetMapName", a.GetMapName());
                add(r, "GetStorageName", a.GetStorageName());
            }
        }
    }
};

QStringList dump(const TStorageDefinitions &all)
{
    Dump d;
    d.storages(all);
    return d.lines;
}

// A storage tree with at least two items at every level and a distinct value in every field
// (the tag and the item's path), so that a field the copy forgets or mixes up shows.
void fillStorage(TStorageDefinition &s, const QString &tag)
{
    auto v = [&](const QString &path, const char *field) {
        return tag + QLatin1Char(':') + path + QLatin1Char('.') + QLatin1String(field);
    };
    s.Final = true;
    s.SequenceNumber = 7;
    s.IdExpression = v(S("s"), "IdExpression");
    s.IndexLocation = v(S("s"), "IndexLocation");
    s.IdLocation = v(S("s"), "IdLocation");
    s.StreamLocation = v(S("s"), "StreamLocation");
    s.DefaultData = v(S("s"), "DefaultData");
    s.Description = v(S("s"), "Description");
    s.SqlRowIdProperty = v(S("s"), "SqlRowIdProperty");
    s.SqlRowIdName = v(S("s"), "SqlRowIdName");
    s.SqlIdExpression = v(S("s"), "SqlIdExpression");
    s.DataLocation = v(S("s"), "DataLocation");
    s.State = v(S("s"), "State");
    s.SqlTableNumber = v(S("s"), "SqlTableNumber");
    s.Name = v(S("s"), "Name");
    s.SqlChildSub = v(S("s"), "SqlChildSub");
    s.Type = v(S("s"), "Type");
    s.ClassName = v(S("s"), "ClassName");
    for (int i = 0; i < 2; ++i) {
        const QString p = S("d") + QString::number(i);
        TStorageDataDefinition *d = s.DataDefinitions.Add();
        d->Attribute = v(p, "Attribute");
        d->Subscript = v(p, "Subscript");
        d->Value = v(p, "Value");
        d->Structure = v(p, "Structure");
        d->Type = v(p, "Type");
        d->Location = v(p, "Location");
        d->Name = v(p, "Name");
        for (int j = 0; j < 2; ++j) {
            TStorageDataValueDefinition *value = d->Values.Add();
            value->Name = v(p + QString::number(j), "Name");
            value->Value = v(p + QString::number(j), "Value");
        }
        TStorageIndexDefinition *x = s.IndexDefinitions.Add();
        x->Location = v(S("x") + QString::number(i), "Location");
        x->Name = v(S("x") + QString::number(i), "Name");
    }
    TSQLDefinition *sql = s.GetSQLDefinition();
    sql->Global = v(S("q"), "Global");
    sql->IdExpression = v(S("q"), "IdExpression");
    sql->NodeStructure = v(S("q"), "NodeStructure");
    sql->RowIdName = v(S("q"), "RowIdName");
    sql->TableNumber = v(S("q"), "TableNumber");
    for (int i = 0; i < 2; ++i) {
        const QString p = S("m") + QString::number(i);
        TSQLMapDefinition *m = sql->Maps.Add();
        m->Global = v(p, "Global");
        m->Condition = v(p, "Condition");
        m->ConditionFields = v(p, "ConditionFields");
        m->Name = v(p, "Name");
        m->PopulationPct = v(p, "PopulationPct");
        m->PopulationType = v(p, "PopulationType");
        m->RowReference = v(p, "RowReference");
        m->Structure = v(p, "Structure");
        m->Type = v(p, "Type");
        m->ConditionalWithHostVars = true;
        for (int j = 0; j < 2; ++j) {
            const QString q = p + QString::number(j);
            TSQLMapDataDefinition *d = m->Data.Add();
            d->Delimiter = v(q, "Delimiter");
            d->Name = v(q, "DName");
            d->Node = v(q, "Node");
            d->Piece = v(q, "Piece");
            d->RetrievalCode = v(q, "RetrievalCode");
            TSQLMapRowIdSpecDefinition *r = m->RowIdSpecs.Add();
            r->Expression = v(q, "Expression");
            r->Field = v(q, "Field");
            r->Name = v(q, "RName");
            TSQLMapSubscriptDefinition *sub = m->Subscripts.Add();
            sub->AccessType = v(q, "AccessType");
            sub->Delimiter = v(q, "SDelimiter");
            sub->Expression = v(q, "SExpression");
            sub->Name = v(q, "SName");
            sub->NextCode = v(q, "NextCode");
            sub->StartValue = v(q, "StartValue");
            sub->StopExpression = v(q, "StopExpression");
            sub->StopValue = v(q, "StopValue");
            sub->DataAccess = v(q, "DataAccess");
            sub->LoopInitValue = v(q, "LoopInitValue");
            sub->NullMarker = v(q, "NullMarker");
            for (int k = 0; k < 2; ++k) {
                const QString r2 = q + QString::number(k);
                TSQLMapInvalidCondition *c = sub->InvalidConditions.Add();
                c->Expression = v(r2, "CExpression");
                c->Name = v(r2, "CName");
                TSQLMapSubAccessvar *a = sub->AccessVars.Add();
                a->Code = v(r2, "Code");
                a->Name = v(r2, "AName");
                a->Variable = v(r2, "Variable");
            }
        }
    }
}

TEST(StorageDefinitions, NewItemsAreEmpty)
{
    TStorageDefinitions all;
    TStorageDefinition *s = all.Add();
    EXPECT_EQ(s->Collection(), &all);
    EXPECT_EQ(all.GetOwner(), nullptr);
    EXPECT_FALSE(s->Final);
    EXPECT_EQ(s->SequenceNumber, 0);
    EXPECT_TRUE(s->Name.isEmpty() && s->Type.isEmpty() && s->ClassName.isEmpty() && s->State.isEmpty());
    EXPECT_EQ(s->DataDefinitions.Count() + s->IndexDefinitions.Count() + s->SQLMaps.Count(), 0);
    // Each owned collection knows its owner.
    EXPECT_EQ(s->DataDefinitions.GetOwner(), s);
    EXPECT_EQ(s->IndexDefinitions.GetOwner(), s);
    EXPECT_EQ(s->SQLMaps.GetOwner(), s);
    TSQLMapDefinition *m = s->GetSQLDefinition()->Maps.Add();
    EXPECT_FALSE(m->ConditionalWithHostVars);
    TSQLMapSubscriptDefinition *sub = m->Subscripts.Add();
    EXPECT_EQ(sub->InvalidConditions.GetOwner(), sub);
    EXPECT_EQ(sub->AccessVars.GetOwner(), sub);
    EXPECT_EQ(sub->Collection()->GetOwner(), m);
}

TEST(StorageDefinitions, AssignCopiesTheWholeTreeAndSharesNothing)
{
    TStorageDefinitions original;
    fillStorage(*original.Add(), S("A"));
    fillStorage(*original.Add(), S("B"));
    const QStringList before = dump(original);

    TStorageDefinitions copy;
    copy.Add()->Name = S("stale"); // assignment replaces what the target held
    copy.Assign(original);
    EXPECT_EQ(dump(copy), before);

    // Changes at every level of the copy leave the original as it was.
    TStorageDefinition *s = copy.GetItem(0);
    s->Name = S("Renamed");
    s->Type = S("OtherType");
    s->DataDefinitions.GetItem(1)->Values.GetItem(0)->Value = S("changed");
    s->DataDefinitions.GetItem(0)->Values.Add();
    s->IndexDefinitions.Delete(0);
    TSQLMapDefinition *m = s->GetSQLDefinition()->Maps.GetItem(1);
    m->Name = S("RenamedMap");
    m->Subscripts.GetItem(0)->AccessVars.GetItem(1)->Code = S("changed");
    m->Subscripts.GetItem(1)->InvalidConditions.Clear();
    m->Data.Delete(1);
    copy.GetItem(1)->GetSQLDefinition()->Maps.Clear();
    EXPECT_EQ(dump(original), before);

    // The copy's derived names follow the copy's owners, not the original's.
    EXPECT_EQ(m->Subscripts.GetItem(0)->GetMapName(), S("RenamedMap"));
    EXPECT_EQ(m->Subscripts.GetItem(0)->AccessVars.GetItem(0)->GetStorageName(), S("Renamed"));
    EXPECT_EQ(m->RowIdSpecs.GetItem(1)->GetStorageName(), S("Renamed"));
    EXPECT_EQ(s->GetSQLDefinition()->GetStorageType(), S("OtherType"));

    // And the original may go first: the copy does not point into it.
    {
        TStorageDefinitions source;
        fillStorage(*source.Add(), S("C"));
        copy.Assign(source);
    }
    EXPECT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.GetItem(0)->GetSQLDefinition()->Maps.GetItem(0)->Subscripts.GetItem(1)->GetStorageName(),
              S("C:s.Name"));
}

TEST(StorageDefinitions, ItemAssignCopiesEveryLevel)
{
    // Single items assigned across different trees, at each level that owns collections.
    TStorageDefinitions a, b;
    fillStorage(*a.Add(), S("A"));
    TStorageDefinition *target = b.Add();
    fillStorage(*target, S("B"));
    target->Assign(*a.GetItem(0));
    EXPECT_EQ(dump(b), dump(a));

    TSQLMapDefinition *sourceMap = a.GetItem(0)->GetSQLDefinition()->Maps.GetItem(1);
    TSQLMapDefinition *targetMap = target->GetSQLDefinition()->Maps.Add();
    targetMap->Assign(*sourceMap);
    EXPECT_EQ(targetMap->ConditionFields, sourceMap->ConditionFields);
    EXPECT_EQ(targetMap->RowReference, sourceMap->RowReference);
    EXPECT_EQ(targetMap->Subscripts.Count(), 2);
    EXPECT_EQ(targetMap->Subscripts.GetItem(1)->InvalidConditions.GetItem(1)->Name,
              sourceMap->Subscripts.GetItem(1)->InvalidConditions.GetItem(1)->Name);

    // Assigning an item or a collection to itself keeps it.
    const QStringList before = dump(a);
    a.GetItem(0)->Assign(*a.GetItem(0));
    a.Assign(a);
    sourceMap->Assign(*sourceMap);
    EXPECT_EQ(dump(a), before);
}

TEST(StorageDefinitions, DerivedNamesFollowTheOwnerChain)
{
    TStorageDefinitions all;
    TStorageDefinition *s = all.Add();
    s->Name = S("Default");
    s->Type = S("%CacheSQLStorage");
    TSQLDefinition *sql = s->GetSQLDefinition();
    TSQLMapDefinition *m = sql->Maps.Add();
    m->Name = S("Master");
    TSQLMapSubscriptDefinition *sub = m->Subscripts.Add();
    sub->Name = S("1");
    TSQLMapDataDefinition *data = m->Data.Add();
    TSQLMapRowIdSpecDefinition *row = m->RowIdSpecs.Add();
    TSQLMapInvalidCondition *cond = sub->InvalidConditions.Add();
    TSQLMapSubAccessvar *var = sub->AccessVars.Add();

    EXPECT_EQ(sql->GetStorageName(), S("Default"));
    EXPECT_EQ(sql->GetStorageType(), S("%CacheSQLStorage"));
    EXPECT_EQ(m->GetStorageName(), S("Default"));
    for (const QString &name : {sub->GetMapName(), data->GetMapName(), row->GetMapName(), cond->GetMapName(),
                                var->GetMapName()})
        EXPECT_EQ(name, S("Master"));
    for (const QString &name : {sub->GetStorageName(), data->GetStorageName(), row->GetStorageName(),
                                cond->GetStorageName(), var->GetStorageName()})
        EXPECT_EQ(name, S("Default"));
    EXPECT_EQ(cond->GetSubscriptName(), S("1"));
    EXPECT_EQ(var->GetSubscriptName(), S("1"));

    // Computed each time: renaming the owners renames what the items report.
    s->Name = S("Other");
    m->Name = S("Second");
    EXPECT_EQ(var->GetStorageName(), S("Other"));
    EXPECT_EQ(data->GetMapName(), S("Second"));
}

TEST(StorageDefinitions, GetSQLDefinitionAddsOnlyOnce)
{
    TStorageDefinitions all;
    TStorageDefinition *s = all.Add();
    ASSERT_EQ(s->SQLMaps.Count(), 0);
    TSQLDefinition *first = s->GetSQLDefinition();
    EXPECT_EQ(s->SQLMaps.Count(), 1);
    EXPECT_EQ(s->GetSQLDefinition(), first);
    EXPECT_EQ(s->SQLMaps.Count(), 1);
    EXPECT_EQ(first->Collection()->GetOwner(), s);

    // With several, the first is the one.
    TSQLDefinition *second = s->SQLMaps.Add();
    EXPECT_NE(second, first);
    EXPECT_EQ(s->GetSQLDefinition(), first);
}

TEST(StorageDefinitions, AddFindDeleteMove)
{
    TStorageDefinitions all;
    TStorageDefinition *storage = all.Add();
    TStorageDataValueDefinitions &values = storage->DataDefinitions.Add()->Values;
    const char *names[] = {"A", "B", "a", "B", "C"};
    for (const char *n : names)
        values.Add()->Name = S(n);
    for (int i = 0; i < values.Count(); ++i) {
        EXPECT_EQ(values.GetItem(i)->Index(), i);
        EXPECT_EQ(values.GetItem(i)->Collection(), &values);
    }

    struct Find {
        const char *name;
        int index;
    };
    const Find finds[] = {{"A", 0}, {"a", 2}, {"B", 1} /* the first of two */, {"b", -1}, {"", -1}};
    for (const Find &f : finds) {
        EXPECT_EQ(values.IndexOfName(S(f.name)), f.index) << f.name;
        EXPECT_EQ(values.FindByName(S(f.name)), f.index < 0 ? nullptr : values.GetItem(f.index)) << f.name;
    }

    auto itemNames = [&] {
        QStringList list;
        for (const TStorageDataValueDefinition &v : values)
            list << v.Name;
        return list;
    };

    // Delete by position and by item; the rest close up in order.
    values.Delete(1);
    EXPECT_EQ(values.IndexOfName(S("B")), 2);
    EXPECT_TRUE(values.Remove(values.FindByName(S("a"))));
    EXPECT_EQ(itemNames(), (QStringList{S("A"), S("B"), S("C")}));

    // An item of another collection is not removed from this one.
    TStorageDataValueDefinitions &others = storage->DataDefinitions.Add()->Values;
    TStorageDataValueDefinition *foreign = others.Add();
    EXPECT_FALSE(values.Remove(foreign));
    EXPECT_EQ(others.Count(), 1);
    EXPECT_EQ(values.Count(), 3);

    values.Move(0, 2);
    EXPECT_EQ(itemNames(), (QStringList{S("B"), S("C"), S("A")}));
    EXPECT_EQ(values.FindByName(S("A"))->Index(), 2);
    values.Move(2, 0);
    EXPECT_EQ(itemNames(), (QStringList{S("A"), S("B"), S("C")}));

    values.Clear();
    EXPECT_EQ(values.Count(), 0);
    EXPECT_EQ(values.FindByName(S("A")), nullptr);
}

TEST(StorageDefinitions, PositionsOutOfRangeRaise)
{
    TStorageDefinitions all;
    all.Add();
    all.Add();
    struct Case {
        int index;
        const char *message;
    };
    const Case cases[] = {{-1, "List index out of bounds (-1)"}, {2, "List index out of bounds (2)"}};
    for (const Case &c : cases) {
        try {
            all.GetItem(c.index);
            ADD_FAILURE() << "no error for " << c.index;
        } catch (const ECacheObjectError &e) {
            EXPECT_EQ(e.message(), S(c.message));
        }
        EXPECT_THROW(all.Delete(c.index), ECacheObjectError);
        EXPECT_THROW(all.Move(0, c.index), ECacheObjectError);
    }
    EXPECT_EQ(all.Count(), 2);
}

TEST(CacheObjectError, MessageOfTheClassLoad)
{
    const ECacheObjectError e = ECacheObjectError::cantLoadClass(S("User.Missing"));
    EXPECT_EQ(e.message(), S("Can't load information about 'User.Missing' class"));
    EXPECT_STREQ(e.what(), "Can't load information about 'User.Missing' class");
    // The whole family is caught by one handler.
    try {
        throw ECacheObjectError::cantLoadClass(S("%1"));
    } catch (const KorvelError &k) {
        EXPECT_EQ(k.message(), S("Can't load information about '%1' class"));
    }
}

} // namespace
