#include "PageHost/script/page_cache.h"

namespace arbora::host {

std::shared_ptr<const CompiledPage> PageCache::Find(const std::filesystem::path& page_path) {
  std::shared_ptr<const CompiledPage> page;
  {
    std::lock_guard<std::mutex> lock(mu_);
    const auto it = pages_.find(page_path.native());
    if (it == pages_.end()) return nullptr;
    page = it->second;
  }
  return page->UpToDate() ? page : nullptr;
}

void PageCache::Store(const std::filesystem::path& page_path,
                      std::shared_ptr<const CompiledPage> page) {
  std::lock_guard<std::mutex> lock(mu_);
  pages_[page_path.native()] = std::move(page);
}

void PageCache::Erase(const std::filesystem::path& page_path) {
  std::lock_guard<std::mutex> lock(mu_);
  pages_.erase(page_path.native());
}

}  // namespace arbora::host
