// The application object: one instance, the process-wide formats, the client state, starting
// programs, message boxes, the debug key's switch and its events against the server.

#include "playfixture.h"

#include "core/delphifloat.h"
#include "platform/crash/crashreporter.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QToolTip>

namespace playtest {
namespace {

class ApplicationTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        app = &EnsureApplication(*dm, dm.get());
    }
    void TearDown() override
    {
        ResetFormatSettings();
        PlayTest::TearDown();
    }
    QByteArray get(const char *property) { return dm->GetPropertyValue(*app, QString::fromLatin1(property)); }
    void set(const char *property, const QByteArray &value)
    {
        dm->SetPropertyValue(*app, QString::fromLatin1(property), value);
    }
    QByteArray call(const char *method, const QByteArray &args = QByteArray())
    {
        return app->CallMethod(QString::fromLatin1(method), args);
    }

    TMApplication *app = nullptr;
};

TEST_F(ApplicationTest, OnlyOneInstanceAndItsServerObject)
{
    EXPECT_EQ(TMApplication::instance(), app);
    EXPECT_EQ(eval("MApplication.Address").toInt(), app->Handle());
    try {
        TMApplication second(nullptr);
        FAIL() << "a second application object was made";
    } catch (const EApplicationCreate &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot create more then 1 object of TMApplication"));
    }
    // The first one is untouched, and a second EnsureApplication hands it back.
    EXPECT_EQ(TMApplication::instance(), app);
    EXPECT_EQ(&EnsureApplication(*dm, dm.get()), app);
    // Server code reads the application through its proxy.
    EXPECT_EQ(eval("MApplication.ClientState"), "Wait");
    EXPECT_EQ(eval("MApplication.Terminated"), "False");
}

TEST_F(ApplicationTest, SeparatorsTakeOneCharacterOrABlank)
{
    for (const char *property : {"DecimalSeparator", "ThousandSeparator", "DateSeparator", "TimeSeparator",
                                 "ListSeparator"}) {
        SCOPED_TRACE(property);
        set(property, "");
        EXPECT_EQ(get(property), " ");
        set(property, ";.");
        EXPECT_EQ(get(property), ";");
    }
    // The decimal separator is the one number conversions use.
    set("DecimalSeparator", ",");
    EXPECT_EQ(korvelDecimalSeparator(), ',');
    set("TwoDigitYearCenturyWindow", "70000");
    EXPECT_EQ(get("TwoDigitYearCenturyWindow"), QByteArray::number(70000 & 0xFFFF));
}

TEST_F(ApplicationTest, ClientStateTakesOnlyTheExactNames)
{
    const struct {
        const char *written;
        TClientState expected;
    } steps[] = {{"Loading", TClientState::Loading}, {"wait", TClientState::Loading},
                 {"NoWait", TClientState::NoWait},   {"2", TClientState::NoWait},
                 {"Wait", TClientState::Wait}};
    for (const auto &s : steps) {
        set("ClientState", s.written);
        EXPECT_EQ(dm->ClientState(), s.expected) << s.written;
        EXPECT_EQ(get("ClientState"), toServer(ClientStateToText(s.expected)));
    }
}

TEST_F(ApplicationTest, MonthAndDayNames)
{
    const QLocale locale = QLocale::system();
    EXPECT_EQ(call("GetLongMonthNames", TCacheList::Build({3})), toServer(locale.monthName(3, QLocale::LongFormat)));
    EXPECT_EQ(call("GetShortMonthNames", TCacheList::Build({"x"})), toServer(locale.monthName(1, QLocale::ShortFormat)));
    EXPECT_EQ(call("GetLongDayNames", TCacheList::Build({1})), toServer(locale.dayName(7, QLocale::LongFormat)))
        << "day 1 is Sunday";
    for (const QByteArray &outside : {QByteArray("13"), QByteArray("0")}) {
        EXPECT_EQ(call("GetLongMonthNames", TCacheList::Build({outside})), "");
        call("SetLongMonthNames", TCacheList::Build({outside, "Nope"}));
    }
    EXPECT_EQ(call("GetLongDayNames", TCacheList::Build({8})), "");
    call("SetShortMonthNames", TCacheList::Build({12, "Dez"}));
    EXPECT_EQ(call("GetShortMonthNames", TCacheList::Build({12})), "Dez");
    EXPECT_FALSE(FormatSettings().LongMonthNames.contains(QStringLiteral("Nope")));
}

TEST_F(ApplicationTest, ExecuteStartsProgramsAndWaits)
{
    const struct {
        const char *commandLine;
        int wait;
        const char *expected;
    } cases[] = {
        {"true", 0, "True"},
        {"sh -c \"exit 3\"", 5000, "3"},
        {"sh -c \"exit 255\"", -1, "255"},
        {"/nonexistent/program-korvel", 5000, "No such file or directory"},
        {"/nonexistent/program-korvel", 0, "No such file or directory"},
        {"sleep 0.4", 30, "Time-out interval elapsed"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(call("Execute", TCacheList::Build({c.commandLine, "", c.wait})), c.expected) << c.commandLine;
    }
    // The working directory is the one given.
    const QByteArray probe = "sh -c \"test $(pwd) = /tmp\"";
    EXPECT_EQ(call("Execute", TCacheList::Build({probe, "/tmp", 5000})), "0");
    // The program that outlived its wait ends on its own; give it the time.
    waitMs(500);
}

TEST_F(ApplicationTest, MessageBoxMapsTheSystemFlags)
{
    auto scripted = std::make_unique<ScriptedUserPrompts>();
    ScriptedUserPrompts *script = scripted.get();
    ScopedUserPrompts scope(std::move(scripted));
    const struct {
        int flags;
        TModalResult answer;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
    } cases[] = {{0x24, mrNo, mtConfirmation, mbYesNo},
                 {0x31, mrCancel, mtWarning, mbOKCancel},
                 {0x10, mrOk, mtError, mbOK},
                 {0x43, mrYes, mtInformation, mbYesNoCancel}};
    for (const auto &c : cases) {
        script->answer(c.answer);
        EXPECT_EQ(call("MessageBox", TCacheList::Build({"Text", "Caption", c.flags})), QByteArray::number(c.answer));
        const PromptRecord &shown = script->records().constLast();
        EXPECT_EQ(shown.text, QStringLiteral("Text"));
        EXPECT_EQ(shown.caption, QStringLiteral("Caption"));
        EXPECT_EQ(shown.type, c.type) << c.flags;
        EXPECT_TRUE(shown.buttons == c.buttons) << c.flags;
    }
}

TEST_F(ApplicationTest, CrashReporterTextsAreCut)
{
    const QByteArray caption(60, 'c');
    set("CrashReportCaption", caption);
    EXPECT_EQ(get("CrashReportCaption"), caption.left(50));
    const QByteArray mail = QByteArray(70, 'm') + "@x.example";
    set("CrashReportEMailAddress", mail);
    EXPECT_EQ(get("CrashReportEMailAddress"), mail.left(75));
    set("CrashReportCaption", "");
    set("CrashReportEMailAddress", "");
}

TEST_F(ApplicationTest, DebugKeySwitch)
{
    const struct {
        QStringList arguments;
        bool enabled;
    } cases[] = {{{}, false},
                 {{QStringLiteral("-gDemo")}, false},
                 {{QStringLiteral("-od")}, true},
                 {{QStringLiteral("-Od")}, true},
                 {{QStringLiteral("-OD")}, false},
                 {{QStringLiteral("-gDemo"), QStringLiteral("-oxdy")}, true},
                 {{QStringLiteral("o-d")}, false}};
    for (const auto &c : cases)
        EXPECT_EQ(TMApplication::DebugKeyEnabled(c.arguments), c.enabled) << c.arguments.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ApplicationTest, EventsGoToTheServerAndComeBack)
{
    defineFormClass("Test.AppEvents", {"Mode"},
                    {{"Idle", "Args", {" s ^KRVTestSeen(\"idle\")=$lg(Args,2)", " s:..Mode=1 $li(Args,2)=\"True\"", " q"}},
                     {"Help", "Args", {" s $li(Args,4)=\"False\",$li(Args,5)=\"False\"", " q"}}});
    execute("s T=##class(Test.AppEvents).%New(),T.Mode=0");
    const QByteArray target = eval("+T");
    dm->SetObjectEvent(*app, QStringLiteral("OnIdle"), target, "Idle");
    // The list returned unchanged leaves Done as it was.
    EXPECT_TRUE(app->DoIdle(true));
    EXPECT_FALSE(app->DoIdle(false));
    EXPECT_EQ(eval("^KRVTestSeen(\"idle\")"), "False");
    execute("s T.Mode=1");
    EXPECT_TRUE(app->DoIdle(false));

    bool callHelp = true;
    EXPECT_TRUE(app->DoHelp(1, 2, callHelp)) << "unbound: shown";
    EXPECT_TRUE(callHelp);
    dm->SetObjectEvent(*app, QStringLiteral("OnHelp"), target, "Help");
    EXPECT_FALSE(app->DoHelp(1, 2, callHelp));
    EXPECT_FALSE(callHelp);
}

// Help requests from the server: the active form's OnHelp or else the application's decides; a
// request it leaves to the help system shows the form's help file, else the application's.
TEST_F(ApplicationTest, HelpRequestsGoThroughOnHelpToTheHelpFile)
{
    struct Shown {
        QString file;
        int command;
        int data;
        QString jump;
    };
    QList<Shown> shown;
    bool viewerAnswer = true;
    TMApplication::HelpViewer saved = TMApplication::helpViewer();
    TMApplication::helpViewer() = [&](const QString &file, int command, int data, const QString &jump) {
        shown.append({file, command, data, jump});
        return viewerAnswer;
    };
    struct RestoreViewer {
        TMApplication::HelpViewer saved;
        ~RestoreViewer() { TMApplication::helpViewer() = saved; }
    } restore{saved};

    defineFormClass("Test.HelpEvents", {"CallHelp", "Result"},
                    {{"AppHelp", "Args",
                      {" s ^KRVTestSeen(\"app\")=$lg(Args,2)_\"/\"_$lg(Args,3)",
                       " s $li(Args,4)=..CallHelp,$li(Args,5)=..Result", " q"}},
                     {"FormHelp", "Args", {" s ^KRVTestSeen(\"form\")=$lg(Args,2)", " s $li(Args,3)=..CallHelp", " q"}}});
    execute("s T=##class(Test.HelpEvents).%New(),T.CallHelp=\"True\",T.Result=\"False\"");
    const QByteArray target = eval("+T");
    execute("s MApplication.HelpFile=\"/help/app.html\"");

    // Nothing bound, no form active: straight to the application's help file.
    EXPECT_EQ(eval("MApplication.HelpContext(42)"), "True");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].file, QStringLiteral("/help/app.html"));
    EXPECT_EQ(shown[0].command, 1);
    EXPECT_EQ(shown[0].data, 42);
    viewerAnswer = false;
    EXPECT_EQ(eval("MApplication.HelpJump(\"intro\")"), "False") << "the viewer's answer";
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].jump, QStringLiteral("intro"));
    EXPECT_EQ(shown[1].command, 0x102);

    // The application's OnHelp sees command and data; clearing CallHelp keeps the viewer shut and
    // its own result is the answer.
    dm->SetObjectEvent(*app, QStringLiteral("OnHelp"), target, "AppHelp");
    EXPECT_EQ(eval("MApplication.HelpCommand(3,7)"), "False");
    EXPECT_EQ(eval("^KRVTestSeen(\"app\")"), "3/7");
    EXPECT_EQ(shown.size(), 3) << "CallHelp left set: shown";
    execute("s T.CallHelp=\"False\",T.Result=\"True\"");
    EXPECT_EQ(eval("MApplication.HelpCommand(3,8)"), "True");
    EXPECT_EQ(shown.size(), 3);

    // An active form answers instead of the application, with its own help file first.
    execute("s F=##class(%TMForm).%New($lb(0,0)),F.HelpFile=\"/help/form.html\"");
    TMForm *form = formOf("F");
    ASSERT_NE(form, nullptr);
    form->Form()->show();
    form->Form()->activateWindow();
    waitMs(50);
    ASSERT_EQ(QApplication::activeWindow(), form->Form());
    execute("k ^KRVTestSeen");
    viewerAnswer = true;
    EXPECT_EQ(eval("MApplication.HelpContext(5)"), "True");
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[3].file, QStringLiteral("/help/form.html"));
    EXPECT_EQ(eval("$d(^KRVTestSeen(\"app\"))"), "0") << "the application's OnHelp is not asked";
    execute("s F.HelpFile=\"\"");
    EXPECT_EQ(eval("MApplication.HelpContext(5)"), "True");
    EXPECT_EQ(shown.constLast().file, QStringLiteral("/help/app.html")) << "the form has none";
    dm->SetObjectEvent(*form, QStringLiteral("OnHelp"), target, "FormHelp");
    const qsizetype before = shown.size();
    EXPECT_EQ(eval("MApplication.HelpContext(6)"), "False");
    EXPECT_EQ(eval("^KRVTestSeen(\"form\")"), "6");
    EXPECT_EQ(shown.size(), before);

    // The desktop viewer shows no file that is not there, and nothing without a help file.
    TMApplication::helpViewer() = saved;
    EXPECT_FALSE(saved(QString(), 1, 0, QString()));
    EXPECT_FALSE(saved(QStringLiteral("/nonexistent/korvel-help.html"), 1, 0, QString()));
}

TEST_F(ApplicationTest, TerminateAndMainForm)
{
    runDemo();
    EXPECT_EQ(get("MainForm"), QByteArray::number(dm->MainForm()->Handle()));
    set("MainForm", "0");
    EXPECT_EQ(get("MainForm"), QByteArray::number(dm->MainForm()->Handle())) << "read-only";
    EXPECT_EQ(get("Terminated"), "False");
    execute("d MApplication.Terminate()");
    EXPECT_EQ(get("Terminated"), "True");
    // The loop of a terminated program returns at once.
    RunApplicationLoop();
    EXPECT_EQ(get("Title"), "Korvel demo");
}

// ---- Events from what happens on screen ---------------------------------------------------------

// A server object whose methods log the application's events.
class ApplicationTriggersTest : public ApplicationTest {
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        defineFormClass("Test.AppTriggers", {"Limit"},
                        {{"Idle", "Args",
                          {" s n=$i(^KRVTestSeen(\"idle\"))", " s $li(Args,2)=$s(n<..Limit:\"False\",1:\"True\")", " q"}},
                         {"Minimized", "Args", {" d ..Log(\"minimize\")", " q"}},
                         {"Restored", "Args", {" d ..Log(\"restore\")", " q"}},
                         {"Hinted", "Args", {" d ..Log(\"hint:\"_MApplication.Hint)", " q"}},
                         {"Failed", "Args", {" d ..Log(\"exception:\"_$lg(Args,2)_\":\"_$lg(Args,3))", " q"}},
                         {"Log", "text", {" s ^KRVTestSeen(\"log\",$i(^KRVTestSeen(\"log\")))=text", " q"}}});
        execute("k ^KRVTestSeen s T=##class(Test.AppTriggers).%New(),T.Limit=0");
        target = eval("+T");
    }

    void bind(const char *event, const char *method)
    {
        dm->SetObjectEvent(*app, QString::fromLatin1(event), target, method);
    }

    QStringList log()
    {
        QStringList out;
        const int n = eval("$g(^KRVTestSeen(\"log\"))").toInt();
        for (int i = 1; i <= n; ++i)
            out << QString::fromLatin1(eval("^KRVTestSeen(\"log\"," + QByteArray::number(i) + ")"));
        execute("k ^KRVTestSeen(\"log\")");
        return out;
    }

    // A shown form of the server (in F), as the main form when asked.
    TMForm *shownForm(bool main)
    {
        execute("s F=##class(%TMForm).%New($lb(0,0))");
        TMForm *form = formOf("F");
        if (!form)
            return nullptr;
        if (main)
            SetApplicationMainForm(form->Form());
        form->Form()->setGeometry(100, 100, 300, 200);
        form->Form()->show();
        form->Form()->activateWindow();
        if (!QTest::qWaitForWindowActive(form->Form()))
            return nullptr;
        return form;
    }

    QByteArray target;
};

TEST_F(ApplicationTriggersTest, OnIdleFiresWhenTheEventLoopRunsOutOfEvents)
{
    bind("OnIdle", "Idle");
    // Done answered false keeps the loop from waiting: the server is asked again and again,
    // with nothing else happening, until it answers true.
    execute("s T.Limit=10");
    QEventLoop loop;
    bool reached = false;
    const auto watch = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                        &loop, [&] {
                                            if (eval("$g(^KRVTestSeen(\"idle\"))").toInt() >= 10) {
                                                reached = true;
                                                loop.quit();
                                            }
                                        });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(watch);
    EXPECT_TRUE(reached);

    // Done left true: the loop waits, and is idle once more for each wake-up only.
    execute("s T.Limit=0,^KRVTestSeen(\"idle\")=0");
    QEventLoop quiet;
    QTimer::singleShot(30, &quiet, &QEventLoop::quit);
    quiet.exec();
    const int idles = eval("^KRVTestSeen(\"idle\")").toInt();
    EXPECT_GE(idles, 1);
    EXPECT_LE(idles, 4);
}

TEST_F(ApplicationTriggersTest, OnMinimizeAndOnRestoreFollowTheMainFormsState)
{
    bind("OnMinimize", "Minimized");
    bind("OnRestore", "Restored");
    TMForm *main = shownForm(true);
    ASSERT_NE(main, nullptr);
    main->Form()->setWindowState(Qt::WindowMinimized);
    main->Form()->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(log(), (QStringList{QStringLiteral("minimize"), QStringLiteral("restore")}));
    // The server's own methods go the same way, once each.
    execute("d MApplication.Minimize()");
    EXPECT_TRUE(main->Form()->isMinimized());
    execute("d MApplication.Restore()");
    EXPECT_EQ(log(), (QStringList{QStringLiteral("minimize"), QStringLiteral("restore")}));
    // Another form's state is its own business.
    execute("s G=##class(%TMForm).%New($lb(0,0))");
    TMForm *other = formOf("G");
    ASSERT_NE(other, nullptr);
    other->Form()->show();
    other->Form()->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(ApplicationTriggersTest, OnHintFiresWhenAHintIsAboutToShowInTheApplicationsColour)
{
    bind("OnHint", "Hinted");
    TMForm *form = shownForm(true);
    ASSERT_NE(form, nullptr);
    execute("s E=##class(%TMEdit).%New($lb(F.Address,0)),E.Left=20,E.Top=20,E.Width=120,E.Hint=\"Name|The customer's name\"");
    execute("s MApplication.HintPause=10,MApplication.HintColor=255");
    QWidget *edit = widgetOf<QLineEdit>("E");
    ASSERT_NE(edit, nullptr);
    QTest::mouseMove(edit, QPoint(30, 10));
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Name")) << "the short part shows";
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(Qt::red));
    EXPECT_EQ(log(), QStringList{QStringLiteral("hint:The customer's name")}) << "the long part is the application's";
    EXPECT_EQ(eval("MApplication.Hint"), "The customer's name");
    QToolTip::hideText();
}

TEST_F(ApplicationTriggersTest, OnExceptionTakesThePlaceOfTheProgramsOwnDisplay)
{
    QStringList presented;
    CrashReporter::instance().setPresenter([&](const CrashReport &r) { presented << r.message; });
    struct RestorePresenter {
        ~RestorePresenter() { CrashReporter::instance().setPresenter(nullptr); }
    } restore;
    TMForm *form = shownForm(false);
    ASSERT_NE(form, nullptr);
    // A control whose event handling fails the way program code can. (Its own kind of event: an
    // exception that crosses the toolkit's mouse and key delivery strands what that had made.)
    auto *faulty = new QWidget(form->Form());
    const auto failing = QEvent::Type(QEvent::registerEventType());
    struct Thrower : QObject {
        QEvent::Type type;
        explicit Thrower(QEvent::Type t) : type(t) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == type)
                throw EDravexUserError(QStringLiteral("The value is not valid"));
            return false;
        }
    } thrower(failing);
    faulty->installEventFilter(&thrower);
    auto deliver = [&] {
        QEvent event(failing);
        QCoreApplication::sendEvent(faulty, &event);
    };

    deliver();
    EXPECT_EQ(presented, QStringList{QStringLiteral("The value is not valid")}) << "unbound: the program shows it";
    bind("OnException", "Failed");
    deliver();
    EXPECT_EQ(log(), QStringList{QStringLiteral("exception:EDravexUserError:The value is not valid")});
    EXPECT_EQ(presented.size(), 1) << "bound: the server's method instead of the display";
    faulty->removeEventFilter(&thrower);
}

TEST_F(ApplicationTriggersTest, TopMostFormsAreNormalizedAndRestoredInNestedPairs)
{
    TMForm *main = shownForm(true);
    ASSERT_NE(main, nullptr);
    execute("s G=##class(%TMForm).%New($lb(0,0))");
    TMForm *tool = formOf("G");
    ASSERT_NE(tool, nullptr);
    execute("s F.FormStyle=\"fsStayOnTop\",G.FormStyle=\"fsStayOnTop\"");
    tool->Form()->show();
    auto onTop = [](TMForm *f) { return bool(f->Form()->windowFlags() & Qt::WindowStaysOnTopHint); };
    ASSERT_TRUE(onTop(main) && onTop(tool));

    execute("d MApplication.NormalizeTopMosts()");
    EXPECT_TRUE(onTop(main)) << "the main form stays on top";
    EXPECT_FALSE(onTop(tool));
    EXPECT_TRUE(tool->Form()->isVisible());
    execute("d MApplication.NormalizeTopMosts()");
    execute("d MApplication.RestoreTopMosts()");
    EXPECT_FALSE(onTop(tool)) << "the calls nest";
    execute("d MApplication.RestoreTopMosts()");
    EXPECT_TRUE(onTop(tool));

    execute("d MApplication.NormalizeAllTopMosts()");
    EXPECT_FALSE(onTop(main) || onTop(tool));
    execute("d MApplication.RestoreTopMosts()");
    EXPECT_TRUE(onTop(main) && onTop(tool));
    execute("d MApplication.RestoreTopMosts()"); // one too many changes nothing
    EXPECT_TRUE(onTop(main) && onTop(tool));
    // Without a sound device of its own the platform rings no bell, and says so.
    EXPECT_EQ(eval("MApplication.MessageBeep(0)"), "False");
}

} // namespace
} // namespace playtest
