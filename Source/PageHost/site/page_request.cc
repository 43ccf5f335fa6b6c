#include "PageHost/site/page_request.h"

#include "Base/ascii.h"

namespace arbora::host {

std::optional<std::string_view> FindHeader(const HeaderList& headers, std::string_view name) {
  for (const auto& [field, value] : headers) {
    if (base::EqualsIgnoringAsciiCase(field, name)) return std::string_view(value);
  }
  return std::nullopt;
}

}  // namespace arbora::host
