// Loading a class definition from the server's class dictionary. The load opens the class's
// definition object in a server local and, for every member, selects the member object into
// MOREFTEMP and has the server build a $LIST of its properties in MITEMINFO, which is then read
// and decoded. The item lists below, item by item, are the contract with the dictionary classes
// of each server generation: the %Dictionary family above major version 4, the older
// %ClassDefinition family below.

#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/classloadrequests.h"
#include "ide/classmodel/storageload.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

#include <cmath>

using namespace classload;

namespace {

// The progress counter of one load.
struct Progress {
    TCacheClass &cls;
    int total = 0;
    int done = 0;
    void step()
    {
        ++done;
        cls.DoProgress(LoadingClassMessage(), percentOf(done, total));
    }
};

// The path of the i-th member of a collection, from the class local: V.Properties.GetAt(3).
QByteArray memberPath(const QByteArray &v, const char *collection, int i)
{
    return v + '.' + collection + ".GetAt(" + num(i) + ')';
}

// Selects the i-th member of a collection into MOREFTEMP: "s %s=%s.<Collection>.GetAt(%d)".
void selectMember(Requests &r, const QByteArray &v, const char *collection, int i)
{
    r.execute("s " + MOREFTEMPLocal() + '=' + memberPath(v, collection, i));
}

} // namespace

// ---- Server objects ---------------------------------------------------------------------------

namespace {

void checkStatus(TCacheClass &cls, Requests &r, const QByteArray &statusLocal, const QByteArray &local,
                 const char *method, const char *message)
{
    r.execute(fill("s %s=%s.%s()", {statusLocal, local, method}));
    const QByteArray status = r.eval(statusLocal);
    if (status.startsWith('1'))
        return;
    const QByteArray error = r.eval(fill("$system.Status.GetErrorText(%s)", {statusLocal}));
    throw EDravexUserError(fromServer(fill(message, {local, error})));
}

} // namespace

void TCacheClass::SaveServerObject(const QByteArray &local)
{
    Requests r(connection());
    checkStatus(*this, r, CacheConnectSavingLocal(), local, "%Save", "Cannot save object with reference %s%s");
}

void TCacheClass::CloseServerObject(const QByteArray &local)
{
    Requests r(connection());
    checkStatus(*this, r, CacheConnectClosingLocal(), local, "%Close", "Cannot close object with reference %s%s");
    if (ServerMajorVersion() >= 5)
        connection().SetLocal(local, QByteArray());
}

// ---- Methods ----------------------------------------------------------------------------------

TCacheMethod *TCacheClass::LoadMethodFromObject(const QByteArray &local)
{
    Requests r(connection());
    const bool dictionary = ServerMajorVersion() >= 5;
    const QByteArray o = local;
    const Items items = r.setThenRead(fillLocals(
        dictionary ? "s %s=$lb(%s.Name,%s.Description,\"\",%s.ClassMethod,%s.Private,%s.Final,%s.SqlProc,"
                     "%s.ReturnType,%s.FormalSpec,%s.CodeMode)"
                   : "s %s=$lb(%s.Name,%s.Description,\"\",%s.ClassMethod,%s.Private,%s.Final,%s.SQLProc,"
                     "%s.ReturnType,%s.FormalSpec,%s.CodeMode)",
        MITEMINFOLocal(), o));

    TCacheMethod *m = AddMethod(items.text(1));
    m->Description = items.text(2);
    m->ClassMethod = items.flag(4);
    m->Private = items.flag(5);
    m->Final = items.flag(6);
    m->SQLProc = items.flag(7);
    m->SetReturnType(items.text(8));
    m->FormalSpec = items.text(9);
    m->CodeMode = items.text(10);
    m->ClassName = ClassName();

    if (dictionary) {
        m->Implementation = SplitTextLines(r.readStream(o, "Implementation"));
        const Items extra = r.readDirectly(fill(
            "$lb(%s.Abstract,%s.ProcedureBlock,%s.SequenceNumber,%s.ServerOnly,%s.SoapBindingStyle,%s.SoapBodyUse,"
            "%s.SqlProc,%s.SoapNameSpace,%s.GenerateAfter,%s.NotForProperty,%s.NotInheritable,%s.SqlName,"
            "%s.PlaceAfter,%s.Language,%s.ClientName,%s.WebMethod,%s.PublicList)",
            {o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o}));
        m->Abstract = extra.flag(1);
        m->ProcedureBlock = OptionalFlagFromText(extra.text(2));
        m->SequenceNumber = extra.integer(3);
        m->ServerOnly = extra.flag(4);
        m->SoapBindingStyle = extra.text(5);
        m->SoapBodyUse = extra.text(6);
        m->SqlProc = extra.flag(7);
        m->SoapNameSpace = extra.text(8);
        m->GenerateAfter = extra.text(9);
        m->NotForProperty = extra.flag(10);
        m->NotInheritable = extra.flag(11);
        m->SqlName = extra.text(12);
        m->PlaceAfter = extra.text(13);
        m->Language = extra.text(14);
        m->ClientName = extra.text(15);
        m->WebMethod = extra.flag(16);
        m->PublicList = extra.text(17);
    } else {
        const char *property = nullptr;
        if (m->CodeMode == QLatin1String("code"))
            property = "%s.Code";
        else if (m->CodeMode == QLatin1String("generator") || m->CodeMode == QLatin1String("objectgenerator"))
            property = "%s.Generator";
        else if (m->CodeMode == QLatin1String("call"))
            property = "%s.Call";
        else if (m->CodeMode == QLatin1String("expression"))
            property = "%s.Expression";
        if (property)
            m->Implementation = SplitTextLines(fromServer(r.eval(fill(property, {o}))));
    }
    return m;
}

bool TCacheClass::LoadMethodFromServer(const QString &methodName)
{
    TMConnect &c = connection();
    Requests r(c);
    const int major = ServerMajorVersion();
    const QString qualified = QualifyClassName(ClassName(), major);
    const QByteArray cls = doubleQuotes(toServer(qualified));
    const QByteArray method = doubleQuotes(toServer(methodName));
    const QByteArray moref = MOREFTEMPLocal();

    // The single-method fetch addresses the same family as the whole load, so that the method
    // list read next finds the property names it asks for.
    if (major > 4) {
        if (r.eval(fill("##class(%%Dictionary.MethodDefinition).%%Exists($lb(\"%s||%s\"))", {cls, method})) == "0")
            return false;
        r.execute(fill("s %s=##class(%%Dictionary.MethodDefinition).%%OpenId(\"%s||%s\")", {moref, cls, method}));
    } else {
        const QByteArray id = doubleQuotes(toServer(JoinNames({qualified, methodName}, major)));
        if (r.eval(fill("##class(%%MethodDefinition).%%ExistsId(\"%s\")", {id})) == "0")
            return false;
        r.execute(fill("s %s=##class(%%MethodDefinition).%%OpenId(\"%s\")", {moref, id}));
    }
    try {
        LoadMethodFromObject(moref);
        CloseServerObject(moref);
        c.KillLocal(moref);
    } catch (...) {
        killQuietly(c, {moref, MITEMINFOLocal()});
        throw;
    }
    return true;
}

void TCacheClass::ReadBlobByName(const QString &name, QBuffer *stream)
{
    TMConnect &c = connection();
    const QByteArray reply = c.Eval("$o(^BLOB(\"" + doubleQuotes(toServer(name)) + "\",\"\"))");
    bool ok = false;
    const int id = reply.trimmed().toInt(&ok);
    if (!ok || id == -1)
        return;
    if (!stream->isOpen())
        stream->open(QIODevice::ReadWrite);
    c.ReadBlob(id, stream);
}

// ---- The whole class --------------------------------------------------------------------------

namespace {

struct HeaderCounts {
    int properties = 0;
    int methods = 0;
    int queries = 0;
    int parameters = 0;
    int indices = 0;
    int storages = 0;
    int triggers = 0;
    int foreignKeys = 0;
    int projections = 0;
    int udlTexts = 0;
};

class ClassLoader {
public:
    ClassLoader(TCacheClass &cls, TMConnect &connection, const QByteArray &v)
        : FClass(cls), FRequests(connection), FV(v), FMajor(cls.ServerMajorVersion())
    {
    }

    HeaderCounts readHeader();
    void readProjections(int count);
    void readClassUDLTexts(int count);
    void readMethods(int count, Progress &progress);
    void readProperties(int count, Progress &progress);
    void readQueries(int count, Progress &progress);
    void readParameters(int count, Progress &progress);
    void readIndices(int count, Progress &progress);
    void readForeignKeys(int count, Progress &progress);
    void readTriggers(int count, Progress &progress);

private:
    bool dictionary() const { return FMajor > 4; }
    Items setThenRead(const char *tmpl) { return FRequests.setThenRead(fillLocals(tmpl, MITEMINFOLocal(), MOREFTEMPLocal())); }
    Items readDirectly(const char *tmpl) { return FRequests.readDirectly(fillLocals(tmpl, MOREFTEMPLocal(), MOREFTEMPLocal())); }
    TCacheUDLTextDefinition readUDLText();

    TCacheClass &FClass;
    Requests FRequests;
    QByteArray FV;
    int FMajor;
};

HeaderCounts ClassLoader::readHeader()
{
    const QByteArray tail =
        ",%s.Properties.Count(),%s.Methods.Count(),%s.Queries.Count(),%s.Parameters.Count(),%s.Indices.Count(),"
        "%s.Storages.Count(),%s.Triggers.Count(),%s.Owner,%s.ForeignKeys.Count(),%s.Hidden)";
    const QByteArray head = dictionary()
        ? QByteArrayLiteral("s %s=$lb(\"\",\"\",%s.Super,%s.Description,%s.Final,\"\",%s.Abstract,%s.System,"
                            "%s.IncludeCode,%s.IncludeGenerator,%s.CompileAfter,%s.StorageStrategy,%s.SqlCategory,"
                            "%s.SqlRowIdName,%s.SqlRowIdPrivate,%s.SqlTableName,%s.DdlAllowed")
        : QByteArrayLiteral("s %s=$lb(%s.Persistent,%s.Serial,%s.Super,%s.Description,%s.Final,%s.Datatype,"
                            "%s.Abstract,%s.System,%s.IncludeCode,%s.IncludeGenerator,%s.CompileAfter,"
                            "%s.StorageStrategy,%s.SqlCategory,%s.SqlRowIdName,%s.SqlRowIdPrivate,%s.SqlTableName,"
                            "%s.DDLAllowed");
    const Items h = FRequests.setThenRead(fillLocals(head + tail, MITEMINFOLocal(), FV));

    TCacheClass &c = FClass;
    if (!dictionary()) {
        c.Persistent = h.flag(1);
        c.Serial = h.flag(2);
        c.Datatype = h.flag(6);
    }
    c.Super = h.text(3);
    c.Description = h.text(4);
    c.Final = h.flag(5);
    c.Abstract = h.flag(7);
    c.System = h.flag(8);
    c.IncludeCode = h.text(9);
    c.IncludeGenerator = h.text(10);
    c.CompileAfter = h.text(11);
    c.StorageStrategy = h.text(12);
    c.SqlCategory = h.text(13);
    c.SqlRowIdName = h.text(14);
    c.SqlRowIdPrivate = h.flag(15);
    c.SqlTableName = h.text(16);
    c.DdlAllowed = h.flag(17);
    c.Owner = h.text(25);
    c.Hidden = h.flag(27);

    HeaderCounts counts;
    counts.properties = h.count(18);
    counts.methods = h.count(19);
    counts.queries = h.count(20);
    counts.parameters = h.count(21);
    counts.indices = h.count(22);
    counts.storages = h.count(23);
    counts.triggers = h.count(24);
    counts.foreignKeys = h.count(26);

    if (dictionary()) {
        const QByteArray &v = FV;
        const Items t = FRequests.readDirectly(
            fillLocals("$lb(%s.ClassType,%s.Language,%s.ClientDataType,%s.OdbcType,%s.SqlRoutinePrefix,"
                       "%s.ViewQuery,%s.ProcedureBlock)",
                       v, v));
        c.Persistent = c.Serial = c.Datatype = c.View = c.StreamType = false;
        const QString type = t.text(1);
        if (type == QLatin1String("serial"))
            c.Serial = true;
        else if (type == QLatin1String("persistent"))
            c.Persistent = true;
        else if (type == QLatin1String("datatype"))
            c.Datatype = true;
        else if (type == QLatin1String("view"))
            c.View = true;
        else if (type == QLatin1String("stream"))
            c.StreamType = true;
        else if (type.isEmpty() && c.ClassName() == QLatin1String("%Library.Persistent"))
            c.Persistent = true;
        else if (type.isEmpty() && c.ClassName() == QLatin1String("%Library.SerialObject"))
            c.Serial = true;
        c.Language = t.text(2);
        c.ClientDataType = t.text(3);
        c.OdbcType = t.text(4);
        c.SqlRoutinePrefix = t.text(5);
        c.ViewQuery = t.text(6);
        c.ProcedureBlock = OptionalFlagFromText(t.text(7));

        const Items x = FRequests.readDirectly(fillLocals(
            "$lb(%s.ClassDefinitionError,%s.Import,%s.ModificationAuxiliary,%s.Name,%s.NoContext,%s.PropertyClass,"
            "%s.TimeChanged,%s.TimeCreated,%s.Projections.Count(),%s.UDLTexts.Count(),%s.Dynamic,"
            "%s.SoapBindingStyle,%s.SoapBodyUse)",
            v, v));
        c.ClassDefinitionError = x.flag(1);
        c.Import = x.text(2);
        c.ModificationAuxiliary = x.text(3);
        c.DictionaryName = x.text(4);
        c.NoContext = x.flag(5);
        c.PropertyClass = x.text(6);
        c.TimeChanged = x.text(7);
        c.TimeCreated = x.text(8);
        counts.projections = x.count(9);
        counts.udlTexts = x.count(10);
        c.Dynamic = x.flag(11);
        c.SoapBindingStyle = x.text(12);
        c.SoapBodyUse = x.text(13);
    }
    return counts;
}

void ClassLoader::readProjections(int count)
{
    FClass.Projections.Clear();
    for (int i = 1; i <= count; ++i) {
        selectMember(FRequests, FV, "Projections", i);
        const Items p = setThenRead("s %s=$lb(%s.Description,%s.Name,%s.SequenceNumber,%s.Type)");
        TCacheProjection *projection = FClass.AddProjection(p.text(2));
        projection->Description = p.text(1);
        projection->SequenceNumber = p.integer(3);
        projection->Type = p.text(4);
        projection->ClassName = FClass.ClassName();
        projection->Parameters = FRequests.parameterLines(memberPath(FV, "Projections", i));
    }
}

// The UDL text held in MOREFTEMP: its list, then its content.
TCacheUDLTextDefinition ClassLoader::readUDLText()
{
    const Items u = setThenRead("s %s=$lb(%s.Name,%s.SequenceNumber,%s.TextType)");
    TCacheUDLTextDefinition text = TCacheClass::NewUDLText(u.text(1));
    text.SequenceNumber = u.integer(2);
    text.TextType = u.integer(3);
    text.Content = SplitTextLines(FRequests.readStream(MOREFTEMPLocal(), "Content"));
    return text;
}

void ClassLoader::readClassUDLTexts(int count)
{
    FClass.UDLTexts.Clear();
    for (int i = 1; i <= count; ++i) {
        selectMember(FRequests, FV, "UDLTexts", i);
        TCacheUDLTextDefinition text = readUDLText();
        text.ClassName = FClass.ClassName();
        FClass.UDLTexts.Add(std::move(text));
    }
}

void ClassLoader::readMethods(int count, Progress &progress)
{
    FClass.Methods.Clear();
    for (int i = 1; i <= count; ++i) {
        selectMember(FRequests, FV, "Methods", i);
        FClass.LoadMethodFromObject(MOREFTEMPLocal());
        progress.step();
    }
}

void ClassLoader::readProperties(int count, Progress &progress)
{
    FClass.Properties.Clear();
    for (int i = 1; i <= count; ++i) {
        selectMember(FRequests, FV, "Properties", i);
        const Items p = setThenRead(
            dictionary()
                ? "s %s=$lb(%s.Name,%s.Description,\"\",%s.Collection,%s.Type,%s.InitialExpression,%s.Private,"
                  "%s.Calculated,%s.Required,%s.Final,%s.MultiDimensional,%s.Transient,"
                  "%s.SqlCollation,%s.SqlColumnNumber,%s.SqlComputeCode,%s.SqlComputeOnChange,%s.SqlComputed,"
                  "%s.SqlFieldName,%s.SqlListDelimiter,%s.SqlListType,"
                  "%s.ClientName,%s.NotInheritable,%s.ReadOnly)"
                : "s %s=$lb(%s.Name,%s.Description,%s.ClassName,%s.Collection,%s.Type,%s.InitialExpression,"
                  "%s.Private,%s.Calculated,%s.Required,%s.Final,%s.MultiDimensional,%s.Transient,"
                  "%s.SqlCollation,%s.SqlColumnNumber,%s.SqlComputeCode,%s.SqlComputeOnChange,%s.SqlComputed,"
                  "%s.SqlFieldName,%s.SqlListDelimiter,%s.SqlListType,"
                  "\"\",\"\",\"\")");
        TCacheProperty *prop = FClass.AddProperty(p.text(1));
        prop->Description = p.text(2);
        prop->SetCollection(p.text(4)); // an unknown text leaves "none"
        prop->SetType(p.text(5));
        prop->InitialExpression = p.text(6);
        prop->Private = p.flag(7);
        prop->Calculated = p.flag(8);
        prop->Required = p.flag(9);
        prop->Final = p.flag(10);
        prop->MultiDimensional = p.flag(11);
        prop->Transient = p.flag(12);
        prop->SqlCollation = p.text(13);
        prop->SqlColumnNumber = p.text(14);
        prop->SqlComputeCode = p.text(15);
        prop->SqlComputeOnChange = p.text(16);
        prop->SqlComputed = p.flag(17);
        prop->SqlFieldName = p.text(18);
        prop->SqlListDelimiter = p.text(19);
        prop->SqlListType = p.text(20);
        prop->ClientName = p.text(21);
        prop->NotInheritable = p.flag(22);
        prop->ReadOnly = p.flag(23);

        prop->Relationship = false;
        if (FMajor >= 4) {
            const Items rel = setThenRead("s %s=$lb(%s.Relationship,%s.Cardinality,%s.Inverse)");
            prop->Relationship = rel.flag(1);
            prop->Cardinality = rel.text(2);
            prop->Inverse = rel.text(3);
        }
        if (dictionary()) {
            const Items extra = readDirectly("$lb(%s.SequenceNumber,%s.UDLTexts.Count())");
            prop->SequenceNumber = extra.integer(1);
            const int texts = extra.count(2);
            prop->UDLTexts.clear();
            for (int j = 1; j <= texts; ++j) {
                FRequests.execute(fill("s %s=%s.Properties.GetAt(%d).UDLTexts.GetAt(%d)",
                                       {MOREFTEMPLocal(), FV, num(i), num(j)}));
                prop->UDLTexts.append(readUDLText());
            }
        }
        prop->Parameters = FRequests.parameterLines(memberPath(FV, "Properties", i));
        progress.step();
    }
}

void ClassLoader::readQueries(int count, Progress &progress)
{
    FClass.Queries.Clear();
    for (int i = 1; i <= count; ++i) {
        selectMember(FRequests, FV, "Queries", i);
        const Items q = setThenRead(
            dictionary() ? "s %s=$lb(%s.Name,%s.Description,\"\",%s.Type,%s.FormalSpec,%s.SqlProc,%s.SqlQuery,"
                           "%s.SqlView,%s.SqlViewName,%s.SqlName,%s.Private,%s.Final,%s.NotInheritable,%s.WebMethod)"
                         : "s %s=$lb(%s.Name,%s.Description,%s.ClassName,%s.Type,%s.FormalSpec,%s.SQLProc,"
                           "%s.SQLQuery,%s.SQLView,%s.SQLViewName)");
        TCacheQuery *query = FClass.AddQuery(q.text(1));
        query->Description = q.text(2);
        query->Type = q.text(4);
        query->FormalSpec = q.text(5);
        query->SqlProc = q.flag(6);
        query->SqlQuery = q.text(7);
        query->SqlView = q.flag(8);
        query->SqlViewName = q.text(9);
        query->SqlName = q.text(10);
        query->Private = q.flag(11);
        query->Final = q.flag(12);
        query->NotInheritable = q.flag(13);
        query->WebMethod = q.flag(14);
        query->Parameters = FRequests.parameterLines(memberPath(FV, "Queries", i));
        progress.step();
    }
}

void ClassLoader::readParameters(int count, Progress &progress)
{
    FClass.Parameters.Clear();
    for (int i = 1; i <= count; ++i) {
        selectMember(FRequests, FV, "Parameters", i);
        const Items p = setThenRead("s %s=$lb(%s.Name,%s.Description,\"\",%s.Default,%s.Final)");
        TCacheParameter *parameter = FClass.AddParameter(p.text(1));
        parameter->Description = p.text(2);
        parameter->Default = p.text(4);
        parameter->Final = p.flag(5);
        if (dictionary()) {
            const Items extra = readDirectly("$lb(%s.Type,%s.Flags,%s.Constraint,%s.SequenceNumber)");
            parameter->Type = extra.text(1);
            parameter->Flags = extra.text(2);
            parameter->Constraint = extra.text(3);
            parameter->SequenceNumber = extra.integer(4);
        }
        progress.step();
    }
}

void ClassLoader::readIndices(int count, Progress &progress)
{
    FClass.Indices.Clear();
    for (int i = 1; i <= count; ++i) {
        selectMember(FRequests, FV, "Indices", i);
        const Items x = setThenRead(
            dictionary() ? "s %s=$lb(%s.Name,%s.Description,\"\",%s.Properties,%s.Condition,%s.Data,%s.Extent,"
                           "%s.IdKey,%s.PrimaryKey,%s.Unique,%s.SqlName,%s.Type,%s.SequenceNumber)"
                         : "s %s=$lb(%s.Name,%s.Description,\"\",%s.Attributes,%s.Condition,%s.Data,%s.Extent,"
                           "%s.IdKey,%s.PrimaryKey,%s.Unique)");
        TCacheIndex *index = FClass.AddIndex(x.text(1));
        index->Description = x.text(2);
        index->Properties = x.text(4);
        index->Condition = x.text(5);
        index->Data = x.text(6);
        index->Extent = x.flag(7);
        index->IdKey = x.flag(8);
        index->PrimaryKey = x.flag(9);
        index->Unique = x.flag(10);
        index->SqlName = x.text(11);
        index->Type = x.text(12);
        index->SequenceNumber = x.integer(13);
        if (dictionary())
            index->Parameters = FRequests.parameterLines(memberPath(FV, "Indices", i));
        progress.step();
    }
}

void ClassLoader::readForeignKeys(int count, Progress &progress)
{
    FClass.ForeignKeys.Clear();
    const char *tmpl = FMajor <= 3
        ? "s %s=$lb(\"\",%s.Description,%s.Name,%s.OnDelete,%s.OnUpdate,%s.Attributes,\"\",%s.Key,%s.SQLName,0)"
        : FMajor == 4
        ? "s %s=$lb(\"\",%s.Description,%s.Name,%s.OnDelete,%s.OnUpdate,%s.Attributes,%s.FClass,%s.Key,%s.SQLName,0)"
        : "s %s=$lb(\"\",%s.Description,%s.Name,%s.OnDelete,%s.OnUpdate,%s.Properties,%s.ReferencedClass,"
          "%s.ReferencedKey,%s.SqlName,%s.SequenceNumber)";
    for (int i = 1; i <= count; ++i) {
        selectMember(FRequests, FV, "ForeignKeys", i);
        const Items k = setThenRead(tmpl);
        TForeignKey *key = FClass.AddForeignKey(k.text(3));
        key->Description = k.text(2);
        key->OnDelete = k.text(4);
        key->OnUpdate = k.text(5);
        key->Properties = k.text(6);
        key->ReferencedClass = k.text(7);
        key->ReferencedKey = k.text(8);
        key->SqlName = k.text(9);
        key->SequenceNumber = k.integer(10);
        progress.step();
    }
}

void ClassLoader::readTriggers(int count, Progress &progress)
{
    FClass.Triggers.Clear();
    const char *tmpl = FMajor <= 3
        ? "s %s=$lb(\"\",%s.Code,%s.Description,%s.Event,%s.Name,%s.Order,%s.Time,\"\",\"\")"
        : FMajor == 4
        ? "s %s=$lb(\"\",%s.Code,%s.Description,%s.Event,%s.Name,%s.Order,%s.Time,%s.Final,%s.SqlName,\"\")"
        : "s %s=$lb(\"\",%s.Code,%s.Description,%s.Event,%s.Name,%s.Order,%s.Time,%s.Final,%s.SqlName,"
          "%s.SequenceNumber)";
    for (int i = 1; i <= count; ++i) {
        selectMember(FRequests, FV, "Triggers", i);
        const Items t = setThenRead(tmpl);
        TCacheTrigger *trigger = FClass.AddTrigger(t.text(5));
        trigger->Code = t.text(2);
        trigger->Description = t.text(3);
        trigger->Event = t.text(4);
        trigger->Order = t.text(6);
        trigger->Time = t.text(7);
        trigger->Final = t.flag(8);
        trigger->SqlName = t.text(9);
        trigger->SequenceNumber = t.integer(10);
        progress.step();
    }
}

} // namespace

void TCacheClass::LoadClassFromServer(bool keywordsOnly)
{
    TMConnect &c = connection();
    const int major = ServerMajorVersion();
    OldName = ClassName();
    SetClassName(ClassNameForServer(ClassName(), major));

    const QByteArray v = toServer(ObjectVarName());
    const QByteArray name = doubleQuotes(toServer(ClassName()));
    Requests r(c);
    bool found = false;
    try {
        r.execute(fill(major > 4 ? "s %s=##class(%%Dictionary.ClassDefinition).%%OpenId(\"%s\")"
                                 : "s %s=##class(%%ClassDefinition).%%OpenId(\"%s\")",
                       {v, name}));
        found = !r.eval(v).isEmpty();
        if (found) {
            ClassLoader loader(*this, c, v);
            const HeaderCounts counts = loader.readHeader();
            Progress progress{*this};
            progress.total = counts.properties + counts.methods + counts.queries + counts.parameters
                + counts.indices + counts.storages + counts.triggers + counts.foreignKeys;

            if (!keywordsOnly) {
                loader.readProjections(counts.projections);
                loader.readClassUDLTexts(counts.udlTexts);
                loader.readMethods(counts.methods, progress);
                loader.readProperties(counts.properties, progress);
                loader.readQueries(counts.queries, progress);
                loader.readParameters(counts.parameters, progress);
                loader.readIndices(counts.indices, progress);
                loader.readForeignKeys(counts.foreignKeys, progress);
                loader.readTriggers(counts.triggers, progress);
            }

            LoadStorages(*this, c, v, counts.storages, [&progress] { progress.step(); });
            CloseServerObject(v);
        }
        c.KillLocal(v);
        if (found) {
            c.KillLocal(MOREFTEMPLocal());
            c.KillLocal(MITEMINFOLocal());
        }
    } catch (...) {
        // A half-done load would otherwise leave the class object and a member object open in
        // the job's locals until the next load happened to overwrite them.
        killQuietly(c, {v, MOREFTEMPLocal(), MITEMINFOLocal(), TempStreamLocal()});
        throw;
    }
    if (!found)
        throw ECacheObjectError::cantLoadClass(ClassName());

    Loaded = true;
    SetDesignBytes(QByteArray());
    if (IsForm) {
        if (FindMethod(QStringLiteral("DesignDefinition")))
            JoinDesignDefinition();
        else
            ReadBlobByName(ClassName(), &Design);
    }
}
