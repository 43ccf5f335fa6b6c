#pragma once

// A literal, slow model of ASPNodes' placement rule (a plain array, searched
// backwards and walked forwards exactly as the rule reads), and a check that
// applies the same calls to a real ASPNodes and to the model and reports the
// first way they disagree. Shared by the seeded model test and the
// byte-driven fuzzer, so both judge the store by the same reading of the
// rule.
//
// Used by one thread; nothing is locked.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Automation/ref.h"
#include "Automation/text.h"
#include "Automation/variant.h"
#include "TreeView/model/nodes.h"

namespace arbora::testing {

struct LiteralNode {
  automation::String key;  // the Key property
  automation::String relative_key;
  int level = 0;
  int children = 0;
  int index = 0;
};

struct LiteralEntry {
  automation::String stored_key;  // the key the entry was stored under
  std::shared_ptr<LiteralNode> node;
};

class LiteralNodes {
 public:
  // Returns the error number, 0 on success (and then sets *added).
  int Add(const automation::String& relative, const automation::String& key,
          std::shared_ptr<LiteralNode>* added);
  // `position` is 1-based. Returns the error number, 0 on success.
  int Remove(int position);

  // The entry at `position` (1-based), or null.
  const LiteralEntry* At(int position) const;
  // The entry stored under `key`, or null.
  const LiteralEntry* Find(const automation::String& key) const;

  const std::vector<LiteralEntry>& list() const { return list_; }

 private:
  int FindKey(const automation::String& key) const;
  int StoreAt(int at, const std::shared_ptr<LiteralNode>& n);
  int StoreAfterKey(const automation::String& anchor, const std::shared_ptr<LiteralNode>& n);
  int StoreBeforeKey(const automation::String& anchor, const std::shared_ptr<LiteralNode>& n);
  int PlaceChild(const std::shared_ptr<LiteralNode>& n, const automation::String& relative);

  std::vector<LiteralEntry> list_;
  std::shared_ptr<LiteralNode> last_;
  automation::String last_key_;
};

// Every method that compares returns an empty string when the real store
// and the model agree, else a description of the first disagreement.
class PlacementCheck {
 public:
  PlacementCheck();

  // Add with the given parent key and Key (each omitted when empty).
  std::string Add(const automation::String& relative, const automation::String& key,
                  int32_t relationship);
  // Remove and Item with a position or key of any Variant type the store
  // takes: the expected result comes from the model's own reading of the
  // index (numbers and Empty as positions, text as a key, Null refused).
  std::string Remove(const automation::Variant& index_or_key);
  std::string Item(const automation::Variant& index_or_key) const;
  // Sets the Key property of the node added `made_index`-th (0-based) on
  // both sides; nothing moves, but the quick check of the last added node
  // reads Key. REQUIRES: made_index < made().
  void SetKey(size_t made_index, const automation::String& key);

  // Count always; with `full`, also every position's node, its lookup by
  // stored key and its child count.
  std::string Compare(bool full) const;

  size_t made() const { return made_.size(); }
  // The real node added `made_index`-th. REQUIRES: made_index < made().
  const ASPNode& MadeNode(size_t made_index) const { return *made_[made_index].second; }
  const automation::Ref<ASPNodes>& real() const { return real_; }

 private:
  // The model's answer to Item/Remove: the entry, or the error number.
  std::pair<const LiteralEntry*, int> Expected(const automation::Variant& index_or_key) const;

  automation::Ref<ASPNodes> real_;
  LiteralNodes model_;
  // Pairs of (literal, real) for every node either side ever added.
  std::vector<std::pair<std::shared_ptr<LiteralNode>, automation::Ref<ASPNode>>> made_;
  std::unordered_map<const LiteralNode*, const ASPNode*> real_of_;
};

}  // namespace arbora::testing
