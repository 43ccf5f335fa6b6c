#pragma once

// How a harness reports a wrong answer: the property that failed is
// printed and the process aborts, which libFuzzer records as a crash and
// answers by writing the input out, so a mismatch is kept like a crash.

#include <string_view>

namespace arbora::fuzz {

[[noreturn]] void Fail(const char* file, int line, std::string_view what);

}  // namespace arbora::fuzz

// `what` (anything that converts to std::string_view) is evaluated only
// when `condition` is false.
#define ARBORA_FUZZ_CHECK(condition, what)                              \
  do {                                                                  \
    if (!(condition)) ::arbora::fuzz::Fail(__FILE__, __LINE__, (what)); \
  } while (0)
