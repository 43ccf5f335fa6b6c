#pragma once

// The server script languages a page can name, in its directive or on a
// <script runat="server"> block.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace arbora::host {

enum class ScriptLanguage {
  kJScript,   // "JScript", "JavaScript", "ECMAScript"
  kVBScript,  // "VBScript", "VBS"
};

// The language called `name` (any letter case); nullopt for a name that is
// no server script language.
std::optional<ScriptLanguage> LanguageNamed(std::string_view name);

// The language's usual name: "JScript", "VBScript".
std::string_view LanguageName(ScriptLanguage language);

// A set of languages: those a host has engines for, so can run. A value;
// copy it freely.
class ScriptLanguages {
 public:
  constexpr ScriptLanguages() = default;
  constexpr ScriptLanguages(std::initializer_list<ScriptLanguage> languages) {
    for (const ScriptLanguage language : languages) Add(language);
  }

  constexpr void Add(ScriptLanguage language) { bits_ |= Bit(language); }
  constexpr bool Contains(ScriptLanguage language) const { return (bits_ & Bit(language)) != 0; }

 private:
  static constexpr uint32_t Bit(ScriptLanguage language) {
    return uint32_t{1} << static_cast<unsigned>(language);
  }

  uint32_t bits_ = 0;
};

}  // namespace arbora::host
