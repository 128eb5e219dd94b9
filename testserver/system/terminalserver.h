#pragma once
// The server's own terminal: a port that takes command lines as a person types them at the
// server's console, one job per connection. The job prints the prompt ("USER>"), runs each line
// it receives (ending in LF, a CR before it dropped) as direct-mode code, writes what the code
// writes, and after a line that raised an error the error text ("<UNDEFINED> *x") on a line of
// its own; $ZERROR keeps the last error. HALT ends the job and closes the connection; so does
// the client closing its end.
//
// `krvtestsrv --terminal PORT` is the command-line tool that connects a person (or a program
// feeding its standard input) to it, as the database server's own terminal tool does.

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace ts {

class SystemContext;

class TerminalServer {
public:
    TerminalServer(std::shared_ptr<SystemContext> system, QByteArray listenAddress, std::uint16_t port);
    ~TerminalServer(); // stops
    TerminalServer(const TerminalServer &) = delete;
    TerminalServer &operator=(const TerminalServer &) = delete;

    // Starts listening; returns the port. Throws std::runtime_error when it cannot.
    std::uint16_t start();
    // Closes the port and every session, and waits for their threads.
    void stop();
    std::uint16_t port() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ts
