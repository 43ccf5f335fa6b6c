#include "TreeView/model/nodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TreeView/model/node_internal.h"

namespace arbora {
namespace {

using automation::MakeRef;
using automation::String;
using automation::Variant;

String U(const char* s) { return automation::FromUtf8(s); }

struct Spec {
  const char* parent;  // "" for top level
  const char* key;
};

class Tree {
 public:
  Tree() : nodes_(MakeRef<ASPNodes>()) {}

  Ref<ASPNode> Add(const char* parent, const char* key, int32_t relationship = 4) {
    auto r = TryAdd(parent, key, relationship);
    EXPECT_TRUE(r.ok()) << "Add " << key << ": " << automation::ToUtf8(r.status().description());
    return r.ok() ? r.value() : nullptr;
  }
  automation::ErrorOr<Ref<ASPNode>> TryAdd(const char* parent, const char* key,
                                           int32_t relationship = 4) {
    NodeArguments args;
    if (parent) args.relative = Variant::Text(U(parent));
    args.relationship = relationship;
    if (key) args.key = Variant::Text(U(key));
    args.text = Variant::Text(U(key ? key : "?"));
    return nodes_->Add(args);
  }
  void AddAll(std::initializer_list<Spec> specs) {
    for (const Spec& s : specs) Add(s.parent, s.key);
  }
  // The stored keys in list order, blank-separated.
  std::string Order() const {
    std::string out;
    for (const auto& n : nodes_->Snapshot()) {
      if (!out.empty()) out += ' ';
      out += automation::ToUtf8(n->Key());
    }
    return out;
  }
  ASPNodes& nodes() { return *nodes_; }
  Ref<ASPNodes> nodes_;
};

TEST(NodeDefaults, FreshNodeFromTextOnlyAdd) {
  auto nodes = MakeRef<ASPNodes>();
  NodeArguments args;
  args.text = Variant::Text(u"Docs");
  auto r = nodes->Add(args);
  ASSERT_TRUE(r.ok());
  ASPNode& n = *r.value();
  EXPECT_EQ(n.Key(), u"1");
  EXPECT_EQ(n.Text(), u"Docs");
  for (StringView s : {n.Image(), n.ExpandedImage(), n.URL(), n.Target(), n.ToolTipText(),
                       n.ForeColor(), n.DHTML(), n.FullPath()}) {
    EXPECT_TRUE(s.empty());
  }
  EXPECT_EQ(n.Bold(), 0);
  EXPECT_EQ(n.Expanded(), 0);
  EXPECT_EQ(n.Children(), 0);
  EXPECT_EQ(n.Index(), 1);
  EXPECT_EQ(NodeInternal::Level(n), 0);
  EXPECT_FALSE(n.Root());
  EXPECT_FALSE(n.Parent());
  EXPECT_FALSE(n.Child());
}

TEST(NodeProperties, LetsStoreAsGivenAndEnsureVisibleTouchesOnlyTheNode) {
  Tree t;
  auto root = t.Add("", "r");
  auto child = t.Add("r", "c");
  child->SetBold(7);
  EXPECT_EQ(child->Bold(), 7);
  child->SetToolTipText(u"  spaced  ");
  EXPECT_EQ(child->ToolTipText(), u"  spaced  ");
  child->EnsureVisible();
  child->EnsureVisible();
  EXPECT_EQ(child->Expanded(), automation::kTrue);
  EXPECT_EQ(root->Expanded(), automation::kFalse);
}

TEST(NodeLinks, ChildrenCountAndFirstChild) {
  Tree t;
  auto r = t.Add("", "r");
  auto a = t.Add("r", "a");
  EXPECT_EQ(r->Children(), 1);
  EXPECT_EQ(r->Child(), a);
  auto b = t.Add("r", "b");
  EXPECT_EQ(r->Children(), 2);
  EXPECT_EQ(r->Child(), a);
  EXPECT_EQ(b->Parent(), r);
  EXPECT_EQ(b->Root(), r);
  EXPECT_EQ(NodeInternal::Level(*b), 1);
  auto top2 = t.Add("", "t2");
  EXPECT_EQ(top2->Root(), r);
  EXPECT_EQ(top2->Index(), 4);
}

TEST(NodeLinks, KeyLetDoesNotRekey) {
  Tree t;
  auto a = t.Add("", "a");
  a->SetKey(u"z");
  EXPECT_EQ(t.nodes().Item(Variant::Text(u"a")).value(), a);
  EXPECT_EQ(t.nodes().Item(Variant::Text(u"z")).status().number(), 5);
}

struct OrderCase {
  const char* name;
  std::vector<Spec> adds;
  const char* order;
};

class NodeListOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(NodeListOrder, StoresInDisplayOrder) {
  Tree t;
  for (const Spec& s : GetParam().adds) t.Add(s.parent, s.key);
  EXPECT_EQ(t.Order(), GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NodeListOrder,
    ::testing::Values(
        OrderCase{"TopLevelAppends", {{"", "a"}, {"", "b"}, {"", "c"}}, "a b c"},
        OrderCase{"ChildAfterParentsSubtree",
                  {{"", "R"}, {"R", "A"}, {"R", "B"}, {"A", "A1"}},
                  "R A A1 B"},
        OrderCase{"LaterSiblingAtEndOfSubtree",
                  {{"", "R"}, {"R", "A"}, {"R", "B"}, {"A", "A1"}, {"R", "C"}},
                  "R A A1 B C"},
        OrderCase{"SiblingSearchFindsLastSiblingWithoutChildren",
                  {{"", "R"}, {"R", "A"}, {"R", "B"}, {"A", "A1"}, {"R", "C"}, {"A", "A2"}},
                  "R A A1 A2 B C"},
        OrderCase{"WalkSkipsDeeperSubtree",
                  {{"", "R"}, {"R", "A"}, {"A", "A1"}, {"A1", "A1x"}, {"R", "B"}, {"A", "A3"}},
                  "R A A1 A1x A3 B"},
        OrderCase{"WalkRunsPastTheEnd",
                  {{"", "R"}, {"R", "C"}, {"C", "C1"}, {"C1", "C1a"}, {"", "T"}, {"C", "C2"}},
                  "R C C1 C1a C2 T"},
        OrderCase{"WalkToEndOfList",
                  {{"", "R"}, {"R", "C"}, {"C", "C1"}, {"C1", "C1a"}, {"R", "D"}, {"C", "C2"}},
                  "R C C1 C1a C2 D"},
        OrderCase{"FirstChildOfEarlierNode",
                  {{"", "a"}, {"", "b"}, {"a", "a1"}, {"b", "b1"}, {"a", "a2"}},
                  "a a1 a2 b b1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NodeListOrder, RelationshipsOneToFourAndOthersPlaceAlike) {
  for (int32_t rel : {1, 2, 3, 4, 0, 9, -1}) {
    Tree t;
    t.Add("", "R");
    t.Add("R", "A", rel);
    t.Add("", "S");
    t.Add("R", "B", rel);
    EXPECT_EQ(t.Order(), "R A B S") << rel;
  }
}

TEST(NodeListOrder, EmptyRelativeMakesTopLevelEvenAsChild) {
  Tree t;
  t.Add("", "R");
  auto n = t.Add("", "x", 4);
  EXPECT_FALSE(n->Parent());
  auto omitted = t.Add(nullptr, "y", 4);
  EXPECT_FALSE(omitted->Parent());
  EXPECT_EQ(t.Order(), "R x y");
}

TEST(NodeListFailures, AbsentParentChangesNothing) {
  Tree t;
  auto r = t.Add("", "R");
  auto failed = t.TryAdd("missing", "x");
  EXPECT_EQ(failed.status().number(), 5);
  EXPECT_EQ(failed.status().description(), u"Invalid procedure call or argument");
  EXPECT_EQ(t.nodes().Count(), 1);
  // LastAdded unchanged: the next child of R still takes the quick path.
  t.Add("R", "a");
  EXPECT_EQ(t.Order(), "R a");
}

TEST(NodeListFailures, DuplicateKeyLeavesParentUntouched) {
  Tree t;
  auto r = t.Add("", "R");
  t.Add("R", "a");
  auto failed = t.TryAdd("R", "a");
  EXPECT_EQ(failed.status().number(), 457);
  EXPECT_EQ(r->Children(), 1);
  EXPECT_EQ(t.nodes().Count(), 2);
  auto top = t.TryAdd("", "R");
  EXPECT_EQ(top.status().number(), 457);
}

TEST(NodeListFailures, FirstChildFailureLeavesNoChildLink) {
  Tree t;
  auto r = t.Add("", "R");
  auto x = t.Add("", "x");
  EXPECT_EQ(t.TryAdd("R", "x").status().number(), 457);
  EXPECT_EQ(r->Children(), 0);
  EXPECT_FALSE(r->Child());
}

TEST(NodeListFailures, RemovedLastAddedMakesQuickPathFail) {
  Tree t;
  t.Add("", "R");
  t.Add("R", "a");
  ASSERT_TRUE(t.nodes().Remove(Variant::Text(u"a")).ok());
  auto failed = t.TryAdd("R", "b");
  EXPECT_EQ(failed.status().number(), 5);
  EXPECT_EQ(t.nodes().ItemByKey(u"R").value()->Children(), 1);
}

TEST(NodeListKeys, GeneratedKeyIsCountPlusOneAfterRemove) {
  for (const char* removed : {"1", "3"}) {
    Tree t;
    for (int i = 0; i < 3; ++i) t.Add("", nullptr);
    ASSERT_TRUE(t.nodes().Remove(Variant::Text(U(removed))).ok());
    auto added = t.TryAdd("", nullptr);
    if (std::string(removed) == "1") {
      EXPECT_EQ(added.status().number(), 457);  // "3" is still stored
    } else {
      ASSERT_TRUE(added.ok());
      EXPECT_EQ(added.value()->Key(), u"3");
      EXPECT_EQ(added.value()->Index(), 3);
    }
  }
}

TEST(NodeListItem, NumberIsPositionTextIsKey) {
  Tree t;
  t.Add("", "2");
  auto second = t.Add("", "x");
  t.Add("2", "c");  // stored between, arrival number 3
  ASPNodes& n = t.nodes();
  EXPECT_EQ(n.Item(Variant::Long(2)).value()->Key(), u"c");
  EXPECT_EQ(n.Item(Variant::Text(u"2")).value()->Key(), u"2");
  EXPECT_EQ(n.Item(Variant::Double(2.5)).value()->Key(), u"c");  // rounds half to even
  EXPECT_EQ(n.Item(Variant::Integer(3)).value(), second);
  EXPECT_EQ(n.Item(Variant::Long(2)).value()->Index(), 3);
  Variant by_ref_target = Variant::Text(u"x");
  EXPECT_EQ(n.Item(Variant::Reference(&by_ref_target)).value(), second);

  struct Bad {
    Variant index;
    int number;
  };
  for (const Bad& bad :
       {Bad{Variant::Long(0), 9}, Bad{Variant::Long(4), 9}, Bad{Variant::Long(-1), 9},
        Bad{Variant(), 9}, Bad{Variant::Text(u"X"), 5}, Bad{Variant::Text(u""), 5},
        Bad{Variant::Null(), 13}, Bad{Variant::Double(1e12), 6}}) {
    EXPECT_EQ(n.Item(bad.index).status().number(), bad.number);
    EXPECT_EQ(n.Remove(bad.index).number(), bad.number);
  }
  EXPECT_EQ(n.Count(), 3);
}

TEST(NodeListRemove, TakesOutOnlyTheOneEntry) {
  Tree t;
  auto r = t.Add("", "r");
  auto a = t.Add("r", "a");
  auto a1 = t.Add("a", "a1");
  ASSERT_TRUE(t.nodes().Remove(Variant::Text(u"a")).ok());
  EXPECT_EQ(t.Order(), "r a1");
  EXPECT_EQ(r->Children(), 1);
  EXPECT_EQ(r->Child(), a);  // the script still holds it
  EXPECT_EQ(a->Parent(), r);
  EXPECT_EQ(a1->Parent(), a);
  EXPECT_EQ(a->Children(), 1);
}

TEST(NodeLifetime, LinksReadLiveOrNoneAfterCollectionIsGone) {
  Ref<ASPNode> parent, leaf;
  {
    Tree t;
    parent = t.Add("", "r");
    t.Add("r", "a");
    leaf = t.Add("a", "a1");
  }
  // The leaf owns its parent chain; the parent's first child is kept alive
  // by the leaf's Parent link.
  EXPECT_EQ(leaf->Parent()->Parent(), parent);
  EXPECT_EQ(leaf->Root(), parent);
  EXPECT_EQ(parent->Child(), leaf->Parent());
  leaf.reset();
  EXPECT_FALSE(parent->Child());  // nothing holds the child any more
  EXPECT_EQ(parent->Text(), u"r");
  EXPECT_EQ(parent->Children(), 1);
}

TEST(NodeLifetime, HeldNodesKeepTheirTextsWhileOthersAreReused) {
  // Removed nodes nobody holds give their storage to later Adds; held ones
  // keep theirs, and their texts, past the collection.
  Ref<ASPNode> held, removed_held;
  {
    Tree t;
    t.Add("", "r");
    for (int i = 0; i < 2000; ++i) {
      const std::string key = "k" + std::to_string(i);
      t.Add(i % 3 || i == 0 ? "r" : "k1", key.c_str());
    }
    held = t.nodes().Item(Variant::Text(u"k1999")).value();
    removed_held = t.nodes().Item(Variant::Text(u"k3")).value();
    for (int i = 0; i < 1000; ++i) {
      ASSERT_TRUE(t.nodes().Remove(Variant::Long(2)).ok());
    }
    for (int i = 0; i < 1000; ++i) {
      const std::string key = "again" + std::to_string(i);
      t.Add("r", key.c_str());
    }
    EXPECT_EQ(removed_held->Key(), u"k3");
    held->SetText(u"changed");
  }
  EXPECT_EQ(held->Key(), u"k1999");
  EXPECT_EQ(held->Text(), u"changed");
  EXPECT_EQ(NodeInternal::RelativeKey(*held), u"r");
  EXPECT_EQ(held->Parent()->Key(), u"r");
  EXPECT_EQ(removed_held->Key(), u"k3");
  EXPECT_EQ(NodeInternal::RelativeKey(*removed_held), u"k1");
  held.reset();
  EXPECT_EQ(removed_held->Root()->Key(), u"r");
}

TEST(NodeLifetime, ReleasesEveryNode) {
  // Counts live nodes through a weak link per node: all gone with the
  // collection, parent/first-child pairs included.
  std::vector<automation::WeakRef<ASPNode>> watch;
  {
    Tree t;
    t.Add("", "r");
    for (int i = 0; i < 50; ++i) {
      std::string parent = i < 3 ? "r" : "n" + std::to_string(i / 3);
      std::string key = "n" + std::to_string(i + 1);
      t.Add(parent.c_str(), key.c_str());
    }
    for (const auto& n : t.nodes().Snapshot()) watch.emplace_back(n.get());
  }
  for (const auto& w : watch) EXPECT_FALSE(w.Lock());
}

TEST(NodeLifetime, DeepChainIsReleasedWithoutRecursion) {
  Ref<ASPNode> deepest;
  {
    auto nodes = MakeRef<ASPNodes>();
    NodeArguments args;
    for (int i = 0; i < 300000; ++i) {
      args.relative = i ? Variant::Text(automation::DecimalText(i)) : Variant();
      auto r = nodes->Add(args);
      ASSERT_TRUE(r.ok());
      deepest = r.value();
    }
  }
  // The deepest node now owns the whole chain; dropping it must not recurse.
  deepest.reset();
}

}  // namespace
}  // namespace arbora
