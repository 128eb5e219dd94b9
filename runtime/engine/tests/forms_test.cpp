// Forms against the test server: the close protocol decided by the server (close query, close
// action), modal showing ended from the server, the container's death notice, and the form's
// properties that are more than a field.

#include "playfixture.h"

#include "runtime/objects/menus.h"
#include "platform/vcl/controlloading.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace playtest {
namespace {

class FormsTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        defineClosingForm();
    }
    // A form class whose close the server decides: Allow answers the close query, Action the close
    // event; both count their calls. Pressing Button1 runs the code in ClickCode.
    void defineClosingForm()
    {
        defineFormClass("Test.Closing", {"Allow", "Action", "Queries", "Closes", "Button1", "ClickCode"},
                {{"%OnNew", "initvalue:%String",
                  {" s ..Allow=1,..Action=\"caHide\",..Queries=0,..Closes=0,..ClickCode=\"\"",
                   " q:$lg(initvalue,2)=\"\" 1",
                   " s ..OnCloseQuery=$lb(%this,\"Query\")", " s ..OnClose=$lb(%this,\"Closing\")",
                   " s ..OnDestroy=$lb(%this,\"Destroyed\")",
                   " s ..Button1=##class(%TMButton).%New($lb(..Address,0))",
                   " s ..Button1.OnClick=$lb(%this,\"Click\")", " q 1"}},
                 {"Query", "Args", {" s ..Queries=..Queries+1", " s $li(Args,2)=$s(..Allow:\"True\",1:\"False\")", " q"}},
                 {"Closing", "Args", {" s ..Closes=..Closes+1", " s ^KRVTestSeen(\"close\")=$lg(Args,2)",
                                      " s $li(Args,2)=..Action", " q"}},
                 {"Destroyed", "Args", {" s ^KRVTestSeen(\"destroy\")=$g(^KRVTestSeen(\"destroy\"))+1", " q"}},
                 {"Click", "Args", {" x ..ClickCode", " q"}}});
    }

    // A new server form object of Test.Closing in F, bound to a new TMForm; its wrapper.
    TMForm *newClosingForm()
    {
        execute("s F=##class(Test.Closing).%New($lb(0,0))");
        return formOf("F");
    }
};

TEST_F(FormsTest, UserCloseFollowsTheServersQueryAndAction)
{
    const struct {
        int allow;
        const char *action;
        bool visible;   // after the close
        bool minimized;
        bool freed;
        int closes;     // close events the server saw
    } cases[] = {
        {0, "caHide", true, false, false, 0},  {1, "caNone", true, false, false, 1},
        {1, "caHide", false, false, false, 1}, {1, "caMinimize", true, true, false, 1},
        {1, "caFree", false, false, true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        TMForm *wrapper = newClosingForm();
        ASSERT_NE(wrapper, nullptr);
        execute("s F.Allow=" + QByteArray::number(c.allow) + ",F.Action=\"" + c.action + "\"");
        execute("d F.Show()");
        QPointer<TTmpForm> form = wrapper->Form();
        ASSERT_TRUE(form->isVisible());
        form->close();
        EXPECT_EQ(eval("F.Queries"), "1");
        EXPECT_EQ(eval("F.Closes").toInt(), c.closes);
        if (c.closes) {
            EXPECT_EQ(eval("^KRVTestSeen(\"close\")"), "caHide") << "the proposed action";
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(form.isNull(), c.freed);
        if (form) {
            EXPECT_EQ(form->isVisible(), c.visible);
            EXPECT_EQ(form->isMinimized(), c.minimized);
            delete form.data();
        }
    }
    EXPECT_FALSE(ApplicationTerminated()) << "none of them was the main form";
}

TEST_F(FormsTest, CloseQueryMethodAsksTheServer)
{
    newClosingForm();
    execute("s F.Allow=0");
    EXPECT_EQ(eval("F.CloseQuery()"), "False");
    execute("s F.Allow=1");
    EXPECT_EQ(eval("F.CloseQuery()"), "True");
    EXPECT_EQ(eval("F.Queries"), "2");
}

TEST_F(FormsTest, ShowModalEndsWhenTheServerClosesIt)
{
    const struct {
        const char *name;
        const char *clickCode;
        const char *action;
        int refusals;      // close queries answered False before the allowed one
        const char *result;
        bool freed;
        int buttonResult = 0; // the pressed button's own ModalResult
    } cases[] = {
        {"Close", "d ..Close()", "caHide", 0, "2", false},
        {"ModalResult", "s ..ModalResult=7", "caHide", 0, "7", false},
        {"refused once", "s ..ModalResult=1", "caHide", 1, "1", false},
        {"freed", "s ..ModalResult=6", "caFree", 0, "6", true},
        // The button's own result closes the form without any server code ...
        {"button", "", "caHide", 0, "3", false, 3},
        {"button refused once", "", "caHide", 1, "4", false, 4},
        {"button, freed", "", "caFree", 0, "5", true, 5},
        // ... and is the form's before the click method runs, which may change it.
        {"click method wins", "s ..ModalResult=8", "caHide", 0, "8", false, 3},
        {"click method reads it", "s ..ModalResult=..ModalResult+10", "caHide", 0, "13", false, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        execute("k ^KRVTestSeen");
        TMForm *wrapper = newClosingForm();
        ASSERT_NE(wrapper, nullptr);
        QPointer<TTmpForm> form = wrapper->Form();
        QPointer<TMForm> guard = wrapper;
        execute("s F.ClickCode=\"" + QByteArray(c.clickCode).replace('"', "\"\"") + "\",F.Action=\"" + c.action
                + "\",F.Allow=" + (c.refusals ? "0" : "1") + ",F.Button1.ModalResult=" + QByteArray::number(c.buttonResult));
        QPushButton *button = widgetOf<QPushButton>("F.Button1");
        ASSERT_NE(button, nullptr);
        int clicks = 0;
        bool modalWhileClicking = true;
        QObject scope; // pending presses end with this case
        std::function<void()> press = [&] {
            if (!form || !form->InModalLoop())
                return;
            modalWhileClicking = modalWhileClicking && form->isVisible();
            ++clicks;
            if (clicks > c.refusals)
                execute("s F.Allow=1");
            click(button);
            // A form the clicks do not close is closed after a few, so that a fault fails the case
            // instead of hanging it.
            if (form && form->InModalLoop())
                clicks < 5 ? QTimer::singleShot(0, &scope, press) : form->CloseForm();
        };
        QTimer::singleShot(0, &scope, press);
        execute("s ^KRVTestSeen(\"result\")=F.ShowModal()");
        EXPECT_EQ(eval("^KRVTestSeen(\"result\")"), c.result);
        EXPECT_EQ(clicks, c.refusals + 1);
        EXPECT_TRUE(modalWhileClicking);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(form.isNull(), c.freed);
        if (form) {
            EXPECT_FALSE(form->isVisible());
        }
        if (c.freed) {
            // A modal form's death is an event even with a container: the flag is never cleared.
            EXPECT_EQ(eval("$g(^KRVTestSeen(\"destroy\"))"), "1");
        }
        delete form.data();
    }
}

// Outside a modal showing the button's result is only stored in the form, a 0 as well.
TEST_F(FormsTest, ButtonResultOnAModelessFormIsOnlyStored)
{
    TMForm *wrapper = newClosingForm();
    ASSERT_NE(wrapper, nullptr);
    execute("d F.Show()");
    QPushButton *button = widgetOf<QPushButton>("F.Button1");
    ASSERT_NE(button, nullptr);
    for (const char *result : {"4", "0"}) {
        execute(QByteArrayLiteral("s F.Button1.ModalResult=") + result);
        click(button);
        EXPECT_EQ(eval("F.ModalResult"), result);
        EXPECT_TRUE(wrapper->Form()->isVisible());
    }
    EXPECT_EQ(eval("F.Queries"), "0") << "no close was attempted";
}

TEST_F(FormsTest, ModelessFormWithContainerReportsItsDeathByKillingTheContainer)
{
    for (bool withContainer : {true, false}) {
        SCOPED_TRACE(withContainer ? "container" : "no container");
        execute("k ^KRVTestSeen");
        TMForm *wrapper = newClosingForm();
        ASSERT_NE(wrapper, nullptr);
        QPointer<TTmpForm> form = wrapper->Form();
        execute("s C=##class(Test.Closing).%New(\"\"),F.Action=\"caFree\"");
        const QByteArray container = eval("+C");
        if (withContainer) {
            execute("d F.SetContainer(+C)");
            EXPECT_EQ(wrapper->Container(), QString::fromLatin1(container));
            ASSERT_EQ(eval("$d(%KRVOrefs(" + container + "))"), "1");
        }
        execute("d F.Show()");
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull());
        EXPECT_EQ(eval("$g(^KRVTestSeen(\"destroy\"))"), withContainer ? "" : "1");
        if (withContainer) {
            EXPECT_EQ(eval("$d(%KRVOrefs(" + container + "))"), "0");
        }
    }
}

TEST_F(FormsTest, VisibleIsOnlyRememberedWhileLoading)
{
    TMForm *wrapper = createWrapper<TMForm>(nullptr);
    TTmpForm *form = wrapper->Form();
    BeginControlLoading(form);
    dm->SetPropertyValue(*wrapper, QStringLiteral("Visible"), "True");
    EXPECT_EQ(dm->GetPropertyValue(*wrapper, QStringLiteral("Visible")), "True");
    EXPECT_FALSE(form->isVisible());
    EndControlLoading(form);
    EXPECT_FALSE(form->isVisible()) << "the remembered value is not applied";
    EXPECT_EQ(dm->GetPropertyValue(*wrapper, QStringLiteral("Visible")), "False");
    dm->SetPropertyValue(*wrapper, QStringLiteral("Visible"), "True");
    EXPECT_TRUE(form->isVisible());
    // The wrapper does not free its form; the form outlives it.
    QPointer<TTmpForm> kept = form;
    delete wrapper;
    EXPECT_FALSE(kept.isNull());
    delete kept.data();
}

TEST_F(FormsTest, ReferencePropertiesAndScrollBars)
{
    TMForm *wrapper = createWrapper<TMForm>(nullptr);
    auto get = [&](const char *p) { return dm->GetPropertyValue(*wrapper, QString::fromLatin1(p)); };
    auto set = [&](const char *p, const QByteArray &v) { dm->SetPropertyValue(*wrapper, QString::fromLatin1(p), v); };
    wrapper->Form()->show();

    // ActiveControl: 0 for a focused widget without wrapper; the wrapper's Oref for a control.
    auto *plain = new QLineEdit(wrapper->Form());
    plain->show();
    plain->setFocus();
    EXPECT_EQ(get("ActiveControl"), "0");
    TMComponent *edit = FindClass(u"TMEdit").Create(wrapper->Form());
    edit->SetOref(QStringLiteral("321"));
    set("ActiveControl", QByteArray::number(edit->Handle()));
    EXPECT_EQ(wrapper->Form()->focusWidget(), edit->WrappedObject());
    EXPECT_EQ(get("ActiveControl"), "321");

    // Menus by handle; a wrapper of the wrong kind removes the menu.
    TMComponent *item = FindClass(u"TMMenuItem").Create(wrapper->Form());
    TMComponent *menu = FindClass(u"TMMainMenu").Create(wrapper->Form());
    set("WindowMenu", QByteArray::number(item->Handle()));
    EXPECT_EQ(get("WindowMenu"), QByteArray::number(item->Handle()));
    set("Menu", QByteArray::number(menu->Handle()));
    EXPECT_EQ(get("Menu"), QByteArray::number(menu->Handle()));
    EXPECT_THROW(set("Menu", QByteArray::number(item->Handle())), std::exception);
    set("Menu", "0");
    EXPECT_EQ(get("Menu"), "0");

    // Enumerations and sets by member name; ModalResult is only stored on a modeless form.
    set("BorderStyle", "bsDialog");
    EXPECT_EQ(get("BorderStyle"), "bsDialog");
    set("FormStyle", "fsStayOnTop");
    EXPECT_TRUE(wrapper->Form()->windowFlags() & Qt::WindowStaysOnTopHint);
    set("ModalResult", "4");
    EXPECT_EQ(get("ModalResult"), "4");
    EXPECT_TRUE(wrapper->Form()->isVisible());

    // The form's scroll bars keep their values; a scroll-bar wrapper with no bar reads empty and
    // ignores writes.
    TMControlScrollBar *vert = wrapper->VertScrollBar();
    ASSERT_NE(vert, nullptr);
    dm->SetPropertyValue(*vert, QStringLiteral("Range"), "500");
    dm->SetPropertyValue(*vert, QStringLiteral("Increment"), "70000");
    EXPECT_EQ(dm->GetPropertyValue(*vert, QStringLiteral("Range")), "500");
    EXPECT_EQ(dm->GetPropertyValue(*vert, QStringLiteral("Increment")), QByteArray::number(70000 & 0xFFFF));
    TMControlScrollBar *loose = createWrapper<TMControlScrollBar>(nullptr);
    dm->SetPropertyValue(*loose, QStringLiteral("Position"), "5");
    EXPECT_EQ(dm->GetPropertyValue(*loose, QStringLiteral("Position")), "");
    delete loose;

    // A scroll box's bars are the box's own.
    TMComponent *boxWrapper = FindClass(u"TMScrollBox").Create(wrapper->Form());
    auto *box = qobject_cast<QScrollArea *>(boxWrapper->WrappedObject());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), wrapper->Form());
    box->resize(100, 100);
    box->show();
    auto *boxVert = static_cast<TMScrollBox *>(boxWrapper)->VertScrollBar();
    // A box that does not scroll by itself scrolls over the range it is given.
    dm->SetPropertyValue(*boxWrapper, QStringLiteral("AutoScroll"), "False");
    dm->SetPropertyValue(*boxVert, QStringLiteral("Range"), "1000");
    QCoreApplication::processEvents();
    dm->SetPropertyValue(*boxVert, QStringLiteral("Position"), "40");
    EXPECT_EQ(box->verticalScrollBar()->value(), 40);
    EXPECT_EQ(dm->GetPropertyValue(*boxVert, QStringLiteral("ScrollPos")), "40");

    // A form put on a scroll box goes into its client area and scrolls with it; its Parent is the
    // box. Put back on nothing it is a window again.
    TMForm *inner = createWrapper<TMForm>(nullptr);
    const QByteArray boxHandle = QByteArray::number(boxWrapper->Handle());
    dm->SetPropertyValue(*inner, QStringLiteral("Parent"), boxHandle);
    EXPECT_EQ(inner->Form()->parentWidget(), box->widget());
    EXPECT_EQ(dm->GetPropertyValue(*inner, QStringLiteral("Parent")), boxHandle);
    inner->Form()->move(0, 60);
    const int before = inner->Form()->mapTo(box, QPoint(0, 0)).y();
    dm->SetPropertyValue(*boxVert, QStringLiteral("Position"), "50");
    EXPECT_EQ(inner->Form()->mapTo(box, QPoint(0, 0)).y(), before - 10);
    // On a form, it is the form's.
    dm->SetPropertyValue(*inner, QStringLiteral("Parent"), QByteArray::number(wrapper->Handle()));
    EXPECT_EQ(inner->Form()->parentWidget(), wrapper->Form());
    EXPECT_EQ(dm->GetPropertyValue(*inner, QStringLiteral("Parent")), QByteArray::number(wrapper->Handle()));
    dm->SetPropertyValue(*inner, QStringLiteral("Parent"), "0");
    EXPECT_TRUE(inner->Form()->isWindow());
    delete inner->Form();
    delete inner;

    delete wrapper->Form();
    delete wrapper;
}

TEST_F(FormsTest, MdiChildrenOfTheMdiForm)
{
    TMForm *parent = createWrapper<TMForm>(nullptr);
    dm->SetPropertyValue(*parent, QStringLiteral("FormStyle"), "fsMDIForm");
    QList<TMForm *> children;
    for (int i = 0; i < 3; ++i) {
        TMForm *child = createWrapper<TMForm>(nullptr);
        child->SetOref(QString::number(700 + i));
        dm->SetPropertyValue(*child, QStringLiteral("FormStyle"), "fsMDIChild");
        children << child;
    }
    EXPECT_EQ(dm->GetPropertyValue(*parent, QStringLiteral("MDIChildCount")), "3");
    EXPECT_EQ(parent->CallMethod(QStringLiteral("GetMDIChildren"), TCacheList::Build({1})), "701");
    EXPECT_EQ(parent->CallMethod(QStringLiteral("GetMDIChildren"), TCacheList::Build({3})), "");
    EXPECT_EQ(parent->CallMethod(QStringLiteral("GetMDIChildren"), TCacheList::Build({-1})), "");
    // A closed child minimizes (the MDI default) unless the server says otherwise.
    children.at(0)->Form()->show();
    children.at(0)->Form()->close();
    EXPECT_TRUE(children.at(0)->Form()->isMinimized());
    for (TMForm *child : children) {
        delete child->Form();
        delete child;
    }
    delete parent->Form();
    delete parent;
}

// ---- The end of loading: deferred client size and scaling ---------------------------------------

// A form built by the server the way generated form code builds it: in the Loading state, with the
// design's resolution and text height, its client size, a button placed by the server and one
// left where it stands, and a horizontal scroll bar with a range; then back to Wait.
struct LoadedForm {
    TMForm *form = nullptr;
    QWidget *placed = nullptr;
    QWidget *unplaced = nullptr;
    QSize clientWhileLoading;
};

class FormLoadingTest : public FormsTest {
protected:
    LoadedForm load(const QByteArray &settings, int pixelsPerInch, int textHeightFactor)
    {
        LoadedForm f;
        EnsureApplication(*dm, dm.get());
        execute("s MApplication.ClientState=\"Loading\"");
        execute("s F=##class(%TMForm).%New($lb(0,0))");
        f.form = formOf("F");
        if (!f.form)
            return f;
        const int t = f.form->Form()->CurrentTextHeight() * textHeightFactor;
        execute("s B=##class(%TMButton).%New($lb(F.Address,0)),C=##class(%TMButton).%New($lb(F.Address,0))");
        execute("d F.SetMultiProperty($lb(\"PixelsPerInch\",\"TextHeight\",\"ClientWidth\",\"ClientHeight\",\"AutoScroll\"),"
                "$lb(" + QByteArray::number(pixelsPerInch) + "," + QByteArray::number(t) + ",300,200,\"False\"),$lb(0,0,0,0,0))");
        if (!settings.isEmpty())
            execute("s " + settings);
        execute("s B.Left=10,B.Top=20,B.Width=60,B.Height=30");
        execute("s H=F.HorzScrollBar,H.Range=400,H.Position=50");
        f.placed = widgetOf<QPushButton>("B");
        f.unplaced = widgetOf<QPushButton>("C");
        f.unplaced->setGeometry(40, 80, 50, 24); // the control's own place, not the server's
        f.clientWhileLoading = f.form->Form()->contentsRect().size();
        execute("s MApplication.ClientState=\"Wait\"");
        return f;
    }
};

TEST_F(FormLoadingTest, TheDesignsTextHeightScalesWhatTheServerSet)
{
    // Designed where "0" stood twice as tall as it does here: everything set halves.
    const LoadedForm f = load("", ScreenPixelsPerInch(), 2);
    ASSERT_TRUE(f.form && f.placed && f.unplaced);
    EXPECT_NE(f.clientWhileLoading, QSize(300, 200)) << "the client size waits for the end of loading";
    EXPECT_EQ(f.form->Form()->contentsRect().size(), QSize(150, 100));
    EXPECT_EQ(f.placed->geometry(), QRect(5, 10, 30, 15));
    EXPECT_EQ(f.unplaced->geometry(), QRect(40, 80, 50, 24)) << "what the server did not set stays";
    EXPECT_TRUE(f.form->Form()->LoadScaled());
    EXPECT_EQ(eval("H.Range"), "200") << "a range the server set scales without automatic scrolling";
    EXPECT_EQ(eval("H.Position"), "0");
    EXPECT_EQ(eval("F.PixelsPerInch"), QByteArray::number(ScreenPixelsPerInch()));
    // After loading the client size applies at once again.
    execute("s F.ClientWidth=120");
    EXPECT_EQ(f.form->Form()->contentsRect().width(), 120);
}

TEST_F(FormLoadingTest, NothingScalesWhenTheTextHeightAgreesOrTheFormIsNotScaled)
{
    const struct {
        const char *name;
        const char *settings;
        int factor;
    } cases[] = {{"same text height", "", 1}, {"not scaled", "F.Scaled=\"False\"", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadedForm f = load(c.settings, ScreenPixelsPerInch(), c.factor);
        ASSERT_TRUE(f.form && f.placed);
        EXPECT_EQ(f.form->Form()->contentsRect().size(), QSize(300, 200)) << "the client size applies unscaled";
        EXPECT_EQ(f.placed->geometry(), QRect(10, 20, 60, 30));
        EXPECT_FALSE(f.form->Form()->LoadScaled());
        EXPECT_EQ(eval("H.Range"), "400");
        EXPECT_EQ(eval("H.Position"), "50");
        execute("d F.%Close()");
    }
}

TEST_F(FormLoadingTest, AFontTheServerSetScalesByTheScreensResolution)
{
    // A design made at twice this screen's resolution: the font the server gave shrinks to half.
    const LoadedForm f = load("F.Font.Height=-22", ScreenPixelsPerInch() * 2, 1);
    ASSERT_TRUE(f.form);
    EXPECT_EQ(eval("F.Font.Height"), "-11");
    EXPECT_EQ(eval("F.PixelsPerInch"), QByteArray::number(ScreenPixelsPerInch()));
    // Without a font of its own the form keeps its font whatever the resolution.
    const LoadedForm plain = load("", ScreenPixelsPerInch() * 2, 1);
    ASSERT_TRUE(plain.form);
    EXPECT_EQ(plain.form->Font()->Font()->Height(), -11) << "the default font";
}

} // namespace
} // namespace playtest
