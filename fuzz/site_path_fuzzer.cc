// A request target taken apart, decoded and resolved in the temporary site
// (see site_checks.h), and each of its segments judged as a file name.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "PageHost/http/url_path.h"
#include "PageHost/site/denied_names.h"
#include "fuzz_check.h"
#include "site_checks.h"

namespace arbora::fuzz {
namespace {

using host::internal::DeniedNames;
using host::internal::NormalizeFileName;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool EndsWithAny(std::string_view name, std::initializer_list<std::string_view> endings) {
  return std::any_of(endings.begin(), endings.end(),
                     [&](std::string_view e) { return name.ends_with(e); });
}

void CheckName(const DeniedNames& denied, std::string_view name) {
  const std::string where = " for \"" + std::string(name) + "\"";
  const std::string normalized = NormalizeFileName(name);
  ARBORA_FUZZ_CHECK(NormalizeFileName(normalized) == normalized, "normalizing twice" + where);
  ARBORA_FUZZ_CHECK(
      normalized == Lower(normalized) && normalized.find(':') == std::string::npos &&
          (normalized.empty() || (normalized.back() != '.' && normalized.back() != ' ')),
      "normalized to \"" + normalized + "\"" + where);
  const bool denied_name = denied.DeniesFileName(name);
  ARBORA_FUZZ_CHECK(denied_name == denied.DeniesFileName(Upper(name)) &&
                        denied_name == denied.DeniesFileName(Lower(name)) &&
                        denied.DeniesSegment(name) == denied.DeniesSegment(Upper(name)),
                    "letter case changed the verdict" + where);
  ARBORA_FUZZ_CHECK(!denied.DeniesSegment(name) || denied_name, "segment but not name" + where);
  // The stream reading of a name with a denied extension is refused, and a
  // page reached through a suffix is refused.
  if (EndsWithAny(normalized, {".asa", ".asax", ".inc", ".config", ".mdb", ".ldb", ".bak"}) ||
      (normalized != Lower(name) && normalized.ends_with(".asp"))) {
    ARBORA_FUZZ_CHECK(denied_name, "served" + where);
  }
}

}  // namespace
}  // namespace arbora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace arbora;
  const std::string_view target(reinterpret_cast<const char*>(data), size);
  const host::TargetParts parts = host::SplitTarget(target);
  const size_t question = target.find('?');
  ARBORA_FUZZ_CHECK(parts.path == target.substr(0, question), "path part");
  ARBORA_FUZZ_CHECK(
      parts.query ==
          (question == std::string_view::npos ? std::string_view() : target.substr(question + 1)),
      "query part");
  const size_t parameters = host::CountQueryParameters(parts.query);
  const auto ampersands =
      static_cast<size_t>(std::count(parts.query.begin(), parts.query.end(), '&'));
  ARBORA_FUZZ_CHECK(parameters == (parts.query.empty() ? 0 : 1 + ampersands),
                    "query parameter count");

  const auto decoded = host::DecodePath(parts.path);
  const auto escapes = static_cast<size_t>(std::count(parts.path.begin(), parts.path.end(), '%'));
  if (!decoded) {
    // Only a bad escape or a NUL can make decoding fail.
    ARBORA_FUZZ_CHECK(escapes > 0 || parts.path.find('\0') != std::string_view::npos,
                      "refused without cause");
    return 0;
  }
  ARBORA_FUZZ_CHECK(decoded->size() + 2 * escapes == parts.path.size() &&
                        decoded->find('\0') == std::string::npos,
                    "decoded to \"" + *decoded + "\"");
  fuzz::CheckResolution(*decoded);

  static const host::internal::DeniedNames denied({"bak"});
  std::string_view rest = *decoded;
  while (!rest.empty()) {
    const size_t end = std::min(rest.find('/'), rest.find('\\'));
    fuzz::CheckName(denied, rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return 0;
}
