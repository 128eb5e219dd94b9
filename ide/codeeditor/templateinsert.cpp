/*
 * Turns a snippet's code into the text to write and a caret offset.
 */
#include "ide/codeeditor/templateinsert.h"

#include <QRegularExpression>

namespace insight {

TTemplateText TemplateText(const QString &code)
{
    TTemplateText result;
    result.Text = code;
    // The pair is tried first, so an existing CR LF stays one break.
    result.Text.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral("\r\n"));
    const qsizetype bar = result.Text.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        result.Text.remove(bar, 1);
        result.Caret = int(bar);
    }
    return result;
}

} // namespace insight
