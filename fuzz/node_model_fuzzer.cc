// Drives the node store with a sequence of Add, Remove, Item and Key
// changes read from the input, compares every answer with the literal model
// of the placement rule, and then draws the resulting tree through a tree
// view on an in-memory page whose query string is the rest of the input,
// so a store the model accepts is also one the renderer can walk.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "Automation/ref.h"
#include "Automation/text.h"
#include "Automation/variant.h"
#include "TreeView/view/tree_view.h"
#include "fake_page.h"
#include "fuzz_check.h"
#include "literal_nodes.h"

namespace arbora::fuzz {
namespace {

using automation::String;
using automation::Variant;

String Decimal(int v) {
  const std::string s = std::to_string(v);
  return String(s.begin(), s.end());
}

class Driver {
 public:
  explicit Driver(FuzzedDataProvider& in) : in_(in) {}

  void Run() {
    for (int step = 0; in_.remaining_bytes() > 0 && step < 1000; ++step) {
      const int count = check_.real()->Count();
      switch (in_.ConsumeIntegralInRange(0, 9)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: {
          const String relative = Relative();
          const String key = Key(step);
          Expect(check_.Add(relative, key, in_.ConsumeIntegralInRange(0, 5)));
          break;
        }
        case 5:
        case 6:
          Expect(check_.Remove(Index()));
          break;
        case 7:
          Expect(check_.Item(Index()));
          break;
        default:
          if (check_.made() > 0) {
            const size_t which = in_.ConsumeIntegralInRange<size_t>(0, check_.made() - 1);
            check_.SetKey(which, Key(step));
          }
          break;
      }
      Expect(check_.Compare(count < 64 || step % 8 == 0));
    }
    Expect(check_.Compare(true));
  }

  // Draws the store as it stands; every answer but success is one of the
  // errors the store's shape can cause.
  void Draw(std::string query, int32_t style, int32_t line_style) {
    testing::FakePage page(std::move(query));
    auto view = automation::MakeRef<ASPTreeView>();
    ARBORA_FUZZ_CHECK(view->OnStartPage(page.context.get()).ok(), "OnStartPage failed");
    view->SetStyle(style);
    view->SetLineStyle(line_style);
    view->SetNodes(check_.real());
    auto source = view->ViewSource();
    const int number = source.ok() ? 0 : source.status().number();
    // 9: an empty store; 5: a stored node whose parent's entry was removed.
    ARBORA_FUZZ_CHECK(number == 0 || number == 9 || number == 5,
                      "ViewSource failed with " + std::to_string(number));
    view->OnEndPage();
  }

 private:
  static void Expect(const std::string& mismatch) { ARBORA_FUZZ_CHECK(mismatch.empty(), mismatch); }

  // A key that is often one already in use, so duplicates and the generated
  // keys ("1", "2", ...) are met as often as fresh ones.
  String Key(int step) {
    switch (in_.ConsumeIntegralInRange(0, 4)) {
      case 0:
        return {};
      case 1:
        return Decimal(in_.ConsumeIntegralInRange(0, check_.real()->Count() + 4));
      case 2:
        return u"k" + Decimal(step);
      case 3:
        return Made();
      default: {
        // A few raw bytes, one code unit each.
        const std::string bytes = in_.ConsumeRandomLengthString(4);
        return String(bytes.begin(), bytes.end());
      }
    }
  }

  // Mostly a recent node, so that subtrees grow deep and siblings are added
  // in interleaved orders.
  String Relative() {
    switch (in_.ConsumeIntegralInRange(0, 5)) {
      case 0:
        return {};
      case 1:
        return Decimal(in_.ConsumeIntegralInRange(0, check_.real()->Count() + 4));
      default:
        return Made();
    }
  }

  // The Key of a node added lately (its Key may have changed since), or
  // nothing when none has been added.
  String Made() {
    if (check_.made() == 0) return {};
    const size_t back = in_.ConsumeIntegralInRange<size_t>(1, std::min<size_t>(check_.made(), 40));
    return String(check_.MadeNode(check_.made() - back).Key());
  }

  Variant Index() {
    const int count = check_.real()->Count();
    switch (in_.ConsumeIntegralInRange(0, 5)) {
      case 0:
        return Variant::Long(in_.ConsumeIntegralInRange(-1, count + 1));
      case 1:
        return Variant::Integer(static_cast<int16_t>(in_.ConsumeIntegralInRange(0, count + 1)));
      case 2:
        return Variant::Bool(in_.ConsumeBool());
      case 3:
        return Variant();
      case 4:
        return Variant::Null();
      default:
        return Variant::Text(Key(0));
    }
  }

  FuzzedDataProvider& in_;
  testing::PlacementCheck check_;
};

}  // namespace
}  // namespace arbora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // The page comes first, so that the store's steps can use up the rest.
  std::string query = in.ConsumeRandomLengthString(512);
  const int32_t style = in.ConsumeIntegralInRange(0, 7);
  const int32_t line_style = in.ConsumeIntegralInRange(0, 1);
  arbora::fuzz::Driver driver(in);
  driver.Run();
  driver.Draw(std::move(query), style, line_style);
  return 0;
}
