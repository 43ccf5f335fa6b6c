#include "Components/Scripting/path_names.h"

#include <algorithm>
#include <string>

namespace arbora::scripting {

using automation::String;
using automation::StringView;

namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// `path` without its trailing separators, but a path of separators only
// keeps its first.
StringView TrimEnd(StringView path) {
  size_t end = path.size();
  while (end > 1 && IsSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

// Where the last component of a trimmed path starts.
size_t LastComponentAt(StringView trimmed) {
  size_t at = trimmed.size();
  while (at > 0 && !IsSeparator(trimmed[at - 1])) --at;
  return at;
}

}  // namespace

String FileNameOf(StringView path) {
  const StringView trimmed = TrimEnd(path);
  return String(trimmed.substr(LastComponentAt(trimmed)));
}

String BaseNameOf(StringView path) {
  const String name = FileNameOf(path);
  const size_t dot = name.rfind(u'.');
  return dot == String::npos ? name : name.substr(0, dot);
}

String ExtensionNameOf(StringView path) {
  const String name = FileNameOf(path);
  const size_t dot = name.rfind(u'.');
  return dot == String::npos ? String() : name.substr(dot + 1);
}

String ParentFolderNameOf(StringView path) {
  const StringView trimmed = TrimEnd(path);
  size_t end = LastComponentAt(trimmed);
  // No component before the last, or no last at all ("/").
  if (end == 0 || end == trimmed.size()) return String();
  // The separators before the last component go, but a leading one stays:
  // the parent of "/a" is "/".
  while (end > 1 && IsSeparator(trimmed[end - 1])) --end;
  return String(trimmed.substr(0, end));
}

String BuildPathOf(StringView path, StringView name) {
  String joined(path);
  if (!joined.empty() && !IsSeparator(joined.back()) && !(!name.empty() && IsSeparator(name[0]))) {
    joined += u'/';
  }
  joined += name;
  return joined;
}

std::filesystem::path FileSystemPathOf(StringView path) {
  String slashed(path);
  std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
  return std::filesystem::path(automation::ToUtf8(slashed));
}

}  // namespace arbora::scripting
