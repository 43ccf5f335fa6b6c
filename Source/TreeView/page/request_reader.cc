#include "TreeView/page/request_reader.h"

#include "Automation/dispatch_object.h"
#include "Automation/for_each.h"
#include "Automation/variant.h"

namespace arbora {

using automation::ErrorOr;
using automation::String;
using automation::StringView;
using automation::Variant;

ErrorOr<String> RequestReader::ServerVariable(StringView name) const {
  const Variant arg = Variant::Text(String(name));
  ARBORA_TRY_ASSIGN(const Variant value,
                    automation::GetProperty(*request_, u"ServerVariables", {&arg, 1}));
  return automation::ToString(value);
}

ErrorOr<String> RequestReader::QueryValue(StringView name) const {
  const Variant arg = Variant::Text(String(name));
  ARBORA_TRY_ASSIGN(const Variant value,
                    automation::GetProperty(*request_, u"QueryString", {&arg, 1}));
  return automation::ToString(value);
}

ErrorOr<std::vector<String>> RequestReader::QueryValues(StringView name) const {
  const Variant arg = Variant::Text(String(name));
  ARBORA_TRY_ASSIGN(const Variant value,
                    automation::GetProperty(*request_, u"QueryString", {&arg, 1}));
  std::vector<String> texts;
  // A host may hand back a value list to enumerate (the usual case), or,
  // being simpler, nothing at all or a single text.
  if (value.type() == automation::VarType::kDispatch && value.object()) {
    ARBORA_TRY_ASSIGN(const std::vector<Variant> items,
                      automation::EnumerateValues(*value.object()));
    texts.reserve(items.size());
    for (const Variant& item : items) {
      ARBORA_TRY_ASSIGN(String text, automation::ToString(item));
      texts.push_back(std::move(text));
    }
  } else if (!value.IsEmpty()) {
    ARBORA_TRY_ASSIGN(String text, automation::ToString(value));
    texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace arbora
