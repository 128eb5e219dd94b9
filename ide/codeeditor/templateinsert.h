#pragma once
// A named code snippet and how it is written into the text: the "|" in its code marks where
// the caret goes.

#include <QList>
#include <QString>

struct TCodeInsight {
    QString Name;
    QString Description;
    QString Code;
};

using TCodeInsightList = QList<TCodeInsight>;

namespace insight {

struct TTemplateText {
    QString Text;    // the code with CR LF line breaks and without its first "|"
    int Caret = -1;  // characters from the start of the text to the caret ("|"); -1: after the text
};
TTemplateText TemplateText(const QString &code);

} // namespace insight
