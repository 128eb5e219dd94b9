#pragma once
// The report wrappers the server creates by class name: TMFReport over one report of our engine,
// TMCompositeReport over a composite report, TMFDesigner over the designer's settings. The report
// and its six export filters belong to the owning form and die with it; freeing the wrapper frees
// only the wrapper.
//
// Templates come from the server: writing ReportForm loads the ^BLOB filed under
// "KRVReport.<name>", writing StreamReportForm loads the content of a server stream object, and
// "SaveToStream" writes the report into one, each in the stored template layout. A name or a
// reference from the server is quoted or checked before it enters a command.
//
// The report's bands and views reach the server as handles from the engine's table (numbers that
// never name a wrapper); "SetRObjectProperty" and "GetRObjectProperty" accept only handles of
// objects of this report. The view most recently handed out by "OnBeforePrint" is the report's
// current view, used by "SetStreamToCurrentView" and "SetBLOBToCurrentView"; each report has its
// own.

#include "platform/report/reportobjects.h"
#include "runtime/objects/mcomponent.h"
#include "runtime/objects/typenames.h"
#include "runtime/reports/reportbinding.h"

#include <QPointer>

#include <map>
#include <memory>

KORVEL_ENUM(TfrPreviewZoom, pzDefault, pzPageWidth, pzOnePage, pzTwoPages)
KORVEL_SET(TfrPreviewButtons, TfrPreviewButton, pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit, pbPageSetup)
KORVEL_ENUM(TfrReportType, rtSimple, rtMultiple)
KORVEL_SET(TfrDesignerRestrictions, TfrDesignerRestriction, frdrDontEditObj, frdrDontModifyObj, frdrDontSizeObj,
           frdrDontMoveObj, frdrDontDeleteObj, frdrDontCreateObj, frdrDontDeletePage, frdrDontCreatePage,
           frdrDontEditPage, frdrDontChangeReportOptions, frdrDontEditVariables, frdrDontPreviewReport,
           frdrDontSaveReport, frdrDontLoadReport, frdrDontCreateReport)

class TfrExportFilter;

class TMFReport : public TMComponent {
    KORVEL_WRAPPER(TMFReport, TMComponent)
public:
    explicit TMFReport(QObject *owner);
    ~TMFReport() override;

    // The report; null once the owning form has freed it.
    TfrReport *Report() const { return FReport.data(); }
    TfrReport &ReportRef() const;
    QList<TfrExportFilter *> Filters() const;

    // Points the report's 13 events at the forwarders.
    void BindEvents() override;

    QString ReportForm() const;
    // Loads the template of that name; a name no template has is reported as an error of
    // "ReportForm" and leaves one empty page.
    void SetReportForm(const QString &name);
    QString StreamReportForm() const { return ReportForm(); }
    void SetStreamReportForm(const QString &reference);

    // The report object a handle names, when it belongs to this report; EVentilException otherwise.
    TfrObject &ReportObject(int handle) const;
    void SetRObjectProperty(int handle, const QString &name, const QString &value);
    QString GetRObjectProperty(int handle, const QString &name) const;
    QString FindObject(const QString &name) const;
    bool ChangePrinter(int previous, int next);
    void SaveToStream(const QByteArray &reference);
    void SetStreamToCurrentView(const QByteArray &reference, const QString &kind);
    void SetBLOBToCurrentView(int id);
    // Prepares the report when asked; raises EVentilException with the engine's message.
    void PrepareReport();
    void ShowPreparedReport();
    void PrintPreparedReport(const QString &pages, int copies);
    // Opens the report designer on the report, with the settings of the owning form's designer
    // object when it has one; the designer's error reaches the server as the method's.
    void DesignReport();
    // What DesignReport runs: the report designer window; tests put a stand-in here.
    static std::function<bool(TfrReport *, TfrDesigner *, QWidget *)> DesignFunction;

    // The printer a print goes to: an index into the system's printers, -1 for the default one.
    int PrinterIndex() const { return FPrinterIndex; }

protected:
    // For descendants that make a report of their own (createReport false).
    TMFReport(QObject *owner, bool createReport);
    // Makes the report (and, for a plain report, the six export filters).
    virtual void CreateReport(QObject *owner);
    void setReport(TfrReport *report);

private:
    TMConnect &connection() const;
    TfrDataSource *findDataSource(const QString &name);
    void loadStored(const QByteArray &stored);

    QPointer<TfrReport> FReport;
    QList<QPointer<TfrExportFilter>> FFilters;
    std::map<QString, std::unique_ptr<TFDataSetSource>> FSources;
    int FPrinterIndex = -1;
};

class TMCompositeReport : public TMFReport {
    KORVEL_WRAPPER(TMCompositeReport, TMFReport)
public:
    explicit TMCompositeReport(QObject *owner);
    TfrCompositeReport &Composite() const;
    // Appends the report of the TMFReport wrapper with that handle; EVentilException otherwise.
    void AddReport(int handle);

protected:
    void CreateReport(QObject *owner) override;
};

class TMFDesigner : public TMComponent {
    KORVEL_WRAPPER(TMFDesigner, TMComponent)
public:
    explicit TMFDesigner(QObject *owner);
    TfrDesigner *Designer() const { return Wrapped<TfrDesigner>(); }
    TfrDesigner &DesignerRef() const { return WrappedRef<TfrDesigner>(); }
    // Points the designer's three events at the forwarders.
    void BindEvents() override;
};

#include "runtime/reports/reports.h"
