// Escape and Unescape: text to and from the %XX / %uXXXX form. Letters,
// digits and @*_+-./ stay as they are; any other unit below 256 becomes %XX
// and the rest %uXXXX, in capital hex.

#include "Base/ascii.h"
#include "Base/hex.h"
#include "PageHost/script/vbscript/builtins_internal.h"

namespace arbora::vbscript::builtin {

namespace {

bool Unreserved(char16_t c) {
  return base::IsAsciiAlnum(c) || StringView(u"@*_+-./").find(c) != StringView::npos;
}

Status Escape(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(1);
  String storage;
  ARBORA_TRY_ASSIGN(const StringView s, TextView(args, 0, &storage));
  String r;
  r.reserve(s.size());
  for (const char16_t c : s) {
    if (Unreserved(c)) {
      r += c;
      continue;
    }
    r += u'%';
    if (c >= 0x100) {
      r += u'u';
      r += base::UpperHexDigit(c >> 12);
      r += base::UpperHexDigit((c >> 8) & 0xF);
    }
    r += base::UpperHexDigit((c >> 4) & 0xF);
    r += base::UpperHexDigit(c & 0xF);
  }
  *out = Value::Text(std::move(r));
  return Status();
}

// The value of `count` hex digits at s[at], or -1 when they are not all
// there.
int HexAt(StringView s, size_t at, size_t count) {
  if (at + count > s.size()) return -1;
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    const int d = base::HexDigitValue(s[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// A % that starts no well-formed escape stays as it is.
Status Unescape(Interpreter&, std::span<Value> args, Value* out) {
  ARBORA_NULL_GIVES_NULL(1);
  String storage;
  ARBORA_TRY_ASSIGN(const StringView s, TextView(args, 0, &storage));
  String r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'%') {
      if (i + 1 < s.size() && s[i + 1] == u'u') {
        if (const int v = HexAt(s, i + 2, 4); v >= 0) {
          r += static_cast<char16_t>(v);
          i += 5;
          continue;
        }
      } else if (const int v = HexAt(s, i + 1, 2); v >= 0) {
        r += static_cast<char16_t>(v);
        i += 2;
        continue;
      }
    }
    r += s[i];
  }
  *out = Value::Text(std::move(r));
  return Status();
}

constexpr Builtin kTable[] = {
    {"Escape", 1, 1, Escape},
    {"Unescape", 1, 1, Unescape},
};

}  // namespace

std::span<const Builtin> EscapeFunctions() { return kTable; }

}  // namespace arbora::vbscript::builtin
