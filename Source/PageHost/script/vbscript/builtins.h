#pragma once

// The built-in functions and constants. Internal to the engine.

#include <span>

#include "Automation/status.h"
#include "PageHost/script/vbscript/value.h"

namespace arbora::vbscript {

class Interpreter;

// A built-in receives its arguments as plain values (objects already read
// through their default members, unless `raw` asks for them as they are)
// and omitted ones as Value::Missing().
using BuiltinFunction = automation::Status (*)(Interpreter& in, std::span<Value> args,
                                               Value* result);

struct Builtin {
  const char* name;
  int min_args;
  int max_args;
  BuiltinFunction function;
  bool raw = false;  // arguments passed as written: objects, arrays, Empty
};

// The built-in called `name` (any letter case), or -1.
int FindBuiltin(StringView name);
const Builtin& BuiltinAt(int index);

// The value of the named constant (vbCrLf, vbString, ...).
bool FindConstant(StringView name, Value* value);

}  // namespace arbora::vbscript
