#pragma once

// How page texts are put into markup. The component inserts captions,
// colours and attribute text from the page script verbatim (pages rely on
// putting markup there); only two things are changed on the way, so that a
// key or a quote cannot break a link or a tag:
// - a key written into a URL has "%", "&", "#", "+", the double quote, the
//   space and the control characters percent-encoded (%XX, upper-case hex),
//   so that the next request reads back the same key;
// - a double quote inside a double-quoted attribute value is written as
//   &quot;.
//
// Markup is built in one of two encodings, named by its unit type: UTF-16
// text (char16_t), as Response.Write and ViewSource take it, or UTF-8 bytes
// (char), for a Response that takes bytes. The escapes change only ASCII
// characters, which are one unit in both encodings and never part of a
// UTF-8 multi-byte sequence, so they give the same markup over either:
// escaping a text's UTF-8 form gives the UTF-8 form of the escaped text.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "Automation/text.h"

namespace arbora {

template <class Char>
using MarkupText = std::basic_string<Char>;
template <class Char>
using MarkupView = std::type_identity_t<std::basic_string_view<Char>>;

// Instantiated for char and char16_t.
template <class Char>
void AppendUrlKey(MarkupText<Char>& out, MarkupView<Char> key);
template <class Char>
void AppendAttributeText(MarkupText<Char>& out, MarkupView<Char> text);
template <class Char>
void AppendDecimal(MarkupText<Char>& out, int32_t value);

// ASCII markup (a literal of the renderer), as it stands.
template <class Char>
void AppendAscii(MarkupText<Char>& out, std::string_view ascii) {
  out.append(ascii.begin(), ascii.end());
}

// A page text in the encoding of `out`: unchanged, or as ToUtf8 gives it.
// Texts are converted one by one; a row's conversion as a whole gives the
// same bytes, because every page text stands between two pieces of ASCII
// markup there, so no surrogate pair is split across two texts.
inline void AppendPageText(MarkupText<char16_t>& out, automation::StringView text) {
  out.append(text);
}
inline void AppendPageText(MarkupText<char>& out, automation::StringView text) {
  base::AppendUtf8Text(text, out);
}

}  // namespace arbora
