#pragma once
// krvtestsrv as a child process, for the tests of the program itself: start it and read its one
// line, stop it with SIGTERM, and look at its memory and processor time from outside.

#ifdef KRVTESTSRV_PATH

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <signal.h>
#include <unistd.h>

namespace programtest {

// Starts krvtestsrv on a free port and reads its one line; the port, or 0. setup runs in the
// child before the program starts (resource limits).
inline std::uint16_t startProgram(QProcess &p, const QStringList &args, const QByteArray &stdinText = {},
                                  std::function<void()> setup = {})
{
    p.setProgram(QStringLiteral(KRVTESTSRV_PATH));
    p.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + args);
    if (setup)
        p.setChildProcessModifier(setup);
    p.start();
    if (!p.waitForStarted(5000))
        return 0;
    if (!stdinText.isNull()) {
        p.write(stdinText);
        p.closeWriteChannel();
    }
    if (!p.canReadLine() && !p.waitForReadyRead(10000))
        return 0;
    const QByteArray line = p.readLine();
    if (!line.startsWith("listening on ") || !line.endsWith('\n'))
        return 0;
    return std::uint16_t(line.mid(13).trimmed().toUInt());
}

// SIGTERM; true when the program then ends by itself with exit code 0 within the time.
inline bool stopProgram(QProcess &p, int withinMs = 10000)
{
    ::kill(pid_t(p.processId()), SIGTERM);
    return p.waitForFinished(withinMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The resident memory of a process in KB (VmRSS); -1 when it cannot be read.
inline qint64 residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The processor time a process has used, user and system, in milliseconds; -1 when unknown.
inline qint64 cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name (which may hold blanks) start after the last ")".
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}

} // namespace programtest

#endif
