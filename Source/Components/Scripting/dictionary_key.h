#pragma once

// What makes two dictionary keys the same key. Numbers of every subtype
// compare by value (1, CLng(1) and 1.0 are one key, and so are True and
// -1, and a date and its serial number), texts by their characters (in text mode without regard to
// ASCII letter case), objects by identity; a number and a text never match (1 and "1" are two
// keys), nor does Empty match 0 or "".

#include <cstddef>
#include <cstdint>

#include "Automation/status.h"
#include "Automation/text.h"
#include "Automation/variant.h"

namespace arbora::scripting {

// Dictionary.CompareMode's values; any other non-negative value (a locale's
// comparison on the platform) compares as text.
inline constexpr int32_t kBinaryCompare = 0;
inline constexpr int32_t kTextCompare = 1;

struct KeyIdentity {
  enum class Kind : uint8_t { kEmpty, kNull, kNumber, kText, kObject };
  Kind kind = Kind::kEmpty;
  double number = 0;                             // kNumber; every NaN is one value
  automation::String text;                       // kText; ASCII-lowered in text mode
  const automation::IUnknown* object = nullptr;  // kObject: its identity; Nothing is null

  friend bool operator==(const KeyIdentity&, const KeyIdentity&) = default;
};

struct KeyIdentityHash {
  size_t operator()(const KeyIdentity& key) const noexcept;
};

// The identity of `key` (read through references) under `compare_mode`.
// Errors: invalid procedure call (5) for a value that cannot be a key (an
// array, an Error value).
automation::ErrorOr<KeyIdentity> IdentityOfKey(const automation::Variant& key,
                                               int32_t compare_mode);

}  // namespace arbora::scripting
