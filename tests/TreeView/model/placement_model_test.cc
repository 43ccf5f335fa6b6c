// Compares ASPNodes with a literal, slow model of the placement rule (see
// literal_nodes.h) on long seeded random sequences of Add, Remove, Item and
// Key changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "literal_nodes.h"

namespace arbora {
namespace {

using automation::String;
using automation::Variant;
using testing::PlacementCheck;

class PlacementModel : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PlacementModel, FastStoreMatchesLiteralRule) {
  std::mt19937 rng(GetParam());
  PlacementCheck check;
  auto pick = [&](int bound) { return static_cast<int>(rng() % static_cast<uint32_t>(bound)); };
  auto text = [](int v) {
    std::string s = std::to_string(v);
    return String(s.begin(), s.end());
  };

  for (int step = 0; step < 4000; ++step) {
    const int count = check.real()->Count();
    const int made = static_cast<int>(check.made());
    const int op = pick(100);
    if (op < 70 || count == 0) {
      String relative;
      const int shape = pick(10);
      if (shape < 2 || made == 0) {
        relative.clear();  // top level
      } else if (shape < 9) {
        // Mostly recent nodes, so that subtrees grow deep and siblings
        // are added in interleaved orders.
        const int back = std::min(made, 1 + pick(pick(2) ? 4 : 40));
        relative = check.MadeNode(made - back).Key();
      } else {
        relative = text(pick(count + 5) + 1);  // maybe absent, maybe a generated key
      }
      String key;
      const int key_shape = pick(10);
      if (key_shape < 3)
        key = text(pick(count + 8) + 1);  // may collide
      else if (key_shape < 8)
        key = u"k" + text(step);
      ASSERT_EQ(check.Add(relative, key, 1 + pick(4)), "") << "step " << step;
    } else if (op < 85) {
      const int position = pick(count + 1) + 1;  // sometimes out of range
      ASSERT_EQ(check.Remove(Variant::Long(position)), "") << "step " << step;
    } else if (op < 90) {
      const Variant index = pick(2) ? Variant::Integer(static_cast<int16_t>(pick(count + 2)))
                                    : Variant::Text(text(pick(count + 4) + 1));
      ASSERT_EQ(check.Item(index), "") << "step " << step;
    } else if (made > 0) {
      // Changing a Key property moves nothing but affects the quick check
      // that compares the last added node's Key with the parent key.
      check.SetKey(pick(made), text(pick(count + 3) + 1));
    }
    ASSERT_EQ(check.Compare(step % 16 == 0 || count < 64), "") << "step " << step;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, PlacementModel, ::testing::Range(1u, 13u));

}  // namespace
}  // namespace arbora
