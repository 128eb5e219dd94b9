// Real class export files written by the server's users (xmlclasses/, sources in its
// SOURCES.txt): every Class element imports, exports and imports again into the same model, and
// every value the file holds is either in the export or logged by the import as skipped.

#include "core/tests/latin1.h"
#include "ide/interchange/xmlclass.h"
#include "ide/interchange/xmldocument.h"

#include "ide/classmodel/cacheclass.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>

namespace xmlcorpus_test {
namespace {

QString corpusDir() { return QStringLiteral(KORVEL_XMLCLASS_CORPUS); }

QStringList corpusFiles()
{
    return QDir(corpusDir()).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
}

// ---- The whole model as lines, so that two models compare field by field -----------------------

QString b(bool v) { return v ? S("1") : S("0"); }

void describeStorage(QStringList &out, const TStorageDefinition &s)
{
    out << QStringList{S("storage"), s.Name, s.Type, s.ClassName, b(s.Final), QString::number(s.SequenceNumber),
                       s.IdExpression, s.IndexLocation, s.IdLocation, s.StreamLocation, s.DefaultData,
                       s.Description, s.SqlRowIdProperty, s.SqlRowIdName, s.SqlIdExpression, s.DataLocation, s.State,
                       s.SqlTableNumber, s.SqlChildSub}
               .join(S("|"));
    for (const TStorageDataDefinition &d : s.DataDefinitions) {
        out << QStringList{S(" data"), d.Name, d.Attribute, d.Subscript, d.Value, d.Structure, d.Type, d.Location}
                   .join(S("|"));
        for (const TStorageDataValueDefinition &v : d.Values)
            out << S("  value|") + v.Name + S("|") + v.Value;
    }
    for (const TStorageIndexDefinition &x : s.IndexDefinitions)
        out << S(" index|") + x.Name + S("|") + x.Location;
    for (const TSQLDefinition &sql : s.SQLMaps) {
        out << QStringList{S(" sql"), sql.Global, sql.IdExpression, sql.NodeStructure, sql.RowIdName, sql.TableNumber}
                   .join(S("|"));
        for (const TSQLMapDefinition &m : sql.Maps) {
            out << QStringList{S("  map"), m.Name, m.Global, m.Condition, m.ConditionFields, m.PopulationPct,
                               m.PopulationType, m.RowReference, m.Structure, m.Type, b(m.ConditionalWithHostVars)}
                       .join(S("|"));
            for (const TSQLMapDataDefinition &d : m.Data)
                out << QStringList{S("   data"), d.Name, d.Delimiter, d.Node, d.Piece, d.RetrievalCode}.join(S("|"));
            for (const TSQLMapRowIdSpecDefinition &r : m.RowIdSpecs)
                out << QStringList{S("   rowid"), r.Name, r.Expression, r.Field}.join(S("|"));
            for (const TSQLMapSubscriptDefinition &x : m.Subscripts) {
                out << QStringList{S("   sub"), x.Name, x.AccessType, x.Delimiter, x.Expression, x.NextCode,
                                   x.StartValue, x.StopExpression, x.StopValue, x.DataAccess, x.LoopInitValue,
                                   x.NullMarker}
                           .join(S("|"));
                for (const TSQLMapInvalidCondition &c : x.InvalidConditions)
                    out << S("    invalid|") + c.Name + S("|") + c.Expression;
                for (const TSQLMapSubAccessvar &a : x.AccessVars)
                    out << S("    access|") + a.Name + S("|") + a.Code + S("|") + a.Variable;
            }
        }
    }
}

// Members compare as whole records; a difference names the member.
template <typename T>
void compareMembers(const char *kind, const TMemberList<T> &a, const TMemberList<T> &b)
{
    ASSERT_EQ(a.Count(), b.Count()) << kind;
    for (int i = 0; i < a.Count(); ++i)
        EXPECT_TRUE(*a[i] == *b[i]) << kind << " " << a[i]->Name.toStdString();
}

void expectSameModel(TCacheClass &a, TCacheClass &b)
{
    const TClassKeywords &ka = a, &kb = b;
    EXPECT_TRUE(ka == kb) << "class keywords";
    EXPECT_EQ(a.ClassName(), b.ClassName());
    compareMembers("property", a.Properties, b.Properties);
    compareMembers("method", a.Methods, b.Methods);
    compareMembers("query", a.Queries, b.Queries);
    compareMembers("parameter", a.Parameters, b.Parameters);
    compareMembers("index", a.Indices, b.Indices);
    compareMembers("foreign key", a.ForeignKeys, b.ForeignKeys);
    compareMembers("trigger", a.Triggers, b.Triggers);
    compareMembers("projection", a.Projections, b.Projections);
    compareMembers("UDL text", a.UDLTexts, b.UDLTexts);
    QStringList sa, sb;
    for (const TStorageDefinition &s : a.Storages)
        describeStorage(sa, s);
    for (const TStorageDefinition &s : b.Storages)
        describeStorage(sb, s);
    EXPECT_EQ(sa.join(QLatin1Char('\n')).toStdString(), sb.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(a.IsForm, b.IsForm);
    EXPECT_TRUE(a.Resources == b.Resources);
}

// ---- Every value of an element, by where it stands ----------------------------------------------

// The place of an element below the Class element: each step is its tag and, where it has one,
// its name ("Method[Run]/FormalSpec").
QString placeOf(const QDomElement &e, const QDomElement &cls)
{
    QStringList steps;
    for (QDomElement at = e; !at.isNull() && at != cls; at = at.parentNode().toElement()) {
        const QString name = at.attribute(QStringLiteral("name"));
        steps.prepend(name.isEmpty() ? at.tagName() : at.tagName() + QLatin1Char('[') + name + QLatin1Char(']'));
    }
    return steps.join(QLatin1Char('/'));
}

// The text a value stands for: line ends as any reader gives them, letter case where the format
// changes it, and the blanks the export trims around the keywords it trims.
QString normalised(const QString &place, const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('\r'));
    static const QStringList caseless = {S("/Event"), S("/Time"), S("/SqlListType")};
    for (const QString &tail : caseless) {
        if (place.endsWith(tail) && place.startsWith(S("Trigger")) == (tail != S("/SqlListType")))
            t = t.toUpper();
    }
    static const QStringList trimmed = {S("ViewQuery"), S("Import"), S("SqlTableName"), S("StorageStrategy"),
                                        S("TimeChanged"), S("TimeCreated")};
    if (trimmed.contains(place))
        t = t.trimmed();
    // Code is a list of lines: the last one ends with a line break or not, as the file has it.
    while (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t;
}

bool hasChildElements(const QDomElement &e) { return !e.firstChildElement().isNull(); }

// Each leaf value (an element's text, an attribute other than the name) with its place.
void collectValues(const QDomElement &e, const QDomElement &cls, std::multimap<QString, QString> &out)
{
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        const QString place = placeOf(c, cls);
        const QDomNamedNodeMap attributes = c.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr a = attributes.item(i).toAttr();
            if (a.name() != QLatin1String("name") && !a.value().isEmpty())
                out.emplace(place + QLatin1Char('@') + a.name(), a.value());
        }
        if (hasChildElements(c)) {
            collectValues(c, cls, out);
            continue;
        }
        const QString value = normalised(place, ElementText(c));
        if (!value.isEmpty())
            out.emplace(place, value);
    }
}

// True when the import logged the element, or one it stands in, as skipped.
bool loggedAsSkipped(QDomElement e, const QDomElement &cls, const QStringList &log)
{
    for (; !e.isNull() && e != cls; e = e.parentNode().toElement()) {
        const QString line = S("Unknown tag %1 of tag %2, skipped.").arg(e.tagName(), e.parentNode().nodeName());
        if (log.contains(line))
            return true;
    }
    return false;
}

// The element a place of a value names (the first one there), to look up its skip report.
QDomElement elementAt(const QDomElement &cls, const QString &place)
{
    QDomElement at = cls;
    const QString path = place.section(QLatin1Char('@'), 0, 0);
    for (const QString &step : path.split(QLatin1Char('/'))) {
        const qsizetype open = step.indexOf(QLatin1Char('['));
        const QString tag = open < 0 ? step : step.left(open);
        const QString name = open < 0 ? QString() : step.mid(open + 1, step.size() - open - 2);
        QDomElement next;
        for (QDomElement c = at.firstChildElement(tag); !c.isNull(); c = c.nextSiblingElement(tag)) {
            if (c.attribute(QStringLiteral("name")) == name) {
                next = c;
                break;
            }
        }
        if (next.isNull())
            return {};
        at = next;
    }
    return at;
}

struct ClassOutcome {
    int values = 0;
    int skipped = 0;
};

ClassOutcome checkClass(const QString &file, const QDomElement &original)
{
    ClassOutcome outcome;
    const QString className = original.attribute(QStringLiteral("name"));
    SCOPED_TRACE((file + S(" ") + className).toStdString());

    TCacheClass first;
    QStringList log;
    EXPECT_TRUE(ImportClassXML(original, first, &log));

    QDomDocument exported = NewExportDocument(ExportDocumentKind::Classes);
    QDomElement written = AppendItemElement(exported, S("Class"));
    EXPECT_TRUE(ExportClassXML(written, first));
    // Through the bytes, as a file would take it.
    const QDomDocument reread = ReadExportDocument(WriteExportDocument(exported));
    const QDomElement again = reread.documentElement().firstChildElement(S("Class"));

    TCacheClass second;
    QStringList secondLog;
    EXPECT_TRUE(ImportClassXML(again, second, &secondLog));
    EXPECT_TRUE(secondLog.isEmpty()) << secondLog.join(QLatin1Char('\n')).toStdString();
    expectSameModel(first, second);

    std::multimap<QString, QString> inFile, inExport;
    collectValues(original, original, inFile);
    collectValues(again, again, inExport);
    for (const auto &[place, value] : inFile) {
        ++outcome.values;
        bool found = false;
        for (auto [it, end] = inExport.equal_range(place); it != end; ++it) {
            if (it->second == value) {
                inExport.erase(it);
                found = true;
                break;
            }
        }
        if (found)
            continue;
        const bool skipped = loggedAsSkipped(elementAt(original, place), original, log);
        outcome.skipped += skipped ? 1 : 0;
        EXPECT_TRUE(skipped) << "lost without a report: " << place.toStdString() << " = "
                             << value.left(200).toStdString();
    }
    return outcome;
}

TEST(XmlClassCorpus, EveryClassOfEveryFileSurvivesARoundTrip)
{
    const QStringList files = corpusFiles();
    ASSERT_EQ(files.size(), 67) << corpusDir().toStdString();
    int classes = 0, values = 0, skipped = 0;
    for (const QString &file : files) {
        QFile f(corpusDir() + QLatin1Char('/') + file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        QDomDocument document;
        try {
            document = ReadExportDocument(f.readAll(), true);
        } catch (const std::exception &e) {
            ADD_FAILURE() << file.toStdString() << ": " << e.what();
            continue;
        }
        const QDomElement root = document.documentElement();
        EXPECT_EQ(root.tagName(), S("Export")) << file.toStdString();
        for (QDomElement cls = root.firstChildElement(S("Class")); !cls.isNull();
             cls = cls.nextSiblingElement(S("Class"))) {
            const ClassOutcome outcome = checkClass(file, cls);
            ++classes;
            values += outcome.values;
            skipped += outcome.skipped;
        }
    }
    // The files hold 187 classes; most of what they say is kept.
    EXPECT_EQ(classes, 187);
    EXPECT_LT(skipped * 20, values) << skipped << " of " << values << " values were skipped";
}

// The two things real files hold that the model used to lose.
TEST(XmlClassCorpus, ExplicitProcedureBlockZeroAndTheDefaultStorageSurvive)
{
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Export generator=\"Cache\" version=\"25\">\n"
                            "<Class name=\"Demo.Kept\">\n<ProcedureBlock>0</ProcedureBlock>\n"
                            "<Method name=\"Off\"><ProcedureBlock>0</ProcedureBlock><Implementation><![CDATA[ q\n]]>"
                            "</Implementation></Method>\n"
                            "<Method name=\"Inherit\"><Implementation><![CDATA[ q\n]]></Implementation></Method>\n"
                            "<Storage name=\"Default\"><DataLocation>^Demo.KeptD</DataLocation></Storage>\n"
                            "</Class>\n</Export>\n";
    const QDomDocument document = ReadExportDocument(text);
    TCacheClass c;
    ASSERT_TRUE(ImportClassXML(document.documentElement().firstChildElement(S("Class")), c));
    EXPECT_EQ(c.ProcedureBlock, TOptionalFlag::Off);
    EXPECT_EQ(c.Methods[0]->ProcedureBlock, TOptionalFlag::Off);
    EXPECT_EQ(c.Methods[1]->ProcedureBlock, TOptionalFlag::Unset);

    QDomDocument out = NewExportDocument(ExportDocumentKind::Classes);
    QDomElement e = AppendItemElement(out, S("Class"));
    ExportClassXML(e, c);
    const QString written = QString::fromUtf8(WriteExportDocument(out));
    EXPECT_EQ(written.count(S("<ProcedureBlock>0</ProcedureBlock>")), 2) << written.toStdString();
    EXPECT_TRUE(written.contains(S("<Storage name=\"Default\">"))) << written.toStdString();
    EXPECT_TRUE(written.contains(S("<DataLocation>^Demo.KeptD</DataLocation>")));
    EXPECT_FALSE(written.contains(S("<Type>"))) << "the default storage names no type";
}

} // namespace
} // namespace xmlcorpus_test
