#pragma once
// krvtestsrv's modes besides the server itself: the terminal tool and the kept instance.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace krvtestsrv {

// The terminal tool: standard input goes to the server's terminal port on the loopback address,
// what the server writes goes to standard output. Ends when the server closes the connection
// (after HALT, or after standard input has ended). 0, or 2 when the port cannot be reached.
int runTerminalTool(std::uint16_t port);

// A server kept in a folder (its data file, its process id file and its log):
//   start   starts it in the background with the server options and returns once it listens
//           (0; 1 when it could not start; 0 at once when it runs already)
//   stop    ends it (SIGTERM, which saves) and returns once it has gone (0; 1 when it stays)
//   status  0 while it runs, 3 when it does not
int runInstance(const QString &folder, const QString &action, const QStringList &serverArgs);

// Writes the process id file (atomically: a temporary file renamed). False when it cannot.
bool writePidFile(const QString &path);

} // namespace krvtestsrv
