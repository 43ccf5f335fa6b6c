#pragma once

// Automation text: counted strings of 16-bit characters. A text is empty
// exactly when its length is 0; a text of blanks is not empty. Conversion to
// and from UTF-8 happens only at the edges (files, sockets, the console),
// with the codec of Base; member names compare by ASCII-only folding
// (Base/ascii.h).

#include <string>
#include <string_view>

#include "Base/utf.h"

namespace arbora::automation {

using String = std::u16string;
using StringView = std::u16string_view;

using base::FromUtf8;
using base::ToUtf8;

}  // namespace arbora::automation
