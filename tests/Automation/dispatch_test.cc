#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Automation/enumerator.h"
#include "Automation/errors.h"
#include "Automation/variant.h"

namespace arbora::automation {
namespace {

int live = 0;  // test objects currently alive

class ILabel : public IDispatch {
 public:
  static constexpr Guid kIid{0x6b1e0001, 0x0a0b, 0x4c0d, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

 protected:
  ~ILabel() = default;
};

class IWidget : public IDispatch {
 public:
  static constexpr Guid kIid{0x6b1e0002, 0x0a0b, 0x4c0d, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};

 protected:
  ~IWidget() = default;
};
// Earlier versions of IWidget, still answered with it.
constexpr Guid kWidgetV1Iid{0x6b1e0003, 0x0a0b, 0x4c0d, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};
constexpr Guid kWidgetV2Iid{0x6b1e0004, 0x0a0b, 0x4c0d, {0x80, 0, 0, 0, 0, 0, 0, 0x04}};

// A value with a parameterless default member: what a let of an object
// assigns.
class Label final : public DispatchObject<Label, ILabel> {
 public:
  explicit Label(String text) : text_(std::move(text)) { ++live; }
  ~Label() override { --live; }
  static const TableFor<Label>& Table();

 private:
  ErrorOr<String> Text() const { return text_; }
  String text_;
};

const TableFor<Label>& Label::Table() {
  static const TableFor<Label> table = TableBuilder<Label>({.name = "Label",
                                                            .interface_name = "ILabel",
                                                            .version = {1, 0},
                                                            .creatable = Creatable::kNo})
                                           .Member("Text", kDispIdValue, Type::String())
                                           .Get<&Label::Text>()
                                           .Build();
  return table;
}

Variant LabelOf(String text) { return Variant::Object(MakeRef<Label>(std::move(text))); }

std::string Show(const Variant& v) {
  switch (v.type()) {
    case VarType::kEmpty:
      return "Empty";
    case VarType::kBoolean:
      return "Boolean " + std::to_string(v.boolean());
    case VarType::kLong:
      return "Long " + std::to_string(v.long_value());
    case VarType::kString:
      return "String " + ToUtf8(v.text());
    case VarType::kDispatch:
      return v.object() ? "Object" : "Nothing";
    case VarType::kUnknown:
      return "Unknown";
    default:
      return v.IsMissing() ? "Missing" : "Other";
  }
}

// One member of every shape a real class needs.
class Widget final : public DispatchObject<Widget, IWidget> {
 public:
  enum : DispId {
    kCaption = 1,
    kCount,
    kEnabled,
    kStyle,
    kQueryString,
    kChild,
    kAdd,
    kAttach,
    kDrop,
    kTag
  };

  Widget() { ++live; }
  ~Widget() override { --live; }
  static const TableFor<Widget>& Table();

  // Drop() resets *only_reference and records `live` right after in
  // *live_after_drop, both owned by the test.
  Ref<IDispatch>* only_reference = nullptr;
  int* live_after_drop = nullptr;

 protected:
  bool IsInterfaceAlias(const Guid& iid) const noexcept override {
    return iid == kWidgetV1Iid || iid == kWidgetV2Iid;
  }

 private:
  Status SetCaption(const String& v) {
    caption_ = v;
    return Status();
  }
  ErrorOr<String> Caption() const { return caption_; }
  ErrorOr<int32_t> Count() const { return count_; }
  Status SetCount(int32_t v) {
    count_ = v;
    return Status();
  }
  ErrorOr<bool> Enabled() const { return enabled_; }
  Status SetEnabled(bool v) {
    enabled_ = v;
    return Status();
  }
  ErrorOr<int32_t> Style() const { return style_; }
  Status SetStyle(int32_t v) {
    style_ = v;
    return Status();
  }
  ErrorOr<Variant> Tag() const { return tag_; }
  Status SetTag(const Variant& v) {
    tag_ = v;
    return Status();
  }
  Status SetQueryString(StringView v) {
    caption_ = String(v);
    return Status();
  }
  ErrorOr<Ref<IDispatch>> Child() const { return child_; }
  Status SetChild(Ref<IDispatch> v) {
    child_ = std::move(v);
    return Status();
  }

  // Says how its Variant argument arrived.
  ErrorOr<String> Item(const Variant& index) const {
    ARBORA_TRY_ASSIGN(String text, ToString(index));
    return (index.is_reference() ? u"byref " : u"") + text;
  }

  // Says which of its arguments were given.
  ErrorOr<String> Add(std::optional<StringView> text, std::optional<int32_t> where,
                      const Variant& tag) const {
    std::string out = "text=" + (text ? ToUtf8(*text) : "-");
    out += " where=" + (where ? std::to_string(*where) : "-");
    out += " tag=" + std::string(tag.is_reference() ? "byref " : "") + Show(tag);
    return FromUtf8(out);
  }

  ErrorOr<bool> Attach(IDispatch* target) const { return target != nullptr; }

  ErrorOr<Ref<IEnumVariant>> NewEnum() const {
    return MakeEnumerator({Variant::Long(1), Variant::Text(caption_), Variant::Long(3)});
  }

  // Lets go of the test's only reference, then keeps using the object.
  Status Drop() {
    if (only_reference) only_reference->reset();
    if (live_after_drop) *live_after_drop = live;
    caption_ = u"still here";
    return Status();
  }

  String caption_;
  int32_t count_ = 0;
  bool enabled_ = false;
  int32_t style_ = 0;
  Ref<IDispatch> child_;
  Variant tag_;
};

const TableFor<Widget>& Widget::Table() {
  static const TableFor<Widget> table =
      TableBuilder<Widget>({.name = "Widget",
                            .interface_name = "IWidget",
                            .version = {2, 1},
                            .creatable = Creatable::kYes})
          .Member("Caption", kCaption, Type::String())
          .Let<&Widget::SetCaption>()
          .Get<&Widget::Caption>()
          .Member("Count", kCount, Type::Long())
          .Get<&Widget::Count>()
          .Let<&Widget::SetCount>()
          .Member("Enabled", kEnabled, Type::Boolean())
          .Get<&Widget::Enabled>()
          .Let<&Widget::SetEnabled>()
          .Member("Style", kStyle, Type::Enum("WidgetStyle"))
          .Let<&Widget::SetStyle>()
          .Get<&Widget::Style>()
          .Member("QueryString", kQueryString, Type::String())
          .Let<&Widget::SetQueryString>()
          .Member("Child", kChild, Type::Interface("ILabel"))
          .Get<&Widget::Child>()
          .Set<&Widget::SetChild>()
          .Member("Item", kDispIdValue, Type::String(),
                  {{"Index", Type::Variant(), Presence::kRequired, Passing::kByReference}})
          .Get<&Widget::Item>()
          .Member("Add", kAdd, Type::String(),
                  {{"Text", Type::String(), Presence::kOptional, Passing::kByValue},
                   {"Where", Type::Enum("WidgetPlace"), Presence::kOptional, Passing::kByReference},
                   {"Tag", Type::Variant(), Presence::kOptional, Passing::kByReference}})
          .Method<&Widget::Add>()
          .Member("Attach", kAttach, Type::Boolean(),
                  {{"Target", Type::Object(), Presence::kRequired, Passing::kByReference}})
          .Hidden()
          .Method<&Widget::Attach>()
          .Member("NewEnum", kDispIdNewEnum, Type::Unknown())
          .Hidden()
          .Get<&Widget::NewEnum>()
          .Member("Drop", kDrop, Type::None())
          .Method<&Widget::Drop>()
          .Member("Tag", kTag, Type::Variant())
          .Get<&Widget::Tag>()
          .Let<&Widget::SetTag>()
          .Build();
  return table;
}

constexpr InvokeKind kGet = InvokeKind::kPropertyGet;
constexpr InvokeKind kLet = InvokeKind::kPropertyLet;
constexpr InvokeKind kSet = InvokeKind::kPropertySet;
constexpr InvokeKind kMethod = InvokeKind::kMethod;
constexpr InvokeKind kCall = InvokeKind::kMethod | InvokeKind::kPropertyGet;

constexpr StatusCode kTypeMismatch = errors::CodeOf(errors::Number::kTypeMismatch);
constexpr StatusCode kOverflow = errors::CodeOf(errors::Number::kOverflow);

class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    live = 0;
    widget_ = MakeRef<Widget>();
  }
  void TearDown() override {
    widget_.reset();
    EXPECT_EQ(live, 0) << "leaked or destroyed twice";
  }

  // Invokes through IDispatch; returns the status code (0 on success) and
  // leaves the result in result_.
  StatusCode Call(DispId id, InvokeKind kind, std::vector<Variant> args = {}) {
    const Status s = widget_->Invoke(id, kind, args, &result_);
    return s.code();
  }
  std::string Get(DispId id, std::vector<Variant> args = {}) {
    const StatusCode code = Call(id, kGet, std::move(args));
    return code == 0 ? Show(result_) : "error " + std::to_string(code);
  }

  Ref<IDispatch> widget_;
  Variant result_;
};

TEST_F(WidgetTest, NamesResolveIgnoringAsciiCase) {
  const struct {
    const char16_t* name;
    DispId id;
  } found[] = {
      {u"Caption", Widget::kCaption}, {u"caption", Widget::kCaption},
      {u"CAPTION", Widget::kCaption}, {u"querySTRING", Widget::kQueryString},
      {u"item", kDispIdValue},        {u"NEWENUM", kDispIdNewEnum},
  };
  for (const auto& c : found) {
    const ErrorOr<DispId> id = widget_->GetIdOfName(c.name);
    ASSERT_TRUE(id.ok()) << ToUtf8(c.name);
    EXPECT_EQ(*id, c.id) << ToUtf8(c.name);
  }
  for (const char16_t* name : {u"", u"Captio", u"Captions", u"Cap tion", u"\u0130tem"}) {
    const ErrorOr<DispId> id = widget_->GetIdOfName(name);
    ASSERT_FALSE(id.ok()) << ToUtf8(name);
    EXPECT_EQ(id.status().code(), errors::kUnknownNameCode);
    EXPECT_NE(id.status().description().find(name), String::npos);
  }
}

TEST_F(WidgetTest, LetConvertsToThePropertyType) {
  Variant seven = Variant::Long(7);
  const struct {
    DispId id;
    Variant value;
    const char* read_back;
  } cases[] = {
      {Widget::kCaption, Variant::Long(12), "String 12"},
      {Widget::kCaption, Variant::Bool(true), "String True"},
      {Widget::kCaption, LabelOf(u"from label"), "String from label"},
      {Widget::kCount, Variant::Text(u" 42 "), "Long 42"},
      {Widget::kCount, Variant::Double(2.5), "Long 2"},
      {Widget::kCount, Variant::Reference(&seven), "Long 7"},
      {Widget::kCount, LabelOf(u"9"), "Long 9"},
      {Widget::kEnabled, Variant::Text(u"true"), "Boolean -1"},
      {Widget::kEnabled, Variant::Long(0), "Boolean 0"},
      {Widget::kStyle, Variant::Text(u"3"), "Long 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read_back);
    ASSERT_EQ(Call(c.id, kLet, {c.value}), 0u);
    EXPECT_EQ(result_.type(), VarType::kEmpty);
    EXPECT_EQ(Get(c.id), c.read_back);
  }
}

TEST_F(WidgetTest, UnusableArgumentsReportTheirErrors) {
  const struct {
    const char* what;
    DispId id;
    InvokeKind kind;
    std::vector<Variant> args;
    StatusCode code;
  } cases[] = {
      {"text that is no number", Widget::kCount, kLet, {Variant::Text(u"abc")}, kTypeMismatch},
      {"too large for a Long", Widget::kCount, kLet, {Variant::Double(3e10)}, kOverflow},
      {"default member gives no number", Widget::kCount, kLet, {LabelOf(u"x")}, kTypeMismatch},
      {"text that is no truth value",
       Widget::kEnabled,
       kLet,
       {Variant::Text(u"maybe")},
       kTypeMismatch},
      {"Null to a String", Widget::kCaption, kLet, {Variant::Null()}, kTypeMismatch},
      {"let without a value", Widget::kCount, kLet, {}, errors::kBadParamCountCode},
      {"let with an index it lacks",
       Widget::kCount,
       kLet,
       {Variant::Long(1), Variant::Long(2)},
       errors::kBadParamCountCode},
      {"get with an argument",
       Widget::kCount,
       kGet,
       {Variant::Long(1)},
       errors::kBadParamCountCode},
      {"required argument left out", kDispIdValue, kGet, {}, errors::kParamNotOptionalCode},
      {"required argument omitted",
       kDispIdValue,
       kGet,
       {Variant::Missing()},
       errors::kParamNotOptionalCode},
      {"one argument too many", Widget::kAdd, kCall, std::vector<Variant>(4, Variant::Long(1)),
       errors::kBadParamCountCode},
      {"optional Long given text",
       Widget::kAdd,
       kCall,
       {Variant::Missing(), Variant::Text(u"x")},
       kTypeMismatch},
      {"object parameter given a number",
       Widget::kAttach,
       kCall,
       {Variant::Long(1)},
       kTypeMismatch},
      {"set of a number", Widget::kChild, kSet, {Variant::Long(1)}, kTypeMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    result_ = Variant::Long(99);
    EXPECT_EQ(Call(c.id, c.kind, c.args), c.code);
    EXPECT_EQ(result_.type(), VarType::kEmpty) << "a failed call leaves no result";
  }
}

TEST_F(WidgetTest, EntryIsChosenByKind) {
  ASSERT_EQ(Call(Widget::kCaption, kLet, {Variant::Text(u"c")}), 0u);
  const struct {
    const char* what;
    DispId id;
    InvokeKind kind;
    const char* outcome;
  } cases[] = {
      {"method or get on a property", Widget::kCaption, kCall, "String c"},
      {"method alone on a property", Widget::kCaption, kMethod, "member not found"},
      {"reading a let-only property", Widget::kQueryString, kGet, "member not found"},
      {"calling a let-only property", Widget::kQueryString, kCall, "member not found"},
      {"get of a method", Widget::kAdd, kGet, "member not found"},
      {"method or get on a method", Widget::kAdd, kCall, "String text=- where=- tag=Missing"},
      {"let of a get/set property", Widget::kChild, kLet, "member not found"},
      {"unknown identifier", 99, kCall, "member not found"},
      {"no kind at all", Widget::kCaption, InvokeKind{}, "member not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Variant> args;
    if (Includes(c.kind, kLet)) args.push_back(LabelOf(u"v"));
    const StatusCode code = Call(c.id, c.kind, args);
    if (code == errors::kMemberNotFoundCode) {
      EXPECT_EQ(std::string(c.outcome), "member not found");
    } else {
      ASSERT_EQ(code, 0u);
      EXPECT_EQ(Show(result_), c.outcome);
    }
  }
  // A let-only property is still assignable.
  ASSERT_EQ(Call(Widget::kQueryString, kLet, {Variant::Text(u"q=1")}), 0u);
  EXPECT_EQ(Get(Widget::kCaption), "String q=1");
}

TEST_F(WidgetTest, LetOfAVariantPropertyAssignsAPlainValue) {
  Variant caller_owned = Variant::Long(5);
  ASSERT_EQ(Call(Widget::kTag, kLet, {Variant::Reference(&caller_owned)}), 0u);
  caller_owned = Variant::Text(u"changed after the call");
  EXPECT_EQ(Get(Widget::kTag), "Long 5");

  ASSERT_EQ(Call(Widget::kTag, kLet, {LabelOf(u"default")}), 0u);
  EXPECT_EQ(Get(Widget::kTag), "String default");

  EXPECT_EQ(Call(Widget::kTag, kLet, {Variant::Object(nullptr)}),
            errors::CodeOf(errors::Number::kObjectNotSet));
}

TEST_F(WidgetTest, SetOfAValuePropertyFallsBackToLet) {
  ASSERT_EQ(Call(Widget::kCaption, kSet, {LabelOf(u"by default member")}), 0u);
  EXPECT_EQ(Get(Widget::kCaption), "String by default member");
}

TEST_F(WidgetTest, ObjectPropertyIsAssignedByReference) {
  const Variant label = LabelOf(u"child");
  ASSERT_EQ(Call(Widget::kChild, kSet, {label}), 0u);
  ASSERT_EQ(Call(Widget::kChild, kGet), 0u);
  ASSERT_EQ(result_.type(), VarType::kDispatch);
  EXPECT_EQ(IdentityOf(result_.object()), IdentityOf(label.object()));

  ASSERT_EQ(Call(Widget::kChild, kSet, {Variant::Object(nullptr)}), 0u);
  ASSERT_EQ(Call(Widget::kChild, kGet), 0u);
  EXPECT_TRUE(result_.IsNothing());
}

TEST_F(WidgetTest, OmittedOptionalArgumentsArriveAsMissing) {
  Variant missing = Variant::Missing();
  Variant nine = Variant::Long(9);
  const struct {
    std::vector<Variant> args;
    const char* seen;
  } cases[] = {
      {{}, "text=- where=- tag=Missing"},
      {{Variant::Text(u"a")}, "text=a where=- tag=Missing"},
      {{Variant::Missing(), Variant::Long(2)}, "text=- where=2 tag=Missing"},
      {{Variant::Reference(&missing), Variant::Text(u"3"), Variant::Long(9)},
       "text=- where=3 tag=Long 9"},
      {{Variant::Long(5), Variant::Missing(), Variant::Reference(&nine)},
       "text=5 where=- tag=byref Long 9"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Call(Widget::kAdd, kCall, c.args), 0u) << c.seen;
    EXPECT_EQ(Show(result_), std::string("String ") + c.seen);
  }
}

TEST_F(WidgetTest, DefaultMemberTakesItsVariantArgumentAsGiven) {
  Variant three = Variant::Long(3);
  EXPECT_EQ(Get(kDispIdValue, {Variant::Long(3)}), "String 3");
  EXPECT_EQ(Get(kDispIdValue, {Variant::Reference(&three)}), "String byref 3");
  // Through the name too, resolved to the same member.
  const ErrorOr<Variant> by_name = GetProperty(*widget_, u"item", {&three, 1});
  ASSERT_TRUE(by_name.ok());
  EXPECT_EQ(Show(*by_name), "String 3");
}

TEST_F(WidgetTest, ObjectParameterAcceptsObjectsAndNothing) {
  const Variant label = LabelOf(u"l");
  const struct {
    Variant arg;
    const char* seen;
  } cases[] = {
      {label, "Boolean -1"},
      {Variant::Object(nullptr), "Boolean 0"},
      {Variant::Unknown(Ref<IUnknown>(label.object())), "Boolean -1"},
      {Variant::Reference(&label), "Boolean -1"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Call(Widget::kAttach, kCall, {c.arg}), 0u) << c.seen;
    EXPECT_EQ(Show(result_), c.seen);
  }
}

TEST_F(WidgetTest, EnumeratorMemberHandsOutAnEnumerator) {
  ASSERT_EQ(Call(Widget::kCaption, kLet, {Variant::Text(u"two")}), 0u);
  ASSERT_EQ(Call(kDispIdNewEnum, kCall), 0u);
  ASSERT_EQ(result_.type(), VarType::kUnknown);
  ErrorOr<Ref<IEnumVariant>> e = QueryAs<IEnumVariant>(*result_.unknown());
  ASSERT_TRUE(e.ok());
  std::vector<Variant> out(4);
  ErrorOr<uint32_t> fetched = (*e)->Next(out);
  ASSERT_TRUE(fetched.ok());
  ASSERT_EQ(*fetched, 3u);
  EXPECT_EQ(Show(out[1]), "String two");
}

TEST_F(WidgetTest, CallHoldsTheObjectUntilItReturns) {
  Ref<Widget> made = MakeRef<Widget>();
  int live_after_drop = -1;
  made->only_reference = &widget_;
  made->live_after_drop = &live_after_drop;
  widget_ = std::move(made);  // now the only reference
  IDispatch* raw = widget_.get();
  ASSERT_EQ(raw->Invoke(Widget::kDrop, kCall, {}, &result_).code(), 0u);
  EXPECT_EQ(widget_, nullptr);
  // Still alive after the last outside reference went, gone once it returned.
  EXPECT_EQ(live_after_drop, 1);
  EXPECT_EQ(live, 0);
}

TEST_F(WidgetTest, QueryInterfaceKeepsIdentity) {
  IUnknown* identity = IdentityOf(widget_.get());
  ASSERT_NE(identity, nullptr);
  for (const Guid& iid :
       {IUnknown::kIid, IDispatch::kIid, IWidget::kIid, kWidgetV1Iid, kWidgetV2Iid}) {
    SCOPED_TRACE(ToString(iid));
    void* p = nullptr;
    ASSERT_TRUE(widget_->QueryInterface(iid, &p).ok());
    auto* unknown = static_cast<IUnknown*>(p);
    EXPECT_EQ(IdentityOf(unknown), identity);
    unknown->Release();
  }
  const ErrorOr<Ref<IWidget>> old = QueryAs<IWidget>(*widget_);
  ASSERT_TRUE(old.ok());
  void* p = reinterpret_cast<void*>(1);
  const Status s = widget_->QueryInterface(ILabel::kIid, &p);
  EXPECT_EQ(s.code(), errors::kNoInterfaceCode);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(live, 1);
}

TEST_F(WidgetTest, LongChainsOfObjectsAreReleasedWithoutRecursion) {
  // Each widget owns the next through Child; deep enough that releasing the
  // head recursively would run out of stack.
  Ref<IDispatch> head = widget_;
  for (int i = 0; i < 100000; ++i) {
    Ref<IDispatch> next = MakeRef<Widget>();
    const Variant link = Variant::Object(head);
    ASSERT_TRUE(next->Invoke(Widget::kChild, kSet, {&link, 1}, nullptr).ok());
    head = std::move(next);
  }
  widget_.reset();
  EXPECT_EQ(live, 100001);
  head.reset();
  EXPECT_EQ(live, 0);
}

TEST(DispatchTableDescription, ListsMembersAndEntriesInDeclaredOrder) {
  const DispatchTable& table = Widget::Table();
  EXPECT_EQ(table.info().name, "Widget");
  EXPECT_EQ(table.info().interface_name, "IWidget");
  EXPECT_EQ(table.info().iid, IWidget::kIid);
  EXPECT_EQ(table.info().version.major, 2);
  EXPECT_EQ(table.info().version.minor, 1);
  EXPECT_EQ(table.info().creatable, Creatable::kYes);

  std::vector<std::string> lines;
  for (const MemberInfo& m : table.members()) {
    std::string line = m.name + " " + std::to_string(m.id);
    for (InvokeKind k : m.kinds) line += " " + std::string(KindName(k));
    if (m.visibility == Visibility::kHidden) line += " hidden";
    line += " (";
    for (const Param& p : m.params) {
      line += p.name + ":" + std::string(TypeName(p.type));
      if (p.presence == Presence::kOptional) line += "?";
      if (p.passing == Passing::kByReference) line += "&";
      line += ",";
    }
    line += ") " + std::string(TypeName(m.type));
    lines.push_back(line);
  }
  const std::vector<std::string> expected = {
      "Caption 1 propput propget () String",
      "Count 2 propget propput () Long",
      "Enabled 3 propget propput () Boolean",
      "Style 4 propput propget () WidgetStyle",
      "QueryString 5 propput () String",
      "Child 6 propget propputref () ILabel",
      "Item 0 propget (Index:Variant&,) String",
      "Add 7 method (Text:String?,Where:WidgetPlace?&,Tag:Variant?&,) String",
      "Attach 8 method hidden (Target:Object&,) Boolean",
      "NewEnum -4 propget hidden () IUnknown",
      "Drop 9 method () void",
      "Tag 10 propget propput () Variant",
  };
  EXPECT_EQ(lines, expected);
  ASSERT_NE(table.FindMember(kDispIdNewEnum), nullptr);
  EXPECT_EQ(table.FindMember(kDispIdNewEnum)->name, "NewEnum");
  EXPECT_EQ(table.FindMember(42), nullptr);
}

// Declarations the handlers cannot serve stop the program on first use.
class Faulty final : public DispatchObject<Faulty, IWidget> {
 public:
  static const TableFor<Faulty>& Table();
  ErrorOr<int32_t> Number() const { return 1; }
  Status SetNumber(int32_t) { return Status(); }
  ErrorOr<int32_t> Pick(std::optional<int32_t>) const { return 1; }
};

TableBuilder<Faulty> FaultyBuilder() {
  return TableBuilder<Faulty>({.name = "Faulty",
                               .interface_name = "IWidget",
                               .version = {1, 0},
                               .creatable = Creatable::kNo});
}

// Only there because DispatchObject asks for it; no Faulty is ever made.
[[maybe_unused]] const TableFor<Faulty>& Faulty::Table() {
  static const TableFor<Faulty> table =
      FaultyBuilder().Member("Number", 1, Type::Long()).Get<&Faulty::Number>().Build();
  return table;
}

TEST(DispatchTableDeathTest, RejectsDeclarationsTheHandlersCannotServe) {
  EXPECT_DEATH(FaultyBuilder().Member("N", 1, Type::String()).Get<&Faulty::Number>().Build(),
               "returns another type");
  EXPECT_DEATH(FaultyBuilder().Member("N", 1, Type::Long()).Let<&Faulty::Number>().Build(),
               "number of parameters");
  EXPECT_DEATH(FaultyBuilder()
                   .Member("P", 1, Type::Long(), {{"I", Type::Long(), Presence::kRequired}})
                   .Method<&Faulty::Pick>()
                   .Build(),
               "std::optional");
  EXPECT_DEATH(FaultyBuilder()
                   .Member("N", 1, Type::Long())
                   .Get<&Faulty::Number>()
                   .Get<&Faulty::Number>()
                   .Build(),
               "given twice");
  EXPECT_DEATH(FaultyBuilder()
                   .Member("Number", 1, Type::Long())
                   .Get<&Faulty::Number>()
                   .Member("NUMBER", 2, Type::Long())
                   .Get<&Faulty::Number>()
                   .Build(),
               "share a name");
  EXPECT_DEATH(FaultyBuilder()
                   .Member("A", 1, Type::Long())
                   .Get<&Faulty::Number>()
                   .Member("B", 1, Type::Long())
                   .Let<&Faulty::SetNumber>()
                   .Build(),
               "share an identifier");
  EXPECT_DEATH(FaultyBuilder().Member("A", 1, Type::Long()).Build(), "without entries");
}

}  // namespace
}  // namespace arbora::automation
