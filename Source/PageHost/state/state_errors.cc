#include "PageHost/state/state_errors.h"

#include "Automation/errors.h"
#include "Automation/variant.h"

namespace arbora::host::state_errors {

namespace {

using automation::Status;
using automation::String;
using automation::StringView;

Status Argument(String description) {
  return Status(automation::errors::CodeOf(automation::errors::Number::kInvalidProcedureCall),
                std::move(description), automation::errors::kSource);
}

}  // namespace

Status ObjectRefused(StringView owner, StringView key, StringView why) {
  return Argument(String(owner) + u": the value of \"" + String(key) + u"\" is an object, and " +
                  String(why));
}

Status ValueRefused(StringView owner, StringView key) {
  return Argument(String(owner) + u": the value of \"" + String(key) +
                  u"\" is of a type that cannot be kept");
}

Status InvalidTimeout(int32_t minutes) {
  return Argument(u"Session.Timeout: " + automation::DecimalText(minutes) +
                  u" is not a number of minutes (1 or more)");
}

Status ObjectOutOfReach(StringView id, StringView why) {
  return Status(
      automation::errors::kFailCode,
      u"The object '" + String(id) + u"' of the global file cannot be used here: " + String(why),
      automation::errors::kSource);
}

Status ObjectNotMade(StringView id, const Status& why) {
  return Status(
      why.code(),
      u"The object '" + String(id) + u"' of the global file cannot be made: " + why.description(),
      why.source());
}

Status ApartmentAtApplicationScope(StringView id, StringView class_name,
                                   StringView threading_model) {
  return Status(automation::errors::kFailCode,
                u"The object '" + String(id) + u"' of the global file cannot have " +
                    u"scope=\"Application\": its class " + String(class_name) +
                    u" is registered with the threading model " + String(threading_model) +
                    u", and an application's object is used by many threads at once (only " +
                    u"\"Both\" or \"Free\" classes can be)",
                automation::errors::kSource);
}

Status StoreFailed(StringView why) {
  return Status(automation::errors::kFailCode, u"Session: " + String(why),
                automation::errors::kSource);
}

}  // namespace arbora::host::state_errors
