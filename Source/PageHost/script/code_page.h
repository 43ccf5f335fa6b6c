#pragma once

// The code pages page files may be written in, and their decoding to
// UTF-8 (the page compiler's text is UTF-8 throughout).

#include <cstdint>
#include <string>

#include "PageHost/script/script_error.h"

namespace arbora::host {

inline constexpr uint32_t kUtf8CodePage = 65001;

// Whether page files may be written in code page `code_page`: UTF-8
// (65001) and the code pages, by their usual numbers, whose text keeps the
// ASCII characters of page markup as they are (Windows 874 and 1250-1258,
// the DOS code pages, ISO-8859-1 to -16 as 28591-28606, KOI8, and the
// East Asian multi-byte ones: 932, 936, 949, 950, 20932, 51949, 54936).
// UTF-16 and UTF-7 are not among them.
bool IsSupportedCodePage(uint32_t code_page);

// Replaces `text`, a file's bytes written in `code_page`, with its text in
// UTF-8. Fails (kPage, with the 1-based line of the first byte that is no
// character of the code page, and no path: the caller knows the file) for
// such a byte, or with no line for a code page that is not supported.
// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D of Windows-1252, unassigned there,
// become U+0081 and so on, as the platform's own conversion gives them.
ScriptStatus DecodeToUtf8(std::string& text, uint32_t code_page);

}  // namespace arbora::host
