#pragma once
// TMPrinter: the server's way to the process's printer (printerobject.h), which it never owns.
// The server prints text through the text mode (TextMode true starts a job, "WriteLn" and "Write"
// put text on it line by line, TextMode false ends and prints it) or draws on Canvas between
// "BeginDoc" and "EndDoc". Printers and Fonts are TMStrings on the printer's name lists.

#include "runtime/objects/canvas.h"
#include "runtime/objects/mcomponent.h"
#include "runtime/objects/printerobject.h"
#include "runtime/objects/strings.h"

#include <QPointer>

class TMPrinter : public TMComponent {
    KORVEL_WRAPPER(TMPrinter, TMComponent)
public:
    explicit TMPrinter(QObject *owner);
    // A job still open in text mode is ended (and printed) rather than left blocking the printer.
    ~TMPrinter() override;

    // The process's printer; EPrinter when there is none (no application object).
    PrinterObject &Printer() const;

    // Attaches Printers, Fonts and Canvas to the printer's lists and canvas (nothing without one).
    void BindEvents() override;

    TMStrings *Printers() const { return FPrinters.data(); }
    void SetPrinters(TMStrings *value) { FPrinters = value; }
    TMStrings *Fonts() const { return FFonts.data(); }
    void SetFonts(TMStrings *value) { FFonts = value; }
    TMCanvas *Canvas() const { return FCanvas.data(); }
    void SetCanvas(TMCanvas *value) { FCanvas = value; }

    bool TextMode() const { return FTextMode; }
    // True opens the text channel (starting a job), false closes it (printing the job). Raises
    // EInOutError when that fails; the mode then stays as it was.
    void SetTextMode(bool value);
    // Raise EInOutError (file not open) outside text mode.
    void WriteLn(const QString &text);
    void Write(const QString &text);

private:
    QPointer<TMStrings> FPrinters;
    QPointer<TMStrings> FFonts;
    QPointer<TMCanvas> FCanvas;
    bool FTextMode = false;
    PrinterTextChannel FText;
};
