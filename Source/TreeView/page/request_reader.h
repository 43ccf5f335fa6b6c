#pragma once

// What the component reads from the page's Request object, called by name.
// Values arrive as the page host decoded them; every failure of the host's
// own calls is passed on unchanged.

#include <vector>

#include "Automation/dispatch.h"
#include "Automation/status.h"
#include "Automation/text.h"

namespace arbora {

// Used by the one thread drawing the page; holds no reference of its own.
class RequestReader {
 public:
  // REQUIRES: request is not null and outlives this object.
  explicit RequestReader(automation::IDispatch* request) : request_(request) {}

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

}  // namespace arbora
