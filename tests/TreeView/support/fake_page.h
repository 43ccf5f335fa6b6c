#pragma once

// An in-memory page host for the tree view's tests: a scripting context
// whose Request answers ServerVariables("URL") and QueryString(name) from a
// raw query string, and whose Response records every Write call. All three
// are Automation objects reached late-bound, like a real host's; the
// Response may instead be one that also takes UTF-8 bytes, as the page
// host's does.

#include <string>
#include <vector>

#include "Automation/dispatch_object.h"
#include "Automation/dispatch_table.h"
#include "Automation/response_bytes.h"
#include "Automation/scripting_context.h"

namespace arbora::testing {

using automation::ErrorOr;
using automation::Ref;
using automation::Status;
using automation::String;
using automation::StringView;
using automation::Variant;

// The values of one query parameter, as hosts hand them out: the default
// member joins them with ", ", and the enumerator yields them one by one.
class FakeValueList final : public automation::DispatchObject<FakeValueList> {
 public:
  explicit FakeValueList(std::vector<String> values) : values_(std::move(values)) {}
  static const automation::TableFor<FakeValueList>& Table();

 private:
  ErrorOr<String> Joined();
  ErrorOr<int32_t> Count();
  ErrorOr<Ref<automation::IUnknown>> NewEnum();
  std::vector<String> values_;
};

class FakeRequest final : public automation::DispatchObject<FakeRequest> {
 public:
  // `query`: the raw query string ("a=1&b=%20x"), decoded the usual way
  // (%XX as UTF-8, "+" as a space; names compared case-insensitively).
  FakeRequest(String url, std::string query);
  static const automation::TableFor<FakeRequest>& Table();

  int query_reads = 0;  // QueryString calls so far

 private:
  ErrorOr<String> ServerVariables(const String& name);
  ErrorOr<Ref<automation::IDispatch>> QueryString(const String& name);
  String url_;
  std::vector<std::pair<String, String>> params_;
};

class FakeResponse final : public automation::DispatchObject<FakeResponse> {
 public:
  static const automation::TableFor<FakeResponse>& Table();
  std::vector<String> writes;  // every Write call's text, in order
  std::string Text() const;    // all of them joined, as UTF-8

  // Make the n-th Write (0-based) fail, for tests of partial output.
  int fail_at = -1;
  // Off: only count (for benchmarks writing a million rows).
  bool keep_writes = true;
  size_t write_calls = 0;
  size_t characters = 0;

 private:
  Status Write(const String& text);
};

// A Response that takes UTF-8 bytes (IResponseBytes) and records each
// call's bytes; its late-bound Write records the text's UTF-8 the same way
// and is counted apart, so that a test sees which way the component wrote.
class FakeByteResponse final
    : public automation::DispatchObject<FakeByteResponse, automation::IResponseBytes> {
 public:
  static const automation::TableFor<FakeByteResponse>& Table();
  Status WriteUtf8(std::string_view utf8) noexcept override;

  std::vector<std::string> writes;  // every call's bytes, in order
  std::string Text() const;         // all of them joined

  // As FakeResponse's, counting both kinds of call.
  int fail_at = -1;
  bool keep_writes = true;
  size_t write_calls = 0;
  size_t bytes = 0;
  size_t late_bound_writes = 0;  // calls of Write

 private:
  Status Write(const String& text);
};

class FakeContext final
    : public automation::DispatchObject<FakeContext, automation::IScriptingContext> {
 public:
  FakeContext(Ref<FakeRequest> request, Ref<automation::IDispatch> response)
      : request_(std::move(request)), response_(std::move(response)) {}
  static const automation::TableFor<FakeContext>& Table();

  ErrorOr<Ref<automation::IDispatch>> Response() noexcept override;
  ErrorOr<Ref<automation::IDispatch>> Request() noexcept override;

 private:
  Ref<FakeRequest> request_;
  Ref<automation::IDispatch> response_;
};

enum class FakeResponseKind { kWriteOnly, kBytes };

// One page: its host objects, made together. The context hands out
// `response`, or `byte_response` (then made) for kBytes.
struct FakePage {
  explicit FakePage(std::string query = "", const char* url = "/site/tree.asp",
                    FakeResponseKind kind = FakeResponseKind::kWriteOnly);
  Ref<FakeRequest> request;
  Ref<FakeResponse> response;
  Ref<FakeByteResponse> byte_response;
  Ref<FakeContext> context;
};

}  // namespace arbora::testing
