#pragma once

// The page's scripting context: the page host's contract with any component
// it creates, handed to the component's OnStartPage. A typed interface (the
// host's own type library defines it) through which the component takes the
// page's Request and Response objects. Those two are then used only
// late-bound, by member name, so any host objects that answer the names a
// component calls will do.
//
// Its identifier and the order of its members are fixed: a component built
// apart from the host calls through this layout.

#include "Automation/dispatch.h"
#include "Automation/ref.h"
#include "Automation/status.h"

namespace arbora::automation {

class IScriptingContext : public IDispatch {
 public:
  static constexpr Guid kIid{
      0xD97A6DA0, 0xA868, 0x11CF, {0x83, 0xAE, 0x00, 0xB0, 0xC9, 0x0C, 0x2B, 0xD8}};

  // Each gives the page's object with one added reference.
  virtual ErrorOr<Ref<IDispatch>> Response() noexcept = 0;
  virtual ErrorOr<Ref<IDispatch>> Request() noexcept = 0;

 protected:
  ~IScriptingContext() = default;
};

}  // namespace arbora::automation
