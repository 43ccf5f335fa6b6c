#pragma once

// The code pages page files may be written in, and their decoding to
// UTF-8 (the page compiler's text is UTF-8 throughout).

#include <cstdint>
#include <string>

#include "Automation/code_pages.h"
#include "PageHost/script/script_error.h"

namespace arbora::host {

// Whether page files may be written in code page `code_page`: one of the
// runtime's table (Automation/code_pages.h), all of which keep the ASCII
// characters of page markup as they are. UTF-16 and UTF-7 are not among
// them.
bool IsSupportedCodePage(uint32_t code_page);

// Replaces `text`, a file's bytes written in `code_page`, with its text in
// UTF-8. Fails (kPage, with the 1-based line of the first byte that is no
// character of the code page, and no path: the caller knows the file) for
// such a byte, or with no line for a code page that is not supported.
// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D of Windows-1252, unassigned there,
// become U+0081 and so on, as the platform's own conversion gives them.
ScriptStatus DecodeToUtf8(std::string& text, uint32_t code_page);

}  // namespace arbora::host
