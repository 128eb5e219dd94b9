#include "runtime/objects/printer.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/fileerrors.h"

KORVEL_DEFINE_WRAPPER(TMPrinter)

void TMPrinter::declare(TMClassBuilder<TMPrinter> &c)
{
    using W = TMPrinter;
    c.property("Printers", &W::Printers, &W::SetPrinters)
        .property("Canvas", &W::Canvas, &W::SetCanvas)
        .property("Fonts", &W::Fonts, &W::SetFonts)
        .property("TextMode", &W::TextMode, &W::SetTextMode)
        .property("Aborted", [](W &w) { return w.Printer().Aborted(); })
        .property("Capabilities", [](W &w) { return w.Printer().Capabilities(); })
        .property("PageHeight", [](W &w) { return w.Printer().PageHeight(); })
        .property("PageNumber", [](W &w) { return w.Printer().PageNumber(); })
        .property("PageWidth", [](W &w) { return w.Printer().PageWidth(); })
        .property("Printing", [](W &w) { return w.Printer().Printing(); })
        .property("Copies", [](W &w) { return w.Printer().Copies(); }, [](W &w, int v) { w.Printer().SetCopies(v); })
        .property("Orientation", [](W &w) { return w.Printer().Orientation(); },
                  [](W &w, TPrinterOrientation v) { w.Printer().SetOrientation(v); })
        .property("PrinterIndex", [](W &w) { return w.Printer().PrinterIndex(); },
                  [](W &w, int v) { w.Printer().SetPrinterIndex(v); })
        .property("Title", [](W &w) { return w.Printer().Title(); },
                  [](W &w, const QString &v) { w.Printer().SetTitle(v); })
        .method("WriteLn", [](W &w, const TMArgs &a) { w.WriteLn(a.Text(1)); })
        .method("Write", [](W &w, const TMArgs &a) { w.Write(a.Text(1)); })
        .method("BeginDoc", [](W &w) { w.Printer().BeginDoc(); })
        .method("EndDoc", [](W &w) { w.Printer().EndDoc(); })
        .method("NewPage", [](W &w) { w.Printer().NewPage(); })
        .method("Abort", [](W &w) { w.Printer().Abort(); });
}

TMPrinter::TMPrinter(QObject *owner)
    : TMComponent(owner), FPrinters(createWrapper<TMStrings>(this)), FFonts(createWrapper<TMStrings>(this)),
      FCanvas(createWrapper<TMCanvas>(this))
{
}

TMPrinter::~TMPrinter()
{
    if (FTextMode) {
        try {
            FText.Close(Printer());
        } catch (const std::exception &) {
            // The printer refused to end the job; nothing more can be done while dying.
        }
    }
}

PrinterObject &TMPrinter::Printer() const
{
    PrinterObject *printer = PrinterObject::instance();
    if (!printer)
        throw EPrinter(QStringLiteral("There is no printer"));
    return *printer;
}

void TMPrinter::BindEvents()
{
    TMComponent::BindEvents();
    PrinterObject *printer = PrinterObject::instance();
    if (!printer)
        return;
    if (FPrinters)
        FPrinters->AttachStrings(printer->printers());
    if (FFonts)
        FFonts->AttachStrings(printer->fonts());
    if (FCanvas)
        FCanvas->AttachCanvas(printer->canvas());
}

void TMPrinter::SetTextMode(bool value)
{
    if (value == FTextMode)
        return;
    if (value)
        FText.Open(Printer());
    else
        FText.Close(Printer());
    FTextMode = value;
}

void TMPrinter::WriteLn(const QString &text)
{
    FText.Write(Printer(), text + QLatin1Char('\n'));
}

void TMPrinter::Write(const QString &text)
{
    FText.Write(Printer(), text);
}
