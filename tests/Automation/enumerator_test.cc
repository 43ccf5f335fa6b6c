#include "Automation/enumerator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Automation/errors.h"

namespace arbora::automation {
namespace {

std::vector<Variant> Longs(int from, int to) {
  std::vector<Variant> values;
  for (int i = from; i <= to; ++i) values.push_back(Variant::Long(i));
  return values;
}

// Next(n) as the list of Long values it stored, checking that the slots past
// the fetched count were cleared.
std::vector<int32_t> Take(IEnumVariant& e, size_t n) {
  std::vector<Variant> out(n, Variant::Text(u"stale"));
  const ErrorOr<uint32_t> fetched = e.Next(out);
  EXPECT_TRUE(fetched.ok());
  std::vector<int32_t> values;
  for (size_t i = 0; i < n; ++i) {
    if (i < *fetched) {
      values.push_back(out[i].long_value());
    } else {
      EXPECT_TRUE(out[i].IsEmpty()) << "slot " << i;
    }
  }
  return values;
}

using Values = std::vector<int32_t>;

TEST(Enumerator, NextStopsAtTheEnd) {
  const Ref<IEnumVariant> e = MakeEnumerator(Longs(1, 5));
  EXPECT_EQ(Take(*e, 3), (Values{1, 2, 3}));
  EXPECT_EQ(Take(*e, 4), (Values{4, 5}));  // fewer than asked: the end
  EXPECT_EQ(Take(*e, 1), Values{});
  EXPECT_EQ(Take(*e, 0), Values{});
}

TEST(Enumerator, SkipCountsWhatItPassed) {
  const Ref<IEnumVariant> e = MakeEnumerator(Longs(1, 5));
  ErrorOr<uint32_t> skipped = e->Skip(2);
  ASSERT_TRUE(skipped.ok());
  EXPECT_EQ(*skipped, 2u);
  EXPECT_EQ(Take(*e, 1), Values{3});
  skipped = e->Skip(10);
  ASSERT_TRUE(skipped.ok());
  EXPECT_EQ(*skipped, 2u);
  EXPECT_EQ(Take(*e, 1), Values{});
  skipped = e->Skip(1);
  ASSERT_TRUE(skipped.ok());
  EXPECT_EQ(*skipped, 0u);
}

TEST(Enumerator, ResetStartsOver) {
  const Ref<IEnumVariant> e = MakeEnumerator(Longs(1, 3));
  EXPECT_EQ(Take(*e, 5), (Values{1, 2, 3}));
  ASSERT_TRUE(e->Reset().ok());
  EXPECT_EQ(Take(*e, 2), (Values{1, 2}));
}

TEST(Enumerator, CloneContinuesFromTheSamePositionIndependently) {
  const Ref<IEnumVariant> e = MakeEnumerator(Longs(1, 5));
  EXPECT_EQ(Take(*e, 2), (Values{1, 2}));
  ErrorOr<Ref<IEnumVariant>> clone = e->Clone();
  ASSERT_TRUE(clone.ok());
  EXPECT_EQ(Take(**clone, 2), (Values{3, 4}));
  EXPECT_EQ(Take(*e, 1), Values{3});
  ASSERT_TRUE((*clone)->Reset().ok());
  EXPECT_EQ(Take(*e, 1), Values{4});
  EXPECT_EQ(Take(**clone, 1), Values{1});
}

// A live sequence: reads are counted, and its length can change.
class Counting final : public VariantSequence {
 public:
  size_t Size() const override { return size; }
  Variant At(size_t index) const override {
    ++reads;
    return Variant::Long(static_cast<int32_t>(index) + 1);
  }
  size_t size = 100;
  mutable int reads = 0;
};

TEST(Enumerator, ReadsTheSequenceOnDemandAndFollowsItsLength) {
  const auto sequence = std::make_shared<Counting>();
  const Ref<IEnumVariant> e = MakeEnumerator(sequence);
  EXPECT_EQ(sequence->reads, 0);
  EXPECT_EQ(Take(*e, 2), (Values{1, 2}));
  ASSERT_TRUE(e->Skip(50).ok());
  EXPECT_EQ(sequence->reads, 2) << "skipping reads nothing";

  sequence->size = 10;  // shrank below the position
  EXPECT_EQ(Take(*e, 3), Values{});
  ErrorOr<uint32_t> skipped = e->Skip(1);
  ASSERT_TRUE(skipped.ok());
  EXPECT_EQ(*skipped, 0u);
  sequence->size = 54;
  EXPECT_EQ(Take(*e, 3), (Values{53, 54}));
}

TEST(Enumerator, AnswersItsInterfacesOnly) {
  const Ref<IEnumVariant> e = MakeEnumerator(Longs(1, 1));
  ErrorOr<Ref<IEnumVariant>> again = QueryAs<IEnumVariant>(*e);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->get(), e.get());
  EXPECT_EQ(IdentityOf(e.get()), static_cast<IUnknown*>(e.get()));
  void* p = nullptr;
  EXPECT_EQ(e->QueryInterface(IDispatch::kIid, &p).code(), errors::kNoInterfaceCode);
  EXPECT_EQ(p, nullptr);
}

}  // namespace
}  // namespace arbora::automation
