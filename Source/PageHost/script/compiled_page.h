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

  // Whether every file still has the stamp it had when it was read.
  bool UpToDate() const;

  // Runs the page with its engine (see ScriptEngine::Run).
  ScriptStatus Run(const PageEnvironment& environment) const {
    return engine->Run(*this, environment);
  }
};

}  // namespace arbora::host
