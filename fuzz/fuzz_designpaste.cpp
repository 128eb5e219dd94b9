// The form designer's paste: the clipboard's text, whatever it holds, goes into a design. A text
// the designer refuses leaves the design as it was; a text it takes gives components with unique,
// valid names, a design text that reads back to itself, and one undo step that takes it all back.
// Anything else aborts.
#include "fuzz/fuzzcheck.h"
#include "ide/designer/designclient.h"
#include "platform/designer/designdocument.h"
#include "platform/designer/formtext.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstdint>

namespace {

const char *const Start = "object DesignForm: TDesignForm\r\n"
                          "  Caption = 'Paste'\r\n"
                          "  object Button1: CButton\r\n"
                          "    Left = 8\r\n"
                          "    Top = 8\r\n"
                          "    Width = 75\r\n"
                          "    Height = 25\r\n"
                          "    PopupMenu = PopupMenu1\r\n"
                          "    TabOrder = 0\r\n"
                          "  end\r\n"
                          "  object PopupMenu1: CPopupMenu\r\n"
                          "  end\r\n"
                          "end\r\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    TKorvelDesignClient client;
    TDesignDocument document(client);
    document.SetRoot(readFormText(QByteArray(Start)));
    const QByteArray before = document.DesignText();
    QStringList pasted;
    try {
        pasted = document.PasteText(text, QStringLiteral("DesignForm"));
    } catch (const KorvelError &) {
        require(document.DesignText() == before);
        return 0;
    }
    QSet<QString> seen;
    for (const QString &name : document.ComponentNames()) {
        require(TDesignDocument::IsValidIdentifier(name));
        require(!seen.contains(name.toLower()));
        seen.insert(name.toLower());
    }
    for (const QString &name : pasted)
        require(name.isEmpty() || document.Find(name));
    const QByteArray after = document.DesignText();
    FormObject reread = readFormText(after);
    client.Normalize(reread);
    require(writeFormText(reread) == after);
    document.Undo();
    require(document.DesignText() == before);
    return 0;
}
