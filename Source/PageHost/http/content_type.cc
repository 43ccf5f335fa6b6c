#include "PageHost/http/content_type.h"

#include "PageHost/http/media_types.h"

namespace arbora::host {
namespace {

// Read once, on first use (thread safe as a function-local static), and
// never changed: a server that wants a new table is restarted.
const internal::MediaTypes& SystemTypes() {
  static const internal::MediaTypes types = internal::MediaTypes::Load("/etc/mime.types");
  return types;
}

}  // namespace

std::string_view ContentTypeFor(const std::filesystem::path& file) {
  return SystemTypes().For(file.extension().string());
}

void WarmContentTypes() { SystemTypes(); }

}  // namespace arbora::host
