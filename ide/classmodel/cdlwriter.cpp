#include "ide/classmodel/cdlwriter.h"

#include "core/classnames.h"
#include "core/helpers.h"
#include "core/servertext.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/cdlformresource.h"

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// "keyword = value;" at the level.
QString setting(int level, const QString &keyword, const QString &value)
{
    return TCDLWriter::Indent(level) + keyword + QStringLiteral(" = ") + value + QLatin1Char(';');
}

// "keyword;" or its cleared form at the level.
QString flagLine(int level, const QString &form) { return TCDLWriter::Indent(level) + form + QLatin1Char(';'); }

void addWhenSet(QStringList &lines, int level, const QString &keyword, const QString &value)
{
    if (!value.isEmpty())
        lines.append(setting(level, keyword, value));
}

// "keyword = " and a value form.
QString valueLine(int level, const QString &keyword, const QString &formatted)
{
    return TCDLWriter::Indent(level) + keyword + QStringLiteral(" = ") + formatted;
}

void addDescription(QStringList &lines, int level, const QString &description)
{
    if (!description.isEmpty())
        lines.append(valueLine(level, L("description"),
                               TCDLWriter::FormatCDLValue(description, level, L("{}"), false, false)));
}

void addCode(QStringList &lines, int level, const QString &keyword, const QString &code)
{
    lines.append(valueLine(level, keyword, TCDLWriter::FormatCDLValue(code, level, L("{}"), true, true)));
}

// The member block frame: an empty entry, the header, "{", the lines, "}".
void openBlock(QStringList &lines, int level, const QString &header)
{
    lines.append(QString());
    lines.append(TCDLWriter::Indent(level) + header);
    lines.append(TCDLWriter::Indent(level) + QLatin1Char('{'));
}
void closeBlock(QStringList &lines, int level) { lines.append(TCDLWriter::Indent(level) + QLatin1Char('}')); }

// name="value" pairs of "name=value" parameter lines, quotes in the value doubled.
QString parameterList(const QStringList &parameters)
{
    QStringList items;
    for (const QString &line : parameters) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        items.append(name + QStringLiteral("=\"") + DoubleQuotes(value) + QLatin1Char('"'));
    }
    return items.join(QLatin1Char(','));
}

QString typeLine(int level, const QString &type, const QStringList &parameters)
{
    if (parameters.isEmpty())
        return setting(level, L("type"), type);
    return setting(level, L("type"), type + QLatin1Char('(') + parameterList(parameters) + QLatin1Char(')'));
}

} // namespace

QString FormResourceBeginMarker() { return L("/******** Korvel Form Resource Begin: {%s} **********\\"); }
QString FormResourceEndMarker() { return L("/******** Korvel Form Resource End: {%s} **********/"); }

QString CDLText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + kCRLF;
    return text;
}

void WriteCDL(TCacheClass &cls, QStringList &lines) { TCDLWriter(cls).WriteCDL(lines); }

TCDLWriter::TCDLWriter(TCacheClass &cls) : FClass(cls) {}

QString TCDLWriter::FlagOrZero(const QString &keyword, bool value)
{
    return value ? keyword : keyword + QStringLiteral(" = 0");
}

QString TCDLWriter::FlagOrNot(const QString &keyword, bool value)
{
    return value ? keyword : QStringLiteral("not ") + keyword;
}

QString TCDLWriter::FormatCDLValue(const QString &text, int level, const QString &brackets, bool colon, bool block)
{
    const QStringList lines = SplitTextLines(text);
    if (lines.size() == 1 && !block) {
        QString value = text;
        if (value.endsWith(kCRLF))
            value.chop(2);
        if (value.endsWith(QLatin1Char('\n')))
            value.chop(1);
        return QLatin1Char('"') + DoubleQuotes(value) + QStringLiteral("\";");
    }
    const QChar open = brackets.size() > 0 ? brackets.at(0) : QLatin1Char('{');
    const QChar close = brackets.size() > 1 ? brackets.at(1) : QLatin1Char('}');
    QString out = kCRLF + Indent(level) + open + kCRLF;
    for (const QString &line : lines)
        out += Indent(level + 1) + (colon ? QStringLiteral(":") : QString()) + line + kCRLF;
    out += Indent(level) + close + kCRLF;
    return out;
}

void TCDLWriter::WriteCDL(QStringList &lines)
{
    TCacheClass &c = FClass;
    FVersion = c.ServerVersionNumber();
    FMajor = c.ServerMajorVersion();
    const bool dictionary = FVersion >= versionCode(4, 2);

    lines.append(QStringLiteral("class %1").arg(c.ClassName()));
    lines.append(QStringLiteral("{"));
    addWhenSet(lines, 1, L("super"), c.Super);
    if (!c.IncludeCode.isEmpty() || !c.IncludeGenerator.isEmpty()) {
        lines.append(Indent(1) + L("include"));
        lines.append(Indent(1) + L("{"));
        addWhenSet(lines, 2, L("code"), c.IncludeCode);
        addWhenSet(lines, 2, L("generator"), c.IncludeGenerator);
        lines.append(Indent(1) + L("}"));
    }
    lines.append(flagLine(1, FlagOrZero(L("abstract"), c.Abstract)));
    lines.append(flagLine(1, FlagOrZero(L("system"), c.System)));
    lines.append(flagLine(1, FlagOrZero(L("ddlallowed"), c.DdlAllowed)));
    lines.append(flagLine(1, FlagOrZero(L("sqlrowidprivate"), c.SqlRowIdPrivate)));
    lines.append(flagLine(1, FlagOrNot(L("final"), c.Final)));
    addWhenSet(lines, 1, L("owner"), c.Owner);
    addWhenSet(lines, 1, L("sqlrowidname"), c.SqlRowIdName);
    addWhenSet(lines, 1, L("sqltablename"), c.SqlTableName);
    addDescription(lines, 1, c.Description);
    if (dictionary) {
        if (c.Datatype)
            lines.append(setting(1, L("classtype"), L("datatype")));
        if (c.View)
            lines.append(setting(1, L("classtype"), L("view")));
        if (c.Serial)
            lines.append(setting(1, L("classtype"), L("serial")));
        if (c.Persistent)
            lines.append(setting(1, L("classtype"), L("persistent")));
        if (c.StreamType)
            lines.append(setting(1, L("classtype"), L("stream")));
    }
    if (c.Persistent)
        lines.append(c.StorageStrategy.isEmpty() ? flagLine(1, L("persistent")) : setting(1, L("persistent"), c.StorageStrategy));
    if (c.Serial)
        lines.append(c.StorageStrategy.isEmpty() ? flagLine(1, L("serial")) : setting(1, L("serial"), c.StorageStrategy));
    lines.append(flagLine(1, FlagOrZero(L("datatype"), c.Datatype)));
    if (dictionary) {
        addWhenSet(lines, 1, L("language"), c.Language);
        addWhenSet(lines, 1, L("clientdatatype"), c.ClientDataType);
        addWhenSet(lines, 1, L("odbctype"), c.OdbcType);
        addWhenSet(lines, 1, L("sqlroutineprefix"), c.SqlRoutinePrefix);
        if (!c.ViewQuery.trimmed().isEmpty())
            addCode(lines, 1, L("viewquery"), c.ViewQuery);
        // An explicit 0 is a definition of its own, apart from leaving the keyword out.
        if (c.ProcedureBlock == TOptionalFlag::On)
            lines.append(flagLine(1, L("procedureblock")));
        else if (c.ProcedureBlock == TOptionalFlag::Off)
            lines.append(Indent(1) + L("procedureblock = 0;"));
        addWhenSet(lines, 1, L("soapbindingstyle"), c.SoapBindingStyle);
        addWhenSet(lines, 1, L("soapbodyuse"), c.SoapBodyUse);
    }
    // Keywords the reader takes back that a class rarely changes; a value equal to a new
    // class's default needs no line.
    addWhenSet(lines, 1, L("compileafter"), c.CompileAfter);
    if (c.SqlCategory != TClassKeywords().SqlCategory)
        lines.append(setting(1, L("sqlcategory"), c.SqlCategory));
    if (c.Hidden)
        lines.append(flagLine(1, L("hidden")));

    for (const TForeignKey &key : c.ForeignKeys)
        WriteCDLForeignKey(1, key, lines);
    for (const TCacheIndex &index : c.Indices)
        WriteCDLIndex(1, index, lines);
    for (const TCacheTrigger &trigger : c.Triggers)
        WriteCDLTrigger(1, trigger, lines);
    for (const TCacheParameter &parameter : c.Parameters)
        WriteCDLParameter(1, parameter, lines);
    for (const TCacheProperty &property : c.Properties)
        WriteCDLProperty(1, property, lines);
    for (const TCacheMethod &method : c.Methods)
        WriteCDLMethod(1, method, lines);
    for (const TCacheQuery &query : c.Queries)
        WriteCDLQuery(1, query, lines);
    WriteCDLStorages(1, lines);
    lines.append(QStringLiteral("}"));
    WriteCDLFormResource(lines);
}

void TCDLWriter::WriteCDLForeignKey(int level, const TForeignKey &key, QStringList &lines)
{
    const int in = level + 1;
    openBlock(lines, level, L("foreign key ") + key.Name);
    addWhenSet(lines, in, L("attributes"), key.Properties);
    if (!key.ReferencedClass.isEmpty() || !key.ReferencedKey.isEmpty())
        lines.append(setting(in, L("key"), key.ReferencedClass + QLatin1Char('[') + key.ReferencedKey + QLatin1Char(']')));
    if (!key.Description.trimmed().isEmpty())
        addDescription(lines, in, key.Description);
    addWhenSet(lines, in, L("ondelete"), key.OnDelete);
    addWhenSet(lines, in, L("onupdate"), key.OnUpdate);
    addWhenSet(lines, in, L("sqlname"), key.SqlName);
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLIndex(int level, const TCacheIndex &index, QStringList &lines)
{
    const int in = level + 1;
    openBlock(lines, level, L("index ") + index.Name);
    addDescription(lines, in, index.Description);
    addWhenSet(lines, in, L("attributes"), index.Properties);
    addWhenSet(lines, in, L("data"), index.Data);
    addWhenSet(lines, in, L("condition"), index.Condition);
    addWhenSet(lines, in, L("type"), index.Type);
    addWhenSet(lines, in, L("sqlname"), index.SqlName);
    lines.append(flagLine(in, FlagOrZero(L("extent"), index.Extent)));
    lines.append(flagLine(in, FlagOrZero(L("idkey"), index.IdKey)));
    lines.append(flagLine(in, FlagOrZero(L("primarykey"), index.PrimaryKey)));
    lines.append(flagLine(in, FlagOrZero(L("unique"), index.Unique)));
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLTrigger(int level, const TCacheTrigger &trigger, QStringList &lines)
{
    const int in = level + 1;
    openBlock(lines, level, L("sqltrigger ") + trigger.Name);
    addDescription(lines, in, trigger.Description);
    addWhenSet(lines, in, L("time"), trigger.Time);
    addWhenSet(lines, in, L("event"), trigger.Event);
    addWhenSet(lines, in, L("order"), trigger.Order);
    if (!trigger.Code.isEmpty())
        addCode(lines, in, L("code"), trigger.Code);
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLParameter(int level, const TCacheParameter &parameter, QStringList &lines)
{
    const int in = level + 1;
    openBlock(lines, level, L("parameter ") + parameter.Name);
    addDescription(lines, in, parameter.Description);
    addWhenSet(lines, in, L("default"), parameter.Default);
    lines.append(flagLine(in, FlagOrNot(L("final"), parameter.Final)));
    addWhenSet(lines, in, L("type"), parameter.Type);
    if (!parameter.Flags.isEmpty())
        lines.append(Indent(in) + L("flags= ") + parameter.Flags + QLatin1Char(';'));
    // Quotes inside the constraint are doubled so that the reader finds the closing one.
    if (!parameter.Constraint.isEmpty())
        lines.append(Indent(in) + L("constraint = \"") + DoubleQuotes(parameter.Constraint) + L("\";"));
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLProperty(int level, const TCacheProperty &property, QStringList &lines)
{
    const int in = level + 1;
    QString header;
    if (property.Relationship)
        header = L("relationship ") + property.Name;
    else if (property.Collection == ckNone)
        header = L("attribute ") + property.Name;
    else
        header = CollectionName(property.Collection) + L(" attribute ") + property.Name;
    openBlock(lines, level, header);
    lines.append(typeLine(in, property.Type, property.Parameters));
    if (property.Relationship) {
        lines.append(setting(in, L("cardinality"), property.Cardinality));
        lines.append(setting(in, L("inverse"), property.Inverse));
    }
    addDescription(lines, in, property.Description);
    lines.append(flagLine(in, FlagOrZero(L("calculated"), property.Calculated)));
    lines.append(flagLine(in, FlagOrNot(L("final"), property.Final)));
    lines.append(flagLine(in, FlagOrZero(L("multidimensional"), property.MultiDimensional)));
    lines.append(flagLine(in, property.Private ? L("private") : L("public")));
    lines.append(flagLine(in, FlagOrNot(L("required"), property.Required)));
    lines.append(flagLine(in, FlagOrZero(L("sqlcomputed"), property.SqlComputed)));
    addWhenSet(lines, in, L("sqlcolumnnumber"), property.SqlColumnNumber);
    addWhenSet(lines, in, L("sqlfieldname"), property.SqlFieldName);
    addWhenSet(lines, in, L("sqllisttype"), property.SqlListType);
    // Written whenever it is set: the reader keeps it whatever the list type.
    addWhenSet(lines, in, L("sqllistdelimiter"), property.SqlListDelimiter);
    lines.append(flagLine(in, FlagOrZero(L("transient"), property.Transient)));
    addWhenSet(lines, in, L("initialexpression"), property.InitialExpression);
    if (!property.SqlComputeCode.isEmpty())
        addCode(lines, in, L("sqlcomputecode"), property.SqlComputeCode);
    addWhenSet(lines, in, L("sqlcomputeonchange"), property.SqlComputeOnChange);
    addWhenSet(lines, in, L("sqlcollation"), property.SqlCollation);
    if (property.ReadOnly)
        lines.append(Indent(in) + L("readonly = 1;"));
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLMethod(int level, const TCacheMethod &method, QStringList &lines)
{
    const int in = level + 1;
    openBlock(lines, level, QStringLiteral("method %1(%2)").arg(method.Name, method.FormalSpec));
    addWhenSet(lines, in, L("returntype"), method.ReturnType);
    lines.append(flagLine(in, FlagOrZero(L("classmethod"), method.ClassMethod)));
    addDescription(lines, in, method.Description);
    lines.append(flagLine(in, FlagOrNot(L("final"), method.Final)));
    lines.append(flagLine(in, method.Private ? L("private") : L("public")));
    lines.append(flagLine(in, FlagOrZero(L("sqlproc"), method.SQLProc)));
    if (FVersion >= versionCode(4, 2)) {
        addWhenSet(lines, in, L("generateafter"), method.GenerateAfter);
        if (method.NotForProperty)
            lines.append(flagLine(in, L("notforproperty")));
        if (method.NotInheritable)
            lines.append(flagLine(in, L("notinheritable")));
        addWhenSet(lines, in, L("sqlname"), method.SqlName);
        addWhenSet(lines, in, L("placeafter"), method.PlaceAfter);
        if (method.Abstract)
            lines.append(flagLine(in, L("abstract")));
        addWhenSet(lines, in, L("soapbindingstyle"), method.SoapBindingStyle);
        addWhenSet(lines, in, L("soapbodyuse"), method.SoapBodyUse);
        addWhenSet(lines, in, L("soapnamespace"), method.SoapNameSpace);
        if (method.WebMethod)
            lines.append(flagLine(in, L("webmethod")));
        addWhenSet(lines, in, L("publiclist"), method.PublicList);
        if (method.ServerOnly)
            lines.append(flagLine(in, L("serveronly")));
        addWhenSet(lines, in, L("language"), method.Language);
        addWhenSet(lines, in, L("clientname"), method.ClientName);
        // Unset follows the class; an explicit 0 or 1 overrides it.
        if (method.ProcedureBlock != TOptionalFlag::Unset)
            lines.append(Indent(in) + L("procedureblock = ") + OptionalFlagText(method.ProcedureBlock) + L(";"));
    }
    // A method without a code mode is ordinary code: an empty keyword would leave the code
    // without a statement name for the reader.
    const QString mode = method.CodeMode.isEmpty() ? L("code") : method.CodeMode;
    lines.append(valueLine(in, mode, FormatCDLValue(method.Implementation.join(kCRLF), in, L("{}"), true, true)));
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLQuery(int level, const TCacheQuery &query, QStringList &lines)
{
    const int in = level + 1;
    openBlock(lines, level, QStringLiteral("query %1(%2)").arg(query.Name, query.FormalSpec));
    addDescription(lines, in, query.Description);
    lines.append(typeLine(in, query.Type, query.Parameters));
    if (!query.SqlQuery.isEmpty())
        addCode(lines, in, L("sqlquery"), query.SqlQuery);
    lines.append(flagLine(in, FlagOrZero(L("sqlproc"), query.SqlProc)));
    lines.append(flagLine(in, FlagOrZero(L("sqlview"), query.SqlView)));
    addWhenSet(lines, in, L("sqlviewname"), query.SqlViewName);
    addWhenSet(lines, in, L("sqlname"), query.SqlName);
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLStorages(int level, QStringList &lines)
{
    const QString plain = ClassNameForServer(L("%CacheStorage"), FMajor);
    const QString serial = ClassNameForServer(L("%CacheSerialState"), FMajor);
    const QString sql = ClassNameForServer(L("%CacheSQLStorage"), FMajor);
    for (const TStorageDefinition &storage : FClass.Storages) {
        const QString type = ClassNameForServer(storage.Type, FMajor);
        // The SQL definition is looked at, never added: writing leaves the class as it was.
        const bool hasMaps = !storage.SQLMaps.isEmpty() && !storage.SQLMaps.GetItem(0)->Maps.isEmpty();
        // No type is the server's default storage, which its export leaves out.
        if (storage.Type.isEmpty() || type == plain || type == serial || (type == sql && !hasMaps))
            WriteCDLStorage(level, storage, lines);
        else if (type == sql)
            WriteCDLSQLStorage(level, storage, lines);
    }
}

namespace {

void storageLines(QStringList &lines, int in, const TStorageDefinition &storage)
{
    addWhenSet(lines, in, L("type"), storage.Type);
    addWhenSet(lines, in, L("datalocation"), storage.DataLocation);
    addWhenSet(lines, in, L("indexlocation"), storage.IndexLocation);
    addWhenSet(lines, in, L("idlocation"), storage.IdLocation);
    addWhenSet(lines, in, L("defaultdata"), storage.DefaultData);
    addDescription(lines, in, storage.Description);
    addWhenSet(lines, in, L("state"), storage.State);
    addWhenSet(lines, in, L("streamlocation"), storage.StreamLocation);
}

} // namespace

void TCDLWriter::WriteCDLStorage(int level, const TStorageDefinition &storage, QStringList &lines)
{
    const int in = level + 1;
    openBlock(lines, level, L("storage ") + storage.Name);
    storageLines(lines, in, storage);
    for (const TStorageDataDefinition &data : storage.DataDefinitions)
        WriteCDLStorageData(in, data, lines);
    for (const TStorageIndexDefinition &index : storage.IndexDefinitions)
        WriteCDLStorageIndex(in, index, lines);
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLStorageData(int level, const TStorageDataDefinition &data, QStringList &lines)
{
    const int in = level + 1;
    openBlock(lines, level, L("data ") + data.Name);
    lines.append(setting(in, L("structure"), data.Structure.isEmpty() ? L("listnode") : data.Structure));
    lines.append(setting(in, L("value"), data.Value.isEmpty() ? data.Attribute : data.Value));
    addWhenSet(lines, in, L("subscript"), data.Subscript);
    addWhenSet(lines, in, L("location"), data.Location);
    for (const TStorageDataValueDefinition &value : data.Values) {
        if (!value.Value.isEmpty())
            lines.append(Indent(in) + QStringLiteral("value (%1) = %2;").arg(value.Name, value.Value));
    }
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLStorageIndex(int level, const TStorageIndexDefinition &index, QStringList &lines)
{
    openBlock(lines, level, L("index ") + index.Name);
    addWhenSet(lines, level + 1, L("location"), index.Location);
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLSQLStorage(int level, const TStorageDefinition &storage, QStringList &lines)
{
    const int in = level + 1;
    openBlock(lines, level, L("storage ") + storage.Name);
    storageLines(lines, in, storage);
    if (!storage.SQLMaps.isEmpty())
        WriteCDLSQLBinding(in, *storage.SQLMaps.GetItem(0), lines);
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLSQLBinding(int level, const TSQLDefinition &binding, QStringList &lines)
{
    const int in = level + 1;
    openBlock(lines, level, L("sql"));
    addWhenSet(lines, in, L("idexpression"), binding.IdExpression);
    addWhenSet(lines, in, L("rowidname"), binding.RowIdName);
    addWhenSet(lines, in, L("tablenumber"), binding.TableNumber);
    addWhenSet(lines, in, L("global"), binding.Global);
    for (const TSQLMapDefinition &map : binding.Maps)
        WriteCDLSQLMap(in, map, lines);
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLSQLMap(int level, const TSQLMapDefinition &map, QStringList &lines)
{
    const int in = level + 1;
    openBlock(lines, level, L("map ") + map.Name);
    addWhenSet(lines, in, L("type"), map.Type);
    addWhenSet(lines, in, L("global"), map.Global);
    addWhenSet(lines, in, L("structure"), map.Structure);
    addWhenSet(lines, in, L("populationpct"), map.PopulationPct);
    addWhenSet(lines, in, L("populationtype"), map.PopulationType);
    for (const TSQLMapDataDefinition &data : map.Data)
        WriteCDLSQLMapData(in, data, lines);
    for (const TSQLMapRowIdSpecDefinition &spec : map.RowIdSpecs)
        WriteCDLRowIdSpec(in, spec, lines);
    for (const TSQLMapSubscriptDefinition &subscript : map.Subscripts)
        WriteCDLSubscript(in, subscript, lines);
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLSQLMapData(int level, const TSQLMapDataDefinition &data, QStringList &lines)
{
    const int in = level + 1;
    openBlock(lines, level, L("data ") + data.Name);
    addWhenSet(lines, in, L("delimiter"), data.Delimiter);
    addWhenSet(lines, in, L("node"), data.Node);
    addWhenSet(lines, in, L("piece"), data.Piece);
    if (!data.RetrievalCode.isEmpty())
        addCode(lines, in, L("retrievalcode"), data.RetrievalCode);
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLRowIdSpec(int level, const TSQLMapRowIdSpecDefinition &spec, QStringList &lines)
{
    const int in = level + 1;
    openBlock(lines, level, L("rowidspec ") + spec.Name);
    addWhenSet(lines, in, L("expression"), spec.Expression);
    addWhenSet(lines, in, L("field"), spec.Field);
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLSubscript(int level, const TSQLMapSubscriptDefinition &subscript, QStringList &lines)
{
    const int in = level + 1;
    openBlock(lines, level, L("subscript ") + subscript.Name);
    addWhenSet(lines, in, L("accesstype"), subscript.AccessType);
    addWhenSet(lines, in, L("expression"), subscript.Expression);
    addWhenSet(lines, in, L("delimiter"), subscript.Delimiter);
    addWhenSet(lines, in, L("startvalue"), subscript.StartValue);
    addWhenSet(lines, in, L("stopexpression"), subscript.StopExpression);
    addWhenSet(lines, in, L("stopvalue"), subscript.StopValue);
    if (!subscript.NextCode.isEmpty())
        addCode(lines, in, L("nextcode"), subscript.NextCode);
    // An invalid condition is a small section of its own, the form the reader opens.
    for (const TSQLMapInvalidCondition &condition : subscript.InvalidConditions) {
        if (!condition.Expression.isEmpty())
            lines.append(Indent(in) + QStringLiteral("invalidcondition %1 { expression = %2; }").arg(condition.Name, condition.Expression));
    }
    closeBlock(lines, level);
}

void TCDLWriter::WriteCDLFormResource(QStringList &lines)
{
    if (!FClass.IsFormClass() || FClass.FindMethod(L("DesignDefinition")))
        return;
    const QByteArray design = FClass.DesignBytes();
    if (design.isEmpty())
        return;
    // The older store keeps the design as a binary form resource; a design that the reader
    // brought back from a form block is already text and is written as it is.
    const QStringList text = IsBinaryFormResource(design) ? FormResourceToText(design) : SplitTextLines(fromServer(design));
    lines.append(QString(FormResourceBeginMarker()).replace(L("%s"), FClass.ClassName()));
    lines.append(text);
    lines.append(QString(FormResourceEndMarker()).replace(L("%s"), FClass.ClassName()));
}
