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

#include "Automation/text.h"

namespace arbora {

void AppendUrlKey(automation::String& out, automation::StringView key);
void AppendAttributeText(automation::String& out, automation::StringView text);
void AppendDecimal(automation::String& out, int32_t value);

}  // namespace arbora
