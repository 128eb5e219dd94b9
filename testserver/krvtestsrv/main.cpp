// krvtestsrv: the stand-in database server as a program. It prints the line "listening on PORT"
// once it accepts connections (in bootstrap mode: the port the dispatcher will open), followed by
// "terminal on PORT" when it has a terminal port, and saves the data file and exits 0 on SIGTERM
// or SIGINT. With --terminal it is the server's terminal tool, with --instance it starts, stops
// or asks after a server kept in a folder (see tools.h).

#include "core/aliases.h"
#include "core/errors.h"
#include "testserver/system/commandline.h"
#include "testserver/system/testserver.h"
#include "tools.h"

#include <QFile>

#include <QStringList>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "krvtestsrv: %s\n", message.toLocal8Bit().constData());
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    ts::CommandLine line;
    QString error;
    if (!ts::parseCommandLine(args, &line, &error))
        return fail(error + QLatin1Char('\n') + ts::usageText());
    if (line.help) {
        std::fputs(ts::usageText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (line.mode == ts::CommandLine::Mode::Terminal)
        return krvtestsrv::runTerminalTool(line.terminalClientPort);
    if (line.mode == ts::CommandLine::Mode::Instance)
        return krvtestsrv::runInstance(line.instanceFolder, line.instanceAction, line.instanceServerArgs);
    if (!line.passwordFile.isEmpty() && !ts::readPassword(line.passwordFile, stdin, &line.server.password, &error))
        return fail(error);

    // Block the stop signals before any thread starts, so every thread inherits the mask and
    // the main thread alone takes them with sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that vanishes mid-write must not kill the server.
    std::signal(SIGPIPE, SIG_IGN);
    // Each connection takes descriptors; the server caps its jobs, and the cap should be reached
    // before the descriptors run out.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // Nobody can read a transcript out of this program; it would only grow.
    line.server.keepTranscript = false;
    // The server is alone in this process: its jobs get the allocator settings for large values.
    line.server.tuneAllocator = true;

    try {
        ts::TestServer server(line.server);
        const std::uint16_t port = server.start();
        if (!line.alias.isEmpty()) {
            // The programs connect over the loopback address when the server listens on all.
            QString address = QString::fromLatin1(line.server.listenAddress);
            if (address == QLatin1String("0.0.0.0"))
                address = QStringLiteral("127.0.0.1");
            try {
                TAliasStore aliases;
                aliases.SaveAlias(TAlias{line.alias, address, QString(), QString::number(port),
                                         QStringLiteral("USER"), QStringLiteral("10")});
                aliases.SetLastAlias(line.alias);
            } catch (const KorvelError &e) {
                // The server is useful without the alias; say why it is missing.
                std::fprintf(stderr, "krvtestsrv: %s\n", e.message().toLocal8Bit().constData());
            }
        }
        std::printf("listening on %u\n", unsigned(port));
        if (server.terminalPort() != 0)
            std::printf("terminal on %u\n", unsigned(server.terminalPort()));
        std::fflush(stdout);
        if (!line.pidFile.isEmpty() && !krvtestsrv::writePidFile(line.pidFile))
            return fail(QStringLiteral("cannot write the process id file %1").arg(line.pidFile));

        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
        if (!line.pidFile.isEmpty())
            QFile::remove(line.pidFile);
        if (!server.save(&error))
            return fail(error);
    } catch (const KorvelError &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    return 0;
}
