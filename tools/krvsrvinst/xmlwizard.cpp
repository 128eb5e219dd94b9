#include "tools/krvsrvinst/xmlwizard.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/prompts.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>

namespace xmlwizard_p {
namespace {

const QString kRoot = QStringLiteral("Server_Installation_Wizard_Script");

// The text of the element's first child node; nothing for an element without children.
bool firstChildText(const QDomElement &element, QString *text)
{
    if (element.isNull() || !element.hasChildNodes())
        return false;
    *text = element.firstChild().nodeValue();
    return true;
}

quint8 kindOf(const QString &elementName)
{
    if (elementName == QLatin1String("class"))
        return fkClass;
    if (elementName == QLatin1String("routine"))
        return fkRoutine;
    return fkOther;
}

TFileItemInfo itemOf(const QDomElement &e)
{
    TFileItemInfo item;
    item.FileName = e.attribute(QStringLiteral("filename"));
    item.RelativePath = e.attribute(QStringLiteral("relative_path"));
    item.Cache5FileName = e.attribute(QStringLiteral("cache5filename"));
    item.DisplayName = e.attribute(QStringLiteral("displayname"));
    item.Kind = kindOf(e.tagName());
    if (item.Kind == fkClass || item.Kind == fkRoutine)
        item.NameSpace = e.attribute(QStringLiteral("namespace"));
    if (item.Kind == fkRoutine)
        item.RunPoint = e.attribute(QStringLiteral("run_point"));
    bool ok = false;
    const int compile = e.attribute(QStringLiteral("compile")).trimmed().toInt(&ok);
    item.Compile = ok && compile != 0 ? 1 : 0;
    return item;
}

} // namespace
} // namespace xmlwizard_p

void TXMLWizard::Clear()
{
    ApplicationName.clear();
    Description.clear();
    Picture = QImage();
    PictureError.clear();
    Items.clear();
}

QByteArray TXMLWizard::PictureBytes(const QString &text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return HexLinesToBytes(SplitTextLines(lines));
}

void TXMLWizard::Load(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Clear();
        MessageDlgCentered(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()), mtError, mbOK);
        return;
    }
    LoadFromBytes(file.readAll(), fileName);
}

void TXMLWizard::LoadFromBytes(const QByteArray &bytes, const QString &name)
{
    using namespace xmlwizard_p;
    Clear();
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(bytes, &message, &line, &column)) {
        MessageDlgCentered(QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column), mtError, mbOK);
        return;
    }
    const QDomElement root = document.documentElement();
    if (root.tagName() != kRoot)
        throw EDravexUserError(QStringLiteral("%1 is not an installation script: its root element is \"%2\"")
                                   .arg(name, root.tagName()));

    QString text;
    if (firstChildText(root.firstChildElement(QStringLiteral("installation_appname")), &text))
        ApplicationName = text;
    if (firstChildText(root.firstChildElement(QStringLiteral("description")), &text)) {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        Description = text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    }
    if (firstChildText(root.firstChildElement(QStringLiteral("picture")), &text)) {
        // The picture only decorates the wizard: one that does not read is left out.
        try {
            const QByteArray picture = PictureBytes(text);
            if (!Picture.loadFromData(picture, "BMP"))
                PictureError = QStringLiteral("The picture is not a bitmap");
        } catch (const EConvertError &e) {
            PictureError = e.message();
        }
        if (!PictureError.isEmpty())
            Picture = QImage();
    }
    const QDomElement data = root.firstChildElement(QStringLiteral("installdata"));
    for (QDomElement e = data.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        Items.append(itemOf(e));
}
