#include "ide/shell/launcher.h"

#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

TLaunchValues launchValuesOf(TMConnect &connection)
{
    TLaunchValues values;
    values.NameSpace = connection.NameSpace();
    values.ServerAddress = connection.ServerAddress();
    values.Host = connection.Host();
    values.UserName = connection.Authorization()->UserName();
    values.TimeOutMs = connection.TimeOut();
    values.Port = connection.ServerPort();
    return values;
}

int timeOutMinutes(int timeOutMs)
{
    return qMax(1, (timeOutMs + 59999) / 60000);
}

namespace launcher_p {
namespace {

QStringList connectionArguments(const TLaunchValues &values)
{
    return {QStringLiteral("-n") + values.NameSpace,
            QStringLiteral("-a") + values.ServerAddress,
            QStringLiteral("-t%1").arg(timeOutMinutes(values.TimeOutMs)),
            QStringLiteral("-p%1").arg(values.Port),
            QStringLiteral("-h") + values.Host,
            QStringLiteral("-u") + values.UserName};
}

// Writes all bytes; a reader that is gone gives EPIPE instead of ending this process.
bool writeAll(int fd, const QByteArray &bytes)
{
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    qsizetype written = 0;
    bool ok = true;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += n;
    }
    if (!ok && errno == EPIPE) {
        // Take the pending signal before it is unblocked.
        const timespec zero{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace
} // namespace launcher_p

QStringList EngineArguments(bool project, const QString &name, const TLaunchValues &values)
{
    QStringList arguments{(project ? QStringLiteral("-g") : QStringLiteral("-f")) + name};
    arguments += launcher_p::connectionArguments(values);
    arguments.append(QStringLiteral("-od"));
    return arguments;
}

QStringList EventLogArguments(const TLaunchValues &values)
{
    return launcher_p::connectionArguments(values);
}

QString CannotRunPlayerText()
{
    return QStringLiteral("Cannot run Korvel player. Check krvrt.exe available in PATH.");
}

QString FindProgram(const QString &name, const QString &folder)
{
    const QString own = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    const QFileInfo beside(QDir(own).filePath(name));
    if (beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}

bool StartProgram(const QString &path, const QStringList &arguments, const QByteArray *standardInputLine,
                  QString *error)
{
    // Everything the child needs is made before fork: only async-signal-safe calls follow it.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(path));
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    int input[2] = {-1, -1};
    int status[2] = {-1, -1};
    if ((standardInputLine && ::pipe2(input, O_CLOEXEC) != 0) || ::pipe2(status, O_CLOEXEC) != 0) {
        const int why = errno;
        launcher_p::closeFd(input[0]);
        launcher_p::closeFd(input[1]);
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(why));
        return false;
    }

    // The program runs as a grandchild, so nobody has to wait for it: the intermediate child
    // ends at once and is reaped here.
    const pid_t child = ::fork();
    if (child == 0) {
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        ::setsid();
        if (input[0] >= 0)
            ::dup2(input[0], STDIN_FILENO);
        ::execv(argv[0], argv.data());
        const int why = errno;
        ssize_t ignored = ::write(status[1], &why, sizeof why);
        (void)ignored;
        ::_exit(127);
    }
    launcher_p::closeFd(input[0]);
    launcher_p::closeFd(status[1]);
    int why = 0;
    bool started = child > 0;
    if (!started) {
        why = errno;
    } else {
        int childStatus = 0;
        while (::waitpid(child, &childStatus, 0) < 0 && errno == EINTR) {
        }
        // The status pipe closes on a successful exec; a failed one writes its errno first.
        ssize_t n = 0;
        do {
            n = ::read(status[0], &why, sizeof why);
        } while (n < 0 && errno == EINTR);
        if (n == ssize_t(sizeof why) || !WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) {
            started = false;
            if (n != ssize_t(sizeof why))
                why = ECHILD;
        }
    }
    launcher_p::closeFd(status[0]);
    if (started && standardInputLine)
        launcher_p::writeAll(input[1], *standardInputLine + QByteArrayLiteral("\r\n"));
    launcher_p::closeFd(input[1]);
    if (!started && error)
        *error = QString::fromLocal8Bit(std::strerror(why));
    return started;
}

bool LaunchProgram(const QString &name, const QStringList &arguments, const QString &password, const QString &folder)
{
    const QString path = FindProgram(name, folder);
    // The password goes to the server as bytes; krvrt reads the line back the same way.
    const QByteArray line = toServer(password);
    if (path.isEmpty() || !StartProgram(path, arguments, &line)) {
        InfoMessage(CannotRunPlayerText());
        return false;
    }
    return true;
}
