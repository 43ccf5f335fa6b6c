// Compares ASPNodes with a literal, slow model of the placement rule (a
// plain array, searched backwards and walked forwards exactly as the rule
// reads) on long seeded random sequences of Add, Remove and Key changes.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "TreeView/model/node_internal.h"
#include "TreeView/model/nodes.h"

namespace arbora {
namespace {

using automation::Status;
using automation::String;
using automation::Variant;

struct LiteralNode {
  String key;  // the Key property
  String relative_key;
  int level = 0;
  int children = 0;
  int index = 0;
};

struct LiteralEntry {
  String stored_key;
  std::shared_ptr<LiteralNode> node;
};

// The placement rule written straight down, on a plain array.
class LiteralNodes {
 public:
  // Returns the error number, 0 on success.
  int Add(const String& relative, const String& key, std::shared_ptr<LiteralNode>* added) {
    auto n = std::make_shared<LiteralNode>();
    n->relative_key = relative;
    n->key = key;
    const int count = static_cast<int>(list_.size());
    if (n->key.empty()) n->key = ToText(count + 1);
    n->index = count + 1;
    int error;
    if (relative.empty()) {
      error = StoreAt(count, n);
    } else {
      int p = FindKey(relative);
      if (p < 0) return 5;
      n->level = list_[p].node->level + 1;
      error = PlaceChild(n, relative);
      if (error == 0) ++list_[FindKey(relative)].node->children;
    }
    if (error) return error;
    last_ = n;
    last_key_ = n->key;
    *added = n;
    return 0;
  }

  int Remove(int position) {
    if (position < 1 || position > static_cast<int>(list_.size())) return 9;
    list_.erase(list_.begin() + (position - 1));
    return 0;
  }

  const std::vector<LiteralEntry>& list() const { return list_; }

 private:
  static String ToText(int v) {
    std::string s = std::to_string(v);
    return String(s.begin(), s.end());
  }
  int FindKey(const String& key) const {
    for (size_t i = 0; i < list_.size(); ++i) {
      if (list_[i].stored_key == key) return static_cast<int>(i);
    }
    return -1;
  }
  // Inserts before array index `at`.
  int StoreAt(int at, const std::shared_ptr<LiteralNode>& n) {
    if (FindKey(n->key) >= 0) return 457;
    list_.insert(list_.begin() + at, LiteralEntry{n->key, n});
    return 0;
  }
  int StoreAfterKey(const String& anchor, const std::shared_ptr<LiteralNode>& n) {
    if (FindKey(n->key) >= 0) return 457;
    int a = FindKey(anchor);
    if (a < 0) return 5;
    return StoreAt(a + 1, n);
  }
  int StoreBeforeKey(const String& anchor, const std::shared_ptr<LiteralNode>& n) {
    if (FindKey(n->key) >= 0) return 457;
    int a = FindKey(anchor);
    if (a < 0) return 5;
    return StoreAt(a, n);
  }

  int PlaceChild(const std::shared_ptr<LiteralNode>& n, const String& relative) {
    if (last_ && last_->relative_key == relative) return StoreAfterKey(last_key_, n);
    if (last_ && last_->key == relative) return StoreAfterKey(last_key_, n);
    int i = -1;
    for (int j = static_cast<int>(list_.size()) - 1; j >= 0; --j) {
      if (list_[j].node->relative_key == relative) {
        i = j;
        break;
      }
    }
    if (i < 0) return StoreAfterKey(relative, n);
    if (list_[i].node->children == 0) return StoreAfterKey(list_[i].stored_key, n);
    for (size_t j = i + 1; j < list_.size(); ++j) {
      if (list_[j].node->level <= n->level) return StoreBeforeKey(list_[j].stored_key, n);
    }
    return StoreAt(static_cast<int>(list_.size()), n);
  }

  std::vector<LiteralEntry> list_;
  std::shared_ptr<LiteralNode> last_;
  String last_key_;
};

class PlacementModel : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PlacementModel, FastStoreMatchesLiteralRule) {
  std::mt19937 rng(GetParam());
  auto real = automation::MakeRef<ASPNodes>();
  LiteralNodes model;
  // Pairs of (literal, real) for every node either side ever added.
  std::vector<std::pair<std::shared_ptr<LiteralNode>, Ref<ASPNode>>> made;
  std::unordered_map<const LiteralNode*, ASPNode*> real_of;
  auto pick = [&](int bound) { return static_cast<int>(rng() % static_cast<uint32_t>(bound)); };
  auto text = [](int v) {
    std::string s = std::to_string(v);
    return String(s.begin(), s.end());
  };

  for (int step = 0; step < 4000; ++step) {
    const int count = real->Count();
    const int op = pick(100);
    if (op < 70 || count == 0) {
      String relative;
      int shape = pick(10);
      if (shape < 2 || made.empty()) {
        relative.clear();  // top level
      } else if (shape < 9) {
        // Mostly recent nodes, so that subtrees grow deep and siblings
        // are added in interleaved orders.
        int back = std::min<int>(static_cast<int>(made.size()), 1 + pick(pick(2) ? 4 : 40));
        relative = made[made.size() - back].second->Key();
      } else {
        relative = text(pick(count + 5) + 1);  // maybe absent, maybe a generated key
      }
      String key;
      int key_shape = pick(10);
      if (key_shape < 3) key = text(pick(count + 8) + 1);  // may collide
      else if (key_shape < 8) key = u"k" + text(step);
      std::shared_ptr<LiteralNode> literal;
      int expected = model.Add(relative, key, &literal);
      NodeArguments args;
      if (!relative.empty()) args.relative = Variant::Text(relative);
      args.relationship = 1 + pick(4);
      if (!key.empty()) args.key = Variant::Text(key);
      auto added = real->Add(args);
      ASSERT_EQ(added.ok() ? 0 : added.status().number(), expected) << "step " << step;
      if (added.ok()) {
        made.emplace_back(literal, added.value());
        real_of[literal.get()] = added.value().get();
        EXPECT_EQ(added.value()->Index(), literal->index);
        EXPECT_EQ(NodeInternal::Level(*added.value()), literal->level);
      }
    } else if (op < 85) {
      int position = pick(count + 1) + 1;  // sometimes out of range
      int expected = model.Remove(position);
      Status s = real->Remove(Variant::Long(position));
      ASSERT_EQ(s.ok() ? 0 : s.number(), expected) << "step " << step;
    } else if (!made.empty()) {
      // Changing a Key property moves nothing but affects the quick check
      // that compares the last added node's Key with the parent key.
      auto& [literal, node] = made[pick(static_cast<int>(made.size()))];
      String key = text(pick(count + 3) + 1);
      literal->key = key;
      node->SetKey(key);
    }

    const auto& list = model.list();
    ASSERT_EQ(real->Count(), static_cast<int>(list.size()));
    if (step % 16 == 0 || real->Count() < 64) {
      for (size_t i = 0; i < list.size(); ++i) {
        auto at = real->ItemAt(static_cast<int32_t>(i + 1));
        ASSERT_TRUE(at.ok());
        ASSERT_EQ(at.value(), real_of[list[i].node.get()]) << "step " << step << " pos " << i + 1;
        auto by_key = real->ItemByKey(list[i].stored_key);
        ASSERT_TRUE(by_key.ok());
        ASSERT_EQ(by_key.value(), at.value());
        ASSERT_EQ(at.value()->Children(), list[i].node->children);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, PlacementModel, ::testing::Range(1u, 13u));

}  // namespace
}  // namespace arbora
