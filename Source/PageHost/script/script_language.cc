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

std::string_view LanguageName(ScriptLanguage language) {
  switch (language) {
    case ScriptLanguage::kJScript:
      return "JScript";
    case ScriptLanguage::kVBScript:
      return "VBScript";
  }
  return {};
}

}  // namespace arbora::host
