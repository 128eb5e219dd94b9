#include "runtime/engine/projectsteps.h"

#include "runtime/data/dbwrappers/datawrappers.h"
#include "runtime/reports/reports.h"

#include "runtime/engine/application.h"
#include "runtime/engine/dm.h"
#include "runtime/engine/watchform.h"

#include "runtime/charts/mchart.h"
#include "runtime/controls/mcontrol.h"
#include "runtime/devices/devices.h"
#include "runtime/objects/dialogs.h"
#include "runtime/objects/eventcall.h"
#include "runtime/objects/graphics.h"
#include "runtime/objects/menus.h"
#include "runtime/objects/strings.h"

#include "core/cachelist.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "core/prompts.h"
#include "core/servertext.h"

#include <QRegularExpression>
#include <QTimer>

namespace {

QByteArray code(const QString &text)
{
    return toServer(text);
}

void requireNames(const QString &className, const QString &variable)
{
    if (!IsServerClassName(className))
        throw EDravexUserError(QStringLiteral("\"%1\" is not a valid form class name.").arg(className));
    if (!IsServerVariableName(variable))
        throw EDravexUserError(QStringLiteral("\"%1\" is not a valid server variable name.").arg(variable));
}

// "s VAR=##class(CLASS).%New(<list>)": the list travels as a $C() expression of its bytes, so no
// byte of it can end the command.
void newServerObject(TMConnect &connection, const QString &variable, const QString &className, const QByteArray &list)
{
    connection.Execute(QByteArrayLiteral("s ") + code(variable) + QByteArrayLiteral("=##class(") + code(className)
                       + QByteArrayLiteral(").%New(") + EncodeCharList(list) + ')');
}

// The main form's server object. A class that cannot be made (it does not exist, or its
// constructor fails) is the user's or the project's mistake, not a fault of the program: it ends
// the start-up with a plain message that names the class and gives the server's reason.
void newMainFormObject(TMConnect &connection, const QString &variable, const QString &className, const QByteArray &list)
{
    try {
        newServerObject(connection, variable, className, list);
    } catch (const EDravexUserError &) {
        throw;
    } catch (const KorvelError &e) {
        if (!connection.Active())
            throw;
        throw EDravexUserError(
            QStringLiteral("The form class \"%1\" could not be created on the server.\r\n%2").arg(className, e.message()));
    }
}

QString evalOref(TMConnect &connection, const QString &variable)
{
    return fromServer(connection.Eval(QByteArrayLiteral("+") + code(variable)));
}

// The platform form the start-up makes as the application's main form, and its wrapper.
TMForm *makeMainForm(TDM &dm, int width = -1, int height = -1)
{
    auto *form = new TTmpForm();
    if (width >= 0)
        form->resize(width, height);
    TMForm *wrapper = TMForm::CreateForForm(&dm, form);
    return wrapper;
}

bool &lostFlag()
{
    static bool lost = false;
    return lost;
}

// Between requests the connection notices by itself that the server has gone, but tells nobody:
// while the program waits for the user it looks every little while, so that a dropped server ends
// the program with a message instead of leaving windows that can no longer do anything.
void runWatchedLoop(TDM &dm)
{
    QPointer<TDM> guard(&dm);
    QTimer watch;
    watch.setInterval(200);
    QObject::connect(&watch, &QTimer::timeout, &watch, [guard, &watch] {
        if (!guard || guard->MCC()->Active() || ApplicationTerminated())
            return;
        watch.stop();
        lostFlag() = true;
        ApplicationTerminate();
        MessageDlgCentered(ConnectionLostText(QString()), mtError, mbOK);
    });
    watch.start();
    RunApplicationLoop();
}

} // namespace

bool ConnectionWasLost()
{
    return lostFlag();
}

void registerEngineWrappers()
{
    registerControlWrappers();
    registerGraphicsWrappers();
    registerStringWrappers();
    registerMenuWrappers();
    registerDialogWrappers();
    registerFormWrappers();
    registerDeviceWrappers();
    RegisterClasses<TMApplication>();
    registerChartWrappers();
    registerDataWrappers();
    registerReportWrappers();
}

TMApplication &EnsureApplication(TDM &dm, QObject *owner)
{
    if (auto *existing = dynamic_cast<TMApplication *>(dm.Application()))
        return *existing;
    if (TMApplication *instance = TMApplication::instance()) {
        dm.SetApplication(instance);
        instance->SetDataModule(&dm);
        return *instance;
    }
    auto *app = new TMApplication(owner);
    app->AfterConstruction();
    // Ctrl+Shift+F8 with "-o...d" on the command line: a watch window over the server process.
    app->OnDebugKey = [](TMApplication *application) { OpenWatchWindow(*application); };
    dm.SetApplication(app);
    app->SetDataModule(&dm);
    TMConnect &connection = *dm.MCC();
    dm.BindWrapper(*app, QString());
    const QByteArray list = TCacheList::Build({QByteArray(), app->Handle()});
    connection.Execute(QByteArrayLiteral("s MApplication=##class(%TMApplication).%New(") + EncodeCharList(list) + ')');
    app->SetOref(evalOref(connection, QStringLiteral("MApplication")));
    return *app;
}

void RunProjectSteps(TDM &dm, const TProjectStart &project, const QString &commandText, bool runLoop)
{
    TMConnect &connection = *dm.MCC();
    const QString variable =
        project.MainFormVariable.isEmpty() ? DefaultMainFormVariable() : project.MainFormVariable;
    requireNames(project.MainFormClass, variable);
    dm.SetProjectName(project.Name);

    const bool madeApplication = !dm.Application() && !TMApplication::instance();
    TMApplication &app = EnsureApplication(dm, &dm);
    app.SetProject(project.Name);
    if (madeApplication) {
        connection.Execute(QByteArrayLiteral("s MApplication.Name=\"") + code(DoubleQuotes(project.Name)) + '"');
        if (!project.MainIcon.isEmpty())
            app.Icon()->SetData(fromServer(project.MainIcon));
        if (!project.HelpFile.isEmpty())
            app.HelpFile = project.HelpFile;
    }
    app.SetTitle(project.Title);

    TMForm *mainForm = makeMainForm(dm);
    mainForm->AfterConstruction();
    dm.BindWrapper(*mainForm, QString());
    QPointer<TDM> guard(&dm);
    mainForm->ClientOnClose = [guard](TMForm *form, TCloseAction &action) {
        if (guard)
            FormCloseHandler(*guard, form, action);
    };
    const QByteArray args = TCacheList::Build({app.Handle(), mainForm->Handle(), toServer(commandText)});
    dm.SetMainForm(mainForm);
    SetApplicationMainForm(mainForm->Form());

    dm.SetLoadState(TClientState::Loading);
    try {
        newMainFormObject(connection, variable, project.MainFormClass, args);
    } catch (...) {
        dm.SetLoadState(TClientState::Wait);
        throw;
    }
    dm.SetLoadState(TClientState::Wait);
    mainForm->SetOref(evalOref(connection, variable));

    for (const QString &line : project.AutoList) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString cls = line.left(eq);
        const QString var = eq < 0 ? QString() : line.mid(eq + 1);
        if (cls == project.MainFormClass || var.isEmpty())
            continue;
        requireNames(cls, var);
        newServerObject(connection, var, cls, TCacheList::Build({app.Handle(), 0}));
    }

    if (!runLoop)
        return;
    if (TTmpForm *form = mainForm->Form(); form && app.ShowMainForm && !ApplicationTerminated())
        form->show();
    runWatchedLoop(dm);
    FreeAllForms();
    if (guard) {
        TMComponent *application = guard->Application();
        guard->SetApplication(nullptr);
        delete application;
    }
}

void StartClassSteps(TDM &dm, const QString &className, const QString &commandText)
{
    const QString variable = DefaultMainFormVariable();
    requireNames(className, variable);
    TMConnect &connection = *dm.MCC();
    TMApplication &app = EnsureApplication(dm, &dm);

    TMForm *mainForm = makeMainForm(dm, 0, 0);
    const QByteArray args = TCacheList::Build({0, mainForm->Handle(), toServer(commandText)});
    dm.AddToLoadingList(mainForm->Form());
    dm.SetMainForm(mainForm);
    SetApplicationMainForm(mainForm->Form());
    newMainFormObject(connection, variable, className, args);
    mainForm->SetConnection(&connection);
    mainForm->AfterConstruction();
    dm.BindWrapper(*mainForm, evalOref(connection, variable));
    QPointer<TDM> guard(&dm);
    mainForm->ClientOnClose = [guard](TMForm *form, TCloseAction &action) {
        if (guard)
            FormCloseHandler(*guard, form, action);
    };
    if (mainForm->Form())
        app.SetTitle(mainForm->Text());
    if (TTmpForm *form = mainForm->Form(); form && app.ShowMainForm && !form->IsReleased())
        form->show();
}

void RunClassSteps(TDM &dm, const QString &className, const QString &commandText)
{
    StartClassSteps(dm, className, commandText);
    runWatchedLoop(dm);
    FreeAllForms();
}

void FormCloseHandler(TDM &dm, TMForm *form, TCloseAction action)
{
    if (!form || form != dm.MainForm() || (action != caHide && action != caFree))
        return;
    TMConnect &connection = *dm.MCC();
    if (!connection.Active())
        return;
    for (const QString &line : std::as_const(dm.AutoList())) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString cls = line.left(eq);
        const QString var = eq < 0 ? QString() : line.mid(eq + 1);
        if (cls == dm.MainFormClass() || var.isEmpty() || !IsServerVariableName(var))
            continue;
        connection.Execute(QByteArrayLiteral("d:$ISOBJECT(") + code(var) + QByteArrayLiteral(") ") + code(var)
                           + QByteArrayLiteral(".%Close()"));
    }
}

QString ConnectionLostText(const QString &reason)
{
    QString text = QStringLiteral("The connection to the server was lost.");
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n") + reason;
    return text + QStringLiteral("\r\nThe program ends.");
}

bool HandleConnectionLoss(TDM &dm, const std::exception_ptr &error)
{
    if (!error || dm.MCC()->Active())
        return false;
    QString reason;
    try {
        std::rethrow_exception(error);
    } catch (const KorvelError &e) {
        reason = e.message();
    } catch (const std::exception &e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    lostFlag() = true;
    ApplicationTerminate();
    MessageDlgCentered(ConnectionLostText(reason), mtError, mbOK);
    return true;
}
