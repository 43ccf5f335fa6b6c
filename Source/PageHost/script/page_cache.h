#pragma once

// Compiled pages kept by the absolute path of the page.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "PageHost/script/compiled_page.h"

namespace arbora::host {

// A PageCache is safe to use from any number of threads; one mutex guards
// the map, and is never held while a file is looked at or a page compiled.
class PageCache {
 public:
  // The page stored for `page_path`, if it is still up to date; null
  // otherwise.
  std::shared_ptr<const CompiledPage> Find(const std::filesystem::path& page_path);
  // Stores `page` for `page_path`, replacing what was there.
  void Store(const std::filesystem::path& page_path, std::shared_ptr<const CompiledPage> page);
  void Erase(const std::filesystem::path& page_path);

 private:
  std::mutex mu_;
  std::unordered_map<std::string, std::shared_ptr<const CompiledPage>> pages_;  // guarded by mu_
};

}  // namespace arbora::host
