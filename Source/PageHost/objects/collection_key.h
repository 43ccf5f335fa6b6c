#pragma once

// How the page objects' collections read the key of Item: a number selects
// by position, counted from 1; anything else is a name.

#include <cstddef>
#include <cstdint>

#include "Automation/status.h"
#include "Automation/variant.h"

namespace arbora::host {

// Whether `key` (a plain value: references and default members already
// read through) selects by position: an Integer, Long or Double.
bool IsPositionKey(const automation::Variant& key);

// The 0-based index that the position `key` names in a collection of
// `count` entries. Errors: subscript-out-of-range outside 1..count; the
// conversion's own for a number out of Long's range.
automation::ErrorOr<size_t> PositionIn(const automation::Variant& key, size_t count);
// The same for a position already read as a number (Key(index)).
automation::ErrorOr<size_t> PositionIn(int32_t position, size_t count);

}  // namespace arbora::host
