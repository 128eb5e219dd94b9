#include "tools/krvre/templatenames.h"

#include "core/blobbytes.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

namespace templatenames_p {
namespace {

QString evalText(TMConnect &connection, const QString &expression)
{
    return fromServer(connection.Eval(toServer(expression)));
}

// The first id filed under the BLOB kind, as the server answers it.
QString firstIdOf(TMConnect &connection, const QString &kind)
{
    return evalText(connection, QStringLiteral("$O(^BLOB(\"%1\",\"\"))").arg(DoubleQuotes(kind)));
}

} // namespace
} // namespace templatenames_p

QStringList ListTemplateNames(TMConnect &connection)
{
    QStringList names;
    WalkPrefixedSubscripts(connection, QStringLiteral("^BLOB"), QLatin1String(TemplateKindPrefix),
                                  [&names](const QString &name) { names.append(name); });
    return names;
}

QStringList ListImageProjects(TMConnect &connection)
{
    QStringList names;
    WalkPrefixedSubscripts(connection, QStringLiteral("^KRVProject"), QString(),
                                  [&names](const QString &name) { names.append(name); });
    return names;
}

QStringList ListImageNames(TMConnect &connection, const QString &project)
{
    QStringList names;
    if (!project.isEmpty())
        WalkPrefixedSubscripts(connection, QStringLiteral("^BLOB"), project + QLatin1Char('.'),
                                      [&names](const QString &name) { names.append(name); });
    return names;
}

bool IsIconImage(const QString &imageName)
{
    const qsizetype dot = imageName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && imageName.mid(dot).compare(QLatin1String(".ICO"), Qt::CaseInsensitive) == 0;
}

QStringList ImagesOfKind(const QStringList &imageNames, const QString &kind)
{
    const bool icons = kind.compare(QLatin1String("ICO"), Qt::CaseInsensitive) == 0;
    QStringList chosen;
    for (const QString &name : imageNames) {
        if (IsIconImage(name) == icons)
            chosen.append(name);
    }
    return chosen;
}

int TemplateBlobId(TMConnect &connection, const QString &name)
{
    const QString text = templatenames_p::firstIdOf(connection, QLatin1String(TemplateKindPrefix) + name);
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return id;
}

bool TemplateExists(TMConnect &connection, const QString &name)
{
    const QString kind = DoubleQuotes(QLatin1String(TemplateKindPrefix) + name);
    return templatenames_p::evalText(connection, QStringLiteral("$D(^BLOB(\"%1\"))").arg(kind)) != QLatin1String("0");
}

int ImageBlobId(TMConnect &connection, const QString &project, const QString &imageName)
{
    return NamedBlobId(connection, project + QLatin1Char('.') + imageName);
}

QString TemplateNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("A report name must not be empty.");
    for (const QChar ch : name) {
        if (ch.unicode() < 32 || ch.unicode() == 127 || (ch.unicode() >= 128 && ch.unicode() < 160))
            return QStringLiteral("A report name must not hold control characters.");
        if (ch.unicode() > 255)
            return QStringLiteral("The report name \"%1\" holds characters the server cannot store.").arg(name);
    }
    return QString();
}
