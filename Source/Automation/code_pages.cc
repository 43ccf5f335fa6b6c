#include "Automation/code_pages.h"

#include "Base/ascii.h"

namespace arbora::automation {

namespace {

// The charset names are the ones browsers know the encodings by, so the
// page reads back as written.
constexpr CodePage kCodePages[] = {
    {kUtf8CodePage, "utf-8", "UTF-8"},
    {20127, "us-ascii", "ASCII"},
    {874, "windows-874", "CP874"},
    {1250, "windows-1250", "CP1250"},
    {1251, "windows-1251", "CP1251"},
    {1252, "windows-1252", "CP1252"},
    {1253, "windows-1253", "CP1253"},
    {1254, "windows-1254", "CP1254"},
    {1255, "windows-1255", "CP1255"},
    {1256, "windows-1256", "CP1256"},
    {1257, "windows-1257", "CP1257"},
    {1258, "windows-1258", "CP1258"},
    {28591, "iso-8859-1", "ISO-8859-1"},
    {28592, "iso-8859-2", "ISO-8859-2"},
    {28593, "iso-8859-3", "ISO-8859-3"},
    {28594, "iso-8859-4", "ISO-8859-4"},
    {28595, "iso-8859-5", "ISO-8859-5"},
    {28596, "iso-8859-6", "ISO-8859-6"},
    {28597, "iso-8859-7", "ISO-8859-7"},
    {28598, "iso-8859-8", "ISO-8859-8"},
    {28599, "iso-8859-9", "ISO-8859-9"},
    {28603, "iso-8859-13", "ISO-8859-13"},
    {28600, "iso-8859-10", "ISO-8859-10"},
    {28601, "iso-8859-11", "ISO-8859-11"},
    {28604, "iso-8859-14", "ISO-8859-14"},
    {28605, "iso-8859-15", "ISO-8859-15"},
    {28606, "iso-8859-16", "ISO-8859-16"},
    {20866, "koi8-r", "KOI8-R"},
    {21866, "koi8-u", "KOI8-U"},
    {437, "ibm437", "IBM437"},
    {850, "ibm850", "IBM850"},
    {737, "ibm737", "CP737"},
    {775, "ibm775", "IBM775"},
    {852, "ibm852", "IBM852"},
    {855, "ibm855", "IBM855"},
    {857, "ibm857", "IBM857"},
    {858, "ibm00858", "IBM858"},
    {860, "ibm860", "IBM860"},
    {861, "ibm861", "IBM861"},
    {862, "dos-862", "IBM862"},
    {863, "ibm863", "IBM863"},
    {864, "ibm864", "IBM864"},
    {865, "ibm865", "IBM865"},
    {866, "cp866", "CP866"},
    {869, "ibm869", "IBM869"},
    {10000, "macintosh", "MACINTOSH"},
    {932, "shift_jis", "CP932"},
    {936, "gb2312", "CP936"},
    {949, "ks_c_5601-1987", "CP949"},
    {950, "big5", "CP950"},
    {51932, "euc-jp", "EUC-JP"},
    {51949, "euc-kr", "EUC-KR"},
    {51936, "euc-cn", "EUC-CN"},
    {54936, "gb18030", "GB18030"},
    {1361, "johab", "JOHAB"},
};

struct Alias {
  std::string_view name;
  uint32_t number;
};

constexpr Alias kAliases[] = {
    {"utf8", kUtf8CodePage}, {"ascii", 20127},       {"latin1", 28591},  {"l1", 28591},
    {"iso8859-1", 28591},    {"iso_8859-1", 28591},  {"latin9", 28605},  {"x-cp1252", 1252},
    {"sjis", 932},           {"x-sjis", 932},        {"shift-jis", 932}, {"gbk", 936},
    {"big5-hkscs", 950},     {"x-mac-roman", 10000},
};

}  // namespace

std::span<const CodePage> CodePages() { return kCodePages; }

const CodePage* FindCodePage(uint32_t number) {
  for (const CodePage& page : kCodePages) {
    if (page.number == number) return &page;
  }
  return nullptr;
}

const CodePage* FindCodePageByCharset(StringView name) {
  for (const CodePage& page : kCodePages) {
    if (base::EqualsIgnoringAsciiCase(name, page.charset)) return &page;
  }
  for (const Alias& alias : kAliases) {
    if (base::EqualsIgnoringAsciiCase(name, alias.name)) return FindCodePage(alias.number);
  }
  // "cp1252", "CP850": the number itself.
  if (name.size() < 3 || name.size() > 7 || base::ToLowerAscii(name[0]) != u'c' ||
      base::ToLowerAscii(name[1]) != u'p') {
    return nullptr;
  }
  uint32_t number = 0;
  for (const char16_t c : name.substr(2)) {
    if (c < u'0' || c > u'9') return nullptr;
    number = number * 10 + (c - u'0');
  }
  return FindCodePage(number);
}

}  // namespace arbora::automation
