#pragma once

// IResponseBytes: a page's Response that also takes its output as UTF-8
// bytes. A component writing much markup asks the Response it was given
// for this interface (QueryInterface) and, when it is there, writes bytes
// it built itself; a Response without it is written late-bound through
// its Write member, with the same result. The page host's Response
// answers it; a host that does not is used the late-bound way only.
//
// Its identifier and the order of its members are fixed: a component built
// apart from the host calls through this layout.

#include <string_view>

#include "Automation/dispatch.h"
#include "Automation/status.h"

namespace arbora::automation {

class IResponseBytes : public IDispatch {
 public:
  static constexpr Guid kIid{
      0xC59401BB, 0x48C9, 0x4CE5, {0x86, 0x90, 0xFC, 0xE3, 0x5D, 0x0D, 0x95, 0x73}};

  // Does exactly what Response.Write of the text that `utf8` encodes does:
  // the same conversion to the response's code page, the same body limit,
  // buffering and end state, and the same errors (out of memory is error 7,
  // as at every entry point). The caller's bytes are not kept past the call.
  // REQUIRES: `utf8` is well-formed UTF-8 (what ToUtf8 makes).
  virtual Status WriteUtf8(std::string_view utf8) noexcept = 0;

 protected:
  ~IResponseBytes() = default;
};

}  // namespace arbora::automation
