// The paths a page names (#include, a script's src, Server.MapPath): made
// into virtual paths by name, then found in the site as a request's are.
// What a request may reach is the HTTP traversal tests' part.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "PageHost/site/site_root.h"
#include "PageHost/site/virtual_path.h"

namespace arbora::host {
namespace {

namespace fs = std::filesystem;

struct JoinCase {
  const char* page;
  const char* path;
  std::optional<std::string> joined;
};

TEST(JoinVirtualPath, ClimbsByNameAndNeverAboveTheRoot) {
  const JoinCase cases[] = {
      {"/shop/cart.asp", "img/a.gif", "/shop/img/a.gif"},
      {"/shop/cart.asp", "/img/a.gif", "/img/a.gif"},
      {"/shop/cart.asp", "\\img\\a.gif", "/img/a.gif"},
      {"/shop/cart.asp", "../a.inc", "/a.inc"},
      {"/shop/cart.asp", "./x/../y//z", "/shop/y/z"},
      {"/shop/cart.asp", "", "/shop"},
      {"/shop/cart.asp", "..", "/"},
      {"/cart.asp", "..", std::nullopt},
      {"/shop/cart.asp", "../../a.inc", std::nullopt},
      {"/shop/cart.asp", "/../a.inc", std::nullopt},
      {"/shop/cart.asp", "a/../../../b", std::nullopt},
  };
  for (const JoinCase& c : cases) {
    EXPECT_EQ(JoinVirtualPath(c.page, c.path), c.joined) << c.page << " + " << c.path;
  }
  EXPECT_EQ(JoinVirtualPath("/p.asp", std::string("a\0b", 3)), std::nullopt);
}

class SiteFind : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "arbora-site-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    outside_ = pattern;
    Write(outside_ / "secret.inc");
    Write(outside_ / "site" / "Common" / "Head.inc");
    Write(outside_ / "site" / "real" / "part.inc");
    fs::create_directory_symlink(outside_ / "site" / "real", outside_ / "site" / "alias");
    fs::create_symlink(outside_ / "secret.inc", outside_ / "site" / "link.inc");
  }
  void TearDown() override { fs::remove_all(outside_); }

  static void Write(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }
  SiteRoot Open(SiteRules rules = {}) const { return *SiteRoot::Open(outside_ / "site", rules); }

  fs::path outside_;
};

TEST_F(SiteFind, MatchesAsRequestsDoAndStaysInside) {
  const SiteRoot site = Open();
  using Kind = SiteRoot::Found::Kind;
  SiteRoot::Found found = site.Find("/common/head.inc");
  ASSERT_EQ(found.kind, Kind::kFile);
  EXPECT_EQ(found.file.virtual_path, "/Common/Head.inc");
  EXPECT_EQ(found.file.path, fs::canonical(outside_ / "site" / "Common" / "Head.inc"));
  // A link inside the site is followed; the path keeps the link's name.
  found = site.Find("/alias/part.inc");
  ASSERT_EQ(found.kind, Kind::kFile);
  EXPECT_EQ(found.file.virtual_path, "/alias/part.inc");
  EXPECT_EQ(found.file.path, fs::canonical(outside_ / "site" / "real" / "part.inc"));

  EXPECT_EQ(site.Find("/link.inc").kind, Kind::kOutside);
  EXPECT_EQ(site.Find("/../secret.inc").kind, Kind::kOutside);
  EXPECT_EQ(site.Find("/missing.inc").kind, Kind::kMissing);
  EXPECT_EQ(site.Find("/Common").kind, Kind::kMissing);  // a folder is no file
  EXPECT_EQ(
      Open({.denied_extensions = {}, .case_sensitive_paths = true}).Find("/common/head.inc").kind,
      Kind::kMissing);
}

}  // namespace
}  // namespace arbora::host
