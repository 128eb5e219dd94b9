// The "Project" element of an XML project document and the listing of a document's items.

#include "ide/interchange/projectxml.h"

#include "core/errors.h"

#include <QDateTime>

namespace {

QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QDomElement item(QDomElement &items, const QString &name, const QString &type)
{
    QDomElement e = items.ownerDocument().createElement(QStringLiteral("ProjectItem"));
    e.setAttribute(QStringLiteral("name"), name);
    if (type == QLatin1String("CLS"))
        e.setAttribute(QStringLiteral("folder"), QString());
    e.setAttribute(QStringLiteral("type"), type);
    items.appendChild(e);
    return e;
}

void textChild(QDomElement &parent, const char *name, const QString &text)
{
    QDomElement e = parent.ownerDocument().createElement(QString::fromLatin1(name));
    e.appendChild(parent.ownerDocument().createTextNode(text));
    parent.appendChild(e);
}

// Whether the root holds content for the item's name: a Class, CSP, Global, Icon or Image of
// that name, or a Routine whose name "." type gives it (exact comparison).
bool hasContent(const QDomElement &root, const QString &name)
{
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("Routine")) {
            if (e.attribute(QStringLiteral("name")) + QLatin1Char('.') + e.attribute(QStringLiteral("type")) == name)
                return true;
        } else if ((tag == QLatin1String("Class") || tag == QLatin1String("CSP") || tag == QLatin1String("Global")
                    || tag == QLatin1String("Icon") || tag == QLatin1String("Image"))
                   && e.attribute(QStringLiteral("name")) == name) {
            return true;
        }
    }
    return false;
}

} // namespace

bool ExportProjectXML(QDomElement &root, TKorvelProject &project, const TProjectXmlProgress *progress)
{
    try {
        QDomDocument doc = root.ownerDocument();
        auto step = [&] {
            if (progress && progress->Step)
                progress->Step();
        };
        if (progress && progress->SetRange)
            progress->SetRange(project.Forms.Count() + project.Includes.Count() + project.Routines.Count()
                               + project.Globals.Count() + project.CSPPages.Count() + project.Icons.Count()
                               + project.Images.Count() + int(project.AutoList.size()) + project.StringTables.Count() + 2);
        QDomElement p = doc.createElement(QStringLiteral("Project"));
        p.setAttribute(QStringLiteral("name"), project.Name);
        p.setAttribute(QStringLiteral("LastModified"), QDateTime::currentDateTime().toString(Qt::TextDate));
        root.appendChild(p);

        QDomElement items = doc.createElement(QStringLiteral("Items"));
        p.appendChild(items);
        for (int i = 0; i < project.Forms.Count(); ++i) {
            item(items, project.Forms[i].Name, QStringLiteral("CLS"))
                .setAttribute(QStringLiteral("folder"), project.Forms[i].Folder);
            step();
        }
        // A routine that is the pre/post or hook routine is written only as that item.
        auto special = [&](const QString &name) { return name == project.PrePostRoutine || name == project.HookRoutine; };
        for (const auto *group : {&project.Includes, &project.Routines}) {
            for (int i = 0; i < group->Count(); ++i) {
                if (!special((*group)[i].Name))
                    item(items, (*group)[i].Name, QStringLiteral("MAC"));
                step();
            }
        }
        if (!project.PrePostRoutine.isEmpty())
            item(items, project.PrePostRoutine, QStringLiteral("PREPOST"));
        if (!project.HookRoutine.isEmpty())
            item(items, project.HookRoutine, QStringLiteral("HOOK"));
        for (int i = 0; i < project.Globals.Count(); ++i) {
            item(items, project.Globals[i].Name, QStringLiteral("GLB"));
            step();
        }
        for (int i = 0; i < project.CSPPages.Count(); ++i) {
            item(items, project.CSPPages[i].Name, QStringLiteral("CSP"));
            step();
        }
        for (int i = 0; i < project.Icons.Count(); ++i) {
            item(items, project.Icons[i].Name, QStringLiteral("ICO"));
            step();
        }
        for (int i = 0; i < project.Images.Count(); ++i) {
            item(items, project.Images[i].Name, QStringLiteral("IMG"));
            step();
        }
        step();

        QDomElement settings = doc.createElement(QStringLiteral("ApplicationSetting"));
        p.appendChild(settings);
        textChild(settings, "AppTitle", project.Title);
        textChild(settings, "HelpFile", project.HelpFile);
        textChild(settings, "LogoImage", project.LogoImage);
        textChild(settings, "LogoTime", QString::number(project.LogoTime));
        textChild(settings, "AppIcon", project.Icon);
        textChild(settings, "DefaultLocale", project.Locale);
        textChild(settings, "SingleInstance", project.SingleInstance ? QStringLiteral("1") : QStringLiteral("0"));
        step();

        QDomElement forms = doc.createElement(QStringLiteral("ApplicationForms"));
        forms.setAttribute(QStringLiteral("MainForm"), project.MainForm);
        p.appendChild(forms);
        for (const QString &line : std::as_const(project.AutoList)) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            QDomElement a = doc.createElement(QStringLiteral("AUTO"));
            a.setAttribute(QStringLiteral("classname"), eq < 0 ? line : line.left(eq));
            a.setAttribute(QStringLiteral("oref"), eq < 0 ? QString() : line.mid(eq + 1));
            forms.appendChild(a);
            step();
        }
        for (int i = 0; i < project.StringTables.Count(); ++i) {
            QDomElement t = doc.createElement(QStringLiteral("StringTable"));
            t.setAttribute(QStringLiteral("Locale"), project.StringTables[i].Locale);
            for (const QString &line : project.StringTables[i].Strings) {
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                QDomElement s = doc.createElement(QStringLiteral("ITEM"));
                s.setAttribute(QStringLiteral("id"), eq < 0 ? line : line.left(eq));
                s.setAttribute(QStringLiteral("string"), eq < 0 ? QString() : line.mid(eq + 1));
                t.appendChild(s);
            }
            p.appendChild(t);
            step();
        }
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
    const QDomElement project = root.firstChildElement(QStringLiteral("Project"));
    if (project.isNull()) {
        message = QStringLiteral("Invalid project format.\r\nTag \"Project\" not found.");
        return false;
    }
    listing.ProjectName = project.attribute(QStringLiteral("name"));
    const QDomElement items = project.firstChildElement(QStringLiteral("Items"));
    for (QDomElement e = items.firstChildElement(QStringLiteral("ProjectItem")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("ProjectItem"))) {
        const QString name = e.attribute(QStringLiteral("name"));
        const QString type = e.attribute(QStringLiteral("type"));
        if (type == QLatin1String("GLB")) {
            listing.Globals << name;
            continue;
        }
        if (!hasContent(root, name))
            continue;
        if (type == QLatin1String("CLS")) {
            listing.Classes << name;
        } else if (type == QLatin1String("CSP")) {
            listing.CSPPages << name;
        } else if (type == QLatin1String("ICO") || type == QLatin1String("IMG")) {
            listing.Pictures << name;
        } else if (type == QLatin1String("MAC") || type == QLatin1String("PREPOST") || type == QLatin1String("HOOK")) {
            const QString ext = extensionOf(name);
            if (ext == QLatin1String(".INT") || ext == QLatin1String(".MAC") || ext == QLatin1String(".BAS"))
                listing.Routines << name;
            else if (ext == QLatin1String(".INC"))
                listing.Includes << name;
            if (type == QLatin1String("PREPOST"))
                listing.PrePostRoutine = name;
        }
    }
    return true;
}
