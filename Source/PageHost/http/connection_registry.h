#pragma once

// Internal: the live connections of one server, so that stopping can reach
// them. All members are safe to call from any thread.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace arbora::host::internal {

// A connection as the registry sees it. Both calls return at once; the work
// happens on the connection's own executor.
class Connection {
 public:
  // Finish the request in progress, if any, then close; close at once when
  // idle.
  virtual void Shutdown() = 0;
  // Close now, whatever is in progress.
  virtual void Close() = 0;

 protected:
  ~Connection() = default;
};

class ConnectionRegistry {
 public:
  // False once BeginStop has run: the caller must close the connection.
  [[nodiscard]] bool Add(const std::shared_ptr<Connection>& connection);
  // Called by each connection as it is destroyed.
  void Remove(const Connection* connection);

  // Refuses further Adds and returns the connections still alive.
  std::vector<std::shared_ptr<Connection>> BeginStop();
  std::vector<std::shared_ptr<Connection>> Live();

  // True when the last connection went before `deadline`.
  bool WaitUntilEmpty(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex mu_;
  std::condition_variable empty_;
  bool stopping_ = false;
  // Weak: the registry must not keep a finished connection alive.
  std::unordered_map<const Connection*, std::weak_ptr<Connection>> connections_;
};

}  // namespace arbora::host::internal
