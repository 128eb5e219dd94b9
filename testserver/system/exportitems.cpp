#include "testserver/system/exportitems.h"

#include "testserver/script/objects.h"
#include "testserver/system/fileclass.h"
#include "testserver/system/systemcontext.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace ts {

namespace exportitems_p {
namespace {

QByteArray attribute(const QXmlStreamReader &xml, const char *name)
{
    return xml.attributes().value(QLatin1String(name)).toLatin1();
}

// The text of a leaf element; false (with *error) when it holds elements.
bool leafText(QXmlStreamReader &xml, const QByteArray &where, QByteArray *text, QByteArray *error)
{
    const QString read = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (xml.error() == QXmlStreamReader::UnexpectedElementError) {
        *error = where + " holds elements where text belongs";
        return false;
    }
    *text = read.toLatin1();
    return !xml.hasError();
}

// "page.csp", "js/app.js": a path that stays inside its folder and that a URL can name.
bool safePageName(const QByteArray &name)
{
    if (name.isEmpty() || name.startsWith('/'))
        return false;
    for (char c : name) {
        if (c == '\0' || c == '\\' || c == ':' || c == '?' || c == '#' || quint8(c) < 32)
            return false;
    }
    for (const QByteArray &part : name.split('/')) {
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    }
    return true;
}

bool readItems(QXmlStreamReader &xml, ProjectData *p, QList<QByteArray> *notes, QByteArray *error)
{
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("ProjectItem")) {
            xml.skipCurrentElement();
            continue;
        }
        const QByteArray name = attribute(xml, "name");
        const QByteArray type = attribute(xml, "type");
        const QByteArray folder = attribute(xml, "folder");
        xml.skipCurrentElement();
        if (name.isEmpty() || type.isEmpty()) {
            *error = "a ProjectItem of project " + p->name + " has no " + (name.isEmpty() ? "name" : "type");
            return false;
        }
        const qsizetype dot = name.lastIndexOf('.');
        const QByteArray extension = dot < 0 ? QByteArray() : name.mid(dot);
        if (type == "CLS") {
            p->classes.append({name, folder});
        } else if (type == "MAC" || type == "PREPOST" || type == "HOOK") {
            if (extension == ".INC")
                p->includes.append(name);
            else if (extension == ".MAC" || extension == ".INT" || extension == ".BAS")
                p->routines.append(name);
            else {
                notes->append("Project " + p->name + ": item " + name + " is no routine this server keeps in a project");
                continue;
            }
            if (type == "PREPOST")
                p->prePostRoutine = name;
            else if (type == "HOOK")
                p->hookRoutine = name;
        } else if (type == "GLB") {
            p->globals.append(name);
        } else if (type == "CSP") {
            p->cspPages.append({name, QByteArray()});
        } else if (type == "ICO") {
            p->icons[name] = std::nullopt;
        } else if (type == "IMG") {
            p->images[name] = std::nullopt;
        } else {
            notes->append("Project " + p->name + ": item " + name + " of type " + type
                          + " has no place in this server's projects");
        }
    }
    return !xml.hasError();
}

bool readSettings(QXmlStreamReader &xml, ProjectData *p, QByteArray *error)
{
    while (xml.readNextStartElement()) {
        const QByteArray tag = xml.name().toLatin1();
        QByteArray text;
        if (!leafText(xml, "ApplicationSetting " + tag, &text, error))
            return false;
        if (tag == "AppTitle")
            p->title = text;
        else if (tag == "HelpFile")
            p->helpFile = text;
        else if (tag == "LogoImage")
            p->logoImage = text;
        else if (tag == "LogoTime") {
            bool ok = false;
            const int n = text.trimmed().toInt(&ok);
            p->logoTime = ok ? n : 0;
        } else if (tag == "AppIcon")
            p->icon = text;
        else if (tag == "DefaultLocale")
            p->locale = text;
        else if (tag == "SingleInstance")
            p->singleInstance = text == "1";
    }
    return !xml.hasError();
}

bool readForms(QXmlStreamReader &xml, ProjectData *p, QByteArray *error)
{
    p->mainForm = attribute(xml, "MainForm");
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("AUTO")) {
            const QByteArray cls = attribute(xml, "classname");
            if (cls.isEmpty()) {
                *error = "an AUTO form of project " + p->name + " has no classname";
                return false;
            }
            p->autoForms.append({cls, attribute(xml, "oref")});
        }
        xml.skipCurrentElement();
    }
    return !xml.hasError();
}

bool readStringTable(QXmlStreamReader &xml, ProjectData *p, QByteArray *error)
{
    const QByteArray locale = attribute(xml, "Locale");
    if (locale.isEmpty()) {
        *error = "a StringTable of project " + p->name + " has no Locale";
        return false;
    }
    ProjectData::Pairs &strings = p->stringTables[locale];
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("ITEM")) {
            const QByteArray id = attribute(xml, "id");
            if (id.isEmpty()) {
                *error = "a string of table " + locale + " of project " + p->name + " has no id";
                return false;
            }
            strings.append({id, attribute(xml, "string")});
        }
        xml.skipCurrentElement();
    }
    return !xml.hasError();
}

} // namespace
} // namespace exportitems_p

QByteArray LoadedCspPage::url() const
{
    return (application.endsWith('/') ? application : application + '/') + name;
}

QString exportText(const QString &elementText)
{
    if (elementText.startsWith(QLatin1String("\r\n")))
        return elementText.mid(2);
    if (elementText.startsWith(QLatin1Char('\n')) || elementText.startsWith(QLatin1Char('\r')))
        return elementText.mid(1);
    return elementText;
}

bool readCspPageElement(QXmlStreamReader &xml, LoadedCspPage *page, QByteArray *error)
{
    using namespace exportitems_p;
    page->name = attribute(xml, "name");
    page->application = attribute(xml, "application");
    const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (xml.error() == QXmlStreamReader::UnexpectedElementError) {
        *error = "CSP page " + page->name.left(300) + " holds elements where its text belongs";
        return false;
    }
    page->text = exportText(text).toLatin1();
    if (xml.hasError())
        return false; // the caller reports where the XML breaks
    if (page->application.isEmpty()) {
        *error = "CSP page " + page->name.left(300) + " names no application";
        return false;
    }
    return true;
}

bool readProjectElement(QXmlStreamReader &xml, ProjectData *project, QList<QByteArray> *notes, QByteArray *error)
{
    using namespace exportitems_p;
    project->name = attribute(xml, "name");
    if (project->name.isEmpty() || project->name.contains('\0')) {
        *error = "a Project without a name";
        return false;
    }
    while (xml.readNextStartElement()) {
        const QByteArray tag = xml.name().toLatin1();
        bool ok = true;
        if (tag == "Items") {
            ok = readItems(xml, project, notes, error);
        } else if (tag == "ApplicationSetting") {
            ok = readSettings(xml, project, error);
        } else if (tag == "ApplicationForms") {
            ok = readForms(xml, project, error);
        } else if (tag == "StringTable") {
            ok = readStringTable(xml, project, error);
        } else {
            notes->append("Project " + project->name + ": " + tag + " has no place in this server's projects");
            xml.skipCurrentElement();
        }
        if (!ok)
            return false;
    }
    return !xml.hasError();
}

std::optional<QString> cspPageHostFile(const SystemContext &system, const LoadedCspPage &page, QByteArray *error)
{
    using namespace exportitems_p;
    const QByteArray url = page.url();
    if (!safePageName(page.name)) {
        *error = "CSP page name outside its application: " + page.name.left(300);
        return std::nullopt;
    }
    QByteArray applicationFolder;
    QByteArray file;
    try {
        applicationFolder = cspFileNameByUrl(page.application);
        file = cspFileNameByUrl(url);
    } catch (const MError &) {
        *error = "CSP page outside its application: " + url.left(300);
        return std::nullopt;
    }
    const FileSandbox sandbox(system.sandboxFolder());
    const std::optional<QString> folder = applicationFolder.isEmpty() ? std::nullopt : sandbox.hostPath(applicationFolder);
    if (!folder || !QFileInfo(*folder).isDir()) {
        *error = "no CSP application " + page.application.left(300) + " on this server";
        return std::nullopt;
    }
    // The URL must name the file the name says: no escape sequence may turn into another path.
    if (file != applicationFolder + '/' + page.name) {
        *error = "CSP page name that its URL does not name as it is: " + page.name.left(300);
        return std::nullopt;
    }
    // Inside the application's own folder: a link there may not lead elsewhere, not even to
    // another application.
    const std::optional<QString> host = FileSandbox(*folder).hostPath(file.mid(applicationFolder.size()));
    if (!host || QFileInfo(*host).isDir()) {
        *error = "CSP page " + url.left(300) + " cannot be stored in its application's folder";
        return std::nullopt;
    }
    return host;
}

bool writeCspPage(const QString &hostFile, const QByteArray &text, QByteArray *error)
{
    if (!QDir().mkpath(QFileInfo(hostFile).path())) {
        *error = "cannot make the folder of " + QFileInfo(hostFile).fileName().toLatin1();
        return false;
    }
    QSaveFile file(hostFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        *error = "cannot write " + QFileInfo(hostFile).fileName().toLatin1() + ": " + file.errorString().toLatin1();
        return false;
    }
    return true;
}

} // namespace ts
