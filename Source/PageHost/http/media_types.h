#pragma once

// Internal: the table behind ContentTypeFor. Extensions map to media types
// from a mime.types file (lines of "type/subtype ext ext ...", '#'
// comments), then from a small built-in table of the types every site
// needs, so a system without the file, or one whose file lacks an
// extension, still serves those right. Immutable once made; safe to share
// between threads.

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace arbora::host::internal {

class MediaTypes {
 public:
  // Where a lookup comes from the built-in table alone.
  MediaTypes() = default;

  // The first line that names an extension wins, as in the file's own
  // convention. Lines whose type is not a printable "type/subtype" are
  // skipped.
  static MediaTypes Parse(std::string_view mime_types);

  // Parse of `file`'s content; the built-in table alone when it cannot be
  // read.
  static MediaTypes Load(const std::filesystem::path& file);

  // The Content-Type value for `extension` (".png" or "png", any case):
  // text/* types carry "; charset=utf-8", the encoding site files are kept
  // in. "application/octet-stream" when neither table knows it. The view
  // lives as long as this table.
  std::string_view For(std::string_view extension) const;

 private:
  // Lower-case extension without its dot -> Content-Type value.
  std::unordered_map<std::string, std::string> types_;
};

}  // namespace arbora::host::internal
