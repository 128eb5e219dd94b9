/*
 * Turns the finished pages of a prepared report into paper, a PDF or the bytes of an export
 * format, without changing the report. Printing and PDF share one route: each page gets its own
 * paper layout and is then painted, scaled from points to the device. The export filters build
 * bytes instead. CSV, plain HTML, RTF and the Excel XML start from the grid of text cells that
 * rows() makes, while the text and positioned HTML exports read the display items themselves.
 * Filters enter a process-wide list when constructed and leave it when destroyed, and ExportToFile
 * puts the bytes of any of them on disk.
 */
#include "platform/report/reportoutput.h"

#include "platform/report/reportobjects.h"

#include <QFile>
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <algorithm>

namespace reportoutput_p {
namespace {

// The shared list of living filters, in order of creation. It is built on the first call, so a
// filter constructed during static initialisation already finds it ready. There is no lock: create
// and destroy filters on one thread.
QList<TfrExportFilter *> &filters()
{
    static QList<TfrExportFilter *> list;
    return list;
}

// Prints one page scaled from points to the device.
void paintOnDevice(QPainter &painter, const TfrPreparedPage &page, const QRectF &target)
{
    painter.save();
    painter.translate(target.topLeft());
    // Width alone sets the scale for both axes, so the page keeps its proportions and the target's
    // height plays no part. A page 600 points wide on a target 5000 pixels wide is scaled by about
    // 8.33. A page without width is painted at scale 1 instead of dividing by zero.
    const double scale = page.size.width() > 0 ? target.width() / page.size.width() : 1;
    painter.scale(scale, scale);
    paintPreparedPage(painter, page);
    painter.restore();
}

// The margins are zero, so the PDF painter's origin is the corner of the paper and item positions
// need no offset.
QPageLayout layoutFor(const TfrPreparedPage &page)
{
    // The size as the page has it: a wide page is a wide custom size, not a turned one.
    return QPageLayout(QPageSize(page.size, QPageSize::Point), QPageLayout::Portrait, QMarginsF());
}

QString htmlEscaped(const QString &text)
{
    // Escaping comes first; the other way round the inserted <br> would itself be escaped and show
    // as text. "a<b", a line feed and "c" become "a&lt;b<br>c".
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

QByteArray rtfEscaped(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            out += '\\';
            out += char(u);
        } else if (c == QLatin1Char('\n')) {
            // The space ends the control word; without it a following letter would be read as part
            // of its name.
            out += "\\line ";
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // Signed 16-bit, with "?" for readers without Unicode.
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: 5" pipe becomes "5"" pipe". Other text passes unchanged.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace
} // namespace reportoutput_p

namespace ReportOutput {

// Reads a list such as "2-4,1" into 1-based page numbers, here 2, 3, 4, 1: the order is kept and a
// page named twice comes twice. Blank text means all pages. Numbers outside 1 to pageCount are
// dropped silently, and a backward range like "5-3" gives nothing, so the result can be empty;
// callers may index pages with p - 1 unchecked. Malformed text, including an empty piece between
// commas, raises EReportError.
QList<int> parsePageRange(const QString &range, int pageCount)
{
    QList<int> pages;
    const QString text = range.trimmed();
    if (text.isEmpty()) {
        for (int p = 1; p <= pageCount; ++p)
            pages << p;
        return pages;
    }
    // At most nine digits, so toInt cannot overflow. The dash is captured separately to tell "3"
    // (page 3 alone) from "3-" (page 3 to the last).
    static const QRegularExpression part(QStringLiteral("^\\s*(\\d{1,9})\\s*(?:(-)\\s*(\\d{0,9}))?\\s*$"));
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const auto m = part.match(piece);
        if (!m.hasMatch())
            throw EReportError(QStringLiteral("\"%1\" is not a list of pages").arg(range));
        const int from = m.captured(1).toInt();
        int to = from;
        if (!m.captured(2).isEmpty())
            to = m.captured(3).isEmpty() ? pageCount : m.captured(3).toInt();
        for (int p = from; p <= to && p <= pageCount; ++p)
            if (p >= 1)
                pages << p;
    }
    return pages;
}

// Returns true when the range selects no page, since nothing had to be printed, and false when the
// painter cannot start on the printer. A malformed range raises EReportError before the printer is
// touched.
bool print(const TfrPreparedReport &report, QPrinter &printer, const QString &range, int copies, bool collate)
{
    const QList<int> pages = parsePageRange(range, report.count());
    if (pages.isEmpty())
        return true;
    // Copies are spelled out as repeated pages. Pages 1 and 2 in two copies go out as 1, 2, 1, 2
    // when collated and as 1, 1, 2, 2 otherwise; a count below 1 is taken as 1.
    QList<int> order;
    const int n = qMax(1, copies);
    if (collate) {
        for (int c = 0; c < n; ++c)
            order += pages;
    } else {
        for (int p : pages)
            for (int c = 0; c < n; ++c)
                order << p;
    }
    // The first page begins with the painter, not with newPage(), so its layout has to be set
    // beforehand.
    printer.setPageLayout(reportoutput_p::layoutFor(report.pages[order.first() - 1]));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    bool first = true;
    for (int p : order) {
        const TfrPreparedPage &page = report.pages[p - 1];
        if (!first) {
            // A layout takes effect with the next page started, so it must precede newPage().
            printer.setPageLayout(reportoutput_p::layoutFor(page));
            printer.newPage();
        }
        first = false;
        reportoutput_p::paintOnDevice(painter, page, printer.pageLayout().fullRectPixels(printer.resolution()));
    }
    painter.end();
    return true;
}

// Writes one PDF page per report page, each in its own size. Raises EReportError when the file
// cannot be opened; opening it empties an existing file.
void writePdf(const TfrPreparedReport &report, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, file.errorString()));
    QPdfWriter writer(&file);
    // At 72 dots per inch one device unit is one point, so the pages are painted at scale 1.
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("Korvel"));
    if (report.count() == 0) {
        // An empty report is still a valid document of one blank page.
        QPainter painter(&writer);
        // Leaving the block ends the painter, which completes the document while the writer and
        // the file still exist.
        return;
    }
    writer.setPageLayout(reportoutput_p::layoutFor(report.pages.first()));
    QPainter painter(&writer);
    for (int i = 0; i < report.count(); ++i) {
        if (i > 0) {
            writer.setPageLayout(reportoutput_p::layoutFor(report.pages[i]));
            writer.newPage();
        }
        reportoutput_p::paintOnDevice(painter, report.pages[i], QRectF(QPointF(0, 0), report.pages[i].size));
    }
}

// Gives for each page its rows from top to bottom, and in each row its cells from left to right. A
// page without text yields an empty list, so indexes still match the report's pages. Cells are not
// aligned between rows: a row has just as many as it has distinct left edges, and the second cell
// of one row may stand elsewhere than the second of the next.
QList<QList<QStringList>> rows(const TfrPreparedReport &report)
{
    QList<QList<QStringList>> out;
    for (const TfrPreparedPage &page : report.pages) {
        // Rounded tops, so items of one band that differ by a fraction stay in one row.
        QMap<qint64, QMap<qint64, QString>> grid;
        for (const TfrDisplayItem &item : page.items) {
            if (item.kind != TfrDisplayItem::Text)
                continue;
            // The sorted maps do the ordering. Tops 99.6 and 100.4 both fall in row 100; left
            // edges are told apart to a hundredth of a point, so 28.35 becomes key 2835.
            QString &cell = grid[qRound64(item.rect.y())][qRound64(item.rect.x() * 100)];
            // Texts at the same spot are joined by a space in item order, so neither overwrites
            // the other.
            cell = cell.isEmpty() ? item.text : cell + QLatin1Char(' ') + item.text;
        }
        QList<QStringList> pageRows;
        for (const auto &row : grid)
            pageRows << QStringList(row.values());
        out << pageRows;
    }
    return out;
}

} // namespace ReportOutput

// ---- Filters ----------------------------------------------------------------------------------------

TfrExportFilter::TfrExportFilter(QObject *owner) : QObject(owner)
{
    reportoutput_p::filters().append(this);
}

TfrExportFilter::~TfrExportFilter()
{
    reportoutput_p::filters().removeAll(this);
}

// Hands out a copy of the list, which later creation or destruction of filters does not change;
// the pointers in it do not keep the filters alive.
QList<TfrExportFilter *> TfrExportFilter::Available()
{
    return reportoutput_p::filters();
}

void TfrExportFilter::ExportToFile(const TfrPreparedReport &report, const QString &fileName) const
{
    // A failed write leaves an existing file as it was.
    QSaveFile file(fileName);
    // The chain stops at the first failure. The target is replaced only by commit(); without it
    // QSaveFile discards what was written, also when Export throws.
    if (!file.open(QIODevice::WriteOnly) || file.write(Export(report)) < 0 || !file.commit())
        throw EReportError(QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, file.errorString()));
}

QByteArray TfrTextExport::Export(const TfrPreparedReport &report) const
{
    // Each text item at a character column from its left edge (6 points a character); lines of a
    // memo on lines of their own; pages separated by a form feed.
    QString out;
    for (int p = 0; p < report.count(); ++p) {
        if (p > 0)
            out += QLatin1Char('\f');
        // Items are grouped by rounded top, as in rows(), but kept as pointers into the report,
        // because their left edges are still needed for the columns.
        QMap<qint64, QList<const TfrDisplayItem *>> lines;
        for (const TfrDisplayItem &item : report.pages[p].items)
            if (item.kind == TfrDisplayItem::Text)
                lines[qRound64(item.rect.y())].append(&item);
        // The leftmost text of the page becomes column 0, so the page margin does not turn into
        // leading spaces. The start value survives only on a page without text, where no row uses
        // it.
        double left = 1e9;
        for (const TfrDisplayItem &item : report.pages[p].items)
            if (item.kind == TfrDisplayItem::Text)
                left = std::min(left, item.rect.x());
        for (auto &row : lines) {
            // Padding only ever extends a line to the right, so items must come in order of their
            // left edge; the stable sort keeps item order for equal edges.
            std::stable_sort(row.begin(), row.end(),
                             [](const TfrDisplayItem *a, const TfrDisplayItem *b) { return a->rect.x() < b->rect.x(); });
            QStringList built;
            for (const TfrDisplayItem *item : row) {
                // With the leftmost text at 28.35, an item at 100.35 gets (100.35 - 28.35) / 6 =
                // column 12.
                const int column = int((item->rect.x() - left) / 6 + 0.5);
                const QStringList parts = item->text.split(QLatin1Char('\n'));
                // Line i of every memo in the row goes to output line i, so a two-line memo beside
                // a one-line one shares its first line with it.
                for (int i = 0; i < parts.size(); ++i) {
                    while (built.size() <= i)
                        built << QString();
                    QString &line = built[i];
                    // Pads to the item's column. When earlier text already reaches or passes it,
                    // one space keeps the two apart and the item starts further right; nothing is
                    // cut.
                    if (line.size() < column)
                        line += QString(column - line.size(), QLatin1Char(' '));
                    else if (!line.isEmpty())
                        line += QLatin1Char(' ');
                    line += parts[i];
                }
            }
            for (const QString &line : built)
                out += line + QLatin1String("\r\n");
        }
    }
    return out.toUtf8();
}

// The pages run on without a mark between them, and rows may differ in their number of fields.
QByteArray TfrCSVExport::Export(const TfrPreparedReport &report) const
{
    QString out;
    for (const auto &page : ReportOutput::rows(report))
        for (const QStringList &row : page) {
            QStringList fields;
            for (const QString &cell : row)
                fields << reportoutput_p::csvField(cell);
            out += fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
        }
    return out.toUtf8();
}

// One table per page, with ids page1, page2 and so on, and a rule between pages. Only the text and
// its order survive; positions, fonts and pictures are not carried over.
QByteArray TfrHTMExport::Export(const TfrPreparedReport &report) const
{
    QString out = QStringLiteral("<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>Report</title></head>\n<body>\n");
    const auto pages = ReportOutput::rows(report);
    for (int p = 0; p < pages.size(); ++p) {
        out += QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"2\" id=\"page%1\">\n").arg(p + 1);
        for (const QStringList &row : pages[p]) {
            out += QLatin1String("<tr>");
            for (const QString &cell : row)
                out += QLatin1String("<td>") + reportoutput_p::htmlEscaped(cell) + QLatin1String("</td>");
            out += QLatin1String("</tr>\n");
        }
        out += QLatin1String("</table>\n");
        if (p + 1 < pages.size())
            out += QLatin1String("<hr>\n");
    }
    out += QLatin1String("</body>\n</html>\n");
    return out.toUtf8();
}

// Keeps the look of the page: each item becomes an absolutely positioned box inside its page's
// box, measured in points from the page's corner.
QByteArray TfrHTML2Export::Export(const TfrPreparedReport &report) const
{
    QString out = QStringLiteral("<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>Report</title>\n"
                                 "<style>.page{position:relative;border:1px solid #999;margin:8px auto;background:#fff}"
                                 ".page div{position:absolute;overflow:hidden}</style></head>\n<body>\n");
    // QString::number ignores the user's locale, so the decimal sign is the point that CSS
    // requires.
    auto pt = [](double v) { return QString::number(v, 'g', 10) + QLatin1String("pt"); };
    for (const TfrPreparedPage &page : report.pages) {
        out += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n")
                   .arg(pt(page.size.width()), pt(page.size.height()));
        for (const TfrDisplayItem &item : page.items) {
            QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4")
                                .arg(pt(item.rect.x()), pt(item.rect.y()), pt(item.rect.width()), pt(item.rect.height()));
            if (!item.color.isEmpty())
                style += QLatin1String(";background:") + item.color.toHtmlEscaped();
            QString body;
            switch (item.kind) {
            case TfrDisplayItem::Text:
                style += QStringLiteral(";font-size:%1").arg(pt(item.fontSize));
                if (item.bold)
                    style += QLatin1String(";font-weight:bold");
                // 1 is right and 2 is centred, the order of TfrMemoView::TAlignment; left is the
                // default and needs no style.
                if (item.alignment == 1)
                    style += QLatin1String(";text-align:right");
                else if (item.alignment == 2)
                    style += QLatin1String(";text-align:center");
                if (item.frame)
                    style += QLatin1String(";border:1px solid #000");
                body = reportoutput_p::htmlEscaped(item.text);
                break;
            case TfrDisplayItem::Line:
                // Only the top border is drawn, so a line item appears as a horizontal rule along
                // the upper edge of its box.
                style += QStringLiteral(";border-top:%1 solid #000").arg(pt(item.lineWidth));
                break;
            case TfrDisplayItem::Rect:
                style += QStringLiteral(";border:%1 solid #000").arg(pt(item.lineWidth));
                break;
            case TfrDisplayItem::Picture:
                if (!item.picture.isEmpty())
                    body = QStringLiteral("<img src=\"data:image;base64,%1\" style=\"width:100%;height:100%\">")
                               .arg(QString::fromLatin1(item.picture.toBase64()));
                break;
            }
            // Both places are filled in one call, so a "%1" or "%2" inside the report's text stays
            // as it is; chained calls would replace it.
            out += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, body);
        }
        out += QLatin1String("</div>\n");
    }
    out += QLatin1String("</body>\n</html>\n");
    return out.toUtf8();
}

// One paragraph per row with its cells separated by tabs, so columns follow the reader's tab
// stops, not the items' positions. The header sets a single font at \fs20, which is 10 points
// because RTF counts in half points.
QByteArray TfrRTFExport::Export(const TfrPreparedReport &report) const
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}\\f0\\fs20\r\n";
    const auto pages = ReportOutput::rows(report);
    for (int p = 0; p < pages.size(); ++p) {
        if (p > 0)
            out += "\\page\r\n";
        for (const QStringList &row : pages[p]) {
            QByteArray line;
            for (int i = 0; i < row.size(); ++i) {
                if (i > 0)
                    line += "\\tab ";
                line += reportoutput_p::rtfEscaped(row[i]);
            }
            out += "\\pard " + line + "\\par\r\n";
        }
    }
    out += "}\r\n";
    return out;
}

// Writes an Excel 2003 XML workbook with one worksheet per page, also for a page without text. The
// numbered sheet names keep them distinct, as Excel requires.
QByteArray TfrXMLExcelExport::Export(const TfrPreparedReport &report) const
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeProcessingInstruction(QStringLiteral("mso-application"), QStringLiteral("progid=\"Excel.Sheet\""));
    const QString ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    // Declared before the first element, so both declarations land on Workbook. The prefix is
    // needed besides the default because a default namespace does not apply to attributes such as
    // ss:Name and ss:Type.
    xml.writeDefaultNamespace(ss);
    xml.writeNamespace(ss, QStringLiteral("ss"));
    xml.writeStartElement(ss, QStringLiteral("Workbook"));
    const auto pages = ReportOutput::rows(report);
    for (int p = 0; p < pages.size(); ++p) {
        xml.writeStartElement(ss, QStringLiteral("Worksheet"));
        xml.writeAttribute(ss, QStringLiteral("Name"), QStringLiteral("Page %1").arg(p + 1));
        xml.writeStartElement(ss, QStringLiteral("Table"));
        for (const QStringList &row : pages[p]) {
            xml.writeStartElement(ss, QStringLiteral("Row"));
            for (const QString &cell : row) {
                xml.writeStartElement(ss, QStringLiteral("Cell"));
                xml.writeStartElement(ss, QStringLiteral("Data"));
                bool number = false;
                // The conversion follows the C locale whatever the user's settings: "12.50" is a
                // Number, while "1,234.50", an empty cell or two joined texts are Strings. The
                // cell's text is written unchanged in either case.
                cell.toDouble(&number);
                xml.writeAttribute(ss, QStringLiteral("Type"), number ? QStringLiteral("Number") : QStringLiteral("String"));
                xml.writeCharacters(cell);
                xml.writeEndElement();
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}
