#pragma once
// What the report editor reads by name from the server, as functions without windows: the
// stored templates (BLOBs of the kind "KRVReport.<name>"), the projects of ^KRVProject and a
// project's images (BLOBs of the kind "<project>.<image name>"). Every name is put into the
// server's texts quoted; the connection must be active.

#include <QString>
#include <QStringList>

#include <functional>

class TMConnect;

inline constexpr char TemplateKindPrefix[] = "KRVReport.";

// The template names in the server's order. A name is everything after the prefix, dots
// included, and the walk always moves on from the whole BLOB name it last found.
QStringList ListTemplateNames(TMConnect &connection);
// The project names in the server's order.
QStringList ListImageProjects(TMConnect &connection);
// The image names of the project (everything after "<project>.") in the server's order; none
// for an empty project name.
QStringList ListImageNames(TMConnect &connection, const QString &project);

// Whether the image is an icon: its extension is ".ICO" in any case.
bool IsIconImage(const QString &imageName);
// The images a picture request of the kind may use: the icons for "ICO" (any case), the other
// images for any other kind.
QStringList ImagesOfKind(const QStringList &imageNames, const QString &kind);

// The id of the template's BLOB; EConvertError when the server has no such template.
int TemplateBlobId(TMConnect &connection, const QString &name);
// Whether a BLOB of the kind "KRVReport.<name>" exists on the server.
bool TemplateExists(TMConnect &connection, const QString &name);
// The id of the project image's BLOB; 0 when there is none.
int ImageBlobId(TMConnect &connection, const QString &project, const QString &imageName);

// Why a name typed for a new template cannot be used; empty when it can. A name must not be
// empty and holds printable 8-bit characters only, so that it reaches the server unchanged.
QString TemplateNameProblem(const QString &name);
