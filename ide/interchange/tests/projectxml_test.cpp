// The "Project" element written from a project and the listing of a project document's items.

#include "ide/interchange/projectxml.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

QString S(const char *text) { return QString::fromLatin1(text); }

QDomDocument parse(const char *xml)
{
    QDomDocument doc;
    EXPECT_TRUE(bool(doc.setContent(QByteArray(xml))));
    return doc;
}

TEST(ProjectXml, ProjectElementThenListingGivesTheItemsWithContent)
{
    TKorvelProject p(S("Demo"), false, nullptr);
    p.AddForm(S("User.Main")).Folder = S("F");
    p.AddRoutine(S("PP.MAC"));
    p.AddRoutine(S("lower.mac"));
    p.AddInclude(S("DEF.INC"));
    p.AddGlobal(S("NoContent"));
    p.AddImage(S("a.png"));
    p.PrePostRoutine = S("PP.MAC");
    p.AutoList << S("User.Main=frm");
    p.StringTables.Add().Locale = S("enus");
    int range = -1, steps = 0;
    TProjectXmlProgress progress{[&](int m) { range = m; }, [&] { ++steps; }};

    QDomDocument doc;
    QDomElement root = doc.createElement(S("Export"));
    doc.appendChild(root);
    ASSERT_TRUE(ExportProjectXML(root, p, &progress));
    EXPECT_EQ(range, 1 + 1 + 2 + 1 + 1 + 1 + 1 + 2);
    EXPECT_EQ(steps, range);
    // The pre/post routine is written once, as its own item.
    QStringList written;
    const QDomElement items = root.firstChildElement(S("Project")).firstChildElement(S("Items"));
    for (QDomElement e = items.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        written << e.attribute(S("type")) + S(":") + e.attribute(S("name"));
    EXPECT_EQ(written, QStringList({S("CLS:User.Main"), S("MAC:DEF.INC"), S("MAC:lower.mac"), S("PREPOST:PP.MAC"),
                                    S("GLB:NoContent"), S("IMG:a.png")}));

    // Content for some items: a routine matches by name "." type exactly.
    for (const auto &[tag, attrs] : {std::pair{"Class", QStringList{S("name"), S("User.Main")}},
                                     std::pair{"Routine", QStringList{S("name"), S("PP"), S("type"), S("MAC")}},
                                     std::pair{"Routine", QStringList{S("name"), S("lower"), S("type"), S("MAC")}},
                                     std::pair{"Image", QStringList{S("name"), S("a.png")}}}) {
        QDomElement e = doc.createElement(S(tag));
        for (int i = 0; i < attrs.size(); i += 2)
            e.setAttribute(attrs[i], attrs[i + 1]);
        root.appendChild(e);
    }
    TProjectXmlListing listing;
    QString message;
    ASSERT_TRUE(ListProjectXml(doc, listing, message));
    EXPECT_EQ(listing.ProjectName, S("Demo"));
    EXPECT_EQ(listing.Classes, QStringList({S("User.Main")}));
    EXPECT_EQ(listing.Routines, QStringList({S("PP.MAC")})); // "lower.mac" has no matching content
    EXPECT_TRUE(listing.Includes.isEmpty());                  // no content for DEF.INC
    EXPECT_EQ(listing.Globals, QStringList({S("NoContent")}));
    EXPECT_EQ(listing.Pictures, QStringList({S("a.png")}));
    EXPECT_EQ(listing.PrePostRoutine, S("PP.MAC"));
}

TEST(ProjectXml, DocumentsThatAreNotProjectsAreRefused)
{
    const struct {
        const char *xml;
        const char *message;
    } cases[] = {
        {"<Other><Project name=\"x\"/></Other>", "Invalid project format.\r\nTag \"Export\" not found."},
        {"<Export><Class name=\"A\"/></Export>", "Invalid project format.\r\nTag \"Project\" not found."},
    };
    for (const auto &c : cases) {
        TProjectXmlListing listing;
        QString message;
        EXPECT_FALSE(ListProjectXml(parse(c.xml), listing, message));
        EXPECT_EQ(message, S(c.message));
    }
}

} // namespace
