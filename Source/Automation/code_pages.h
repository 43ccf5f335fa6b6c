#pragma once

// The legacy encodings text may be read or written in, by code page
// number and by charset name: what page files are decoded from and what a
// page's output is converted to. Every one is ASCII-compatible and stateless, so output can
// be converted a piece at a time and markup stays readable byte for byte.
// The table is constant; reading it is safe from any thread.

#include <cstdint>
#include <span>
#include <string_view>

#include "Automation/text.h"

namespace arbora::automation {

struct CodePage {
  uint32_t number;
  // The name sent as the Content-Type charset parameter.
  std::string_view charset;
  // The encoding's name for iconv(3).
  std::string_view iconv_name;
};

inline constexpr uint32_t kUtf8CodePage = 65001;

// Every code page known, UTF-8 first.
std::span<const CodePage> CodePages();
// The code page numbered `number`; null when there is none.
const CodePage* FindCodePage(uint32_t number);
// The code page `name` stands for: a charset name of the table or one of
// its common aliases ("latin1", "cp1252", "shift-jis", ...), compared
// without regard to ASCII case; null when none.
const CodePage* FindCodePageByCharset(StringView name);

}  // namespace arbora::automation
