#pragma once
// TMRichEdit: the wrapper of a rich edit (vcl::RichEdit), with its text lines (TMStrings), the
// default character attributes and those of the selection (TMTextAttributes) and the paragraph
// attributes of the selection (TMParaAttributes), which the server reaches through properties.
// "Print" prints the document on the process's printer (a PDF file when there is no printer).

#include "runtime/controls/mcontrol.h"
#include "runtime/controls/viewtypes.h"

#include "runtime/objects/strings.h"

#include "platform/vcl/richedit.h"

#include <QPointer>

class TMTextAttributes : public TMComponent {
    KORVEL_WRAPPER(TMTextAttributes, TMComponent)
public:
    // Made empty by its rich edit, which attaches it (never made by name).
    explicit TMTextAttributes(TMComponent *owner);

    void Attach(vcl::TextAttributes *attributes) { FAttributes = attributes; }
    vcl::TextAttributes &AttributesRef() const;

private:
    QPointer<vcl::TextAttributes> FAttributes;
};

class TMParaAttributes : public TMComponent {
    KORVEL_WRAPPER(TMParaAttributes, TMComponent)
public:
    // Made empty by its rich edit, which attaches it (never made by name).
    explicit TMParaAttributes(TMComponent *owner);

    void Attach(vcl::ParaAttributes *attributes) { FAttributes = attributes; }
    vcl::ParaAttributes &AttributesRef() const;

private:
    QPointer<vcl::ParaAttributes> FAttributes;
};

class TMRichEdit : public TMWinControl {
    KORVEL_WRAPPER(TMRichEdit, TMWinControl)
public:
    explicit TMRichEdit(QObject *owner);

    vcl::RichEdit *Edit() const { return Wrapped<vcl::RichEdit>(); }
    vcl::RichEdit &EditRef() const { return WrappedRef<vcl::RichEdit>(); }

    void SetConnection(TMConnect *connection) override;
    void BindEvents() override;

    // The text, lines separated by CR LF.
    QString Text() const override;
    void SetText(const QString &value) override;

    TMStrings *Lines() const { return FLinesRef.data(); }
    void SetLines(TMStrings *value) { FLinesRef = value; }
    TMTextAttributes *TextAttributes() const { return FTextRef.data(); }
    void SetTextAttributes(TMTextAttributes *value) { FTextRef = value; }
    TMTextAttributes *SelAttributes() const { return FSelRef.data(); }
    void SetSelAttributes(TMTextAttributes *value) { FSelRef = value; }
    TMParaAttributes *Paragraph() const { return FParagraphRef.data(); }
    void SetParagraph(TMParaAttributes *value) { FParagraphRef = value; }

    // Prints the document as one job titled `caption`.
    void Print(const QString &caption);

protected:
    int DefaultColor() const override;

private:
    TMStrings *FLines = nullptr;
    TMTextAttributes *FTextAttributes = nullptr;
    TMTextAttributes *FSelAttributes = nullptr;
    TMParaAttributes *FParagraph = nullptr;
    QPointer<TMStrings> FLinesRef;
    QPointer<TMTextAttributes> FTextRef;
    QPointer<TMTextAttributes> FSelRef;
    QPointer<TMParaAttributes> FParagraphRef;
};
