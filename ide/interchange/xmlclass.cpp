#include "ide/interchange/xmlclass.h"
#include "core/servertext.h"

#include "ide/classmodel/cacheclass.h"
#include "ide/interchange/xmldocument.h"

#include "core/helpers.h"
#include "core/storagedefs.h"

#include <QDomComment>

#include <exception>

namespace {

// ---- Writing ------------------------------------------------------------------------------------

void text(QDomElement &e, const char *name, const QString &value)
{
    if (!value.isEmpty())
        AddTextElement(e, L(name), value);
}
void cdata(QDomElement &e, const char *name, const QString &value)
{
    if (!value.isEmpty())
        AddCDataElement(e, L(name), value);
}
void flag(QDomElement &e, const char *name, bool value)
{
    if (value)
        AddTextElement(e, L(name), QStringLiteral("1"));
}
// Written whenever the definition sets it, 0 included; unset is no element.
void optionalFlag(QDomElement &e, const char *name, TOptionalFlag value)
{
    if (value != TOptionalFlag::Unset)
        AddTextElement(e, L(name), OptionalFlagText(value));
}
void number(QDomElement &e, const char *name, int value)
{
    if (value != 0)
        AddTextElement(e, L(name), QString::number(value));
}
void trimmedText(QDomElement &e, const char *name, const QString &value)
{
    text(e, name, value.trimmed());
}
// A member without children (a property of the default type) stays an empty element: layout
// text alone in it would read back as its content.
void closeElement(QDomElement &e)
{
    if (e.hasChildNodes())
        AddClosingText(e, QStringLiteral("\n"));
}

// Line lists travel joined with LF after each line: every XML reader gives a raw CR LF back as
// LF, so this is the text any reader sees, and the import splits it into the same lines.
QString joinedLines(const QStringList &lines)
{
    QString out;
    for (const QString &line : lines) {
        out += line;
        out += QLatin1Char('\n');
    }
    return out;
}

void parameters(QDomElement &e, const QStringList &entries)
{
    for (const QString &entry : entries) {
        QDomElement p = AddChildElement(e, QStringLiteral("Parameter"));
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        p.setAttribute(QStringLiteral("name"), eq < 0 ? entry : entry.left(eq));
        p.setAttribute(QStringLiteral("value"), eq < 0 ? QString() : entry.mid(eq + 1));
    }
}

QDomElement member(QDomElement &cls, const char *kind, const QString &name)
{
    QDomElement e = AddChildElement(cls, L(kind));
    e.setAttribute(QStringLiteral("name"), name);
    return e;
}

void exportProperty(QDomElement &cls, const TCacheProperty &p)
{
    QDomElement e = member(cls, "Property", p.Name);
    flag(e, "Calculated", p.Calculated);
    text(e, "Cardinality", p.Cardinality);
    if (p.Collection < ckNone)
        text(e, "Collection", CollectionName(p.Collection));
    cdata(e, "Description", p.Description);
    flag(e, "Final", p.Final);
    text(e, "InitialExpression", p.InitialExpression);
    text(e, "Inverse", p.Inverse);
    flag(e, "MultiDimensional", p.MultiDimensional);
    flag(e, "NotInheritable", p.NotInheritable);
    parameters(e, p.Parameters);
    flag(e, "Private", p.Private);
    flag(e, "Relationship", p.Relationship);
    flag(e, "Required", p.Required);
    text(e, "SqlCollation", p.SqlCollation);
    text(e, "SqlColumnNumber", p.SqlColumnNumber);
    text(e, "SqlComputeCode", p.SqlComputeCode);
    flag(e, "SqlComputed", p.SqlComputed);
    text(e, "SqlComputeOnChange", p.SqlComputeOnChange);
    text(e, "SqlFieldName", p.SqlFieldName);
    text(e, "SqlListDelimiter", p.SqlListDelimiter);
    text(e, "SqlListType", p.SqlListType.toUpper());
    flag(e, "Transient", p.Transient);
    text(e, "Type", p.Type);
    text(e, "ClientName", p.ClientName);
    flag(e, "ReadOnly", p.ReadOnly);
    closeElement(e);
}

void exportMethod(QDomElement &cls, const TCacheMethod &m)
{
    QDomElement e = member(cls, "Method", m.Name);
    flag(e, "ClassMethod", m.ClassMethod);
    if (m.CodeMode != QLatin1String("code"))
        text(e, "CodeMode", m.CodeMode);
    cdata(e, "Description", m.Description);
    flag(e, "Final", m.Final);
    text(e, "ReturnType", m.ReturnType);
    text(e, "FormalSpec", m.FormalSpec);
    QString code = joinedLines(m.Implementation);
    if (m.CodeMode == QLatin1String("expression") || m.CodeMode == QLatin1String("call"))
        code = code.trimmed().remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    AddCDataElement(e, QStringLiteral("Implementation"), code);
    flag(e, "Private", m.Private);
    flag(e, "SqlProc", m.SQLProc || m.SqlProc);
    text(e, "GenerateAfter", m.GenerateAfter);
    flag(e, "NotForProperty", m.NotForProperty);
    // Only the method's own flag: written for Final too, it came back as a second flag.
    flag(e, "NotInheritable", m.NotInheritable);
    text(e, "SqlName", m.SqlName);
    text(e, "PlaceAfter", m.PlaceAfter);
    text(e, "Language", m.Language);
    optionalFlag(e, "ProcedureBlock", m.ProcedureBlock);
    flag(e, "Abstract", m.Abstract);
    text(e, "ClientName", m.ClientName);
    text(e, "PublicList", m.PublicList);
    flag(e, "WebMethod", m.WebMethod);
    text(e, "SoapBindingStyle", m.SoapBindingStyle);
    text(e, "SoapBodyUse", m.SoapBodyUse);
    flag(e, "ServerOnly", m.ServerOnly);
    text(e, "SoapNameSpace", m.SoapNameSpace);
    closeElement(e);
}

void exportQuery(QDomElement &cls, const TCacheQuery &q)
{
    QDomElement e = member(cls, "Query", q.Name);
    cdata(e, "Description", q.Description);
    text(e, "FormalSpec", q.FormalSpec);
    parameters(e, q.Parameters);
    text(e, "SqlName", q.SqlName);
    flag(e, "SqlProc", q.SqlProc);
    text(e, "SqlQuery", q.SqlQuery);
    flag(e, "SqlView", q.SqlView);
    text(e, "SqlViewName", q.SqlViewName);
    text(e, "Type", q.Type);
    flag(e, "Final", q.Final);
    flag(e, "NotInheritable", q.NotInheritable);
    flag(e, "Private", q.Private);
    flag(e, "WebMethod", q.WebMethod);
    closeElement(e);
}

void exportParameter(QDomElement &cls, const TCacheParameter &p)
{
    QDomElement e = member(cls, "Parameter", p.Name);
    text(e, "Default", p.Default);
    cdata(e, "Description", p.Description);
    flag(e, "Final", p.Final);
    text(e, "Constraint", p.Constraint);
    text(e, "Flags", p.Flags);
    text(e, "Type", p.Type);
    closeElement(e);
}

void exportIndex(QDomElement &cls, const TCacheIndex &x)
{
    QDomElement e = member(cls, "Index", x.Name);
    text(e, "Condition", x.Condition);
    text(e, "Data", x.Data);
    cdata(e, "Description", x.Description);
    flag(e, "Extent", x.Extent);
    flag(e, "IdKey", x.IdKey);
    flag(e, "PrimaryKey", x.PrimaryKey);
    text(e, "Properties", x.Properties);
    text(e, "SqlName", x.SqlName);
    text(e, "Type", x.Type);
    flag(e, "Unique", x.Unique);
    closeElement(e);
}

void exportTrigger(QDomElement &cls, const TCacheTrigger &t)
{
    QDomElement e = member(cls, "Trigger", t.Name);
    text(e, "Code", t.Code);
    cdata(e, "Description", t.Description);
    text(e, "Event", t.Event.toUpper());
    text(e, "Order", t.Order);
    text(e, "Time", t.Time.toUpper());
    // Read back by every import; without them a trigger lost both on the way.
    flag(e, "Final", t.Final);
    text(e, "SqlName", t.SqlName);
    closeElement(e);
}

void exportForeignKey(QDomElement &cls, const TForeignKey &k)
{
    QDomElement e = member(cls, "ForeignKey", k.Name);
    cdata(e, "Description", k.Description);
    text(e, "OnDelete", k.OnDelete);
    text(e, "OnUpdate", k.OnUpdate);
    text(e, "Properties", k.Properties);
    text(e, "ReferencedClass", k.ReferencedClass);
    text(e, "ReferencedKey", k.ReferencedKey);
    text(e, "SqlName", k.SqlName);
    closeElement(e);
}

void exportProjection(QDomElement &cls, const TCacheProjection &p)
{
    QDomElement e = member(cls, "Projection", p.Name);
    cdata(e, "Description", p.Description);
    text(e, "Type", p.Type);
    parameters(e, p.Parameters);
    closeElement(e);
}

void exportUDLText(QDomElement &cls, const TCacheUDLTextDefinition &u)
{
    QDomElement e = member(cls, "UDLText", u.Name);
    AddTextElement(e, QStringLiteral("TextType"), QString::number(u.TextType));
    AddTextElement(e, QStringLiteral("SequenceNumber"), QString::number(u.SequenceNumber));
    cdata(e, "Content", joinedLines(u.Content));
    closeElement(e);
}

// The value a storage keeps itself (the dictionary's) or, failing that, its SQL definition's
// (the older dictionary's SQL binding).
QString storageOrSql(const QString &own, const TSQLDefinition *sql, QString TSQLDefinition::*field)
{
    if (!own.isEmpty() || !sql)
        return own;
    return sql->*field;
}

void exportStorageData(QDomElement &storage, const TStorageDefinition &s)
{
    for (const TStorageDataDefinition &d : s.DataDefinitions) {
        QDomElement e = member(storage, "Data", d.Name);
        text(e, "Structure", d.Structure);
        // The dictionary keeps the attribute in Attribute, the older one in Value.
        text(e, "Attribute", d.Attribute.isEmpty() ? d.Value : d.Attribute);
        text(e, "Subscript", d.Subscript);
        text(e, "Location", d.Location);
        text(e, "StorageDataType", d.Type);
        for (const TStorageDataValueDefinition &v : d.Values) {
            if (v.Value.isEmpty())
                continue;
            QDomElement ve = member(e, "Value", v.Name);
            AddTextElement(ve, QStringLiteral("Value"), v.Value);
            closeElement(ve);
        }
        closeElement(e);
    }
    for (const TStorageIndexDefinition &x : s.IndexDefinitions) {
        QDomElement e = member(storage, "Index", x.Name);
        text(e, "Location", x.Location);
    }
}

void exportSqlMap(QDomElement &storage, const TSQLMapDefinition &map)
{
    QDomElement e = member(storage, "SQLMap", map.Name);
    text(e, "Type", map.Type);
    text(e, "Global", map.Global);
    text(e, "PopulationPct", map.PopulationPct);
    text(e, "PopulationType", map.PopulationType);
    text(e, "Structure", map.Structure);
    // Read by the import; written so that a round trip keeps them.
    text(e, "Condition", map.Condition);
    flag(e, "ConditionalWithHostVars", map.ConditionalWithHostVars);
    text(e, "ConditionFields", map.ConditionFields);
    text(e, "RowReference", map.RowReference);
    for (const TSQLMapRowIdSpecDefinition &r : map.RowIdSpecs) {
        QDomElement re = member(e, "RowIdSpec", r.Name);
        text(re, "Expression", r.Expression);
        text(re, "Field", r.Field);
    }
    for (const TSQLMapDataDefinition &d : map.Data) {
        QDomElement de = member(e, "Data", d.Name);
        text(de, "Delimiter", d.Delimiter);
        text(de, "Node", d.Node);
        text(de, "Piece", d.Piece);
        text(de, "RetrievalCode", d.RetrievalCode);
    }
    for (const TSQLMapSubscriptDefinition &s : map.Subscripts) {
        QDomElement se = member(e, "Subscript", s.Name);
        text(se, "AccessType", s.AccessType);
        text(se, "Delimiter", s.Delimiter);
        text(se, "Expression", s.Expression);
        for (const TSQLMapInvalidCondition &c : s.InvalidConditions) {
            QDomElement ce = member(se, "Invalidcondition", c.Name);
            text(ce, "Expression", c.Expression);
        }
        text(se, "LoopInitValue", s.LoopInitValue);
        text(se, "NextCode", s.NextCode);
        text(se, "StartValue", s.StartValue);
        text(se, "StopExpression", s.StopExpression);
        text(se, "StopValue", s.StopValue);
        text(se, "DataAccess", s.DataAccess);
        text(se, "NullMarker", s.NullMarker);
        for (const TSQLMapSubAccessvar &a : s.AccessVars) {
            QDomElement ae = member(se, "Accessvar", a.Name);
            text(ae, "Code", a.Code);
            text(ae, "Variable", a.Variable);
        }
    }
}

void exportStorage(QDomElement &cls, const TStorageDefinition &s, bool sqlForm)
{
    const TSQLDefinition *sql = s.SQLMaps.isEmpty() ? nullptr : s.SQLMaps.GetItem(0);
    QDomElement e = member(cls, "Storage", s.Name);
    text(e, "Type", s.Type);
    text(e, "DataLocation", s.DataLocation);
    text(e, "IndexLocation", s.IndexLocation);
    text(e, "IdLocation", s.IdLocation);
    text(e, "DefaultData", s.DefaultData);
    cdata(e, "Description", s.Description);
    text(e, "State", s.State);
    // The storage's own keywords, which the import reads and the class save writes.
    text(e, "StreamLocation", s.StreamLocation);
    flag(e, "Final", s.Final);
    text(e, "SqlRowIdProperty", s.SqlRowIdProperty);
    text(e, "SqlIdExpression", s.SqlIdExpression);
    number(e, "SequenceNumber", s.SequenceNumber);
    text(e, "IdExpression", storageOrSql(s.IdExpression, sql, &TSQLDefinition::IdExpression));
    text(e, "SqlRowIdName", storageOrSql(s.SqlRowIdName, sql, &TSQLDefinition::RowIdName));
    text(e, "SqlTableNumber", storageOrSql(s.SqlTableNumber, sql, &TSQLDefinition::TableNumber));
    // The child subscript is the storage's own keyword; the SQL binding's Global is another
    // thing (the global of the rows), which this element used to carry by mistake.
    text(e, "SqlChildSub", s.SqlChildSub);
    exportStorageData(e, s);
    if (sqlForm && sql) {
        for (const TSQLMapDefinition &map : sql->Maps)
            exportSqlMap(e, map);
    }
    closeElement(e);
    AddClosingText(cls, QStringLiteral("\n"));
}

void exportStorages(QDomElement &cls, const TCacheClass &c, int major)
{
    const QString defaultType = ClassNameForServer(QStringLiteral("%CacheStorage"), major);
    const QString serialType = ClassNameForServer(QStringLiteral("%CacheSerialState"), major);
    const QString sqlType = ClassNameForServer(QStringLiteral("%CacheSQLStorage"), major);
    for (const TStorageDefinition &s : c.Storages) {
        const QString type = ClassNameForServer(s.Type, major);
        // No type is the server's default storage: its own export writes no Type element.
        if (s.Type.isEmpty() || type == defaultType || type == serialType) {
            exportStorage(cls, s, false);
        } else if (type == sqlType) {
            const bool hasMaps = !s.SQLMaps.isEmpty() && !s.SQLMaps.GetItem(0)->Maps.isEmpty();
            exportStorage(cls, s, hasMaps);
        }
        // A storage of any other class is the storage class's own business and not written.
    }
}

// ---- Reading ------------------------------------------------------------------------------------

QString textOf(const QDomElement &e) { return ElementText(e); }

bool flagOf(const QDomElement &e)
{
    bool ok = false;
    const qlonglong n = textOf(e).trimmed().toLongLong(&ok);
    return ok && n != 0;
}

int integerOf(const QDomElement &e)
{
    bool ok = false;
    const int n = textOf(e).trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString nameOf(const QDomElement &e) { return e.attribute(QStringLiteral("name")); }

// The first child that is not a whitespace text node, so that documents read with or without
// whitespace give the same answer.
QDomNode firstContentChild(const QDomNode &node)
{
    for (QDomNode n = node.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isText() && !n.isCDATASection() && n.nodeValue().trimmed().isEmpty())
            continue;
        return n;
    }
    return {};
}

QString parameterEntry(const QDomElement &e)
{
    return e.attribute(QStringLiteral("name")) + QLatin1Char('=') + e.attribute(QStringLiteral("value"));
}

bool isSqlStorageType(const QString &type)
{
    return ClassNameForServer(type, 5) == QLatin1String("%Library.CacheSQLStorage");
}

// Walks the element's children; handler answers whether it knew the child element. Unknown
// elements and every other node are reported when report is set.
template <typename Handler> void eachChild(const QDomElement &parent, QStringList *log, bool report, Handler handler)
{
    for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const bool known = n.isElement() && handler(n.toElement(), n.nodeName());
        if (!known && report)
            ReportUnknownTag(n, log);
    }
}

void importProperty(const QDomElement &pe, TCacheProperty &p, QStringList *log)
{
    eachChild(pe, log, true, [&](const QDomElement &e, const QString &n) {
        if (n == L("Calculated")) p.Calculated = flagOf(e);
        else if (n == L("Cardinality")) p.Cardinality = textOf(e);
        else if (n == L("Collection")) {
            const int kind = CollectionKindOf(textOf(e));
            if (kind >= 0 && kind < ckNone)
                p.Collection = quint8(kind);
        }
        else if (n == L("Description")) p.Description = textOf(e);
        else if (n == L("Final")) p.Final = flagOf(e);
        else if (n == L("InitialExpression")) p.InitialExpression = textOf(e);
        else if (n == L("MultiDimensional") || n == L("MultiDimansional")) p.MultiDimensional = flagOf(e);
        else if (n == L("Parameter")) p.Parameters.append(parameterEntry(e));
        else if (n == L("Private")) p.Private = flagOf(e);
        else if (n == L("Relationship")) p.Relationship = flagOf(e);
        else if (n == L("Required")) p.Required = flagOf(e);
        else if (n == L("SqlCollation")) p.SqlCollation = textOf(e);
        else if (n == L("SqlColumnNumber")) p.SqlColumnNumber = textOf(e);
        else if (n == L("SqlComputeCode")) p.SqlComputeCode = textOf(e);
        else if (n == L("SqlComputed")) p.SqlComputed = flagOf(e);
        else if (n == L("SqlComputeOnChange")) p.SqlComputeOnChange = textOf(e);
        else if (n == L("SqlFieldName")) p.SqlFieldName = textOf(e);
        else if (n == L("SqlListDelimiter")) p.SqlListDelimiter = textOf(e);
        else if (n == L("SqlListType")) p.SqlListType = textOf(e);
        else if (n == L("Transient")) p.Transient = flagOf(e);
        else if (n == L("Type")) p.SetType(textOf(e));
        else if (n == L("NotInheritable")) p.NotInheritable = flagOf(e);
        else if (n == L("ClientName")) p.ClientName = textOf(e);
        else if (n == L("Inverse")) p.Inverse = textOf(e);
        else if (n == L("ReadOnly")) p.ReadOnly = flagOf(e);
        else return false;
        return true;
    });
}

void importMethod(const QDomElement &me, TCacheMethod &m, QStringList *log)
{
    m.ProcedureBlock = TOptionalFlag::Unset;
    m.CodeMode = QStringLiteral("code");
    eachChild(me, log, true, [&](const QDomElement &e, const QString &n) {
        if (n == L("ClassMethod")) m.ClassMethod = flagOf(e);
        else if (n == L("CodeMode")) m.CodeMode = textOf(e);
        else if (n == L("Description")) m.Description = textOf(e);
        else if (n == L("Final")) m.Final = flagOf(e);
        else if (n == L("ReturnType")) m.SetReturnType(textOf(e));
        else if (n == L("FormalSpec")) m.FormalSpec = textOf(e);
        else if (n == L("Implementation")) m.Implementation = SplitTextLines(textOf(e));
        else if (n == L("Private")) m.Private = flagOf(e);
        // One dictionary keyword in two spellings (the older dictionary's SQLProc, the newer's
        // SqlProc). The export writes SqlProc for either and the class save writes the keyword
        // from SQLProc, so both flags take the value: otherwise the flag was lost on the way.
        else if (n == L("SQLProc") || n == L("SqlProc")) m.SQLProc = m.SqlProc = flagOf(e);
        else if (n == L("GenerateAfter")) m.GenerateAfter = textOf(e);
        else if (n == L("NotForProperty")) m.NotForProperty = flagOf(e);
        else if (n == L("NotInheritable")) m.NotInheritable = flagOf(e);
        else if (n == L("SqlName")) m.SqlName = textOf(e);
        else if (n == L("PlaceAfter")) m.PlaceAfter = textOf(e);
        else if (n == L("Language")) m.Language = textOf(e);
        else if (n == L("Abstract")) m.Abstract = flagOf(e);
        else if (n == L("ClientName")) m.ClientName = textOf(e);
        else if (n == L("PublicList")) m.PublicList = textOf(e);
        else if (n == L("WebMethod")) m.WebMethod = flagOf(e);
        else if (n == L("SoapBindingStyle")) m.SoapBindingStyle = textOf(e);
        else if (n == L("SoapBodyUse")) m.SoapBodyUse = textOf(e);
        else if (n == L("SoapNameSpace")) m.SoapNameSpace = textOf(e);
        else if (n == L("ServerOnly")) m.ServerOnly = flagOf(e);
        else if (n == L("SequenceNumber")) m.SequenceNumber = integerOf(e);
        else if (n == L("ProcedureBlock")) m.ProcedureBlock = OptionalFlag(flagOf(e));
        else return false;
        return true;
    });
}

void importQuery(const QDomElement &qe, TCacheQuery &q, QStringList *log)
{
    eachChild(qe, log, true, [&](const QDomElement &e, const QString &n) {
        if (n == L("SQLName") || n == L("SqlName")) q.SqlName = textOf(e);
        else if (n == L("Description")) q.Description = textOf(e);
        else if (n == L("FormalSpec")) q.FormalSpec = textOf(e);
        else if (n == L("Parameter")) q.Parameters.append(parameterEntry(e));
        else if (n == L("SqlProc")) q.SqlProc = flagOf(e);
        else if (n == L("SqlQuery")) q.SqlQuery = textOf(e);
        else if (n == L("SqlView")) q.SqlView = flagOf(e);
        else if (n == L("SqlViewName")) q.SqlViewName = textOf(e);
        else if (n == L("Type")) q.Type = textOf(e);
        else if (n == L("Final")) q.Final = flagOf(e);
        else if (n == L("NotInheritable")) q.NotInheritable = flagOf(e);
        else if (n == L("Private")) q.Private = flagOf(e);
        else if (n == L("WebMethod")) q.WebMethod = flagOf(e);
        else return false;
        return true;
    });
}

void importParameter(const QDomElement &pe, TCacheParameter &p, QStringList *log)
{
    eachChild(pe, log, true, [&](const QDomElement &e, const QString &n) {
        if (n == L("Default")) p.Default = textOf(e);
        else if (n == L("Description")) p.Description = textOf(e);
        else if (n == L("Final")) p.Final = flagOf(e);
        else if (n == L("Constraint")) p.Constraint = textOf(e);
        else if (n == L("Flags")) p.Flags = textOf(e);
        else if (n == L("Type")) p.Type = textOf(e);
        else return false;
        return true;
    });
}

void importIndex(const QDomElement &xe, TCacheIndex &x, QStringList *log)
{
    eachChild(xe, log, true, [&](const QDomElement &e, const QString &n) {
        if (n == L("Condition")) x.Condition = textOf(e);
        else if (n == L("Data")) x.Data = textOf(e);
        else if (n == L("Description")) x.Description = textOf(e);
        else if (n == L("Extent")) x.Extent = flagOf(e);
        else if (n == L("IdKey")) x.IdKey = flagOf(e);
        else if (n == L("PrimaryKey")) x.PrimaryKey = flagOf(e);
        else if (n == L("Properties")) x.Properties = textOf(e);
        else if (n == L("Type")) x.Type = textOf(e);
        else if (n == L("Unique")) x.Unique = flagOf(e);
        else if (n == L("SqlName")) x.SqlName = textOf(e);
        else if (n == L("SequenceNumber")) x.SequenceNumber = integerOf(e);
        else return false;
        return true;
    });
}

void importTrigger(const QDomElement &te, TCacheTrigger &t, QStringList *log)
{
    eachChild(te, log, true, [&](const QDomElement &e, const QString &n) {
        if (n == L("Code")) t.Code = textOf(e);
        else if (n == L("Description")) t.Description = textOf(e);
        else if (n == L("Event")) t.Event = textOf(e).toLower();
        else if (n == L("Order")) t.Order = textOf(e);
        else if (n == L("Time")) t.Time = textOf(e).toLower();
        else if (n == L("Final")) t.Final = flagOf(e);
        else if (n == L("SqlName")) t.SqlName = textOf(e);
        else return false;
        return true;
    });
}

void importForeignKey(const QDomElement &ke, TForeignKey &k, QStringList *log)
{
    eachChild(ke, log, true, [&](const QDomElement &e, const QString &n) {
        if (n == L("Description")) k.Description = textOf(e);
        else if (n == L("OnDelete")) k.OnDelete = textOf(e);
        else if (n == L("OnUpdate")) k.OnUpdate = textOf(e);
        else if (n == L("Properties")) k.Properties = textOf(e);
        else if (n == L("ReferencedClass")) k.ReferencedClass = textOf(e);
        else if (n == L("ReferencedKey")) k.ReferencedKey = textOf(e);
        else if (n == L("SqlName")) k.SqlName = textOf(e);
        else return false;
        return true;
    });
}

void importProjection(const QDomElement &pe, TCacheProjection &p)
{
    eachChild(pe, nullptr, false, [&](const QDomElement &e, const QString &n) {
        if (n == L("Description")) p.Description = textOf(e);
        else if (n == L("Type")) p.Type = textOf(e);
        else if (n == L("SequenceNumber")) p.SequenceNumber = integerOf(e);
        else if (n == L("Parameter")) p.Parameters.append(parameterEntry(e));
        else return false;
        return true;
    });
}

void importUDLText(const QDomElement &ue, TCacheUDLTextDefinition &u)
{
    eachChild(ue, nullptr, false, [&](const QDomElement &e, const QString &n) {
        if (n == L("Content")) u.Content = SplitTextLines(textOf(e));
        else if (n == L("SequenceNumber")) u.SequenceNumber = integerOf(e);
        // The export writes TextType; documents of the server's own format say Type.
        else if (n == L("Type") || n == L("TextType")) u.TextType = integerOf(e);
        else return false;
        return true;
    });
}

void importStorageIndex(const QDomElement &xe, TStorageDefinition &s, QStringList *log)
{
    TStorageIndexDefinition *x = s.IndexDefinitions.Add();
    x->Name = nameOf(xe);
    eachChild(xe, log, true, [&](const QDomElement &e, const QString &n) {
        if (n == L("Location")) x->Location = textOf(e);
        else return false;
        return true;
    });
}

void importStorageData(const QDomElement &de, TStorageDefinition &s, QStringList *log)
{
    TStorageDataDefinition *d = s.DataDefinitions.Add();
    d->Name = nameOf(de);
    eachChild(de, log, true, [&](const QDomElement &e, const QString &n) {
        if (n == L("Location")) d->Location = textOf(e);
        else if (n == L("StorageDataType")) d->Type = textOf(e);
        else if (n == L("Structure")) d->Structure = textOf(e);
        else if (n == L("Subscript")) d->Subscript = textOf(e);
        else if (n == L("Attribute")) d->Value = textOf(e);
        else if (n == L("Value")) {
            TStorageDataValueDefinition *v = d->Values.Add();
            v->Name = nameOf(e);
            const QDomNode first = firstContentChild(e);
            if (first.isElement() && first.nodeName() == L("Value"))
                v->Value = textOf(first.toElement());
        }
        else return false;
        return true;
    });
}

void importSubscript(const QDomElement &se, TSQLMapDefinition &map, QStringList *log)
{
    TSQLMapSubscriptDefinition *s = map.Subscripts.Add();
    s->Name = nameOf(se);
    eachChild(se, log, true, [&](const QDomElement &e, const QString &n) {
        if (n == L("AccessType")) s->AccessType = textOf(e);
        else if (n == L("Delimiter")) s->Delimiter = textOf(e);
        else if (n == L("Expression")) s->Expression = textOf(e);
        else if (n == L("NextCode")) s->NextCode = textOf(e);
        else if (n == L("StartValue")) s->StartValue = textOf(e);
        else if (n == L("StopExpression")) s->StopExpression = textOf(e);
        else if (n == L("StopValue")) s->StopValue = textOf(e);
        else if (n == L("DataAccess")) s->DataAccess = textOf(e);
        else if (n == L("LoopInitValue")) s->LoopInitValue = textOf(e);
        else if (n == L("NullMarker")) s->NullMarker = textOf(e);
        else if (n == L("Accessvar")) {
            TSQLMapSubAccessvar *a = s->AccessVars.Add();
            a->Name = nameOf(e);
            eachChild(e, nullptr, false, [&](const QDomElement &c, const QString &cn) {
                if (cn == L("Code")) a->Code = textOf(c);
                else if (cn == L("Variable")) a->Variable = textOf(c);
                return true;
            });
        } else if (n == L("Invalidcondition")) {
            TSQLMapInvalidCondition *c = s->InvalidConditions.Add();
            c->Name = nameOf(e);
            const QDomNode first = firstContentChild(e);
            if (first.isElement() && first.nodeName() == L("Expression"))
                c->Expression = textOf(first.toElement());
        }
        else return false;
        return true;
    });
}

void importSqlMap(const QDomElement &me, TStorageDefinition &s, QStringList *log)
{
    TSQLMapDefinition *map = s.GetSQLDefinition()->Maps.Add();
    map->Name = nameOf(me);
    eachChild(me, log, true, [&](const QDomElement &e, const QString &n) {
        if (n == L("Type")) map->Type = textOf(e);
        else if (n == L("Global")) map->Global = textOf(e);
        else if (n == L("PopulationPct")) map->PopulationPct = textOf(e);
        else if (n == L("PopulationType")) map->PopulationType = textOf(e);
        else if (n == L("Structure")) map->Structure = textOf(e);
        else if (n == L("Condition")) map->Condition = textOf(e);
        else if (n == L("ConditionalWithHostVars")) map->ConditionalWithHostVars = flagOf(e);
        else if (n == L("ConditionFields")) map->ConditionFields = textOf(e);
        else if (n == L("RowReference")) map->RowReference = textOf(e);
        else if (n == L("RowIdSpec")) {
            TSQLMapRowIdSpecDefinition *r = map->RowIdSpecs.Add();
            r->Name = nameOf(e);
            eachChild(e, log, true, [&](const QDomElement &c, const QString &cn) {
                if (cn == L("Expression")) r->Expression = textOf(c);
                else if (cn == L("Field")) r->Field = textOf(c);
                else if (cn == L("ClassName") || cn == L("MapName") || cn == L("StorageName")) {}
                else return false;
                return true;
            });
        } else if (n == L("Data")) {
            TSQLMapDataDefinition *d = map->Data.Add();
            d->Name = nameOf(e);
            eachChild(e, log, true, [&](const QDomElement &c, const QString &cn) {
                if (cn == L("Delimiter")) d->Delimiter = textOf(c);
                else if (cn == L("Node")) d->Node = textOf(c);
                else if (cn == L("Piece")) d->Piece = textOf(c);
                else if (cn == L("RetrievalCode")) d->RetrievalCode = textOf(c);
                else return false;
                return true;
            });
        } else if (n == L("Subscript")) {
            importSubscript(e, *map, log);
        }
        else return false;
        return true;
    });
}

void importStorage(const QDomElement &se, TStorageDefinition &s, QStringList *log)
{
    // The SQL binding's copy of the row-id keywords is kept for SQL storages only, so that a
    // default storage does not grow an empty SQL part on the way.
    auto sqlToo = [&s](QString TSQLDefinition::*field, const QString &value) {
        if (isSqlStorageType(s.Type) || !s.SQLMaps.isEmpty())
            s.GetSQLDefinition()->*field = value;
    };
    eachChild(se, log, true, [&](const QDomElement &e, const QString &n) {
        if (n == L("Type")) s.Type = textOf(e);
        else if (n == L("DataLocation")) s.DataLocation = textOf(e);
        else if (n == L("StreamLocation")) s.StreamLocation = textOf(e);
        else if (n == L("IndexLocation")) s.IndexLocation = textOf(e);
        else if (n == L("IdLocation")) s.IdLocation = textOf(e);
        else if (n == L("DefaultData")) s.DefaultData = textOf(e);
        else if (n == L("Description")) s.Description = textOf(e);
        else if (n == L("State")) s.State = textOf(e);
        else if (n == L("Final")) s.Final = flagOf(e);
        else if (n == L("SqlRowIdProperty")) s.SqlRowIdProperty = textOf(e);
        else if (n == L("SqlIdExpression")) s.SqlIdExpression = textOf(e);
        else if (n == L("SequenceNumber")) s.SequenceNumber = integerOf(e);
        // The storage keeps these itself (the dictionary's class save writes them from there);
        // the older dictionary's SQL binding keeps them in its SQL definition.
        else if (n == L("IdExpression")) {
            s.IdExpression = textOf(e);
            sqlToo(&TSQLDefinition::IdExpression, s.IdExpression);
        } else if (n == L("SqlRowIdName")) {
            s.SqlRowIdName = textOf(e);
            sqlToo(&TSQLDefinition::RowIdName, s.SqlRowIdName);
        } else if (n == L("SqlTableNumber")) {
            s.SqlTableNumber = textOf(e);
            sqlToo(&TSQLDefinition::TableNumber, s.SqlTableNumber);
        } else if (n == L("SqlChildSub")) {
            s.SqlChildSub = textOf(e);
        } else if (n == L("SQLMap")) {
            importSqlMap(e, s, log);
        } else if (n == L("Index")) {
            importStorageIndex(e, s, log);
        } else if (n == L("Data")) {
            importStorageData(e, s, log);
        }
        else return false;
        return true;
    });
}

// A report resource kept in a comment of the Class element: the first line names it between
// braces, the hex lines stand between the first "\" and the next "/".
void importResourceComment(const QString &comment, TCacheClass &cls)
{
    const QStringList lines = SplitTextLines(comment);
    if (lines.isEmpty() || !WildcardMatch(lines.first(), QStringLiteral("*Korvel Report Resource Begin:*"), true))
        return;
    cls.IsForm = true;
    const QString &first = lines.first();
    const qsizetype open = first.indexOf(QLatin1Char('{'));
    const qsizetype close = first.indexOf(QLatin1Char('}'));
    TStreamItem item;
    if (open >= 0 && close > open)
        item.Name = first.mid(open + 1, close - open - 1);
    const qsizetype start = comment.indexOf(QLatin1Char('\\'));
    if (start >= 0) {
        const qsizetype end = comment.indexOf(QLatin1Char('/'), start + 1);
        const QString hex = end < 0 ? comment.mid(start + 1) : comment.mid(start + 1, end - start - 1);
        item.Data = HexLinesToBytes(SplitTextLines(hex));
    }
    cls.Resources.append(item);
}

void importClassChild(const QDomNode &node, TCacheClass &c, QStringList *log)
{
    if (!node.isElement()) {
        ReportUnknownTag(node, log);
        return;
    }
    const QDomElement e = node.toElement();
    const QString n = e.tagName();
    if (n == L("ClassType")) {
        c.Serial = c.Persistent = c.Datatype = c.View = false;
        const QString type = textOf(e);
        if (type == L("serial")) c.Serial = true;
        else if (type == L("persistent")) c.Persistent = true;
        else if (type == L("datatype")) c.Datatype = true;
        else if (type == L("view")) c.View = true;
        else if (type == L("stream")) c.StreamType = true;
        else ReportUnknownTag(node, log);
    }
    else if (n == L("CompileAfter")) c.CompileAfter = textOf(e);
    else if (n == L("Description")) c.Description = textOf(e);
    else if (n == L("Owner")) c.Owner = textOf(e);
    else if (n == L("SqlRowIdName")) c.SqlRowIdName = textOf(e);
    else if (n == L("Super")) c.Super = textOf(e);
    else if (n == L("IncludeCode")) c.IncludeCode = textOf(e);
    else if (n == L("IncludeGenerator")) c.IncludeGenerator = textOf(e);
    else if (n == L("SqlCategory")) c.SqlCategory = textOf(e);
    else if (n == L("ClientDataType")) c.ClientDataType = textOf(e);
    else if (n == L("Language")) c.Language = textOf(e);
    else if (n == L("OdbcType")) c.OdbcType = textOf(e);
    else if (n == L("SqlRoutinePrefix")) c.SqlRoutinePrefix = textOf(e);
    else if (n == L("ViewQuery")) c.ViewQuery = textOf(e);
    else if (n == L("Import")) c.Import = textOf(e);
    else if (n == L("SqlTableName")) c.SqlTableName = textOf(e);
    else if (n == L("StorageStrategy")) c.StorageStrategy = textOf(e);
    else if (n == L("TimeChanged")) c.TimeChanged = textOf(e);
    else if (n == L("TimeCreated")) c.TimeCreated = textOf(e);
    else if (n == L("SoapBindingStyle")) c.SoapBindingStyle = textOf(e);
    else if (n == L("SoapBodyUse")) c.SoapBodyUse = textOf(e);
    else if (n == L("DdlAllowed")) c.DdlAllowed = flagOf(e);
    else if (n == L("Final")) c.Final = flagOf(e);
    else if (n == L("SqlRowIdPrivate")) c.SqlRowIdPrivate = flagOf(e);
    else if (n == L("Hidden")) c.Hidden = flagOf(e);
    else if (n == L("ProcedureBlock")) c.ProcedureBlock = OptionalFlag(flagOf(e));
    else if (n == L("Abstract")) c.Abstract = flagOf(e);
    else if (n == L("Dynamic")) c.Dynamic = flagOf(e);
    else if (n == L("Modified")) c.Modified = flagOf(e);
    else if (n == L("Method")) importMethod(e, *c.AddMethod(nameOf(e)), log);
    else if (n == L("Property")) importProperty(e, *c.AddProperty(nameOf(e)), log);
    else if (n == L("Storage")) importStorage(e, *c.AddStorage(nameOf(e)), log);
    else if (n == L("Query")) importQuery(e, *c.AddQuery(nameOf(e)), log);
    else if (n == L("Parameter")) importParameter(e, *c.AddParameter(nameOf(e)), log);
    else if (n == L("Index")) importIndex(e, *c.AddIndex(nameOf(e)), log);
    else if (n == L("Trigger")) importTrigger(e, *c.AddTrigger(nameOf(e)), log);
    else if (n == L("ForeignKey")) importForeignKey(e, *c.AddForeignKey(nameOf(e)), log);
    else if (n == L("Projection")) {
        TCacheProjection *p = c.AddProjection(nameOf(e));
        p->ClassName = c.ClassName();
        importProjection(e, *p);
    }
    else if (n == L("UDLText")) importUDLText(e, *c.AddUDLText(nameOf(e)));
    else ReportUnknownTag(node, log);
}

} // namespace

bool ExportClassXML(QDomElement &element, const TCacheClass &c, int serverMajorVersion)
{
    element.setAttribute(QStringLiteral("name"), c.ClassName());
    const std::pair<bool, const char *> types[] = {
        {c.Serial, "serial"}, {c.Persistent, "persistent"}, {c.Datatype, "datatype"}, {c.View, "view"},
        {c.StreamType, "stream"}};
    for (const auto &[set, name] : types) {
        if (set)
            AddTextElement(element, QStringLiteral("ClassType"), L(name));
    }
    text(element, "CompileAfter", c.CompileAfter);
    cdata(element, "Description", c.Description);
    flag(element, "DdlAllowed", c.DdlAllowed);
    text(element, "Owner", c.Owner);
    text(element, "Super", c.Super);
    flag(element, "Final", c.Final);
    text(element, "IncludeCode", c.IncludeCode);
    text(element, "IncludeGenerator", c.IncludeGenerator);
    text(element, "SqlCategory", c.SqlCategory);
    text(element, "SqlRowIdName", c.SqlRowIdName);
    flag(element, "SqlRowIdPrivate", c.SqlRowIdPrivate);
    flag(element, "Hidden", c.Hidden);
    text(element, "ClientDataType", c.ClientDataType);
    text(element, "Language", c.Language);
    text(element, "OdbcType", c.OdbcType);
    optionalFlag(element, "ProcedureBlock", c.ProcedureBlock);
    text(element, "SqlRoutinePrefix", c.SqlRoutinePrefix);
    trimmedText(element, "ViewQuery", c.ViewQuery);
    flag(element, "Abstract", c.Abstract);
    flag(element, "Dynamic", c.Dynamic);
    trimmedText(element, "Import", c.Import);
    trimmedText(element, "SqlTableName", c.SqlTableName);
    trimmedText(element, "StorageStrategy", c.StorageStrategy);
    flag(element, "Modified", c.Modified);
    trimmedText(element, "TimeChanged", c.TimeChanged);
    // Read on import like TimeChanged, so written like it: a file keeps when its class was made.
    trimmedText(element, "TimeCreated", c.TimeCreated);
    if (c.SoapBodyUse != QLatin1String("literal"))
        AddTextElement(element, QStringLiteral("SoapBodyUse"), c.SoapBodyUse);
    if (c.SoapBindingStyle != QLatin1String("document"))
        AddTextElement(element, QStringLiteral("SoapBindingStyle"), c.SoapBindingStyle);

    for (const TCacheQuery &q : c.Queries)
        exportQuery(element, q);
    for (const TCacheParameter &p : c.Parameters)
        exportParameter(element, p);
    for (const TCacheIndex &x : c.Indices)
        exportIndex(element, x);
    for (const TCacheTrigger &t : c.Triggers)
        exportTrigger(element, t);
    for (const TForeignKey &k : c.ForeignKeys)
        exportForeignKey(element, k);
    for (const TCacheMethod &m : c.Methods)
        exportMethod(element, m);
    for (const TCacheProperty &p : c.Properties)
        exportProperty(element, p);
    exportStorages(element, c, serverMajorVersion);
    for (const TCacheProjection &p : c.Projections)
        exportProjection(element, p);
    for (const TCacheUDLTextDefinition &u : c.UDLTexts)
        exportUDLText(element, u);
    return true;
}

bool ImportClassXML(const QDomElement &element, TCacheClass &cls, QStringList *log)
{
    const QString name = element.attribute(QStringLiteral("name"));
    if (name.isEmpty())
        return false;
    try {
        cls.SetClassName(name);
        // The whole definition comes from the file: no method may be fetched from a server class
        // that happens to have the same name (the design would mix in its old design methods).
        cls.Loaded = true;
        for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (n.isComment())
                importResourceComment(n.toComment().data(), cls);
        }
        for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling())
            importClassChild(n, cls, log);
        cls.JoinDesignDefinition();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
