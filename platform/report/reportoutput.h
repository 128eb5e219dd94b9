#pragma once
// What leaves the engine: prepared pages printed through QPrinter, written as PDF through
// QPdfWriter, or exported by the six export filters (text, CSV, HTML as a table, HTML as placed
// boxes, RTF, spreadsheet XML). Everything reads the display lists only.
//
// Exports arrange the text items of each page in rows: items whose tops are equal form one row,
// rows from the top, cells from the left.

#include "platform/report/reportprepared.h"

#include <QObject>
#include <QPointer>

class QPrinter;

namespace ReportOutput {

// The 1-based page numbers a range text selects, in print order: "" all pages, "3", "1,3-5",
// "4-" (to the end); numbers outside 1..pageCount are dropped. EReportError for text that is no
// range.
QList<int> parsePageRange(const QString &range, int pageCount);

// Prints the pages of the range, `copies` times, collated (1 2 3 1 2 3) or not (1 1 2 2 3 3).
// False when the printer could not start.
bool print(const TfrPreparedReport &report, QPrinter &printer, const QString &range = QString(), int copies = 1,
           bool collate = true);
// A PDF of every page; EReportError when the file cannot be written.
void writePdf(const TfrPreparedReport &report, const QString &fileName);

// Text items per page in rows (see the top of the file).
QList<QList<QStringList>> rows(const TfrPreparedReport &report);

} // namespace ReportOutput

// An export format. Every filter that exists is offered by the preview's save command.
class TfrExportFilter : public QObject {
    Q_OBJECT
public:
    explicit TfrExportFilter(QObject *owner = nullptr);
    ~TfrExportFilter() override;
    // What the save dialog shows, and the file name extension (without the dot).
    virtual QString Description() const = 0;
    virtual QString Extension() const = 0;
    virtual QByteArray Export(const TfrPreparedReport &report) const = 0;
    // Writes the export to the file; EReportError when it cannot be written.
    void ExportToFile(const TfrPreparedReport &report, const QString &fileName) const;
    // The filters alive now, in the order they were made.
    static QList<TfrExportFilter *> Available();
};

class TfrTextExport : public TfrExportFilter {
    Q_OBJECT
public:
    using TfrExportFilter::TfrExportFilter;
    QString Description() const override { return QStringLiteral("Text file"); }
    QString Extension() const override { return QStringLiteral("txt"); }
    QByteArray Export(const TfrPreparedReport &report) const override;
};

class TfrCSVExport : public TfrExportFilter {
    Q_OBJECT
public:
    using TfrExportFilter::TfrExportFilter;
    QString Description() const override { return QStringLiteral("CSV file"); }
    QString Extension() const override { return QStringLiteral("csv"); }
    QByteArray Export(const TfrPreparedReport &report) const override;
};

// HTML with one table per page.
class TfrHTMExport : public TfrExportFilter {
    Q_OBJECT
public:
    using TfrExportFilter::TfrExportFilter;
    QString Description() const override { return QStringLiteral("HTML file (table)"); }
    QString Extension() const override { return QStringLiteral("htm"); }
    QByteArray Export(const TfrPreparedReport &report) const override;
};

// HTML with every item placed where the page has it.
class TfrHTML2Export : public TfrExportFilter {
    Q_OBJECT
public:
    using TfrExportFilter::TfrExportFilter;
    QString Description() const override { return QStringLiteral("HTML file (page layout)"); }
    QString Extension() const override { return QStringLiteral("html"); }
    QByteArray Export(const TfrPreparedReport &report) const override;
};

class TfrRTFExport : public TfrExportFilter {
    Q_OBJECT
public:
    using TfrExportFilter::TfrExportFilter;
    QString Description() const override { return QStringLiteral("RTF file"); }
    QString Extension() const override { return QStringLiteral("rtf"); }
    QByteArray Export(const TfrPreparedReport &report) const override;
};

class TfrXMLExcelExport : public TfrExportFilter {
    Q_OBJECT
public:
    using TfrExportFilter::TfrExportFilter;
    QString Description() const override { return QStringLiteral("Spreadsheet XML file"); }
    QString Extension() const override { return QStringLiteral("xml"); }
    QByteArray Export(const TfrPreparedReport &report) const override;
};
