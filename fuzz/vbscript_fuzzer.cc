// VBScript program text: compiled, and when it compiles, run under a short
// deadline with no host objects. Every input must end in a program or a
// compile error with a number of the catalogue and a place inside the text;
// no input may crash, exhaust the stack or hang.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Automation/deadline.h"
#include "PageHost/script/vbscript/engine.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace arbora;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vbscript::CompileResult c = vbscript::Compile(text);
  if (!c.ok()) {
    const int number = c.error().status.number();
    ARBORA_FUZZ_CHECK(number >= 1001 && number <= 1058, "compile error outside the catalogue");
    ARBORA_FUZZ_CHECK(c.error().line >= 1, "compile error without a line");
    return 0;
  }
  automation::DeadlineScope scope(automation::DeadlineClock::now(), std::chrono::milliseconds(20));
  vbscript::Engine engine;
  vbscript::ScriptError error;
  (void)engine.Run(*c.program(), {}, &error);
  return 0;
}
