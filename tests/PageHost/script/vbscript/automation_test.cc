// Calls on host objects: late-bound names, default members, omitted
// arguments, For Each through the enumerator, and Automation errors as Err
// sees them.

#include <gtest/gtest.h>

#include "Automation/enumerator.h"
#include "Automation/errors.h"
#include "Automation/object.h"
#include "Base/ascii.h"
#include "run_helper.h"

namespace arbora::vbscript {
namespace {

using automation::DispId;
using automation::InvokeKind;
using automation::Status;
using automation::Variant;

// A small collection, written against IDispatch directly: Item (default),
// Add, Count, Name (let and get), Fail, and the enumerator.
class Bag final : public automation::Object<automation::IDispatch> {
 public:
  enum : DispId { kItem = 0, kAdd = 1, kCount, kName, kFail, kLastArgs };

  automation::ErrorOr<DispId> GetIdOfName(StringView name) noexcept override {
    static const std::pair<const char*, DispId> names[] = {
        {"item", kItem}, {"add", kAdd},   {"count", kCount},
        {"name", kName}, {"fail", kFail}, {"lastargs", kLastArgs}};
    for (const auto& [n, id] : names) {
      if (base::EqualsIgnoringAsciiCase(name, n)) return id;
    }
    return automation::errors::UnknownName(name);
  }

  Status Invoke(DispId id, InvokeKind kind, std::span<const Variant> args,
                Variant* result) noexcept override {
    switch (id) {
      case kItem: {
        if (args.size() != 1) return automation::errors::BadParamCount();
        auto i = automation::ToLong(args[0]);
        if (!i.ok()) return i.status();
        if (*i < 1 || *i > static_cast<int32_t>(items_.size())) {
          return automation::errors::SubscriptOutOfRange();
        }
        if (result) *result = items_[*i - 1];
        return Status();
      }
      case kAdd: {
        last_args_.clear();
        for (const Variant& a : args) {
          last_args_ += a.IsMissing() ? u"-" : a.IsNothing() ? u"N" : u"v";
        }
        items_.push_back(args.empty() ? Variant() : args.back().Deref());
        return Status();
      }
      case kCount:
        if (result) *result = Variant::Long(static_cast<int32_t>(items_.size()));
        return Status();
      case kName:
        if (Includes(kind, InvokeKind::kPropertyLet)) {
          name_ = automation::ToString(args.back()).value();
          return Status();
        }
        if (result) *result = Variant::Text(name_);
        return Status();
      case kFail:
        return Status(0x80004005u, u"Custom failure", u"Bag");
      case kLastArgs:
        if (result) *result = Variant::Text(last_args_);
        return Status();
      case automation::kDispIdNewEnum:
        if (result) {
          *result = Variant::Unknown(automation::MakeEnumerator(items_));
        }
        return Status();
      default:
        return automation::errors::MemberNotFound();
    }
  }

 private:
  std::vector<Variant> items_;
  String name_;
  String last_args_;
};

struct Case {
  const char* source;
  const char* output;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.source; }

class HostObject : public ::testing::TestWithParam<Case> {};

TEST_P(HostObject, Runs) {
  auto bag = automation::MakeRef<Bag>();
  const auto o = testing::RunScript(GetParam().source, {bag.get()}, {u"Bag"});
  EXPECT_EQ(o.number, 0) << o.description << " at line " << o.line;
  EXPECT_EQ(o.output, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, HostObject,
    ::testing::Values(
        Case{"Bag.Add \"a\"\nBag.Add \"b\"\nPrint Bag.Count, Bag(2), Bag.Item(1)", "2ba"},
        Case{"Bag.Add , , \"k\"\nPrint Bag.LastArgs", "--v"},
        Case{"Bag.Add Nothing, 1\nPrint Bag.LastArgs", "Nv"},
        Case{"Bag.Name = \"box\"\nPrint Bag.Name", "box"},
        Case{"Bag.Add 1 : Bag.Add 2 : Bag.Add 3\nFor Each x In Bag\n Print x\nNext", "123"},
        Case{"Bag.Add \"z\"\nx = Bag(1)\nPrint TypeName(x), x", "Stringz"},
        Case{"Set b2 = Bag\nPrint b2 Is Bag, Bag Is Nothing", "TrueFalse"},
        Case{"On Error Resume Next\nx = Bag(99)\nPrint Err.Number, \" \", Err.Description",
             "9 Subscript out of range"},
        Case{"On Error Resume Next\nBag.Fail\nPrint Err.Number, \" \", Err.Description, \" \", "
             "Err.Source",
             "-2147467259 Custom failure Bag"},
        Case{"On Error Resume Next\nBag.Nope\nPrint Err.Number", "438"},
        Case{"Class Box\n Public V\nEnd Class\nSet o = New Box\no.V = 7\nBag.Add o\n"
             "Print Bag(1).V",
             "7"}));

TEST(HostObjectErrors, UncaughtCarriesNumberAndLine) {
  auto bag = automation::MakeRef<Bag>();
  const auto o = testing::RunScript("x = 1\nBag.Fail", {bag.get()}, {u"Bag"});
  EXPECT_EQ(o.number, static_cast<int32_t>(0x80004005u));
  EXPECT_EQ(o.line, 2);
  EXPECT_EQ(o.description, "Custom failure");
}

TEST(HostObjectErrors, NothingBoundIsNothing) {
  const auto o = testing::RunScript("Print Bag Is Nothing", {nullptr}, {u"Bag"});
  EXPECT_EQ(o.output, "True");
}

}  // namespace
}  // namespace arbora::vbscript
