#include "platform/report/reportdesigner.h"

#include "platform/report/reportobjects.h"

// Replaced by the designer window itself.
bool DesignReport(TfrReport *, TfrDesigner *, QWidget *) {
    throw EReportError(QStringLiteral("The report designer is not available in this program"));
}
