#include "runtime/objects/printerobject.h"

#include "runtime/objects/fileerrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPointer>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QPointer<PrinterObject> &theInstance()
{
    static QPointer<PrinterObject> instance;
    return instance;
}

QString &configuredPdfFile()
{
    static QString path;
    return path;
}

// The server's canvas units: 96 per inch, the resolution fonts are measured against.
constexpr int CanvasDpi = FontObject::PixelsPerInch;

void checkNotPrinting(const PrinterObject &printer)
{
    if (printer.Printing())
        throw EPrinter(QStringLiteral("Printing in progress"));
}

void checkPrinting(const PrinterObject &printer)
{
    if (!printer.Printing())
        throw EPrinter(QStringLiteral("Printer is not currently printing"));
}

} // namespace

// ---- The process's printer ----------------------------------------------------------------------

PrinterObject *PrinterObject::instance()
{
    QPointer<PrinterObject> &instance = theInstance();
    if (!instance) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return nullptr;
        instance = new PrinterObject;
        instance->setParent(app);
    }
    return instance.data();
}

void PrinterObject::setPdfOutputFile(const QString &path)
{
    configuredPdfFile() = path;
}

QString PrinterObject::pdfOutputFile()
{
    return configuredPdfFile();
}

PrinterObject::PrinterObject()
    : FPrinters(new StringListObject(this)), FFonts(new StringListObject(this)), FCanvas(new CanvasObject(this))
{
    fillPrinters();
    const QStringList families = QFontDatabase::families();
    for (const QString &family : families)
        FFonts->add(family);
}

PrinterObject::~PrinterObject()
{
    // A job still open when the program ends is dropped, as an aborted one: its temporary file goes.
    if (Printing()) {
        FScope.reset();
        FPrinter.abort();
        FPainter->end();
        FPainter.reset();
    }
}

void PrinterObject::fillPrinters()
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    FHasSystemPrinters = !names.isEmpty();
    if (!FHasSystemPrinters) {
        FPrinters->add(pdfPrinterName());
        FPrinter.setOutputFormat(QPrinter::PdfFormat);
        FPrinterIndex = 0;
        return;
    }
    for (const QString &name : names)
        FPrinters->add(name);
    FPrinterIndex = qMax(0, names.indexOf(QPrinterInfo::defaultPrinterName()));
    FPrinter.setPrinterName(names.at(FPrinterIndex));
}

int PrinterObject::PageWidth() const
{
    return FPrinter.pageLayout().paintRectPixels(CanvasDpi).width();
}

int PrinterObject::PageHeight() const
{
    return FPrinter.pageLayout().paintRectPixels(CanvasDpi).height();
}

void PrinterObject::SetCopies(int value)
{
    checkNotPrinting(*this);
    FPrinter.setCopyCount(qMax(1, value));
}

TPrinterOrientation PrinterObject::Orientation() const
{
    return FPrinter.pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
}

void PrinterObject::SetOrientation(TPrinterOrientation value)
{
    checkNotPrinting(*this);
    FPrinter.setPageOrientation(value == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void PrinterObject::SetPrinterIndex(int value)
{
    checkNotPrinting(*this);
    if (value == -1)
        value = FHasSystemPrinters ? qMax(0, FPrinters->indexOf(QPrinterInfo::defaultPrinterName())) : 0;
    if (value < 0 || value >= FPrinters->count())
        throw EPrinter(QStringLiteral("Printer selected is not valid"));
    if (FHasSystemPrinters)
        FPrinter.setPrinterName(FPrinters->at(value));
    FPrinterIndex = value;
}

QString PrinterObject::pdfTarget() const
{
    const QString configured = configuredPdfFile();
    if (!configured.isEmpty())
        return configured;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QDir dir(folder);
    QString path = dir.filePath(QStringLiteral("Korvel print.pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("Korvel print (%1).pdf").arg(n));
    return path;
}

void PrinterObject::BeginDoc()
{
    checkNotPrinting(*this);
    // Without system printers every job is a PDF file; with them, only a print to file that the
    // user chose in the print dialog.
    const bool toPdf = !FHasSystemPrinters
                       || (FPrinter.outputFormat() == QPrinter::PdfFormat && !FPrinter.outputFileName().isEmpty());
    if (toPdf) {
        FOutputBefore = FPrinter.outputFileName();
        FPdfTarget = FHasSystemPrinters ? FOutputBefore : pdfTarget();
        const QFileInfo target(FPdfTarget);
        FPdfPart = std::make_unique<QTemporaryFile>(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
        if (!FPdfPart->open()) {
            FPdfPart.reset();
            throw EPrinter(QStringLiteral("Cannot write the print file %1").arg(FPdfTarget));
        }
        FPdfPart->close();
        FPrinter.setOutputFormat(QPrinter::PdfFormat);
        FPrinter.setOutputFileName(FPdfPart->fileName());
    }
    FPrinter.setDocName(FTitle);
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&FPrinter)) {
        if (FPdfPart) {
            FPdfPart.reset();
            FPrinter.setOutputFileName(FOutputBefore);
        }
        throw EPrinter(QStringLiteral("The printer cannot start a print job"));
    }
    const qreal scale = qreal(FPrinter.resolution()) / CanvasDpi;
    painter->scale(scale, scale);
    FPainter = std::move(painter);
    FScope = std::make_unique<CanvasObject::PaintScope>(*FCanvas, *FPainter);
    FAborted = false;
    FPageNumber = 1;
}

void PrinterObject::finishJob()
{
    FScope.reset();
    FPageNumber = 0;
    if (FPdfPart)
        FPrinter.setOutputFileName(FOutputBefore);
}

void PrinterObject::EndDoc()
{
    checkPrinting(*this);
    const bool written = FPainter->end();
    FPainter.reset();
    finishJob();
    if (!FPdfPart) {
        if (!written)
            throw EPrinter(QStringLiteral("The print job could not be finished"));
        return;
    }
    // The finished file takes the target's place in one step; a failure leaves the target alone.
    std::unique_ptr<QTemporaryFile> part = std::move(FPdfPart);
    if (!written)
        throw EPrinter(QStringLiteral("Cannot write the print file %1").arg(FPdfTarget));
    if (std::rename(QFile::encodeName(part->fileName()).constData(), QFile::encodeName(FPdfTarget).constData()) != 0)
        throw EPrinter(QStringLiteral("Cannot write the print file %1: %2")
                           .arg(FPdfTarget, QString::fromLocal8Bit(std::strerror(errno))));
    part->setAutoRemove(false);
    FLastPdfFile = FPdfTarget;
}

void PrinterObject::NewPage()
{
    checkPrinting(*this);
    if (!FPrinter.newPage())
        throw EPrinter(QStringLiteral("The printer cannot start a new page"));
    ++FPageNumber;
}

void PrinterObject::Abort()
{
    checkPrinting(*this);
    FPrinter.abort();
    FPainter->end();
    FPainter.reset();
    finishJob();
    FPdfPart.reset(); // the temporary file goes with it
    FAborted = true;
}

// ---- The text channel ---------------------------------------------------------------------------

namespace {

// The channel fails as a file does: a job step that fails is its input/output error.
void asInOutError(PrinterObject &printer, void (PrinterObject::*step)())
{
    try {
        (printer.*step)();
    } catch (const KorvelError &e) {
        throw EInOutError(0, e.message());
    }
}

} // namespace

void PrinterTextChannel::Open(PrinterObject &printer)
{
    if (FOpen)
        return;
    asInOutError(printer, &PrinterObject::BeginDoc);
    FOpen = true;
    FX = 0;
    FY = 0;
}

void PrinterTextChannel::Close(PrinterObject &printer)
{
    if (!FOpen)
        return;
    asInOutError(printer, &PrinterObject::EndDoc);
    FOpen = false;
}

void PrinterTextChannel::newLine(PrinterObject &printer)
{
    const int lineHeight = printer.canvas()->TextExtent(QStringLiteral("0")).height();
    FX = 0;
    FY += lineHeight;
    if (FY + lineHeight > printer.PageHeight()) {
        printer.NewPage();
        FY = 0;
    }
}

void PrinterTextChannel::Write(PrinterObject &printer, const QString &text)
{
    if (!FOpen)
        throw EInOutError::fileNotOpen();
    CanvasObject &canvas = *printer.canvas();
    QString run;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        canvas.TextOut(FX, FY, run);
        FX += canvas.TextExtent(run).width();
        run.clear();
    };
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\r')) {
            flush();
            FX = 0;
        } else if (ch == QLatin1Char('\n')) {
            flush();
            newLine(printer);
        } else {
            run += ch;
        }
    }
    flush();
}
