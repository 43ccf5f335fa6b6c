#pragma once

// What the component reads from the page's Request object, called by name.
// Values arrive as the host decoded them; every failure of the host's own
// calls is passed on unchanged.

#include <vector>

#include "Automation/dispatch.h"
#include "Automation/status.h"
#include "Automation/text.h"

namespace arbora {

class PageRequest {
 public:
  // REQUIRES: request is not null.
  explicit PageRequest(automation::IDispatch* request) : request_(request) {}

  // Request.ServerVariables(name), as text.
  automation::ErrorOr<automation::String> ServerVariable(automation::StringView name) const;
  // Request.QueryString(name), as text: empty when the parameter is absent.
  automation::ErrorOr<automation::String> QueryValue(automation::StringView name) const;
  // Every value of Request.QueryString(name), in the order the host gives
  // them (one per occurrence); none when the parameter is absent.
  automation::ErrorOr<std::vector<automation::String>> QueryValues(
      automation::StringView name) const;

 private:
  automation::IDispatch* request_;
};

// Response.Write, with the member resolved once.
class PageResponse {
 public:
  // REQUIRES: response is not null and outlives this object.
  explicit PageResponse(automation::IDispatch* response) : response_(response) {}
  automation::Status Write(automation::StringView text);

 private:
  automation::IDispatch* response_;
  automation::DispId write_id_ = automation::kDispIdUnknown;
};

}  // namespace arbora
