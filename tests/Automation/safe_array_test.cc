#include "Automation/safe_array.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "Automation/variant.h"

namespace arbora::automation {
namespace {

TEST(SafeArray, FirstSubscriptVariesFastest) {
  const ArrayBound bounds[] = {{1, 2}, {-1, 3}};  // (1 To 2, -1 To 1)
  ErrorOr<SafeArray> made = SafeArray::Create(ArrayElement::kVariant, bounds);
  ASSERT_TRUE(made.ok());
  const SafeArray& a = *made;
  EXPECT_EQ(a.dimensions(), 2);
  EXPECT_EQ(a.size(), 6u);
  EXPECT_EQ(a.bound(1), (ArrayBound{-1, 3}));
  EXPECT_EQ(a.upper(0), 2);
  EXPECT_EQ(a.upper(1), 1);
  struct Case {
    std::array<int32_t, 2> subscripts;
    size_t flat;
  } const cases[] = {{{1, -1}, 0}, {{2, -1}, 1}, {{1, 0}, 2}, {{2, 1}, 5}};
  for (const Case& c : cases) {
    ErrorOr<size_t> flat = a.FlatIndex(c.subscripts);
    ASSERT_TRUE(flat.ok()) << c.subscripts[0] << "," << c.subscripts[1];
    EXPECT_EQ(*flat, c.flat);
  }
  const std::vector<std::vector<int32_t>> outside = {{0, 0}, {3, 0}, {1, 2}, {1}, {1, 0, 0}};
  for (const auto& s : outside) {
    EXPECT_EQ(a.FlatIndex(s).status(), errors::SubscriptOutOfRange()) << s.size();
  }
}

TEST(SafeArray, ShapesAndLimits) {
  // An empty dimension, the undimensioned array and the dimension limit.
  const ArrayBound empty[] = {{0, 0}};
  ErrorOr<SafeArray> none = SafeArray::Create(ArrayElement::kByte, empty);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->size(), 0u);
  EXPECT_EQ(none->upper(0), -1);
  EXPECT_EQ(SafeArray().dimensions(), 0);
  EXPECT_EQ(SafeArray().FlatIndex({}).status(), errors::SubscriptOutOfRange());

  std::vector<ArrayBound> bounds(SafeArray::kMaxDimensions, ArrayBound{0, 1});
  EXPECT_TRUE(SafeArray::Create(ArrayElement::kVariant, bounds).ok());
  bounds.push_back({0, 1});
  EXPECT_EQ(SafeArray::Create(ArrayElement::kVariant, bounds).status(),
            errors::InvalidProcedureCall());
  const ArrayBound past_end[] = {{0x7FFFFFFF, 2}};
  EXPECT_EQ(SafeArray::Create(ArrayElement::kVariant, past_end).status(),
            errors::InvalidProcedureCall());
}

TEST(SafeArray, CopiesNeverSeeEachOthersWrites) {
  SafeArray original = SafeArray::Vector({Variant::Long(1), Variant::Text(u"a")});
  SafeArray copy = original;
  EXPECT_TRUE(copy.SharesElementsWith(original));
  copy.mutable_variants()[0] = Variant::Long(2);
  EXPECT_FALSE(copy.SharesElementsWith(original));
  EXPECT_EQ(original.variants()[0].long_value(), 1);
  EXPECT_EQ(copy.variants()[0].long_value(), 2);
  EXPECT_EQ(copy.variants()[1].text(), u"a");

  // The same through variants, and for bytes; a sole owner writes in place.
  const uint8_t data[] = {7, 8};
  Variant v = Variant::Array(SafeArray::Bytes(data));
  Variant w = v;
  SafeArray bytes = w.array();
  bytes.mutable_bytes()[1] = 9;
  EXPECT_EQ(v.array().bytes()[1], 8);
  EXPECT_EQ(bytes.bytes()[1], 9);
  const uint8_t* before = bytes.bytes().data();
  bytes.mutable_bytes()[0] = 1;
  EXPECT_EQ(bytes.bytes().data(), before);
}

TEST(SafeArray, VariantsReportArrayTypes) {
  const uint8_t data[] = {1};
  EXPECT_EQ(Variant::Array(SafeArray::Vector({})).type(), static_cast<VarType>(0x200C));
  EXPECT_EQ(Variant::Array(SafeArray::Bytes(data)).type(), static_cast<VarType>(0x2011));
  EXPECT_TRUE(IsArrayType(Variant::Array(SafeArray()).type()));
  EXPECT_FALSE(IsArrayType(VarType::kVariant));
  // Arrays of arrays: an element is a variant like any other.
  SafeArray outer = SafeArray::Vector({Variant::Array(SafeArray::Bytes(data))});
  EXPECT_EQ(outer.variants()[0].array().bytes()[0], 1);
}

}  // namespace
}  // namespace arbora::automation
