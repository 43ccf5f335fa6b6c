#include "PageHost/http/page_call.h"

#include <exception>

#include "Base/http_token.h"

namespace arbora::host::internal {
namespace {

PageOutcome Failure(std::string note) {
  PageOutcome outcome;
  outcome.response.status = 500;
  outcome.response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
  outcome.response.body = "500 Internal Server Error\n";
  outcome.note = std::move(note);
  return outcome;
}

}  // namespace

bool IsSafeFieldValue(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::optional<std::string> VetPageHead(int status, const HeaderList& headers) {
  if (status < 200 || status > 599) {
    return "page handler returned status " + std::to_string(status);
  }
  for (const auto& [name, value] : headers) {
    if (!base::IsToken(name) || !IsSafeFieldValue(value)) {
      return std::string("page handler returned an invalid header field");
    }
  }
  return std::nullopt;
}

PageOutcome CallPageHandler(PageHandler& handler, const PageRequest& request,
                            ResponseStream& stream) {
  PageOutcome outcome;
  try {
    outcome.response = handler.HandleStreaming(request, stream);
  } catch (const std::exception& e) {
    return Failure(std::string("page handler threw: ") + e.what());
  } catch (...) {
    return Failure("page handler threw a non-standard exception");
  }
  // A streamed head was vetted when it was sent; the rest is body.
  if (stream.head_sent()) return outcome;
  if (auto refusal = VetPageHead(outcome.response.status, outcome.response.headers)) {
    return Failure(*std::move(refusal));
  }
  return outcome;
}

}  // namespace arbora::host::internal
