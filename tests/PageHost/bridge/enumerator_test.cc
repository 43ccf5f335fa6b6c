// new Enumerator(collection): walking what a collection enumerates.

#include <gtest/gtest.h>

#include "bridge_test_support.h"

namespace arbora::host::testing {
namespace {

using automation::MakeRef;

class EnumeratorTest : public BridgeTest {
 protected:
  void SetUp() override {
    first_->caption = u"first";
    bag_->values = {Variant::Object(first_), Variant::Text(u"two"), Variant::Long(3)};
    Define("bag", bag_.get());
    Define("w", widget_.get());
  }
  void TearDown() override {
    first_.reset();
    bag_.reset();
    widget_.reset();
    BridgeTest::TearDown();
  }

  Ref<Widget> first_ = MakeRef<Widget>();
  Ref<Bag> bag_ = MakeRef<Bag>();
  Ref<Widget> widget_ = MakeRef<Widget>();
};

TEST_F(EnumeratorTest, WalksTheCollectionAndStartsOver) {
  EXPECT_EQ(Output("var e = new Enumerator(bag);"
                   "for (; !e.atEnd(); e.moveNext()) out(e.item());"
                   "out(e.item()); e.moveNext(); out(e.atEnd());"
                   "e.moveFirst(); out(e.item().Caption); out(e.item() === bag(1));"),
            "first;two;3;undefined;true;first;true;");
}

TEST_F(EnumeratorTest, TakesWhatACollectionHandsOutAndNothing) {
  EXPECT_EQ(Output("var e = Enumerator(bag._NewEnum); out(e instanceof Enumerator);"
                   "for (; !e.atEnd(); e.moveNext()) out(e.item());"
                   "var none = new Enumerator(); out(none.atEnd()); out(none.item());"
                   "none.moveNext(); none.moveFirst(); out(none.atEnd());"),
            "true;first;two;3;true;undefined;true;");
}

TEST_F(EnumeratorTest, RefusesWhatIsNoCollection) {
  struct Case {
    const char* argument;
    int32_t number;
  };
  const Case cases[] = {
      {"w", -2147352573},  // no enumerator member
      {"[1, 2]", -2146828275},
      {"'text'", -2146828275},
      {"null", -2146828275},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Output(std::string("try { new Enumerator(") + c.argument + "); out('made'); }" +
                     "catch (e) { out(e.number); }"),
              std::to_string(c.number) + ";")
        << c.argument;
  }
  EXPECT_EQ(Output("try { Enumerator.prototype.item.call({}); } catch (e) {"
                   "out(e instanceof TypeError); }"),
            "true;");
}

TEST_F(EnumeratorTest, EnumeratorsGoWithTheirObjects) {
  // Each enumerator holds the bag's values, the first widget among them,
  // and so does the item it fetched: a dropped one lets go of them when
  // its object is collected, long before the heap is destroyed.
  EXPECT_EQ(Output("for (var i = 0; i < 1000; ++i) new Enumerator(bag).item();"
                   "out(bag(1).Caption);"),
            "first;");
  EXPECT_EQ(RefCount(*first_), 3u);  // the test's, the bag's and the heap's
}

}  // namespace
}  // namespace arbora::host::testing
