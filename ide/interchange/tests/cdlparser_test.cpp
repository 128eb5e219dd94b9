// The CDL parser: the token walk, sections and attributes, value readers, resource blocks,
// warnings and errors, and round trips through the class writer.

#include "ide/interchange/cdlparser.h"

#include "core/errors.h"
#include "core/prompts.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/cdlformresource.h"
#include "ide/classmodel/cdlwriter.h"
#include "ide/classmodel/tests/cdlsamples.h"

#include <gtest/gtest.h>

using namespace cdlsamples;

namespace {

// Parses the text and hands over the classes; warnings go to the list, prompts to a recorder.
struct Parsed {
    std::vector<std::unique_ptr<TCacheClass>> classes;
    QStringList warnings;
    QList<PromptRecord> prompts;
    QList<int> progress;

    TCacheClass *operator->() const { return classes.front().get(); }
    TCacheClass &cls(int i = 0) const { return *classes.at(size_t(i)); }
};

Parsed parse(const QString &text, int version = 5)
{
    auto recorder = std::make_unique<ScriptedUserPrompts>();
    ScriptedUserPrompts *prompts = recorder.get();
    ScopedUserPrompts scope(std::move(recorder));
    Parsed result;
    TCDLParser parser(text.toLatin1(), version);
    parser.FileName = L("test.cdl");
    parser.Warnings = &result.warnings;
    parser.OnProgress = [&](void *, const QString &message, int percent, const QString &) {
        EXPECT_EQ(message, L("Importing CDL definition for '%s' class..."));
        result.progress.append(percent);
    };
    parser.ParseCDL();
    result.classes = parser.TakeClasses();
    result.prompts = prompts->records();
    return result;
}

QString errorOf(const QString &text)
{
    try {
        parse(text);
    } catch (const EDravexUserError &e) {
        return e.message();
    }
    return QString();
}

QString written(TCacheClass &c)
{
    // Parsed classes have no connection; they are written for a version 5 server.
    if (c.MajorVersionCache < 0) {
        c.MajorVersionCache = 5;
        c.VersionNumberCache = 50;
    }
    QStringList lines;
    WriteCDL(c, lines);
    return CDLText(lines);
}

} // namespace

TEST(CDLParser, ClassesAndProgress)
{
    const Parsed p = parse(L("// header\r\nclass A { super = %Persistent; }\r\nclass B { }"));
    ASSERT_EQ(p.classes.size(), 2u);
    EXPECT_EQ(p.cls(0).ClassName(), L("A"));
    EXPECT_EQ(p.cls(0).Super, L("%Persistent"));
    EXPECT_TRUE(p.cls(0).Loaded);
    EXPECT_EQ(p.cls(1).ClassName(), L("B"));
    EXPECT_TRUE(p.cls(1).Super.isEmpty());
    // Progress starts once "class A" made a class current and ends at 100.
    ASSERT_FALSE(p.progress.isEmpty());
    EXPECT_GT(p.progress.first(), 0);
    EXPECT_EQ(p.progress.last(), 100);
    EXPECT_TRUE(std::is_sorted(p.progress.begin(), p.progress.end()));
}

TEST(CDLParser, StatementForms)
{
    const Parsed p = parse(L("class X {\n"
                             "  not final; abstract; system = 0;\n"
                             "  attribute P { type = %String; type = ; public; }\n"
                             "  attribute Q { not public; }\n"
                             "  list attribute Items { type = %String; }\n"
                             "  relationship Owner { cardinality = one; inverse = Items; }\n"
                             "  attribute type { }\n"
                             "  foreign key FK1 { key = Sample.Person[IdKey]; attributes = A,B; }\n"
                             "  foreign key FK2 { key = Sample.Person; }\n"
                             "  attribute E { initialexpression = $h; sqllistdelimiter = #; }\n"
                             "  attribute S { description = \"a\"\"b\"; }\n"
                             "}\n"));
    const TCacheClass &c = p.cls();
    EXPECT_FALSE(c.Final);
    EXPECT_TRUE(c.Abstract);
    EXPECT_FALSE(c.System);
    ASSERT_EQ(c.Properties.Count(), 7);
    EXPECT_TRUE(c.Properties[0]->Type.isEmpty()); // "type = ;" empties what the statement before set
    EXPECT_FALSE(c.Properties[0]->Private);
    EXPECT_TRUE(c.Properties[1]->Private);
    EXPECT_EQ(c.Properties[2]->Collection, ckList);
    EXPECT_EQ(c.Properties[2]->Type, L("%Library.String")); // class-name form of version 5
    EXPECT_TRUE(c.Properties[3]->Relationship);
    EXPECT_EQ(c.Properties[3]->Collection, ckNone);
    EXPECT_EQ(c.Properties[3]->Cardinality, L("one"));
    EXPECT_EQ(c.Properties[4]->Name, L("type"));
    EXPECT_EQ(c.Properties[5]->InitialExpression, L("$h"));
    EXPECT_EQ(c.Properties[5]->SqlListDelimiter, L("#"));
    EXPECT_EQ(c.Properties[6]->Description, L("a\"b"));
    ASSERT_EQ(c.ForeignKeys.Count(), 2);
    EXPECT_EQ(c.ForeignKeys[0]->ReferencedClass, L("Sample.Person"));
    EXPECT_EQ(c.ForeignKeys[0]->ReferencedKey, L("IdKey"));
    EXPECT_EQ(c.ForeignKeys[0]->Properties, L("A,B"));
    EXPECT_EQ(c.ForeignKeys[1]->ReferencedClass, L("Sample.Person"));
    EXPECT_TRUE(c.ForeignKeys[1]->ReferencedKey.isEmpty());
    EXPECT_TRUE(p.warnings.isEmpty()) << p.warnings.join(L("|")).toStdString();
}

TEST(CDLParser, BlocksAndCode)
{
    const Parsed p = parse(L("class X\n{\n"
                             "\tdescription = \n\t{\n\t\tFirst line\n\t\tSecond {line}\n\t}\n\n"
                             "\tmethod M(a,b=\"(\")\n\t{\n\t\tcode = \n\t\t{\n\t\t\t:Set x=1\n\t\t\t:  Quit x\n\t\t\tno colon\n"
                             "\t\t\t:\n\t\t}\n\n\t}\n}\n"));
    const TCacheClass &c = p.cls();
    EXPECT_EQ(c.Description, L("First line\r\nSecond {line}"));
    ASSERT_EQ(c.Methods.Count(), 1);
    EXPECT_EQ(c.Methods[0]->FormalSpec, L("a,b=\"(\""));
    EXPECT_EQ(c.Methods[0]->CodeMode, L("code"));
    EXPECT_EQ(c.Methods[0]->Implementation, (QStringList{L("Set x=1"), L("  Quit x"), L(" no colon"), QString()}));
}

TEST(CDLParser, StorageValuesAreTakenAsWritten)
{
    const Parsed p = parse(L("class X {\n storage Default {\n  type = %CacheStorage;\n  datalocation = ^X.D;\n"
                             "  description = \"One; \"\"two\"\"\";\n"
                             "  data D {\n   subscript = 1;\n   location = ^X.S;\n   value (1) = Name;\n  }\n"
                             "  index I { location = ^X.I; }\n }\n}\n"));
    const TStorageDefinition *s = p->Storages.GetItem(0);
    EXPECT_EQ(s->Type, L("%Library.CacheStorage"));
    EXPECT_EQ(s->DataLocation, L("^X.D"));
    EXPECT_EQ(s->Description, L("One; \"two\""));
    const TStorageDataDefinition *d = s->DataDefinitions.GetItem(0);
    EXPECT_EQ(d->Structure, L("listnode"));
    EXPECT_EQ(d->Subscript, L("1"));
    EXPECT_EQ(d->Location, L("^X.S"));
    ASSERT_EQ(d->Values.Count(), 1);
    EXPECT_EQ(d->Values.GetItem(0)->Name, L("1"));
    EXPECT_EQ(d->Values.GetItem(0)->Value, L("Name"));
    EXPECT_EQ(s->IndexDefinitions.GetItem(0)->Location, L("^X.I"));
    // No SQL part was written, so none is made.
    EXPECT_TRUE(s->SQLMaps.isEmpty());
}

TEST(CDLParser, LineEndsDoNotMatter)
{
    // The same text with CR LF, LF and CR line ends gives the same classes.
    const QString crlf = fixtureText(L("everymember.cdl"));
    ASSERT_FALSE(crlf.isEmpty());
    const QString lf = QString(crlf).replace(L("\r\n"), L("\n"));
    const QString cr = QString(crlf).replace(L("\r\n"), L("\r"));
    const Parsed a = parse(crlf);
    for (const QString &text : {lf, cr}) {
        const Parsed b = parse(text);
        EXPECT_EQ(written(b.cls()), written(a.cls()));
        EXPECT_EQ(b->Methods[0]->Implementation, a->Methods[0]->Implementation);
        EXPECT_EQ(b->Triggers[0]->Code, a->Triggers[0]->Code);
    }
}

TEST(CDLParser, UnknownAttributesWarnAndTheParseGoesOn)
{
    const Parsed p = parse(L("class X {\n colour = red;\n super = A;\n attribute P { shade; type = %String; }\n"
                             " foreign key K { weight = 1; }\n classtype = stream2;\n}\n"));
    const QStringList expected = {L("Unknown class attribute colour, skipped"),
                                  L("Unknown property attribute shade, skipped"),
                                  L("Unknown foreign key attribute weight, skipped."),
                                  L("Unknown class attribute classtype = stream2, skipped")};
    EXPECT_EQ(p.warnings, expected);
    ASSERT_EQ(p.prompts.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(p.prompts[i].text, expected[i]);
        EXPECT_EQ(p.prompts[i].type, mtInformation);
    }
    EXPECT_EQ(p->Super, L("A"));
    EXPECT_EQ(p->Properties[0]->Type, L("%Library.String"));
}

TEST(CDLParser, Errors)
{
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"}", "Error while parsing \"test.cdl\" file!\r\nToken: '}' Row 1 Column 1"},
        {"class X {\n abstract = yes;\n}", "Error while parsing \"test.cdl\" file!\r\n'yes' is not a valid integer value for \"abstract\" Row 2 Column 13"},
        {"class X {\n attribute P { final = 2.5; } }", "'2.5' is not a valid integer value for \"final\" Row 2 Column 24"},
        {"class X {\n super = A:B;\n}", "Token: ':' Row 2 Column 11"},
        {"class X { attribute P { initialexpression = 1 } }", "Error while parsing \"test.cdl\" file!"},
        {"class X { method M(a { } }", "Error while parsing \"test.cdl\" file!"},
        {"class X { description = { never closed }", "Error while parsing \"test.cdl\" file!"},
        {"class X { abstract;", "Unexpected end of file inside \"class\"."},
        {"attribute P { }", "Token: 'P' Row 1 Column 11"},
        {"; class X { }", "Token: ';' Row 1 Column 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString message = errorOf(L(c.text));
        EXPECT_TRUE(message.contains(L(c.expected))) << message.toStdString();
    }
}

TEST(CDLParser, ResourceBlocksInComments)
{
    const QString text = L("class User.F { super = %TMForm; }\r\n"
                           "/******** Korvel Form Resource Begin: {User.F} **********\\\r\n"
                           "object F: TF\r\n  Left = 1\r\nend\r\n"
                           "/******** Korvel Form Resource End: {User.F} **********/\r\n"
                           "/******** Korvel Form Resource Begin: {Nobody} **********\\\r\nobject Q\r\n"
                           "/******** Korvel Form Resource End: {Nobody} **********/\r\n"
                           "/* Korvel Report Resource Begin: {Sales}\r\n414243\r\n0A\r\nKorvel Report Resource End */\r\n");
    const Parsed p = parse(text);
    ASSERT_EQ(p.classes.size(), 1u);
    EXPECT_TRUE(p->IsForm);
    EXPECT_EQ(p->DesignBytes(), QByteArray("object F: TF\r\nLeft = 1\r\nend\r\n"));
    ASSERT_EQ(p->Resources.size(), 1);
    EXPECT_EQ(p->Resources[0].Name, L("KRVReport.Sales"));
    EXPECT_EQ(p->Resources[0].Data, QByteArray("ABC\n"));
    // A report line that is not hexadecimal is an error of the file, not a silently short report.
    EXPECT_TRUE(errorOf(L("class A { }\r\n/* Korvel Report Resource Begin: {R}\r\n4G\r\nKorvel Report Resource End */"))
                    .startsWith(L("Error while parsing")));
}

TEST(CDLParser, ParseIntoAddsMembersToAGivenClass)
{
    TCacheClass target;
    target.SetClassName(L("User.Target"));
    target.AddProperty(L("Old"));
    QStringList warnings;
    TCDLParser parser(QByteArray("attribute New { type = %Integer; }\nmethod M() { code = \n{\n:Quit 1\n}\n}\n"), 5);
    parser.Warnings = &warnings;
    parser.ParseInto(&target);
    EXPECT_TRUE(parser.Classes().isEmpty());
    ASSERT_EQ(target.Properties.Count(), 2);
    EXPECT_EQ(target.Properties[1]->Type, L("%Library.Integer"));
    ASSERT_EQ(target.Methods.Count(), 1);
    EXPECT_EQ(target.Methods[0]->Implementation, QStringList{L("Quit 1")});
}

TEST(CDLParser, MembersDoNotLeakIntoTheNextClass)
{
    // B declares no property; its property statement must not land in A's.
    const Parsed p = parse(L("class A { attribute P { type = %String; } }\nclass B { }"));
    EXPECT_EQ(p.cls(0).Properties[0]->Type, L("%Library.String"));
    EXPECT_EQ(p.cls(1).Properties.Count(), 0);
}

TEST(CDLParser, SplitParameterList)
{
    struct Case {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"MAXLEN=50,TRUNCATE=1", {L("MAXLEN=50"), L("TRUNCATE=1")}},
        {"MAXLEN=\"50\"", {L("MAXLEN=50")}},
        {"A=\"x\"\"y\"", {L("A=x\"y")}},
        {"A=\"a,b\",B=%Library.String", {L("A=a,b"), L("B=%Library.String")}},
        {"A=1,B", {L("A=1"), L("B=")}},
        {"MIN=-5,SCALE=1.5", {L("MIN=-5"), L("SCALE=1.5")}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TCDLParser::SplitParameterLines(L(c.text)), c.expected);
    }
    EXPECT_EQ(TCDLParser::SplitParameterList(L("A=1,B=2")), L("A=1\r\nB=2\r\n"));
}

TEST(CDLParser, TrimLines)
{
    EXPECT_EQ(TCDLParser::TrimLines(L("\t\t:  Set x=1  \r\n\t\tQuit\r\n\r\n\t:"), L(" "), true), L("  Set x=1\r\n Quit\r\n\r\n"));
    EXPECT_EQ(TCDLParser::TrimLines(L("  a \n\tb\t"), QString(), false), L("a\r\nb"));
    EXPECT_EQ(TCDLParser::TrimLines(L("a\nb"), L("> "), false), L("> a\r\n> b"));
}

TEST(CDLParser, KeywordTable)
{
    const QStringList &words = TCDLParser::CDLKeywords();
    EXPECT_EQ(words.size(), 118);
    EXPECT_EQ(QSet<QString>(words.begin(), words.end()).size(), 118);
    for (const QString &w : words)
        EXPECT_EQ(w, w.toLower());
}

// ---- Round trips: what the writer writes, the parser reads back into the same fields ----

namespace {

void expectSameStorages(const TCacheClass &a, const TCacheClass &b)
{
    ASSERT_EQ(a.Storages.Count(), b.Storages.Count());
    for (int i = 0; i < a.Storages.Count(); ++i) {
        const TStorageDefinition &x = *a.Storages.GetItem(i);
        const TStorageDefinition &y = *b.Storages.GetItem(i);
        SCOPED_TRACE(x.Name.toStdString());
        EXPECT_EQ(std::tie(x.Name, x.Type, x.DataLocation, x.IndexLocation, x.IdLocation, x.DefaultData, x.Description,
                           x.State, x.StreamLocation),
                  std::tie(y.Name, y.Type, y.DataLocation, y.IndexLocation, y.IdLocation, y.DefaultData, y.Description,
                           y.State, y.StreamLocation));
        ASSERT_EQ(x.DataDefinitions.Count(), y.DataDefinitions.Count());
        for (int d = 0; d < x.DataDefinitions.Count(); ++d) {
            const auto &p = *x.DataDefinitions.GetItem(d);
            const auto &q = *y.DataDefinitions.GetItem(d);
            EXPECT_EQ(std::tie(p.Name, p.Structure, p.Value, p.Subscript, p.Location),
                      std::tie(q.Name, q.Structure, q.Value, q.Subscript, q.Location));
            ASSERT_EQ(p.Values.Count(), q.Values.Count());
            for (int v = 0; v < p.Values.Count(); ++v)
                EXPECT_EQ(std::tie(p.Values.GetItem(v)->Name, p.Values.GetItem(v)->Value),
                          std::tie(q.Values.GetItem(v)->Name, q.Values.GetItem(v)->Value));
        }
        ASSERT_EQ(x.IndexDefinitions.Count(), y.IndexDefinitions.Count());
        for (int d = 0; d < x.IndexDefinitions.Count(); ++d)
            EXPECT_EQ(std::tie(x.IndexDefinitions.GetItem(d)->Name, x.IndexDefinitions.GetItem(d)->Location),
                      std::tie(y.IndexDefinitions.GetItem(d)->Name, y.IndexDefinitions.GetItem(d)->Location));
        ASSERT_EQ(x.SQLMaps.Count(), y.SQLMaps.Count());
        if (x.SQLMaps.isEmpty())
            continue;
        const TSQLDefinition &s = *x.SQLMaps.GetItem(0);
        const TSQLDefinition &t = *y.SQLMaps.GetItem(0);
        EXPECT_EQ(std::tie(s.IdExpression, s.RowIdName, s.TableNumber, s.Global),
                  std::tie(t.IdExpression, t.RowIdName, t.TableNumber, t.Global));
        ASSERT_EQ(s.Maps.Count(), t.Maps.Count());
        for (int m = 0; m < s.Maps.Count(); ++m) {
            const TSQLMapDefinition &u = *s.Maps.GetItem(m);
            const TSQLMapDefinition &w = *t.Maps.GetItem(m);
            EXPECT_EQ(std::tie(u.Name, u.Type, u.Global, u.Structure, u.PopulationPct, u.PopulationType),
                      std::tie(w.Name, w.Type, w.Global, w.Structure, w.PopulationPct, w.PopulationType));
            ASSERT_EQ(u.Data.Count(), w.Data.Count());
            for (int k = 0; k < u.Data.Count(); ++k) {
                const auto &e = *u.Data.GetItem(k);
                const auto &f = *w.Data.GetItem(k);
                EXPECT_EQ(std::tie(e.Name, e.Delimiter, e.Node, e.Piece, e.RetrievalCode),
                          std::tie(f.Name, f.Delimiter, f.Node, f.Piece, f.RetrievalCode));
            }
            ASSERT_EQ(u.RowIdSpecs.Count(), w.RowIdSpecs.Count());
            for (int k = 0; k < u.RowIdSpecs.Count(); ++k) {
                const auto &e = *u.RowIdSpecs.GetItem(k);
                const auto &f = *w.RowIdSpecs.GetItem(k);
                EXPECT_EQ(std::tie(e.Name, e.Expression, e.Field), std::tie(f.Name, f.Expression, f.Field));
            }
            ASSERT_EQ(u.Subscripts.Count(), w.Subscripts.Count());
            for (int k = 0; k < u.Subscripts.Count(); ++k) {
                const auto &e = *u.Subscripts.GetItem(k);
                const auto &f = *w.Subscripts.GetItem(k);
                EXPECT_EQ(std::tie(e.Name, e.AccessType, e.Expression, e.Delimiter, e.StartValue, e.StopExpression,
                                   e.StopValue, e.NextCode),
                          std::tie(f.Name, f.AccessType, f.Expression, f.Delimiter, f.StartValue, f.StopExpression,
                                   f.StopValue, f.NextCode));
                ASSERT_EQ(e.InvalidConditions.Count(), f.InvalidConditions.Count());
                for (int n = 0; n < e.InvalidConditions.Count(); ++n)
                    EXPECT_EQ(std::tie(e.InvalidConditions.GetItem(n)->Name, e.InvalidConditions.GetItem(n)->Expression),
                              std::tie(f.InvalidConditions.GetItem(n)->Name, f.InvalidConditions.GetItem(n)->Expression));
            }
        }
    }
}

template <typename T>
void expectSameMembers(const TMemberList<T> &a, const TMemberList<T> &b, const char *kind)
{
    SCOPED_TRACE(kind);
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i)
        EXPECT_TRUE(*a[i] == *b[i]) << kind << " " << a[i]->Name.toStdString();
}

void expectRoundTrip(TCacheClass &original)
{
    const QString text = written(original);
    const Parsed p = parse(text, original.ServerMajorVersion());
    ASSERT_EQ(p.classes.size(), 1u);
    TCacheClass &back = p.cls();
    EXPECT_TRUE(p.warnings.isEmpty()) << p.warnings.join(L("|")).toStdString();
    EXPECT_EQ(back.ClassName(), original.ClassName());
    EXPECT_TRUE(static_cast<const TClassKeywords &>(back) == static_cast<const TClassKeywords &>(original));
    expectSameMembers(original.Properties, back.Properties, "property");
    expectSameMembers(original.Methods, back.Methods, "method");
    expectSameMembers(original.Queries, back.Queries, "query");
    expectSameMembers(original.Parameters, back.Parameters, "parameter");
    expectSameMembers(original.Indices, back.Indices, "index");
    expectSameMembers(original.ForeignKeys, back.ForeignKeys, "foreign key");
    expectSameMembers(original.Triggers, back.Triggers, "trigger");
    expectSameStorages(original, back);
    EXPECT_EQ(back.IsForm, original.IsForm);
    // The text written again from what was read is the same text.
    back.MajorVersionCache = original.MajorVersionCache;
    back.VersionNumberCache = original.VersionNumberCache;
    EXPECT_EQ(written(back), text);
}

} // namespace

TEST(CDLRoundTrip, EveryClassKindComesBackEqual)
{
    struct Case {
        const char *name;
        std::unique_ptr<TCacheClass> cls;
    };
    Case cases[] = {{"persistent", persistentClass()}, {"persistent 4.1", persistentClass(4, 1)},
                    {"serial", serialClass()},         {"every member", everyMemberClass()},
                    {"sql storage", sqlStorageClass()}, {"stream", newClass(L("Sample.Chunks"))}};
    cases[5].cls->Super = L("%Library.Stream");
    cases[5].cls->StreamType = true;
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectRoundTrip(*c.cls);
    }
}

TEST(CDLRoundTrip, ProcedureBlockZeroIsNotLeavingItOut)
{
    auto c = persistentClass();
    c->ProcedureBlock = TOptionalFlag::Off;
    c->AddMethod(L("Off"))->ProcedureBlock = TOptionalFlag::Off;
    c->AddMethod(L("On"))->ProcedureBlock = TOptionalFlag::On;
    c->AddMethod(L("AsTheClass"));
    const QString text = written(*c);
    EXPECT_TRUE(text.contains(L("\tprocedureblock = 0;\r\n"))) << text.toStdString();
    EXPECT_EQ(text.count(L("procedureblock = ")), 3) << text.toStdString();
    expectRoundTrip(*c);
}

TEST(CDLRoundTrip, FormDesignComesBackAsText)
{
    auto form = formClass();
    const QString text = written(*form);
    const Parsed p = parse(text);
    EXPECT_TRUE(p->IsForm);
    QByteArray expected;
    for (const QString &line : FormResourceToText(form->DesignBytes()))
        expected += line.trimmed().toLatin1() + "\r\n";
    EXPECT_EQ(p->DesignBytes(), expected);
    // The design is text now; writing it again gives the same block, less the indentation.
    p->MajorVersionCache = 5;
    p->VersionNumberCache = 50;
    const QString again = written(p.cls());
    EXPECT_TRUE(again.contains(L("\r\nobject Button1: TButton\r\nTop = 16\r\n")));
    EXPECT_EQ(parse(again)->DesignBytes(), expected);
}
