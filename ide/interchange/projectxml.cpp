// The XML project document: the "Project" element, the project's item contents after it, the
// listing of a document's items and the import of a document into a namespace.

#include "ide/interchange/projectxml.h"
#include "core/servertext.h"

#include "core/errors.h"
#include "core/mconnect.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/cachecsp.h"
#include "ide/interchange/xmlclass.h"
#include "ide/interchange/xmldocument.h"
#include "ide/interchange/xmlitems.h"

#include <QBuffer>
#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QString dottedExtensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

bool isRoutineExtension(const QString &ext)
{
    return ext == QLatin1String(".INT") || ext == QLatin1String(".MAC") || ext == QLatin1String(".BAS");
}

// "left=right" split at the first "="; right is "" when there is none.
std::pair<QString, QString> splitLine(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return {eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1)};
}

// A child of the document's root (the Export element), on a line of its own.
QDomElement appendItem(QDomElement &root, const QString &name)
{
    QDomDocument doc = root.ownerDocument();
    return AppendItemElement(doc, name);
}

// The end tag of an element with child elements goes on a line of its own.
void closeParentElement(QDomElement &element)
{
    if (!element.firstChildElement().isNull())
        AddClosingText(element, L("\n"));
}

void projectItem(QDomElement &items, const QString &name, const QString &type, const QString *folder = nullptr)
{
    QDomElement e = AddChildElement(items, L("ProjectItem"));
    e.setAttribute(L("name"), name);
    if (folder)
        e.setAttribute(L("folder"), *folder);
    e.setAttribute(L("type"), type);
}

class Progress {
public:
    explicit Progress(const TProjectXmlProgress *progress) : FProgress(progress) {}
    void setRange(int maximum) const
    {
        if (FProgress && FProgress->SetRange)
            FProgress->SetRange(maximum);
    }
    void step() const
    {
        if (FProgress && FProgress->Step)
            FProgress->Step();
    }

private:
    const TProjectXmlProgress *FProgress;
};

void appendPictures(QDomElement &root, TProjectCollection<TImageItem> &pictures, const QString &tag,
                    const Progress &progress)
{
    for (int i = 0; i < pictures.Count(); ++i) {
        QDomElement e = appendItem(root, tag);
        TImageItem &picture = pictures[i];
        if (!ExportPictureXML(e, picture.Name, &picture.Stream))
            throw EDravexUserError(QStringLiteral("Can't export the picture '%1'").arg(picture.Name));
        progress.step();
    }
}

// The names the root holds content for: Class, CSP, Global, Icon and Image by their name
// attribute, Routine by name "." type.
QSet<QString> contentNames(const QDomElement &root)
{
    QSet<QString> names;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("Routine"))
            names.insert(e.attribute(L("name")) + QLatin1Char('.') + e.attribute(L("type")));
        else if (tag == QLatin1String("Class") || tag == QLatin1String("CSP") || tag == QLatin1String("Global")
                 || tag == QLatin1String("Icon") || tag == QLatin1String("Image"))
            names.insert(e.attribute(L("name")));
    }
    return names;
}

// One leading and one trailing "/" removed (CSP URLs are chosen with or without them).
QString withoutOuterSlashes(const QString &name)
{
    QString s = name;
    if (s.startsWith(QLatin1Char('/')))
        s.remove(0, 1);
    if (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

bool isSelected(const QStringList &selection, const QString &name)
{
    const QString key = withoutOuterSlashes(name);
    for (const QString &s : selection) {
        if (withoutOuterSlashes(s).compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

int countChildElements(const QDomElement &parent)
{
    int n = 0;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() != QLatin1String("Checksum"))
            ++n;
    }
    return n;
}

// Adds a ProjectItem to the project whatever the selection.
void addProjectItem(TKorvelProject &project, const QDomElement &item)
{
    const QString name = item.attribute(L("name"));
    const QString type = item.attribute(L("type"));
    if (name.isEmpty())
        return;
    if (type == QLatin1String("CLS")) {
        project.AddForm(name).Folder = item.attribute(L("folder"));
    } else if (type == QLatin1String("CSP")) {
        project.AddCSP(name);
    } else if (type == QLatin1String("GLB")) {
        project.AddGlobal(name);
    } else if (type == QLatin1String("ICO")) {
        project.AddIcon(name);
    } else if (type == QLatin1String("IMG")) {
        project.AddImage(name);
    } else if (type == QLatin1String("MAC") || type == QLatin1String("PREPOST") || type == QLatin1String("HOOK")) {
        const QString ext = dottedExtensionOf(name);
        if (isRoutineExtension(ext))
            project.AddRoutine(name);
        else if (ext == QLatin1String(".INC"))
            project.AddInclude(name);
        if (type == QLatin1String("PREPOST"))
            project.PrePostRoutine = name;
        else if (type == QLatin1String("HOOK"))
            project.HookRoutine = name;
    }
}

void readSettings(TKorvelProject &project, const QDomElement &settings)
{
    for (QDomElement e = settings.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        const QString text = ElementText(e);
        if (tag == QLatin1String("AppTitle")) {
            project.Title = text;
        } else if (tag == QLatin1String("HelpFile")) {
            project.HelpFile = text;
        } else if (tag == QLatin1String("LogoImage")) {
            project.LogoImage = text;
        } else if (tag == QLatin1String("LogoTime")) {
            bool ok = false;
            const int value = text.toInt(&ok);
            project.LogoTime = ok ? value : 0;
        } else if (tag == QLatin1String("AppIcon")) {
            project.Icon = text;
        } else if (tag == QLatin1String("DefaultLocale")) {
            project.Locale = text;
        } else if (tag == QLatin1String("SingleInstance")) {
            project.SingleInstance = text == QLatin1String("1");
        }
    }
}

// The bytes the target namespace already stores for the pictures of that name, so that a
// picture left out of the import keeps them instead of being saved empty.
void keepStoredPictures(TKorvelProject &project, const QSet<QString> &importedPictures)
{
    if (!TKorvelProject::ProjectExists(project.Connection(), project.Name, project.ClassMode()))
        return;
    TKorvelProject stored(project.Name, project.ClassMode(), project.Connection());
    try {
        stored.LoadProject();
    } catch (const EMConnectError &) {
        throw;
    } catch (const KorvelError &) {
        return; // a stored project that does not load has nothing to keep
    }
    for (auto [target, source] : {std::pair{&project.Images, &stored.Images}, std::pair{&project.Icons, &stored.Icons}}) {
        for (int i = 0; i < target->Count(); ++i) {
            TImageItem &picture = (*target)[i];
            if (importedPictures.contains(picture.Name))
                continue;
            if (const TImageItem *old = source->Find(picture.Name))
                picture.setBytes(old->bytes());
        }
    }
}

} // namespace

bool ExportProjectXML(QDomElement &root, TKorvelProject &project, const TProjectXmlProgress *progressBar)
{
    try {
        const Progress progress(progressBar);
        progress.setRange(project.Forms.Count() + project.Includes.Count() + project.Routines.Count()
                          + project.Globals.Count() + project.CSPPages.Count() + project.Icons.Count()
                          + project.Images.Count() + int(project.AutoList.size()) + project.StringTables.Count() + 2);
        QDomElement p = appendItem(root, L("Project"));
        p.setAttribute(L("name"), project.Name);
        p.setAttribute(L("LastModified"), QDateTime::currentDateTime().toString(Qt::TextDate));

        QDomElement items = AddChildElement(p, L("Items"));
        for (int i = 0; i < project.Forms.Count(); ++i) {
            projectItem(items, project.Forms[i].Name, L("CLS"), &project.Forms[i].Folder);
            progress.step();
        }
        // A routine that is the pre/post or hook routine is written only as that item.
        auto special = [&](const QString &name) { return name == project.PrePostRoutine || name == project.HookRoutine; };
        for (const auto *group : {&project.Includes, &project.Routines}) {
            for (int i = 0; i < group->Count(); ++i) {
                if (!special((*group)[i].Name))
                    projectItem(items, (*group)[i].Name, L("MAC"));
                progress.step();
            }
        }
        if (!project.PrePostRoutine.isEmpty())
            projectItem(items, project.PrePostRoutine, L("PREPOST"));
        if (!project.HookRoutine.isEmpty())
            projectItem(items, project.HookRoutine, L("HOOK"));
        for (int i = 0; i < project.Globals.Count(); ++i) {
            projectItem(items, project.Globals[i].Name, L("GLB"));
            progress.step();
        }
        for (int i = 0; i < project.CSPPages.Count(); ++i) {
            projectItem(items, project.CSPPages[i].Name, L("CSP"));
            progress.step();
        }
        for (int i = 0; i < project.Icons.Count(); ++i) {
            projectItem(items, project.Icons[i].Name, L("ICO"));
            progress.step();
        }
        for (int i = 0; i < project.Images.Count(); ++i) {
            projectItem(items, project.Images[i].Name, L("IMG"));
            progress.step();
        }
        closeParentElement(items);
        progress.step();

        QDomElement settings = AddChildElement(p, L("ApplicationSetting"));
        AddTextElement(settings, L("AppTitle"), project.Title);
        AddTextElement(settings, L("HelpFile"), project.HelpFile);
        AddTextElement(settings, L("LogoImage"), project.LogoImage);
        AddTextElement(settings, L("LogoTime"), QString::number(project.LogoTime));
        AddTextElement(settings, L("AppIcon"), project.Icon);
        AddTextElement(settings, L("DefaultLocale"), project.Locale);
        AddTextElement(settings, L("SingleInstance"), project.SingleInstance ? L("1") : L("0"));
        closeParentElement(settings);
        progress.step();

        QDomElement forms = AddChildElement(p, L("ApplicationForms"));
        forms.setAttribute(L("MainForm"), project.MainForm);
        for (const QString &line : std::as_const(project.AutoList)) {
            const auto [cls, oref] = splitLine(line);
            QDomElement a = AddChildElement(forms, L("AUTO"));
            a.setAttribute(L("classname"), cls);
            a.setAttribute(L("oref"), oref);
            progress.step();
        }
        closeParentElement(forms);
        for (int i = 0; i < project.StringTables.Count(); ++i) {
            QDomElement t = AddChildElement(p, L("StringTable"));
            t.setAttribute(L("Locale"), project.StringTables[i].Locale);
            for (const QString &line : project.StringTables[i].Strings) {
                const auto [id, text] = splitLine(line);
                QDomElement s = AddChildElement(t, L("ITEM"));
                s.setAttribute(L("id"), id);
                s.setAttribute(L("string"), text);
            }
            closeParentElement(t);
            progress.step();
        }
        closeParentElement(p);
        return true;
    } catch (...) {
        return false;
    }
}

bool ExportProjectContentsXML(QDomElement &root, TKorvelProject &project, const QList<TCacheClass *> &classes,
                              TMConnect *connection, const TProjectXmlProgress *progressBar)
{
    try {
        const Progress progress(progressBar);
        progress.setRange(project.Forms.Count() + project.Includes.Count() + project.Routines.Count()
                          + project.CSPPages.Count() + project.Globals.Count() + project.Icons.Count()
                          + project.Images.Count());
        const int version = connection->ServerVersion();
        for (int i = 0; i < project.Forms.Count(); ++i) {
            const QString &name = project.Forms[i].Name;
            const TCacheClass *cls = nullptr;
            for (const TCacheClass *candidate : classes) {
                if (candidate && candidate->ClassName() == name) {
                    cls = candidate;
                    break;
                }
            }
            if (!cls)
                throw EDravexUserError(QStringLiteral("Class '%1' not found!").arg(name));
            QDomElement e = appendItem(root, L("Class"));
            ExportClassXML(e, *cls, version);
            progress.step();
        }
        for (const auto *group : {&project.Includes, &project.Routines}) {
            for (int i = 0; i < group->Count(); ++i) {
                QDomElement e = appendItem(root, L("Routine"));
                if (!ExportRoutineXML(connection, e, (*group)[i].Name))
                    throw EDravexUserError(QStringLiteral("Can't export the routine '%1'").arg((*group)[i].Name));
                progress.step();
            }
        }
        for (int i = 0; i < project.CSPPages.Count(); ++i) {
            const TCSPItem &page = project.CSPPages[i];
            const QString file = page.Folder.isEmpty() ? TCacheCSP::GetFileNameByUrl(connection, page.Name) : page.Folder;
            QDomElement e = appendItem(root, L("CSP"));
            if (!ExportCSPXML(connection, e, page.Name, file))
                throw EDravexUserError(QStringLiteral("Can't export the CSP page '%1'").arg(page.Name));
            progress.step();
        }
        for (int i = 0; i < project.Globals.Count(); ++i) {
            QDomElement e = appendItem(root, L("Global"));
            if (!ExportGlobalXML(connection, e, project.Globals[i].Name))
                throw EDravexUserError(QStringLiteral("Can't export the global '%1'").arg(project.Globals[i].Name));
            progress.step();
        }
        appendPictures(root, project.Icons, L("Icon"), progress);
        appendPictures(root, project.Images, L("Image"), progress);
        return true;
    } catch (...) {
        return false;
    }
}

bool ExportProjectPicturesXML(QDomElement &root, TKorvelProject &project, TMConnect *connection,
                              const TProjectXmlProgress *progressBar)
{
    // The pictures' bytes travel with the project's items, loaded with the project.
    Q_UNUSED(connection);
    try {
        const Progress progress(progressBar);
        progress.setRange(project.Icons.Count() + project.Images.Count());
        appendPictures(root, project.Icons, L("Icon"), progress);
        appendPictures(root, project.Images, L("Image"), progress);
        return true;
    } catch (...) {
        return false;
    }
}

bool ListProjectXml(const QDomDocument &document, TProjectXmlListing &listing, QString &message)
{
    listing = TProjectXmlListing();
    const QDomElement root = document.documentElement();
    if (root.isNull() || root.tagName() != QLatin1String("Export")) {
        message = QStringLiteral("Invalid project format.\r\nTag \"Export\" not found.");
        return false;
    }
    const QDomElement project = root.firstChildElement(L("Project"));
    if (project.isNull()) {
        message = QStringLiteral("Invalid project format.\r\nTag \"Project\" not found.");
        return false;
    }
    listing.ProjectName = project.attribute(L("name"));
    const QSet<QString> content = contentNames(root);
    const QDomElement items = project.firstChildElement(L("Items"));
    for (QDomElement e = items.firstChildElement(L("ProjectItem")); !e.isNull();
         e = e.nextSiblingElement(L("ProjectItem"))) {
        const QString name = e.attribute(L("name"));
        const QString type = e.attribute(L("type"));
        if (type == QLatin1String("GLB")) {
            listing.Globals << name;
            continue;
        }
        if (!content.contains(name))
            continue;
        if (type == QLatin1String("CLS")) {
            listing.Classes << name;
        } else if (type == QLatin1String("CSP")) {
            listing.CSPPages << name;
        } else if (type == QLatin1String("ICO") || type == QLatin1String("IMG")) {
            listing.Pictures << name;
        } else if (type == QLatin1String("MAC") || type == QLatin1String("PREPOST") || type == QLatin1String("HOOK")) {
            const QString ext = dottedExtensionOf(name);
            if (isRoutineExtension(ext))
                listing.Routines << name;
            else if (ext == QLatin1String(".INC"))
                listing.Includes << name;
            if (type == QLatin1String("PREPOST"))
                listing.PrePostRoutine = name;
        }
    }
    return true;
}

bool TProjectXmlReader::ParseProjectXml(const QString &fileName, QString &message)
{
    return parse([&] { return LoadExportDocument(fileName); }, message);
}

bool TProjectXmlReader::ParseProjectXmlBytes(const QByteArray &bytes, QString &message)
{
    return parse([&] { return ReadExportDocument(bytes); }, message);
}

bool TProjectXmlReader::parse(const std::function<QDomDocument()> &read, QString &message)
{
    Clear();
    try {
        FDocument = read();
    } catch (const KorvelError &error) {
        message = error.message();
        return false;
    }
    if (!ListProjectXml(FDocument, FListing, message)) {
        Clear();
        return false;
    }
    return true;
}

void TProjectXmlReader::Clear()
{
    FDocument = QDomDocument();
    FListing = TProjectXmlListing();
}

void TProjectXmlReader::ImportProjectXml(TMConnect *connection, bool classMode, const TProjectXmlSelection &selection,
                                         const TProjectTransferHooks &hooks)
{
    {
        TProjectXmlListing check;
        QString message;
        if (!ListProjectXml(FDocument, check, message))
            throw EDravexUserError(message);
        if (check.ProjectName.isEmpty())
            throw EDravexUserError(QStringLiteral("Invalid project format.\r\nThe project has no name."));
    }
    const QDomElement root = FDocument.documentElement();
    auto log = [&](const QString &line) {
        if (hooks.Log)
            hooks.Log(line);
    };
    auto logLines = [&](const QStringList &lines) {
        for (const QString &line : lines)
            log(line);
    };
    auto reportError = [&](const QString &text) {
        if (hooks.ReportError)
            hooks.ReportError(text);
    };

    int total = countChildElements(root);
    for (QDomElement e = root.firstChildElement(L("Project")); !e.isNull(); e = e.nextSiblingElement(L("Project")))
        total += countChildElements(e);
    int done = 0;
    auto step = [&] {
        ++done;
        if (hooks.Progress && total > 0)
            hooks.Progress(std::min(100, int(std::lround(double(done) / double(total) * 100.0))));
    };

    // A routine, CSP page or global through its importer: the log, the importer's lines, then
    // the wizard's handler or the error.
    using Importer = bool (*)(TMConnect *, const QDomElement &, QStringList *);
    auto importItem = [&](const QDomElement &e, const QString &kind, const QString &itemName, Importer importer,
                          const std::function<void(const QString &)> &handler) {
        log(QStringLiteral("Importing %1 '%2'...").arg(kind, itemName));
        QStringList lines;
        const bool imported = importer(connection, e, &lines);
        logLines(lines);
        if (!imported)
            reportError(QStringLiteral("Error while importing %1 '%2'!").arg(kind, itemName));
        else if (handler)
            handler(itemName);
    };

    TKorvelProject project(QString(), classMode, connection);
    QSet<QString> importedPictures;

    // First pass: the project's items, settings, forms and string tables, then the pictures.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("Project")) {
            const QString name = e.attribute(L("name"));
            if (!name.isEmpty()) {
                project.Name = name;
                project.SavedName = name;
            }
            for (QDomElement child = e.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
                const QString childTag = child.tagName();
                if (childTag == QLatin1String("Items")) {
                    for (QDomElement item = child.firstChildElement(L("ProjectItem")); !item.isNull();
                         item = item.nextSiblingElement(L("ProjectItem")))
                        addProjectItem(project, item);
                } else if (childTag == QLatin1String("ApplicationSetting")) {
                    readSettings(project, child);
                } else if (childTag == QLatin1String("ApplicationForms")) {
                    project.MainForm = child.attribute(L("MainForm"));
                    for (QDomElement a = child.firstChildElement(L("AUTO")); !a.isNull();
                         a = a.nextSiblingElement(L("AUTO")))
                        project.AutoList << a.attribute(L("classname")) + QLatin1Char('=') + a.attribute(L("oref"));
                } else if (childTag == QLatin1String("StringTable")) {
                    TStringTableItem &table = project.StringTables.Add();
                    table.Locale = child.attribute(L("Locale"));
                    for (QDomElement s = child.firstChildElement(L("ITEM")); !s.isNull();
                         s = s.nextSiblingElement(L("ITEM")))
                        table.Strings << s.attribute(L("id")) + QLatin1Char('=') + s.attribute(L("string"));
                } else {
                    continue;
                }
                step();
            }
            step();
        } else if (tag == QLatin1String("Icon") || tag == QLatin1String("Image")) {
            const QString name = e.attribute(L("name"));
            TImageItem *picture = tag == QLatin1String("Icon") ? project.FindIcon(name) : project.FindImage(name);
            if (picture && isSelected(selection.Pictures, name)) {
                QBuffer bytes;
                bytes.open(QIODevice::ReadWrite);
                QString ignored;
                if (ImportPictureXML(e, ignored, &bytes)) {
                    picture->setBytes(bytes.data());
                    importedPictures.insert(name);
                } else {
                    reportError(QStringLiteral("The picture '%1' holds text that is not hexadecimal; it was not "
                                               "imported.")
                                    .arg(name));
                }
            }
            step();
        }
    }

    // Second pass: classes, routines, CSP pages and globals.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        const QString name = e.attribute(L("name"));
        QStringList lines;
        if (tag == QLatin1String("Class")) {
            if (!selection.Classes.contains(name, Qt::CaseInsensitive))
                continue;
            log(QStringLiteral("Importing class '%1'...").arg(name));
            auto cls = std::make_unique<TCacheClass>();
            cls->Connection = connection;
            cls->Loaded = false;
            const bool read = ImportClassXML(e, *cls, &lines);
            logLines(lines);
            if (!read) {
                reportError(QStringLiteral("Error while reading class '%1'!").arg(name));
            } else if (hooks.ClassHandler) {
                hooks.ClassHandler(std::move(cls), project, 5);
            } else {
                cls->Loaded = true;
                cls->Modified = true;
                try {
                    if (!cls->SaveClassToServer())
                        reportError(QStringLiteral("Error while saving class!"));
                } catch (const EMConnectError &) {
                    throw;
                } catch (const KorvelError &error) {
                    log(error.message());
                    reportError(QStringLiteral("Error while saving class!"));
                }
            }
        } else if (tag == QLatin1String("Routine")) {
            const QString fullName = name + QLatin1Char('.') + e.attribute(L("type"));
            const QStringList &chosen =
                dottedExtensionOf(fullName) == QLatin1String(".INC") ? selection.Includes : selection.Routines;
            if (!isSelected(chosen, fullName))
                continue;
            importItem(e, L("routine"), fullName, ImportRoutineXML, hooks.RoutineHandler);
        } else if (tag == QLatin1String("CSP")) {
            if (!isSelected(selection.CSPPages, name))
                continue;
            importItem(e, L("CSP file"), name, ImportCSPXML, hooks.CSPHandler);
        } else if (tag == QLatin1String("Global")) {
            const QString global = GlobalNameFromXML(e);
            if (global.isEmpty() || !isSelected(selection.Globals, global))
                continue;
            importItem(e, L("global"), global, ImportGlobalXML, hooks.GlobalHandler);
        } else {
            continue;
        }
        step();
    }

    keepStoredPictures(project, importedPictures);
    project.Modified = true;
    project.SaveProject(false);
}
