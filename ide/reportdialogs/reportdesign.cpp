/*
 * Edits a report component's template from the form designer and lets the report designer save
 * back into that component while it runs. Edit turns the stored bytes into a report, sets the
 * static Store callback and calls Design; the load and save hooks ask for names through the
 * reports dialog and reach the component through Store alone. When Design returns, Edit either
 * keeps the result or writes the old bytes back. The service ties this together: it binds the
 * hooks to one designer and publishes that designer in Settings, which later edits then use.
 */
#include "ide/reportdialogs/reportdesign.h"

#include "ide/reportdialogs/reportsform.h"

#include "core/prompts.h"
#include "ide/workbench/workbench.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/reportobjects.h"
#include "platform/report/reporttemplate.h"

namespace reportdesign_p {
namespace {

// A placeholder, compared exactly and with case. A save under it asks for a real name, and Edit
// does not copy it into Data.
const QString UntitledReport = QStringLiteral("Untitled");

std::unique_ptr<TDesignPropertyEditor> makeDataEditor(const TDesignEditContext &context)
{
    return std::make_unique<TReportDesignProperty>(context);
}

// Puts back what a Data edit changed on the designer and the session, however the edit ends.
class TSessionGuard {
public:
    // Takes its copy of the restrictions at construction, so it must be made before Edit sets its
    // own.
    explicit TSessionGuard(TfrDesigner &settings) : FSettings(settings), FRestrictions(settings.Restrictions) {}
    ~TSessionGuard()
    {
        // Store holds references to local variables of Edit. Clearing it here keeps a later save
        // from calling into a stack frame that is gone.
        FSettings.Restrictions = FRestrictions;
        TReportDesignSession::Store = nullptr;
    }
    TSessionGuard(const TSessionGuard &) = delete;
    TSessionGuard &operator=(const TSessionGuard &) = delete;

private:
    TfrDesigner &FSettings;
    int FRestrictions;
};

} // namespace
} // namespace reportdesign_p

std::function<bool(TfrReport *, TfrDesigner *, QWidget *)> TReportDesignSession::Design = DesignReport;
TfrDesigner *TReportDesignSession::Settings = nullptr;
std::function<void(TfrReport *)> TReportDesignSession::Store;

int DataEditorRestrictions()
{
    return TfrDesigner::frdrDontCreateReport | TfrDesigner::frdrDontLoadReport | TfrDesigner::frdrDontPreviewReport;
}

// ---- The Data row -----------------------------------------------------------------------------------

QString TReportDesignProperty::GetValue() const
{
    // A missing value and an empty text look the same to the user.
    const std::optional<FormValue> value = ValueOf();
    const QString data = value ? value->text : QString();
    return data.isEmpty() ? QStringLiteral("(None)") : data;
}

void TReportDesignProperty::Edit()
{
    // With several components selected, the template of the first one is edited; with none,
    // nothing happens.
    if (FContext.Targets.isEmpty())
        return;
    IDesignEditHost *host = FContext.Host;
    const TDesignTarget target = FContext.Targets.first();
    TfrDesigner plain;
    TfrDesigner &settings = TReportDesignSession::Settings ? *TReportDesignSession::Settings : plain;
    reportdesign_p::TSessionGuard guard(settings);
    // Replaces the designer's restrictions instead of adding to them. The guard above has already
    // kept the old ones.
    settings.Restrictions = DataEditorRestrictions();

    const std::optional<FormValue> stored = ReadTargetValue(host->Document(), target, QStringLiteral("ReportForm"));
    // A property that is missing or not binary counts as an empty template, and undoing the edit
    // then means clearing the property.
    const QByteArray backup = stored && stored->kind == FormValue::Kind::Binary ? stored->bytes : QByteArray();
    const std::optional<FormValue> dataValue = ValueOf();
    const QString data = dataValue ? dataValue->text : QString();

    TfrReport report;
    try {
        if (!backup.isEmpty())
            ReportTemplate::load(report, ReportTemplate::unwrap(backup));
    } catch (const EReportError &e) {
        // The template could not be read. Nothing has been written yet, so there is nothing to put
        // back.
        userPrompts()->message(e.message(), mtError, mbOK, QString());
        return;
    }
    report.Data = data;
    if (!data.isEmpty())
        report.Filename = data;

    const QString formPath = QStringLiteral("ReportForm");
    // Reads the property again at each call, because a save in the designer may have changed it
    // since the edit began. Equal bytes are not written: a cancel with no save in between leaves
    // the property alone, while a cancel after a save finds other bytes and writes the backup.
    // Empty bytes clear the property.
    auto writeForm = [host, &target, &formPath](const QByteArray &bytes) {
        const std::optional<FormValue> now = ReadTargetValue(host->Document(), target, formPath);
        const QByteArray current = now && now->kind == FormValue::Kind::Binary ? now->bytes : QByteArray();
        if (current == bytes)
            return;
        host->WriteValue({target}, formPath, bytes.isEmpty() ? std::nullopt : std::optional<FormValue>(FormValue::binary(bytes)));
    };
    auto templateOf = [](const TfrReport &r) { return ReportTemplate::wrap(ReportTemplate::save(r)); };
    // Captures the two lambdas by reference, so it may be called only while Edit is running.
    TReportDesignSession::Store = [host, &writeForm, &templateOf](TfrReport *r) {
        host->Document().SetModified(true);
        writeForm(templateOf(*r));
    };

    bool kept = false;
    try {
        kept = TReportDesignSession::Design(&report, &settings, host->DialogParent());
    } catch (const EReportError &e) {
        // No designer to run: the component stays as it was, and the user hears why.
        writeForm(backup);
        userPrompts()->message(e.message(), mtError, mbOK, QString());
        return;
    } catch (...) {
        // Any other exception also undoes what was saved during the run, then goes on to the
        // caller.
        writeForm(backup);
        throw;
    }
    if (!kept) {
        writeForm(backup);
        return;
    }
    // A report saved under a name keeps that name; one never named keeps the Data it had.
    const QString name = report.Filename;
    // With Data "Invoice", a report still called "Invoice" leaves Data alone, and one saved as
    // "Invoice2" changes it.
    if (!name.isEmpty() && name != reportdesign_p::UntitledReport && name != data)
        SetFormValue(FormValue::stringValue(name));
    writeForm(templateOf(report));
}

void RegisterReportDesignEditor(TPropertyEditorRegistry &registry)
{
    registry.Register(QStringLiteral("String"), QStringLiteral("TfrReport"), QStringLiteral("Data"),
                      reportdesign_p::makeDataEditor);
}

// ---- The designer's hooks ---------------------------------------------------------------------------

TReportDesignerHooks::TReportDesignerHooks(TReportsForm &dialog, std::function<QString()> currentClass)
    : RunDialog([](TReportsForm &form) { return form.exec() == QDialog::Accepted; }), FDialog(dialog),
      FCurrentClass(std::move(currentClass))
{
}

// The class is asked for at each call, so the dialog lists the reports of the class that is
// current now. On cancel reportName keeps its old value.
bool TReportDesignerHooks::ask(bool saveMode, QString &reportName)
{
    FDialog.SetSaveMode(saveMode);
    FDialog.Prefix = FCurrentClass ? FCurrentClass() : QString();
    if (!RunDialog(FDialog))
        return false;
    reportName = FDialog.ReportName;
    return true;
}

// Picks a name and nothing more; the report passed in is not used.
void TReportDesignerHooks::LoadReport(TfrReport *, QString &reportName, bool &opened)
{
    opened = ask(false, reportName);
}

// A plain save stores at once, and asks for a name afterwards if the report is still untitled;
// cancelling that question gives saved = false although the template has been stored. Save As asks
// first, so a cancel there stores nothing.
void TReportDesignerHooks::SaveReport(TfrReport *report, QString &reportName, bool saveAs, bool &saved)
{
    // Outside a Data edit Store is empty and this does nothing, yet the save still counts as done.
    auto store = [report] {
        if (report && TReportDesignSession::Store)
            TReportDesignSession::Store(report);
    };
    if (!saveAs)
        store();
    if (saveAs || reportName == reportdesign_p::UntitledReport) {
        QString chosen;
        if (!ask(true, chosen)) {
            saved = false;
            return;
        }
        reportName = chosen;
        if (report)
            report->Filename = chosen;
        if (saveAs)
            store();
    }
    saved = true;
}

// The handlers capture this object, so it must outlive any load or save of the designer.
void TReportDesignerHooks::Bind(TfrDesigner &designer)
{
    designer.OnLoadReport = [this](TfrReport *report, QString &name, bool &opened) { LoadReport(report, name, opened); };
    designer.OnSaveReport = [this](TfrReport *report, QString &name, bool saveAs, bool &saved) {
        SaveReport(report, name, saveAs, saved);
    };
}

// ---- The service ------------------------------------------------------------------------------------

TReportDialogsService::TReportDialogsService(IWorkbench &workbench) : FDesigner(std::make_unique<TfrDesigner>())
{
    // The hooks keep a reference to the reports dialog and ask the workbench for the current
    // class, so both must live as long as the hooks are used.
    TMConnect &connection = workbench.Server().Connection();
    auto *reports = new TReportsForm(connection, workbench.MainWindow());
    workbench.RegisterDialog(QStringLiteral("ReportsForm"), reports);
    workbench.RegisterDialog(QStringLiteral("CopyReportForm"), new TCopyReportForm(connection, workbench.MainWindow()));
    workbench.RegisterDialog(QStringLiteral("RenameReportForm"), new TRenameReportForm(connection, workbench.MainWindow()));
    FDesigner->CloseQuery = true;
    FHooks = std::make_unique<TReportDesignerHooks>(*reports, [&workbench] { return workbench.ClassWorkspace().CurrentClassName(); });
    FHooks->Bind(*FDesigner);
    TReportDesignSession::Settings = FDesigner.get();
    RegisterReportDesignEditor(TPropertyEditorRegistry::instance());
}

TReportDialogsService::~TReportDialogsService()
{
    // Clears the pointer only if it is still this service's designer, so one set by someone else
    // stays.
    if (TReportDesignSession::Settings == FDesigner.get())
        TReportDesignSession::Settings = nullptr;
}
