#pragma once

// How the component writes its markup into the page: UTF-8 bytes straight
// into a Response that takes them (Automation/response_bytes.h), else the
// Response object's Write, called by name. Either gives the page the same
// output for the same markup.

#include <string_view>

#include "Automation/dispatch.h"
#include "Automation/ref.h"
#include "Automation/response_bytes.h"
#include "Automation/status.h"
#include "Automation/text.h"

namespace arbora {

// Asks for the byte interface once, when made; resolves Write once, on its
// first call, and keeps its member identifier. Used by the one thread
// drawing the page; holds a reference to the byte interface while it
// exists, none to `response` itself.
class ResponseWriter {
 public:
  // REQUIRES: response is not null and outlives this object.
  explicit ResponseWriter(automation::IDispatch* response);

  // Whether the Response takes bytes, so that WriteUtf8 may be called.
  bool takes_bytes() const { return bytes_ != nullptr; }

  // Response.Write(text). Fails with whatever the host's name lookup or its
  // Write returned.
  automation::Status Write(automation::StringView text);
  // The Response's WriteUtf8: as Write of the text `utf8` encodes.
  // REQUIRES: takes_bytes(); `utf8` is well-formed UTF-8.
  automation::Status WriteUtf8(std::string_view utf8) { return bytes_->WriteUtf8(utf8); }

 private:
  automation::IDispatch* response_;
  automation::Ref<automation::IResponseBytes> bytes_;
  automation::DispId write_id_ = automation::kDispIdUnknown;
};

}  // namespace arbora
