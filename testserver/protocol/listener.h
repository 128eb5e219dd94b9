#pragma once
// The listening socket every port of the test server opens.

#include <QByteArray>
#include <cstdint>

namespace ts {

// A listening socket on address:port (IPv4 or IPv6 literal; port 0 picks a free one); returns
// the descriptor and sets bound to the port. Throws std::runtime_error when it cannot listen.
int openListener(const QByteArray &address, std::uint16_t port, std::uint16_t &bound);

} // namespace ts
