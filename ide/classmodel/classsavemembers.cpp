// The member writers of the class save: one per member kind, each in the dialect of the server.
// Every writer creates the member object in MOREFTEMP with %New and the member's id (the id
// names the class and the member, which is how the dictionary attaches it), inserts it into the
// class object's list (the status checked), sets its properties, closes it and kills the local.
// Nothing here is saved by itself: the class object's final %Save stores all members at once.
//
// Member ids join class and member with ":" from major version 4 on and "." below; a property's
// id has one more, empty, part ("Cls:Prop:"); a method of the %Dictionary family always uses ":".

#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/classsave.h"

#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

using namespace classsave;

namespace {

QByteArray memberId(TCacheClass &cls, const QStringList &parts)
{
    QStringList all{cls.ClassName()};
    all += parts;
    return text(JoinNames(all, cls.ServerMajorVersion()));
}

// Delphi's Trim: blanks and control characters off both ends.
QString trimmed(const QString &value)
{
    qsizetype start = 0;
    qsizetype end = value.size();
    while (start < end && value.at(start).unicode() <= 32)
        ++start;
    while (end > start && value.at(end - 1).unicode() <= 32)
        --end;
    return value.mid(start, end - start);
}

} // namespace

// ---- Projections and UDL texts (always the %Dictionary classes) ---------------------------------

void TCacheClass::SaveProjection(const QByteArray &v, const TCacheProjection &p)
{
    Writer w(*this, connection());
    const QByteArray m = MOREFTEMPLocal();
    w.run("s %s=##class(%%Dictionary.ProjectionDefinition).%%New(\"%s\")", {m, memberId(*this, {p.Name})});
    w.insert(v, "Projections", m);
    w.set("s %s.Description=\"%s\",%s.Name=\"%s\",%s.SequenceNumber=%d,%s.Type=\"%s\"", m,
          {text(p.Description), text(p.Name), number(p.SequenceNumber), text(p.Type)});
    w.parameters(m, p.Parameters);
    w.closeAndKill(m);
}

void TCacheClass::SaveUDLText(const QByteArray &ownerLocal, const TCacheUDLTextDefinition &t,
                              const QString &propertyName)
{
    Writer w(*this, connection());
    const bool ofProperty = !propertyName.isEmpty();
    // A property's text is written while the property is still open in MOREFTEMP.
    const QByteArray u = ofProperty ? PropertyUDLTextLocal() : MOREFTEMPLocal();
    if (ofProperty)
        w.run("s %s=##class(%%Dictionary.PropertyUDLTextDefinition).%%New(\"%s\")",
              {u, memberId(*this, {propertyName, t.Name})});
    else
        w.run("s %s=##class(%%Dictionary.UDLTextDefinition).%%New(\"%s\")", {u, memberId(*this, {t.Name})});
    w.insert(ownerLocal, "UDLTexts", u);
    w.set("s %s.Name=\"%s\",%s.SequenceNumber=\"%d\",%s.TextType=%d", u,
          {text(t.Name), number(t.SequenceNumber), number(t.TextType)});
    w.run("d %s.Content.Write(\"%s\")", {u, text(joinedLines(t.Content))});
    w.closeAndKill(u);
}

// ---- Properties -------------------------------------------------------------------------------

void TCacheClass::SaveProperty(const QByteArray &v, const TCacheProperty &p)
{
    if (SavesDictionaryMembers())
        SavePropertyDictionary(v, p);
    else
        SavePropertyLegacy(v, p);
}

namespace {

// The lines both dialects send after the creation and the insert.
void writePropertyCommon(TCacheClass &cls, Writer &w, const QByteArray &m, const TCacheProperty &p)
{
    w.set("s %s.Type=\"%s\",%s.Collection=\"%s\",%s.Description=\"%s\",%s.Private=%d,%s.Calculated=%d,"
          "%s.Required=%d,%s.Final=%d,%s.MultiDimensional=%d,%s.Transient=%d",
          m,
          {text(p.Type), text(CollectionName(p.Collection)), text(p.Description), flag(p.Private), flag(p.Calculated),
           flag(p.Required), flag(p.Final), flag(p.MultiDimensional), flag(p.Transient)});
    if (!p.InitialExpression.isEmpty())
        w.set("s %s.InitialExpression=\"%s\"", m, {text(p.InitialExpression)});
    w.set("s %s.SqlCollation=\"%s\",%s.SqlColumnNumber=\"%s\",%s.SqlComputeCode=\"%s\",%s.SqlComputeOnChange=\"%s\","
          "%s.SqlComputed=%d,%s.SqlFieldName=\"%s\",%s.SqlListDelimiter=\"%s\",%s.SqlListType=\"%s\"",
          m,
          {text(p.SqlCollation), text(p.SqlColumnNumber), text(p.SqlComputeCode), text(p.SqlComputeOnChange),
           flag(p.SqlComputed), text(p.SqlFieldName), text(p.SqlListDelimiter), text(p.SqlListType)});
    if (cls.ServerMajorVersion() > 3 && p.Relationship)
        w.set("s %s.Relationship=%d,%s.Cardinality=\"%s\",%s.Inverse=\"%s\"", m,
              {flag(p.Relationship), text(p.Cardinality), text(p.Inverse)});
    w.parameters(m, p.Parameters);
}

} // namespace

void TCacheClass::SavePropertyLegacy(const QByteArray &v, const TCacheProperty &p)
{
    Writer w(*this, connection());
    const QByteArray m = MOREFTEMPLocal();
    w.run("s %s=##class(%%PropertyDefinition).%%New(\"%s\")", {m, memberId(*this, {p.Name, QString()})});
    w.insert(v, "Properties", m);
    writePropertyCommon(*this, w, m, p);
    w.closeAndKill(m);
}

void TCacheClass::SavePropertyDictionary(const QByteArray &v, const TCacheProperty &p)
{
    Writer w(*this, connection());
    const QByteArray m = MOREFTEMPLocal();
    w.run("s %s=##class(%%Dictionary.PropertyDefinition).%%New(\"%s\")", {m, memberId(*this, {p.Name, QString()})});
    w.insert(v, "Properties", m);
    writePropertyCommon(*this, w, m, p);
    w.set("s %s.ClientName=\"%s\",%s.NotInheritable=\"%d\",%s.SequenceNumber=\"%d\",%s.ReadOnly=\"%d\"", m,
          {text(p.ClientName), flag(p.NotInheritable), number(p.SequenceNumber), flag(p.ReadOnly)});
    for (const TCacheUDLTextDefinition &t : p.UDLTexts)
        SaveUDLText(m, t, p.Name);
    w.closeAndKill(m);
}

// ---- Methods ----------------------------------------------------------------------------------

void TCacheClass::SaveMethod(const QByteArray &v, const TCacheMethod &method)
{
    if (SavesDictionaryMembers())
        SaveMethodDictionary(v, method);
    else
        SaveMethodLegacy(v, method);
}

void TCacheClass::SaveMethodLegacy(const QByteArray &v, const TCacheMethod &me)
{
    TMConnect &c = connection();
    Writer w(*this, c);
    const QByteArray m = MOREFTEMPLocal();
    w.run("s %s=##class(%%MethodDefinition).%%New(\"%s\")", {m, memberId(*this, {me.Name})});
    w.insert(v, "Methods", m);
    w.set("s %s.CodeMode=\"%s\",%s.FormalSpec=\"%s\",%s.ReturnType=\"%s\",%s.Description=\"%s\",%s.Private=%d,"
          "%s.Final=%d,%s.ClassMethod=%d,%s.SQLProc=%d",
          m,
          {text(me.CodeMode), text(me.FormalSpec), text(me.ReturnType), text(me.Description), flag(me.Private),
           flag(me.Final), flag(me.ClassMethod), flag(me.SQLProc)});

    // The older class keeps the code in one property chosen by the code mode (exact spelling);
    // an expression or a call is one line.
    const char *property = "Code";
    if (me.CodeMode == QLatin1String("call"))
        property = "Call";
    else if (me.CodeMode == QLatin1String("generator") || me.CodeMode == QLatin1String("objectgenerator"))
        property = "Generator";
    else if (me.CodeMode == QLatin1String("expression"))
        property = "Expression";
    QString code = joinedLines(me.Implementation);
    if (me.CodeMode == QLatin1String("expression") || me.CodeMode == QLatin1String("call"))
        code = trimmed(code).remove(QLatin1String("\r\n"));
    // The value goes as a value, not inside a command line, so its size and its quotes need no care.
    c.SetLocal(m + '.' + property, toServer(code));
    w.closeAndKill(m);
}

void TCacheClass::SaveMethodDictionary(const QByteArray &v, const TCacheMethod &me)
{
    TMConnect &c = connection();
    Writer w(*this, c);
    const QByteArray m = MOREFTEMPLocal();
    const QByteArray piece = QByteArrayLiteral("TmpMethodVar");
    w.run("s %s=##class(%%Dictionary.MethodDefinition).%%New(\"%s\")",
          {m, text(ClassName() + QLatin1Char(':') + me.Name)});
    w.set("s %s.CodeMode=\"%s\",%s.FormalSpec=\"%s\",%s.ReturnType=\"%s\",%s.Description=\"%s\",%s.Private=%d,"
          "%s.Final=%d,%s.ClassMethod=%d,%s.SqlProc=%d",
          m,
          {text(me.CodeMode), text(me.FormalSpec), text(me.ReturnType), text(me.Description), flag(me.Private),
           flag(me.Final), flag(me.ClassMethod), flag(me.SQLProc)});

    // The code goes through a local in pieces, so no command line has to hold it; an empty
    // method still sends one (empty) piece.
    const QString code = joinedLines(me.Implementation);
    const qsizetype pieceSize = 16000;
    qsizetype from = 0;
    do {
        c.SetLocal(piece, toServer(code.mid(from, pieceSize)));
        w.run("d %s.Implementation.Write(%s)", {m, piece});
        from += pieceSize;
    } while (from < code.size());
    c.KillLocal(piece);

    w.set("s %s.GenerateAfter=\"%s\",%s.NotForProperty=\"%d\",%s.NotInheritable=\"%d\",%s.SqlName=\"%s\","
          "%s.PlaceAfter=\"%s\",%s.Language=\"%s\",%s.ClientName=\"%s\",%s.WebMethod=\"%d\",%s.PublicList=\"%s\","
          "%s.Abstract=\"%d\",%s.ProcedureBlock=\"%s\",%s.SequenceNumber=\"%d\",%s.ServerOnly=\"%d\","
          "%s.SoapBindingStyle=\"%s\",%s.SoapBodyUse=\"%s\",%s.SqlProc=\"%d\",%s.SoapNameSpace=\"%s\"",
          m,
          {text(me.GenerateAfter), flag(me.NotForProperty), flag(me.NotInheritable), text(me.SqlName),
           text(me.PlaceAfter), text(me.Language), text(me.ClientName), flag(me.WebMethod), text(me.PublicList),
           flag(me.Abstract), text(OptionalFlagText(me.ProcedureBlock)), number(me.SequenceNumber), flag(me.ServerOnly),
           text(me.SoapBindingStyle), text(me.SoapBodyUse), flag(me.SQLProc), text(me.SoapNameSpace)});
    w.insert(v, "Methods", m);
    w.closeAndKill(m);
}

// ---- Parameters -------------------------------------------------------------------------------

void TCacheClass::SaveParameter(const QByteArray &v, const TCacheParameter &p)
{
    if (SavesDictionaryMembers())
        SaveParameterDictionary(v, p);
    else
        SaveParameterLegacy(v, p);
}

void TCacheClass::SaveParameterLegacy(const QByteArray &v, const TCacheParameter &p)
{
    Writer w(*this, connection());
    const QByteArray m = MOREFTEMPLocal();
    w.run("s %s=##class(%%ParameterDefinition).%%New(\"%s\")", {m, memberId(*this, {p.Name})});
    w.insert(v, "Parameters", m);
    w.set("s %s.Final=%d,%s.Description=\"%s\",%s.Default=\"%s\"", m,
          {flag(p.Final), text(p.Description), text(p.Default)});
    w.closeAndKill(m);
}

void TCacheClass::SaveParameterDictionary(const QByteArray &v, const TCacheParameter &p)
{
    Writer w(*this, connection());
    const QByteArray m = MOREFTEMPLocal();
    w.run("s %s=##class(%%Dictionary.ParameterDefinition).%%New(\"%s\")", {m, memberId(*this, {p.Name})});
    w.insert(v, "Parameters", m);
    w.set("s %s.Final=%d,%s.Description=\"%s\",%s.Default=\"%s\"", m,
          {flag(p.Final), text(p.Description), text(p.Default)});
    w.set("s %s.Type=\"%s\",%s.Flags=\"%s\",%s.Constraint=\"%s\",%s.SequenceNumber=\"%d\"", m,
          {text(p.Type), text(p.Flags), text(p.Constraint), number(p.SequenceNumber)});
    w.closeAndKill(m);
}

// ---- Queries ----------------------------------------------------------------------------------

void TCacheClass::SaveQuery(const QByteArray &v, const TCacheQuery &q)
{
    if (SavesDictionaryMembers())
        SaveQueryDictionary(v, q);
    else
        SaveQueryLegacy(v, q);
}

void TCacheClass::SaveQueryLegacy(const QByteArray &v, const TCacheQuery &q)
{
    Writer w(*this, connection());
    const QByteArray m = MOREFTEMPLocal();
    w.run("s %s=##class(%%QueryDefinition).%%New(\"%s\")", {m, memberId(*this, {q.Name})});
    w.insert(v, "Queries", m);
    w.set("s %s.Description=\"%s\",%s.FormalSpec=\"%s\",%s.SQLProc=%d,%s.SQLQuery=\"%s\",%s.SQLView=%d,"
          "%s.SQLViewName=\"%s\",%s.Type=\"%s\"",
          m,
          {text(q.Description), text(q.FormalSpec), flag(q.SqlProc), text(q.SqlQuery), flag(q.SqlView),
           text(q.SqlViewName), text(q.Type)});
    w.parameters(m, q.Parameters);
    w.closeAndKill(m);
}

void TCacheClass::SaveQueryDictionary(const QByteArray &v, const TCacheQuery &q)
{
    Writer w(*this, connection());
    const QByteArray m = MOREFTEMPLocal();
    w.run("s %s=##class(%%Dictionary.QueryDefinition).%%New(\"%s\")", {m, memberId(*this, {q.Name})});
    w.insert(v, "Queries", m);
    w.set("s %s.Description=\"%s\",%s.FormalSpec=\"%s\",%s.SqlProc=%d,%s.SqlQuery=\"%s\",%s.SqlView=%d,"
          "%s.SqlViewName=\"%s\",%s.Type=\"%s\"",
          m,
          {text(q.Description), text(q.FormalSpec), flag(q.SqlProc), text(q.SqlQuery), flag(q.SqlView),
           text(q.SqlViewName), text(q.Type)});
    w.parameters(m, q.Parameters);
    w.set("s %s.SqlName=\"%s\",%s.Private=\"%d\",%s.Final=\"%d\",%s.NotInheritable=\"%d\",%s.WebMethod=\"%d\"", m,
          {text(q.SqlName), flag(q.Private), flag(q.Final), flag(q.NotInheritable), flag(q.WebMethod)});
    w.closeAndKill(m);
}

// ---- Indices ----------------------------------------------------------------------------------

void TCacheClass::SaveIndex(const QByteArray &v, const TCacheIndex &x)
{
    if (SavesDictionaryMembers())
        SaveIndexDictionary(v, x);
    else
        SaveIndexLegacy(v, x);
}

void TCacheClass::SaveIndexLegacy(const QByteArray &v, const TCacheIndex &x)
{
    Writer w(*this, connection());
    const QByteArray m = MOREFTEMPLocal();
    w.run("s %s=##class(%%IndexDefinition).%%New(\"%s\")", {m, memberId(*this, {x.Name})});
    w.insert(v, "Indices", m);
    w.set("s %s.Attributes=\"%s\",%s.ClassName=\"%s\",%s.Condition=\"%s\",%s.Description=\"%s\",%s.Data=\"%s\","
          "%s.Extent=%d,%s.IdKey=%d,%s.PrimaryKey=%d,%s.Unique=%d",
          m,
          {text(x.Properties), text(ClassName()), text(x.Condition), text(x.Description), text(x.Data),
           flag(x.Extent), flag(x.IdKey), flag(x.PrimaryKey), flag(x.Unique)});
    w.closeAndKill(m);
}

void TCacheClass::SaveIndexDictionary(const QByteArray &v, const TCacheIndex &x)
{
    Writer w(*this, connection());
    const QByteArray m = MOREFTEMPLocal();
    w.run("s %s=##class(%%Dictionary.IndexDefinition).%%New(\"%s\")", {m, memberId(*this, {x.Name})});
    w.insert(v, "Indices", m);
    w.set("s %s.Description=\"%s\",%s.Properties=\"%s\",%s.Condition=\"%s\",%s.Data=\"%s\",%s.Extent=\"%d\","
          "%s.IdKey=\"%d\",%s.PrimaryKey=\"%d\",%s.Unique=\"%d\",%s.SqlName=\"%s\",%s.Type=\"%s\","
          "%s.SequenceNumber=\"%d\"",
          m,
          {text(x.Description), text(x.Properties), text(x.Condition), text(x.Data), flag(x.Extent), flag(x.IdKey),
           flag(x.PrimaryKey), flag(x.Unique), text(x.SqlName), text(x.Type), number(x.SequenceNumber)});
    w.parameters(m, x.Parameters);
    w.closeAndKill(m);
}

// ---- Foreign keys -----------------------------------------------------------------------------

void TCacheClass::SaveForeignKey(const QByteArray &v, const TForeignKey &k)
{
    Writer w(*this, connection());
    const QByteArray m = MOREFTEMPLocal();
    const int major = ServerMajorVersion();
    w.run(major >= 5 ? "s %s=##class(%%Dictionary.ForeignKeyDefinition).%%New(\"%s\")"
                     : "s %s=##class(%%ForeignKeyDefinition).%%New(\"%s\")",
          {m, memberId(*this, {k.Name})});
    w.insert(v, "ForeignKeys", m);
    if (major == 3) {
        w.set("s %s.ClassName=\"%s\",%s.Description=\"%s\",%s.Name=\"%s\",%s.OnDelete=\"%s\",%s.OnUpdate=\"%s\","
              "%s.Attributes=\"%s\",%s.Key=\"%s\",%s.SQLName=\"%s\"",
              m,
              {text(k.ClassName), text(k.Description), text(k.Name), text(k.OnDelete), text(k.OnUpdate),
               text(k.Properties), text(k.ReferencedKey), text(k.SqlName)});
    } else if (major == 4) {
        w.set("s %s.ClassName=\"%s\",%s.Description=\"%s\",%s.Name=\"%s\",%s.OnDelete=\"%s\",%s.OnUpdate=\"%s\","
              "%s.Attributes=\"%s\",%s.FClass=\"%s\",%s.Key=\"%s\",%s.SQLName=\"%s\"",
              m,
              {text(k.ClassName), text(k.Description), text(k.Name), text(k.OnDelete), text(k.OnUpdate),
               text(k.Properties), text(k.ReferencedClass), text(k.ReferencedKey), text(k.SqlName)});
    } else {
        w.set("s %s.SequenceNumber=\"%d\",%s.Description=\"%s\",%s.OnDelete=\"%s\",%s.OnUpdate=\"%s\","
              "%s.Properties=\"%s\",%s.ReferencedClass=\"%s\",%s.ReferencedKey=\"%s\",%s.SqlName=\"%s\",%s.Name=\"%s\"",
              m,
              {number(k.SequenceNumber), text(k.Description), text(k.OnDelete), text(k.OnUpdate), text(k.Properties),
               text(k.ReferencedClass), text(k.ReferencedKey), text(k.SqlName), text(k.Name)});
    }
    w.closeAndKill(m);
}

// ---- Triggers ---------------------------------------------------------------------------------

void TCacheClass::SaveTrigger(const QByteArray &v, const TCacheTrigger &t)
{
    if (SavesDictionaryMembers())
        SaveTriggerDictionary(v, t);
    else
        SaveTriggerLegacy(v, t);
}

void TCacheClass::SaveTriggerLegacy(const QByteArray &v, const TCacheTrigger &t)
{
    Writer w(*this, connection());
    const QByteArray m = MOREFTEMPLocal();
    w.run("s %s=##class(%%TriggerDefinition).%%New(\"%s\")", {m, memberId(*this, {t.Name})});
    w.insert(v, "Triggers", m);
    w.set("s %s.Code=\"%s\",%s.Description=\"%s\",%s.Event=\"%s\",%s.Order=\"%s\",%s.Time=\"%s\"", m,
          {text(t.Code), text(t.Description), text(t.Event), text(t.Order), text(t.Time)});
    // The load reads Final and SqlName from generation 4 on; without this line a save would
    // drop them.
    if (ServerMajorVersion() >= 4)
        w.set("s %s.Final=%d,%s.SqlName=\"%s\"", m, {flag(t.Final), text(t.SqlName)});
    w.closeAndKill(m);
}

void TCacheClass::SaveTriggerDictionary(const QByteArray &v, const TCacheTrigger &t)
{
    Writer w(*this, connection());
    const QByteArray m = MOREFTEMPLocal();
    w.run("s %s=##class(%%Dictionary.TriggerDefinition).%%New(\"%s\")", {m, memberId(*this, {t.Name})});
    w.insert(v, "Triggers", m);
    w.set("s %s.Code=\"%s\",%s.Description=\"%s\",%s.Event=\"%s\",%s.Order=\"%s\",%s.Time=\"%s\","
          "%s.SequenceNumber=\"%d\"",
          m,
          {text(t.Code), text(t.Description), text(t.Event), text(t.Order), text(t.Time), number(t.SequenceNumber)});
    w.set("s %s.Final=%d,%s.SqlName=\"%s\"", m, {flag(t.Final), text(t.SqlName)});
    w.closeAndKill(m);
}
