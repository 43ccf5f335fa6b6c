#pragma once

// The server script languages a page can name, in its directive or on a
// <script runat="server"> block.

#include <optional>
#include <string_view>

namespace arbora::host {

enum class ScriptLanguage {
  kJScript,   // "JScript", "JavaScript", "ECMAScript"
  kVBScript,  // "VBScript", "VBS": named by pages, not run by this host
};

// The language called `name` (any letter case); nullopt for a name that is
// no server script language.
std::optional<ScriptLanguage> LanguageNamed(std::string_view name);

// Whether this host can run server code written in `language`.
bool CanRun(ScriptLanguage language);

}  // namespace arbora::host
