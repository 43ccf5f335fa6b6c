#include "Automation/registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Automation/dispatch_object.h"
#include "Automation/registry_errors.h"
#include "temp_folder.h"

namespace arbora::automation {
namespace {

using arbora::testing::TempFolder;

// ---- Two small libraries' records ----

constexpr Guid Id(uint32_t n) {
  return {0x7a110000u + n, 0x0b0c, 0x4d0e, {0x81, 0, 0, 0, 0, 0, 0, 0}};
}

class IAlpha : public IDispatch {
 public:
  static constexpr Guid kIid = Id(1);

 protected:
  ~IAlpha() = default;
};
class IBeta : public IDispatch {
 public:
  static constexpr Guid kIid = Id(2);

 protected:
  ~IBeta() = default;
};

template <class Self, class I>
class Named : public DispatchObject<Self, I> {
 protected:
  ErrorOr<int32_t> Answer() const { return 42; }
};

class Alpha final : public Named<Alpha, IAlpha> {
 public:
  static const TableFor<Alpha>& Table() {
    static const TableFor<Alpha> table = TableBuilder<Alpha>({.name = "Alpha",
                                                              .interface_name = "IAlpha",
                                                              .version = {2, 1},
                                                              .creatable = Creatable::kYes})
                                             .Member("Answer", 1, Type::Long())
                                             .Get<&Alpha::Answer>()
                                             .Build();
    return table;
  }
};
class Beta final : public Named<Beta, IBeta> {
 public:
  static const TableFor<Beta>& Table() {
    static const TableFor<Beta> table = TableBuilder<Beta>({.name = "Beta",
                                                            .interface_name = "IBeta",
                                                            .version = {1, 0},
                                                            .creatable = Creatable::kYes})
                                            .Member("Answer", 1, Type::Long())
                                            .Get<&Beta::Answer>()
                                            .Build();
    return table;
  }
};

constexpr Guid kAlphaClass = Id(10);
constexpr Guid kAlphaPartClass = Id(11);  // not creatable
constexpr Guid kBetaClass = Id(20);
constexpr Guid kAlphaAliases[] = {Id(3), Id(4)};
constexpr ReferencedLibrary kReferences[] = {{"stdole", {2, 0}, "stdole2.tlb"},
                                             {"Other", {1, 5}, "other.tlb"}};

const TypeLibraryRecord& AlphaRecord() {
  static const ClassRecord classes[] = {
      {kAlphaClass, &Alpha::Table(), kAlphaAliases, "Test.Alpha", "Apartment"},
      {kAlphaPartClass, &Beta::Table(), {}, "", "Apartment"},
  };
  static const TypeLibraryRecord record{"AlphaLib",  Id(100), {3, 4}, 1033,
                                        kReferences, classes, {}};
  return record;
}

const TypeLibraryRecord& BetaRecord() {
  static const ClassRecord classes[] = {{kBetaClass, &Beta::Table(), {}, "Test.Beta", "Both"}};
  static const TypeLibraryRecord record{"BetaLib", Id(200), {1, 0}, 0, {}, classes, {}};
  return record;
}

// ---- Reading the file directly, past the API ----

// Every row of every table, as "table|value|value...", sorted: equal dumps
// mean equal databases, whatever order rows were written in.
std::vector<std::string> Dump(const std::string& path) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
  }
  auto each_row = [&](const std::string& sql, auto&& take) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) take(stmt);
    sqlite3_finalize(stmt);
  };
  std::vector<std::string> tables;
  each_row("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name",
           [&](sqlite3_stmt* s) {
             tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
           });
  for (const std::string& table : tables) {
    each_row("SELECT * FROM " + table, [&](sqlite3_stmt* s) {
      std::string row = table;
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        const unsigned char* text = sqlite3_column_text(s, i);
        row += "|" + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      rows.push_back(row);
    });
  }
  sqlite3_close(db);
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<std::string> RowsOf(const std::vector<std::string>& dump, const std::string& table) {
  std::vector<std::string> rows;
  for (const std::string& row : dump) {
    if (row.starts_with(table + "|")) rows.push_back(row.substr(table.size() + 1));
  }
  return rows;
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorOr<std::unique_ptr<Registry>> opened = Registry::Open(db_path_);
    ASSERT_TRUE(opened.ok()) << ToUtf8(opened.status().description());
    registry_ = std::move(opened).value();
  }

  TempFolder folder_;
  const std::string db_path_ = folder_ / "registry.db";
  const std::string alpha_path_ = folder_ / "alpha.so";
  const std::string beta_path_ = folder_ / "beta.so";
  std::unique_ptr<Registry> registry_;
};

TEST_F(RegistryTest, RecordsTheTypeLibraryAndOnlyCreatableClasses) {
  ASSERT_TRUE(registry_->Register(AlphaRecord(), alpha_path_).ok());
  const std::vector<std::string> dump = Dump(db_path_);
  EXPECT_EQ(RowsOf(dump, "libraries"), std::vector<std::string>{"1|" + alpha_path_});
  EXPECT_EQ(RowsOf(dump, "type_libraries"),
            std::vector<std::string>{"1|1|" + ToString(Id(100)) + "|AlphaLib|3|4|1033"});
  EXPECT_EQ(RowsOf(dump, "type_library_references"),
            (std::vector<std::string>{"1|0|stdole|2|0|stdole2.tlb", "1|1|Other|1|5|other.tlb"}));
  // The class without a prog id is not there.
  EXPECT_EQ(RowsOf(dump, "classes"),
            std::vector<std::string>{ToString(kAlphaClass) + "|1|Alpha|2|1|Test.Alpha|Apartment"});
  const std::string clsid = ToString(kAlphaClass);
  EXPECT_EQ(RowsOf(dump, "class_interfaces"),
            (std::vector<std::string>{clsid + "|" + ToString(Id(1)) + "|IAlpha|default",
                                      clsid + "|" + ToString(Id(3)) + "|IAlpha|alias",
                                      clsid + "|" + ToString(Id(4)) + "|IAlpha|alias"}));

  const ErrorOr<ClassRegistration> found = registry_->FindClass(kAlphaClass);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found->library_path, alpha_path_);
  EXPECT_EQ(found->threading_model, "Apartment");
  EXPECT_EQ(registry_->FindClass(kAlphaPartClass).status().code(), errors::kClassNotRegisteredCode);
}

TEST_F(RegistryTest, UnregisteringRestoresTheDatabaseAndSparesOtherLibraries) {
  ASSERT_TRUE(registry_->Register(BetaRecord(), beta_path_).ok());
  const std::vector<std::string> before = Dump(db_path_);

  ASSERT_TRUE(registry_->Register(AlphaRecord(), alpha_path_).ok());
  // Registering again replaces rather than adds.
  ASSERT_TRUE(registry_->Register(AlphaRecord(), alpha_path_).ok());
  EXPECT_EQ(RowsOf(Dump(db_path_), "class_interfaces").size(), 4u);
  ASSERT_TRUE(registry_->Unregister(alpha_path_).ok());
  EXPECT_EQ(Dump(db_path_), before);

  // Beta was never disturbed, and removing what is not there changes nothing.
  EXPECT_TRUE(registry_->FindProgId(u"Test.Beta").ok());
  EXPECT_TRUE(registry_->Unregister(alpha_path_).ok());
  EXPECT_TRUE(registry_->Unregister(folder_ / "never.so").ok());
  EXPECT_EQ(Dump(db_path_), before);

  ASSERT_TRUE(registry_->Unregister(beta_path_).ok());
  for (const std::string& row : Dump(db_path_)) ADD_FAILURE() << "left over: " << row;
}

TEST_F(RegistryTest, ALaterRegistrationElsewhereTakesTheClassOver) {
  const std::string moved = folder_ / "moved/alpha.so";
  ASSERT_TRUE(registry_->Register(AlphaRecord(), alpha_path_).ok());
  ASSERT_TRUE(registry_->Register(AlphaRecord(), moved).ok());
  EXPECT_EQ(registry_->FindClass(kAlphaClass)->library_path, moved);
  // The old path owns nothing now; unregistering it leaves the new one alone.
  EXPECT_EQ(RowsOf(Dump(db_path_), "libraries"), std::vector<std::string>{"2|" + moved});
  ASSERT_TRUE(registry_->Unregister(alpha_path_).ok());
  EXPECT_EQ(registry_->FindClass(kAlphaClass)->library_path, moved);
}

TEST_F(RegistryTest, ProgIdsCompareWithoutLetterCase) {
  ASSERT_TRUE(registry_->Register(AlphaRecord(), alpha_path_).ok());
  for (const char16_t* id : {u"Test.Alpha", u"test.alpha", u"TEST.ALPHA", u"tEsT.aLpHa"}) {
    const ErrorOr<Guid> found = registry_->FindProgId(id);
    ASSERT_TRUE(found.ok()) << ToUtf8(id);
    EXPECT_EQ(*found, kAlphaClass);
  }
  for (const char16_t* id : {u"Test.Alph", u"Test.Alpha.1", u"", u"Test.Beta"}) {
    const Status s = registry_->FindProgId(id).status();
    EXPECT_EQ(s.code(), errors::kInvalidClassStringCode) << ToUtf8(id);
    EXPECT_NE(s.description().find(id), String::npos);
  }
  const Status missing = registry_->FindClass(Id(99)).status();
  EXPECT_EQ(missing.code(), errors::kClassNotRegisteredCode);
  EXPECT_NE(ToUtf8(missing.description()).find(ToString(Id(99))), std::string::npos);
}

TEST_F(RegistryTest, RejectedRecordsChangeNothing) {
  ASSERT_TRUE(registry_->Register(BetaRecord(), beta_path_).ok());
  const std::vector<std::string> before = Dump(db_path_);
  struct Case {
    const char* name;
    std::string_view prog_id;
    Guid second_clsid;
    const char* path;
    StatusCode code;
  } const cases[] = {
      {"relative path", "Test.Ok", Id(31), "lib/alpha.so", errors::kFailCode},
      {"leading brace", "{Test}", Id(31), nullptr, errors::kInvalidClassStringCode},
      {"leading digit", "1Test", Id(31), nullptr, errors::kInvalidClassStringCode},
      {"blank inside", "Test Alpha", Id(31), nullptr, errors::kInvalidClassStringCode},
      {"too long", "T234567890123456789012345678901234567890", Id(31), nullptr,
       errors::kInvalidClassStringCode},
      {"prog id twice", "test.alpha", Id(31), nullptr, errors::kFailCode},
      {"clsid twice", "Test.Other", kAlphaClass, nullptr, errors::kFailCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClassRecord classes[] = {
        {kAlphaClass, &Alpha::Table(), {}, "Test.Alpha", "Apartment"},
        {c.second_clsid, &Alpha::Table(), {}, c.prog_id, "Apartment"},
    };
    TypeLibraryRecord record = AlphaRecord();
    record.classes = classes;
    EXPECT_EQ(registry_->Register(record, c.path ? c.path : alpha_path_).code(), c.code);
    EXPECT_EQ(Dump(db_path_), before);
  }
}

TEST_F(RegistryTest, FindsTypeLibrariesByNameOrIdentifierAndVersion) {
  // AlphaLib 3.4 (locale 1033), and 2.9, 3.6 and 3.6 neutral from other files.
  ASSERT_TRUE(registry_->Register(AlphaRecord(), alpha_path_).ok());
  const struct {
    Version version;
    uint32_t locale;
    const char* file;
  } others[] = {{{2, 9}, 0, "a29.so"}, {{3, 6}, 1033, "a36.so"}, {{3, 6}, 0, "a36n.so"}};
  for (const auto& other : others) {
    TypeLibraryRecord record = AlphaRecord();
    record.classes = {};
    record.version = other.version;
    record.locale = other.locale;
    ASSERT_TRUE(registry_->Register(record, folder_ / other.file).ok());
  }
  ASSERT_TRUE(registry_->Register(BetaRecord(), beta_path_).ok());

  const struct {
    std::optional<Version> asked;
    const char* file;  // nullptr: not registered
  } cases[] = {
      {std::nullopt, "a36n.so"}, {Version{3, 0}, "a36n.so"}, {Version{3, 6}, "a36n.so"},
      {Version{2, 0}, "a29.so"}, {Version{3, 7}, nullptr},   {Version{4, 0}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked ? std::to_string(c.asked->major) + "." + std::to_string(c.asked->minor)
                         : "no version");
    for (const ErrorOr<TypeLibraryRegistration>& found :
         {registry_->FindTypeLibrary("aLPHAlIB", c.asked),
          registry_->FindTypeLibrary(Id(100), c.asked)}) {
      if (c.file == nullptr) {
        EXPECT_EQ(found.status().code(), errors::kLibraryNotRegisteredCode);
        continue;
      }
      ASSERT_TRUE(found.ok()) << ToUtf8(found.status().description());
      EXPECT_EQ(found->library_path, folder_ / c.file);
      EXPECT_EQ(found->name, "AlphaLib");
      EXPECT_EQ(found->libid, Id(100));
    }
  }
  const Status missing = registry_->FindTypeLibrary("Gamma", std::nullopt).status();
  EXPECT_EQ(missing.code(), errors::kLibraryNotRegisteredCode);
  EXPECT_NE(ToUtf8(missing.description()).find("Gamma"), std::string::npos);
  EXPECT_EQ(registry_->FindTypeLibrary("BetaLib", std::nullopt)->library_path, beta_path_);
}

TEST(RegistryOpen, FailsClearlyForFilesThatAreNoRegistry) {
  TempFolder folder;
  const std::string text_file = folder / "notes.txt";
  std::ofstream(text_file) << "not a database, though long enough to look like a header";
  const std::string foreign = folder / "foreign.db";
  const std::string newer = folder / "newer.db";
  for (const auto& [path, sql] :
       {std::pair{foreign, "CREATE TABLE t(x)"}, std::pair{newer, "PRAGMA user_version = 99"}}) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  struct Case {
    std::string path;
    const char* says;
  } const cases[] = {
      {text_file, "file is not a database"},
      {foreign, "not a registry"},
      {newer, "schema version 99"},
      {folder / "missing/registry.db", "unable to open database file"},
  };
  for (const Case& c : cases) {
    const Status s = Registry::Open(c.path).status();
    EXPECT_EQ(s.code(), errors::kFailCode) << c.path;
    const std::string description = ToUtf8(s.description());
    EXPECT_NE(description.find(c.says), std::string::npos) << description;
    EXPECT_NE(description.find(c.path), std::string::npos) << description;
  }
}

// Both children start at the same moment on a file that does not exist
// yet, so they race to create the tables as well as to write.
TEST(RegistryConcurrency, TwoProcessesRegisteringAtOnceBothSucceed) {
  TempFolder folder;
  const std::string db_path = folder / "registry.db";
  const TypeLibraryRecord* records[] = {&AlphaRecord(), &BetaRecord()};
  const std::string paths[] = {folder / "alpha.so", folder / "beta.so"};
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    children[i] = fork();
    ASSERT_GE(children[i], 0);
    if (children[i] != 0) continue;
    close(go[1]);
    char ignored;
    (void)!read(go[0], &ignored, 1);  // returns when the parent closes its end
    for (int round = 0; round < 20; ++round) {
      Status s;
      ErrorOr<std::unique_ptr<Registry>> registry = Registry::Open(db_path);
      s = registry.status();
      if (s.ok()) s = (*registry)->Register(*records[i], paths[i]);
      if (s.ok()) s = (*registry)->Unregister(paths[i]);
      if (s.ok()) s = (*registry)->Register(*records[i], paths[i]);
      if (!s.ok()) {
        std::fprintf(stderr, "child %d, round %d: %s\n", i, round, ToUtf8(s.description()).c_str());
        _exit(1);
      }
    }
    _exit(0);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  ErrorOr<std::unique_ptr<Registry>> registry = Registry::Open(db_path);
  ASSERT_TRUE(registry.ok());
  EXPECT_EQ((*registry)->FindClass(kAlphaClass)->library_path, paths[0]);
  EXPECT_EQ((*registry)->FindClass(kBetaClass)->library_path, paths[1]);
}

}  // namespace
}  // namespace arbora::automation
