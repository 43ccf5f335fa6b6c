// A multipart/form-data body: the first line of the input is a Content-Type
// field's value, the rest the body. Whatever the parser accepts must be
// parts that lie inside the body, in order, within the limits, and whose
// bytes never hold the delimiter that would have ended them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "PageHost/objects/multipart_form.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  const auto boundary = arbora::host::MultipartBoundary(input.substr(0, newline));
  if (!boundary) return 0;
  ARBORA_FUZZ_CHECK(!boundary->empty() && boundary->size() <= 70, "boundary length");
  const std::string_view body = input.substr(newline + 1);
  const auto parts = arbora::host::ParseMultipartForm(body, *boundary);
  if (!parts) return 0;
  ARBORA_FUZZ_CHECK(parts->size() <= arbora::host::kMaxParts, "too many parts");
  const std::string delimiter = "\r\n--" + *boundary;
  const char* last_end = body.data();
  for (const arbora::host::FormPart& part : *parts) {
    ARBORA_FUZZ_CHECK(part.data.data() >= last_end &&
                          part.data.data() + part.data.size() <= body.data() + body.size(),
                      "part outside the body or out of order");
    ARBORA_FUZZ_CHECK(part.data.find(delimiter) == std::string_view::npos,
                      "part holds its delimiter");
    last_end = part.data.data() + part.data.size();
  }
  return 0;
}
