#pragma once

// Helpers for the bridge's tests: Automation objects of every shape a
// script meets (counted, so a test can tell that the heap let go of all of
// them), and a script context with the bridge installed that runs small
// programs and collects what they write.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Automation/enumerator.h"
#include "Automation/errors.h"
#include "Automation/variant.h"
#include "PageHost/bridge/bridge.h"
#include "PageHost/script/javascript/javascript_program.h"
#include "PageHost/script/javascript/script_context.h"

namespace arbora::host::testing {

using automation::DispatchObject;
using automation::ErrorOr;
using automation::IDispatch;
using automation::IUnknown;
using automation::Presence;
using automation::Ref;
using automation::Status;
using automation::String;
using automation::TableBuilder;
using automation::TableFor;
using automation::Type;
using automation::Variant;
using automation::VarType;

// How many objects of the test classes are alive.
inline int live_objects = 0;

class Counted {
 public:
  Counted() { ++live_objects; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  ~Counted() { --live_objects; }
};

// The count of `object`'s references.
inline uint32_t RefCount(IUnknown& object) {
  object.AddRef();
  return object.Release();
}

// An object with one member of each kind: properties with get, let and set,
// a let-only one, a set-only one (Anchor, assigning Child), properties
// taking a required argument (Tagged) and an optional one (Label: Value
// without it, "label<n>" with it), methods with optional parameters, and
// members that fail with the catalogue's errors. Its default member is
// Caption.
class Widget final : public DispatchObject<Widget>, Counted {
 public:
  static const TableFor<Widget>& Table() {
    static const TableFor<Widget> table =
        TableBuilder<Widget>({.name = "Widget", .interface_name = "IWidget", .version = {1, 0}})
            .Member("Caption", automation::kDispIdValue, Type::String())
            .Get<&Widget::GetCaption>()
            .Let<&Widget::SetCaption>()
            .Member("Count", 1, Type::Long())
            .Get<&Widget::GetCount>()
            .Member("Child", 2, Type::Object())
            .Get<&Widget::GetChild>()
            .Set<&Widget::SetChild>()
            .Member("Secret", 3, Type::String())
            .Let<&Widget::SetSecret>()
            .Member("Reveal", 4, Type::String())
            .Method<&Widget::Reveal>()
            .Member("Format", 5, Type::String(),
                    {{"Text", Type::String()},
                     {"Width", Type::Long(), Presence::kOptional},
                     {"Upper", Type::Boolean(), Presence::kOptional}})
            .Method<&Widget::Format>()
            .Member("Fail", 6, Type::None(), {{"Number", Type::Long()}})
            .Method<&Widget::Fail>()
            .Member("Flag", 7, Type::Boolean())
            .Get<&Widget::GetFlag>()
            .Let<&Widget::SetFlag>()
            .Member("Value", 8, Type::Variant())
            .Get<&Widget::GetValue>()
            .Let<&Widget::SetValue>()
            .Member("TypeOf", 9, Type::String(), {{"Arg", Type::Variant(), Presence::kOptional}})
            .Method<&Widget::TypeOf>()
            .Member("Sample", 10, Type::Variant(), {{"Kind", Type::String()}})
            .Method<&Widget::Sample>()
            .Member("Tagged", 11, Type::String(), {{"Number", Type::Long()}})
            .Get<&Widget::Tagged>()
            .Member("Length", 12, Type::Long())
            .Get<&Widget::GetLength>()
            .Member("Label", 13, Type::Variant(), {{"Index", Type::Long(), Presence::kOptional}})
            .Get<&Widget::Label>()
            .Member("Anchor", 14, Type::Object())
            .Set<&Widget::SetChild>()
            .Build();
    return table;
  }

  String caption;
  int32_t count = 3;
  Ref<IDispatch> child;
  String secret;
  bool flag = false;
  Variant value;

 private:
  ErrorOr<String> GetCaption() { return caption; }
  Status SetCaption(const String& text) {
    caption = text;
    return Status();
  }
  ErrorOr<int32_t> GetCount() { return count; }
  ErrorOr<Ref<IDispatch>> GetChild() { return child; }
  Status SetChild(Ref<IDispatch> object) {
    child = std::move(object);
    return Status();
  }
  Status SetSecret(const String& text) {
    secret = text;
    return Status();
  }
  ErrorOr<String> Reveal() { return secret; }
  ErrorOr<String> Format(const String& text, std::optional<int32_t> width,
                         std::optional<bool> upper) {
    String result = text;
    if (upper && *upper) {
      for (char16_t& c : result) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      }
    }
    if (width && *width > static_cast<int32_t>(result.size())) {
      result.insert(0, static_cast<size_t>(*width) - result.size(), u'.');
    }
    return result;
  }
  Status Fail(int32_t number) {
    return automation::errors::Make(static_cast<automation::errors::Number>(number));
  }
  ErrorOr<bool> GetFlag() { return flag; }
  Status SetFlag(bool on) {
    flag = on;
    return Status();
  }
  ErrorOr<Variant> GetValue() { return value; }
  Status SetValue(const Variant& v) {
    value = v;
    return Status();
  }
  // The type of the argument as it arrived, with its value for numbers.
  ErrorOr<String> TypeOf(const Variant& arg);
  // A value of each type a member can return.
  ErrorOr<Variant> Sample(const String& kind);
  ErrorOr<String> Tagged(int32_t number) { return u"tag" + automation::DecimalText(number); }
  ErrorOr<int32_t> GetLength() { return 42; }
  ErrorOr<Variant> Label(std::optional<int32_t> index) {
    if (!index) return value;
    return Variant::Text(u"label" + automation::DecimalText(*index));
  }
};

inline ErrorOr<String> Widget::TypeOf(const Variant& arg) {
  const Variant& v = arg.Deref();
  if (v.IsMissing()) return String(u"Missing");
  switch (v.type()) {
    case VarType::kEmpty:
      return String(u"Empty");
    case VarType::kNull:
      return String(u"Null");
    case VarType::kBoolean:
      return u"Boolean:" + automation::DecimalText(v.boolean());
    case VarType::kInteger:
      return u"Integer:" + automation::DecimalText(v.integer());
    case VarType::kLong:
      return u"Long:" + automation::DecimalText(v.long_value());
    case VarType::kDouble:
      return u"Double:" + automation::DoubleText(v.double_value());
    case VarType::kString:
      return u"String:" + v.text();
    case VarType::kDispatch:
      return String(v.object() == this ? u"Object:self" : u"Object");
    case VarType::kUnknown:
      return String(u"Unknown");
    case VarType::kDate:
      return u"Date:" + automation::ToString(v).value();
    case VarType::kVariantArray:
    case VarType::kByteArray:
      return u"Array:" + automation::DecimalText(static_cast<int32_t>(v.type()));
    default:
      return String(u"Other");
  }
}

inline ErrorOr<Variant> Widget::Sample(const String& kind) {
  if (kind == u"empty") return Variant();
  if (kind == u"null") return Variant::Null();
  if (kind == u"true") return Variant::Boolean(automation::kTrue);
  if (kind == u"odd-true") return Variant::Boolean(1);
  if (kind == u"integer") return Variant::Integer(-7);
  if (kind == u"long") return Variant::Long(2147483647);
  if (kind == u"double") return Variant::Double(0.1);
  if (kind == u"string") return Variant::Text(u"a\U0001F600b");
  if (kind == u"self") return Variant::Object(Ref<IDispatch>(this));
  if (kind == u"nothing") return Variant::Object(nullptr);
  if (kind == u"missing") return Variant::Missing();
  if (kind == u"error")
    return Variant::Error(automation::errors::CodeOf(automation::errors::Number::kOverflow));
  if (kind == u"currency") return Variant::Currency(15000);
  if (kind == u"date") return Variant::Date(45650.5);  // 2024-12-24 12:00
  if (kind == u"bytes") {
    const uint8_t bytes[] = {1, 2, 255};
    return Variant::Array(automation::SafeArray::Bytes(bytes));
  }
  if (kind == u"grid") {
    // (1 To 2, 0 To 1): "a" "b" in the first column, "c" "d" in the second.
    const automation::ArrayBound bounds[] = {{1, 2}, {0, 2}};
    ARBORA_TRY_ASSIGN(automation::SafeArray grid,
                      automation::SafeArray::Create(automation::ArrayElement::kVariant, bounds));
    const char16_t* const texts[] = {u"a", u"b", u"c", u"d"};
    for (size_t i = 0; i < 4; ++i) grid.mutable_variants()[i] = Variant::Text(texts[i]);
    return Variant::Array(std::move(grid));
  }
  if (kind == u"enumerator") {
    return Variant::Unknown(
        Ref<IUnknown>(automation::MakeEnumerator({Variant::Long(1), Variant::Long(2)})));
  }
  return automation::errors::InvalidProcedureCall();
}

// A collection: Item(Index) as its default member, Count, Add, an
// enumerator over its values, and Make, which makes a new Widget.
class Bag final : public DispatchObject<Bag>, Counted {
 public:
  static const TableFor<Bag>& Table() {
    static const TableFor<Bag> table =
        TableBuilder<Bag>({.name = "Bag", .interface_name = "IBag", .version = {1, 0}})
            .Member("Item", automation::kDispIdValue, Type::Variant(), {{"Index", Type::Long()}})
            .Get<&Bag::Item>()
            .Member("Count", 1, Type::Long())
            .Get<&Bag::Count>()
            .Member("Add", 2, Type::None(), {{"Value", Type::Variant()}})
            .Method<&Bag::Add>()
            .Member("Make", 3, Type::Object(), {{"Caption", Type::String()}})
            .Method<&Bag::Make>()
            .Member("_NewEnum", automation::kDispIdNewEnum, Type::Unknown())
            .Hidden()
            .Get<&Bag::NewEnum>()
            .Build();
    return table;
  }

  std::vector<Variant> values;

 private:
  ErrorOr<Variant> Item(int32_t index) {
    if (index < 1 || index > static_cast<int32_t>(values.size())) {
      return automation::errors::SubscriptOutOfRange();
    }
    return values[static_cast<size_t>(index - 1)];
  }
  ErrorOr<int32_t> Count() { return static_cast<int32_t>(values.size()); }
  Status Add(const Variant& value) {
    values.push_back(value.Deref());
    return Status();
  }
  ErrorOr<Ref<Widget>> Make(const String& caption) {
    auto widget = automation::MakeRef<Widget>();
    widget->caption = caption;
    return widget;
  }
  ErrorOr<Ref<IUnknown>> NewEnum() { return Ref<IUnknown>(automation::MakeEnumerator(values)); }
};

// An object that offers no type information: names and calls reach a
// Widget's, so the same members answer, but the bridge must find out by
// trying how each is to be used.
class Untyped final : public automation::Object<IDispatch>, Counted {
 public:
  explicit Untyped(Ref<Widget> inner) : inner_(std::move(inner)) {}

  ErrorOr<automation::DispId> GetIdOfName(automation::StringView name) noexcept override {
    return inner_->GetIdOfName(name);
  }
  Status Invoke(automation::DispId id, automation::InvokeKind kind, std::span<const Variant> args,
                Variant* result) noexcept override {
    return inner_->Invoke(id, kind, args, result);
  }

 private:
  Ref<Widget> inner_;
};

class StringOutput final : public PageOutput {
 public:
  automation::Status Write(std::string_view text) override {
    text_ += text;
    return {};
  }
  std::string Take() { return std::exchange(text_, std::string()); }

 private:
  std::string text_;
};

// A script context with the bridge installed and `out(v)` defined, which
// writes String(v) and a ";". Programs are compiled as the page
// "/bridge.asp", one program line to one page line.
class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() {
    auto context = ScriptContext::Create(output_);
    if (!context.ok()) {
      ADD_FAILURE() << context.error().ToString();
      return;
    }
    context_ = std::move(context).value();
    Protected([](duk_context* ctx) {
      InstallBridge(ctx);
      duk_eval_string_noresult(ctx, "function out(v) { __write(String(v) + ';'); }");
    });
  }

  // Every object the context was given is gone with it.
  void TearDown() override {
    context_.reset();
    EXPECT_EQ(live_objects, 0);
  }

  void Protected(const std::function<void(duk_context*)>& body) {
    ScriptStatus s = context_->CallProtected(body);
    ASSERT_TRUE(s.ok()) << s.error().ToString();
  }

  void Define(const char* name, IDispatch* object) {
    Protected([&](duk_context* ctx) { DefineGlobalObject(ctx, name, object); });
  }

  ScriptStatus Run(std::string_view source) {
    JavaScriptSource program;
    program.virtual_path = "/bridge.asp";
    program.program.source = std::string(source);
    SourceMap& source_map = program.program.source_map;
    const int file = source_map.AddFile(program.virtual_path);
    const int lines = 1 + static_cast<int>(std::count(source.begin(), source.end(), '\n'));
    for (int line = 1; line <= lines; ++line) source_map.AddLine(file, line);
    auto page = CompileJavaScript(std::move(program));
    if (!page.ok()) return page.error();
    output_.Take();
    return context_->Run(**page, ScriptClock::now() + std::chrono::seconds(60));
  }

  // What `source` writes; fails the test when it does not run to the end.
  std::string Output(std::string_view source) {
    ScriptStatus s = Run(source);
    EXPECT_TRUE(s.ok()) << s.error().ToString() << "\nin: " << source;
    return output_.Take();
  }

  // The error `source` ends with.
  ScriptError Failure(std::string_view source) {
    ScriptStatus s = Run(source);
    if (s.ok()) {
      ADD_FAILURE() << "ran to the end: " << source;
      return ScriptError();
    }
    return s.error();
  }

  void DestroyContext() { context_.reset(); }

  StringOutput output_;
  std::unique_ptr<ScriptContext> context_;
};

}  // namespace arbora::host::testing
