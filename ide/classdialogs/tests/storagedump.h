#pragma once
// A storage definition as lines of "path=value", every field and nested item included, so that
// a test compares two definitions whole and a failure shows what differs.

#include "core/storagedefs.h"

#include <QStringList>

namespace dialogtest {

inline QStringList dumpStorage(const TStorageDefinition &s)
{
    QStringList out;
    auto add = [&out](const QString &path, const QString &value) { out << path + QLatin1Char('=') + value; };
    add(QStringLiteral("storage"),
        QStringList({s.Name, s.Type, s.Description, s.DataLocation, s.IndexLocation, s.IdLocation, s.StreamLocation,
                     s.DefaultData, s.IdExpression, s.Final ? QStringLiteral("1") : QStringLiteral("0"), s.SqlChildSub,
                     s.SqlIdExpression, s.SqlRowIdName, s.SqlRowIdProperty, s.SqlTableNumber, s.State, s.ClassName})
            .join(QLatin1Char('|')));
    for (const TStorageDataDefinition &d : s.DataDefinitions) {
        add(QStringLiteral("data"), QStringList({d.Name, d.Subscript, d.Structure, d.Value, d.Attribute, d.Type,
                                                 d.Location}).join(QLatin1Char('|')));
        for (const TStorageDataValueDefinition &v : d.Values)
            add(QStringLiteral("data.value"), v.Name + QLatin1Char('|') + v.Value);
    }
    for (const TStorageIndexDefinition &i : s.IndexDefinitions)
        add(QStringLiteral("index"), i.Name + QLatin1Char('|') + i.Location);
    for (const TSQLDefinition &q : s.SQLMaps) {
        add(QStringLiteral("sql"), QStringList({q.Global, q.IdExpression, q.NodeStructure, q.RowIdName, q.TableNumber})
                                       .join(QLatin1Char('|')));
        for (const TSQLMapDefinition &m : q.Maps) {
            add(QStringLiteral("map"), QStringList({m.Name, m.Global, m.Type, m.Structure, m.PopulationPct,
                                                    m.PopulationType, m.Condition, m.RowReference})
                                           .join(QLatin1Char('|')));
            for (const TSQLMapDataDefinition &d : m.Data)
                add(QStringLiteral("map.data"),
                    QStringList({d.Name, d.Node, d.Delimiter, d.Piece, d.RetrievalCode}).join(QLatin1Char('|')));
            for (const TSQLMapRowIdSpecDefinition &r : m.RowIdSpecs)
                add(QStringLiteral("map.rowid"), QStringList({r.Name, r.Field, r.Expression}).join(QLatin1Char('|')));
            for (const TSQLMapSubscriptDefinition &u : m.Subscripts) {
                add(QStringLiteral("map.sub"),
                    QStringList({u.Name, u.AccessType, u.Expression, u.Delimiter, u.StartValue, u.StopExpression,
                                 u.StopValue, u.NextCode, u.DataAccess, u.LoopInitValue, u.NullMarker})
                        .join(QLatin1Char('|')));
                for (const TSQLMapInvalidCondition &c : u.InvalidConditions)
                    add(QStringLiteral("map.sub.cond"), c.Name + QLatin1Char('|') + c.Expression);
                for (const TSQLMapSubAccessvar &a : u.AccessVars)
                    add(QStringLiteral("map.sub.var"),
                        QStringList({a.Name, a.Code, a.Variable}).join(QLatin1Char('|')));
            }
        }
    }
    return out;
}

} // namespace dialogtest
