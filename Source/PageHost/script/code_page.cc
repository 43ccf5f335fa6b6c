#include "PageHost/script/code_page.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "PageHost/script/page_syntax.h"
#include "PageHost/script/utf8.h"

namespace arbora::host {

namespace {

struct CodePageName {
  uint32_t number;
  const char* iconv_name;  // as glibc's iconv knows it
};

// Sorted by number.
constexpr CodePageName kCodePages[] = {
    {437, "IBM437"},        {737, "CP737"},         {775, "IBM775"},        {850, "IBM850"},
    {852, "IBM852"},        {855, "IBM855"},        {857, "IBM857"},        {858, "IBM858"},
    {860, "IBM860"},        {861, "IBM861"},        {862, "IBM862"},        {863, "IBM863"},
    {864, "IBM864"},        {865, "IBM865"},        {866, "IBM866"},        {869, "IBM869"},
    {874, "CP874"},         {932, "CP932"},         {936, "CP936"},         {949, "CP949"},
    {950, "CP950"},         {1250, "CP1250"},       {1251, "CP1251"},       {1252, "CP1252"},
    {1253, "CP1253"},       {1254, "CP1254"},       {1255, "CP1255"},       {1256, "CP1256"},
    {1257, "CP1257"},       {1258, "CP1258"},       {1361, "JOHAB"},        {10000, "MACINTOSH"},
    {20127, "ASCII"},       {20866, "KOI8-R"},      {20932, "EUC-JP"},      {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},  {28600, "ISO-8859-10"}, {28601, "ISO-8859-11"}, {28603, "ISO-8859-13"},
    {28604, "ISO-8859-14"}, {28605, "ISO-8859-15"}, {28606, "ISO-8859-16"}, {51932, "EUC-JP"},
    {51936, "EUC-CN"},      {51949, "EUC-KR"},      {54936, "GB18030"},
};

const char* IconvNameOf(uint32_t code_page) {
  const auto* found =
      std::lower_bound(std::begin(kCodePages), std::end(kCodePages), code_page,
                       [](const CodePageName& entry, uint32_t n) { return entry.number < n; });
  if (found == std::end(kCodePages) || found->number != code_page) return nullptr;
  return found->iconv_name;
}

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
  return code_page == kUtf8CodePage || IconvNameOf(code_page) != nullptr;
}

ScriptStatus DecodeToUtf8(std::string& text, uint32_t code_page) {
  if (code_page == kUtf8CodePage) {
    if (const size_t bad = FindInvalidUtf8(text); bad != std::string_view::npos) {
      return PageError("the file is not UTF-8", {},
                       1 + CountLineEnds(std::string_view(text).substr(0, bad)));
    }
    return {};
  }
  const char* name = IconvNameOf(code_page);
  if (name == nullptr) {
    return PageError("code page " + std::to_string(code_page) + " is not supported");
  }
  iconv_t cd = iconv_open("UTF-8", name);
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
