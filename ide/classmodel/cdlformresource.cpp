#include "ide/classmodel/cdlformresource.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/servertext.h"
#include "platform/designer/formbinary.h"

#include <QString>

QStringList FormResourceToText(const QByteArray &resource)
{
    try {
        return SplitTextLines(fromServer(formBinaryToText(resource)));
    } catch (const EFormStreamError &e) {
        throw EConvertError(QStringLiteral("Invalid form resource: %1").arg(e.message()));
    }
}

bool IsBinaryFormResource(const QByteArray &bytes) { return isBinaryForm(bytes); }
