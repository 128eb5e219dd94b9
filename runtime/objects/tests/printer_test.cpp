// The printer wrapper printing to PDF files (these machines have no printer): text mode and canvas
// jobs read back with pdftotext, the order of job steps, and an aborted job that leaves the
// earlier file alone.

#include "dialogtesting.h"

#include "runtime/objects/canvas.h"
#include "runtime/objects/fileerrors.h"
#include "runtime/objects/printer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace rttest {
namespace {

class PrinterTest : public WrapperTest {
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        registerDialogWrappers();
        ASSERT_TRUE(dir.isValid());
        previousOutput = PrinterObject::pdfOutputFile();
        PrinterObject::setPdfOutputFile(pdf());
        printer.reset(createByName<TMPrinter>(u"TMPrinter"));
        ASSERT_TRUE(printer);
        if (PrinterObject::instance()->hasSystemPrinters())
            GTEST_SKIP() << "this machine has a printer: jobs would not go to a PDF file";
    }
    void TearDown() override
    {
        printer.reset();
        PrinterObject::setPdfOutputFile(previousOutput);
    }

    QString pdf() const { return dir.filePath(QStringLiteral("out.pdf")); }
    QByteArray call(const char *method, const QByteArray &args = QByteArray())
    {
        return callMethod(*printer, method, args);
    }
    TMCanvas &canvas() const
    {
        return *dynamic_cast<TMCanvas *>(TMComponent::FindByHandle(getProperty(*printer, "Canvas").toInt()));
    }

    // The text of the PDF's pages (all of them when page is 0), as pdftotext reads it.
    static QString pdfText(const QString &file, int page = 0)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty())
            return QString();
        QStringList arguments{QStringLiteral("-layout")};
        if (page > 0)
            arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
        arguments << file << QStringLiteral("-");
        QProcess process;
        process.start(tool, arguments);
        if (!process.waitForFinished(20000) || process.exitCode() != 0)
            return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(process.readAllStandardError()));
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    static bool havePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

    QTemporaryDir dir;
    QString previousOutput;
    std::unique_ptr<TMPrinter> printer;
};

TEST_F(PrinterTest, TextModePrintsLinesDownThePagesOfOneJob)
{
    EXPECT_EQ(stringsOf(*printer, "Printers"), QStringList{PrinterObject::pdfPrinterName()});
    EXPECT_EQ(getProperty(*printer, "PrinterIndex"), "0");
    setProperty(*printer, "Title", "Lines");
    setProperty(*printer, "TextMode", "True");
    setProperty(*printer, "TextMode", "True"); // one job, not two
    EXPECT_EQ(getProperty(*printer, "Printing"), "True");
    EXPECT_EQ(getProperty(*printer, "PageNumber"), "1");
    call("WriteLn", listOf({"Hello printer"}));
    call("Write", listOf({"second "}));
    call("WriteLn", listOf({"line"}));
    // Enough lines to need a second page.
    const int pageLines = getProperty(*printer, "PageHeight").toInt() / 10 + 5;
    for (int i = 0; i < pageLines; ++i)
        call("WriteLn", listOf({QByteArray("row ") + QByteArray::number(i)}));
    EXPECT_GE(getProperty(*printer, "PageNumber").toInt(), 2);
    setProperty(*printer, "TextMode", "False");
    EXPECT_EQ(getProperty(*printer, "Printing"), "False");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(QFile::exists(pdf()));
    EXPECT_EQ(PrinterObject::instance()->lastPdfFile(), pdf());

    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: the PDF's text is not checked";
    const QString first = pdfText(pdf(), 1);
    EXPECT_TRUE(first.contains(QStringLiteral("Hello printer"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("second line"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("row 0"))) << first.toStdString();
    const QString last = QStringLiteral("row %1").arg(pageLines - 1);
    EXPECT_FALSE(first.contains(last));
    EXPECT_TRUE(pdfText(pdf()).contains(last));
}

TEST_F(PrinterTest, WritingOutsideTextModeAndJobStepsOutOfOrderAreReported)
{
    EXPECT_EQ(call("WriteLn", listOf({"lost"})), "");
    EXPECT_EQ(call("Write", listOf({"lost"})), "");
    EXPECT_EQ(call("EndDoc"), "");
    EXPECT_EQ(call("NewPage"), "");
    call("BeginDoc");
    EXPECT_EQ(call("BeginDoc"), "");
    // Text mode cannot start a second job: the mode stays off.
    EXPECT_THROW(setProperty(*printer, "TextMode", "True"), EInOutError);
    EXPECT_EQ(getProperty(*printer, "TextMode"), "False");
    call("EndDoc");
    EXPECT_EQ(promptTexts(), (QStringList{"MethodName: WriteLn ExceptionMessage: File not open",
                                          "MethodName: Write ExceptionMessage: File not open",
                                          "MethodName: EndDoc ExceptionMessage: Printer is not currently printing",
                                          "MethodName: NewPage ExceptionMessage: Printer is not currently printing",
                                          "MethodName: BeginDoc ExceptionMessage: Printing in progress"}));
}

TEST_F(PrinterTest, TheCanvasDrawsOnEveryPageOfAJob)
{
    call("BeginDoc");
    EXPECT_EQ(getProperty(*printer, "Printing"), "True");
    setProperty(*canvas().Font(), "Size", "20");
    callMethod(canvas(), "TextOut", listOf({50, 60, "First page text"}));
    callMethod(canvas(), "Rectangle", listOf({40, 40, 400, 120}));
    call("NewPage");
    EXPECT_EQ(getProperty(*printer, "PageNumber"), "2");
    callMethod(canvas(), "TextOut", listOf({50, 60, "Second page text"}));
    call("EndDoc");
    EXPECT_EQ(getProperty(*printer, "PageNumber"), "0");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('\n')).toStdString();
    // Outside a job the canvas has no device.
    EXPECT_EQ(callMethod(canvas(), "TextOut", listOf({1, 1, "x"})), "");
    EXPECT_EQ(promptTexts().size(), 1);

    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: the PDF's text is not checked";
    EXPECT_TRUE(pdfText(pdf(), 1).contains(QStringLiteral("First page text")));
    const QString second = pdfText(pdf(), 2);
    EXPECT_TRUE(second.contains(QStringLiteral("Second page text"))) << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("First page text")));
}

TEST_F(PrinterTest, AnAbortedJobLeavesTheEarlierFileAlone)
{
    {
        QFile earlier(pdf());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier print");
    }
    call("BeginDoc");
    callMethod(canvas(), "TextOut", listOf({10, 10, "never printed"}));
    call("Abort");
    EXPECT_EQ(getProperty(*printer, "Aborted"), "True");
    EXPECT_EQ(getProperty(*printer, "Printing"), "False");
    QFile earlier(pdf());
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "an earlier print");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.pdf")});
    // The next job clears the flag and replaces the file.
    call("BeginDoc");
    EXPECT_EQ(getProperty(*printer, "Aborted"), "False");
    call("EndDoc");
    earlier.close();
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_TRUE(earlier.readAll().startsWith("%PDF"));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(PrinterTest, PrinterSettingsAreThePrinterObjects)
{
    setProperty(*printer, "Orientation", "poLandscape");
    const int width = getProperty(*printer, "PageWidth").toInt();
    const int height = getProperty(*printer, "PageHeight").toInt();
    EXPECT_GT(width, height);
    setProperty(*printer, "Orientation", "poPortrait");
    EXPECT_EQ(getProperty(*printer, "PageWidth").toInt(), height);
    setProperty(*printer, "Copies", "2");
    std::unique_ptr<TMPrinter> second(createByName<TMPrinter>(u"TMPrinter"));
    EXPECT_EQ(getProperty(*second, "Copies"), "2");
    setProperty(*printer, "Copies", "1");
    EXPECT_EQ(getProperty(*printer, "Capabilities"), listOf({"pcCopies", "pcOrientation", "pcCollation"}));
    // Read-only properties ignore writes; an index outside the list raises.
    setProperty(*printer, "Printing", "True");
    EXPECT_EQ(getProperty(*printer, "Printing"), "False");
    EXPECT_THROW(setProperty(*printer, "PrinterIndex", "3"), EPrinter);
    setProperty(*printer, "PrinterIndex", "-1");
    EXPECT_EQ(getProperty(*printer, "PrinterIndex"), "0");
    auto *fonts = dynamic_cast<TMStrings *>(TMComponent::FindByHandle(getProperty(*printer, "Fonts").toInt()));
    ASSERT_TRUE(fonts);
    EXPECT_EQ(fonts->List().count(), PrinterObject::instance()->fonts()->count());
}

} // namespace
} // namespace rttest
