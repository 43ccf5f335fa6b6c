// Scripting.so as a client sees it: registered in a temporary registry,
// its objects created by prog id and driven by name through the runtime.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Automation/create_object.h"
#include "Automation/dispatch_object.h"
#include "Automation/file_access.h"
#include "Automation/for_each.h"
#include "Automation/registry.h"
#include "Automation/safe_array.h"
#include "Automation/server_loader.h"

namespace arbora::scripting {
namespace {

namespace fs = std::filesystem;
using automation::ErrorOr;
using automation::IDispatch;
using automation::InvokeKind;
using automation::Ref;
using automation::Variant;

class ScriptingLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "arbora-scripting-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = new fs::path(pattern);
    automation::SetRegistryLocation((*folder_ / "registry.db").string());
    auto loaded = automation::LoadServerLibrary(SCRIPTING_LIBRARY);
    ASSERT_TRUE(loaded.ok()) << automation::ToUtf8(loaded.status().description());
    ASSERT_TRUE(automation::StatusFromCode(loaded->register_server()).ok());
    fs::create_directories(*folder_ / "root");
    automation::SetAllowedFolders({*folder_ / "root"});
  }
  static void TearDownTestSuite() {
    fs::remove_all(*folder_);
    delete folder_;
  }

  static fs::path Root() { return fs::canonical(*folder_ / "root"); }

  static Ref<IDispatch> Create(const char16_t* prog_id) {
    auto made = automation::CreateObject(prog_id);
    EXPECT_TRUE(made.ok()) << automation::ToUtf8(made.status().description());
    return made.ok() ? std::move(made).value() : nullptr;
  }

  static ErrorOr<Variant> Call(IDispatch& object, const char16_t* name,
                               std::vector<Variant> args = {}) {
    return automation::InvokeByName(object, name, InvokeKind::kMethod | InvokeKind::kPropertyGet,
                                    args);
  }
  static int32_t ErrorNumber(const ErrorOr<Variant>& result) {
    return result.ok() ? 0 : result.status().number();
  }
  static std::u16string Text(const ErrorOr<Variant>& result) {
    EXPECT_TRUE(result.ok()) << automation::ToUtf8(result.status().description());
    if (!result.ok()) return u"";
    return automation::ToString(*result).value();
  }
  static std::vector<Variant> Enumerate(IDispatch& collection) {
    auto walked = automation::EnumerateValues(collection);
    EXPECT_TRUE(walked.ok());
    return walked.ok() ? std::move(walked).value() : std::vector<Variant>{};
  }

  static inline fs::path* folder_ = nullptr;
};

Variant T(const char16_t* text) { return Variant::Text(text); }

TEST_F(ScriptingLibrary, DictionaryKeepsOrderAndTellsNumbersFromTexts) {
  Ref<IDispatch> d = Create(u"Scripting.Dictionary");
  ASSERT_TRUE(Call(*d, u"Add", {Variant::Long(1), T(u"number")}).ok());
  ASSERT_TRUE(Call(*d, u"Add", {T(u"1"), T(u"text")}).ok());
  ASSERT_TRUE(Call(*d, u"Add", {T(u"b"), T(u"bee")}).ok());
  // 1, CInt(1) and 1.0 are one key; True is -1.
  EXPECT_EQ(ErrorNumber(Call(*d, u"Add", {Variant::Double(1.0), T(u"")})), 457);
  EXPECT_EQ(Text(Call(*d, u"Item", {Variant::Integer(1)})), u"number");
  EXPECT_EQ(Text(Call(*d, u"Item", {T(u"1")})), u"text");
  EXPECT_EQ(Text(Call(*d, u"Count")), u"3");

  // Reading a missing key adds it, Empty.
  auto missing = Call(*d, u"Item", {T(u"new")});
  ASSERT_TRUE(missing.ok());
  EXPECT_TRUE(missing->IsEmpty());
  EXPECT_EQ(Text(Call(*d, u"Exists", {T(u"new")})), u"True");
  EXPECT_EQ(Text(Call(*d, u"Exists", {T(u"B")})), u"False");

  // A rename keeps the place; removing shifts nothing else.
  ASSERT_TRUE(automation::InvokeByName(*d, u"Key", InvokeKind::kPropertyLet,
                                       std::vector<Variant>{T(u"b"), T(u"c")})
                  .ok());
  ASSERT_TRUE(Call(*d, u"Remove", {T(u"1")}).ok());
  std::u16string keys;
  for (const Variant& key : Enumerate(*d)) keys += automation::ToString(key).value() + u",";
  EXPECT_EQ(keys, u"1,c,new,");
  EXPECT_EQ(Text(Call(*d, u"Item", {T(u"c")})), u"bee");
  // Keys and Items: arrays from 0, the original keys' own types kept.
  auto all_keys = Call(*d, u"Keys");
  auto all_items = Call(*d, u"Items");
  ASSERT_TRUE(all_keys.ok() && all_items.ok());
  ASSERT_EQ(all_keys->type(), automation::ArrayOf(automation::ArrayElement::kVariant));
  const automation::SafeArray& key_array = all_keys->array();
  ASSERT_EQ(key_array.size(), 3u);
  EXPECT_EQ(key_array.bound(0).lower, 0);
  EXPECT_EQ(key_array.variants()[0].type(), automation::VarType::kLong);
  EXPECT_EQ(all_items->array().variants()[1].text(), u"bee");
  EXPECT_TRUE(all_items->array().variants()[2].IsEmpty());
}

TEST_F(ScriptingLibrary, DictionaryErrors) {
  Ref<IDispatch> d = Create(u"Scripting.Dictionary");
  ASSERT_TRUE(Call(*d, u"Add", {T(u"a"), Variant::Long(1)}).ok());
  ASSERT_TRUE(Call(*d, u"Add", {T(u"b"), Variant::Long(2)}).ok());
  const auto rename = [&](Variant from, Variant to) {
    return automation::InvokeByName(*d, u"Key", InvokeKind::kPropertyLet,
                                    std::vector<Variant>{from, to});
  };
  const ErrorOr<Variant> removed = Call(*d, u"Remove", {T(u"zz")});
  EXPECT_EQ(ErrorNumber(removed), 32811);
  EXPECT_EQ(removed.status().description(), u"Element not found");
  EXPECT_EQ(ErrorNumber(rename(T(u"zz"), T(u"y"))), 32811);
  EXPECT_EQ(ErrorNumber(rename(T(u"a"), T(u"b"))), 457);
  EXPECT_EQ(Call(*d, u"Add", {T(u"a"), Variant()}).status().description(),
            u"This key is already associated with an element of this collection");
  // The compare mode is fixed once anything is in.
  EXPECT_EQ(automation::LetProperty(*d, u"CompareMode", Variant::Long(1)).number(), 5);
  ASSERT_TRUE(Call(*d, u"RemoveAll").ok());
  ASSERT_TRUE(automation::LetProperty(*d, u"CompareMode", Variant::Long(1)).ok());
  ASSERT_TRUE(Call(*d, u"Add", {T(u"Key"), Variant()}).ok());
  EXPECT_EQ(ErrorNumber(Call(*d, u"Add", {T(u"KEY"), Variant()})), 457);
  EXPECT_EQ(Text(Call(*d, u"Exists", {T(u"key")})), u"True");
  EXPECT_EQ(ErrorNumber(Call(*d, u"Add", {Variant::Error(0x800A000Du), Variant()})), 5);
}

TEST_F(ScriptingLibrary, DictionaryKeysObjectsByIdentity) {
  Ref<IDispatch> d = Create(u"Scripting.Dictionary");
  Ref<IDispatch> a = Create(u"Scripting.Dictionary");
  Ref<IDispatch> b = Create(u"Scripting.Dictionary");
  ASSERT_TRUE(Call(*d, u"Add", {Variant::Object(a), T(u"A")}).ok());
  ASSERT_TRUE(Call(*d, u"Add", {Variant::Object(b), T(u"B")}).ok());
  EXPECT_EQ(Text(Call(*d, u"Item", {Variant::Object(b)})), u"B");
  // An object item is stored as the object, by Set.
  ASSERT_TRUE(automation::InvokeByName(*d, u"Item", InvokeKind::kPropertySet,
                                       std::vector<Variant>{T(u"obj"), Variant::Object(a)})
                  .ok());
  auto item = Call(*d, u"Item", {T(u"obj")});
  ASSERT_TRUE(item.ok());
  EXPECT_EQ(item->object(), a.get());
}

// Writes `content` as a file below the allowed root.
void WriteFile(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

TEST_F(ScriptingLibrary, TextStreamsWriteAndReadUtf8AndUnicode) {
  Ref<IDispatch> fso = Create(u"Scripting.FileSystemObject");
  const std::u16string path = automation::FromUtf8((Root() / "notes.txt").string());
  auto created = Call(*fso, u"CreateTextFile", {Variant::Text(path)});
  ASSERT_TRUE(created.ok());
  IDispatch& out = *created->object();
  ASSERT_TRUE(Call(out, u"WriteLine", {T(u"caf\u00e9")}).ok());
  ASSERT_TRUE(Call(out, u"Write", {T(u"last")}).ok());
  EXPECT_EQ(Text(Call(out, u"Line")), u"2");
  EXPECT_EQ(ErrorNumber(Call(out, u"ReadLine")), 54);
  ASSERT_TRUE(Call(out, u"Close").ok());
  std::ifstream raw(Root() / "notes.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(raw), {}), "caf\xC3\xA9\r\nlast");

  // Relative to the root; no create: 53 for a file not there.
  EXPECT_EQ(ErrorNumber(Call(*fso, u"OpenTextFile", {T(u"none.txt")})), 53);
  EXPECT_EQ(ErrorNumber(Call(*fso, u"OpenTextFile", {T(u"no/such/none.txt")})), 76);
  EXPECT_EQ(ErrorNumber(Call(*fso, u"CreateTextFile", {T(u"notes.txt"), Variant::Bool(false)})),
            58);
  auto in = Call(*fso, u"OpenTextFile", {T(u"notes.txt")});
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(Text(Call(*in->object(), u"ReadLine")), u"caf\u00e9");
  EXPECT_EQ(Text(Call(*in->object(), u"AtEndOfStream")), u"False");
  EXPECT_EQ(Text(Call(*in->object(), u"Read", {Variant::Long(2)})), u"la");
  EXPECT_EQ(Text(Call(*in->object(), u"ReadAll")), u"st");
  EXPECT_EQ(ErrorNumber(Call(*in->object(), u"ReadLine")), 62);
  EXPECT_EQ(ErrorNumber(Call(*in->object(), u"Write", {T(u"x")})), 54);

  // Unicode: UTF-16LE with its mark; appending adds no second mark.
  const Variant unicode_path = T(u"wide.txt");
  auto wide = Call(*fso, u"OpenTextFile",
                   {unicode_path, Variant::Long(8), Variant::Bool(true), Variant::Long(-1)});
  ASSERT_TRUE(wide.ok());
  ASSERT_TRUE(Call(*wide->object(), u"Write", {T(u"A\u20ac")}).ok());
  wide = Call(*fso, u"OpenTextFile",
              {unicode_path, Variant::Long(8), Variant::Bool(true), Variant::Long(-1)});
  ASSERT_TRUE(Call(*wide->object(), u"Write", {T(u"B")}).ok());
  wide = Variant();
  std::ifstream wide_raw(Root() / "wide.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(wide_raw), {}), std::string("\xFF\xFE"
                                                                                   "A\0\xAC\x20"
                                                                                   "B\0",
                                                                                   8));
  // -2 finds the mark.
  auto back = Call(*fso, u"OpenTextFile",
                   {unicode_path, Variant::Long(1), Variant::Bool(false), Variant::Long(-2)});
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(Text(Call(*back->object(), u"ReadAll")), u"A\u20acB");
}

TEST_F(ScriptingLibrary, FolderListsItsFilesAndSubFoldersByName) {
  WriteFile(Root() / "tree/b.txt", "bb");
  WriteFile(Root() / "tree/a.asp", "a");
  WriteFile(Root() / "tree/sub/c.txt", "ccc");
  Ref<IDispatch> fso = Create(u"Scripting.FileSystemObject");
  auto folder = Call(*fso, u"GetFolder", {T(u"tree")});
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(Text(Call(*folder->object(), u"Name")), u"tree");
  EXPECT_EQ(Text(Call(*folder->object(), u"Size")), u"6");
  auto files = Call(*folder->object(), u"Files");
  ASSERT_TRUE(files.ok());
  std::u16string names;
  for (const Variant& file : Enumerate(*files->object())) {
    names += Text(Call(*file.object(), u"Name")) + u":" + Text(Call(*file.object(), u"Size")) +
             u":" + Text(Call(*file.object(), u"Type")) + u",";
  }
  EXPECT_EQ(names, u"a.asp:1:ASP File,b.txt:2:TXT File,");
  EXPECT_EQ(Text(Call(*files->object(), u"Count")), u"2");
  EXPECT_EQ(ErrorNumber(Call(*files->object(), u"Item", {T(u"zz.txt")})), 53);
  auto sub = Call(*folder->object(), u"SubFolders");
  ASSERT_TRUE(sub.ok());
  auto c = Call(*sub->object(), u"Item", {T(u"SUB")});
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(Text(Call(*c->object(), u"Path")),
            automation::FromUtf8((Root() / "tree/sub").string()));
  const double now_days = 25569 + static_cast<double>(time(nullptr)) / 86400;
  auto date = Call(*c->object(), u"DateLastModified");
  ASSERT_TRUE(date.ok());
  // A Date, in local time: within a day of UTC.
  EXPECT_EQ(date->type(), automation::VarType::kDate);
  EXPECT_NEAR(automation::ToDouble(*date).value(), now_days, 1.0);

  EXPECT_EQ(ErrorNumber(Call(*fso, u"GetFolder", {T(u"tree/b.txt")})), 76);
  EXPECT_EQ(ErrorNumber(Call(*fso, u"GetFile", {T(u"tree/sub")})), 53);
  EXPECT_EQ(Text(Call(*fso, u"FileExists", {T(u"tree\\b.txt")})), u"True");
  EXPECT_EQ(Text(Call(*fso, u"FolderExists", {T(u"tree/b.txt")})), u"False");
  // Removing a link removes the link only.
  fs::create_symlink(Root() / "tree/a.asp", Root() / "tree/alias.asp");
  ASSERT_TRUE(Call(*fso, u"DeleteFile", {T(u"tree/alias.asp")}).ok());
  EXPECT_FALSE(fs::is_symlink(Root() / "tree/alias.asp"));
  EXPECT_TRUE(fs::exists(Root() / "tree/a.asp"));
  ASSERT_TRUE(Call(*fso, u"DeleteFile", {T(u"tree/b.txt")}).ok());
  EXPECT_EQ(ErrorNumber(Call(*fso, u"DeleteFile", {T(u"tree/b.txt")})), 53);
  ASSERT_TRUE(Call(*fso, u"CreateFolder", {T(u"tree/new")}).ok());
  EXPECT_EQ(ErrorNumber(Call(*fso, u"CreateFolder", {T(u"tree/new")})), 58);
}

// Every way out of the allowed folder is refused with 70 and opens nothing;
// the Exists members answer False.
TEST_F(ScriptingLibrary, PathsOutsideTheAllowedFolderAreRefused) {
  WriteFile(*folder_ / "outside/secret.txt", "secret");
  WriteFile(*folder_ / "root-evil/secret.txt", "secret");
  std::error_code ignored;
  fs::create_directory_symlink(*folder_ / "outside", Root() / "link-out", ignored);
  Ref<IDispatch> fso = Create(u"Scripting.FileSystemObject");
  const std::string base = fs::canonical(*folder_).string();
  const std::vector<std::string> escapes = {
      "../outside/secret.txt", "sub/../../outside/secret.txt", "..\\outside\\secret.txt",
      "link-out/secret.txt",   base + "/outside/secret.txt",   base + "/root-evil/secret.txt",
      "/etc/passwd",
  };
  for (const std::string& path : escapes) {
    const Variant p = Variant::Text(automation::FromUtf8(path));
    EXPECT_EQ(ErrorNumber(Call(*fso, u"OpenTextFile", {p})), 70) << path;
    EXPECT_EQ(ErrorNumber(Call(*fso, u"GetFile", {p})), 70) << path;
    EXPECT_EQ(ErrorNumber(Call(*fso, u"CreateTextFile", {p})), 70) << path;
    EXPECT_EQ(ErrorNumber(Call(*fso, u"DeleteFile", {p})), 70) << path;
    EXPECT_EQ(Text(Call(*fso, u"FileExists", {p})), u"False") << path;
  }
  EXPECT_EQ(ErrorNumber(Call(*fso, u"GetFolder", {Variant::Text(automation::FromUtf8(base))})), 70);
  EXPECT_EQ(ErrorNumber(Call(*fso, u"GetFolder", {T(u"..")})), 70);
  EXPECT_TRUE(fs::exists(*folder_ / "outside/secret.txt"));
  // A link leading out is not listed.
  auto root = Call(*fso, u"GetFolder", {T(u".")});
  ASSERT_TRUE(root.ok());
  auto sub = Call(*root->object(), u"SubFolders");
  ASSERT_TRUE(sub.ok());
  EXPECT_EQ(ErrorNumber(Call(*sub->object(), u"Item", {T(u"link-out")})), 76);
}

}  // namespace
}  // namespace arbora::scripting
