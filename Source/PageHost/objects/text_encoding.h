#pragma once

// The encodings Server offers pages for putting text into markup and
// URLs. Pure functions, safe on any thread.

#include <string>
#include <string_view>

#include "Automation/text.h"

namespace arbora::host {

// `text` with & < > " ' replaced by &amp; &lt; &gt; &quot; &#39;, so that
// it stands for itself inside element content and quoted attribute values.
automation::String HtmlEncode(automation::StringView text);
// The same for UTF-8 text, appended to `out`.
void AppendHtmlEncoded(std::string& out, std::string_view utf8);

// `text` as UTF-8 for a query string component: A-Z a-z 0-9 - _ . ~ kept,
// a space as "+", every other byte as %XX (upper-case hex). An unpaired
// surrogate is encoded as U+FFFD.
automation::String UrlEncode(automation::StringView text);

}  // namespace arbora::host
