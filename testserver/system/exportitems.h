#pragma once
// CSP pages and projects in an XML export, as $System.OBJ.Load reads and stores them
// (routineload.h reads the rest of the file).
//
//   <CSP name="page.csp" application="/csp/app/">text</CSP>
//     The page of URL application + name: its text is written to that URL's file in the folder of
//     the CSP application (cspfacilities.cpp). The name is a path inside the application's
//     folder; an empty name, empty parts, "." and "..", a leading "/", backslashes, drive names,
//     "?", "#", control characters and %-escapes that would name another path are refused, and
//     so is an application this server does not have, or a path through a link that leaves the
//     application's folder. A refused page
//     refuses the whole file before anything of it is stored.
//
//   <Project name="P"> with <Items> of <ProjectItem name= type= [folder=]>, and, as the
//     development environment writes its own projects, <ApplicationSetting> (AppTitle, HelpFile,
//     LogoImage, LogoTime, AppIcon, DefaultLocale, SingleInstance), <ApplicationForms
//     MainForm=> with <AUTO classname= oref=> and <StringTable Locale=> with <ITEM id= string=>.
//     Stored as a project of ^KRVProject (projectclass.h), replacing the items of one of that
//     name, so that the development environment lists and opens it. Item types: CLS (a class and
//     its project folder), MAC, PREPOST and HOOK (".INC" an include, ".MAC", ".INT", ".BAS" a
//     routine; PREPOST and HOOK also name the project's pre/post and hook routine), GLB, CSP (the
//     page's URL), ICO and IMG (names; their bytes are not part of such a file and a BLOB the
//     picture already has is kept). Items of other types, and the debugger's children
//     (WatchVariables, BreakPoints, ...), have no place in these projects: they are passed over
//     and the load says so.
//
// Texts: the one line break an export writes after an element's opening tag is not part of a
// page's text (nor of a class member's text stream). Server text is 8-bit: characters beyond
// Latin-1 are stored as "?", and the load reports that it happened.

#include "testserver/system/projectclass.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

class QXmlStreamReader;

namespace ts {

class SystemContext;

struct LoadedCspPage {
    QByteArray application; // "/csp/app/"
    QByteArray name;        // the path inside the application: "page.csp", "js/app.js"
    QByteArray text;
    QByteArray url() const;
};

// The reader stands on a CSP or Project start element; each reads to its end element. False
// with *error set when the element is malformed (nothing else is checked here). *notes gets a
// line per part of a project that is passed over.
bool readCspPageElement(QXmlStreamReader &xml, LoadedCspPage *page, QByteArray *error);
bool readProjectElement(QXmlStreamReader &xml, ProjectData *project, QList<QByteArray> *notes, QByteArray *error);

// An element's text as an export holds it: without the line break that follows the opening tag.
QString exportText(const QString &elementText);

// The host file that the page is stored in, or nothing with *error saying why it may not be.
std::optional<QString> cspPageHostFile(const SystemContext &system, const LoadedCspPage &page, QByteArray *error);
// Writes the page's text to the file (creating its folders); false with *error when that fails.
bool writeCspPage(const QString &hostFile, const QByteArray &text, QByteArray *error);

} // namespace ts
