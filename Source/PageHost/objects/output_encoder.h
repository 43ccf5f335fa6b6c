#pragma once

// Converts the UTF-8 text a page writes into the code page its output is
// sent in. For UTF-8 (the default) text is copied as it stands, with no
// converter at all.
//
// A character the code page has no byte sequence for is written as an HTML
// numeric character reference ("&#8364;"): a browser reads it back as
// exactly that character, in content and in attribute values alike, where
// a "?" would lose it for good. (Outside markup, in a text/plain answer,
// the reference shows as written.) Bytes that are not UTF-8 are taken as
// U+FFFD each and treated the same way.
//
// An OutputEncoder is used by one thread.

#include <string>
#include <string_view>

#include "Automation/code_pages.h"

namespace arbora::host {

class OutputEncoder {
 public:
  OutputEncoder() = default;  // UTF-8
  ~OutputEncoder();
  OutputEncoder(const OutputEncoder&) = delete;
  OutputEncoder& operator=(const OutputEncoder&) = delete;

  const automation::CodePage& code_page() const { return *code_page_; }
  // Converts to `page` from now on. Returns false, and keeps the code page
  // it had, when the system's iconv cannot convert to it.
  bool SetCodePage(const automation::CodePage& page);

  // Appends `utf8`, converted, to `out`.
  void Append(std::string_view utf8, std::string& out);

 private:
  const automation::CodePage* code_page_ = automation::FindCodePage(automation::kUtf8CodePage);
  // The iconv descriptor from UTF-8 to the code page; null for UTF-8.
  void* converter_ = nullptr;
};

}  // namespace arbora::host
