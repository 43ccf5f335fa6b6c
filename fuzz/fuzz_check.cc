#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace arbora::fuzz {

void Fail(const char* file, int line, std::string_view what) {
  std::fprintf(stderr, "%s:%d: check failed: %.*s\n", file, line, static_cast<int>(what.size()),
               what.data());
  std::abort();
}

}  // namespace arbora::fuzz
