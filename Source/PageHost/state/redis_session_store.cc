#include "PageHost/state/redis_session_store.h"

#include <hiredis.h>

#include <charconv>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Automation/deadline.h"
#include "Automation/errors.h"
#include "PageHost/state/session_codec.h"
#include "PageHost/state/state_errors.h"

namespace arbora::host {

namespace {

using automation::ErrorOr;
using automation::Status;

struct ContextFree {
  void operator()(redisContext* c) const { redisFree(c); }
};
using Connection = std::unique_ptr<redisContext, ContextFree>;
struct ReplyFree {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

// Deletes the lock only while it still carries our token: a lock that
// expired and was taken by another request is not ours to release.
constexpr char kUnlockScript[] =
    "if redis.call('get', KEYS[1]) == ARGV[1] then return redis.call('del', KEYS[1]) "
    "else return 0 end";

timeval ToTimeval(std::chrono::milliseconds ms) {
  return {static_cast<time_t>(ms.count() / 1000),
          static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

class RedisSessionStore;

class RedisLease final : public SessionLease {
 public:
  RedisLease(RedisSessionStore& store, std::string id, std::string token, SessionRecord record)
      : store_(store), id_(std::move(id)), token_(std::move(token)), record_(std::move(record)) {}
  ~RedisLease() override { (void)Release(SessionEnd::kKeep); }
  const std::string& id() const override { return id_; }
  SessionRecord& record() override { return record_; }
  Status Release(SessionEnd end) override;

 private:
  RedisSessionStore& store_;
  std::string id_;
  std::string token_;
  SessionRecord record_;
  bool released_ = false;
};

class RedisSessionStore final : public SessionStore {
 public:
  explicit RedisSessionStore(RedisStoreOptions options) : options_(std::move(options)) {}

  ErrorOr<std::unique_ptr<SessionLease>> Take(std::string_view id,
                                              SessionClock::time_point until) override {
    ARBORA_TRY_ASSIGN(std::string token, NewSessionId());
    ARBORA_TRY(Lock(id, token, std::min(until, automation::StopTime())));
    ErrorOr<std::optional<std::string>> bytes = Get(DataKey(id));
    if (!bytes.ok() || !*bytes) {
      (void)Unlock(id, token);
      if (!bytes.ok()) return std::move(bytes).status();
      return std::unique_ptr<SessionLease>();
    }
    std::optional<SessionRecord> record = DecodeSession(**bytes);
    if (!record) {
      (void)Unlock(id, token);
      return Failure("the session's record cannot be read");
    }
    return std::unique_ptr<SessionLease>(
        std::make_unique<RedisLease>(*this, std::string(id), std::move(token), std::move(*record)));
  }

  ErrorOr<std::unique_ptr<SessionLease>> Create(int32_t timeout_minutes) override {
    ARBORA_TRY_ASSIGN(std::string id, NewSessionId());
    ARBORA_TRY_ASSIGN(std::string token, NewSessionId());
    ARBORA_TRY(Lock(id, token, SessionClock::now()));
    SessionRecord record;
    record.timeout_minutes = timeout_minutes;
    return std::unique_ptr<SessionLease>(
        std::make_unique<RedisLease>(*this, std::move(id), std::move(token), std::move(record)));
  }

  bool keeps_objects() const override { return false; }

  Status Save(std::string_view id, const std::string& token, const SessionRecord& record,
              SessionEnd end) {
    Status saved;
    if (end == SessionEnd::kAbandon) {
      saved = Command({"DEL", DataKey(id)}).status();
    } else {
      const int64_t ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(options_.minute).count() *
          record.timeout_minutes;
      saved =
          Command({"SET", DataKey(id), EncodeSession(record), "PX", std::to_string(ms)}).status();
    }
    Status unlocked = Unlock(id, token);
    return saved.ok() ? unlocked : saved;
  }

 private:
  static std::string DataKey(std::string_view id) { return "arbora:session:" + std::string(id); }
  static std::string LockKey(std::string_view id) { return "arbora:lock:" + std::string(id); }

  Status Failure(std::string_view why) const {
    return state_errors::StoreFailed(
        automation::FromUtf8("Redis at " + options_.address.host + ":" +
                             std::to_string(options_.address.port) + ": " + std::string(why)));
  }

  // A connection from the pool, or a new one, authenticated and on the
  // database.
  ErrorOr<Connection> Connect() {
    {
      std::lock_guard lock(mu_);
      if (!idle_.empty()) {
        Connection c = std::move(idle_.back());
        idle_.pop_back();
        return c;
      }
    }
    Connection c(redisConnectWithTimeout(options_.address.host.c_str(), options_.address.port,
                                         ToTimeval(options_.io_timeout)));
    if (!c) return Failure("no memory for a connection");
    if (c->err) return Failure(std::string("cannot connect: ") + c->errstr);
    redisSetTimeout(c.get(), ToTimeval(options_.io_timeout));
    if (!options_.password.empty()) {
      ARBORA_TRY(Run(*c, {"AUTH", options_.password}).status());
    }
    if (options_.address.database != 0) {
      ARBORA_TRY(Run(*c, {"SELECT", std::to_string(options_.address.database)}).status());
    }
    return c;
  }

  ErrorOr<Reply> Run(redisContext& c, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const std::string& arg : args) {
      argv.push_back(arg.data());
      lengths.push_back(arg.size());
    }
    Reply reply(static_cast<redisReply*>(
        redisCommandArgv(&c, static_cast<int>(argv.size()), argv.data(), lengths.data())));
    if (!reply) return Failure(c.errstr[0] ? c.errstr : "no reply");
    // The command's name only: an AUTH's argument is the password.
    if (reply->type == REDIS_REPLY_ERROR) {
      return Failure(args[0] + " refused: " + std::string(reply->str, reply->len));
    }
    return reply;
  }

  // Runs one command on a pooled connection; a connection that failed is
  // dropped, not pooled.
  ErrorOr<Reply> Command(const std::vector<std::string>& args) {
    ARBORA_TRY_ASSIGN(Connection c, Connect());
    ErrorOr<Reply> reply = Run(*c, args);
    if (c->err == 0) {
      std::lock_guard lock(mu_);
      idle_.push_back(std::move(c));
    }
    return reply;
  }

  ErrorOr<std::optional<std::string>> Get(const std::string& key) {
    ARBORA_TRY_ASSIGN(Reply reply, Command({"GET", key}));
    if (reply->type == REDIS_REPLY_NIL) return std::optional<std::string>();
    if (reply->type != REDIS_REPLY_STRING) return Failure("GET gave no text");
    return std::optional<std::string>(std::string(reply->str, reply->len));
  }

  // Takes the lock of session `id` for `token`, polling until `until`.
  Status Lock(std::string_view id, const std::string& token, SessionClock::time_point until) {
    const std::string ttl = std::to_string(options_.lock_ttl.count());
    auto pause = std::chrono::milliseconds(2);
    while (true) {
      ARBORA_TRY_ASSIGN(Reply reply, Command({"SET", LockKey(id), token, "NX", "PX", ttl}));
      if (reply->type == REDIS_REPLY_STATUS) return Status();
      if (reply->type != REDIS_REPLY_NIL) return Failure("SET NX gave an unexpected reply");
      if (SessionClock::now() + pause > until) return automation::errors::ScriptTimedOut();
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
  }

  Status Unlock(std::string_view id, const std::string& token) {
    return Command({"EVAL", kUnlockScript, "1", LockKey(id), token}).status();
  }

  const RedisStoreOptions options_;
  std::mutex mu_;
  std::vector<Connection> idle_;
};

Status RedisLease::Release(SessionEnd end) {
  if (released_) return Status();
  released_ = true;
  return store_.Save(id_, token_, record_, end);
}

}  // namespace

std::optional<RedisAddress> ParseRedisUrl(std::string_view url) {
  constexpr std::string_view kScheme = "redis://";
  if (url.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  url.remove_prefix(kScheme.size());
  RedisAddress address;
  const size_t slash = url.find('/');
  std::string_view authority = url.substr(0, slash);
  if (slash != std::string_view::npos) {
    const std::string_view db = url.substr(slash + 1);
    const auto [at, error] = std::from_chars(db.data(), db.data() + db.size(), address.database);
    if (db.empty() || error != std::errc() || at != db.data() + db.size() || address.database < 0 ||
        address.database > 65535) {
      return std::nullopt;
    }
  }
  std::string_view port;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    address.host = std::string(authority.substr(1, close - 1));
    authority.remove_prefix(close + 1);
    if (!authority.empty()) {
      if (authority[0] != ':') return std::nullopt;
      port = authority.substr(1);
    }
  } else {
    const size_t colon = authority.find(':');
    address.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (address.host.empty() || address.host.find('@') != std::string::npos) return std::nullopt;
  if (!port.empty() || authority.find(':') != std::string_view::npos) {
    int n = 0;
    const auto [at, error] = std::from_chars(port.data(), port.data() + port.size(), n);
    if (port.empty() || error != std::errc() || at != port.data() + port.size() || n < 1 ||
        n > 65535) {
      return std::nullopt;
    }
    address.port = static_cast<uint16_t>(n);
  }
  return address;
}

std::unique_ptr<SessionStore> NewRedisSessionStore(RedisStoreOptions options) {
  return std::make_unique<RedisSessionStore>(std::move(options));
}

}  // namespace arbora::host
