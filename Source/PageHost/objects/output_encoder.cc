#include "PageHost/objects/output_encoder.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <string>
#include <utility>

#include "Automation/text.h"

namespace arbora::host {

namespace {

iconv_t Descriptor(void* converter) { return static_cast<iconv_t>(converter); }

// The bytes the UTF-8 sequence led by `lead` claims; 1 for a byte that
// cannot lead one.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// The character `text` starts with, and how many bytes it takes; U+FFFD
// and one byte when it does not start with well-formed UTF-8.
std::pair<char32_t, size_t> FirstCharacter(std::string_view text) {
  const size_t length = std::min(SequenceLength(static_cast<unsigned char>(text[0])), text.size());
  const automation::String units = automation::FromUtf8(text.substr(0, length));
  // Well-formed exactly when it decodes to one character that encodes back
  // to the same bytes (a malformed sequence decodes to U+FFFD per byte).
  const bool one = units.size() == 1 || (units.size() == 2 && units[0] >= 0xD800 &&
                                         units[0] <= 0xDBFF && units[1] >= 0xDC00);
  if (!one || automation::ToUtf8(units) != text.substr(0, length)) return {0xFFFD, 1};
  if (units.size() == 1) return {units[0], length};
  return {0x10000 + ((units[0] - 0xD800) << 10) + (units[1] - 0xDC00), length};
}

}  // namespace

OutputEncoder::~OutputEncoder() {
  if (converter_) iconv_close(Descriptor(converter_));
}

bool OutputEncoder::SetCodePage(const automation::CodePage& page) {
  if (&page == code_page_) return true;
  void* converter = nullptr;
  if (page.number != automation::kUtf8CodePage) {
    const std::string name(page.iconv_name);
    const iconv_t opened = iconv_open(name.c_str(), "UTF-8");
    if (opened == reinterpret_cast<iconv_t>(-1)) return false;
    converter = opened;
  }
  if (converter_) iconv_close(Descriptor(converter_));
  converter_ = converter;
  code_page_ = &page;
  return true;
}

void OutputEncoder::Append(std::string_view utf8, std::string& out) {
  if (!converter_) {
    out.append(utf8);
    return;
  }
  char* in = const_cast<char*>(utf8.data());  // iconv does not write its input
  size_t in_left = utf8.size();
  char buffer[4096];
  while (in_left > 0) {
    // glibc's iconv takes time in proportion to the input it was given
    // each time it stops at a character it cannot convert, so the input
    // goes in slices (cut between characters) to keep that bounded.
    size_t slice = std::min<size_t>(in_left, 256);
    while (slice < in_left && (static_cast<unsigned char>(in[slice]) & 0xC0) == 0x80) ++slice;
    size_t slice_left = slice;
    char* next = buffer;
    size_t out_left = sizeof buffer;
    const size_t converted = iconv(Descriptor(converter_), &in, &slice_left, &next, &out_left);
    out.append(buffer, next);
    in_left -= slice - slice_left;
    // E2BIG: the buffer is full; the next round goes on from there.
    if (converted != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ: a character the code page lacks, or bytes that are not
    // UTF-8; EINVAL: a sequence cut short (slices end between characters,
    // so only by the end of the text or by a byte that cannot go on).
    const auto [character, length] = FirstCharacter(std::string_view(in, in_left));
    out += "&#";
    out += std::to_string(static_cast<uint32_t>(character));
    out += ';';
    in += length;
    in_left -= length;
  }
}

}  // namespace arbora::host
