// Values crossing between scripts and Automation objects, in both
// directions, and the errors scripts see.

#include <gtest/gtest.h>

#include "PageHost/bridge/engine_text.h"
#include "bridge_test_support.h"

namespace arbora::host::testing {
namespace {

using automation::MakeRef;

class ValuesTest : public BridgeTest {
 protected:
  void SetUp() override { Define("w", widget_.get()); }
  void TearDown() override {
    widget_.reset();
    BridgeTest::TearDown();
  }

  Ref<Widget> widget_ = MakeRef<Widget>();
};

TEST_F(ValuesTest, ScriptValuesAsArguments) {
  struct Case {
    const char* script;
    const char* arrives_as;
  };
  const Case cases[] = {
      {"", "Missing"},
      {"undefined", "Missing"},
      {"null", "Null"},
      {"true", "Boolean:-1"},
      {"false", "Boolean:0"},
      {"42", "Long:42"},
      {"-2147483648", "Long:-2147483648"},
      {"2147483647", "Long:2147483647"},
      {"2147483648", "Double:2147483648"},
      {"-2147483649", "Double:-2147483649"},
      {"1e300", "Double:1E+300"},
      {"2.5", "Double:2.5"},
      {"-0", "Double:0"},
      {"0 / 0", "Double:NaN"},
      {"'text'", "String:text"},
      {"''", "String:"},
      {"w", "Object:self"},
      {"w.Sample('enumerator')", "Unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Output(std::string("out(w.TypeOf(") + c.script + "));"),
              std::string(c.arrives_as) + ";")
        << c.script;
  }
}

TEST_F(ValuesTest, AutomationValuesInScripts) {
  struct Case {
    const char* kind;
    const char* reads_as;  // typeof, then the value
  };
  const Case cases[] = {
      {"empty", "undefined undefined"}, {"null", "object null"},
      {"true", "boolean true"},         {"odd-true", "boolean true"},
      {"integer", "number -7"},         {"long", "number 2147483647"},
      {"double", "number 0.1"},         {"string", "string a😀b"},
      {"nothing", "object null"},       {"missing", "undefined undefined"},
      {"error", "undefined undefined"}, {"enumerator", "object [object Object]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Output(std::string("var v = w.Sample('") + c.kind + "'); out(typeof v + ' ' + v);"),
              std::string(c.reads_as) + ";")
        << c.kind;
  }
}

TEST_F(ValuesTest, DatesCrossAsDatesReadAsUtc) {
  EXPECT_EQ(Output("out(w.TypeOf(new Date(Date.UTC(2024, 11, 24, 15, 4, 5))));"
                   // Before 1899-12-30 the time still counts forward within its day.
                   "out(w.TypeOf(new Date(Date.UTC(1899, 11, 29, 6))));"
                   "try { w.TypeOf(new Date(NaN)); } catch (e) { out(e.number); }"),
            "Date:12/24/2024 3:04:05 PM;Date:12/29/1899 6:00:00 AM;-2146828275;");
  EXPECT_EQ(Output("var d = w.Sample('date'); out(d instanceof Date); out(d.toISOString());"
                   "var times = [Date.UTC(2024, 11, 24, 15, 4, 5), Date.UTC(1899, 11, 29, 6),"
                   "             Date.UTC(1, 0, 1), Date.UTC(1970, 0, 1, 0, 0, 0, 1)];"
                   "for (var i = 0; i < times.length; ++i) {"
                   "  w.Value = new Date(times[i]); out(w.Value.getTime() === times[i]);"
                   "}"),
            "true;2024-12-24T12:00:00.000Z;true;true;true;true;");
  EXPECT_EQ(Output("var c = w.Sample('currency'); out(typeof c + ' ' + c);"), "number 1.5;");
}

TEST_F(ValuesTest, ArraysReachScriptsThroughVBArray) {
  EXPECT_EQ(Output("var g = w.Sample('grid'); var a = new VBArray(g);"
                   "out(a.dimensions()); out(a.lbound() + ':' + a.ubound(1));"
                   "out(a.lbound(2) + ':' + a.ubound(2)); out(a.getItem(2, 0) + a.getItem(1, 1));"
                   "out(a.toArray().join(','));"
                   // Passed back, the opaque value is the array again.
                   "w.Value = g; out(w.TypeOf(w.Value)); out(VBArray(w.Value).getItem(2, 1));"
                   "out(new VBArray(w.Sample('bytes')).toArray().join(','));"
                   "out(w.TypeOf(w.Sample('bytes')));"),
            "2;1:2;0:1;bc;a,b,c,d;Array:8204;d;1,2,255;Array:8209;");
  EXPECT_EQ(Output("try { new VBArray([1]); } catch (e) { out(e.name); }"
                   "var a = new VBArray(w.Sample('grid'));"
                   "try { a.ubound(3); } catch (e) { out(e.number); }"
                   "try { a.getItem(0, 0); } catch (e) { out(e.number); }"
                   "try { a.getItem(1); } catch (e) { out(e.number); }"),
            "TypeError;-2146828279;-2146828279;-2146828279;");
}

TEST_F(ValuesTest, AssignedValuesAndTheirReadBack) {
  EXPECT_EQ(Output("w.Value = undefined; out(w.TypeOf(w.Value)); out(w.Value);"
                   "w.Value = 7; out(w.Value + 1); w.Value = 0.5; out(w.Value * 2);"
                   "w.Value = false; out(w.Value === false);"),
            "Missing;undefined;8;1;true;");
  EXPECT_TRUE(widget_->value.Deref().type() == VarType::kBoolean);
  // An unset property reads back Empty, passed on as omitted, as above.
  EXPECT_EQ(Output("w.Value = undefined;"), "");
  EXPECT_TRUE(widget_->value.IsEmpty());
}

TEST_F(ValuesTest, TextOutsideTheBasicPlaneCrossesExactly) {
  // From a literal escape, the raw character in the source, and a lone
  // surrogate, which is kept as it is.
  EXPECT_EQ(Output("w.Caption = 'a\\uD83D\\uDE00b'; out(w.Caption === 'a😀b');"
                   "out(w.Caption.length); out(w.Caption.charCodeAt(2).toString(16));"),
            "true;4;de00;");
  EXPECT_EQ(widget_->caption, u"a\U0001F600b");
  EXPECT_EQ(Output("w.Caption = '\\uD800x';"), "");
  EXPECT_EQ(widget_->caption, String(u"\xD800x"));
  // From the object: the same two code units a script's literal has.
  widget_->caption = u"\U00010348\u00E9\u20AC";
  EXPECT_EQ(Output("var c = w.Caption; out(c === '\\uD800\\uDF48\\u00E9\\u20AC');"
                   "out(c.length); out(c);"),
            "true;4;𐍈é€;");
}

TEST(EngineText, DecodesWhatTheEngineHolds) {
  struct Case {
    std::string_view bytes;
    std::u16string_view text;
  };
  const Case cases[] = {
      {"plain", u"plain"},
      {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
      // Pushed from outside: four bytes, one character, a pair.
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      // A script's own: each half on its own.
      {"\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"},
      {"\xED\xA0\x80", u"\xD800"},
      // Nothing a script makes, but never a reason to fail.
      {"a\x80z", u"a\uFFFDz"},
      {"\xE2\x82", u"\uFFFD"},
      {"\xE2(", u"\uFFFD("},
      {"\xF8\x88\x80\x80\x80", u"\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bridge::FromEngineString(c.bytes), c.text) << c.bytes;
  }
  EXPECT_EQ(bridge::ToEngineString(u"\U0001F600\u00E9"), "\xED\xA0\xBD\xED\xB8\x80\xC3\xA9");
}

TEST_F(ValuesTest, AutomationErrorsAreScriptErrors) {
  EXPECT_EQ(Output("try { w.Fail(9); } catch (e) {"
                   "  out(e instanceof Error); out(e.number); out(e.description);"
                   "  out(e.message); out((e.number >>> 0).toString(16)); }"),
            "true;-2146828279;Subscript out of range;Subscript out of range;800a0009;");
  // Uncaught: the script layer reports the number, the page and the line.
  const ScriptError error = Failure("var x = 1;\n\nw.Fail(457);\n");
  EXPECT_EQ(error.kind, ScriptError::Kind::kRuntime);
  ASSERT_TRUE(error.number.has_value());
  EXPECT_EQ(static_cast<uint32_t>(*error.number), 0x800A01C9u);
  EXPECT_NE(error.message.find("This key is already associated"), std::string::npos)
      << error.message;
  EXPECT_EQ(error.virtual_path, "/bridge.asp");
  EXPECT_EQ(error.line, 3);
  // The same for an error in a property read and in a trap.
  EXPECT_EQ(Failure("\nvar s = w.Secret;").line, 2);
  EXPECT_EQ(Failure("\n\nw.Nope = 2;").number, static_cast<int32_t>(0x800A01B6u));
}

}  // namespace
}  // namespace arbora::host::testing
