// Running the demo project and single form classes against the test server: the server's form
// classes build the windows, events go to their methods and come back as changes, closing the
// main form ends the program, and a lost server ends it with a message.

#include "playfixture.h"

#include "runtime/engine/startup.h"

#include <QProcess>
#include <QTimer>

namespace playtest {
namespace {

TEST_F(PlayTest, DemoProjectBuildsItsFormsAndClicksRoundTrip)
{
    runDemo(QStringLiteral("Lovelace"));

    // The application object on both sides, and the project's title.
    auto *app = dynamic_cast<TMApplication *>(dm->Application());
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(eval("MApplication.Name"), "Demo");
    EXPECT_EQ(eval("MApplication.Address").toInt(), app->Handle());
    EXPECT_EQ(app->Oref(), QString::fromLatin1(eval("+MApplication")));
    EXPECT_EQ(app->Title(), QStringLiteral("Korvel demo"));

    // The main form is the one the engine made; its server object holds the controls, and the
    // "-c" text reached the constructor.
    TMForm *main = formOf("DemoMain");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main, dm->MainForm());
    EXPECT_EQ(main->Oref(), QString::fromLatin1(eval("+DemoMain")));
    EXPECT_EQ(main->Text(), QStringLiteral("Korvel demo"));
    EXPECT_EQ(ApplicationMainForm(), main->Form());
    auto *last = widgetOf<QLineEdit>("DemoMain.EditLast");
    auto *result = widgetOf<QLineEdit>("DemoMain.EditResult");
    auto *join = widgetOf<QPushButton>("DemoMain.ButtonJoin");
    ASSERT_TRUE(last && result && join);
    EXPECT_EQ(last->text(), QStringLiteral("Lovelace"));
    EXPECT_EQ(last->window(), main->Form());
    EXPECT_EQ(dm->LoadingCount(), 0);

    // The automatic form exists on both sides and stays hidden until it is shown.
    EXPECT_EQ(dm->AutoList(), QStringList{QStringLiteral("Sample.DemoAbout=%DemoAbout")});
    TMForm *about = formOf("%DemoAbout");
    ASSERT_NE(about, nullptr);
    EXPECT_NE(about, main);
    EXPECT_FALSE(about->Form()->isVisible());

    // A real click reaches the server's method, whose changes come back to the controls.
    main->Form()->show();
    click(join);
    EXPECT_EQ(result->text(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(join->text(), QStringLiteral("Join (1)"));
    widgetOf<QLineEdit>("DemoMain.EditFirst")->setText(QStringLiteral("Grace"));
    click(join);
    EXPECT_EQ(result->text(), QStringLiteral("Grace Lovelace"));
    EXPECT_EQ(eval("DemoMain.Joins"), "2");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(PlayTest, ModalAboutBoxEndsWithTheResultItsServerMethodSets)
{
    runDemo();
    TMForm *main = formOf("DemoMain");
    TMForm *about = formOf("%DemoAbout");
    ASSERT_TRUE(main && about);
    main->Form()->show();
    auto *aboutButton = widgetOf<QPushButton>("DemoMain.ButtonAbout");
    auto *ok = widgetOf<QPushButton>("%DemoAbout.ButtonOk");
    ASSERT_TRUE(aboutButton && ok);

    // The click's server method calls ShowModal, which answers only once the box closes; the
    // box's own click (a nested event) sets the modal result on the server.
    bool wasModal = false;
    QTimer::singleShot(0, ok, [&] {
        wasModal = about->Form()->InModalLoop() && about->Form()->isVisible();
        click(ok);
    });
    click(aboutButton);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(widgetOf<QLineEdit>("DemoMain.EditResult")->text(), QStringLiteral("about: 1"));
    EXPECT_FALSE(about->Form()->isVisible());
    EXPECT_TRUE(about->Modal());
    EXPECT_FALSE(ApplicationTerminated());
}

TEST_F(PlayTest, ClosingTheMainFormEndsTheLoopAndClosesTheAutomaticForms)
{
    TProjectStart start;
    ReadProjectStart(mcc(), QStringLiteral("Demo"), &start);
    dm->AutoList() = start.AutoList;
    dm->SetMainFormClass(start.MainFormClass);
    // The user presses the form's Close button once the loop runs; its server method closes the
    // form, which ends the loop.
    QPointer<QWidget> aboutForm;
    bool mainShown = false;
    QTimer::singleShot(0, [&] {
        mainShown = dm->MainForm() && static_cast<TMForm *>(dm->MainForm())->Form()->isVisible();
        aboutForm = formOf("%DemoAbout")->Form();
        click(widgetOf<QPushButton>("DemoMain.ButtonClose"));
    });
    QTimer failSafe;
    failSafe.setSingleShot(true);
    QObject::connect(&failSafe, &QTimer::timeout, [] { ApplicationTerminate(); });
    failSafe.start(10000);
    RunProjectSteps(*dm, start, QString(), true);
    EXPECT_TRUE(failSafe.isActive()) << "the loop ended only by the fail-safe";
    EXPECT_TRUE(mainShown);
    EXPECT_TRUE(ApplicationTerminated());
    // The automatic form was closed on the server (its proxy unbound) and on the client; the
    // application wrapper is gone with the loop.
    EXPECT_EQ(eval("%DemoAbout.Address"), "0");
    EXPECT_TRUE(aboutForm.isNull());
    EXPECT_EQ(dm->Application(), nullptr);
    EXPECT_EQ(TMApplication::instance(), nullptr);
}

// The main form's close handler closes automatic forms only when the form really goes.
TEST_F(PlayTest, FormCloseHandlerActsOnHideAndFreeOnly)
{
    runDemo();
    auto *main = static_cast<TMForm *>(dm->MainForm());
    const struct {
        TCloseAction action;
        bool closes;
    } cases[] = {{caNone, false}, {caMinimize, false}, {caHide, true}};
    for (const auto &c : cases) {
        execute("s:'$isobject($g(%DemoAbout)) %DemoAbout=##class(Sample.DemoAbout).%New($lb(0,0))");
        ASSERT_NE(eval("%DemoAbout.Address"), "0");
        FormCloseHandler(*dm, main, c.action);
        EXPECT_EQ(eval("%DemoAbout.Address") == "0", c.closes) << EnumToText(c.action).constData();
        if (c.closes)
            execute("k %DemoAbout");
    }
    // Another form's close never closes them.
    execute("s %DemoAbout=##class(Sample.DemoAbout).%New($lb(0,0))");
    FormCloseHandler(*dm, formOf("%DemoAbout"), caFree);
    EXPECT_NE(eval("%DemoAbout.Address"), "0");
}

TEST_F(PlayTest, SingleFormClassRunsAndItsLoadingEndsWithTheServersWait)
{
    defineFormClass("Test.Single", {"Edit1"},
                    {{"%OnNew", "initvalue:%String",
                      {" s ..Caption=\"single \"_$lg(initvalue,3)_\"/\"_$lg(initvalue,1)",
                       " s ..Visible=1",
                       " s ..Edit1=##class(%TMEdit).%New($lb(..Address,0))",
                       " s ..Edit1.Text=\"built\"", " q 1"}}});
    StartClassSteps(*dm, QStringLiteral("Test.Single"), QStringLiteral("arg"));
    auto *main = static_cast<TMForm *>(dm->MainForm());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Oref(), QString::fromLatin1(eval("+KRVMainForm")));
    EXPECT_EQ(main->Text(), QStringLiteral("single arg/0"));
    EXPECT_EQ(dynamic_cast<TMApplication *>(dm->Application())->Title(), QStringLiteral("single arg/0"));
    // The form is still loading (no return to Wait yet): Visible was only remembered.
    EXPECT_EQ(dm->LoadingCount(), 1);
    EXPECT_EQ(widgetOf<QLineEdit>("KRVMainForm.Edit1")->text(), QStringLiteral("built"));
    EXPECT_TRUE(main->Form()->isVisible()) << "the start-up shows the main form";
    // The server's switch to Loading and back finishes it.
    execute("s MApplication.ClientState=\"Loading\",MApplication.ClientState=\"Wait\"");
    EXPECT_EQ(dm->LoadingCount(), 0);

    // A class name from outside is never pasted into a command unchecked.
    EXPECT_THROW(StartClassSteps(*dm, QStringLiteral("Test.Single) k ^X s y=(1"), QString()), EDravexUserError);
    // A class the server does not have ends the start-up with a plain message naming it.
    try {
        StartClassSteps(*dm, QStringLiteral("Test.Missing"), QString());
        ADD_FAILURE() << "a missing class was run";
    } catch (const EDravexUserError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("\"Test.Missing\""))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String("CLASS DOES NOT EXIST"))) << e.message().toStdString();
    }
    EXPECT_TRUE(mcc().Active());
}

// The benchmark's form class: its buttons come out the same whether their properties travel one
// command each or in one batch, and the loading ends with the server's Wait.
TEST_F(PlayTest, BenchFormBuildsTheSameButtonsEitherWay)
{
    EnsureApplication(*dm, dm.get());
    QList<QStringList> built;
    for (const char *mode : {"single", "batch"}) {
        SCOPED_TRACE(mode);
        execute(QByteArrayLiteral("s B=##class(Sample.BenchForm).%New($lb(MApplication.Address,0,\"") + mode + "\"))");
        TMForm *form = formOf("B");
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Text(), QStringLiteral("500 buttons"));
        EXPECT_EQ(dm->LoadingCount(), 0);
        const QList<QPushButton *> buttons = form->Form()->findChildren<QPushButton *>();
        ASSERT_EQ(buttons.size(), 500);
        QStringList seen;
        for (const QPushButton *b : buttons)
            seen << QStringLiteral("%1 %2,%3 %4x%5").arg(b->text()).arg(b->x()).arg(b->y()).arg(b->width()).arg(b->height());
        seen.sort();
        EXPECT_TRUE(seen.contains(QStringLiteral("B1 0,0 48x23")));
        EXPECT_TRUE(seen.contains(QStringLiteral("B500 950,600 48x23")));
        built << seen;
        execute("d B.%Close() k B");
    }
    EXPECT_EQ(built.value(0), built.value(1));
}

TEST_F(PlayTest, ProjectNamesThatAreNoNamesAreRefused)
{
    const struct {
        const char *cls;
        const char *variable;
        bool ok;
    } cases[] = {{"Sample.DemoForm", "DemoMain", true},   {"%Library.TMForm", "%v1", true},
                 {"Sample.DemoForm", "a b", false},        {"Sample.DemoForm", "x=1 k ^G", false},
                 {"Sample.DemoForm\") k ^G", "v", false}, {"", "v", false},
                 {"Sample..Form", "v", false},             {"1Sample", "v", false}};
    for (const auto &c : cases) {
        const bool ok = IsServerClassName(QString::fromLatin1(c.cls)) && IsServerVariableName(QString::fromLatin1(c.variable));
        EXPECT_EQ(ok, c.ok) << c.cls << " / " << c.variable;
    }
    TProjectStart start;
    ReadProjectStart(mcc(), QStringLiteral("Demo"), &start);
    start.MainFormVariable = QStringLiteral("x k ^KRVProject");
    EXPECT_THROW(RunProjectSteps(*dm, start, QString(), false), EDravexUserError);
    EXPECT_EQ(eval("$d(^KRVProject(\"Demo\"))"), "11");
}

TEST_F(PlayTest, LostServerEndsTheProgramWithAMessage)
{
    runDemo();
    auto *join = widgetOf<QPushButton>("DemoMain.ButtonJoin");
    ASSERT_NE(join, nullptr);
    auto *button = dynamic_cast<TMControl *>(wrapperOfObject(join));
    ASSERT_NE(button, nullptr);

    // While the connection is up, an exception is none of the handler's business.
    EXPECT_FALSE(HandleConnectionLoss(*dm, std::make_exception_ptr(EDravexUserError(QStringLiteral("other")))));
    EXPECT_FALSE(ApplicationTerminated());

    server->stop();
    std::exception_ptr error;
    try {
        button->DoClick();
    } catch (...) {
        error = std::current_exception();
    }
    ASSERT_TRUE(error) << "a click after the server has gone must fail";
    EXPECT_FALSE(mcc().Active());
    EXPECT_TRUE(HandleConnectionLoss(*dm, error));
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_TRUE(ConnectionWasLost());
    ASSERT_FALSE(promptTexts().isEmpty());
    EXPECT_TRUE(promptTexts().constLast().startsWith(QLatin1String("The connection to the server was lost.")))
        << promptTexts().constLast().toStdString();
}

#ifdef KORVEL_KRVRT_PATH
// The program itself: the demo runs until the server goes, then ends with the reason.
TEST_F(PlayTest, KrvrtRunsTheDemoAndEndsCleanlyWhenTheServerGoes)
{
    QProcess krvrt;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    krvrt.setProcessEnvironment(environment);
    krvrt.start(QStringLiteral(KORVEL_KRVRT_PATH),
                {QStringLiteral("-gDemo"), QStringLiteral("-a127.0.0.1"), QStringLiteral("-p%1").arg(server->port()),
                 QStringLiteral("-nUSER"), QStringLiteral("-uadmin"), QStringLiteral("-wsecret")});
    ASSERT_TRUE(krvrt.waitForStarted(10000));
    // Running: the program's main form object exists in some job of the server once the demo is
    // up; the program itself keeps running.
    EXPECT_FALSE(krvrt.waitForFinished(4000)) << krvrt.readAllStandardError().constData();
    server->stop();
    ASSERT_TRUE(krvrt.waitForFinished(20000));
    const QByteArray errors = krvrt.readAllStandardError();
    EXPECT_EQ(krvrt.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(krvrt.exitCode(), int(ExitFailed)) << errors.constData();
    EXPECT_TRUE(errors.contains("The connection to the server was lost.")) << errors.constData();
}
#endif

} // namespace
} // namespace playtest
