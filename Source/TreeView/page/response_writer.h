#pragma once

// How the component writes its markup into the page: the page's Response
// object's Write, called by name.

#include "Automation/dispatch.h"
#include "Automation/status.h"
#include "Automation/text.h"

namespace arbora {

// Resolves Write once, on the first call, and keeps its member identifier.
// Used by the one thread drawing the page; holds no reference of its own.
class ResponseWriter {
 public:
  // REQUIRES: response is not null and outlives this object.
  explicit ResponseWriter(automation::IDispatch* response) : response_(response) {}

  // Response.Write(text). Fails with whatever the host's name lookup or its
  // Write returned.
  automation::Status Write(automation::StringView text);

 private:
  automation::IDispatch* response_;
  automation::DispId write_id_ = automation::kDispIdUnknown;
};

}  // namespace arbora
