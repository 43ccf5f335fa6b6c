// An allocation that fails inside an entry point is error 7 to the caller,
// never the end of the process, and the object goes on working.

#include "Automation/call_boundary.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "Automation/dispatch_object.h"
#include "Automation/enumerator.h"
#include "Automation/server_exports.h"

namespace arbora::automation {
namespace {

constexpr StatusCode kOutOfMemoryCode = 0x800A0007u;

void ExpectOutOfMemory(const Status& s) {
  EXPECT_EQ(s.code(), kOutOfMemoryCode);
  EXPECT_EQ(s.number(), 7);
  EXPECT_EQ(ToUtf8(s.description()), "Out of memory");
}

// Allocate(n) fails as an allocation past what the process may take would;
// Count tells the object still answers afterwards.
class Hungry final : public DispatchObject<Hungry> {
 public:
  static const TableFor<Hungry>& Table() {
    static const TableFor<Hungry> table =
        TableBuilder<Hungry>({.name = "Hungry", .interface_name = "IHungry", .version = {1, 0}})
            .Member("Allocate", 1, Type::String(), {{"Size", Type::Long()}})
            .Method<&Hungry::Allocate>()
            .Member("Count", 2, Type::Long())
            .Get<&Hungry::Count>()
            .Build();
    return table;
  }

 private:
  ErrorOr<String> Allocate(int32_t size) {
    ++calls_;
    String partial(static_cast<size_t>(size), u'x');
    throw std::bad_alloc();
  }
  ErrorOr<int32_t> Count() const { return calls_; }
  int32_t calls_ = 0;
};

TEST(CallBoundary, InvokeAnswersError7AndTheObjectGoesOn) {
  const Ref<Hungry> hungry = MakeRef<Hungry>();
  Variant result = Variant::Text(u"stale");
  const Variant size = Variant::Long(1000);
  ExpectOutOfMemory(hungry->Invoke(1, InvokeKind::kMethod, std::span(&size, 1), &result));
  EXPECT_TRUE(result.IsEmpty());
  hungry->AddRef();
  EXPECT_EQ(hungry->Release(), 1u);  // the call's own hold on the object was let go
  const ErrorOr<Variant> count = GetProperty(*hungry, u"Count");
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(count->long_value(), 1);
}

// Gives 0, 1, 2, ... but fails the first time it is asked for `fails_at`.
class FlakySequence final : public VariantSequence {
 public:
  explicit FlakySequence(size_t fails_at) : fails_at_(fails_at) {}
  size_t Size() const override { return 4; }
  Variant At(size_t index) const override {
    if (index == fails_at_ && !failed_) {
      failed_ = true;
      throw std::bad_alloc();
    }
    return Variant::Long(static_cast<int32_t>(index));
  }

 private:
  size_t fails_at_;
  mutable bool failed_ = false;
};

TEST(CallBoundary, EnumeratorThatCannotMakeAValueHandsOutNothingAndStays) {
  const Ref<IEnumVariant> e = MakeEnumerator(std::make_shared<const FlakySequence>(1));
  std::vector<Variant> out(3, Variant::Text(u"stale"));
  const ErrorOr<uint32_t> failed = e->Next(out);
  ExpectOutOfMemory(failed.status());
  for (const Variant& v : out) EXPECT_TRUE(v.IsEmpty());
  const ErrorOr<uint32_t> again = e->Next(out);
  ASSERT_TRUE(again.ok());
  ASSERT_EQ(*again, 3u);
  EXPECT_EQ(out[0].long_value(), 0);
  EXPECT_EQ(out[2].long_value(), 2);
}

class Unmakeable final : public Object<IDispatch> {
 public:
  Unmakeable() { throw std::bad_alloc(); }
  ErrorOr<DispId> GetIdOfName(StringView name) noexcept override {
    return errors::UnknownName(name);
  }
  Status Invoke(DispId, InvokeKind, std::span<const Variant>, Variant*) noexcept override {
    return errors::MemberNotFound();
  }
};

constinit ServerModule module;

TEST(CallBoundary, ClassFactoryAnswersError7WhenTheObjectCannotBeMade) {
  const Ref<ClassFactory<Unmakeable>> factory = MakeRef<ClassFactory<Unmakeable>>(module);
  void* made = reinterpret_cast<void*>(1);
  ExpectOutOfMemory(factory->CreateInstance(IDispatch::kIid, &made));
  EXPECT_EQ(made, nullptr);
}

}  // namespace
}  // namespace arbora::automation
