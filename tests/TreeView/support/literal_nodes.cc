#include "literal_nodes.h"

#include <string>

#include "Automation/status.h"
#include "TreeView/model/node_internal.h"

namespace arbora::testing {

using automation::Status;
using automation::String;
using automation::Variant;
using automation::VarType;

namespace {

constexpr int kInvalidCall = 5;
constexpr int kOutOfRange = 9;
constexpr int kTypeMismatch = 13;
constexpr int kDuplicateKey = 457;

String ToText(int v) {
  std::string s = std::to_string(v);
  return String(s.begin(), s.end());
}

// For messages: the key's code units as ASCII, others as '?'.
std::string Shown(const String& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::string Mismatch(const char* what, int real, int expected) {
  return std::string(what) + ": real " + std::to_string(real) + ", model " +
         std::to_string(expected);
}

}  // namespace

int LiteralNodes::Add(const String& relative, const String& key,
                      std::shared_ptr<LiteralNode>* added) {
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
    const int p = FindKey(relative);
    if (p < 0) return kInvalidCall;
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

int LiteralNodes::Remove(int position) {
  if (!At(position)) return kOutOfRange;
  list_.erase(list_.begin() + (position - 1));
  return 0;
}

const LiteralEntry* LiteralNodes::At(int position) const {
  if (position < 1 || position > static_cast<int>(list_.size())) return nullptr;
  return &list_[position - 1];
}

const LiteralEntry* LiteralNodes::Find(const String& key) const {
  const int i = FindKey(key);
  return i < 0 ? nullptr : &list_[i];
}

int LiteralNodes::FindKey(const String& key) const {
  for (size_t i = 0; i < list_.size(); ++i) {
    if (list_[i].stored_key == key) return static_cast<int>(i);
  }
  return -1;
}

// Inserts before array index `at`.
int LiteralNodes::StoreAt(int at, const std::shared_ptr<LiteralNode>& n) {
  if (FindKey(n->key) >= 0) return kDuplicateKey;
  list_.insert(list_.begin() + at, LiteralEntry{n->key, n});
  return 0;
}

int LiteralNodes::StoreAfterKey(const String& anchor, const std::shared_ptr<LiteralNode>& n) {
  if (FindKey(n->key) >= 0) return kDuplicateKey;
  const int a = FindKey(anchor);
  if (a < 0) return kInvalidCall;
  return StoreAt(a + 1, n);
}

int LiteralNodes::StoreBeforeKey(const String& anchor, const std::shared_ptr<LiteralNode>& n) {
  if (FindKey(n->key) >= 0) return kDuplicateKey;
  const int a = FindKey(anchor);
  if (a < 0) return kInvalidCall;
  return StoreAt(a, n);
}

int LiteralNodes::PlaceChild(const std::shared_ptr<LiteralNode>& n, const String& relative) {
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

PlacementCheck::PlacementCheck() : real_(automation::MakeRef<ASPNodes>()) {}

std::string PlacementCheck::Add(const String& relative, const String& key, int32_t relationship) {
  std::shared_ptr<LiteralNode> literal;
  const int expected = model_.Add(relative, key, &literal);
  NodeArguments args;
  if (!relative.empty()) args.relative = Variant::Text(relative);
  args.relationship = relationship;
  if (!key.empty()) args.key = Variant::Text(key);
  auto added = real_->Add(args);
  const int got = added.ok() ? 0 : added.status().number();
  if (got != expected) return Mismatch("Add error", got, expected);
  if (!added.ok()) return "";
  const ASPNode& node = *added.value();
  made_.emplace_back(literal, added.value());
  real_of_[literal.get()] = &node;
  if (node.Index() != literal->index) return Mismatch("Index", node.Index(), literal->index);
  if (NodeInternal::Level(node) != literal->level) {
    return Mismatch("Level", NodeInternal::Level(node), literal->level);
  }
  return "";
}

std::pair<const LiteralEntry*, int> PlacementCheck::Expected(const Variant& index_or_key) const {
  const LiteralEntry* entry = nullptr;
  int error = kOutOfRange;
  switch (index_or_key.type()) {
    case VarType::kString:
      entry = model_.Find(index_or_key.text());
      error = kInvalidCall;
      break;
    case VarType::kEmpty:
      break;  // position 0
    case VarType::kInteger:
    case VarType::kLong:
    case VarType::kBoolean: {
      auto position = automation::ToLong(index_or_key);
      if (position.ok()) entry = model_.At(position.value());
      break;
    }
    default:
      error = kTypeMismatch;
      break;
  }
  return {entry, entry ? 0 : error};
}

std::string PlacementCheck::Remove(const Variant& index_or_key) {
  const auto [entry, expected] = Expected(index_or_key);
  // The model's entry index must be taken before the real store changes.
  int position = 0;
  if (entry) position = static_cast<int>(entry - model_.list().data()) + 1;
  const Status s = real_->Remove(index_or_key);
  const int got = s.ok() ? 0 : s.number();
  if (got != expected) return Mismatch("Remove error", got, expected);
  if (entry) model_.Remove(position);
  return "";
}

std::string PlacementCheck::Item(const Variant& index_or_key) const {
  const auto [entry, expected] = Expected(index_or_key);
  auto item = real_->Item(index_or_key);
  const int got = item.ok() ? 0 : item.status().number();
  if (got != expected) return Mismatch("Item error", got, expected);
  if (entry && item.value().get() != real_of_.at(entry->node.get())) return "Item: another node";
  return "";
}

void PlacementCheck::SetKey(size_t made_index, const String& key) {
  auto& [literal, node] = made_[made_index];
  literal->key = key;
  node->SetKey(key);
}

std::string PlacementCheck::Compare(bool full) const {
  const auto& list = model_.list();
  if (real_->Count() != static_cast<int>(list.size())) {
    return Mismatch("Count", real_->Count(), static_cast<int>(list.size()));
  }
  if (!full) return "";
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string where = " at position " + std::to_string(i + 1);
    auto at = real_->ItemAt(static_cast<int32_t>(i + 1));
    if (!at.ok()) return "ItemAt failed" + where;
    if (at.value() != real_of_.at(list[i].node.get())) return "another node" + where;
    auto by_key = real_->ItemByKey(list[i].stored_key);
    if (!by_key.ok() || by_key.value() != at.value()) {
      return "ItemByKey(" + Shown(list[i].stored_key) + ") differs" + where;
    }
    if (at.value()->Children() != list[i].node->children) {
      return Mismatch(("Children" + where).c_str(), at.value()->Children(), list[i].node->children);
    }
  }
  return "";
}

}  // namespace arbora::testing
