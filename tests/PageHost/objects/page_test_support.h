#pragma once

// Helpers for the page objects' tests: a page session for a request, and
// calls by name through IDispatch, as a script makes them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Automation/dispatch_object.h"
#include "Automation/for_each.h"
#include "Automation/variant.h"
#include "PageHost/objects/page_session.h"

namespace arbora::host::testing {

using automation::ErrorOr;
using automation::IDispatch;
using automation::InvokeKind;
using automation::Ref;
using automation::Status;
using automation::String;
using automation::Variant;

inline String U(std::string_view utf8) { return automation::FromUtf8(utf8); }
inline std::string U8(automation::StringView text) { return automation::ToUtf8(text); }
inline Variant T(std::string_view utf8) { return Variant::Text(U(utf8)); }

// A site folder name under the temporary folder; nothing is created there.
inline std::filesystem::path SiteRoot() {
  return std::filesystem::temp_directory_path() / "arbora-page-objects-site";
}

// A GET of the page at `virtual_path` in SiteRoot().
inline PageRequest GetRequest(std::string query, std::string virtual_path = "/shop/cart.asp") {
  PageRequest request;
  request.query = std::move(query);
  request.page = {SiteRoot() / std::filesystem::path(virtual_path).relative_path(), virtual_path};
  request.virtual_path = std::move(virtual_path);
  return request;
}

// `object.name(args...)` with its result used: method or property get.
inline ErrorOr<Variant> Call(IDispatch& object, std::u16string_view name,
                             std::vector<Variant> args = {}) {
  return automation::GetProperty(object, name, args);
}

// The same, failing the running test on an error.
inline Variant Get(IDispatch& object, std::u16string_view name, std::vector<Variant> args = {}) {
  ErrorOr<Variant> result = Call(object, name, std::move(args));
  EXPECT_TRUE(result.ok()) << U8(name) << ": " << U8(result.status().description());
  return result.ok() ? std::move(result).value() : Variant();
}

// The object in `value` (a reference of its own, so that an object only
// the value held stays alive), or null when it holds none.
inline Ref<IDispatch> ObjectIn(const Variant& value) {
  return Ref<IDispatch>(value.type() == automation::VarType::kDispatch ? value.object() : nullptr);
}

// A value as text, the way a script's string conversion reads it (objects
// through their default member).
inline std::string TextOf(const Variant& value) {
  ErrorOr<String> text = automation::ToString(value);
  EXPECT_TRUE(text.ok()) << U8(text.status().description());
  return text.ok() ? U8(*text) : std::string("<not text>");
}

// Everything `collection` enumerates, as text.
inline std::vector<std::string> Enumerated(IDispatch& collection) {
  ErrorOr<std::vector<Variant>> values = automation::EnumerateValues(collection);
  EXPECT_TRUE(values.ok()) << U8(values.status().description());
  std::vector<std::string> texts;
  if (values.ok()) {
    for (const Variant& v : *values) texts.push_back(TextOf(v));
  }
  return texts;
}

}  // namespace arbora::host::testing
