#include "core/launching.h"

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
#include <termios.h>
#include <unistd.h>

#include <vector>

namespace launching_p {
namespace {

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

// Typing a password on a terminal shows nothing; the terminal is put back afterwards.
class TerminalEchoOff {
public:
    TerminalEchoOff()
    {
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &FSaved) == 0) {
            termios quiet = FSaved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            FActive = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
            if (FActive)
                ::write(STDERR_FILENO, "Password: ", 10);
        }
    }
    ~TerminalEchoOff()
    {
        if (FActive) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &FSaved);
            ::write(STDERR_FILENO, "\n", 1);
        }
    }

private:
    termios FSaved{};
    bool FActive = false;
};

} // namespace
} // namespace launching_p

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

QStringList ConnectionArguments(const TLaunchValues &values)
{
    return {QStringLiteral("-n") + values.NameSpace,
            QStringLiteral("-a") + values.ServerAddress,
            QStringLiteral("-t%1").arg(timeOutMinutes(values.TimeOutMs)),
            QStringLiteral("-p%1").arg(values.Port),
            QStringLiteral("-h") + values.Host,
            QStringLiteral("-u") + values.UserName};
}

QStringList EngineRunArguments(bool project, const QString &name, const TLaunchValues &values)
{
    QStringList arguments{(project ? QStringLiteral("-g") : QStringLiteral("-f")) + name};
    arguments += ConnectionArguments(values);
    return arguments;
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
    for (const QString &argument : arguments) {
        // The argument would end at the NUL and the program would get another value than meant.
        if (argument.contains(QChar(u'\0'))) {
            if (error)
                *error = QStringLiteral("An argument holds a NUL character.");
            return false;
        }
        storage.push_back(argument.toLocal8Bit());
    }
    std::vector<char *> argv;
    for (QByteArray &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    int input[2] = {-1, -1};
    int status[2] = {-1, -1};
    if ((standardInputLine && ::pipe2(input, O_CLOEXEC) != 0) || ::pipe2(status, O_CLOEXEC) != 0) {
        const int why = errno;
        launching_p::closeFd(input[0]);
        launching_p::closeFd(input[1]);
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
    launching_p::closeFd(input[0]);
    launching_p::closeFd(status[1]);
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
    launching_p::closeFd(status[0]);
    if (started && standardInputLine)
        launching_p::writeAll(input[1], *standardInputLine + QByteArrayLiteral("\r\n"));
    launching_p::closeFd(input[1]);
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

QString ReadPasswordLine(std::function<int()> nextByte)
{
    // A password is short; a stream that never ends a line must not fill the memory.
    constexpr int MaxLength = 64 * 1024;
    QByteArray line;
    for (;;) {
        const int c = nextByte();
        if (c < 0 || c == '\n')
            break;
        if (line.size() < MaxLength)
            line.append(char(c));
    }
    if (line.endsWith('\r'))
        line.chop(1);
    // The password travels to the server as bytes; Latin-1 keeps every one of them.
    return fromServer(line);
}

QString ReadStandardInputPassword()
{
    launching_p::TerminalEchoOff quiet;
    return ReadPasswordLine([] {
        unsigned char c = 0;
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, &c, 1);
            if (n == 1)
                return int(c);
            if (n < 0 && errno == EINTR)
                continue;
            return -1;
        }
    });
}
