#pragma once

// Internal: what every connection shares with the server that accepted it.
// Everything is set before the first connection is accepted and never
// changed after, so connections read it from any thread without locking;
// the pool, the page queue and the registry are thread safe themselves. The server outlives
// every connection (Stop waits for them), so connections hold a reference.

#include <boost/asio/thread_pool.hpp>
#include <cstdint>

#include "PageHost/http/access_log.h"
#include "PageHost/http/connection_registry.h"
#include "PageHost/http/page_queue.h"
#include "PageHost/http/server.h"
#include "PageHost/site/site_root.h"

namespace arbora::host::internal {

struct ServerCore {
  const ServerOptions& options;
  const SiteRoot root;
  const AccessLogSink log;  // never empty
  const uint16_t port;
  boost::asio::thread_pool& workers;
  PageQueue& page_queue;  // every page request goes to `workers` through it
  ConnectionRegistry& connections;
};

}  // namespace arbora::host::internal
