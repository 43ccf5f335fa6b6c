// Automation objects as scripts see them: names resolved at run time,
// properties read and assigned by the kinds their members have, members
// called, the default member, identity and the references the heap holds.

#include <gtest/gtest.h>

#include <new>

#include "bridge_test_support.h"

namespace arbora::host::testing {
namespace {

using automation::MakeRef;

class DispatchTest : public BridgeTest {};

TEST_F(DispatchTest, PropertiesReadAndAssignWithoutRegardToCase) {
  auto w = MakeRef<Widget>();
  w->caption = u"first";
  Define("w", w.get());
  EXPECT_EQ(Output("out(w.Caption); out(w.caption); out(w.COUNT); w.caption = 'second';"
                   "out(w.Caption); w.Flag = true; out(w.flag); out(typeof w.Count);"
                   "out('caption' in w); out('Nope' in w); out('toString' in w);"),
            "first;first;3;second;true;number;true;false;true;");
  EXPECT_EQ(w->caption, u"second");
  EXPECT_TRUE(w->flag);
}

TEST_F(DispatchTest, LetOnlyAndSetOnlyPropertiesAreAssignedButNotRead) {
  auto w = MakeRef<Widget>();
  auto c = MakeRef<Widget>();
  Define("w", w.get());
  Define("c", c.get());
  EXPECT_EQ(Output("w.Secret = 'hidden'; out(w.Reveal());"
                   "try { var s = w.Secret; out('read ' + s); }"
                   "catch (e) { out(e.number === -2147352573); out(e.description); }"),
            "hidden;true;Member not found.;");
  // A set takes objects (and null, as Nothing) only: any other value would
  // be a let, which the member does not have.
  EXPECT_EQ(Output("w.Anchor = c; out(w.Child === c); w.Anchor = null; out(w.Child);"
                   "try { w.Anchor = 'text'; } catch (e) { out(e.number === -2147352573); }"
                   "try { var a = w.Anchor; } catch (e) { out(e.number === -2147352573); }"),
            "true;null;true;true;");
}

TEST_F(DispatchTest, UnknownNamesRaise438NamingTheMember) {
  auto w = MakeRef<Widget>();
  auto u = MakeRef<Untyped>(MakeRef<Widget>());
  Define("w", w.get());
  Define("u", u.get());
  const char* const statements[] = {
      "w.Stlye",
      "w.Stlye()",
      "w.Stlye(1, 2)",
      "typeof w.Stlye",
      "if (w.Stlye) {}",
      "w.Stlye = 1",
      "w.Stlye = w",
      "w.Stlye = null",
      // Once a misleading param-not-optional from the member it was passed to.
      "w.TypeOf(w.Stlye)",
      "w.Sample('self').Stlye",
      "u.Stlye",
      "u.Stlye()",
      "u.Stlye = 1",
  };
  for (const char* statement : statements) {
    EXPECT_EQ(Output(std::string("try { ") + statement + "; out('no error'); }" +
                     "catch (e) { out(e.number); out(e.description); }"),
              "-2146827850;Object doesn't support this property or method: 'Stlye';")
        << statement;
  }
  // `in` tests for a name without raising.
  EXPECT_EQ(Output("out('Stlye' in w); out('stlye' in u); out('style' in w); out('caption' in u);"),
            "false;false;false;true;");
  const ScriptError uncaught = Failure("var x = 1;\nx = w.Stlye;");
  EXPECT_EQ(uncaught.number, static_cast<int32_t>(0x800A01B6u));
  EXPECT_EQ(uncaught.line, 2);
}

TEST_F(DispatchTest, MethodsAndArgumentTakingPropertiesAreFunctions) {
  auto w = MakeRef<Widget>();
  Define("w", w.get());
  EXPECT_EQ(Output("out(typeof w.Format); out(w.Format('ab'));"
                   "out(w.format('ab', 4)); out(w.Format('ab', undefined, true));"
                   // Trailing undefined arguments are left off altogether.
                   "out(w.Format('ab', 3, true, undefined, undefined));"
                   "out(w.Tagged(7)); var f = w.Format; out(f('detached', 10));"
                   "out(w.Format === w.FORMAT);"),
            "function;ab;..ab;AB;.AB;tag7;..detached;true;");
}

TEST_F(DispatchTest, ArgumentErrorsComeFromTheMember) {
  auto w = MakeRef<Widget>();
  Define("w", w.get());
  struct Case {
    const char* call;
    int32_t number;
  };
  const Case cases[] = {
      {"w.Format('a', 1, true, 4)", -2147352562},  // bad-param-count
      {"w.Format()", -2147352561},                 // param-not-optional
      {"w.Format('a', 'wide')", -2146828275},      // type mismatch, by the member
      {"w.TypeOf({})", -2146828275},               // a script object: by the bridge
      {"w.TypeOf(function () {})", -2146828275},
      {"w.TypeOf([1])", -2146828275},
      {"w.TypeOf(w.Format)", -2146828275},  // a member function is not its object
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Output(std::string("try { ") + c.call + "; out('no error'); }" +
                     "catch (e) { out(e.number); }"),
              std::to_string(c.number) + ";")
        << c.call;
  }
}

// A component whose member runs out of memory; Calls counts the calls.
class Hungry final : public DispatchObject<Hungry>, Counted {
 public:
  static const TableFor<Hungry>& Table() {
    static const TableFor<Hungry> table =
        TableBuilder<Hungry>({.name = "Hungry", .interface_name = "IHungry", .version = {1, 0}})
            .Member("Eat", 1, Type::None())
            .Method<&Hungry::Eat>()
            .Member("Calls", 2, Type::Long())
            .Get<&Hungry::Calls>()
            .Build();
    return table;
  }

 private:
  Status Eat() {
    ++calls_;
    throw std::bad_alloc();
  }
  ErrorOr<int32_t> Calls() const { return calls_; }
  int32_t calls_ = 0;
};

TEST_F(DispatchTest, AComponentOutOfMemoryIsError7AndThePageGoesOn) {
  Define("hungry", MakeRef<Hungry>().get());
  EXPECT_EQ(Output("try { hungry.Eat(); } catch (e) { out(e.number); out(e.description); }\n"
                   "out(hungry.Calls);"),
            "-2146828281;Out of memory;1;");
  const ScriptError uncaught = Failure("hungry.Eat();");
  EXPECT_EQ(uncaught.number, -2146828281);
  EXPECT_EQ(uncaught.message, "Out of memory");
  EXPECT_EQ(Output("out(hungry.Calls);"), "2;");
}

TEST_F(DispatchTest, CallingTheObjectCallsItsDefaultMember) {
  auto bag = MakeRef<Bag>();
  bag->values = {Variant::Text(u"one"), Variant::Long(2)};
  Define("bag", bag.get());
  EXPECT_EQ(Output("out(typeof bag); out(bag(1)); out(bag(2) + 1); out(bag.Item(1));"
                   "try { bag(3); } catch (e) { out(e.number); out(e.description); }"
                   "try { new bag(1); } catch (e) { out(e instanceof TypeError); }"),
            "function;one;3;one;-2146828279;Subscript out of range;true;");
}

TEST_F(DispatchTest, ConversionsUseTheDefaultValue) {
  auto w = MakeRef<Widget>();
  w->caption = u"cap";
  auto bag = MakeRef<Bag>();
  Define("w", w.get());
  Define("bag", bag.get());
  EXPECT_EQ(Output("out('' + w); out(w == 'cap'); out(w != 'other'); out(String(w));"
                   "out(w.toString()); out(w.valueOf() === 'cap'); out(w.length);"
                   // A default member that needs an argument has no value.
                   "try { '' + bag; } catch (e) { out(e.number === -2147352561); }"),
            "cap;true;true;cap;cap;true;42;true;");
}

TEST_F(DispatchTest, OneValuePerObjectAndAssignmentByReference) {
  auto w = MakeRef<Widget>();
  w->caption = u"parent";
  auto child = MakeRef<Widget>();
  child->caption = u"child";
  Define("w", w.get());
  Define("c", child.get());
  EXPECT_EQ(Output("out(w.Child); w.Child = c; out(w.Child === c); out(w.Child.Caption);"
                   "out(w.Sample('self') === w);"),
            "null;true;child;true;");
  EXPECT_EQ(w->child.get(), static_cast<IDispatch*>(child.get()));
  // null is Nothing to a member with a set, Null to one without.
  EXPECT_EQ(Output("w.Child = null; out(w.Child); w.Value = null; out(w.Value);"), "null;null;");
  EXPECT_FALSE(w->child);
  EXPECT_TRUE(w->value.IsNull());
  // An object assigned to a property without a set gives its default value.
  EXPECT_EQ(Output("w.Caption = c; out(w.Caption); w.Value = c; out(typeof w.Value);"),
            "child;string;");
}

TEST_F(DispatchTest, ObjectsWithoutTypeInformationAreProbed) {
  auto inner = MakeRef<Widget>();
  inner->caption = u"inner";
  auto u = MakeRef<Untyped>(inner);
  auto other = MakeRef<Widget>();
  Define("u", u.get());
  Define("other", other.get());
  EXPECT_EQ(Output("out(u.Caption); out(u.Count); out(u.Format('x', 2)); out(u.Tagged(1));"
                   "out(typeof u.Reveal); out('' + u); u.Caption = 'changed';"
                   "u.Child = other; out(u.Child === other); u.Child = null; out(u.Child);"
                   // Neither a get nor a call serves a let-only member.
                   "try { u.Secret(); } catch (e) { out(e.number === -2147352573); }"),
            "inner;3;.x;tag1;function;inner;true;null;true;");
  EXPECT_EQ(inner->caption, u"changed");
}

TEST_F(DispatchTest, GlobalObjectsAreReadOnly) {
  auto w = MakeRef<Widget>();
  Define("w", w.get());
  EXPECT_EQ(Output("w = 1; out(typeof w); delete w; out(typeof w);"), "function;function;");
}

TEST_F(DispatchTest, TheHeapHoldsOneReferenceUntilItIsDestroyed) {
  auto w = MakeRef<Widget>();
  auto child = MakeRef<Widget>();
  w->child = Ref<IDispatch>(child.get());
  Define("w", w.get());
  EXPECT_EQ(Output("var a = [];"
                   "for (var i = 0; i < 100; ++i) { a.push(w.Child); a.push(w.Sample('self')); }"
                   "out(a[0] === a[198]);"),
            "true;");
  EXPECT_EQ(RefCount(*w), 2u);
  EXPECT_EQ(RefCount(*child), 3u);  // the test's, w's and the heap's
  w->child.reset();
  DestroyContext();
  EXPECT_EQ(RefCount(*w), 1u);
  EXPECT_EQ(RefCount(*child), 1u);
}

TEST_F(DispatchTest, ObjectsMadeByMembersLiveUntilTheHeapIsDestroyed) {
  auto bag = MakeRef<Bag>();
  Define("bag", bag.get());
  EXPECT_EQ(Output("var kept = bag.Make('kept');"
                   "for (var i = 0; i < 50; ++i) bag.Make('dropped').Caption;"
                   "out(kept.Caption);"),
            "kept;");
  bag.reset();
  // Values stay the same for the heap's life, so the heap keeps every
  // object a script was given, the dropped ones too.
  EXPECT_EQ(live_objects, 52);
  DestroyContext();
  EXPECT_EQ(live_objects, 0);
}

// Names are resolved once per class and spelling; what a spelling gives
// must still belong to the object it was read from.
TEST_F(DispatchTest, SpellingsOfOneClassServeEachObjectApart) {
  auto a = MakeRef<Widget>();
  a->caption = u"a";
  auto b = MakeRef<Widget>();
  b->caption = u"b";
  a->value = Variant::Text(u"va");
  b->value = Variant::Text(u"vb");
  Define("a", a.get());
  Define("b", b.get());
  EXPECT_EQ(Output("out(a.caption); out(b.caption); out(b.CAPTION); out(a.CAPTION);"
                   "var fa = a.format, fb = b.format;"
                   "out(fa === a.Format); out(fa === fb); a.Caption = 'x';"
                   "out(b.Label === b.label); out(a.Label === b.Label);"
                   "out(fb('y') + a.caption + b.caption); out('CaPtIoN' in b);"
                   "out(b.Label + a.label);"),
            "a;b;b;a;true;false;true;false;yxb;true;vbva;");
  EXPECT_EQ(a->caption, u"x");
}

TEST_F(DispatchTest, ReleasedObjectsAreLetGoAndTheHeapGoesOn) {
  auto w = MakeRef<Widget>();
  w->caption = u"first";
  Define("w", w.get());
  // Globals, so that the later scripts see them: a page's vars are its own.
  EXPECT_EQ(Output("kept = w; kept_format = w.Format; out(kept.Caption);"), "first;");
  EXPECT_EQ(RefCount(*w), 2u);
  Protected([](duk_context* ctx) { ReleaseObjects(ctx); });
  EXPECT_EQ(RefCount(*w), 1u);
  EXPECT_EQ(Output("try { kept.Caption; } catch (e) { out(e instanceof TypeError); }"
                   "try { kept_format('x'); } catch (e) { out(e instanceof TypeError); }"
                   "try { '' + kept; } catch (e) { out(e instanceof TypeError); }"),
            "true;true;true;");
  // Given again, the object is a new value that works as before.
  Define("again", w.get());
  EXPECT_EQ(Output("out(again.caption); out(again === kept); out(again.Format('ab', 3));"),
            "first;false;.ab;");
}

}  // namespace
}  // namespace arbora::host::testing
