#pragma once

// Automation text: counted strings of 16-bit characters. A text is empty
// exactly when its length is 0; a text of blanks is not empty. Conversion to
// and from UTF-8 happens only at the edges (files, sockets, the console).

#include <string>
#include <string_view>

namespace arbora::automation {

using String = std::u16string;
using StringView = std::u16string_view;

// Decodes UTF-8. Invalid or truncated sequences, overlong forms, encoded
// surrogates and values past U+10FFFF each become U+FFFD; never fails.
String FromUtf8(std::string_view utf8);

// Encodes as UTF-8. Code points above U+FFFF come from surrogate pairs; an
// unpaired surrogate becomes U+FFFD; never fails.
std::string ToUtf8(StringView text);

// ASCII-only case folding, as used for member names (Automation compares
// names without regard to letter case).
bool EqualsIgnoringCase(StringView a, StringView b);
bool EqualsIgnoringCase(StringView a, std::string_view ascii);

}  // namespace arbora::automation
