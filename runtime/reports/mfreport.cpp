#include "runtime/reports/mfreport.h"

#include "core/helpers.h"
#include "core/prompts.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/reportexpr.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportpreview.h"
#include "platform/report/reporttemplate.h"
#include "runtime/objects/classbuilder.h"
#include "runtime/objects/dialogobjects.h"
#include "runtime/objects/serverstream.h"
#include "runtime/objects/ventilexception.h"

#include <QBuffer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

namespace mfreport_p {
namespace {

// Runs an engine step; its error becomes the wrapper's exception, reported like any method's.
template <typename F>
auto engineStep(F &&step) -> decltype(step())
{
    try {
        return step();
    } catch (const EReportError &e) {
        throw EVentilException(e.message());
    }
}

// The memo's lines as one text, each line ended by CR LF, and back.
QString joinLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

QStringList splitLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// The widget the preview opens over: the owning form's window, when there is one.
QWidget *windowOf(QObject *object)
{
    for (QObject *o = object; o; o = o->parent())
        if (auto *widget = qobject_cast<QWidget *>(o))
            return widget->window();
    return nullptr;
}

} // namespace
} // namespace mfreport_p

// ---- TMFReport --------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMFReport)

void TMFReport::declare(TMClassBuilder<TMFReport> &c)
{
    auto flag = [&c](const char *name, bool TfrReport::*field) {
        c.property(name, [field](TMFReport &w) { return w.ReportRef().*field; },
                   [field](TMFReport &w, bool v) { w.ReportRef().*field = v; });
    };
    auto text = [&c](const char *name, QString TfrReport::*field) {
        c.property(name, [field](TMFReport &w) { return w.ReportRef().*field; },
                   [field](TMFReport &w, const QString &v) { w.ReportRef().*field = v; });
    };
    text("Filename", &TfrReport::Filename);
    flag("CanRebuild", &TfrReport::CanRebuild);
    flag("Terminated", &TfrReport::Terminated);
    flag("PrintToDefault", &TfrReport::PrintToDefault);
    flag("DoublePass", &TfrReport::DoublePass);
    flag("FinalPass", &TfrReport::FinalPass);
    flag("GrayedButtons", &TfrReport::GrayedButtons);
    c.property("InitialZoom", [](TMFReport &w) { return TfrPreviewZoom(w.ReportRef().InitialZoom); },
               [](TMFReport &w, TfrPreviewZoom v) { w.ReportRef().InitialZoom = TfrReport::TPreviewZoom(v); });
    flag("ModalPreview", &TfrReport::ModalPreview);
    flag("ModifyPrepared", &TfrReport::ModifyPrepared);
    // The set's members stand in the order of the engine's flags, one bit each.
    c.property("PreviewButtons",
               [](TMFReport &w) { return TfrPreviewButtons::fromBits(quint32(w.ReportRef().PreviewButtons.toInt())); },
               [](TMFReport &w, TfrPreviewButtons v) {
                   w.ReportRef().PreviewButtons = TfrReport::TPreviewButtons::fromInt(int(v.bits()));
               });
    c.property("ReportType", [](TMFReport &w) { return TfrReportType(w.ReportRef().ReportType); },
               [](TMFReport &w, TfrReportType v) { w.ReportRef().ReportType = TfrReport::TReportType(v); });
    flag("ShowProgress", &TfrReport::ShowProgress);
    text("Title", &TfrReport::Title);
    c.property("ReportForm", &TMFReport::ReportForm, &TMFReport::SetReportForm)
        .property("StreamReportForm", &TMFReport::StreamReportForm, &TMFReport::SetStreamReportForm);
    for (const char *event : {"OnBeginDoc", "OnEndDoc", "OnBeginPage", "OnEndPage", "OnBeginBand", "OnEndBand",
                              "OnBeginColumn", "OnPrintColumn", "OnGetValue", "OnBeforePrint", "OnUserFunction",
                              "OnProgress", "OnObjectClick"})
        c.event(event);
    c.method("ChangePrinter", [](TMFReport &w, const TMArgs &a) { return w.ChangePrinter(a.Int(1), a.Int(2)); })
        .method("PrepareReport", [](TMFReport &w) { w.PrepareReport(); })
        .method("Clear", [](TMFReport &w) { w.ReportRef().Clear(); })
        .method("DesignReport", [](TMFReport &w) { w.DesignReport(); })
        .method("FindObject", [](TMFReport &w, const TMArgs &a) { return w.FindObject(a.Text(1)); })
        .method("SetRObjectProperty",
                [](TMFReport &w, const TMArgs &a) { w.SetRObjectProperty(a.Int(1), a.Text(2), a.Text(3)); })
        .method("GetRObjectProperty",
                [](TMFReport &w, const TMArgs &a) { return w.GetRObjectProperty(a.Int(1), a.Text(2)); })
        .method("SetStreamToCurrentView",
                [](TMFReport &w, const TMArgs &a) { w.SetStreamToCurrentView(a.Bytes(1), a.Text(2)); })
        .method("SetBLOBToCurrentView", [](TMFReport &w, const TMArgs &a) { w.SetBLOBToCurrentView(a.Int(1)); })
        .method("ShowPreparedReport", [](TMFReport &w) { w.ShowPreparedReport(); })
        .method("PrintPreparedReport", [](TMFReport &w, const TMArgs &a) { w.PrintPreparedReport(a.Text(1), a.Int(2)); })
        .method("ShowReport", [](TMFReport &w) {
            w.PrepareReport();
            w.ShowPreparedReport();
        })
        .method("SaveToStream", [](TMFReport &w, const TMArgs &a) { w.SaveToStream(a.Bytes(1)); });
}

TMFReport::TMFReport(QObject *owner) : TMFReport(owner, true) {}

TMFReport::TMFReport(QObject *owner, bool createReport) : TMComponent(owner)
{
    if (createReport)
        CreateReport(owner);
}

TMFReport::~TMFReport()
{
    // The report lives on with its form: it must not call into the freed wrapper.
    if (FReport) {
        FReport->Events = TfrReportEvents();
        FReport->OnFindDataSource = nullptr;
    }
}

void TMFReport::CreateReport(QObject *owner)
{
    setReport(new TfrReport(owner));
    for (TfrExportFilter *filter : std::initializer_list<TfrExportFilter *>{
             new TfrRTFExport(owner), new TfrCSVExport(owner), new TfrHTMExport(owner), new TfrHTML2Export(owner),
             new TfrTextExport(owner), new TfrXMLExcelExport(owner)}) {
        FFilters << filter;
        if (!owner)
            filter->setParent(FReport);
    }
}

void TMFReport::setReport(TfrReport *report)
{
    FReport = report;
    // Without an owner the wrapper is the report's only keeper.
    SetWrappedObject(report, report->parent() ? Ownership::Adopted : Ownership::Owned);
    const QPointer<TMFReport> self(this);
    report->OnFindDataSource = [self](const QString &name) -> TfrDataSource * {
        return self ? self->findDataSource(name) : nullptr;
    };
}

QList<TfrExportFilter *> TMFReport::Filters() const
{
    QList<TfrExportFilter *> filters;
    for (const auto &f : FFilters)
        if (f)
            filters << f.data();
    return filters;
}

TfrReport &TMFReport::ReportRef() const
{
    if (!FReport)
        throw EVentilException(QStringLiteral("The report no longer exists"));
    return *FReport;
}

TMConnect &TMFReport::connection() const
{
    TMConnect *connection = Connection();
    if (!connection)
        throw EVentilException(QStringLiteral("The wrapper has no connection to the server"));
    return *connection;
}

TfrDataSource *TMFReport::findDataSource(const QString &name)
{
    // The data sets of the owning form, by their logical names.
    TFDataSet *found = nullptr;
    if (QObject *owner = parent()) {
        for (TFDataSet *ds : owner->findChildren<TFDataSet *>())
            if (ds->LogicalName().compare(name, Qt::CaseInsensitive) == 0) {
                found = ds;
                break;
            }
    }
    if (!found)
        return nullptr;
    auto &slot = FSources[name.toLower()];
    if (!slot || slot->DataSet() != found)
        slot = std::make_unique<TFDataSetSource>(found);
    return slot.get();
}

void TMFReport::BindEvents()
{
    TfrReport &report = ReportRef();
    const QPointer<TMFReport> self(this);
    auto &e = report.Events;
    auto live = [self]() { return self && self->OnEvent; };
    e.OnBeginDoc = [self, live] {
        if (live())
            self->FireEventAsListed(QStringLiteral("OnBeginDoc"), {});
    };
    e.OnEndDoc = [self, live] {
        if (live())
            self->FireEventAsListed(QStringLiteral("OnEndDoc"), {});
    };
    e.OnBeginPage = [self, live](int page) {
        if (live())
            self->FireEventAsListed(QStringLiteral("OnBeginPage"), {page});
    };
    e.OnEndPage = [self, live](int page) {
        if (live())
            self->FireEventAsListed(QStringLiteral("OnEndPage"), {page});
    };
    e.OnBeginBand = [self, live](TfrBand *band) {
        if (live())
            self->FireEventAsListed(QStringLiteral("OnBeginBand"), {band->Handle()});
    };
    e.OnEndBand = [self, live](TfrBand *band) {
        if (live())
            self->FireEventAsListed(QStringLiteral("OnEndBand"), {band->Handle()});
    };
    e.OnBeginColumn = [self, live](TfrBand *band) {
        if (live())
            self->FireEventAsListed(QStringLiteral("OnBeginColumn"), {band->Handle()});
    };
    e.OnPrintColumn = [self, live](int column, double &width) {
        if (!live())
            return;
        const TMEventReply reply = self->FireEventAsListed(QStringLiteral("OnPrintColumn"), {column, qRound(width)});
        width = reply.Int(2);
    };
    e.OnGetValue = [self, live](const QString &name, QVariant &value) {
        if (!live())
            return;
        const TMEventReply reply = self->FireEventAsListed(
            QStringLiteral("OnGetValue"), {name, value.isValid() ? value.toString() : QString(), "True"});
        if (reply.Text(3) == QLatin1String("True"))
            value = QVariant();
        else
            value = reply.Text(2);
    };
    e.OnBeforePrint = [self, live](QStringList &memo, TfrView *view) {
        if (!self)
            return;
        // The view is this report's current one even when nothing is sent.
        if (self->FReport)
            self->FReport->SetCurrentView(view);
        if (!live())
            return;
        const TMEventReply reply = self->FireEventAsListed(QStringLiteral("OnBeforePrint"),
                                                           {mfreport_p::joinLines(memo), view->Handle()});
        memo = mfreport_p::splitLines(reply.Text(1));
    };
    e.OnUserFunction = [self, live](const QString &name, const QVariant &p1, const QVariant &p2, const QVariant &p3,
                                    QVariant &value) {
        if (!live())
            return;
        const TMEventReply reply = self->FireEventAsListed(
            QStringLiteral("OnUserFunction"),
            {name, ReportExpr::toText(p1), ReportExpr::toText(p2), ReportExpr::toText(p3), ReportExpr::toText(value)});
        value = reply.Text(5);
    };
    e.OnProgress = [self, live](int n) {
        if (live())
            self->FireEventAsListed(QStringLiteral("OnProgress"), {n});
    };
    e.OnObjectClick = [self, live](TfrView *view) {
        if (live())
            self->FireEventAsListed(QStringLiteral("OnObjectClick"), {view->Handle()});
    };
    TMComponent::BindEvents();
}

QString TMFReport::ReportForm() const
{
    return ReportRef().Data;
}

void TMFReport::loadStored(const QByteArray &stored)
{
    mfreport_p::engineStep([&] { ReportTemplate::load(ReportRef(), ReportTemplate::unwrap(stored)); });
}

void TMFReport::SetReportForm(const QString &name)
{
    ReportRef().Data = name;
    RunGuarded(QStringLiteral("ReportForm"), [this, name] {
        TMConnect &mcc = connection();
        const QByteArray command =
            "$O(^BLOB(\"KRVReport." + toServer(DoubleQuotes(name)) + "\",\"\"))";
        const int id = ArgToInt(mcc.Eval(command));
        if (id == 0) {
            // Loading found nothing: the report is emptied, and the server hears why.
            ReportRef().Clear();
            if (!name.isEmpty())
                throw EVentilException(QStringLiteral("No such report pattern: \"%1\"").arg(name));
            return;
        }
        loadStored(ServerBlob::read(mcc, id));
    });
}

void TMFReport::SetStreamReportForm(const QString &reference)
{
    ReportRef().Data = reference;
    RunGuarded(QStringLiteral("StreamReportForm"),
               [this, reference] { loadStored(ServerStream::read(connection(), toServer(reference))); });
}

TfrObject &TMFReport::ReportObject(int handle) const
{
    auto *object = qobject_cast<TfrObject *>(TfrHandles::find(handle));
    bool ours = object && ReportRef().Owns(object);
    if (object && !ours) {
        if (auto *composite = qobject_cast<TfrCompositeReport *>(FReport.data()))
            for (TfrReport *part : composite->Reports())
                ours = ours || part->Owns(object);
    }
    if (!ours)
        throw EVentilException(QStringLiteral("No object of this report has the handle %1").arg(handle));
    return *object;
}

void TMFReport::SetRObjectProperty(int handle, const QString &name, const QString &value)
{
    TfrObject &object = ReportObject(handle);
    mfreport_p::engineStep([&] { object.setPropertyText(name, value); });
}

QString TMFReport::GetRObjectProperty(int handle, const QString &name) const
{
    TfrObject &object = ReportObject(handle);
    return mfreport_p::engineStep([&] { return object.propertyText(name); });
}

QString TMFReport::FindObject(const QString &name) const
{
    const TfrObject *object = ReportRef().FindObject(name);
    return QString::number(object ? object->Handle() : 0);
}

bool TMFReport::ChangePrinter(int previous, int next)
{
    const int count = int(QPrinterInfo::availablePrinterNames().size());
    if (next >= -1 && next < count) {
        FPrinterIndex = next;
        return true;
    }
    MessageDlgCentered(QStringLiteral("There is no printer number %1").arg(next), mtError, mbOK);
    FPrinterIndex = previous >= -1 && previous < count ? previous : -1;
    return false;
}

void TMFReport::SaveToStream(const QByteArray &reference)
{
    const QByteArray document = mfreport_p::engineStep([&] { return ReportTemplate::save(ReportRef()); });
    ServerStream::write(connection(), reference, ReportTemplate::wrap(document, ReportTemplate::RuntimeVersion));
}

void TMFReport::SetStreamToCurrentView(const QByteArray &reference, const QString &kind)
{
    auto *view = qobject_cast<TfrPictureView *>(ReportRef().CurrentView());
    if (!view)
        return;
    const QByteArray bytes = ServerStream::read(connection(), reference);
    static const QStringList kinds{QStringLiteral("BMP"), QStringLiteral("ICO"), QStringLiteral("WMF"),
                                   QStringLiteral("EMF"), QStringLiteral("GIF"), QStringLiteral("JPG"),
                                   QStringLiteral("JPEG")};
    if (kinds.contains(kind.trimmed().toUpper()))
        view->Picture = bytes;
}

void TMFReport::SetBLOBToCurrentView(int id)
{
    auto *view = qobject_cast<TfrPictureView *>(ReportRef().CurrentView());
    if (!view || id == 0)
        return;
    view->Picture = ServerBlob::read(connection(), id);
}

std::function<bool(TfrReport *, TfrDesigner *, QWidget *)> TMFReport::DesignFunction = ::DesignReport;

void TMFReport::DesignReport()
{
    TfrReport &report = ReportRef();
    // The form's designer object brings its restrictions, CloseQuery, HideDisabledButtons and the
    // load, save and show hooks its wrapper points at the server; without one the defaults hold.
    TfrDesigner plain;
    TfrDesigner *settings = &plain;
    if (QObject *owner = report.parent()) {
        if (auto *designer = owner->findChild<TfrDesigner *>(QString(), Qt::FindDirectChildrenOnly))
            settings = designer;
    }
    mfreport_p::engineStep([&] { DesignFunction(&report, settings, mfreport_p::windowOf(report.parent())); });
}

void TMFReport::PrepareReport()
{
    mfreport_p::engineStep([&] { ReportRef().PrepareReport(); });
}

void TMFReport::ShowPreparedReport()
{
    // Modal previews run like every modal dialog of the engine (tests answer them).
    TfrReport &report = ReportRef();
    auto *form = new TfrPreviewForm(&report, mfreport_p::windowOf(parent()));
    if (report.ModalPreview) {
        runModalDialog(*form);
        delete form;
    } else {
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
    }
}

void TMFReport::PrintPreparedReport(const QString &pages, int copies)
{
    QPrinter printer(QPrinter::HighResolution);
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (FPrinterIndex >= 0 && FPrinterIndex < names.size())
        printer.setPrinterName(names[FPrinterIndex]);
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.isValid())
        throw EVentilException(QStringLiteral("No printer is available"));
    const bool printed = mfreport_p::engineStep(
        [&] { return ReportOutput::print(ReportRef().Prepared(), printer, pages, copies, true); });
    if (!printed)
        throw EVentilException(QStringLiteral("The printer could not start printing"));
}

// ---- TMCompositeReport --------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMCompositeReport)

void TMCompositeReport::declare(TMClassBuilder<TMCompositeReport> &c)
{
    c.method("AddReport", [](TMCompositeReport &w, const TMArgs &a) { w.AddReport(a.Int(1)); })
        .method("ClearReportList", [](TMCompositeReport &w) { w.Composite().ClearReportList(); });
}

TMCompositeReport::TMCompositeReport(QObject *owner) : TMFReport(owner, false)
{
    CreateReport(owner);
}

void TMCompositeReport::CreateReport(QObject *owner)
{
    setReport(new TfrCompositeReport(owner));
}

TfrCompositeReport &TMCompositeReport::Composite() const
{
    return static_cast<TfrCompositeReport &>(ReportRef());
}

void TMCompositeReport::AddReport(int handle)
{
    auto *wrapper = dynamic_cast<TMFReport *>(FindByHandle(handle));
    if (!wrapper || wrapper == this || !wrapper->Report())
        throw EVentilException(QStringLiteral("%1 is not the handle of a report").arg(handle));
    Composite().AddReport(wrapper->Report());
}

// ---- TMFDesigner ----------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMFDesigner)

void TMFDesigner::declare(TMClassBuilder<TMFDesigner> &c)
{
    c.property("CloseQuery", [](TMFDesigner &w) { return w.DesignerRef().CloseQuery; },
               [](TMFDesigner &w, bool v) { w.DesignerRef().CloseQuery = v; })
        .property("DesignerRestrictions",
                  [](TMFDesigner &w) { return TfrDesignerRestrictions::fromBits(quint32(w.DesignerRef().Restrictions)); },
                  [](TMFDesigner &w, TfrDesignerRestrictions v) { w.DesignerRef().Restrictions = int(v.bits()); })
        .property("HideDisabledButtons", [](TMFDesigner &w) { return w.DesignerRef().HideDisabledButtons; },
                  [](TMFDesigner &w, bool v) { w.DesignerRef().HideDisabledButtons = v; })
        .property("OpenDir", [](TMFDesigner &w) { return w.DesignerRef().OpenDir; },
                  [](TMFDesigner &w, const QString &v) { w.DesignerRef().OpenDir = v; })
        .property("SaveDir", [](TMFDesigner &w) { return w.DesignerRef().SaveDir; },
                  [](TMFDesigner &w, const QString &v) { w.DesignerRef().SaveDir = v; })
        .property("TemplateDir", [](TMFDesigner &w) { return w.DesignerRef().TemplateDir; },
                  [](TMFDesigner &w, const QString &v) { w.DesignerRef().TemplateDir = v; })
        .event("OnLoadReport")
        .event("OnSaveReport")
        .event("OnShow");
}

TMFDesigner::TMFDesigner(QObject *owner) : TMComponent(owner)
{
    auto *designer = new TfrDesigner(owner);
    SetWrappedObject(designer, owner ? Ownership::Adopted : Ownership::Owned);
}

void TMFDesigner::BindEvents()
{
    TfrDesigner &designer = DesignerRef();
    const QPointer<TMFDesigner> self(this);
    // "False" and "0" are false, any other answer true.
    auto answer = [](const TMEventReply &reply, int element) {
        const QString text = reply.Text(element);
        return text != QLatin1String("False") && text != QLatin1String("0");
    };
    designer.OnLoadReport = [self, answer](TfrReport *, QString &name, bool &opened) {
        if (!self || !self->OnEvent)
            return;
        const TMEventReply reply = self->FireEvent(QStringLiteral("OnLoadReport"), {name, opened});
        name = reply.Text(2);
        opened = answer(reply, 3);
    };
    designer.OnSaveReport = [self, answer](TfrReport *, QString &name, bool saveAs, bool &saved) {
        if (!self || !self->OnEvent)
            return;
        const TMEventReply reply = self->FireEvent(QStringLiteral("OnSaveReport"), {name, saveAs, saved});
        name = reply.Text(2);
        saved = answer(reply, 4);
    };
    designer.OnShow = [self] {
        if (self && self->OnEvent)
            self->FireEvent(QStringLiteral("OnShow"));
    };
    TMComponent::BindEvents();
}

void registerReportWrappers()
{
    // Bands and views are named by numbers from the wrappers' own sequence, so the server can
    // never mistake one for a wrapper.
    TfrHandles::setAllocator([] { return HandleRegistry::acquireNumber(); });
    RegisterClasses<TMFReport, TMCompositeReport, TMFDesigner>();
}
