#include "PageHost/http/connection_registry.h"

namespace arbora::host::internal {

bool ConnectionRegistry::Add(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mu_);
  if (stopping_) return false;
  connections_.emplace(connection.get(), connection);
  return true;
}

void ConnectionRegistry::Remove(const Connection* connection) {
  std::lock_guard lock(mu_);
  connections_.erase(connection);
  if (connections_.empty()) empty_.notify_all();
}

std::vector<std::shared_ptr<Connection>> ConnectionRegistry::BeginStop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  return Live();
}

std::vector<std::shared_ptr<Connection>> ConnectionRegistry::Live() {
  std::lock_guard lock(mu_);
  std::vector<std::shared_ptr<Connection>> live;
  live.reserve(connections_.size());
  for (const auto& [key, weak] : connections_) {
    // Null for a connection whose destructor is running; it is as good as gone.
    if (auto c = weak.lock()) live.push_back(std::move(c));
  }
  return live;
}

bool ConnectionRegistry::WaitUntilEmpty(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mu_);
  return empty_.wait_until(lock, deadline, [this] { return connections_.empty(); });
}

}  // namespace arbora::host::internal
