// Loading a server library and creating its objects through the registry,
// as a host does. The fixture library is not linked: it is found by its
// registration only.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Automation/create_object.h"
#include "Automation/dispatch_object.h"
#include "Automation/registry.h"
#include "Automation/registry_errors.h"
#include "Automation/server_loader.h"
#include "damaged_libraries.h"
#include "fixture_ids.h"
#include "temp_folder.h"

namespace arbora::automation {
namespace {

using arbora::testing::TempFolder;

LoadedServer Fixture() {
  ErrorOr<LoadedServer> server = LoadServerLibrary(ARBORA_FIXTURE_SERVER);
  EXPECT_TRUE(server.ok()) << ToUtf8(server.status().description());
  return server.ok() ? *server : LoadedServer{};
}

// Each test gets a registry of its own, with the fixture registered by its
// own DllRegisterServer.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRegistryLocation(folder_ / "registry.db");
    server_ = Fixture();
    ASSERT_NE(server_.register_server, nullptr);
    const Status s = StatusFromCode(server_.register_server());
    ASSERT_TRUE(s.ok()) << ToUtf8(s.description());
  }
  void TearDown() override { SetRegistryLocation(""); }

  Ref<IDispatch> Create(StringView name) {
    ErrorOr<Ref<IDispatch>> object = CreateObject(name);
    EXPECT_TRUE(object.ok()) << ToUtf8(object.status().description());
    return object.ok() ? *object : nullptr;
  }

  TempFolder folder_;
  LoadedServer server_;
};

int32_t Call(IDispatch& object, StringView name, std::initializer_list<Variant> args = {}) {
  ErrorOr<Variant> result = GetProperty(object, name, std::span(args.begin(), args.size()));
  EXPECT_TRUE(result.ok()) << ToUtf8(result.status().description());
  return result.ok() ? result->long_value() : -1;
}

TEST_F(ServerTest, CreatesObjectsByProgIdOrClassIdAndInvokesThemByName) {
  for (const String& name : {String(fixture::kCounterProgId), String(u"arborafixture.COUNTER"),
                             FromUtf8(ToString(fixture::kCounterClass))}) {
    SCOPED_TRACE(ToUtf8(name));
    const Ref<IDispatch> counter = Create(name);
    ASSERT_TRUE(counter);
    EXPECT_EQ(Call(*counter, u"Increment"), 1);
    EXPECT_EQ(Call(*counter, u"increment", {Variant::Long(41)}), 42);
    EXPECT_TRUE(LetProperty(*counter, u"Value", Variant::Long(7)).ok());
    EXPECT_EQ(Call(*counter, u"Value"), 7);
    // The object answers its interface's earlier identifier too.
    void* alias = nullptr;
    ASSERT_TRUE(counter->QueryInterface(fixture::kCounterInterfaceV1, &alias).ok());
    static_cast<IUnknown*>(alias)->Release();
  }
}

TEST_F(ServerTest, EveryCreationGivesANewObject) {
  const Ref<IDispatch> first = Create(fixture::kCounterProgId);
  const Ref<IDispatch> second = Create(fixture::kCounterProgId);
  ASSERT_TRUE(first && second);
  EXPECT_NE(IdentityOf(first.get()), IdentityOf(second.get()));
  EXPECT_EQ(Call(*first, u"Increment", {Variant::Long(5)}), 5);
  EXPECT_EQ(Call(*second, u"Increment"), 1);
  // "Objects" reports the library's own count: both objects, no factory left.
  EXPECT_EQ(Call(*first, u"Objects"), 2);
}

TEST_F(ServerTest, CanUnloadNowFollowsLiveObjectsAndLocks) {
  EXPECT_EQ(server_.can_unload_now(), kStatusOk);
  Ref<IDispatch> object = Create(fixture::kCounterProgId);
  EXPECT_EQ(server_.can_unload_now(), kStatusFalse);
  object.reset();
  EXPECT_EQ(server_.can_unload_now(), kStatusOk);

  auto factory = [&] {
    void* out = nullptr;
    EXPECT_EQ(server_.get_class_object(&fixture::kCounterClass, &IClassFactory::kIid, &out),
              kStatusOk);
    return Ref<IClassFactory>::Adopt(static_cast<IClassFactory*>(out));
  };
  Ref<IClassFactory> held = factory();
  ASSERT_TRUE(held);
  EXPECT_EQ(server_.can_unload_now(), kStatusFalse);  // the factory's code is in the library
  ASSERT_TRUE(held->LockServer(ServerLock::kLock).ok());
  held.reset();
  EXPECT_EQ(server_.can_unload_now(), kStatusFalse);  // the lock outlives the factory
  EXPECT_TRUE(factory()->LockServer(ServerLock::kUnlock).ok());
  EXPECT_EQ(server_.can_unload_now(), kStatusOk);
}

TEST_F(ServerTest, RefusesWhatItCannotCreate) {
  struct Case {
    const char* name;
    String class_name;
    StatusCode code;
  } const cases[] = {
      {"not creatable, so not registered", FromUtf8(ToString(fixture::kPartClass)),
       errors::kClassNotRegisteredCode},
      {"registered, but its factory refuses", fixture::kRetiredProgId,
       errors::kClassNotAvailableCode},
      {"unknown prog id", u"ArboraFixture.Nothing", errors::kInvalidClassStringCode},
      {"malformed class identifier", u"{5F0E0001-1C2D}", errors::kInvalidClassStringCode},
      {"unknown class identifier", u"{00000000-1111-2222-3333-444444444444}",
       errors::kClassNotRegisteredCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status s = CreateObject(c.class_name).status();
    EXPECT_EQ(s.code(), c.code);
    EXPECT_FALSE(s.description().empty());
  }
  // The refusal's description crosses from the library through the error
  // info the two share.
  void* out = nullptr;
  const StatusCode code =
      server_.get_class_object(&fixture::kPartClass, &IClassFactory::kIid, &out);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(StatusFromCode(code), errors::ClassNotAvailable(fixture::kPartClass));
}

TEST_F(ServerTest, RegistrationRecordsTheLibraryFileAndUnregistrationRemovesIt) {
  ErrorOr<std::unique_ptr<Registry>> registry = OpenRegistry();
  ASSERT_TRUE(registry.ok());
  const ErrorOr<ClassRegistration> found = (*registry)->FindClass(fixture::kCounterClass);
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(std::filesystem::path(found->library_path).is_absolute());
  EXPECT_TRUE(std::filesystem::equivalent(found->library_path, ARBORA_FIXTURE_SERVER));
  EXPECT_EQ(found->threading_model, "Apartment");

  ASSERT_TRUE(StatusFromCode(server_.unregister_server()).ok());
  EXPECT_EQ(CreateObject(fixture::kCounterProgId).status().code(), errors::kInvalidClassStringCode);
}

TEST_F(ServerTest, MissingLibraryFileIsReported) {
  // The same classes, recorded for a file that is not there.
  const std::string gone = folder_ / "gone/ArboraFixture.so";
  ErrorOr<std::unique_ptr<Registry>> registry = OpenRegistry();
  ASSERT_TRUE(registry.ok());
  ASSERT_TRUE((*registry)->Register(*server_.type_library, gone).ok());
  const Status s = CreateObject(fixture::kCounterProgId).status();
  EXPECT_EQ(s.code(), errors::kModuleNotFoundCode);
  EXPECT_NE(ToUtf8(s.description()).find(gone), std::string::npos);
}

// Damaged files were a crash of the process (SIGBUS in the system loader)
// for a copy cut inside a loaded segment; each is now an error naming the
// file, the same from the loader, the marker reader and object creation.
TEST_F(ServerTest, DamagedLibraryFilesAreRefusedNamingTheFile) {
  ErrorOr<std::unique_ptr<Registry>> registry = OpenRegistry();
  ASSERT_TRUE(registry.ok());
  for (const arbora::testing::DamagedLibrary& d :
       arbora::testing::MakeDamagedLibraries(folder_, ARBORA_FIXTURE_SERVER)) {
    SCOPED_TRACE(d.name);
    const Status loaded = LoadServerLibrary(d.path).status();
    EXPECT_EQ(loaded.code(), errors::kBadExeFormatCode);
    const std::string description = ToUtf8(loaded.description());
    EXPECT_NE(description.find(d.path + " is not a valid shared library: "), std::string::npos)
        << description;
    EXPECT_NE(description.find(d.says), std::string::npos) << description;
    EXPECT_EQ(HasSelfRegisterMarker(d.path).status(), loaded);

    ASSERT_TRUE((*registry)->Register(*server_.type_library, d.path).ok());
    EXPECT_EQ(CreateObject(fixture::kCounterProgId).status(), loaded);
  }
}

TEST(ServerLoader, LoadsOnceAndNamesTheMissingEntryPoint) {
  const LoadedServer first = Fixture();
  const LoadedServer again = Fixture();
  EXPECT_EQ(first.get_class_object, again.get_class_object);
  ASSERT_NE(first.type_library, nullptr);
  EXPECT_EQ(first.type_library->name, "ArboraFixture");

  struct Case {
    const char* path;
    StatusCode code;
    const char* says;
  } const cases[] = {
      {ARBORA_FIXTURE_INCOMPLETE, errors::kProcNotFoundCode, "DllRegisterServer entry point"},
      {ARBORA_FIXTURE_UNMARKED, errors::kProcNotFoundCode, "DllRegisterServer entry point"},
      {"/nonexistent-arbora-folder/Missing.so", errors::kModuleNotFoundCode, "No such file"},
  };
  for (const Case& c : cases) {
    const Status s = LoadServerLibrary(c.path).status();
    EXPECT_EQ(s.code(), c.code) << c.path;
    EXPECT_NE(ToUtf8(s.description()).find(c.says), std::string::npos) << ToUtf8(s.description());
  }
}

TEST(SelfRegisterMarker, IsReadFromTheFile) {
  for (const auto& [path, marked] :
       {std::pair{ARBORA_FIXTURE_SERVER, true}, std::pair{ARBORA_FIXTURE_INCOMPLETE, true},
        std::pair{ARBORA_FIXTURE_UNMARKED, false}}) {
    const ErrorOr<bool> found = HasSelfRegisterMarker(path);
    ASSERT_TRUE(found.ok()) << path << ": " << ToUtf8(found.status().description());
    EXPECT_EQ(*found, marked) << path;
  }
  TempFolder folder;
  const std::string text = folder / "notes.txt";
  std::ofstream(text) << "plain text";
  EXPECT_EQ(HasSelfRegisterMarker(text).status().code(), errors::kBadExeFormatCode);
  EXPECT_EQ(HasSelfRegisterMarker(folder / "missing.so").status().code(),
            errors::kModuleNotFoundCode);
  EXPECT_EQ(HasSelfRegisterMarker(folder.path().string()).status().code(),
            errors::kBadExeFormatCode);  // a folder is not a regular file

  // Stripped of its section headers (and of the file past its last
  // segment), a library is still whole: the marker is found in its note
  // segment.
  std::string bytes = arbora::testing::FileBytes(ARBORA_FIXTURE_SERVER);
  ElfW(Ehdr) header;
  std::memcpy(&header, bytes.data(), sizeof header);
  uint64_t end = 0;
  for (size_t i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    end = std::max<uint64_t>(end, segment.p_offset + segment.p_filesz);
  }
  header.e_shoff = 0;
  header.e_shnum = 0;
  header.e_shstrndx = 0;
  bytes.replace(0, sizeof header, reinterpret_cast<const char*>(&header), sizeof header);
  const std::string stripped = folder / "stripped.so";
  std::ofstream(stripped, std::ios::binary) << bytes.substr(0, end);
  const ErrorOr<bool> found = HasSelfRegisterMarker(stripped);
  ASSERT_TRUE(found.ok()) << ToUtf8(found.status().description());
  EXPECT_TRUE(*found);
}

}  // namespace
}  // namespace arbora::automation
