#pragma once

// The parts of a path as FileSystemObject names them, by text alone (no
// file is looked at). Both "/" and "\" separate components, since pages
// written for the platform build paths with "\"; a run of separators at the
// end is ignored, as if the path named the folder itself.

#include <filesystem>

#include "Automation/text.h"

namespace arbora::scripting {

// The last component: "b.txt" of "/a/b.txt", "a" of "a/"; "" when none.
automation::String FileNameOf(automation::StringView path);
// FileNameOf without its last "." and what follows: "b" of "b.txt", "a.b"
// of "a.b.c"; the whole name when it has no dot.
automation::String BaseNameOf(automation::StringView path);
// What follows the last "." of FileNameOf: "txt"; "" when it has no dot.
automation::String ExtensionNameOf(automation::StringView path);
// Everything before the last component, without the separators between:
// "/a" of "/a/b.txt", "/" of "/a", "" of "b.txt".
automation::String ParentFolderNameOf(automation::StringView path);
// `path` and `name` joined by one "/", unless `path` is empty or already
// ends in a separator, or `name` starts with one.
automation::String BuildPathOf(automation::StringView path, automation::StringView name);

// A page's path as a file system path: UTF-8, with "\" read as "/".
std::filesystem::path FileSystemPathOf(automation::StringView path);

}  // namespace arbora::scripting
