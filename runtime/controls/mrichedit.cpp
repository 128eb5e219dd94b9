#include "runtime/controls/mrichedit.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/graphicsobjects.h"
#include "runtime/objects/printerobject.h"

#include "platform/vcl/vclcolors.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace mrichedit_p {
namespace {

// The paragraphs of a rich edit as the string list the server reads and writes. An empty
// document has no lines.
class RichEditLines : public StringsObject {
public:
    RichEditLines(vcl::RichEdit *edit, QObject *parent) : StringsObject(parent), FEdit(edit) {}

    int count() const override
    {
        if (!FEdit || FEdit->document()->isEmpty())
            return 0;
        return FEdit->document()->blockCount();
    }
    QString get(int index) const override { return block(index).text(); }
    int objectAt(int) const override { return 0; }
    void put(int index, const QString &text) override
    {
        QTextCursor cursor(block(index));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }
    void putObject(int, int) override {}
    void insertItem(int index, const QString &text, int) override
    {
        vcl::RichEdit &e = edit();
        if (index >= count()) {
            e.appendLine(text);
            return;
        }
        QTextCursor cursor(block(index));
        cursor.insertText(text, e.defaultFormat());
        cursor.insertBlock();
    }
    void deleteItem(int index) override
    {
        vcl::RichEdit &e = edit();
        const QTextBlock b = block(index);
        QTextCursor cursor(b);
        if (b.next().isValid()) {
            cursor.setPosition(b.next().position(), QTextCursor::KeepAnchor);
        } else if (b.previous().isValid()) {
            // The last line takes the line break before it along.
            cursor.setPosition(b.previous().position() + b.previous().length() - 1);
            cursor.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        } else {
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
        (void)e;
    }
    void clearItems() override { edit().clearAll(); }

private:
    vcl::RichEdit &edit() const
    {
        if (!FEdit)
            throw EStringListError(QStringLiteral("The rich edit no longer exists"));
        return *FEdit;
    }
    QTextBlock block(int index) const { return edit().document()->findBlockByNumber(index); }

    QPointer<vcl::RichEdit> FEdit;
};

} // namespace
} // namespace mrichedit_p

// ---- TMTextAttributes ---------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMTextAttributes)

void TMTextAttributes::declare(TMClassBuilder<TMTextAttributes> &c)
{
    c.property("Charset", [](TMTextAttributes &w) { return w.AttributesRef().charset(); },
               [](TMTextAttributes &w, int v) { w.AttributesRef().setCharset(v); })
        .property("Color", [](TMTextAttributes &w) { return tColorFromColor(QColor::fromRgb(w.AttributesRef().color())); },
                  [](TMTextAttributes &w, int v) { w.AttributesRef().setColor(colorFromTColor(v).rgb()); })
        .property("ConsistentAttributes",
                  [](TMTextAttributes &w) { return TConsistentAttributes::fromBits(w.AttributesRef().consistent()); },
                  [](TMTextAttributes &, TConsistentAttributes) {})
        .property("FontName", [](TMTextAttributes &w) { return w.AttributesRef().name(); },
                  [](TMTextAttributes &w, const QString &v) { w.AttributesRef().setName(v); })
        .property("Height", [](TMTextAttributes &w) { return w.AttributesRef().height(); },
                  [](TMTextAttributes &w, int v) { w.AttributesRef().setHeight(v); })
        .property("Pitch", [](TMTextAttributes &w) { return TFontPitch(int(w.AttributesRef().pitch())); },
                  [](TMTextAttributes &w, TFontPitch v) { w.AttributesRef().setPitch(vcl::RichPitch(int(v))); })
        .property("Protected", [](TMTextAttributes &w) { return w.AttributesRef().isProtected(); },
                  [](TMTextAttributes &w, bool v) { w.AttributesRef().setProtected(v); })
        .property("Size", [](TMTextAttributes &w) { return w.AttributesRef().size(); },
                  [](TMTextAttributes &w, int v) { w.AttributesRef().setSize(v); })
        .property("Style", [](TMTextAttributes &w) { return TFontStyles::fromBits(w.AttributesRef().style()); },
                  [](TMTextAttributes &w, TFontStyles v) { w.AttributesRef().setStyle(v.bits()); });
}

TMTextAttributes::TMTextAttributes(TMComponent *owner) : TMComponent(owner) {}

vcl::TextAttributes &TMTextAttributes::AttributesRef() const
{
    if (!FAttributes)
        throw EVentilException(QStringLiteral("The text attributes belong to no rich edit"));
    return *FAttributes;
}

// ---- TMParaAttributes ---------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMParaAttributes)

void TMParaAttributes::declare(TMClassBuilder<TMParaAttributes> &c)
{
    c.property("Alignment", [](TMParaAttributes &w) { return TAlignment(w.AttributesRef().alignment()); },
               [](TMParaAttributes &w, TAlignment v) { w.AttributesRef().setAlignment(int(v)); })
        .property("FirstIndent", [](TMParaAttributes &w) { return w.AttributesRef().firstIndent(); },
                  [](TMParaAttributes &w, int v) { w.AttributesRef().setFirstIndent(v); })
        .property("LeftIndent", [](TMParaAttributes &w) { return w.AttributesRef().leftIndent(); },
                  [](TMParaAttributes &w, int v) { w.AttributesRef().setLeftIndent(v); })
        .property("RightIndent", [](TMParaAttributes &w) { return w.AttributesRef().rightIndent(); },
                  [](TMParaAttributes &w, int v) { w.AttributesRef().setRightIndent(v); })
        .property("TabCount", [](TMParaAttributes &w) { return w.AttributesRef().tabCount(); },
                  [](TMParaAttributes &w, int v) { w.AttributesRef().setTabCount(v); })
        .property("Numbering", [](TMParaAttributes &w) { return TNumberingStyle(int(w.AttributesRef().numbering())); },
                  [](TMParaAttributes &w, TNumberingStyle v) { w.AttributesRef().setNumbering(vcl::RichNumbering(int(v))); })
        .method("GetTabs", [](TMParaAttributes &w, const TMArgs &a) { return w.AttributesRef().tab(a.Int(1)); })
        .method("SetTabs", [](TMParaAttributes &w, const TMArgs &a) { w.AttributesRef().setTab(a.Int(1), a.Int(2)); });
}

TMParaAttributes::TMParaAttributes(TMComponent *owner) : TMComponent(owner) {}

vcl::ParaAttributes &TMParaAttributes::AttributesRef() const
{
    if (!FAttributes)
        throw EVentilException(QStringLiteral("The paragraph attributes belong to no rich edit"));
    return *FAttributes;
}

// ---- TMRichEdit ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMRichEdit)

void TMRichEdit::declare(TMClassBuilder<TMRichEdit> &c)
{
    c.property("Alignment", [](TMRichEdit &w) { return TAlignment(w.EditRef().alignment()); },
               [](TMRichEdit &w, TAlignment v) { w.EditRef().setAlignment(int(v)); })
        .property("BorderStyle", [](TMRichEdit &w) { return w.EditRef().bordered() ? bsSingle : bsNone; },
                  [](TMRichEdit &w, TBorderStyle v) { w.EditRef().setBordered(v != bsNone); })
        .property("CanUndo", [](TMRichEdit &w) { return w.EditRef().canUndo(); }, [](TMRichEdit &, bool) {})
        .property("CaretPos", [](TMRichEdit &w) { return PointToList(w.EditRef().caretPos()); },
                  [](TMRichEdit &, const QByteArray &) {})
        .property("HideScrollBars", [](TMRichEdit &w) { return w.EditRef().hideScrollBars(); },
                  [](TMRichEdit &w, bool v) { w.EditRef().setHideScrollBars(v); })
        .property("HideSelection", [](TMRichEdit &w) { return w.EditRef().hideSelection(); },
                  [](TMRichEdit &w, bool v) { w.EditRef().setHideSelection(v); })
        .property("Lines", &TMRichEdit::Lines, &TMRichEdit::SetLines)
        .property("MaxLength", [](TMRichEdit &w) { return w.EditRef().maxLength(); },
                  [](TMRichEdit &w, int v) { w.EditRef().setMaxLength(v); })
        .property("Modified", [](TMRichEdit &w) { return w.EditRef().modified(); },
                  [](TMRichEdit &w, bool v) { w.EditRef().setModified(v); })
        .property("PageRect", [](TMRichEdit &w) { return RectToList(w.EditRef().pageRect()); },
                  [](TMRichEdit &w, const QByteArray &v) { w.EditRef().setPageRect(ListToRect(v)); })
        .property("Paragraph", &TMRichEdit::Paragraph, &TMRichEdit::SetParagraph)
        .property("PlainText", [](TMRichEdit &w) { return w.EditRef().plainText(); },
                  [](TMRichEdit &w, bool v) { w.EditRef().setPlainText(v); })
        .property("ReadOnly", [](TMRichEdit &w) { return w.EditRef().isReadOnly(); },
                  [](TMRichEdit &w, bool v) { w.EditRef().setReadOnly(v); })
        .property("ScrollBars", [](TMRichEdit &w) { return TScrollStyle(int(w.EditRef().scrollBars())); },
                  [](TMRichEdit &w, TScrollStyle v) { w.EditRef().setScrollBars(vcl::RichScrollBars(int(v))); })
        .property("SelAttributes", &TMRichEdit::SelAttributes, &TMRichEdit::SetSelAttributes)
        .property("SelLength", [](TMRichEdit &w) { return w.EditRef().selLength(); },
                  [](TMRichEdit &w, int v) { w.EditRef().setSelLength(v); })
        .property("SelStart", [](TMRichEdit &w) { return w.EditRef().selStart(); },
                  [](TMRichEdit &w, int v) { w.EditRef().setSelStart(v); })
        .property("SelText", [](TMRichEdit &w) { return w.EditRef().selText(); },
                  [](TMRichEdit &w, const QString &v) { w.EditRef().setSelText(v); })
        .property("TextAttributes", &TMRichEdit::TextAttributes, &TMRichEdit::SetTextAttributes)
        .property("WantReturns", [](TMRichEdit &w) { return w.EditRef().wantReturns(); },
                  [](TMRichEdit &w, bool v) { w.EditRef().setWantReturns(v); })
        .property("WantTabs", [](TMRichEdit &w) { return w.EditRef().wantTabs(); },
                  [](TMRichEdit &w, bool v) { w.EditRef().setWantTabs(v); })
        .property("WordWrap", [](TMRichEdit &w) { return w.EditRef().wordWrap(); },
                  [](TMRichEdit &w, bool v) { w.EditRef().setWordWrap(v); })
        .event("OnChange")
        .event("OnProtectChange")
        .event("OnResizeRequest")
        .event("OnSaveClipboard")
        .event("OnSelectionChange")
        .method("Clear", [](TMRichEdit &w) { w.EditRef().clearAll(); })
        .method("ClearSelection", [](TMRichEdit &w) { w.EditRef().textCursor().removeSelectedText(); })
        .method("ClearUndo", [](TMRichEdit &w) { w.EditRef().clearUndo(); })
        .method("CopyToClipboard", [](TMRichEdit &w) { w.EditRef().copyToClipboard(); })
        .method("CutToClipboard", [](TMRichEdit &w) { w.EditRef().cutToClipboard(); })
        .method("FindText", [](TMRichEdit &w, const TMArgs &a) {
            const TSearchTypes options = TextToSearchTypes(a.Bytes(4));
            return w.EditRef().findText(a.Text(1), a.Int(2), a.Int(3), options.contains(stMatchCase),
                                        options.contains(stWholeWord));
        })
        .method("PasteFromClipboard", [](TMRichEdit &w) { w.EditRef().paste(); })
        .method("Print", [](TMRichEdit &w, const TMArgs &a) { w.Print(a.Text(1)); })
        .method("SelectAll", [](TMRichEdit &w) { w.EditRef().selectAll(); })
        .method("Undo", [](TMRichEdit &w) { w.EditRef().undo(); });
}

TMRichEdit::TMRichEdit(QObject *owner) : TMWinControl(owner)
{
    FTextAttributes = createWrapper<TMTextAttributes>(this);
    FSelAttributes = createWrapper<TMTextAttributes>(this);
    FParagraph = createWrapper<TMParaAttributes>(this);
    FLines = createWrapper<TMStrings>(this);
    FTextRef = FTextAttributes;
    FSelRef = FSelAttributes;
    FParagraphRef = FParagraph;
    FLinesRef = FLines;
    SetControl(new vcl::RichEdit(), owner);
}

int TMRichEdit::DefaultColor() const
{
    return vcl::clWindow;
}

void TMRichEdit::SetConnection(TMConnect *connection)
{
    TMWinControl::SetConnection(connection);
    for (TMComponent *sub : {static_cast<TMComponent *>(FLines), static_cast<TMComponent *>(FTextAttributes),
                             static_cast<TMComponent *>(FSelAttributes), static_cast<TMComponent *>(FParagraph)})
        sub->SetConnection(connection);
}

void TMRichEdit::BindEvents()
{
    if (vcl::RichEdit *edit = Edit()) {
        setTag(edit, Handle());
        const QPointer<TMRichEdit> self(this);
        QObject::disconnect(edit, nullptr, this, nullptr);
        QObject::connect(edit, &QTextEdit::textChanged, this, [this] { FireEvent(QStringLiteral("OnChange")); });
        QObject::connect(edit, &QTextEdit::selectionChanged, this,
                         [this] { FireEvent(QStringLiteral("OnSelectionChange")); });
        edit->onProtectChange = [self](int from, int to) {
            if (!self || self->IsDestroying())
                return false;
            return self->FireEvent(QStringLiteral("OnProtectChange"), {from, to, false}).Bool(4);
        };
        edit->onResizeRequest = [self](const QRect &rect) {
            if (self && !self->IsDestroying())
                self->FireEvent(QStringLiteral("OnResizeRequest"), {rect});
        };
        edit->onSaveClipboard = [self](int objects, int characters) {
            if (!self || self->IsDestroying())
                return true;
            return self->FireEvent(QStringLiteral("OnSaveClipboard"), {objects, characters, true}).Bool(4);
        };
        if (FLines && !FLines->Strings())
            FLines->AttachStrings(new mrichedit_p::RichEditLines(edit, this));
        FTextAttributes->Attach(edit->defaultAttributes());
        FSelAttributes->Attach(edit->selectionAttributes());
        FParagraph->Attach(edit->paragraph());
    }
    TMWinControl::BindEvents();
}

QString TMRichEdit::Text() const
{
    return EditRef().toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void TMRichEdit::SetText(const QString &value)
{
    vcl::RichEdit &edit = EditRef();
    edit.clearAll();
    QString text = value;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor cursor(edit.document());
    cursor.insertText(text, edit.defaultFormat());
}

void TMRichEdit::Print(const QString &caption)
{
    vcl::RichEdit &edit = EditRef();
    PrinterObject *printer = PrinterObject::instance();
    if (!printer)
        throw EVentilException(QStringLiteral("There is no printer"));
    printer->SetTitle(caption);
    printer->BeginDoc();
    try {
        QRect page = edit.pageRect();
        if (page.isEmpty())
            page = QRect(0, 0, printer->PageWidth(), printer->PageHeight());
        edit.render(*printer->painter(), page, [printer] { printer->NewPage(); });
        printer->EndDoc();
    } catch (...) {
        if (printer->Printing())
            printer->Abort();
        throw;
    }
}
