#include "Automation/ref.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace arbora::automation {
namespace {

int live = 0;  // Counted objects currently alive

class Counted : public RefCounted {
 public:
  Counted() { ++live; }
  explicit Counted(Ref<Counted> next) : next_(std::move(next)) { ++live; }
  ~Counted() override { --live; }

  Ref<Counted> next_;
  std::vector<Ref<Counted>> children_;
};

class Derived : public Counted {};

class RefTest : public ::testing::Test {
 protected:
  void SetUp() override { live = 0; }
  void TearDown() override { EXPECT_EQ(live, 0) << "leaked or destroyed twice"; }
};

TEST_F(RefTest, MakeRefAdoptsTheFirstReference) {
  Ref<Counted> r = MakeRef<Counted>();
  EXPECT_EQ(r->ref_count(), 1u);
  EXPECT_EQ(live, 1);
  r.reset();
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(live, 0);
}

TEST_F(RefTest, CopiesShareAndMovesTransfer) {
  Ref<Counted> a = MakeRef<Counted>();
  Counted* object = a.get();
  {
    Ref<Counted> b = a;
    EXPECT_EQ(object->ref_count(), 2u);
    Ref<Counted> c = std::move(b);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(c.get(), object);
    EXPECT_EQ(object->ref_count(), 2u);

    Ref<Counted> d;
    d = c;  // copy assignment
    EXPECT_EQ(object->ref_count(), 3u);
    d = std::move(c);  // move assignment onto a holder of the same object
    EXPECT_EQ(object->ref_count(), 2u);
    const Ref<Counted>& same = d;
    d = same;  // self-assignment keeps the reference
    EXPECT_EQ(object->ref_count(), 2u);
  }
  EXPECT_EQ(object->ref_count(), 1u);

  // Assigning over the last reference destroys the old object.
  a = MakeRef<Counted>();
  EXPECT_EQ(live, 1);
  EXPECT_EQ(a->ref_count(), 1u);
}

TEST_F(RefTest, SharingARawPointerAddsAReference) {
  Ref<Counted> a = MakeRef<Counted>();
  Ref<Counted> shared(a.get());
  EXPECT_EQ(a->ref_count(), 2u);
  Ref<Counted> none(static_cast<Counted*>(nullptr));
  EXPECT_FALSE(none);
}

TEST_F(RefTest, LeakAndAdoptHandOverWithoutCounting) {
  Ref<Counted> a = MakeRef<Counted>();
  Counted* raw = a.Leak();
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(raw->ref_count(), 1u);
  EXPECT_EQ(live, 1);
  Ref<Counted> b = Ref<Counted>::Adopt(raw);
  EXPECT_EQ(raw->ref_count(), 1u);
}

TEST_F(RefTest, ConvertsToABaseRef) {
  Ref<Derived> derived = MakeRef<Derived>();
  Ref<Counted> copied = derived;
  EXPECT_EQ(derived->ref_count(), 2u);
  Ref<Counted> moved = std::move(derived);
  EXPECT_EQ(derived, nullptr);
  EXPECT_EQ(moved->ref_count(), 2u);
  EXPECT_EQ(moved, copied);
}

TEST_F(RefTest, WeakRefLocksWhileAliveAndIsNullAfter) {
  Ref<Counted> strong = MakeRef<Counted>();
  WeakRef<Counted> weak(strong.get());
  EXPECT_EQ(strong->ref_count(), 1u);  // a weak reference does not own
  {
    Ref<Counted> locked = weak.Lock();
    EXPECT_EQ(locked, strong);
    EXPECT_EQ(strong->ref_count(), 2u);
  }
  EXPECT_EQ(weak.Peek(), strong.get());

  WeakRef<Counted> copy = weak;  // shares the same link
  WeakRef<Counted> second(strong.get());
  strong.reset();
  EXPECT_EQ(live, 0);
  EXPECT_EQ(weak.Lock(), nullptr);
  EXPECT_EQ(weak.Peek(), nullptr);
  EXPECT_EQ(copy.Lock(), nullptr);
  EXPECT_EQ(second.Lock(), nullptr);
}

TEST_F(RefTest, WeakRefToNothingIsNull) {
  WeakRef<Counted> empty;
  EXPECT_EQ(empty.Lock(), nullptr);
  WeakRef<Counted> of_null(nullptr);
  EXPECT_EQ(of_null.Peek(), nullptr);
}

TEST_F(RefTest, ObjectMayDieBeforeOrAfterItsWeakRefs) {
  // The link outlives whichever side goes last; run under the address
  // sanitizer this catches a link freed too early or never.
  auto weak = std::make_unique<WeakRef<Counted>>();
  {
    Ref<Counted> strong = MakeRef<Counted>();
    *weak = WeakRef<Counted>(strong.get());
    WeakRef<Counted> short_lived(strong.get());
  }
  EXPECT_EQ(weak->Lock(), nullptr);
  weak.reset();

  Ref<Counted> strong = MakeRef<Counted>();
  { WeakRef<Counted> gone(strong.get()); }
  WeakRef<Counted> again(strong.get());
  EXPECT_EQ(again.Lock(), strong);
}

// Each object owns the one before it, so dropping the head releases a million
// objects in a row; recursive destruction would overflow the stack.
TEST_F(RefTest, LongOwningChainIsDestroyedIteratively) {
  constexpr int kLength = 1'000'000;
  Ref<Counted> head;
  for (int i = 0; i < kLength; ++i) head = MakeRef<Counted>(std::move(head));
  EXPECT_EQ(live, kLength);
  head.reset();
  EXPECT_EQ(live, 0);
}

// Branching: several releases queue up while one destructor runs.
TEST_F(RefTest, DeepTreeWithSeveralChildrenPerNodeIsDestroyedCompletely) {
  constexpr int kDepth = 200'000;
  Ref<Counted> head;
  for (int i = 0; i < kDepth; ++i) {
    Ref<Counted> node = MakeRef<Counted>(std::move(head));
    node->children_.push_back(MakeRef<Counted>());
    node->children_.push_back(MakeRef<Counted>(MakeRef<Counted>()));
    head = std::move(node);
  }
  EXPECT_EQ(live, 4 * kDepth);
  // A weak reference deep inside must see the object go.
  WeakRef<Counted> deep(head->next_->next_->children_[1]->next_.get());
  head.reset();
  EXPECT_EQ(live, 0);
  EXPECT_EQ(deep.Lock(), nullptr);
}

}  // namespace
}  // namespace arbora::automation
