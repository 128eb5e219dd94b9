#include "runtime/engine/startup.h"

#include "runtime/engine/startuplogo.h"

#include "core/aliases.h"
#include "core/helpers.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "core/vregistry.h"

#include <QDir>
#include <QGuiApplication>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>


namespace {

QByteArray projectExpression(const char *format, const QString &project)
{
    return toServer(QString::fromLatin1(format).arg(DoubleQuotes(project)));
}

QString evalText(TMConnect &connection, const QByteArray &expression)
{
    return fromServer(connection.Eval(expression));
}

// A whole number as the server writes one; 0 for anything else.
qint64 integerOf(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

void setApplicationTitle(const QString &title)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setApplicationDisplayName(title);
}

TEngineResult failed(const QString &message, TMsgDlgType type = mtError, const QString &caption = QString())
{
    userPrompts()->message(message, type, mbOK, caption);
    return {ExitFailed, message};
}

} // namespace

// ---- Connection ---------------------------------------------------------------------------------

QString MCCConnectErrorText(TConnectError error)
{
    switch (error) {
    case ceNoJob: return QStringLiteral("Can't create new job.");
    case ceBadFormat: return QStringLiteral("Not compatible server data format.");
    case ceNotConnected: return QStringLiteral("Connect does not exist.");
    case ceCannotChangeProperty: return QStringLiteral("Can't change property.");
    case ceInvalidType: return QStringLiteral("Invalid command type.");
    case ceNoServerLicense: return QStringLiteral("No InterSystems license.");
    case ceNoSession: return QStringLiteral("Can't create session.");
    case ceSocketNotConnected: return QStringLiteral("Socket does not connected.");
    case ceDataNotSended: return QStringLiteral("Socket data not sent.");
    case ceUnknown: return QStringLiteral("Unknown error.");
    }
    return QStringLiteral("Unknown error.");
}

void MCCConnectError(TMConnect *sender, TConnectError error)
{
    const QString text = MCCConnectErrorText(error);
    if (sender) {
        try {
            sender->SetActive(false);
        } catch (...) {
            // The connection is being given up; its own failure to close says nothing new.
        }
    }
    throw EMConnectError(text, error);
}

void ApplyEngineConnectionDefaults(TMConnect &connection)
{
    connection.SetServerAddress(QStringLiteral("127.0.0.1"));
    connection.SetNameSpace(QStringLiteral("USER"));
    connection.SetServerPort(DefaultServerPort);
    connection.SetTimeOut(100);
    connection.SetErrorHandler(htEvent);
    connection.SetRaiseBreakFlowError(true);
    connection.SetStoreSession(false);
    connection.Authorization()->SetActive(false);
    connection.OnConnectError = [](TMConnect *sender, TConnectError error) { MCCConnectError(sender, error); };
}

void ConfigureEngineConnection(TMConnect &connection, const TEngineOptions &options, const TConnectNumbers &numbers)
{
    connection.SetServerAddress(options.Address);
    connection.SetHost(options.Host);
    if (numbers.Port > 0)
        connection.SetServerPort(numbers.Port);
    // 0 keeps the connection's own limit; above 100 minutes counts as 100.
    connection.SetTimeOut(numbers.TimeOutMinutes);
    connection.SetNameSpace(options.NameSpace);
    TMAuthorization *login = connection.Authorization();
    login->SetUserName(options.User);
    login->SetPassword(options.Password);
    login->SetApplication(options.Project.isEmpty() ? options.FormClass : options.Project);
    login->SetActive(true);
}

bool UserErrorHook(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EDravexUserError &e) {
        userPrompts()->message(e.message(), mtCustom, mbOK, QString());
        return true;
    } catch (...) {
        return false;
    }
}

// ---- Project ------------------------------------------------------------------------------------

void ReadProjectStart(TMConnect &connection, const QString &project, TProjectStart *start)
{
    TProjectStart s;
    s.Name = project;
    s.MainFormClass = evalText(connection, projectExpression("$LG(^KRVProject(\"%1\",\"MainForm\"),1,\"\")", project));
    s.MainFormVariable = evalText(connection, projectExpression("$LG(^KRVProject(\"%1\",\"MainForm\"),2,\"\")", project));
    if (s.MainFormVariable.isEmpty())
        s.MainFormVariable = DefaultMainFormVariable();
    if (s.MainFormClass.isEmpty()) {
        *start = s;
        return;
    }
    s.MainIcon = connection.Eval(projectExpression("$G(^KRVProject(\"%1\",\"MainIcon\"))", project));
    s.HelpFile = evalText(connection, projectExpression("$G(^KRVProject(\"%1\",\"HelpFile\"),\"\")", project));
    s.Title = evalText(connection, projectExpression("$G(^KRVProject(\"%1\",\"AppTitle\"),\"Korvel\")", project));

    const QString quoted = DoubleQuotes(project);
    QString cls;
    for (;;) {
        cls = evalText(connection, toServer(QStringLiteral("$O(^KRVProject(\"%1\",\"AUTO\",\"%2\"))")
                                                .arg(quoted, DoubleQuotes(cls))));
        if (cls.isEmpty())
            break;
        const QString variable = evalText(connection, toServer(QStringLiteral("$G(^KRVProject(\"%1\",\"AUTO\",\"%2\"),\"\")")
                                                                   .arg(quoted, DoubleQuotes(cls))));
        if (cls != s.MainFormClass && !variable.isEmpty())
            s.AutoList << cls + QLatin1Char('=') + variable;
    }
    *start = s;
}

QString SingleCopyLockName(const QString &project)
{
    QString name = project;
    name.replace(QLatin1Char('%'), QLatin1String("%25"));
    name.replace(QLatin1Char('/'), QLatin1String("%2F"));
    return QStringLiteral("KorvelRT: ") + name;
}

std::unique_ptr<QLockFile> AcquireSingleCopyLock(const QString &directory, const QString &project, QString *error)
{
    error->clear();
    QString dir = directory;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        *error = QStringLiteral("No folder for the single-copy lock of project \"%1\".").arg(project);
        return nullptr;
    }
    auto lock = std::make_unique<QLockFile>(QDir(dir).filePath(SingleCopyLockName(project)));
    // Never stale by age: only a lock whose process is gone is taken over.
    lock->setStaleLockTime(0);
    if (lock->tryLock(1))
        return lock;
    if (lock->error() != QLockFile::LockFailedError)
        *error = QStringLiteral("Cannot create the single-copy lock of project \"%1\" in %2.").arg(project, dir);
    return nullptr;
}

TEngineResult RunProject(TEngineHost &host, const QString &project, const QString &commandText, bool runLoop,
                         const QString &lockDirectory)
{
    TMConnect &connection = host.connection();
    if (evalText(connection, projectExpression("$D(^KRVProject(\"%1\"))", project)) == QLatin1String("0"))
        return failed(QStringLiteral("Project \"%1\" does not exists.").arg(project), mtError, project);

    std::unique_ptr<QLockFile> singleCopy;
    if (integerOf(evalText(connection, projectExpression("$G(^KRVProject(\"%1\",\"RunSingleCopy\"),0)", project))) != 0) {
        QString error;
        singleCopy = AcquireSingleCopyLock(lockDirectory, project, &error);
        if (!singleCopy) {
            if (!error.isEmpty())
                return failed(error);
            return failed(QStringLiteral("Only one instance of this application may be started at this computer."),
                          mtInformation);
        }
    }

    TProjectStart start;
    ReadProjectStart(connection, project, &start);
    if (start.MainFormClass.isEmpty())
        return failed(QStringLiteral("Project \"%1\" has no main form.").arg(project), mtError, project);

    host.startProject(start, commandText, runLoop);
    return {};
}

TEngineResult RunClass(TEngineHost &host, const QString &className, const QString &commandText)
{
    if (className.isEmpty())
        return failed(QStringLiteral("Neither a project (-g) nor a form class (-f) was given."));
    host.startClass(className, commandText);
    return {};
}

// ---- EngineMain ---------------------------------------------------------------------------------

TEngineResult EngineMain(const QStringList &arguments, TEngineEnvironment &environment)
{
    std::unique_ptr<SettingsStore> ownSettings;
    SettingsStore *settings = environment.Settings;
    if (!settings) {
        ownSettings = std::make_unique<SettingsStore>();
        settings = ownSettings.get();
    }

    TEngineOptions options = ParseEngineCommandLine(arguments);
    FillFromAlias(options, *settings);
    if (!HasConnectParams(options))
        return failed(InsufficientParametersText(), mtInformation);
    TConnectNumbers numbers;
    QString numberError;
    if (!ReadConnectNumbers(options, &numbers, &numberError))
        return failed(numberError + CheckParametersSuffix());

    if (options.User.isEmpty()) {
        TLoginValues login;
        login.DatabaseName = options.NameSpace;
        login.UserName = settings->value(AliasesKey(), LastLogonValue());
        setApplicationTitle(QStringLiteral("Database connection..."));
        const bool accepted = environment.Login ? environment.Login(login) : LoginDialog(login);
        if (!accepted)
            return {ExitCancelled, QString()};
        settings->setValue(AliasesKey(), LastLogonValue(), login.UserName);
        options.User = login.UserName;
        options.Password = login.Password;
    } else if (!options.PasswordGiven) {
        options.Password = environment.ReadPassword ? environment.ReadPassword() : ReadStandardInputPassword();
    }

    if (!environment.CreateHost)
        return failed(QStringLiteral("The run-time engine has no data module to run with."));
    std::unique_ptr<TEngineHost> host = environment.CreateHost();
    TMConnect &connection = host->connection();
    ApplyEngineConnectionDefaults(connection);
    ConfigureEngineConnection(connection, options, numbers);

    try {
        connection.SetActive(true);
    } catch (const KorvelError &e) {
        return failed(e.message() + CheckParametersSuffix());
    } catch (const std::exception &e) {
        return failed(QString::fromLocal8Bit(e.what()) + CheckParametersSuffix());
    }
    if (!connection.Active())
        return failed(QStringLiteral("No connection to the server was made.") + CheckParametersSuffix());

    if (!options.Project.isEmpty()) {
        // The splash frees itself when its time is up; one still showing when the run ends goes
        // with it.
        QPointer<TPlayerLogoForm> logo;
        if (environment.ShowSplash)
            logo = ShowProjectLogo(connection, options.Project);
        TEngineResult result = RunProject(*host, options.Project, options.Command, true, environment.LockDirectory);
        delete logo.data();
        return result;
    }
    return RunClass(*host, options.FormClass, options.Command);
}
