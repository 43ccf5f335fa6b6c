#pragma once

// Sessions kept in Redis, shared by every host process that names the same
// server and database:
//
//   arbora:session:ID   the record (session_codec.h), expiring by Redis's
//                       own key expiry, Timeout minutes after each request
//   arbora:lock:ID      the one-at-a-time rule across processes: taken with
//                       SET NX PX and a random token, waited for by polling
//                       until the page's deadline, released (only by its
//                       holder) when the page ends; a crashed holder's lock
//                       expires after lock_ttl
//
// Values hold no objects (Session refuses them naming the key). A session
// that ends by expiry ends inside Redis, unseen by any host. Every Redis
// failure (unreachable, refused, a reply of the wrong shape) is an error
// naming the server and the reason, so that the page answers 500 instead
// of running with an empty session.
//
// Thread-safe: connections are pooled, one per request at a time.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "PageHost/state/session_store.h"

namespace arbora::host {

struct RedisAddress {
  std::string host;
  uint16_t port = 6379;
  int database = 0;
};

// "redis://HOST:PORT[/DB]" (PORT may be left out with its colon; an IPv6
// host goes in brackets); nullopt for anything else.
std::optional<RedisAddress> ParseRedisUrl(std::string_view url);

struct RedisStoreOptions {
  RedisAddress address;
  // Sent with AUTH when not empty; never logged.
  std::string password;
  // How long a lock outlives a holder that never released it.
  std::chrono::milliseconds lock_ttl{std::chrono::minutes(5)};
  // How long one connection attempt or command may take.
  std::chrono::milliseconds io_timeout{std::chrono::seconds(2)};
  // How long one minute of Session.Timeout lasts (tests shorten it).
  std::chrono::milliseconds minute{std::chrono::minutes(1)};
};

std::unique_ptr<SessionStore> NewRedisSessionStore(RedisStoreOptions options);

}  // namespace arbora::host
