#pragma once
// The XML project document: the "Project" element (items, settings, automatically created
// forms, string tables) written from a project, and the listing of a document's items for
// selection. The item contents ("Class", "Routine", "CSP", "Global", "Icon", "Image") are
// written and read by the per-kind XML functions.

#include "ide/interchange/project.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <functional>

// Progress of a writer: the range once, then one step at a time.
struct TProjectXmlProgress {
    std::function<void(int maximum)> SetRange;
    std::function<void()> Step;
};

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
