#include "Base/hex.h"

#include <gtest/gtest.h>

#include <string_view>

namespace arbora::base {
namespace {

TEST(HexDigitValue, AcceptsTheSixteenDigitsInEitherCase) {
  constexpr std::string_view kLower = "0123456789abcdef";
  constexpr std::string_view kUpper = "0123456789ABCDEF";
  for (char32_t c = 0; c < 0x400; ++c) {
    int want = -1;
    for (int v = 0; v < 16; ++v) {
      if (c == static_cast<char32_t>(kLower[v]) || c == static_cast<char32_t>(kUpper[v])) want = v;
    }
    EXPECT_EQ(HexDigitValue(c), want) << static_cast<unsigned>(c);
  }
  // Units that truncate to a digit's byte are no digits.
  EXPECT_EQ(HexDigitValue(U'\u0141'), -1);
  EXPECT_EQ(HexDigitValue(U'\U00010030'), -1);
}

TEST(HexDigit, WritesEachValueBackAsItsDigit) {
  for (unsigned v = 0; v < 16; ++v) {
    EXPECT_EQ(HexDigitValue(UpperHexDigit(v)), static_cast<int>(v));
    EXPECT_EQ(HexDigitValue(LowerHexDigit(v)), static_cast<int>(v));
  }
  EXPECT_EQ(UpperHexDigit(10), 'A');
  EXPECT_EQ(LowerHexDigit(15), 'f');
}

}  // namespace
}  // namespace arbora::base
