// The two tools, run as the processes they are, on the fixture libraries.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Automation/registry.h"
#include "Automation/registry_errors.h"
#include "Tools/exit_codes.h"
#include "Tools/json_writer.h"
#include "damaged_libraries.h"
#include "fixture_ids.h"
#include "temp_folder.h"

namespace arbora::tools {
namespace {

using arbora::testing::TempFolder;
using automation::ErrorOr;
using automation::Registry;

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `program` with `args`, its output and errors caught in files of
// `folder`.
Outcome RunTool(const TempFolder& folder, const char* program,
                const std::vector<std::string>& args) {
  const std::string out_path = folder / "stdout";
  const std::string err_path = folder / "stderr";
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
  }
  Outcome outcome;
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    ADD_FAILURE() << program << " did not run to its end";
    return outcome;
  }
  outcome.exit_code = WEXITSTATUS(status);
  outcome.out = Contents(out_path);
  outcome.err = Contents(err_path);
  return outcome;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The registry file a test's tools write, read back in this process.
bool Registered(const std::string& db) {
  ErrorOr<std::unique_ptr<Registry>> registry = Registry::Open(db);
  EXPECT_TRUE(registry.ok());
  return registry.ok() && (*registry)->FindProgId(fixture::kCounterProgId).ok();
}

TEST(RegsvrTool, RegistersAndUnregisters) {
  TempFolder folder;
  const std::string db = folder / "registry.db";
  const std::string library = ARBORA_FIXTURE_SERVER;

  Outcome r = RunTool(folder, ARBORA_REGSVR, {"--registry", db, library});
  EXPECT_EQ(r.exit_code, kExitSuccess) << r.err;
  EXPECT_EQ(r.out, "DllRegisterServer in " + library + " succeeded.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(Registered(db));

  r = RunTool(folder, ARBORA_REGSVR, {"-u", "--registry=" + db, library});
  EXPECT_EQ(r.exit_code, kExitSuccess) << r.err;
  EXPECT_EQ(r.out, "DllUnregisterServer in " + library + " succeeded.\n");
  EXPECT_FALSE(Registered(db));

  // Silent: the same work, nothing printed.
  r = RunTool(folder, ARBORA_REGSVR, {"-s", "--registry", db, library});
  EXPECT_EQ(r.exit_code, kExitSuccess);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_TRUE(Registered(db));
}

TEST(RegsvrTool, FailuresHaveTheirOwnExitCodesAndMessages) {
  TempFolder folder;
  const std::string db = folder / "registry.db";
  const std::string text = folder / "notes.txt";
  std::ofstream(text) << "plain text";
  const std::string library = ARBORA_FIXTURE_SERVER;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string says;  // on stderr
  } const cases[] = {
      {"no library", {}, kExitBadUsage, "Usage: arbora-regsvr"},
      {"unknown option", {"-x", library}, kExitBadUsage, "unknown option -x"},
      {"two libraries", {library, library}, kExitBadUsage, "Usage: arbora-regsvr"},
      {"registry without a file", {library, "--registry"}, kExitBadUsage, "needs a file"},
      {"missing file",
       {"--registry", db, folder / "missing.so"},
       kExitLoadFailed,
       "could not be found"},
      {"not a library", {"--registry", db, text}, kExitLoadFailed, "not a valid shared library"},
      {"no marker",
       {"--registry", db, ARBORA_FIXTURE_UNMARKED},
       kExitNotServer,
       "is not marked as self-registering"},
      {"no entry point",
       {"--registry", db, ARBORA_FIXTURE_INCOMPLETE},
       kExitNotServer,
       "was loaded, but the DllRegisterServer entry point was not found."},
      // The library's own failure, described by the registry it could not
      // open: its error info reached the tool.
      {"call failed",
       {"--registry", folder / "nowhere/registry.db", library},
       kExitCallFailed,
       "DllRegisterServer in " + library + " failed.\nReturn code was: 0x80004005\nRegistry: " +
           (folder / "nowhere") + "/registry.db: opening: unable to open database file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = RunTool(folder, ARBORA_REGSVR, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Silence holds for failures too; the exit code still tells.
  const Outcome silent = RunTool(folder, ARBORA_REGSVR, {"-s", "--registry", db, text});
  EXPECT_EQ(silent.exit_code, kExitLoadFailed);
  EXPECT_EQ(silent.out + silent.err, "");
}

// Both tools once died of SIGBUS (exit 135) on a copy cut short; RunTool
// fails a tool that ends by a signal.
TEST(Tools, DamagedLibrariesAreLoadFailuresNotSignals) {
  TempFolder folder;
  const std::string db = folder / "registry.db";
  for (const arbora::testing::DamagedLibrary& d :
       arbora::testing::MakeDamagedLibraries(folder, ARBORA_FIXTURE_SERVER)) {
    SCOPED_TRACE(d.name);
    const std::string says = d.path + " is not a valid shared library: ";
    const Outcome regsvr = RunTool(folder, ARBORA_REGSVR, {"--registry", db, d.path});
    EXPECT_EQ(regsvr.exit_code, kExitLoadFailed);
    EXPECT_TRUE(Contains(regsvr.err, says) && Contains(regsvr.err, d.says)) << regsvr.err;
    const Outcome typelib = RunTool(folder, ARBORA_TYPELIB, {d.path});
    EXPECT_EQ(typelib.exit_code, kExitLoadFailed);
    EXPECT_TRUE(Contains(typelib.err, says) && Contains(typelib.err, d.says)) << typelib.err;
    EXPECT_EQ(regsvr.out + typelib.out, "");
  }
}

constexpr char kFixtureJson[] = R"json(
{
  "name": "ArboraFixture",
  "libid": "{5F0E0000-1C2D-4E3F-90A1-B2C3D4E5F600}",
  "version": "1.0",
  "locale": 0,
  "references": [
    {"name": "stdole", "version": "2.0", "file": "stdole2.tlb"}
  ],
  "classes": [
    {
      "name": "Counter",
      "clsid": "{5F0E0001-1C2D-4E3F-90A1-B2C3D4E5F601}",
      "version": "1.2",
      "creatable": true,
      "prog_id": "ArboraFixture.Counter",
      "threading_model": "Apartment",
      "interface": "ICounter",
      "iid": "{5F0E0002-1C2D-4E3F-90A1-B2C3D4E5F602}",
      "aliases": ["{5F0E0003-1C2D-4E3F-90A1-B2C3D4E5F603}"],
      "members": [
        {
          "name": "Value",
          "dispid": 0,
          "kinds": ["propput", "propget"],
          "hidden": false,
          "params": [],
          "returns": "Long"
        },
        {
          "name": "Increment",
          "dispid": 1,
          "kinds": ["method"],
          "hidden": false,
          "params": [
            {"name": "By", "type": "Long", "optional": true, "byref": false}
          ],
          "returns": "Long"
        },
        {
          "name": "Reset",
          "dispid": 2,
          "kinds": ["method"],
          "hidden": false,
          "params": [],
          "returns": "void"
        },
        {
          "name": "Describe",
          "dispid": 3,
          "kinds": ["method"],
          "hidden": false,
          "params": [
            {"name": "What", "type": "Variant", "optional": false, "byref": true},
            {"name": "Prefix", "type": "String", "optional": true, "byref": false}
          ],
          "returns": "String"
        },
        {
          "name": "Objects",
          "dispid": 4,
          "kinds": ["propget"],
          "hidden": true,
          "params": [],
          "returns": "FixtureCount"
        }
      ]
    },
    {
      "name": "Part",
      "clsid": "{5F0E0004-1C2D-4E3F-90A1-B2C3D4E5F604}",
      "version": "1.0",
      "creatable": false,
      "prog_id": "",
      "threading_model": "Apartment",
      "interface": "IPart",
      "iid": "{5F0E0005-1C2D-4E3F-90A1-B2C3D4E5F605}",
      "aliases": [],
      "members": [
        {
          "name": "Label",
          "dispid": 0,
          "kinds": ["propget"],
          "hidden": false,
          "params": [],
          "returns": "String"
        }
      ]
    },
    {
      "name": "Retired",
      "clsid": "{5F0E0006-1C2D-4E3F-90A1-B2C3D4E5F606}",
      "version": "1.0",
      "creatable": true,
      "prog_id": "ArboraFixture.Retired",
      "threading_model": "Apartment",
      "interface": "IRetired",
      "iid": "{5F0E0007-1C2D-4E3F-90A1-B2C3D4E5F607}",
      "aliases": [],
      "members": [
        {
          "name": "Run",
          "dispid": 1,
          "kinds": ["method"],
          "hidden": false,
          "params": [],
          "returns": "void"
        }
      ]
    }
  ],
  "enums": [
    {
      "name": "FixtureCount",
      "constants": [
        {"name": "fxNone", "value": 0},
        {"name": "fxMany", "value": -2}
      ]
    }
  ]
}
)json";

TEST(TypelibTool, PrintsTheTypeLibraryAsJson) {
  TempFolder folder;
  const Outcome r = RunTool(folder, ARBORA_TYPELIB, {ARBORA_FIXTURE_SERVER});
  EXPECT_EQ(r.exit_code, kExitSuccess) << r.err;
  EXPECT_EQ(r.out, kFixtureJson + 1);  // the raw string's first line break is layout only

  const Outcome usage = RunTool(folder, ARBORA_TYPELIB, {});
  EXPECT_EQ(usage.exit_code, kExitBadUsage);
  EXPECT_TRUE(Contains(usage.err, "Usage: arbora-typelib"));
  const Outcome unmarked = RunTool(folder, ARBORA_TYPELIB, {ARBORA_FIXTURE_UNMARKED});
  EXPECT_EQ(unmarked.exit_code, kExitNotServer);
  EXPECT_TRUE(Contains(unmarked.err, "entry point was not found")) << unmarked.err;
}

TEST(ToolHelp, ListsEveryOptionOnStandardOutputAndTheVersion) {
  TempFolder folder;
  struct Case {
    const char* program;
    std::vector<std::string> options;
  } const cases[] = {
      {ARBORA_REGSVR, {"--registry FILE", "-u", "-s", "--help", "--version"}},
      {ARBORA_TYPELIB, {"--help", "--version"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    for (const char* help : {"--help", "-h"}) {
      const Outcome r = RunTool(folder, c.program, {help});
      EXPECT_EQ(r.exit_code, kExitSuccess);
      EXPECT_EQ(r.err, "");
      for (const std::string& option : c.options) {
        EXPECT_TRUE(Contains(r.out, "  " + option + " ") || Contains(r.out, ", " + option + " "))
            << option << " in\n"
            << r.out;
      }
    }
    const Outcome version = RunTool(folder, c.program, {"--version"});
    EXPECT_EQ(version.exit_code, kExitSuccess);
    const std::string name = std::filesystem::path(c.program).filename();
    EXPECT_TRUE(version.out.starts_with(name + " ") && version.out.ends_with("\n") &&
                version.out.size() > name.size() + 2)
        << version.out;
  }
  // The registry's default is spelled out: a newcomer must know where it is.
  EXPECT_TRUE(Contains(RunTool(folder, ARBORA_REGSVR, {"--help"}).out, "ARBORA_REGISTRY"));
}

TEST(JsonWriter, EscapesWhatJsonRequires) {
  struct Case {
    std::string in;
    std::string out;
  } const cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"tab\tline\nret\r", "\"tab\\tline\\nret\\r\""},
      {std::string("nul\0bell\a", 9), "\"nul\\u0000bell\\u0007\""},
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       "\"Gr\xC3\xB6\xC3\x9F"
       "e\""},                             // UTF-8 passes through
      {"bad\xFF", "\"bad\xEF\xBF\xBD\""},  // invalid becomes U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(JsonQuoted(c.in), c.out) << c.in;

  JsonWriter json;
  json.BeginObject().Key("list").BeginArray(Layout::kInline).Int(1).Bool(false).EndArray();
  json.Key("empty").BeginArray().EndArray().Field("k", "v").EndObject();
  EXPECT_EQ(std::move(json).Finish(),
            "{\n  \"list\": [1, false],\n  \"empty\": [],\n  \"k\": \"v\"\n}\n");
}

}  // namespace
}  // namespace arbora::tools
