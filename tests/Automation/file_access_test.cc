// The allowed folders: what resolves inside them, every way out that is
// refused, and what an entry's open gives.

#include "Automation/file_access.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace arbora::automation {
namespace {

namespace fs = std::filesystem;

class FileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "arbora-files-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = fs::canonical(pattern);
    fs::create_directories(base_ / "root/sub");
    fs::create_directories(base_ / "root-evil");
    fs::create_directories(base_ / "other");
    std::ofstream(base_ / "root/sub/a.txt") << "a";
    fs::create_directory_symlink(base_ / "other", base_ / "root/out");
    fs::create_directory_symlink(base_ / "root/sub", base_ / "root/in");
    SetAllowedFolders({base_ / "root", base_ / "missing"});
  }
  void TearDown() override {
    SetAllowedFolders({});
    fs::remove_all(base_);
  }

  fs::path base_;
};

TEST_F(FileAccess, ResolvesInsideAndRefusesEveryWayOut) {
  // A folder that does not exist is dropped.
  EXPECT_EQ(AllowedFolders(), std::vector<fs::path>{base_ / "root"});
  const fs::path root = base_ / "root";
  struct Case {
    fs::path path;
    fs::path resolved;  // empty: refused with 70
  };
  const Case cases[] = {
      {"sub/a.txt", root / "sub/a.txt"},
      {"sub/../sub/a.txt", root / "sub/a.txt"},
      {"in/a.txt", root / "sub/a.txt"},
      {"sub/new/file.txt", root / "sub/new/file.txt"},
      {".", root},
      {root / "sub", root / "sub"},
      {"..", {}},
      {"sub/../../other", {}},
      {"missing/../../other", {}},
      {"out", {}},
      {"out/x.txt", {}},
      {base_ / "other", {}},
      {base_ / "root-evil", {}},
      {base_, {}},
      {"/etc/passwd", {}},
  };
  for (const Case& c : cases) {
    const ErrorOr<fs::path> got = ResolveAllowedPath(c.path);
    if (c.resolved.empty()) {
      ASSERT_FALSE(got.ok()) << c.path;
      EXPECT_EQ(got.status().number(), 70) << c.path;
      EXPECT_EQ(got.status().description(), u"Permission denied");
    } else {
      ASSERT_TRUE(got.ok()) << c.path;
      EXPECT_EQ(*got, c.resolved) << c.path;
    }
  }
  EXPECT_EQ(ResolveAllowedPath("").status().number(), 76);
  SetAllowedFolders({});
  EXPECT_EQ(ResolveAllowedPath(root / "sub").status().number(), 70);
}

TEST_F(FileAccess, OpensTheEntrysFolderAndRefusesAFolderThatBecameALinkOut) {
  ErrorOr<AllowedEntry> entry = OpenAllowedEntry("sub/a.txt");
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(entry->name, "a.txt");
  EXPECT_EQ(::faccessat(entry->folder.get(), "a.txt", F_OK, 0), 0);
  ErrorOr<AllowedEntry> root = OpenAllowedEntry(".");
  ASSERT_TRUE(root.ok());
  EXPECT_EQ(root->name, ".");
  EXPECT_EQ(OpenAllowedEntry("nowhere/deeper/x.txt").status().number(), 76);

  // A folder that became a link out since the site was set up is
  // refused, whether it is met by the resolution or by the walk.
  fs::remove(base_ / "root/sub/a.txt");
  fs::remove(base_ / "root/sub");
  fs::create_directory_symlink(base_ / "other", base_ / "root/sub");
  EXPECT_EQ(OpenAllowedEntry("sub/a.txt").status().number(), 70);
}

}  // namespace
}  // namespace arbora::automation
