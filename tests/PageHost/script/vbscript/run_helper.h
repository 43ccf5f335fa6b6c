#pragma once

// Runs a program whose output goes through the host function Print (each
// call appends its arguments' text), for table-driven tests.

#include <string>

#include "Automation/variant.h"
#include "PageHost/script/vbscript/engine.h"

namespace arbora::vbscript::testing {

struct Outcome {
  std::string output;
  int number = 0;  // 0: ran to the end
  int line = 0;
  std::string description;
};

inline Outcome RunScript(std::string_view source, std::vector<automation::IDispatch*> objects = {},
                         std::vector<String> object_names = {},
                         size_t memory_limit = kNoMemoryLimit) {
  Outcome o;
  HostNames names{std::move(object_names), {u"Print"}};
  CompileResult c = Compile(source, names);
  if (!c.ok()) {
    o.number = c.error().status.number();
    o.line = c.error().line;
    o.description = automation::ToUtf8(c.error().status.description());
    return o;
  }
  String out;
  HostBindings host;
  host.objects = std::move(objects);
  host.functions.push_back([&out](std::span<const automation::Variant> args, automation::Variant*) {
    for (const automation::Variant& a : args) {
      auto text = automation::ToString(a);
      if (!text.ok()) return text.status();
      out += *text;
    }
    return automation::Status();
  });
  Engine engine(memory_limit);
  ScriptError error;
  if (!engine.Run(*c.program(), host, &error)) {
    o.number = error.status.number();
    o.line = error.line;
    o.description = automation::ToUtf8(error.status.description());
  }
  o.output = automation::ToUtf8(out);
  return o;
}

}  // namespace arbora::vbscript::testing
