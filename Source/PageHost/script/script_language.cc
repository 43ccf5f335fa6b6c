#include "PageHost/script/script_language.h"

#include <string>

#include "Base/ascii.h"

namespace arbora::host {

std::optional<ScriptLanguage> LanguageNamed(std::string_view name) {
  const std::string lower = base::ToLowerAscii(name);
  if (lower == "jscript" || lower == "javascript" || lower == "ecmascript") {
    return ScriptLanguage::kJScript;
  }
  if (lower == "vbscript" || lower == "vbs") return ScriptLanguage::kVBScript;
  return std::nullopt;
}

}  // namespace arbora::host
