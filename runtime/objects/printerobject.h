#pragma once
// The process's printer: one object for the whole program, as the server's programs expect, with
// its list of printer names, its list of font names and its canvas. A print job paints onto a
// QPrinter through the canvas; everything the server draws is in canvas units of 96 per inch (the
// unit the fonts are measured in), whatever the device's resolution, and PageWidth and PageHeight
// are given in the same units.
//
// Where the output goes:
// - when the system has printers (CUPS), to the printer chosen by PrinterIndex, or to the file the
//   user chose with "print to file" in the print dialog;
// - when it has none, the printer list holds the single entry "PDF file" and every job is written
//   as a PDF file: to the file set with setPdfOutputFile(), else to "Korvel print.pdf" in the
//   user's documents folder, numbered " (2)", " (3)" ... rather than replacing an earlier print.
// A PDF job is written to a temporary file beside the target and renamed over it when the job
// ends, so an aborted or failed job leaves the target as it was.
//
// GUI thread only.

#include "runtime/objects/canvasobject.h"
#include "runtime/objects/strings.h"
#include "runtime/objects/typenames.h"

#include <QObject>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include <memory>

class QTemporaryFile;

KORVEL_ENUM(TPrinterOrientation, poPortrait, poLandscape)
KORVEL_SET(TPrinterCapabilities, TPrinterCapability, pcCopies, pcOrientation, pcCollation)

class PrinterObject : public QObject {
public:
    // The name the printer list shows for PDF output when the system has no printer.
    static QString pdfPrinterName() { return QStringLiteral("PDF file"); }

    // The process's printer, made on first use and freed with the application object; null when
    // there is no application object.
    static PrinterObject *instance();
    // The file PDF jobs are written to (empty: the default in the documents folder).
    static void setPdfOutputFile(const QString &path);
    static QString pdfOutputFile();

    ~PrinterObject() override;

    QPrinter &printer() { return FPrinter; }
    StringListObject *printers() const { return FPrinters; }
    StringListObject *fonts() const { return FFonts; }
    CanvasObject *canvas() const { return FCanvas; }
    // True when the system has real printers (the list is not the PDF entry alone).
    bool hasSystemPrinters() const { return FHasSystemPrinters; }

    bool Aborted() const { return FAborted; }
    bool Printing() const { return FPainter != nullptr; }
    int PageNumber() const { return FPageNumber; }
    int PageWidth() const;
    int PageHeight() const;
    TPrinterCapabilities Capabilities() const { return {pcCopies, pcOrientation, pcCollation}; }
    int Copies() const { return FPrinter.copyCount(); }
    void SetCopies(int value);
    TPrinterOrientation Orientation() const;
    void SetOrientation(TPrinterOrientation value);
    int PrinterIndex() const { return FPrinterIndex; }
    // -1 selects the default printer; an index outside the list raises EPrinter.
    void SetPrinterIndex(int value);
    QString Title() const { return FTitle; }
    void SetTitle(const QString &value) { FTitle = value; }

    // Raise EPrinter when used out of order ("Printing in progress", "Printer is not currently
    // printing") or when the printer cannot start the job.
    void BeginDoc();
    void EndDoc();
    void NewPage();
    void Abort();

    // The file the last finished PDF job was written to (empty when none).
    QString lastPdfFile() const { return FLastPdfFile; }
    // The painter of the job in progress (canvas units), null between jobs: for whole documents
    // that draw themselves page by page.
    QPainter *painter() const { return FPainter.get(); }

private:
    PrinterObject();
    void fillPrinters();
    void finishJob();
    QString pdfTarget() const;

    QPrinter FPrinter{QPrinter::HighResolution};
    StringListObject *FPrinters;
    StringListObject *FFonts;
    CanvasObject *FCanvas;
    bool FHasSystemPrinters = false;
    int FPrinterIndex = 0;
    QString FTitle;
    bool FAborted = false;
    int FPageNumber = 0;
    std::unique_ptr<QPainter> FPainter;
    std::unique_ptr<CanvasObject::PaintScope> FScope;
    // A PDF job: the temporary file written, the file it becomes, the output name it replaced.
    std::unique_ptr<QTemporaryFile> FPdfPart;
    QString FPdfTarget;
    QString FOutputBefore;
    QString FLastPdfFile;
};

// Text written to the printer as to a text file: line by line down the page with the canvas's
// font, a new page when the next line would not fit. Opening starts a print job and closing ends
// it; writing while closed raises EInOutError (file not open).
class PrinterTextChannel {
public:
    bool IsOpen() const { return FOpen; }
    // Raise EInOutError when the job cannot be started or ended.
    void Open(PrinterObject &printer);
    void Close(PrinterObject &printer);
    // CR returns to the line's start, LF starts a new line.
    void Write(PrinterObject &printer, const QString &text);

private:
    void newLine(PrinterObject &printer);

    bool FOpen = false;
    int FX = 0;
    int FY = 0;
};
