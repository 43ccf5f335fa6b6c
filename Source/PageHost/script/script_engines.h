#pragma once

// The engines a host runs pages with, one for each language it runs; a
// page in a language with no engine here is refused when it is read.

#include <memory>
#include <vector>

#include "PageHost/script/script_engine.h"
#include "PageHost/script/script_language.h"

namespace arbora::host {

// Built once, then only read: reading is safe from any number of threads.
class ScriptEngines {
 public:
  // Adds `engine` (REQUIRES: not null) for its language, in place of the
  // one there was.
  void Add(std::shared_ptr<const ScriptEngine> engine);

  // The engine for `language`; null when there is none.
  std::shared_ptr<const ScriptEngine> Find(ScriptLanguage language) const;

  // The languages there is an engine for.
  ScriptLanguages languages() const { return languages_; }

 private:
  std::vector<std::shared_ptr<const ScriptEngine>> engines_;  // one per language
  ScriptLanguages languages_;
};

}  // namespace arbora::host
