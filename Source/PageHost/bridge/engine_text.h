#pragma once

// Internal to the bridge: Automation text in and out of the script engine.
//
// The engine holds a string as bytes in an extension of UTF-8: each UTF-16
// code unit of a string made by a script (surrogates included, paired or
// not) is encoded on its own in up to three bytes, while text pushed from
// outside may also hold four-byte sequences. Automation text is UTF-16, so
// crossing over is exact for everything a script can build.

#include <string>
#include <string_view>

#include "Automation/text.h"
#include "duktape.h"

namespace arbora::host::bridge {

// Decodes an engine string. Four-byte sequences become surrogate pairs;
// bytes that start no sequence, and sequences the engine's extension uses
// for values past U+10FFFF, become U+FFFD.
automation::String FromEngineString(std::string_view bytes);

// Encodes `text` the way the engine encodes script strings: every code unit
// on its own, so that a pair reads back in a script as the same two units a
// string literal gives.
std::string ToEngineString(automation::StringView text);

// The string at `index` as Automation text. REQUIRES: it is a string.
automation::String TextAt(duk_context* ctx, duk_idx_t index);
void PushText(duk_context* ctx, automation::StringView text);

}  // namespace arbora::host::bridge
