// Properties whose get takes parameters: called with arguments, and used as
// their value (read without arguments) everywhere a script uses a value.

#include <gtest/gtest.h>

#include "bridge_test_support.h"

namespace arbora::host::testing {
namespace {

using automation::MakeRef;

class PropertyReferenceTest : public BridgeTest {
 protected:
  void SetUp() override {
    child_->caption = u"kid";
    Define("w", widget_.get());
    Define("c", child_.get());
  }
  void TearDown() override {
    widget_.reset();
    child_.reset();
    BridgeTest::TearDown();
  }

  struct Case {
    const char* expression;
    const char* gives;  // String() of the expression's value
  };
  // Label reads Value without an argument; each case runs with `value`.
  void ExpectEach(Variant value, std::span<const Case> cases) {
    widget_->value = std::move(value);
    for (const Case& c : cases) {
      EXPECT_EQ(Output(std::string("out(") + c.expression + ");"), std::string(c.gives) + ";")
          << c.expression;
    }
  }

  Ref<Widget> widget_ = MakeRef<Widget>();
  Ref<Widget> child_ = MakeRef<Widget>();
};

TEST_F(PropertyReferenceTest, CalledWithArgumentsOrReadWithout) {
  const Case cases[] = {
      {"w.Label(2)", "label2"},        {"w.label(7, undefined)", "label7"},
      {"w.Label()", "text"},           {"w.Label", "text"},
      {"w.Label === w.LABEL", "true"}, {"(function (f) { return f(3); })(w.Label)", "label3"},
      {"w.Tagged(4)", "tag4"},
  };
  ExpectEach(Variant::Text(u"text"), cases);
}

TEST_F(PropertyReferenceTest, ATextValueInEveryUse) {
  const Case cases[] = {
      {"'' + w.Label", "ab"},
      {"w.Label + 1", "ab1"},
      {"w.Label == 'ab'", "true"},
      {"w.Label != 'ab'", "false"},
      {"w.Label < 'b'", "true"},
      {"String(w.Label)", "ab"},
      {"w.Label.toString()", "ab"},
      {"w.Label.valueOf() === 'ab'", "true"},
      {"[w.Label, 'c'].join('-')", "ab-c"},
      {"w.Label.length", "2"},
      {"w.Label.toUpperCase()", "AB"},
      {"w.Label.charAt(1)", "b"},
      {"w.Label.split('').length", "2"},
      {"w.Label.Nope", "undefined"},  // a property the value does not have
      // Passed to and assigned to Automation members: the value itself.
      {"w.TypeOf(w.Label)", "String:ab"},
      {"(c.Caption = w.Label, c.Caption)", "ab"},
      {"(c.Value = w.Label, c.TypeOf(c.Value))", "String:ab"},
      {"w.Format(w.Label, 4)", "..ab"},
  };
  ExpectEach(Variant::Text(u"ab"), cases);
  // What <%= %> writes.
  EXPECT_EQ(Output("__writeValue(w.Label);"), "ab");
}

TEST_F(PropertyReferenceTest, OtherValuesConvertAsTheScriptsOwn) {
  const Case numbers[] = {
      {"w.Label * 2", "5"},
      {"w.Label + 1", "3.5"},
      {"w.Label == 2.5", "true"},
      {"w.Label.toFixed(2)", "2.50"},
      {"w.TypeOf(w.Label)", "Double:2.5"},
  };
  ExpectEach(Variant::Double(2.5), numbers);
  // Script text, not the Automation "True".
  const Case booleans[] = {
      {"String(w.Label)", "true"},
      {"w.Label == true", "true"},
      {"w.Label.toString()", "true"},
      {"w.TypeOf(w.Label)", "Boolean:-1"},
  };
  ExpectEach(Variant::Boolean(automation::kTrue), booleans);
  const Case nulls[] = {
      {"String(w.Label)", "null"},
      {"w.Label.valueOf() === null", "true"},
      {"w.TypeOf(w.Label)", "Null"},
  };
  ExpectEach(Variant::Null(), nulls);
  EXPECT_EQ(Output("try { w.Label.length; } catch (e) { out(e instanceof TypeError); }"), "true;");
}

TEST_F(PropertyReferenceTest, AnObjectValueStandsForTheObject) {
  const Case cases[] = {
      {"w.Label.Caption", "kid"},
      {"'' + w.Label", "kid"},
      {"w.Label == 'kid'", "true"},
      {"w.Label.Count + 1", "4"},
      {"w.Label.Format('x', 2)", ".x"},
      {"w.TypeOf(w.Label)", "Object"},
      {"(w.Child = w.Label, w.Child === c)", "true"},
      {"'Caption' in w.Label", "true"},
      {"'Nope' in w.Label", "false"},
      {"(w.Label.Caption = 'renamed', c.Caption)", "renamed"},
  };
  ExpectEach(Variant::Object(Ref<IDispatch>(child_.get())), cases);
  EXPECT_EQ(Output("try { w.Label.Nope; } catch (e) { out(e.number); }"), "-2146827850;");
}

TEST_F(PropertyReferenceTest, ErrorsComeFromTheGet) {
  struct Failing {
    const char* statement;
    int32_t number;
  };
  const Failing cases[] = {
      {"w.Label('wide')", -2146828275},       // type mismatch, by the member
      {"w.Label(1, 2)", -2147352562},         // bad-param-count
      {"'' + w.Tagged", -2147352561},         // a required parameter, read without
      {"w.TypeOf(w.Tagged)", -2147352561},    // the same, passed on
      {"w.Caption = w.Tagged", -2147352561},  // and assigned
  };
  widget_->value = Variant::Text(u"plain");
  for (const Failing& c : cases) {
    EXPECT_EQ(Output(std::string("try { ") + c.statement + "; out('no error'); }" +
                     "catch (e) { out(e.number); }"),
              std::to_string(c.number) + ";")
        << c.statement;
  }
  EXPECT_EQ(Output("try { new w.Label(); } catch (e) { out(e instanceof TypeError); }"), "true;");
}

}  // namespace
}  // namespace arbora::host::testing
