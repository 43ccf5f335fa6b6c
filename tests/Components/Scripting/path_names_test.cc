// The path parts FileSystemObject names by text alone.

#include "Components/Scripting/path_names.h"

#include <gtest/gtest.h>

namespace arbora::scripting {
namespace {

TEST(PathNames, PartsOfPathsWithEitherSeparator) {
  struct Case {
    const char16_t* path;
    const char16_t* file;
    const char16_t* base;
    const char16_t* extension;
    const char16_t* parent;
  };
  const Case cases[] = {
      {u"/a/b.txt", u"b.txt", u"b", u"txt", u"/a"},
      {u"c:\\dir\\b.tar.gz", u"b.tar.gz", u"b.tar", u"gz", u"c:\\dir"},
      {u"a/sub/", u"sub", u"sub", u"", u"a"},
      {u"a//b", u"b", u"b", u"", u"a"},
      {u"/a", u"a", u"a", u"", u"/"},
      {u"b.txt", u"b.txt", u"b", u"txt", u""},
      {u".profile", u".profile", u"", u"profile", u""},
      {u"/", u"", u"", u"", u""},
      {u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    const automation::String path = c.path;
    EXPECT_EQ(FileNameOf(path), c.file) << automation::ToUtf8(path);
    EXPECT_EQ(BaseNameOf(path), c.base) << automation::ToUtf8(path);
    EXPECT_EQ(ExtensionNameOf(path), c.extension) << automation::ToUtf8(path);
    EXPECT_EQ(ParentFolderNameOf(path), c.parent) << automation::ToUtf8(path);
  }
}

TEST(PathNames, BuildPathAddsOneSeparatorAndPathsReadBackslashes) {
  EXPECT_EQ(BuildPathOf(u"/a", u"b"), u"/a/b");
  EXPECT_EQ(BuildPathOf(u"/a/", u"b"), u"/a/b");
  EXPECT_EQ(BuildPathOf(u"c:\\a\\", u"b"), u"c:\\a\\b");
  EXPECT_EQ(BuildPathOf(u"/a", u"/b"), u"/a/b");
  EXPECT_EQ(BuildPathOf(u"", u"b"), u"b");
  EXPECT_EQ(FileSystemPathOf(u"a\\b/c\u00e9"), std::filesystem::path("a/b/c\xC3\xA9"));
}

}  // namespace
}  // namespace arbora::scripting
