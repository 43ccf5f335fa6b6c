#pragma once

// Internal: one HTTP connection, from the accepted socket to its close.

#include <boost/asio/ip/tcp.hpp>

#include "PageHost/http/server_core.h"

namespace arbora::host::internal {

// Serves requests on `socket` until the peer closes, a timeout runs out, an
// error ends the connection or the server stops. The session keeps itself
// alive meanwhile and registers itself with core.connections (and closes at
// once if the server is already stopping). `socket` must use a strand of
// its own as its executor: the session relies on that for its state.
void StartHttpSession(ServerCore& core, boost::asio::ip::tcp::socket socket);

}  // namespace arbora::host::internal
