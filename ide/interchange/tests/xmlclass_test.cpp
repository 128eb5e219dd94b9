// Classes to and from Class elements: the exported form against a golden file, model -> XML ->
// model keeping every field the format carries, the format's own rules (class types, code
// modes, SOAP defaults, storage forms), import errors and reports, and a round trip through a
// server's dictionary into an empty second server.

#include "core/tests/latin1.h"
#include "ide/interchange/xmlclass.h"
#include "ide/interchange/xmldocument.h"
#include "ide/interchange/tests/xmltestsupport.h"

#include "ide/classmodel/cacheclass.h"

#include <gtest/gtest.h>

namespace {

// ---- A class that uses every part of the format -------------------------------------------------

void fillRichClass(TCacheClass &c)
{
    c.SetClassName(S("User.Rich"));
    c.Persistent = true;
    c.Super = S("%Persistent,User.Base");
    c.Description = S("First line\r\nsecond line with <markup> & ]]>");
    c.IncludeCode = S("Inc1");
    c.SqlTableName = S("  RichTable  ");
    c.ProcedureBlock = TOptionalFlag::On;
    c.DdlAllowed = true;
    c.SoapBodyUse = S("encoded");
    c.SoapBindingStyle = S("rpc");

    TCacheProperty *p = c.AddProperty(S("Name"));
    p->SetType(S("%String"));
    p->Required = true;
    p->Collection = ckList;
    p->Parameters << S("MAXLEN=50") << S("PATTERN=1\"A\".E");
    p->SqlListType = S("list");
    p->Description = S("The name");
    p->NotInheritable = true;
    TCacheProperty *rel = c.AddProperty(S("Owner"));
    rel->SetType(S("User.Person"));
    rel->Relationship = true;
    rel->Cardinality = S("one");
    rel->Inverse = S("Things");

    TCacheMethod *m = c.AddMethod(S("Run"));
    m->ClassMethod = true;
    m->SetReturnType(S("%Status"));
    m->FormalSpec = S("a:%String,&b");
    m->Implementation << S(" s x=1") << S("\tq $$$OK") << S("");
    m->SQLProc = true;
    m->Final = true;
    TCacheMethod *n = c.AddMethod(S("Sealed"));
    n->NotInheritable = true;
    n->Implementation << S(" q");
    TCacheMethod *e = c.AddMethod(S("Calc"));
    e->CodeMode = S("expression");
    e->Implementation << S("a") << S("+b");

    TCacheQuery *q = c.AddQuery(S("ByName"));
    q->Type = S("%SQLQuery");
    q->SqlQuery = S("SELECT ID\r\nFROM Rich");
    q->Parameters << S("ROWSPEC=ID:%Integer");
    q->SqlProc = true;
    TCacheParameter *par = c.AddParameter(S("VERSION"));
    par->Default = S("3");
    par->Type = S("%Integer");
    TCacheIndex *x = c.AddIndex(S("NameIdx"));
    x->Properties = S("Name");
    x->Unique = true;
    TCacheTrigger *t = c.AddTrigger(S("Audit"));
    t->Event = S("insert");
    t->Time = S("after");
    t->Code = S(" s ^Audit($i(^Audit))=1");
    t->Final = true;
    t->SqlName = S("AuditTrg");
    TForeignKey *k = c.AddForeignKey(S("OwnerFK"));
    k->Properties = S("Owner");
    k->ReferencedClass = S("User.Person");
    k->OnDelete = S("cascade");
    TCacheProjection *pr = c.AddProjection(S("Java"));
    pr->ClassName = c.ClassName();
    pr->Parameters << S("ROOTDIR=/tmp");
    TCacheUDLTextDefinition *u = c.AddUDLText(S("T1"));
    u->TextType = 2;
    u->SequenceNumber = 7;
    u->Content << S("// a comment") << S("");

    TStorageDefinition *s = c.AddStorage(S("Default"));
    s->Type = S("%Library.CacheStorage");
    s->DataLocation = S("^RichD");
    s->IdLocation = S("^RichD");
    s->IndexLocation = S("^RichI");
    s->StreamLocation = S("^RichS");
    s->DefaultData = S("RichDefaultData");
    s->SqlRowIdProperty = S("RowId");
    s->SqlChildSub = S("childsub");
    s->Final = true;
    s->SequenceNumber = 3;
    s->State = S("RichState");
    TStorageDataDefinition *d = s->DataDefinitions.Add();
    d->Name = S("RichDefaultData");
    d->Structure = S("listnode");
    d->Attribute = S("attr");
    TStorageDataValueDefinition *v = d->Values.Add();
    v->Name = S("1");
    v->Value = S("%%CLASSNAME");
    TStorageDataValueDefinition *v2 = d->Values.Add();
    v2->Name = S("2");
    v2->Value = S("Name");
    TStorageIndexDefinition *si = s->IndexDefinitions.Add();
    si->Name = S("NameIdx");
    si->Location = S("^RichI(\"N\")");

    TStorageDefinition *q2 = c.AddStorage(S("SQLStore"));
    q2->Type = S("%CacheSQLStorage");
    q2->SqlRowIdName = S("RID");
    q2->IdExpression = S("$i(^X)");
    TSQLDefinition *sql = q2->GetSQLDefinition();
    sql->RowIdName = S("RID");
    sql->IdExpression = S("$i(^X)");
    TSQLMapDefinition *map = sql->Maps.Add();
    map->Name = S("Master");
    map->Type = S("data");
    map->Global = S("^X");
    map->Condition = S("1");
    map->ConditionalWithHostVars = true;
    TSQLMapRowIdSpecDefinition *r = map->RowIdSpecs.Add();
    r->Name = S("1");
    r->Field = S("ID");
    r->Expression = S("{L1}");
    TSQLMapDataDefinition *md = map->Data.Add();
    md->Name = S("Name");
    md->Piece = S("1");
    md->Delimiter = S("^");
    TSQLMapSubscriptDefinition *sub = map->Subscripts.Add();
    sub->Name = S("1");
    sub->Expression = S("{ID}");
    sub->AccessType = S("Sub");
    sub->NullMarker = S("\"\"");
    TSQLMapInvalidCondition *ic1 = sub->InvalidConditions.Add();
    ic1->Name = S("1");
    ic1->Expression = S("{L1}<0");
    TSQLMapInvalidCondition *ic2 = sub->InvalidConditions.Add();
    ic2->Name = S("2");
    ic2->Expression = S("{L1}>99");
    TSQLMapSubAccessvar *av = sub->AccessVars.Add();
    av->Name = S("A1");
    av->Code = S("s {A1}=1");
    av->Variable = S("{A1}");

    // A storage of a storage class of its own is not part of the export.
    c.AddStorage(S("Custom"))->Type = S("User.MyStorage");
}

QByteArray exportDocument(const TCacheClass &c)
{
    QDomDocument d = NewExportDocument(ExportDocumentKind::Classes);
    QDomElement e = AppendItemElement(d, S("Class"));
    ExportClassXML(e, c);
    return WriteExportDocument(d);
}

QDomElement classElement(const QByteArray &bytes, bool keepWhitespace = false)
{
    static QDomDocument holder; // keeps the tree alive for the element handed out
    holder = ReadExportDocument(bytes, keepWhitespace);
    return holder.documentElement().firstChildElement(S("Class"));
}

// ---- Describing a class as lines, so that two compare and a difference shows where -----------------

std::string lines(const QStringList &l) { return l.join(QLatin1Char('\n')).toStdString(); }

QString b(bool v) { return v ? S("1") : S("0"); }

QStringList describe(const TCacheClass &c)
{
    QStringList out;
    const TClassKeywords &k = c;
    out << S("class ") + c.ClassName() << S("Super=") + k.Super << S("Description=") + k.Description
        << S("types=") + b(k.Persistent) + b(k.Serial) + b(k.Datatype) + b(k.View) + b(k.StreamType) << S("Final=") + b(k.Final)
        << S("IncludeCode=") + k.IncludeCode << S("SqlTableName=") + k.SqlTableName
        << S("ProcedureBlock=") + OptionalFlagText(k.ProcedureBlock) << S("DdlAllowed=") + b(k.DdlAllowed)
        << S("SoapBodyUse=") + k.SoapBodyUse << S("SoapBindingStyle=") + k.SoapBindingStyle
        << S("SqlCategory=") + k.SqlCategory << S("Language=") + k.Language;
    for (const TCacheProperty &p : c.Properties)
        out << QStringList{S("property"), p.Name, p.Type, QString::number(p.TypeKind), QString::number(p.Collection),
                           p.Parameters.join(S("|")), b(p.Required), b(p.Relationship), p.Cardinality, p.Inverse,
                           p.SqlListType, p.Description, b(p.NotInheritable)}
                   .join(S(" "));
    for (const TCacheMethod &m : c.Methods)
        out << QStringList{S("method"), m.Name, m.CodeMode, m.ReturnType, m.FormalSpec,
                           m.Implementation.join(S("|")), b(m.ClassMethod), b(m.SqlProc || m.SQLProc), b(m.Final),
                           b(m.NotInheritable), m.Language, m.SoapBindingStyle, m.SoapBodyUse}
                   .join(S(" "));
    for (const TCacheQuery &q : c.Queries)
        out << QStringList{S("query"), q.Name, q.Type, q.SqlQuery, q.Parameters.join(S("|")), b(q.SqlProc)}.join(S(" "));
    for (const TCacheParameter &p : c.Parameters)
        out << QStringList{S("parameter"), p.Name, p.Default, p.Type}.join(S(" "));
    for (const TCacheIndex &x : c.Indices)
        out << QStringList{S("index"), x.Name, x.Properties, b(x.Unique)}.join(S(" "));
    for (const TCacheTrigger &t : c.Triggers)
        out << QStringList{S("trigger"), t.Name, t.Event, t.Time, t.Code, b(t.Final), t.SqlName}.join(S(" "));
    for (const TForeignKey &f : c.ForeignKeys)
        out << QStringList{S("fkey"), f.Name, f.Properties, f.ReferencedClass, f.OnDelete}.join(S(" "));
    for (const TCacheProjection &p : c.Projections)
        out << QStringList{S("projection"), p.Name, p.Type, p.Parameters.join(S("|"))}.join(S(" "));
    for (const TCacheUDLTextDefinition &u : c.UDLTexts)
        out << QStringList{S("udl"), u.Name, QString::number(u.TextType), QString::number(u.SequenceNumber),
                           u.Content.join(S("|"))}
                   .join(S(" "));
    for (const TStorageDefinition &s : c.Storages) {
        out << QStringList{S("storage"), s.Name, s.Type, s.DataLocation, s.IdLocation, s.IndexLocation,
                           s.StreamLocation, s.DefaultData, s.State, s.SqlRowIdProperty, s.SqlChildSub,
                           s.SqlRowIdName, s.IdExpression, b(s.Final), QString::number(s.SequenceNumber)}
                   .join(S(" "));
        for (const TStorageDataDefinition &d : s.DataDefinitions) {
            QString values;
            for (const TStorageDataValueDefinition &v : d.Values)
                values += v.Name + QLatin1Char('=') + v.Value + QLatin1Char(';');
            out << QStringList{S(" data"), d.Name, d.Structure, d.Attribute.isEmpty() ? d.Value : d.Attribute, values}
                       .join(S(" "));
        }
        for (const TStorageIndexDefinition &x : s.IndexDefinitions)
            out << S(" index ") + x.Name + S(" ") + x.Location;
        for (const TSQLDefinition &sql : s.SQLMaps) {
            for (const TSQLMapDefinition &m : sql.Maps) {
                out << QStringList{S(" map"), m.Name, m.Type, m.Global, m.Condition, b(m.ConditionalWithHostVars)}.join(
                    S(" "));
                for (const TSQLMapRowIdSpecDefinition &r : m.RowIdSpecs)
                    out << S("  rowid ") + r.Name + S(" ") + r.Field + S(" ") + r.Expression;
                for (const TSQLMapDataDefinition &d : m.Data)
                    out << S("  data ") + d.Name + S(" ") + d.Piece + S(" ") + d.Delimiter;
                for (const TSQLMapSubscriptDefinition &sub : m.Subscripts) {
                    out << QStringList{S("  sub"), sub.Name, sub.Expression, sub.AccessType, sub.NullMarker}.join(S(" "));
                    for (const TSQLMapInvalidCondition &ic : sub.InvalidConditions)
                        out << S("   invalid ") + ic.Name + S(" ") + ic.Expression;
                    for (const TSQLMapSubAccessvar &a : sub.AccessVars)
                        out << S("   accessvar ") + a.Name + S(" ") + a.Code + S(" ") + a.Variable;
                }
            }
        }
    }
    return out;
}

// What the format itself changes: an expression method's code becomes one line, the SQL list
// type is written in upper case, the texts of some keywords are trimmed.
void formatChanges(QString &line)
{
    line.replace(S(" a|+b 0"), S(" a+b 0"));
    line.replace(S(" list The name"), S(" LIST The name"));
    line.replace(S("SqlTableName=  RichTable  "), S("SqlTableName=RichTable"));
}

// ---- Tests -----------------------------------------------------------------------------------------

TEST(XmlClass, ExportMatchesTheGoldenDocument)
{
    TCacheClass c;
    fillRichClass(c);
    xmltest::expectGolden("class_rich.xml", exportDocument(c));
}

TEST(XmlClass, ModelToXmlToModelKeepsWhatTheFormatCarries)
{
    TCacheClass source;
    fillRichClass(source);
    for (bool keepWhitespace : {false, true}) {
        TCacheClass target;
        QStringList log;
        ASSERT_TRUE(ImportClassXML(classElement(exportDocument(source), keepWhitespace), target, &log));
        QStringList expected = describe(source);
        // The custom storage is not written.
        for (QString &line : expected) {
            formatChanges(line);
        }
        expected.removeIf([](const QString &l) { return l.startsWith(S("storage Custom")); });
        EXPECT_EQ(lines(describe(target)), lines(expected)) << "keepWhitespace " << keepWhitespace;
        EXPECT_TRUE(target.Loaded);
        if (keepWhitespace) {
            EXPECT_FALSE(log.isEmpty());
            EXPECT_TRUE(log.contains(S("Unknown tag #text of tag Class, skipped."))) << log.join(S("\n")).toStdString();
        } else {
            EXPECT_TRUE(log.isEmpty()) << log.join(S("\n")).toStdString();
        }
    }
}

// Fields that used to be lost or changed on the way through a file.
TEST(XmlClass, FieldsThatUsedToBeLostSurvive)
{
    TCacheClass source;
    fillRichClass(source);
    TCacheClass target;
    ASSERT_TRUE(ImportClassXML(classElement(exportDocument(source)), target, nullptr));

    EXPECT_EQ(target.UDLTexts.first()->TextType, 2);
    // A stream class keeps its type, which is none of the four class-type flags.
    TCacheClass stream;
    stream.SetClassName(S("Sample.Chunks"));
    stream.StreamType = true;
    TCacheClass streamBack;
    ASSERT_TRUE(ImportClassXML(classElement(exportDocument(stream)), streamBack, nullptr));
    EXPECT_TRUE(streamBack.StreamType);
    EXPECT_FALSE(streamBack.Persistent || streamBack.Serial || streamBack.Datatype || streamBack.View);
    const TCacheMethod *sealed = target.FindLoadedMethod(S("Sealed"));
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(sealed->NotInheritable);
    EXPECT_FALSE(sealed->Final);
    const TCacheMethod *run = target.FindLoadedMethod(S("Run"));
    EXPECT_TRUE(run->Final);
    EXPECT_FALSE(run->NotInheritable);

    const TStorageDefinition *s = target.Storages.GetItem(0);
    EXPECT_EQ(s->StreamLocation, S("^RichS"));
    EXPECT_EQ(s->SqlRowIdProperty, S("RowId"));
    EXPECT_EQ(s->SqlChildSub, S("childsub"));
    EXPECT_TRUE(s->Final);
    EXPECT_EQ(s->SequenceNumber, 3);
    EXPECT_TRUE(s->SQLMaps.isEmpty()) << "a default storage grows no SQL part";
    const TStorageDefinition *q = target.Storages.GetItem(1);
    EXPECT_EQ(q->SqlRowIdName, S("RID"));
    ASSERT_FALSE(q->SQLMaps.isEmpty());
    EXPECT_EQ(q->SQLMaps.GetItem(0)->RowIdName, S("RID"));
    EXPECT_EQ(q->SQLMaps.GetItem(0)->IdExpression, S("$i(^X)"));
    // The SQL part's global is not the child subscript.
    EXPECT_EQ(q->SqlChildSub, QString());
}

TEST(XmlClass, FormatRules)
{
    struct Case {
        const char *what;
        std::function<void(TCacheClass &)> build;
        std::vector<const char *> present; // fragments the document holds
        std::vector<const char *> absent;  // fragments it must not hold
    };
    const Case cases[] = {
        {"both class types", [](TCacheClass &c) { c.Serial = c.Persistent = true; },
         {"<ClassType>serial</ClassType>\n  <ClassType>persistent</ClassType>"}, {}},
        {"SOAP defaults", [](TCacheClass &c) { c.SoapBodyUse = S("literal"); c.SoapBindingStyle = S(""); },
         {"<SoapBindingStyle/>"}, {"SoapBodyUse"}},
        {"expression code is joined",
         [](TCacheClass &c) {
             TCacheMethod *m = c.AddMethod(S("E"));
             m->CodeMode = S("expression");
             m->Implementation << S(" a ") << S("+b ");
         },
         {"<CodeMode>expression</CodeMode>", "<Implementation><![CDATA[a +b]]></Implementation>"}, {}},
        {"SQL storage without maps is a default storage",
         [](TCacheClass &c) {
             TStorageDefinition *s = c.AddStorage(S("S"));
             s->Type = S("%Library.CacheSQLStorage");
             s->GetSQLDefinition();
         },
         {"<Storage name=\"S\">"}, {"SQLMap"}},
        {"serial state storage", [](TCacheClass &c) { c.AddStorage(S("S"))->Type = S("%CacheSerialState"); },
         {"<Type>%CacheSerialState</Type>"}, {}},
        {"custom storage", [](TCacheClass &c) { c.AddStorage(S("S"))->Type = S("User.Store"); }, {}, {"Storage"}},
        // A member with nothing to say is an empty element: layout text would read back as content.
        {"property collection none", [](TCacheClass &c) { c.AddProperty(S("P")); }, {"<Property name=\"P\"/>"},
         {"Collection"}},
    };
    for (const Case &k : cases) {
        TCacheClass c;
        c.SetClassName(S("User.Rules"));
        k.build(c);
        const std::string doc = exportDocument(c).toStdString();
        for (const char *f : k.present)
            EXPECT_NE(doc.find(f), std::string::npos) << k.what << ": " << f << "\n" << doc;
        for (const char *f : k.absent)
            EXPECT_EQ(doc.find(f), std::string::npos) << k.what << ": " << f << "\n" << doc;
    }
}

TEST(XmlClass, ImportRulesAndReports)
{
    const QByteArray doc =
        "<Export><Class name=\"User.Imp\">"
        "<ClassType>weird</ClassType><ClassType>serial</ClassType><ClassType>persistent</ClassType>"
        "<Final>2</Final><Hidden>yes</Hidden><Bogus>1</Bogus>"
        "<Property name=\"P\"><MultiDimansional>1</MultiDimansional><Collection>array</Collection>"
        "<Parameter name=\"A\" value=\"1=2\"/><Odd/></Property>"
        "<Method name=\"M\"><NotInheritable>1</NotInheritable><SQLProc>1</SQLProc></Method>"
        "<Trigger name=\"T\"><Event>INSERT</Event><Time>BEFORE</Time></Trigger>"
        "<UDLText name=\"U\"><Type>5</Type><Content>x</Content><Ignored/></UDLText>"
        "<Storage name=\"S\"><Type>%CacheSQLStorage</Type><SQLMap name=\"M\"><Subscript name=\"1\">"
        "<AccessType>Other</AccessType><Invalidcondition name=\"I\"><Expression>e</Expression></Invalidcondition>"
        "</Subscript><RowIdSpec name=\"1\"><MapName>x</MapName><Nope/></RowIdSpec></SQLMap>"
        "<Data name=\"D\"><Value name=\"1\"><Value>v</Value></Value></Data></Storage>"
        "</Class></Export>";
    TCacheClass c;
    QStringList log;
    ASSERT_TRUE(ImportClassXML(ReadExportDocument(doc).documentElement().firstChildElement(S("Class")), c, &log));
    EXPECT_TRUE(c.Persistent);
    EXPECT_FALSE(c.Serial);
    EXPECT_TRUE(c.Final);
    EXPECT_FALSE(c.Hidden);
    EXPECT_TRUE(c.Properties.first()->MultiDimensional);
    EXPECT_EQ(c.Properties.first()->Collection, ckArray);
    EXPECT_EQ(c.Properties.first()->Parameters, QStringList{S("A=1=2")});
    EXPECT_TRUE(c.Methods.first()->NotInheritable);
    EXPECT_TRUE(c.Methods.first()->SQLProc);
    EXPECT_EQ(c.Triggers.first()->Event, S("insert"));
    EXPECT_EQ(c.Triggers.first()->Time, S("before"));
    EXPECT_EQ(c.UDLTexts.first()->TextType, 5);
    const TSQLMapSubscriptDefinition *sub =
        c.Storages.GetItem(0)->SQLMaps.GetItem(0)->Maps.GetItem(0)->Subscripts.GetItem(0);
    EXPECT_EQ(sub->AccessType, S("Other"));
    EXPECT_EQ(sub->InvalidConditions.GetItem(0)->Expression, S("e"));
    EXPECT_EQ(c.Storages.GetItem(0)->DataDefinitions.GetItem(0)->Values.GetItem(0)->Value, S("v"));
    EXPECT_EQ(lines(log), lines(QStringList{S("Unknown tag ClassType of tag Class, skipped."),
                                S("Unknown tag Bogus of tag Class, skipped."),
                                S("Unknown tag Odd of tag Property, skipped."),
                                S("Unknown tag Nope of tag RowIdSpec, skipped.")}));
}

TEST(XmlClass, ImportFailures)
{
    for (const char *doc : {"<Class/>", "<Class name=\"\"><Super>X</Super></Class>"}) {
        TCacheClass c;
        c.SetClassName(S("Untouched"));
        EXPECT_FALSE(ImportClassXML(ReadExportDocument(QByteArray(doc)).documentElement(), c, nullptr)) << doc;
        EXPECT_EQ(c.ClassName(), S("Untouched"));
        EXPECT_TRUE(c.Super.isEmpty());
    }
    // A damaged resource stops the import; what was read so far stays.
    TCacheClass c;
    const QByteArray bad = "<Class name=\"User.R\"><!--Korvel Report Resource Begin: {R1}\\ZZ/--><Super>S</Super></Class>";
    EXPECT_FALSE(ImportClassXML(ReadExportDocument(bad).documentElement(), c, nullptr));
    EXPECT_EQ(c.ClassName(), S("User.R"));
}

TEST(XmlClass, ReportResourcesAndDesignComeFromTheFile)
{
    const QByteArray doc = "<Class name=\"User.Form\"><!--Korvel Report Resource Begin: {Form.Report}\n\\\n"
                           "48454C\n4C4F\n/ end--><Method name=\"DesignDefinition\"><Implementation><![CDATA[#if 0\n"
                           " ;object DesignForm: TDesignForm\n ;  Left = 8\n#endif\n]]></Implementation></Method></Class>";
    TCacheClass c;
    ASSERT_TRUE(ImportClassXML(ReadExportDocument(QByteArray(doc)).documentElement(), c, nullptr));
    EXPECT_TRUE(c.IsForm);
    ASSERT_EQ(c.Resources.size(), 1);
    EXPECT_EQ(c.Resources.first().Name, S("Form.Report"));
    EXPECT_EQ(c.Resources.first().Data, QByteArray("HELLO"));
    EXPECT_EQ(c.DesignBytes(), QByteArray("object DesignForm: TDesignForm\r\n  Left = 8\r\n"));
}

// The server holds a form class of the same name with its design; a class read from a file
// without a design must not take that design over.
TEST(XmlClass, ImportNeverFetchesMethodsFromTheServer)
{
    xmltest::ServerUnderTest server;
    {
        TCacheClass form;
        form.Connection = server.c();
        form.SetClassName(S("User.Twin"));
        form.Loaded = true;
        form.AddMethod(S("DesignDefinition"))->Implementation << S("#if 0") << S(" ;object Old: TOld") << S("#endif");
        ASSERT_TRUE(form.SaveClassToServer());
    }
    TCacheClass c;
    c.Connection = server.c();
    server.clearSent();
    ASSERT_TRUE(ImportClassXML(ReadExportDocument("<Class name=\"User.Twin\"><Super>%Persistent</Super></Class>")
                                   .documentElement(),
                               c, nullptr));
    EXPECT_TRUE(server.sent().empty());
    EXPECT_TRUE(c.DesignBytes().isEmpty());
    EXPECT_FALSE(c.IsForm);
    EXPECT_EQ(c.FindMethod(S("DesignDefinition")), nullptr);
}

// Saved on one server, exported, imported into an empty namespace of a second server, saved
// there: both servers then hold the same definition.
TEST(XmlClass, RoundTripBetweenTwoServers)
{
    xmltest::ServerUnderTest source;
    xmltest::ServerUnderTest target;
    {
        TCacheClass c;
        c.Connection = source.c();
        fillRichClass(c);
        c.Storages.Delete(2); // the custom storage class does not exist on the server
        c.Loaded = true;
        ASSERT_TRUE(c.SaveClassToServer());
    }
    TCacheClass fromSource;
    fromSource.Connection = source.c();
    fromSource.SetClassName(S("User.Rich"));
    fromSource.LoadClassFromServer();

    QDomDocument d = NewExportDocument(ExportDocumentKind::Classes);
    QDomElement e = AppendItemElement(d, S("Class"));
    ASSERT_TRUE(ExportClassXML(e, fromSource, source.c()->ServerVersion()));
    const QByteArray bytes = WriteExportDocument(d);

    TCacheClass imported;
    imported.Connection = target.c();
    ASSERT_TRUE(ImportClassXML(classElement(bytes), imported, nullptr));
    ASSERT_TRUE(imported.SaveClassToServer());

    TCacheClass fromTarget;
    fromTarget.Connection = target.c();
    fromTarget.SetClassName(S("User.Rich"));
    fromTarget.LoadClassFromServer();
    QStringList expected = describe(fromSource);
    for (QString &line : expected)
        formatChanges(line);
    EXPECT_EQ(lines(describe(fromTarget)), lines(expected));
}

} // namespace
