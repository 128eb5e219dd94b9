#include "testserver/system/commandline.h"
#include "testserver/store/globalstore.h"

#include <QFile>

namespace ts {

QString usageText()
{
    return QStringLiteral(
        "usage: krvtestsrv --port N [--data FILE] [--profile 5.0|4.2|4.1|3] [--sample]\n"
        "                  [--sample-dir DIR] [--listen ADDR] [--save-every N] [--sandbox DIR]\n"
        "                  [--user U --password-file F|-] [--terminal-port N [--bootstrap]]\n"
        "                  [--load-folder DIR]... [--namespace NS]... [--pid-file FILE] [--alias NAME]\n"
        "                  [--max-jobs N] [--idle-timeout SECONDS] [--job-memory MB] [--store-limit MB]\n"
        "       krvtestsrv --terminal PORT\n"
        "       krvtestsrv --instance DIR start SERVER-OPTIONS | stop | status\n"
        "  --alias NAME  once listening, saves a connection alias NAME for this server (address,\n"
        "                port, namespace USER; never a password) where the programs' connection\n"
        "                dialogs find it, and makes it the one they select first\n");
}

namespace commandline_p {
namespace {

bool portNumber(const QString &text, std::uint16_t *port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    *port = std::uint16_t(value);
    return true;
}

} // namespace
} // namespace commandline_p

bool parseCommandLine(const QStringList &args, CommandLine *line, QString *error)
{
    if (args.value(0) == QLatin1String("--terminal")) {
        line->mode = CommandLine::Mode::Terminal;
        if (args.size() != 2 || !commandline_p::portNumber(args.at(1), &line->terminalClientPort)
            || line->terminalClientPort == 0) {
            *error = QStringLiteral("--terminal takes one port number and nothing else");
            return false;
        }
        return true;
    }
    if (args.value(0) == QLatin1String("--instance")) {
        line->mode = CommandLine::Mode::Instance;
        line->instanceFolder = args.value(1);
        line->instanceAction = args.value(2);
        line->instanceServerArgs = args.mid(3);
        if (line->instanceFolder.isEmpty()) {
            *error = QStringLiteral("--instance needs a folder");
            return false;
        }
        if (line->instanceAction == QLatin1String("start")) {
            // The folder keeps the data file and the process id; the rest must be a server's.
            CommandLine server;
            if (!parseCommandLine(line->instanceServerArgs, &server, error))
                return false;
            if (server.mode != CommandLine::Mode::Server || !server.server.dataFile.isEmpty()
                || !server.pidFile.isEmpty() || !server.passwordFile.isEmpty() || server.help) {
                *error = QStringLiteral("--instance DIR start takes server options other than --data, --pid-file "
                                        "and --password-file");
                return false;
            }
            return true;
        }
        if ((line->instanceAction == QLatin1String("stop") || line->instanceAction == QLatin1String("status"))
            && line->instanceServerArgs.isEmpty())
            return true;
        *error = QStringLiteral("--instance DIR takes start (with server options), stop or status");
        return false;
    }
    bool havePort = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        auto value = [&](QString *out) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("%1 needs a value").arg(arg);
                return false;
            }
            *out = args.at(++i);
            return true;
        };
        QString v;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            line->help = true;
        } else if (arg == QLatin1String("--port")) {
            if (!value(&v))
                return false;
            bool ok = false;
            const uint port = v.toUInt(&ok);
            if (!ok || port > 65535) {
                *error = QStringLiteral("--port: not a port number: %1").arg(v);
                return false;
            }
            line->server.port = static_cast<std::uint16_t>(port);
            havePort = true;
        } else if (arg == QLatin1String("--data")) {
            if (!value(&v))
                return false;
            line->server.dataFile = v;
        } else if (arg == QLatin1String("--profile")) {
            if (!value(&v))
                return false;
            const auto profile = parseVersionProfile(v.toLatin1());
            if (!profile) {
                *error = QStringLiteral("--profile: unknown server version %1 (use 5.0, 4.2, 4.1 or 3)").arg(v);
                return false;
            }
            line->server.profile = *profile;
        } else if (arg == QLatin1String("--sample")) {
            line->server.sample = true;
        } else if (arg == QLatin1String("--sample-dir")) {
            if (!value(&v))
                return false;
            line->server.sampleDir = v;
            line->server.sample = true;
        } else if (arg == QLatin1String("--sandbox")) {
            if (!value(&v))
                return false;
            line->server.sandboxDir = v;
        } else if (arg == QLatin1String("--listen")) {
            if (!value(&v))
                return false;
            line->server.listenAddress = v.toLatin1();
        } else if (arg == QLatin1String("--save-every")) {
            if (!value(&v))
                return false;
            bool ok = false;
            const int n = v.toInt(&ok);
            if (!ok || n < 0) {
                *error = QStringLiteral("--save-every: not a count: %1").arg(v);
                return false;
            }
            line->server.saveEvery = n;
        } else if (arg == QLatin1String("--max-jobs") || arg == QLatin1String("--idle-timeout")
                   || arg == QLatin1String("--job-memory") || arg == QLatin1String("--store-limit")) {
            if (!value(&v))
                return false;
            bool ok = false;
            const int n = v.toInt(&ok);
            // At least one job; an idle time-out or a memory limit of 0 means none.
            if (!ok || n < (arg == QLatin1String("--max-jobs") ? 1 : 0)) {
                *error = QStringLiteral("%1: not a count: %2").arg(arg, v);
                return false;
            }
            if (arg == QLatin1String("--max-jobs"))
                line->server.maxJobs = n;
            else if (arg == QLatin1String("--idle-timeout"))
                line->server.idleTimeout = std::chrono::seconds(n);
            else if (arg == QLatin1String("--job-memory"))
                line->server.jobMemoryLimit = qint64(n) << 20;
            else
                line->server.storeLimit = qint64(n) << 20;
        } else if (arg == QLatin1String("--user")) {
            if (!value(&v))
                return false;
            line->server.userName = v.toLatin1();
        } else if (arg == QLatin1String("--password-file")) {
            if (!value(&v))
                return false;
            line->passwordFile = v;
        } else if (arg == QLatin1String("--terminal-port")) {
            if (!value(&v))
                return false;
            std::uint16_t port = 0;
            if (!commandline_p::portNumber(v, &port)) {
                *error = QStringLiteral("--terminal-port: not a port number: %1").arg(v);
                return false;
            }
            line->server.terminalPort = port;
        } else if (arg == QLatin1String("--bootstrap")) {
            line->server.bootstrap = true;
        } else if (arg == QLatin1String("--load-folder")) {
            if (!value(&v))
                return false;
            line->server.loadFolders.append(v);
        } else if (arg == QLatin1String("--namespace")) {
            if (!value(&v))
                return false;
            if (!isValidNamespaceName(v.toLatin1())) {
                *error = QStringLiteral("--namespace: not a usable namespace name: %1").arg(v);
                return false;
            }
            line->server.extraNamespaces.append(v.toLatin1());
        } else if (arg == QLatin1String("--pid-file")) {
            if (!value(&v))
                return false;
            line->pidFile = v;
        } else if (arg == QLatin1String("--alias")) {
            if (!value(&v))
                return false;
            if (v.trimmed().isEmpty() || v.contains(QLatin1Char('/')) || v.contains(QLatin1Char('\\'))) {
                *error = QStringLiteral("--alias: not a usable alias name: %1").arg(v);
                return false;
            }
            line->alias = v;
        } else if (arg == QLatin1String("--password") || arg.startsWith(QLatin1String("--password="))) {
            // A password on the command line is visible to every user of the machine.
            *error = QStringLiteral("--password is not accepted; use --password-file FILE (or - for stdin)");
            return false;
        } else {
            *error = QStringLiteral("unknown argument: %1").arg(arg);
            return false;
        }
    }
    if (line->help)
        return true;
    if (!havePort) {
        *error = QStringLiteral("--port is required");
        return false;
    }
    if (line->server.bootstrap && (line->server.port == 0 || line->server.terminalPort < 0)) {
        *error = QStringLiteral("--bootstrap needs a --port other than 0 and a --terminal-port");
        return false;
    }
    if (line->server.userName.isEmpty() != line->passwordFile.isEmpty()) {
        *error = QStringLiteral("--user and --password-file go together");
        return false;
    }
    return true;
}

bool readPassword(const QString &path, std::FILE *standardInput, QByteArray *password, QString *error)
{
    QFile file;
    bool opened = false;
    if (path == QLatin1String("-")) {
        opened = file.open(standardInput, QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        *error = QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString());
        return false;
    }
    QByteArray first = file.readLine();
    while (first.endsWith('\n') || first.endsWith('\r'))
        first.chop(1);
    if (first.isEmpty()) {
        *error = QStringLiteral("the password file %1 holds no password").arg(path);
        return false;
    }
    *password = first;
    return true;
}

} // namespace ts
