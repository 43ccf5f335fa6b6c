#pragma once

// A folder of files under the system's temporary folder, made when a
// harness starts and removed when the process exits normally (a crashed
// run leaves it behind, beside the input that crashed it). Any failure to
// make it aborts: no harness can run without its site.
//
// Used from the fuzzer's one thread.

#include <filesystem>
#include <string_view>

namespace arbora::fuzz {

class TempSite {
 public:
  TempSite();
  ~TempSite();
  TempSite(const TempSite&) = delete;
  TempSite& operator=(const TempSite&) = delete;

  // The canonical path of the folder; the site's files lie below it.
  const std::filesystem::path& folder() const { return folder_; }

  // Each takes a "/"-separated path relative to folder(); missing parent
  // folders are made.
  void Write(std::string_view relative, std::string_view content) const;
  void MakeFolder(std::string_view relative) const;
  // A symbolic link at `relative` whose text is `target` (which may lead
  // out of the folder: that is what some harnesses need).
  void Link(std::string_view relative, std::string_view target) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace arbora::fuzz
