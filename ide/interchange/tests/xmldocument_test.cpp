// The export document conventions: indentation from text nodes, the writer's fixed attribute
// order and exact text, the reader's whitespace handling, base64 and unknown-tag reports.

#include "core/tests/latin1.h"
#include "ide/interchange/xmldocument.h"

#include "core/errors.h"

#include <QDomCDATASection>

#include <gtest/gtest.h>

namespace {

std::string str(const QByteArray &b) { return b.toStdString(); }

TEST(XmlDocument, IndentationFollowsDepthBelowExport)
{
    QDomDocument d = NewExportDocument(ExportDocumentKind::Items);
    QDomElement item = AppendItemElement(d, S("Item"));
    QDomElement child = AddChildElement(item, S("Child"));
    AddTextElement(child, S("Leaf"), S("x"));
    AddCDataElement(child, S("Code"), S("a<b"));
    AddClosingText(child, S("\n"));
    AddClosingText(item, S("\n"));

    EXPECT_EQ(IndentFor(item, 0), QString());
    EXPECT_EQ(IndentFor(item, 1), S("  "));
    EXPECT_EQ(IndentFor(child, 1), S("    "));
    EXPECT_EQ(str(WriteExportDocument(d)),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Export generator=\"Cache\" version=\"1\" exporter=\"Korvel Studio\">\n"
              "<Item>\n"
              "  <Child>\n"
              "    <Leaf>x</Leaf>\n"
              "    <Code><![CDATA[a<b]]></Code>\n"
              "  </Child>\n"
              "</Item>\n"
              "</Export>\n");

    // An element outside any Export counts its ancestors plus 2.
    QDomDocument loose;
    QDomElement root = loose.createElement(S("Root"));
    loose.appendChild(root);
    EXPECT_EQ(IndentFor(root, 0), QString(2 * 2, QLatin1Char(' ')));
}

TEST(XmlDocument, RootAttributesByDocumentKind)
{
    const struct {
        ExportDocumentKind kind;
        const char *root;
    } cases[] = {
        {ExportDocumentKind::Classes, "<Export generator=\"Cache\" version=\"1\"/>"},
        {ExportDocumentKind::Items, "<Export generator=\"Cache\" version=\"1\" exporter=\"Korvel Studio\"/>"},
        {ExportDocumentKind::Globals, "<Export generator=\"Cache\" version=\"8\" exporter=\"Korvel Studio\"/>"},
        {ExportDocumentKind::Projects, "<Export generator=\"Cache\" version=\"8\" exporter=\"Korvel Studio\"/>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str(WriteExportDocument(NewExportDocument(c.kind))),
                  std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + c.root + "\n");
}

TEST(XmlDocument, AttributesAreWrittenInOneOrderWhateverTheOrderTheyWereSet)
{
    auto build = [](const QStringList &order) {
        QDomDocument d = NewExportDocument(ExportDocumentKind::Items);
        QDomElement e = AppendItemElement(d, S("Routine"));
        for (const QString &name : order)
            e.setAttribute(name, name.toUpper());
        return WriteExportDocument(d);
    };
    const QByteArray a = build({S("zeta"), S("timestamp"), S("name"), S("alpha"), S("type"), S("languagemode")});
    const QByteArray b = build({S("languagemode"), S("alpha"), S("type"), S("name"), S("zeta"), S("timestamp")});
    EXPECT_EQ(str(a), str(b));
    EXPECT_NE(a.indexOf("<Routine name=\"NAME\" type=\"TYPE\" languagemode=\"LANGUAGEMODE\" timestamp=\"TIMESTAMP\" "
                        "alpha=\"ALPHA\" zeta=\"ZETA\"/>"),
              -1)
        << str(a);
}

// Texts a reader must give back exactly as they were put in, through text nodes, CDATA
// sections and attributes.
TEST(XmlDocument, TextsSurviveWriteAndReadExactly)
{
    const QString texts[] = {
        S("plain"),
        S("line1\r\nline2\r\n"),
        S("lone\rcarriage\rreturns"),
        S("\n\nleading and trailing line feeds\n"),
        S("   "),
        S("\t tab and blanks \t"),
        S("markup <a href=\"x\">&amp;</a> ]]> and ]]]]>"),
        QString::fromLatin1("latin-1 \xe9\xff\xa0"),
        S("\r"),
    };
    for (const QString &t : texts) {
        QDomDocument d = NewExportDocument(ExportDocumentKind::Items);
        QDomElement item = AppendItemElement(d, S("Item"));
        AddTextElement(item, S("T"), t);
        AddCDataElement(item, S("C"), t);
        QDomElement a = AddChildElement(item, S("A"));
        a.setAttribute(S("value"), t);
        AddClosingText(item, S("\n"));

        const QDomDocument back = ReadExportDocument(WriteExportDocument(d));
        const QDomElement readItem = back.documentElement().firstChildElement(S("Item"));
        const std::string shown = t.toStdString();
        EXPECT_EQ(ElementText(readItem.firstChildElement(S("T"))), t) << shown;
        EXPECT_EQ(ElementText(readItem.firstChildElement(S("C"))), t) << shown;
        EXPECT_EQ(readItem.firstChildElement(S("A")).attribute(S("value")), t) << shown;
    }
}

TEST(XmlDocument, CharactersXmlCannotCarryAreRefused)
{
    for (const QString &bad : {QString(QChar(1)), S("a") + QChar(0x1f) + S("b"), QString(QChar(0))}) {
        QDomDocument d = NewExportDocument(ExportDocumentKind::Items);
        QDomElement item = AppendItemElement(d, S("Item"));
        AddTextElement(item, S("T"), bad);
        EXPECT_THROW(WriteExportDocument(d), EDravexUserError);
    }
}

TEST(XmlDocument, ReaderDropsLayoutUnlessAskedToKeepIt)
{
    const QByteArray doc = "<?xml version=\"1.0\"?>\n<Export>\n<Class name=\"A\">\n  <Super>B</Super>\n"
                           "  <Blank>  </Blank>\n  <!-- note -->\n</Class>\n</Export>\n";
    const QDomElement plain = ReadExportDocument(doc).documentElement().firstChildElement(S("Class"));
    QStringList names;
    for (QDomNode n = plain.firstChild(); !n.isNull(); n = n.nextSibling())
        names << n.nodeName();
    EXPECT_EQ(names, (QStringList{S("Super"), S("Blank"), S("#comment")}));
    // A value of blanks is content, not layout.
    EXPECT_EQ(ElementText(plain.firstChildElement(S("Blank"))), S("  "));

    const QDomElement kept = ReadExportDocument(doc, true).documentElement().firstChildElement(S("Class"));
    QStringList log;
    for (QDomNode n = kept.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isText())
            ReportUnknownTag(n, &log);
    }
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), S("Unknown tag #text of tag Class, skipped."));
    ReportUnknownTag(kept.firstChildElement(S("Super")), nullptr); // no log: nothing to do
}

TEST(XmlDocument, MalformedDocumentsRaiseWithAPosition)
{
    for (const char *bad : {"", "<Export>", "<Export></Other>", "<a>&undefined;</a>", "not xml"}) {
        try {
            ReadExportDocument(QByteArray(bad));
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const EDravexUserError &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST(XmlDocument, Base64WrapsAt76ColumnsWithCrLf)
{
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes += char(i);
    const QString text = MimeEncode(bytes);
    const QStringList lines = text.split(S("\r\n"));
    ASSERT_EQ(lines.size(), 4); // 268 characters
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[2].size(), 76);
    EXPECT_EQ(lines[3].size(), 268 - 3 * 76);
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(MimeDecode(text), bytes);
    EXPECT_EQ(MimeDecode(S("\n  ") + text + S("\r\n")), bytes);
    EXPECT_EQ(MimeEncode(QByteArray()), QString());
    EXPECT_THROW(MimeDecode(S("QUJD*")), EConvertError);
    EXPECT_THROW(MimeDecode(S("QU=JD")), EConvertError);
}

TEST(XmlDocument, LinesSplitAtEveryKindOfLineEnd)
{
    const struct {
        const char *text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {S("a")}},
        {"a\r\nb\nc\rd", {S("a"), S("b"), S("c"), S("d")}},
        {"a\n", {S("a")}},
        {"a\n\n", {S("a"), S("")}},
        {"\n", {S("")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitTextLines(S(c.text)), c.lines) << c.text;
}

} // namespace
