#pragma once

// Runs one server page for one request: makes the page's objects (Request,
// Response, Server and the scripting context), compiles the page (once; the
// engine caches it), runs it in a fresh script context with those objects
// bound, ends the page and turns what it answered into an HTTP response.
// A page that fails answers 500 with an error message naming the error
// number, its description, the page and the line; what it wrote before the
// failure stays in front of the message, as page authors expect.
//
// A PageRunner is shared by all worker threads; every request gets its own
// objects and script context, so nothing is shared between requests.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "PageHost/http/page_handler.h"
#include "PageHost/script/script_engine.h"

namespace arbora::host {

// How much a failing page's answer tells its client.
enum class ErrorDetail {
  kDetailed,  // every client sees the error, the page and the line
  kGeneric,   // every client sees a generic message and an error id
  kLocal,     // loopback clients see the details, others the generic message
};

struct PageRunnerOptions {
  // Server.ScriptTimeout's value when a page starts.
  std::chrono::seconds default_timeout{90};
  // The most a page may raise Server.ScriptTimeout to.
  std::chrono::seconds max_timeout{900};
  ErrorDetail errors = ErrorDetail::kLocal;
  ScriptEngineOptions engine;
};

struct PageRun {
  PageResponse response;
  // Empty on success; otherwise the error message also shown on the page.
  std::string error;
  // On failure, what the page itself wrote before it failed.
  std::string written;
};

class PageRunner final : public PageHandler {
 public:
  // `site_root` must be an existing folder.
  static ScriptOr<std::unique_ptr<PageRunner>> Create(const std::filesystem::path& site_root,
                                                      PageRunnerOptions options);

  PageResponse Handle(const PageRequest& request) override { return Run(request).response; }
  PageRun Run(const PageRequest& request);

 private:
  PageRunner(std::unique_ptr<ScriptEngine> engine, PageRunnerOptions options)
      : engine_(std::move(engine)), options_(std::move(options)) {}

  std::unique_ptr<ScriptEngine> engine_;
  const PageRunnerOptions options_;
};

}  // namespace arbora::host
