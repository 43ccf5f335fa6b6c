#include "PageHost/script/script_engines.h"

#include <algorithm>
#include <cassert>

namespace arbora::host {

void ScriptEngines::Add(std::shared_ptr<const ScriptEngine> engine) {
  assert(engine != nullptr);
  const ScriptLanguage language = engine->language();
  std::erase_if(engines_, [language](const auto& e) { return e->language() == language; });
  engines_.push_back(std::move(engine));
  languages_.Add(language);
}

std::shared_ptr<const ScriptEngine> ScriptEngines::Find(ScriptLanguage language) const {
  const auto found = std::find_if(engines_.begin(), engines_.end(),
                                  [language](const auto& e) { return e->language() == language; });
  return found == engines_.end() ? nullptr : *found;
}

}  // namespace arbora::host
