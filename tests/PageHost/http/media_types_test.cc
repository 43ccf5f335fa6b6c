#include "PageHost/http/media_types.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace arbora::host::internal {
namespace {

TEST(MediaTypes, FileFirstThenBuiltInThenOctetStream) {
  const MediaTypes types = MediaTypes::Parse(
      "# comment line: text/evil evil\n"
      "image/vnd.microsoft.icon\tico\r\n"
      "text/csv csv  # trailing comment\n"
      "Text/X-Shout SHOUT\n"
      "application/first dup\n"
      "application/second dup\n"
      "no-slash bad1\n"
      "a/b/c bad2\n"
      "application/x;y bad3\n"
      "application/empty\n"
      "\n");
  struct Case {
    const char* extension;
    const char* type;
  };
  const Case cases[] = {
      {".ico", "image/vnd.microsoft.icon"},  // the file overrides the built-in table
      {"ICO", "image/vnd.microsoft.icon"},
      {".csv", "text/csv; charset=utf-8"},  // every text type says UTF-8
      {".shout", "text/x-shout; charset=utf-8"},
      {".dup", "application/first"},
      {".html", "text/html; charset=utf-8"},  // not in the file: built in
      {".map", "application/json"},
      {".evil", "application/octet-stream"},
      {".bad1", "application/octet-stream"},
      {".bad2", "application/octet-stream"},
      {".bad3", "application/octet-stream"},
      {".unknown", "application/octet-stream"},
      {"", "application/octet-stream"},
      {".", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(types.For(c.extension), c.type) << c.extension;
}

TEST(MediaTypes, MissingFileLeavesTheBuiltInTable) {
  const MediaTypes types = MediaTypes::Load("/nonexistent/mime.types");
  EXPECT_EQ(types.For(".ico"), "image/x-icon");
  EXPECT_EQ(types.For(".JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(types.For(".webp"), "application/octet-stream");
}

// The system's own file, as the server reads it.
TEST(MediaTypes, ReadsTheSystemTable) {
  const std::filesystem::path file = "/etc/mime.types";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no system media-type table";
  const MediaTypes types = MediaTypes::Load(file);
  EXPECT_EQ(types.For(".webp"), "image/webp");
  EXPECT_EQ(types.For(".html"), "text/html; charset=utf-8");
  EXPECT_EQ(types.For(".png"), "image/png");
}

}  // namespace
}  // namespace arbora::host::internal
