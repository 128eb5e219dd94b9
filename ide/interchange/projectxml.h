#pragma once
// The XML project document: the "Project" element (items, settings, automatically created
// forms, string tables) written from a project, and the listing of a document's items for
// selection; the project's item contents ("Class", "Routine", "CSP", "Global", "Icon", "Image")
// written after it, and the import of a whole document into a namespace.

#include "ide/interchange/project.h"
#include "ide/interchange/projectfile.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <functional>

class TMConnect;
class TCacheClass;

// Progress of a writer: the range once, then one step at a time.
struct TProjectXmlProgress {
    std::function<void(int maximum)> SetRange;
    std::function<void()> Step;
};

// The writers append to root, the Export element of the document (NewExportDocument), each
// element on a line of its own.
//
// Appends "Project" with its children to root; false (the error swallowed) when anything failed.
bool ExportProjectXML(QDomElement &root, TKorvelProject &project, const TProjectXmlProgress *progress = nullptr);

// The items of a project document, by list, as the import wizard shows them.
struct TProjectXmlListing {
    QString ProjectName;
    QString PrePostRoutine;
    QStringList Classes;
    QStringList Pictures;
    QStringList Includes;
    QStringList Routines;
    QStringList Globals;
    QStringList CSPPages;
};

// Lists the items of a parsed document. False with message set ("Invalid project format.\r\n
// Tag ...") when the document is not a project document.
bool ListProjectXml(const QDomDocument &document, TProjectXmlListing &listing, QString &message);

// Appends the content elements for the project's items: "Class" per form (from classes, the
// loaded class objects of the project's forms), "Routine" per include and then per routine,
// "CSP" per page, "Global" per global, "Icon" per icon, "Image" per image. False (the error
// swallowed) when anything failed, e.g. a form class missing from classes.
bool ExportProjectContentsXML(QDomElement &root, TKorvelProject &project, const QList<TCacheClass *> &classes,
                              TMConnect *connection, const TProjectXmlProgress *progress = nullptr);
// Appends only the "Icon" and then the "Image" elements; false (swallowed) when anything failed.
bool ExportProjectPicturesXML(QDomElement &root, TKorvelProject &project, TMConnect *connection,
                              const TProjectXmlProgress *progress = nullptr);

// The items chosen for an import, by list. Classes are compared by name without regard to case;
// the others also without regard to case and with one leading and one trailing "/" removed.
struct TProjectXmlSelection {
    QStringList Classes, Pictures, Includes, Routines, Globals, CSPPages;
};

// Reads an XML project document, lists it and imports the chosen items.
class TProjectXmlReader {
public:
    // Parses the file and lists its items; false with message ("Invalid project format.\r\nTag
    // ... not found." or the parse error naming line and column) when it is not a project
    // document. Keeps the document for the import.
    bool ParseProjectXml(const QString &fileName, QString &message);
    // The same for a document already in memory (the fuzz target's entry).
    bool ParseProjectXmlBytes(const QByteArray &bytes, QString &message);
    const TProjectXmlListing &Listing() const { return FListing; }
    // The document kept for the import (the import wizard finds the pre/post routine in it).
    const QDomDocument &Document() const { return FDocument; }
    void Clear();

    // Imports the selected items from the kept document in two passes (the project's items,
    // settings, forms, string tables and pictures; then classes, routines, CSP pages and
    // globals), then saves the project without Force. Every item of the document enters the
    // project whatever the selection; a deselected picture enters it without bytes. The stored
    // project is replaced only by that final save.
    void ImportProjectXml(TMConnect *connection, bool classMode, const TProjectXmlSelection &selection,
                          const TProjectTransferHooks &hooks = {});

private:
    bool parse(const std::function<QDomDocument()> &read, QString &message);

    QDomDocument FDocument;
    TProjectXmlListing FListing;
};
