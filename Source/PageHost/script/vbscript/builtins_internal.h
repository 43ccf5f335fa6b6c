#pragma once

// Helpers shared by the files that define built-ins, and each file's
// table. Internal to the engine.

#include <span>

#include "PageHost/script/vbscript/builtins.h"
#include "PageHost/script/vbscript/conversions.h"
#include "PageHost/script/vbscript/interpreter.h"
#include "PageHost/script/vbscript/script_errors.h"

namespace arbora::vbscript::builtin {

inline bool Given(std::span<Value> args, size_t i) {
  return i < args.size() && !args[i].IsMissing();
}

// Text and numbers of arguments; Null arguments are the caller's to test
// first where the function passes Null on.
inline ErrorOr<String> TextArg(std::span<Value> args, size_t i) { return ToText(args[i]); }
// The text of args[i] without a copy when it is text already; otherwise
// converted into *storage. The view lives as long as both.
inline ErrorOr<StringView> TextView(std::span<Value> args, size_t i, String* storage) {
  if (args[i].is(Type::kString)) return StringView(args[i].text());
  ARBORA_TRY_ASSIGN(*storage, ToText(args[i]));
  return StringView(*storage);
}
inline ErrorOr<int32_t> LongArg(std::span<Value> args, size_t i) { return ToLong(args[i]); }
inline ErrorOr<double> DoubleArg(std::span<Value> args, size_t i) { return ToDouble(args[i]); }

inline Status Invalid() { return errors::Runtime(errors::kInvalidCall); }

std::span<const Builtin> TextFunctions();
std::span<const Builtin> ConversionFunctions();
std::span<const Builtin> DateAndTypeFunctions();

}  // namespace arbora::vbscript::builtin
