#include "temp_site.h"

#include <stdlib.h>

#include <fstream>
#include <string>
#include <system_error>

#include "fuzz_check.h"

namespace arbora::fuzz {

namespace fs = std::filesystem;

TempSite::TempSite() {
  std::string name = (fs::temp_directory_path() / "arbora-fuzz-XXXXXX").string();
  ARBORA_FUZZ_CHECK(mkdtemp(name.data()) != nullptr, "cannot make a temporary folder");
  folder_ = fs::canonical(name);
}

TempSite::~TempSite() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

void TempSite::Write(std::string_view relative, std::string_view content) const {
  const fs::path path = folder_ / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  ARBORA_FUZZ_CHECK(out.good(), "cannot write " + path.string());
}

void TempSite::MakeFolder(std::string_view relative) const {
  fs::create_directories(folder_ / relative);
}

void TempSite::Link(std::string_view relative, std::string_view target) const {
  const fs::path path = folder_ / relative;
  fs::create_directories(path.parent_path());
  fs::create_symlink(fs::path(target), path);
}

}  // namespace arbora::fuzz
