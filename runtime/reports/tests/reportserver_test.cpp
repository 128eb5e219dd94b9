// The report wrappers driven by server code through their %TM proxies: templates from ^BLOB by
// name and from server streams, errors the server hears of, events during preparation answered
// by server methods that call back into the report, composite reports and the designer's flags.
#include "runtime/engine/tests/enginefixture.h"

#include "platform/report/reportdesigner.h"
#include "platform/report/reportobjects.h"
#include "platform/report/reportprepared.h"
#include "platform/report/reporttemplate.h"
#include "runtime/objects/tests/serverstreams.h"
#include "runtime/engine/forms.h"
#include "runtime/reports/mfreport.h"

#include <QBuffer>
#include <QtEndian>

namespace reportserver_test {
namespace {

using enginetest::lb;

// Drives the wrappers from server commands and checks the results on both sides. A test creates
// %TM proxies with Execute, fetches the C++ wrapper behind a proxy with newest, and files
// templates as BLOBs before a ReportForm assignment looks for them. Events travel the other way:
// bind ties one to a label of the routine filed by writeRoutine, and the label leaves what it
// received in ^KRVT, where global reads it. Call newest before creating another wrapper of that
// class, since it takes the latest one. The promptTexts checks show that errors went to the server
// and not into a message box.
class ReportServerTest : public enginetest::EngineTest {
protected:
    void SetUp() override
    {
        // A function-local static runs its initializer once per process, while SetUp runs before
        // each test, so the classes are registered a single time.
        static const bool registered = [] {
            registerReportWrappers();
            return true;
        }();
        (void)registered;
        EngineTest::SetUp();
    }

    // Searches from the end of the list, which it takes to be in order of creation. The cast also
    // accepts descendants: with a composite report created last, newest<TMFReport>() returns the
    // composite. Null when no live wrapper fits.
    template <typename W>
    static W *newest()
    {
        const QList<TMComponent *> live = HandleRegistry::liveWrappers();
        for (auto it = live.rbegin(); it != live.rend(); ++it)
            if (auto *w = dynamic_cast<W *>(*it))
                return w;
        return nullptr;
    }

    // The local's name goes into the command as it stands and is how later commands address the
    // report. The 0 in the argument list means no owning form.
    TMFReport *newReport(const QByteArray &local)
    {
        dm->MCC()->Execute("s " + local + "=##class(%TMFReport).%New($lb(0))");
        return newest<TMFReport>();
    }

    // Binds the wrapper's event to a label of the routine KRVTEST.
    void bind(const TMComponent *wrapper, const char *event, const char *label)
    {
        // Goes through the server's callback path and names the wrapper by its handle, so the
        // wrapper's own handling of an event assignment is tested too.
        serverCallback(lb({"sp", wrapper->Handle(), event, lb({"3", label})}));
    }

    // Files the stored template under "KRVReport.<name>"; the BLOB's number.
    int storeTemplate(const QByteArray &name, const QByteArray &stored)
    {
        // The BLOB is created under its name first and filled afterwards through its number. The
        // content is not checked here, so the helper can also file bytes that are no template, as
        // the picture test does.
        const int id = dm->MCC()->CreateBlob("KRVReport." + name);
        QBuffer buffer;
        buffer.setData(stored);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_GE(dm->MCC()->WriteBlob(id, &buffer), 0);
        return id;
    }

    // A title saying "[Who]" and a data band printed twice with a memo and a picture.
    static QByteArray greetingTemplate(const char *greeting = "Hello")
    {
        // A throwaway report: only its saved bytes leave the function, so a test that loads them
        // gets objects and handles of its own.
        TfrReport report;
        TfrPage *page = report.Pages().first();
        auto *title = new TfrBand(page);
        title->SetName("Title");
        title->BandType = TfrBand::btReportTitle;
        auto *who = new TfrMemoView;
        who->SetName("TitleMemo");
        // The default text has no expression in it and prints without a server answer; the event
        // test passes "Hello [Who]" to make the report ask for a value.
        who->Memo = QStringList{QString::fromUtf8(greeting)};
        title->AddView(who);
        auto *data = new TfrBand(page);
        data->SetName("Data");
        // The band names no data set, so the count ends it: two rounds, in which [LINE#] gives 1
        // and 2.
        data->RangeEnd = TfrBand::reCount;
        data->RangeEndCount = 2;
        auto *line = new TfrMemoView;
        line->SetName("LineMemo");
        line->Memo = QStringList{"Line [LINE#]"};
        data->AddView(line);
        auto *picture = new TfrPictureView;
        picture->SetName("Pic");
        picture->Frame = true;
        data->AddView(picture);
        return ReportTemplate::save(report);
    }

    // Collects the text items of all prepared pages as "text@x" and leaves pictures out. The x is
    // the position on the page: a view with Left 0 shows 28.35, one with Left 50 shows 78.35.
    static QStringList texts(const TfrReport &report)
    {
        QStringList out;
        for (const TfrPreparedPage &page : report.Prepared().pages)
            for (const TfrDisplayItem &item : page.items)
                if (item.kind == TfrDisplayItem::Text)
                    out << QStringLiteral("%1@%2").arg(item.text).arg(item.rect.x());
        return out;
    }
};

TEST_F(ReportServerTest, TemplatesComeFromBlobsByNameAndFromStreams)
{
    TMConnect &mcc = *dm->MCC();
    TMFReport *report = newReport("r");
    ASSERT_NE(report, nullptr);
    // Files items 2 to 4 of the event's list: the member that failed, the exception's class and
    // its message. As long as nothing fails the global stays empty, which the checks below rely
    // on.
    writeRoutine({"Fail(t,a) s ^KRVT(\"fail\")=$li(a,2)_\"|\"_$li(a,3)_\"|\"_$li(a,4) q 1"});
    bind(report, "OnException", "Fail");
    EXPECT_EQ(report->Filters().size(), 6);

    // Written by the report editor (24) or by this engine (25): both load.
    const QByteArray document = greetingTemplate();
    storeTemplate("Greeting", ReportTemplate::wrap(document, ReportTemplate::EditorVersion));
    storeTemplate("Greeting25", ReportTemplate::wrap(document, ReportTemplate::RuntimeVersion));
    for (const QByteArray name : {"Greeting", "Greeting25"}) {
        // Emptied first, so that the second round cannot pass on what the first one loaded.
        report->ReportRef().Clear();
        mcc.Execute("s r.ReportForm=\"" + name + "\"");
        EXPECT_EQ(mcc.Eval("r.ReportForm"), name);
        // Saving the loaded report again must give the same bytes, which covers all that the
        // template stores in one comparison.
        EXPECT_EQ(ReportTemplate::save(report->ReportRef()), document) << name.constData();
    }
    EXPECT_EQ(global("^KRVT(\"fail\")"), "");

    // A name no template has: the server hears of it, no box is shown, one empty page is left. A
    // quote in the name stays inside the name.
    mcc.Execute("s r.ReportForm=\"No\"\"pe\"");
    // The doubled quote in the command is the server language's escape, so the name itself is
    // No"pe with one quote. ReportForm keeps that name although loading failed.
    EXPECT_EQ(global("^KRVT(\"fail\")"), "ReportForm|EVentilException|No such report pattern: \"No\"pe\"");
    EXPECT_EQ(mcc.Eval("r.ReportForm"), "No\"pe");
    EXPECT_EQ(report->ReportRef().Pages().size(), 1);
    EXPECT_TRUE(report->ReportRef().Pages().first()->Bands().isEmpty());
    // The global is killed first, so its staying empty shows that clearing the name is no error.
    mcc.Execute("k ^KRVT(\"fail\") s r.ReportForm=\"\"");
    EXPECT_EQ(global("^KRVT(\"fail\")"), "");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join('|').toStdString();

    // A template from another engine is refused; the report keeps what it had.
    storeTemplate("Foreign", ReportTemplate::wrap("<?xml version=\"1.0\"?><TfrReport/>", 24));
    // Loads a good template first so that there is something to lose. Unlike an unknown name,
    // which leaves an empty page, refused content leaves the loaded objects in place.
    mcc.Execute("s r.ReportForm=\"Greeting\",r.ReportForm=\"Foreign\"");
    EXPECT_TRUE(global("^KRVT(\"fail\")").contains("another report engine"));
    EXPECT_NE(report->ReportRef().FindObject("TitleMemo"), nullptr);

    // SaveToStream writes the stored layout, version 25; another report loads it from the stream.
    mcc.Execute("s r.ReportForm=\"Greeting\",st=##class(%Stream.GlobalBinary).%New() d r.SaveToStream(st)");
    // The plus sign turns the object reference into its number, the form in which StreamReportForm
    // takes a stream.
    const QByteArray stored = rttest::serverStreamContent(mcc, mcc.Eval("+st"));
    // Stops the test before the next line reads a four-byte number from data that may be too
    // short.
    ASSERT_GE(stored.size(), 8);
    EXPECT_EQ(qFromLittleEndian<qint32>(stored.constData()), 25);
    EXPECT_EQ(ReportTemplate::unwrap(stored), document);
    TMFReport *second = newReport("r2");
    bind(second, "OnException", "Fail");
    mcc.Execute("k ^KRVT(\"fail\") s r2.StreamReportForm=+st");
    EXPECT_EQ(ReportTemplate::save(second->ReportRef()), document);
    // StreamReportForm and ReportForm share one getter, so after loading from a stream it returns
    // the stream's number.
    EXPECT_EQ(mcc.Eval("r2.StreamReportForm"), mcc.Eval("+st"));
    // A reference that is no number never reaches a command.
    mcc.Execute("s r2.StreamReportForm=\"1 k ^KRVT\"");
    EXPECT_TRUE(global("^KRVT(\"fail\")").startsWith("StreamReportForm|"));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join('|').toStdString();
}

TEST_F(ReportServerTest, EventsDuringPreparationAreAnsweredAndMayCallBack)
{
    TMConnect &mcc = *dm->MCC();
    TMFReport *report = newReport("r");
    storeTemplate("Greeting", ReportTemplate::wrap(greetingTemplate("Hello [Who]"), 25));
    mcc.Execute("s r.ReportForm=\"Greeting\"");
    // Taken after the template is loaded, because that is when the view comes into being.
    const int lineMemo = report->ReportRef().FindObject("LineMemo")->Handle();
    // Tells the routine which wrapper to call back while an event is running.
    mcc.Execute("s ^KRVT(\"report\")=" + QByteArray::number(report->Handle()));
    // The labels answer by changing the list they are given. Log appends the event's name, plus
    // item 1 if the list has one, so the global records the order of events. GV puts the value of
    // "Who" in item 2. BF gets the memo's text in item 1 and the view's handle in item 2, and
    // calls back into the report before it returns. UF gets the function's name and first argument
    // in items 1 and 2 and puts the result in item 5.
    writeRoutine({
        "Log(t,a,n) s ^KRVT(\"log\")=$g(^KRVT(\"log\"))_n_$s($ll(a):\" \"_$li(a,1),1:\"\")_\",\" q 1",
        "BD(t,a) q $$Log(t,.a,\"BeginDoc\")",
        "ED(t,a) q $$Log(t,.a,\"EndDoc\")",
        "BP(t,a) q $$Log(t,.a,\"BeginPage\")",
        "EP(t,a) q $$Log(t,.a,\"EndPage\")",
        "GV(t,a) i $li(a,1)=\"Who\" s $li(a,2)=\"World\",$li(a,3)=\"False\"",
        " q 1",
        // A memo with "Line" becomes "Changed", and its view moves right through the report.
        "BF(t,a) s ^KRVT(\"bp\")=$g(^KRVT(\"bp\"))+1 i $li(a,1)[\"Line\" d",
        " . s $li(a,1)=\"Changed \"_$li(a,1)",
        " . s x=$$Callback^%ZQRVXD($lb(\"rm\",^KRVT(\"report\"),\"SetRObjectProperty\",$lb($li(a,2),\"Left\",\"50\")))",
        " q 1",
        "UF(t,a) s $li(a,5)=$li(a,1)_\":\"_$li(a,2) q 1",
    });
    bind(report, "OnBeginDoc", "BD");
    bind(report, "OnEndDoc", "ED");
    bind(report, "OnBeginPage", "BP");
    bind(report, "OnEndPage", "EP");
    bind(report, "OnGetValue", "GV");
    bind(report, "OnBeforePrint", "BF");
    bind(report, "OnUserFunction", "UF");

    mcc.Execute("d r.PrepareReport()");
    // The document events enclose the page events, and the page events carry the page number.
    EXPECT_EQ(global("^KRVT(\"log\")"), "BeginDoc,BeginPage 1,EndPage 1,EndDoc,");
    EXPECT_EQ(texts(report->ReportRef()),
              (QStringList{"Hello World@28.35", "Changed Line 1@78.35", "Changed Line 2@78.35"}));
    // Before every view printed: the title memo, then the memo and the picture twice.
    EXPECT_EQ(global("^KRVT(\"bp\")"), "5");
    // The new position, unlike the text, stays in the report after preparation.
    EXPECT_EQ(mcc.Eval("r.GetRObjectProperty(" + QByteArray::number(lineMemo) + ",\"Left\")"), "50");
    // Names are found regardless of case, and a name that no object has gives 0 instead of an
    // error.
    EXPECT_EQ(mcc.Eval("r.FindObject(\"linememo\")"), QByteArray::number(lineMemo));
    EXPECT_EQ(mcc.Eval("r.FindObject(\"Nothing\")"), "0");

    // Unknown functions go to the server.
    qobject_cast<TfrMemoView *>(report->ReportRef().FindObject("TitleMemo"))->Memo = QStringList{"[Shout('hi')]"};
    mcc.Execute("d r.PrepareReport()");
    // The function's name arrives in capitals, while the argument keeps its case and comes without
    // its quotes.
    EXPECT_EQ(texts(report->ReportRef()).first(), QStringLiteral("SHOUT:hi@28.35"));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join('|').toStdString();
}

TEST_F(ReportServerTest, HandlesCurrentViewsAndPicturesBelongToOneReport)
{
    TMConnect &mcc = *dm->MCC();
    TMFReport *report = newReport("r");
    TMFReport *other = newReport("o");
    storeTemplate("Greeting", ReportTemplate::wrap(greetingTemplate(), 25));
    // Both reports load the same template, so their views have equal names and can be told apart
    // only by handle.
    mcc.Execute("s r.ReportForm=\"Greeting\",o.ReportForm=\"Greeting\"");
    writeRoutine({"Fail(t,a) s ^KRVT(\"fail\")=$li(a,2)_\"|\"_$li(a,4) q 1"});
    bind(report, "OnException", "Fail");
    const QByteArray otherMemo = QByteArray::number(other->ReportRef().FindObject("LineMemo")->Handle());

    // A handle of another report's view, of a wrapper, or of nothing is refused.
    for (const QByteArray &handle : {otherMemo, QByteArray::number(report->Handle()), QByteArray("5")}) {
        // Killing the global in each round keeps an earlier refusal from passing for this one.
        mcc.Execute("k ^KRVT(\"fail\") d r.SetRObjectProperty(" + handle + ",\"Left\",7)");
        EXPECT_TRUE(global("^KRVT(\"fail\")").startsWith("SetRObjectProperty|No object of this report"))
            << handle.constData();
    }
    EXPECT_EQ(other->ReportRef().FindObject("LineMemo")->propertyText("Left"), QStringLiteral("0"));
    const QByteArray memo = mcc.Eval("r.FindObject(\"LineMemo\")");
    mcc.Execute("k ^KRVT(\"fail\") d r.GetRObjectProperty(" + memo + ",\"Shade\")");
    EXPECT_EQ(global("^KRVT(\"fail\")"), "GetRObjectProperty|Property 'Shade' doesn't exist");

    // After preparing, the last view printed (the picture) is this report's current view only.
    mcc.Execute("d r.PrepareReport()");
    auto *picture = qobject_cast<TfrPictureView *>(report->ReportRef().FindObject("Pic"));
    // The data band holds the memo and then the picture, so the picture of the second round is
    // printed last. It remains the current view after preparation has ended.
    EXPECT_EQ(report->ReportRef().CurrentView(), picture);
    // This report was never prepared, so it has no current view, and the call on it below leaves
    // its picture empty.
    EXPECT_EQ(other->ReportRef().CurrentView(), nullptr);
    const QByteArray jpegBytes(16384, 'j');
    rttest::newServerStream(mcc, "pic", jpegBytes);
    mcc.Execute("d r.SetStreamToCurrentView(pic,\"jpeg\"),o.SetStreamToCurrentView(pic,\"JPG\")");
    EXPECT_EQ(picture->Picture, jpegBytes);
    EXPECT_TRUE(qobject_cast<TfrPictureView *>(other->ReportRef().FindObject("Pic"))->Picture.isEmpty());
    rttest::newServerStream(mcc, "png", "png bytes");
    mcc.Execute("d r.SetStreamToCurrentView(png,\"PNG\")");
    // The kind "PNG" is not taken, and the picture set before stays as it was.
    EXPECT_EQ(picture->Picture, jpegBytes);
    // Files plain bytes rather than a template; what counts here is the number it returns.
    const int blob = storeTemplate("Picture", "blob picture");
    // The second call, with number 0, leaves the picture from the first in place.
    mcc.Execute("d r.SetBLOBToCurrentView(" + QByteArray::number(blob) + "),r.SetBLOBToCurrentView(0)");
    EXPECT_EQ(picture->Picture, QByteArray("blob picture"));
}

TEST_F(ReportServerTest, CompositeReportsAndDesignerSettings)
{
    TMConnect &mcc = *dm->MCC();
    TMFReport *first = newReport("a");
    storeTemplate("Greeting", ReportTemplate::wrap(greetingTemplate(), 25));
    mcc.Execute("s a.ReportForm=\"Greeting\",c=##class(%TMCompositeReport).%New($lb(0))");
    auto *composite = newest<TMCompositeReport>();
    ASSERT_NE(composite, nullptr);
    // Export filters are made for a plain report only.
    EXPECT_TRUE(composite->Filters().isEmpty());
    writeRoutine({"Fail(t,a) s ^KRVT(\"fail\")=$li(a,2)_\"|\"_$li(a,4) q 1"});
    bind(composite, "OnException", "Fail");
    // The same report is added twice and counts twice: one page for each entry makes two.
    mcc.Execute("d c.AddReport(" + QByteArray::number(first->Handle()) + "),c.AddReport(" +
                QByteArray::number(first->Handle()) + "),c.PrepareReport()");
    EXPECT_EQ(composite->ReportRef().Prepared().count(), 2);
    mcc.Execute("d c.AddReport(0)");
    EXPECT_EQ(global("^KRVT(\"fail\")"), "AddReport|0 is not the handle of a report");
    // The parts' objects are reachable through the composite.
    const QByteArray memo = QByteArray::number(first->ReportRef().FindObject("LineMemo")->Handle());
    EXPECT_EQ(mcc.Eval("c.GetRObjectProperty(" + memo + ",\"Name\")"), "LineMemo");
    // Preparing with an empty list is allowed and gives no pages.
    mcc.Execute("d c.ClearReportList(),c.PrepareReport()");
    EXPECT_EQ(composite->ReportRef().Prepared().count(), 0);

    // Each designer keeps its own restrictions.
    mcc.Execute("s d1=##class(%TMFDesigner).%New($lb(0)),d2=##class(%TMFDesigner).%New($lb(0))");
    mcc.Execute("s d1.DesignerRestrictions=$lb(\"frdrDontEditObj\",\"frdrDontSaveReport\"),d1.OpenDir=\"/r\"");
    EXPECT_EQ(mcc.Eval("d1.DesignerRestrictions"), lb({"frdrDontEditObj", "frdrDontSaveReport"}));
    // d2 was created last, so this is the designer on which nothing has been set.
    auto *second = newest<TMFDesigner>();
    EXPECT_EQ(second->DesignerRef().Restrictions, 0);
    EXPECT_FALSE(mcc.Eval("d2.DesignerRestrictions").contains("frdr"));
    EXPECT_EQ(mcc.Eval("d1.CloseQuery"), "True");
    EXPECT_EQ(mcc.Eval("d1.OpenDir"), "/r");

    // The designer's events reach the server with its reference first; the answers come back.
    TMFDesigner *designer = second;
    // Files what arrived before it overwrites items 2 and 3 with its answers, so the global shows
    // the values sent and the C++ variables the values returned.
    writeRoutine({"LR(t,a) s ^KRVT(\"lr\")=$ll(a)_\"|\"_$li(a,2)_\"|\"_$li(a,3),$li(a,2)=\"Other\",$li(a,3)=\"0\" q 1"});
    bind(designer, "OnLoadReport", "LR");
    QString name = QStringLiteral("Sales");
    bool opened = true;
    // Calls the event as the designer would. The name and the flag are passed by reference and
    // carry the answers back: "Sales" becomes "Other", and the text "0" is read as false.
    designer->DesignerRef().OnLoadReport(nullptr, name, opened);
    EXPECT_EQ(global("^KRVT(\"lr\")"), "3|Sales|True");
    EXPECT_EQ(name, QStringLiteral("Other"));
    EXPECT_FALSE(opened);
}

TEST_F(ReportServerTest, DesignReportRunsWithTheFormsDesignerAndItsEventsReachTheServer)
{
    TMConnect &mcc = *dm->MCC();
    static const bool forms = [] {
        registerFormWrappers();
        return true;
    }();
    (void)forms;
    mcc.Execute("s F=##class(%TMForm).%New($lb(0,0))");
    // Both get the form's address as owner; sharing that form is how the report finds the
    // designer.
    mcc.Execute("s r=##class(%TMFReport).%New($lb(F.Address)),d=##class(%TMFDesigner).%New($lb(F.Address))");
    auto *designer = newest<TMFDesigner>();
    TMFReport *report = newest<TMFReport>();
    ASSERT_NE(designer, nullptr);
    ASSERT_NE(report, nullptr);
    mcc.Execute("s d.DesignerRestrictions=$lb(\"frdrDontDeletePage\",\"frdrDontPreviewReport\"),d.CloseQuery=\"False\","
                "d.HideDisabledButtons=\"False\"");
    writeRoutine({"SR(t,a) s ^KRVT(\"sr\")=$ll(a)_\"|\"_$li(a,2)_\"|\"_$li(a,3)_\"|\"_$li(a,4),$li(a,2)=\"Kept \"\"1\"\"\",$li(a,4)=\"True\" q 1",
                  "SH(t,a) s ^KRVT(\"sh\")=$ll(a) q 1",
                  "Fail(t,a) s ^KRVT(\"fail\")=$li(a,2)_\"|\"_$li(a,4) q 1"});
    bind(designer, "OnSaveReport", "SR");
    bind(designer, "OnShow", "SH");

    struct Seen {
        TfrDesigner *settings = nullptr;
        int restrictions = -1;
        bool closeQuery = true, hideDisabled = true, saved = false;
        QString name;
    } seen;
    // Plays the designer window: it records the settings it was given, then fires the show and
    // save events as a user's work would. It keeps a reference to a local, so it must be replaced
    // before the test ends.
    TMFReport::DesignFunction = [&seen, report](TfrReport *r, TfrDesigner *d, QWidget *) {
        EXPECT_EQ(r, report->Report());
        seen.settings = d;
        seen.restrictions = d->Restrictions;
        seen.closeQuery = d->CloseQuery;
        seen.hideDisabled = d->HideDisabledButtons;
        d->OnShow();
        seen.name = QStringLiteral("Untitled");
        d->OnSaveReport(r, seen.name, true, seen.saved);
        return true;
    };
    mcc.Execute("d r.DesignReport()");
    EXPECT_EQ(seen.settings, designer->Designer());
    EXPECT_EQ(seen.restrictions, TfrDesigner::frdrDontDeletePage | TfrDesigner::frdrDontPreviewReport);
    EXPECT_FALSE(seen.closeQuery);
    EXPECT_FALSE(seen.hideDisabled);
    // The show event has no arguments of its own; the single item is the designer's reference.
    EXPECT_EQ(global("^KRVT(\"sh\")"), "1");
    // The reference, the name, the flag passed as true, and the saved flag, still false when the
    // event was sent.
    EXPECT_EQ(global("^KRVT(\"sr\")"), "4|Untitled|True|False");
    // The server's answer came back into the designer's save.
    EXPECT_EQ(seen.name, QStringLiteral("Kept \"1\""));
    EXPECT_TRUE(seen.saved);

    // A report of no form runs with plain settings; a designer that cannot open is the method's
    // error, and the server hears of it.
    TMFReport *loose = newReport("l");
    bind(loose, "OnException", "Fail");
    // The return type is spelled out because a body that only throws would be deduced as void.
    TMFReport::DesignFunction = [&seen](TfrReport *, TfrDesigner *d, QWidget *) -> bool {
        seen.settings = d;
        seen.restrictions = d->Restrictions;
        seen.closeQuery = d->CloseQuery;
        throw EReportError(QStringLiteral("The report designer is not available in this program"));
    };
    mcc.Execute("d l.DesignReport()");
    // The function is static and shared by all reports, so the real designer is put back before
    // the checks.
    TMFReport::DesignFunction = DesignReport;
    // The pointer is compared and not followed, since the settings were lent for the call. The
    // recorded values differ from those of the first run, which proves that they were replaced by
    // plain defaults.
    EXPECT_NE(seen.settings, designer->Designer());
    EXPECT_EQ(seen.restrictions, 0);
    EXPECT_TRUE(seen.closeQuery);
    EXPECT_EQ(global("^KRVT(\"fail\")"), "DesignReport|The report designer is not available in this program");
}

} // namespace
} // namespace reportserver_test
