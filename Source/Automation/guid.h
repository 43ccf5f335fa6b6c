#pragma once

// 128-bit identifiers of interfaces, classes and type libraries, in the
// platform's field layout so they print and compare the usual way.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace arbora::automation {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};

  friend constexpr bool operator==(const Guid&, const Guid&) = default;
  friend constexpr auto operator<=>(const Guid&, const Guid&) = default;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex.
std::string ToString(const Guid& guid);
// Accepts the form above, with or without braces, either letter case.
std::optional<Guid> ParseGuid(std::string_view text);

}  // namespace arbora::automation
