// Built-ins about the engine and its host: Rnd and Randomize, ScriptEngine
// and its versions, RGB, GetLocale and SetLocale, and what a server cannot
// do: the dialog boxes and GetObject.

#include <algorithm>
#include <bit>

#include "Base/ascii.h"
#include "PageHost/script/vbscript/builtins_internal.h"

namespace arbora::vbscript::builtin {

namespace {

// The language's random numbers: a 24-bit linear congruential generator,
// state' = (state * 0x43FD43FD + 0xC39EC3) mod 2^24, each number the new
// state / 2^24 as a Single. The state lives in the run, so pages never
// share (or race on) a sequence, and a page that never calls Randomize
// gets the same numbers every time.
constexpr uint32_t kStateMask = 0xFFFFFF;

uint32_t Next(uint32_t state) { return (state * 0x43FD43FDu + 0xC39EC3u) & kStateMask; }

Status Rnd(Interpreter& in, std::span<Value> args, Value* out) {
  uint32_t& state = in.random_seed();
  double number = 1;
  if (Given(args, 0)) {
    if (args[0].is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
    ARBORA_TRY_ASSIGN(number, DoubleArg(args, 0));
  }
  if (number < 0) {
    // A negative number is the seed itself: its bits as a Single, folded to
    // 24, so Rnd(-1) is the same number every time.
    const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(number));
    state = (bits + (bits >> 24)) & kStateMask;
  }
  if (number != 0) state = Next(state);
  *out = Value::Single(static_cast<float>(state) / static_cast<float>(kStateMask + 1));
  return Status();
}

// Randomize [number]: the middle two bytes of the state become the two
// halves of the number's (as a Double) high 32 bits, exclusive-ored; without
// a number, of Timer. The rest of the state stays, so Randomize with one
// number does not repeat a sequence unless Rnd(negative) came first.
Status Randomize(Interpreter& in, std::span<Value> args, Value* out) {
  double number = SecondsSinceMidnight();
  if (Given(args, 0)) {
    if (args[0].is(Type::kNull)) return errors::Runtime(errors::kInvalidUseOfNull);
    ARBORA_TRY_ASSIGN(number, DoubleArg(args, 0));
  }
  const uint32_t high = static_cast<uint32_t>(std::bit_cast<uint64_t>(number) >> 32);
  const uint32_t mixed = ((high >> 16) ^ high) & 0xFFFF;
  uint32_t& state = in.random_seed();
  state = (state & 0xFF) | (mixed << 8);
  *out = Value();
  return Status();
}

// The build number ScriptEngineBuildVersion reports: fixed, so that pages
// which print or compare the version see one value on every host.
constexpr int32_t kBuildVersion = 20000;

Status ScriptEngine(Interpreter&, std::span<Value>, Value* out) {
  *out = Value::Text(u"VBScript");
  return Status();
}
Status MajorVersion(Interpreter&, std::span<Value>, Value* out) {
  *out = Value::Long(5);
  return Status();
}
Status MinorVersion(Interpreter&, std::span<Value>, Value* out) {
  *out = Value::Long(8);
  return Status();
}
Status BuildVersion(Interpreter&, std::span<Value>, Value* out) {
  *out = Value::Long(kBuildVersion);
  return Status();
}

// RGB(red, green, blue): red + green * 256 + blue * 65536; a part above
// 255 counts as 255, a negative one is refused.
Status Rgb(Interpreter&, std::span<Value> args, Value* out) {
  int32_t color = 0;
  for (size_t i = 0; i < 3; ++i) {
    ARBORA_TRY_ASSIGN(int32_t part, LongArg(args, i));
    if (part < 0) return Invalid();
    color |= std::min(part, 255) << (8 * i);
  }
  *out = Value::Long(color);
  return Status();
}

// Text, numbers and dates always take the en-US forms: the locale is 1033,
// and SetLocale accepts only that one (by number or name) or 0, the
// system's, which is the same.
constexpr int32_t kEnglishUs = 1033;

Status GetLocale(Interpreter&, std::span<Value>, Value* out) {
  *out = Value::Long(kEnglishUs);
  return Status();
}

Status SetLocale(Interpreter&, std::span<Value> args, Value* out) {
  if (Given(args, 0)) {
    if (args[0].is(Type::kString)) {
      const String& name = args[0].text();
      if (!name.empty() && !base::EqualsIgnoringAsciiCase(name, "en-us")) return Invalid();
    } else {
      ARBORA_TRY_ASSIGN(const int32_t lcid, LongArg(args, 0));
      if (lcid != 0 && lcid != kEnglishUs) return Invalid();
    }
  }
  *out = Value::Long(kEnglishUs);
  return Status();
}

// MsgBox and InputBox would wait for someone at the server's screen: they
// are refused with 70, permission denied.
constexpr int32_t kPermissionDenied = 70;

Status MsgBox(Interpreter&, std::span<Value>, Value*) {
  return errors::Runtime(kPermissionDenied, u"MsgBox");
}
Status InputBox(Interpreter&, std::span<Value>, Value*) {
  return errors::Runtime(kPermissionDenied, u"InputBox");
}

// GetObject would reach a running object or a file's object by moniker;
// this host has neither, so it can't create one (429).
Status GetObject(Interpreter&, std::span<Value>, Value*) {
  return errors::Runtime(errors::kCannotCreate, u"GetObject");
}

constexpr Builtin kTable[] = {
    {"Rnd", 0, 1, Rnd},
    {"Randomize", 0, 1, Randomize},
    {"ScriptEngine", 0, 0, ScriptEngine},
    {"ScriptEngineMajorVersion", 0, 0, MajorVersion},
    {"ScriptEngineMinorVersion", 0, 0, MinorVersion},
    {"ScriptEngineBuildVersion", 0, 0, BuildVersion},
    {"RGB", 3, 3, Rgb},
    {"GetLocale", 0, 0, GetLocale},
    {"SetLocale", 0, 1, SetLocale},
    {"MsgBox", 1, 5, MsgBox},
    {"InputBox", 1, 7, InputBox},
    {"GetObject", 0, 2, GetObject},
};

}  // namespace

std::span<const Builtin> EngineFunctions() { return kTable; }

}  // namespace arbora::vbscript::builtin
