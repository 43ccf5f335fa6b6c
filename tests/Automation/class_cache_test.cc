// CreateObject keeps the registry's answer per class: hits that need no
// registry at all, and every kind of change to the registry seen by the
// next creation, with no restart.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Automation/create_object.h"
#include "Automation/dispatch_object.h"
#include "Automation/registry.h"
#include "Automation/registry_errors.h"
#include "Automation/server_loader.h"
#include "Base/ascii.h"
#include "fixture_ids.h"
#include "temp_folder.h"

namespace arbora::automation {
namespace {

using arbora::testing::TempFolder;

int32_t Call(IDispatch& object, StringView name) {
  ErrorOr<Variant> result = GetProperty(object, name, {});
  EXPECT_TRUE(result.ok()) << ToUtf8(result.status().description());
  return result.ok() ? result->long_value() : -1;
}

// A second connection on a registry file, for what the runtime's own never
// does: holding it locked, or switching its journal mode.
class Connection {
 public:
  explicit Connection(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    sqlite3_busy_timeout(db_, Registry::kBusyTimeoutMs);
  }
  ~Connection() { sqlite3_close(db_); }
  void Exec(const char* sql) {
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db_);
  }

 private:
  sqlite3* db_ = nullptr;
};

// The fixture library registered in a registry of the test's own, and a
// copy of the library at another path: a second library that serves the
// same classes, with objects of its own.
class ClassCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRegistryLocation(registry_path_);
    ErrorOr<LoadedServer> server = LoadServerLibrary(ARBORA_FIXTURE_SERVER);
    ASSERT_TRUE(server.ok()) << ToUtf8(server.status().description());
    server_ = *server;
    std::filesystem::copy_file(ARBORA_FIXTURE_SERVER, copy_path_);
    Register(ARBORA_FIXTURE_SERVER);
  }
  void TearDown() override { SetRegistryLocation(""); }

  void Register(const std::string& library_path) {
    ErrorOr<std::unique_ptr<Registry>> registry = OpenRegistry();
    ASSERT_TRUE(registry.ok()) << ToUtf8(registry.status().description());
    const Status s = (*registry)->Register(*server_.type_library, library_path);
    ASSERT_TRUE(s.ok()) << ToUtf8(s.description());
  }
  void Unregister(const std::string& library_path) {
    ErrorOr<std::unique_ptr<Registry>> registry = OpenRegistry();
    ASSERT_TRUE(registry.ok());
    ASSERT_TRUE((*registry)->Unregister(library_path).ok());
  }
  // Puts the registry's modification time back to `time`, as a file clock
  // that has not ticked since leaves it.
  void SetModified(const timespec& time) {
    const timespec times[2] = {time, time};
    ASSERT_EQ(utimensat(AT_FDCWD, registry_path_.c_str(), times, 0), 0);
  }
  timespec Modified() {
    struct stat status;
    EXPECT_EQ(stat(registry_path_.c_str(), &status), 0);
    return status.st_mtim;
  }

  Ref<IDispatch> Create(StringView name) {
    ErrorOr<Ref<IDispatch>> object = CreateObject(name);
    EXPECT_TRUE(object.ok()) << ToUtf8(object.status().description());
    return object.ok() ? *object : nullptr;
  }

  TempFolder folder_;
  const std::string registry_path_ = folder_ / "registry.db";
  const std::string copy_path_ = folder_ / "Copy.so";
  LoadedServer server_;
};

const String kClassId = FromUtf8(ToString(fixture::kCounterClass));

TEST_F(ClassCacheTest, AHitNeedsNoRegistryAndMatchesAsTheRegistryDoes) {
  ASSERT_TRUE(Create(fixture::kCounterProgId));
  ASSERT_TRUE(Create(kClassId));
  // Held locked by another connection, the registry cannot be read (a
  // lookup would wait out the busy timeout and fail): only kept answers
  // can serve.
  Connection other(registry_path_);
  other.Exec("BEGIN EXCLUSIVE");
  for (const String& name : {String(fixture::kCounterProgId), String(u"ARBORAFIXTURE.counter"),
                             kClassId, base::ToLowerAscii(kClassId)}) {
    SCOPED_TRACE(ToUtf8(name));
    const Ref<IDispatch> counter = Create(name);
    ASSERT_TRUE(counter);
    EXPECT_EQ(Call(*counter, u"Increment"), 1);
  }
  other.Exec("ROLLBACK");
}

// Each change follows a creation that kept its answer, and leaves the
// file's time as it was (a clock that did not tick between them, a file
// system with coarse times); in write-ahead-log mode, with a connection
// open that keeps the log from being folded back, the change does not even
// reach the file.
TEST_F(ClassCacheTest, ChangesToTheRegistryAreSeenByTheNextCreation) {
  for (const bool write_ahead_log : {false, true}) {
    SCOPED_TRACE(write_ahead_log ? "write-ahead log" : "rollback journal");
    std::optional<Connection> keeps_log;
    if (write_ahead_log) {
      keeps_log.emplace(registry_path_);
      keeps_log->Exec("PRAGMA journal_mode=WAL");
    }
    Register(ARBORA_FIXTURE_SERVER);
    const timespec modified = Modified();
    const Ref<IDispatch> original = Create(fixture::kCounterProgId);
    ASSERT_TRUE(original);
    EXPECT_EQ(Call(*original, u"Objects"), 1);

    // Registered to the copy: the next object is the copy's, the first of
    // its library (the original's library still counts its own).
    Register(copy_path_);
    SetModified(modified);
    for (const String& name : {String(fixture::kCounterProgId), kClassId}) {
      const Ref<IDispatch> copied = Create(name);
      ASSERT_TRUE(copied);
      EXPECT_EQ(Call(*copied, u"Objects"), 1);
    }

    Unregister(copy_path_);
    SetModified(modified);
    EXPECT_EQ(CreateObject(fixture::kCounterProgId).status().code(),
              errors::kInvalidClassStringCode);
    EXPECT_EQ(CreateObject(kClassId).status().code(), errors::kClassNotRegisteredCode);

    // Failures are not kept: registering again works at once.
    Register(ARBORA_FIXTURE_SERVER);
    SetModified(modified);
    EXPECT_TRUE(Create(fixture::kCounterProgId));
  }
}

// The registry replaced by another file (a new inode) at the same path.
TEST_F(ClassCacheTest, ARegistryFileReplacedIsSeen) {
  ASSERT_TRUE(Create(fixture::kCounterProgId));
  const std::string other = folder_ / "other.db";
  {
    ErrorOr<std::unique_ptr<Registry>> registry = Registry::Open(other);
    ASSERT_TRUE(registry.ok());
    ASSERT_TRUE((*registry)->Register(*server_.type_library, folder_ / "gone.so").ok());
  }
  std::filesystem::rename(other, registry_path_);
  const Status s = CreateObject(fixture::kCounterProgId).status();
  EXPECT_EQ(s.code(), errors::kModuleNotFoundCode);
  EXPECT_NE(ToUtf8(s.description()).find(folder_ / "gone.so"), std::string::npos);
}

TEST_F(ClassCacheTest, AChangedLocationIsSeen) {
  // A second registry that records the classes for a file that is not there.
  const std::string elsewhere = folder_ / "elsewhere.db";
  {
    ErrorOr<std::unique_ptr<Registry>> registry = Registry::Open(elsewhere);
    ASSERT_TRUE(registry.ok());
    ASSERT_TRUE((*registry)->Register(*server_.type_library, folder_ / "gone.so").ok());
  }
  auto missing_library = [] {
    return CreateObject(fixture::kCounterProgId).status().code() == errors::kModuleNotFoundCode;
  };
  ASSERT_TRUE(Create(fixture::kCounterProgId));
  SetRegistryLocation(elsewhere);
  EXPECT_TRUE(missing_library());
  SetRegistryLocation(registry_path_);
  EXPECT_TRUE(Create(fixture::kCounterProgId));

  // The environment, when no location is set.
  const char* saved = std::getenv("ARBORA_REGISTRY");
  const std::optional<std::string> before =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  SetRegistryLocation("");
  setenv("ARBORA_REGISTRY", registry_path_.c_str(), 1);
  EXPECT_TRUE(Create(fixture::kCounterProgId));
  setenv("ARBORA_REGISTRY", elsewhere.c_str(), 1);
  EXPECT_TRUE(missing_library());
  if (before) {
    setenv("ARBORA_REGISTRY", before->c_str(), 1);
  } else {
    unsetenv("ARBORA_REGISTRY");
  }
}

// Threads create objects at once, by both names, while the registry moves
// the classes between two libraries: every creation succeeds, from one
// library or the other.
TEST_F(ClassCacheTest, ManyThreadsCreateWhileTheRegistryChanges) {
  constexpr int kThreads = 8;
  constexpr int kCreations = 200;
  std::atomic<int> running{kThreads};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCreations; ++i) {
        ErrorOr<Ref<IDispatch>> object =
            CreateObject((i + t) % 2 ? kClassId : fixture::kCounterProgId);
        if (!object.ok() || Call(**object, u"Increment") != 1) failures.fetch_add(1);
      }
      running.fetch_sub(1);
    });
  }
  for (int i = 0; running.load() > 0; ++i) Register(i % 2 ? ARBORA_FIXTURE_SERVER : copy_path_);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace arbora::automation
