// arbora-typelib: prints the type library of a server library as JSON, from
// its DllGetTypeLibrary record and its classes' dispatch tables.

#include <cstdio>
#include <string>
#include <string_view>

#include "Automation/registry_errors.h"
#include "Automation/server_loader.h"
#include "Tools/exit_codes.h"
#include "Tools/type_library_json.h"

namespace {

constexpr char kUsage[] =
    "Usage: arbora-typelib LIBRARY\n"
    "       arbora-typelib --help | --version\n"
    "  Prints the type library of the server library LIBRARY as JSON.\n";

constexpr char kOptions[] =
    "Options:\n"
    "  -h, --help  print this help and exit\n"
    "  --version   print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace arbora::automation;
  using namespace arbora::tools;
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    std::fputs(kOptions, stdout);
    return kExitSuccess;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("arbora-typelib %s\n", ARBORA_VERSION);
    return kExitSuccess;
  }
  if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return kExitBadUsage;
  }
  ErrorOr<LoadedServer> server = LoadServerLibrary(argv[1]);
  if (!server.ok()) {
    const Status& s = server.status();
    std::fprintf(stderr, "arbora-typelib: %s\n", ToUtf8(s.description()).c_str());
    return s.code() == errors::kProcNotFoundCode ? kExitNotServer : kExitLoadFailed;
  }
  const std::string json = TypeLibraryJson(*server->type_library);
  std::fwrite(json.data(), 1, json.size(), stdout);
  return std::fflush(stdout) == 0 ? kExitSuccess : kExitCallFailed;
}
