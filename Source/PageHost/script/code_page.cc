#include "PageHost/script/code_page.h"

#include <errno.h>
#include <iconv.h>

#include <string_view>

#include "Automation/code_pages.h"
#include "Base/utf.h"
#include "PageHost/script/page_syntax.h"

namespace arbora::host {

namespace {

bool IsUnassignedIn1252(unsigned char byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

ScriptError NotACharacter(std::string_view bytes, size_t at, uint32_t code_page) {
  return PageError("the file is not in code page " + std::to_string(code_page) +
                       " (a byte or sequence there is no character of it)",
                   {}, 1 + CountLineEnds(bytes.substr(0, at)));
}

}  // namespace

bool IsSupportedCodePage(uint32_t code_page) {
  return automation::FindCodePage(code_page) != nullptr;
}

ScriptStatus DecodeToUtf8(std::string& text, uint32_t code_page) {
  if (code_page == automation::kUtf8CodePage) {
    if (const size_t bad = base::FindInvalidUtf8(text); bad != std::string_view::npos) {
      return PageError("the file is not UTF-8", {},
                       1 + CountLineEnds(std::string_view(text).substr(0, bad)));
    }
    return {};
  }
  const automation::CodePage* page = automation::FindCodePage(code_page);
  if (page == nullptr) {
    return PageError("code page " + std::to_string(code_page) + " is not supported");
  }
  const std::string name(page->iconv_name);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return PageError("code page " + std::to_string(code_page) + " (" + name +
                     ") is not available on this system");
  }
  std::string out;
  // Every supported code page takes at most 3 UTF-8 bytes per input byte,
  // growing only when that guess is wrong.
  out.resize(text.size() * 3 + 16);
  char* in = text.data();
  size_t in_left = text.size();
  char* to = out.data();
  size_t to_left = out.size();
  const auto grow = [&] {
    const size_t used = static_cast<size_t>(to - out.data());
    out.resize(out.size() * 2);
    to = out.data() + used;
    to_left = out.size() - used;
  };
  ScriptStatus status;
  while (in_left > 0) {
    if (iconv(cd, &in, &in_left, &to, &to_left) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      grow();
    } else if (errno == EILSEQ && code_page == 1252 &&
               IsUnassignedIn1252(static_cast<unsigned char>(*in))) {
      if (to_left < 2) grow();
      *to++ = '\xC2';
      *to++ = *in++;
      to_left -= 2;
      --in_left;
    } else {
      // EILSEQ, or EINVAL for a multi-byte sequence cut off by the end.
      status = NotACharacter(text, static_cast<size_t>(in - text.data()), code_page);
      break;
    }
  }
  iconv_close(cd);
  if (!status.ok()) return status;
  out.resize(static_cast<size_t>(to - out.data()));
  text = std::move(out);
  return {};
}

}  // namespace arbora::host
