#include "tools/krvre/reporteditor.h"

#include "tools/krvre/reditmainform.h"

#include "core/errors.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "ide/connection/conform.h"
#include "ide/connection/connectvalues.h"

#include <QApplication>

#include <memory>

namespace reporteditor_p {
namespace {
const QString reportEditorTitle = QStringLiteral("Dravex Report Editor");
} // namespace
} // namespace reporteditor_p

void ApplyReportEditorValues(TMConnect &connection, const TConnectValues &values)
{
    TConnectValues editorValues = values;
    bool ok = false;
    editorValues.TimeOut.trimmed().toInt(&ok);
    if (!ok)
        editorValues.TimeOut = QString::number(ReportEditorTimeOutMinutes);
    ApplyConnectValues(connection, editorValues);
    connection.Authorization()->SetApplication(reporteditor_p::reportEditorTitle);
}

int ReportEditorMain(TReportEditorEnvironment &environment)
{
    QGuiApplication::setApplicationDisplayName(reporteditor_p::reportEditorTitle);
    auto conForm = std::make_unique<TConForm>(nullptr, environment.SettingsFile);
    TConnectValues values;
    const bool confirmed =
        environment.AskConnection ? environment.AskConnection(values) : AskConnectValues(*conForm, values);
    if (!confirmed)
        return ReportEditorCancelled;

    TForm11 window;
    try {
        ApplyReportEditorValues(*window.CacheConnect, values);
        window.CacheConnect->SetActive(true);
    } catch (const KorvelError &e) {
        MessageDlgCentered(e.message(), mtError, mbOK);
        return ReportEditorFailed;
    }
    if (!window.CacheConnect->Active())
        return ReportEditorFailed;
    conForm.reset();

    if (environment.RunWindow) {
        environment.RunWindow(window);
    } else {
        window.show();
        QApplication::exec();
    }
    return ReportEditorOk;
}
