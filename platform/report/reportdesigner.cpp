/*
 * Turns the dialog's result into a plain yes or no, with a local settings object, declared first
 * so it outlives the form, replacing null settings.
 */
#include "platform/report/reportdesigner.h"

#include "platform/report/designereditors.h"
#include "platform/report/designerform.h"
#include "platform/report/reportobjects.h"

bool DesignReport(TfrReport *report, TfrDesigner *settings, QWidget *parent)
{
    if (!report)
        throw EReportError(QStringLiteral("There is no report to design"));
    TfrDesigner defaults;
    TfrDesignerForm form(report, settings ? settings : &defaults, parent);
    return DesignerDialogs::exec(form) == QDialog::Accepted;
}
