// krvtestsrv: the stand-in database server as a program. It prints exactly one line,
// "listening on PORT", once it accepts connections, and saves the data file and exits 0 on
// SIGTERM or SIGINT.

#include "core/errors.h"
#include "testserver/system/commandline.h"
#include "testserver/system/testserver.h"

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

    try {
        ts::TestServer server(line.server);
        const std::uint16_t port = server.start();
        std::printf("listening on %u\n", unsigned(port));
        std::fflush(stdout);

        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
        if (!server.save(&error))
            return fail(error);
    } catch (const KorvelError &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    return 0;
}
