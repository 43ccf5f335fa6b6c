// Values crossing between the language and Automation objects: every
// subtype arrives as itself and comes back as itself, arrays (of arrays,
// of bytes, with other bounds) included, and a member that writes to a
// variable argument changes the variable.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Automation/errors.h"
#include "Automation/object.h"
#include "Automation/safe_array.h"
#include "Base/ascii.h"
#include "run_helper.h"

namespace arbora::vbscript {
namespace {

using automation::ArrayBound;
using automation::ArrayElement;
using automation::DispId;
using automation::InvokeKind;
using automation::SafeArray;
using automation::Status;
using automation::Variant;

// Value (let and get: keeps a plain copy), KindOf(x) (the VarType it was
// given), Bytes (a Byte array 1, 2, 3), Grid (a 2 x 3 array with lower
// bounds 1 whose elements are their subscripts' text, "11" .. "23"),
// Twice(x) (writes x * 2 into its argument) and Fill(x) (writes an array).
class Box final : public automation::Object<automation::IDispatch> {
 public:
  enum : DispId { kValue = 0, kKindOf = 1, kBytes, kGrid, kTwice, kFill };

  automation::ErrorOr<DispId> GetIdOfName(StringView name) noexcept override {
    static const std::pair<const char*, DispId> names[] = {{"value", kValue}, {"kindof", kKindOf},
                                                           {"bytes", kBytes}, {"grid", kGrid},
                                                           {"twice", kTwice}, {"fill", kFill}};
    for (const auto& [n, id] : names) {
      if (base::EqualsIgnoringAsciiCase(name, n)) return id;
    }
    return automation::errors::UnknownName(name);
  }

  Status Invoke(DispId id, InvokeKind kind, std::span<const Variant> args,
                Variant* result) noexcept override {
    if (id >= kKindOf && id != kBytes && id != kGrid && args.empty()) {
      return automation::errors::BadParamCount();
    }
    Variant ignored;
    Variant& out = result ? *result : ignored;
    switch (id) {
      case kValue:
        if (Includes(kind, InvokeKind::kPropertyLet)) {
          value_ = args.back().Deref();
          return Status();
        }
        out = value_;
        return Status();
      case kKindOf:
        out = Variant::Long(static_cast<int32_t>(args[0].type()));
        return Status();
      case kBytes: {
        const uint8_t bytes[] = {1, 2, 3};
        out = Variant::Array(SafeArray::Bytes(bytes));
        return Status();
      }
      case kGrid: {
        const ArrayBound bounds[] = {{1, 2}, {1, 3}};
        SafeArray grid = SafeArray::Create(ArrayElement::kVariant, bounds).value();
        for (int32_t j = 1; j <= 3; ++j) {
          for (int32_t i = 1; i <= 2; ++i) {
            const int32_t at[] = {i, j};
            grid.mutable_variants()[grid.FlatIndex(at).value()] =
                Variant::Text(automation::DecimalText(i * 10 + j));
          }
        }
        out = Variant::Array(std::move(grid));
        return Status();
      }
      case kTwice: {
        ARBORA_TRY_ASSIGN(const int32_t n, automation::ToLong(args[0]));
        (void)automation::AssignThrough(args[0], Variant::Long(n * 2));
        return Status();
      }
      case kFill:
        (void)automation::AssignThrough(args[0],
                                        Variant::Array(SafeArray::Vector({Variant::Long(9)})));
        return Status();
      default:
        return automation::errors::MemberNotFound();
    }
  }

 private:
  Variant value_;
};

struct Case {
  const char* source;
  const char* output;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.source; }

class ValuesAcrossObjects : public ::testing::TestWithParam<Case> {};

TEST_P(ValuesAcrossObjects, Run) {
  auto box = automation::MakeRef<Box>();
  const auto o = testing::RunScript(GetParam().source, {box.get()}, {u"Box"});
  EXPECT_EQ(o.number, 0) << o.description << " at line " << o.line;
  EXPECT_EQ(o.output, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Subtypes, ValuesAcrossObjects,
    ::testing::Values(
        Case{"Box.Value = DateSerial(2024, 12, 24) + TimeSerial(15, 4, 5)\n"
             "Print TypeName(Box.Value), VarType(Box.Value), \" \", Box.Value",
             "Date7 12/24/2024 3:04:05 PM"},
        Case{"Box.Value = CCur(1.5)\nPrint TypeName(Box.Value), \" \", Box.Value, \" \", "
             "Box.KindOf(CCur(2))",
             "Currency 1.5 6"},
        Case{"Box.Value = CSng(2.5)\nPrint TypeName(Box.Value), Box.Value, Box.KindOf(CSng(1))",
             "Single2.54"},
        Case{"Box.Value = CByte(7)\nPrint TypeName(Box.Value), Box.Value, Box.KindOf(CByte(1))",
             "Byte717"},
        Case{"Print Box.KindOf(Now), \" \", Box.KindOf(Array(1)), \" \", Box.KindOf(Box.Bytes)",
             "7 8204 8209"}));

INSTANTIATE_TEST_SUITE_P(
    Arrays, ValuesAcrossObjects,
    ::testing::Values(
        Case{"Box.Value = Array(1, \"a\", Array(2, 3))\nv = Box.Value\n"
             "Print TypeName(v), UBound(v), v(1), v(2)(1), UBound(v(2)), TypeName(v(2))",
             "Variant()2a31Variant()"},
        // Still the script's own array: a write changes the copy only.
        Case{"a = Array(1, 2)\nBox.Value = a\na(0) = 5\nb = Box.Value\nb(1) = 7\n"
             "Print a(0), a(1), b(0), b(1), Box.Value()(1)",
             "52172"},
        Case{"Dim m(1, 2)\nm(1, 2) = \"x\"\nBox.Value = m\nn = Box.Value\n"
             "Print UBound(n, 1), UBound(n, 2), n(1, 2)",
             "12x"},
        Case{"Dim e()\nBox.Value = e\nPrint IsArray(Box.Value), TypeName(Box.Value)",
             "TrueVariant()"},
        Case{"b = Box.Bytes\nPrint TypeName(b), \" \", VarType(b), \" \", IsArray(b), LBound(b), "
             "UBound(b)\nBox.Value = b\nPrint \" \", VarType(Box.Value), UBound(Box.Value)",
             "Byte() 8209 True02 82092"},
        // The array's shape and order stay; its subscripts start at 0.
        Case{"g = Box.Grid\nPrint UBound(g, 1), UBound(g, 2), \" \", g(0, 0), g(1, 0), g(0, 1), "
             "g(1, 2)",
             "12 11211223"}));

// The byte functions read a byte array's bytes as they read a text's, and
// give text; as text, the bytes pair into characters, low byte first.
INSTANTIATE_TEST_SUITE_P(
    ByteArrays, ValuesAcrossObjects,
    ::testing::Values(
        Case{"b = Box.Bytes\nPrint LenB(b), AscB(b), AscB(MidB(b, 2, 1)), LenB(MidB(b, 2)), "
             "LenB(LeftB(b, 2)), AscB(RightB(b, 1)), InStrB(b, ChrB(2) & ChrB(3)), "
             "InStrB(2, b, ChrB(1))",
             "31222320"},
        Case{"s = CStr(Box.Bytes)\nPrint Len(s), AscW(s), LenB(s), LenB(\"\" & Box.Bytes), "
             "s = LeftB(Box.Bytes, 3), MidB(Box.Bytes, 1, 2) = ChrW(513)",
             "251333TrueTrue"}));

INSTANTIATE_TEST_SUITE_P(
    ByReference, ValuesAcrossObjects,
    ::testing::Values(Case{"x = 5\nBox.Twice x\nPrint x", "10"},
                      Case{"x = 5\nCall Box.Twice(x)\nPrint x", "10"},
                      Case{"x = 5\nBox.Twice (x)\nPrint x", "5"},
                      Case{"x = 5\nBox.Twice x + 1\nPrint x", "5"},
                      Case{"x = CCur(5)\nn = Box.KindOf(x)\nPrint TypeName(x), n", "Currency6"},
                      Case{"Sub S(ByRef p)\n Box.Twice p\nEnd Sub\nx = 4\nS x\nPrint x", "8"},
                      Case{"Dim a\nBox.Fill a\nPrint TypeName(a), UBound(a), a(0)", "Variant()09"},
                      // An array element goes by reference as a variable does.
                      Case{"Dim a(1)\na(1) = 5\nBox.Twice a(1)\nPrint a(1)", "10"},
                      Case{"Dim m(1, 1)\nm(1, 0) = 3\nCall Box.Twice(m(1, 0))\nPrint m(1, 0)", "6"},
                      Case{"Dim a(0)\na(0) = 5\nBox.Twice (a(0))\nPrint a(0)", "5"},
                      Case{"Class C\n Sub Inc(n)\n  n = n + 1\n End Sub\nEnd Class\nSet o = New C\n"
                           "Dim a(0)\na(0) = 1\no.Inc a(0)\nPrint a(0)",
                           "2"}));

TEST(ValuesAcrossObjectsErrors, ArraysAreNoText) {
  auto box = automation::MakeRef<Box>();
  const auto o = testing::RunScript("Print Box.Bytes", {box.get()}, {u"Box"});
  EXPECT_EQ(o.number, 13);
}

}  // namespace
}  // namespace arbora::vbscript
