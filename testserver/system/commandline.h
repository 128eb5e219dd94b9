#pragma once
// krvtestsrv's command line, kept in the library so the tests can check every refusal.

#include "testserver/system/testserver.h"

#include <QString>
#include <QStringList>
#include <cstdio>

namespace ts {

struct CommandLine {
    enum class Mode {
        Server,    // run the server
        Terminal,  // --terminal PORT: the terminal tool, standard input and output to the port
        Instance,  // --instance DIR start|stop|status [server options]: a server kept in DIR
    };
    Mode mode = Mode::Server;
    TestServerOptions server;
    QString passwordFile;   // "-" reads standard input
    QString pidFile;        // written once the server listens, removed when it ends
    QString alias;          // not empty: the connection alias written for this server
    bool help = false;
    std::uint16_t terminalClientPort = 0;
    QString instanceFolder;
    QString instanceAction;           // "start", "stop" or "status"
    QStringList instanceServerArgs;   // start: the server's own options
};

// Parses the arguments (without the program name). On a bad command line returns false with a
// one-line reason in *error. Passwords are never taken from the command line itself.
bool parseCommandLine(const QStringList &args, CommandLine *line, QString *error);

// Reads the password: the first line of the file (or of stdin for "-"), line end removed.
bool readPassword(const QString &path, std::FILE *standardInput, QByteArray *password, QString *error);

QString usageText();

} // namespace ts
