#pragma once

// A page compiled by the engine of its language, ready to run any number
// of times, on any thread.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PageHost/script/page_parser.h"
#include "PageHost/script/script_engine.h"
#include "PageHost/script/script_language.h"

namespace arbora::host {

// Immutable once made; shared between threads through
// std::shared_ptr<const CompiledPage>.
struct CompiledPage {
  std::string virtual_path;
  ScriptLanguage language = ScriptLanguage::kJScript;
  // The files it was made from, with their stamps at the time.
  std::vector<PageFile> files;
  // The directive's attributes other than the language.
  std::vector<std::pair<std::string, std::string>> attributes;
  // The engine that compiled it, and what it made; the page holds the
  // engine so that it can always be run.
  std::shared_ptr<const ScriptEngine> engine;
  std::unique_ptr<const CompiledProgram> program;
  // The page's server script blocks in the other language, compiled by that
  // language's engine and run first, with the same objects and output
  // (procedures of one language are not seen by the other); null when the
  // page has none.
  std::shared_ptr<const CompiledPage> first;
  // ParsedPage::object_names, as compiled.
  std::vector<std::string> object_names;

  // Whether every file still has the stamp it had when it was read.
  bool UpToDate() const;

  // Runs `first`, then the page with its engine (see ScriptEngine::Run);
  // a failure of `first` is the run's.
  ScriptStatus Run(const PageEnvironment& environment) const {
    if (first) {
      ScriptStatus s = first->Run(environment);
      if (!s.ok()) return s;
    }
    return engine->Run(*this, environment);
  }
};

}  // namespace arbora::host
