#pragma once

// The page's scripting context, as the page host hands it to OnStartPage:
// a typed interface (the host's own type library defines it) through which
// the component takes the page's Request and Response objects. Those two are
// then used only late-bound, by member name, so any host objects that answer
// the names the component calls will do.

#include "Automation/dispatch.h"
#include "Automation/ref.h"
#include "Automation/status.h"

namespace arbora {

class IScriptingContext : public automation::IDispatch {
 public:
  static constexpr automation::Guid kIid{
      0xD97A6DA0, 0xA868, 0x11CF, {0x83, 0xAE, 0x00, 0xB0, 0xC9, 0x0C, 0x2B, 0xD8}};

  // Each gives the page's object with one added reference.
  virtual automation::ErrorOr<automation::Ref<automation::IDispatch>> Response() noexcept = 0;
  virtual automation::ErrorOr<automation::Ref<automation::IDispatch>> Request() noexcept = 0;

 protected:
  ~IScriptingContext() = default;
};

}  // namespace arbora
