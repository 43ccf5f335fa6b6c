// arbora-regsvr: registers a server library (runs its DllRegisterServer) or
// unregisters it (-u, DllUnregisterServer), after checking that the file is
// marked as self-registering. Only a marked file is ever loaded, since
// loading runs the library's initialisers.

#include <cstdio>
#include <string>
#include <string_view>

#include "Automation/registry.h"
#include "Automation/registry_errors.h"
#include "Automation/server_loader.h"
#include "Tools/exit_codes.h"

namespace {

using namespace arbora::automation;
using namespace arbora::tools;

constexpr char kUsage[] =
    "Usage: arbora-regsvr [--registry FILE] [-u] [-s] LIBRARY\n"
    "       arbora-regsvr --help | --version\n"
    "  Registers the server library LIBRARY, or with -u unregisters it.\n";

constexpr char kOptions[] =
    "Options:\n"
    "  --registry FILE  the registry database to write (default: $ARBORA_REGISTRY, else\n"
    "                   $XDG_DATA_HOME/arbora/registry.db, else\n"
    "                   ~/.local/share/arbora/registry.db)\n"
    "  -u               unregister instead (default: register)\n"
    "  -s               silent: print no messages (default: print them)\n"
    "  -h, --help       print this help and exit\n"
    "  --version        print the version and exit\n";

enum class Action : uint8_t { kRegister, kUnregister };
enum class Verbosity : uint8_t { kMessages, kSilent };

struct Options {
  Action action = Action::kRegister;
  Verbosity verbosity = Verbosity::kMessages;
  std::string registry;
  std::string library;
};

// False (after printing why) for a command line that cannot be followed.
bool Parse(int argc, char** argv, Options& options) {
  bool library_given = false;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_end && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        options_end = true;
      } else if (arg == "-u") {
        options.action = Action::kUnregister;
      } else if (arg == "-s") {
        options.verbosity = Verbosity::kSilent;
      } else if (arg == "--registry") {
        if (++i == argc) {
          std::fputs("arbora-regsvr: --registry needs a file\n", stderr);
          return false;
        }
        options.registry = argv[i];
      } else if (arg.starts_with("--registry=")) {
        options.registry = arg.substr(arg.find('=') + 1);
      } else {
        std::fprintf(stderr, "arbora-regsvr: unknown option %s\n", argv[i]);
        return false;
      }
      continue;
    }
    if (library_given) {
      std::fputs("arbora-regsvr: give one library\n", stderr);
      return false;
    }
    options.library = arg;
    library_given = true;
  }
  if (!library_given || options.library.empty()) {
    std::fputs("arbora-regsvr: no library given\n", stderr);
    return false;
  }
  return true;
}

void Say(const Options& options, FILE* stream, const std::string& message) {
  if (options.verbosity == Verbosity::kMessages) std::fprintf(stream, "%s\n", message.c_str());
}

int Run(const Options& options) {
  const std::string& library = options.library;
  ErrorOr<bool> marked = HasSelfRegisterMarker(library);
  if (!marked.ok()) {
    Say(options, stderr,
        "Loading " + library + " failed - " + ToUtf8(marked.status().description()));
    return kExitLoadFailed;
  }
  if (!*marked) {
    Say(options, stderr,
        library + " is not marked as self-registering; it was not loaded or registered.");
    return kExitNotServer;
  }

  ErrorOr<LoadedServer> server = LoadServerLibrary(library);
  if (!server.ok()) {
    const Status& s = server.status();
    Say(options, stderr,
        s.code() == errors::kProcNotFoundCode
            ? ToUtf8(s.description())
            : "Loading " + library + " failed - " + ToUtf8(s.description()));
    return s.code() == errors::kProcNotFoundCode ? kExitNotServer : kExitLoadFailed;
  }

  const bool registering = options.action == Action::kRegister;
  const char* entry_point = registering ? "DllRegisterServer" : "DllUnregisterServer";
  const StatusCode code = registering ? server->register_server() : server->unregister_server();
  const Status result = StatusFromCode(code);
  if (result.ok()) {
    Say(options, stdout, std::string(entry_point) + " in " + library + " succeeded.");
    return kExitSuccess;
  }
  char code_text[16];
  std::snprintf(code_text, sizeof code_text, "0x%08x", static_cast<unsigned>(result.code()));
  Say(options, stderr,
      std::string(entry_point) + " in " + library + " failed.\nReturn code was: " + code_text +
          "\n" + ToUtf8(result.description()));
  return kExitCallFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    std::fputs(kOptions, stdout);
    return kExitSuccess;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("arbora-regsvr %s\n", ARBORA_VERSION);
    return kExitSuccess;
  }
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return kExitBadUsage;
  }
  // Set before the library loads: its DllRegisterServer writes through the
  // runtime this program shares with it, and so to this location.
  if (!options.registry.empty()) SetRegistryLocation(options.registry);
  return Run(options);
}
