#include "tools/krvsrvinst/wizardutils.h"

#include "core/helpers.h"
#include "core/mconnect.h"
#include "platform/installer/clock.h"

#include <QFileInfo>

namespace wizardutils_p {
namespace {

QByteArray quoted(const QString &text)
{
    return '"' + doubleQuotes(text.toLocal8Bit()) + '"';
}

// The routine load of the older servers: the file as a device opened for reading.
QByteArray rloadCall(const QString &fileName)
{
    return "$$rload^%Wr(\"" + doubleQuotes(fileName.toLocal8Bit()) + ":(\"\"UR\"\")\",\"Object\",4,2,1,1,1,0)";
}

} // namespace
} // namespace wizardutils_p

TWizardUtils::TWizardUtils(TMConnect &connection, IClock &clock) : FConnection(connection), FClock(clock) {}

TBootstrapResult TWizardUtils::RunBootstrap(const QString &nameSpace, const QByteArray &command)
{
    if (!FExecutors) {
        TBootstrapResult none;
        none.Error = -1;
        none.ErrorName = "No configuration was chosen";
        return none;
    }
    return FExecutors()->Execute(nameSpace, command);
}

int TWizardUtils::GetServerMajorVersion()
{
    return TMConnect::MajorVersionOf(RunBootstrap(QString(), QByteArrayLiteral("s P0=$$GetVersion^%apiOBJ()")).P0);
}

QString TWizardUtils::DispatcherFileName(int serverVersion)
{
    return serverVersion < 5 ? QStringLiteral("zqrobj.rsa") : QStringLiteral("zqrobj5.xml");
}

QByteArray TWizardUtils::DispatcherLoadCommand(int serverVersion, const QString &fileName)
{
    if (serverVersion < 5)
        return "s P0=" + wizardutils_p::rloadCall(fileName);
    return "s P0=$System.OBJ.Load(" + wizardutils_p::quoted(fileName) + ')';
}

bool TWizardUtils::DispatcherLoadSucceeded(int serverVersion, const QByteArray &p0)
{
    if (serverVersion < 5) {
        bool ok = false;
        return p0.trimmed().toLongLong(&ok) > 0 && ok;
    }
    return p0 == "1";
}

QByteArray TWizardUtils::RoutineLoadExpression(int serverVersion, const QString &fileName)
{
    if (serverVersion < 5)
        return wizardutils_p::rloadCall(fileName);
    return "$System.OBJ.Load(" + wizardutils_p::quoted(fileName) + ')';
}

bool TWizardUtils::IsDispatcherInstalled()
{
    const TBootstrapResult r = RunBootstrap(QString(), QByteArrayLiteral("s P0=$d(^rOBJ(\"%ZQRVXD\"))"));
    return r.Error == 0 && r.P0.toInt() > 0;
}

bool TWizardUtils::DispatcherJobRuns()
{
    const TBootstrapResult r = RunBootstrap(
        QString(), QByteArrayLiteral("s (P0,ix)=\"\" f  s ix=$o(^$j(ix)) q:ix=\"\"  s:$zu(67,0,ix)=2 "
                                     "P0=P0_ix_\":\"_$p($v(-1,ix),\"^\",6)"));
    return r.Error == 0 && r.P0.toUpper().contains("ZQRVXD");
}

bool TWizardUtils::IsDispatcherRunning()
{
    return DispatcherJobRuns() && IsConnectionAlive();
}

bool TWizardUtils::IsConnectionAlive()
{
    if (!FConnection.Active())
        return false;
    try {
        FConnection.Eval(QByteArrayLiteral("$h"));
        return FConnection.Active();
    } catch (const std::exception &) {
        return false;
    }
}

void TWizardUtils::StartDispatcher()
{
    RunBootstrap(QStringLiteral("%SYS"), QByteArrayLiteral("d RUN^%ZQRVXD"));
    WaitProcessingMessages(600);
}

bool TWizardUtils::EnsureConnected()
{
    if (FConnection.Active()) {
        if (IsConnectionAlive())
            return true;
        // Active but no longer answering: open it anew.
        try {
            FConnection.SetActive(false);
        } catch (const std::exception &) {
        }
    }
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (!DispatcherJobRuns())
            StartDispatcher();
        WaitProcessingMessages(300);
        try {
            FConnection.SetActive(true);
        } catch (const std::exception &) {
        }
        if (FConnection.Active() && IsConnectionAlive())
            return true;
        WaitProcessingMessages(200);
    }
    return false;
}

bool TWizardUtils::ExecuteViaVisM(const QString &nameSpace, const QByteArray &command, QString *message, QByteArray *p0)
{
    const TBootstrapResult r = RunBootstrap(nameSpace, command);
    if (p0)
        *p0 = r.P0;
    // An error is a failure whatever the command left in P0.
    if (r.Error == 0) {
        *message = DoneMessage();
        return true;
    }
    *message = QString::fromLocal8Bit(r.ErrorName);
    if (message->isEmpty())
        *message = QStringLiteral("Error.");
    return false;
}

bool TWizardUtils::ExecuteViaConnection(const QByteArray &command, bool terminal, QString *message)
{
    return ViaConnection(
        [&] {
            if (terminal)
                FConnection.ExecuteTerminal(command);
            else
                FConnection.Execute(command);
            return true;
        },
        message);
}

bool TWizardUtils::EvaluateViaConnection(const QByteArray &expression, const std::function<bool(const QByteArray &)> &accept,
                                         QString *message)
{
    return ViaConnection([&] { return accept(FConnection.Eval(expression)); }, message);
}

bool TWizardUtils::ViaConnection(const std::function<bool()> &request, QString *message)
{
    *message = QStringLiteral("Error. Unable to connect to ZQRVXD.");
    if (!IsConnectionAlive())
        EnsureConnected();
    if (!FConnection.Active())
        return false;
    bool done = false;
    try {
        done = request();
    } catch (const std::exception &) {
        done = false;
    }
    *message = done ? DoneMessage() : QStringLiteral("Error.");
    return done;
}

bool TWizardUtils::CheckFile(const QString &fileName, QString *message)
{
    if (QFileInfo(fileName).isFile())
        return true;
    *message = QStringLiteral("Error: File %1 is absent.").arg(fileName);
    return false;
}

void TWizardUtils::WaitProcessingMessages(int ms)
{
    FClock.Wait(ms);
}

void TWizardUtils::SwitchNamespace(const QString &nameSpace)
{
    if (FConnection.NameSpace().compare(nameSpace, Qt::CaseInsensitive) == 0)
        return;
    FConnection.SetActive(false);
    FConnection.SetNameSpace(nameSpace);
    FConnection.SetActive(true);
    WaitProcessingMessages(500);
}
