// Feeds arbitrary bytes to the stored-template reader (layout, then document) and to the
// prepared-report reader. Only EReportError may come out; whatever was read must save and read
// again to the same bytes, and a report that refused a template keeps its one page.
#include "fuzz/fuzzcheck.h"
#include "platform/report/reportobjects.h"
#include "platform/report/reportprepared.h"
#include "platform/report/reporttemplate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool stored : {true, false}) {
        TfrReport report;
        try {
            const QByteArray document = stored ? ReportTemplate::unwrap(bytes) : bytes;
            ReportTemplate::load(report, document);
        } catch (const EReportError &) {
            require(report.Pages().size() == 1);
            continue;
        }
        const QByteArray saved = ReportTemplate::save(report);
        TfrReport again;
        ReportTemplate::load(again, saved);
        require(ReportTemplate::save(again) == saved);
    }
    TfrPreparedReport prepared;
    try {
        prepared.load(bytes);
    } catch (const EReportError &) {
        return 0;
    }
    TfrPreparedReport again;
    again.load(prepared.save());
    require(again.pages == prepared.pages);
    return 0;
}
