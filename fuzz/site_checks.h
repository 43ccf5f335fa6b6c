#pragma once

// The site the path harnesses resolve into, and the properties every
// resolution must have whatever the path.
//
// The site's folder holds servable files, files no request may reach
// (server-side code, hidden and backup files, a dot-folder), symbolic links
// within the site, links that lead out of it or onto a denied file, a link
// loop and a FIFO; beside the site lies a folder no request may reach
// either. Every file a request must never get holds the text "SECRET" and
// no servable one does, so a wrong answer shows in what the file holds,
// not only in what the resolver says of it.

#include <string_view>

namespace arbora::fuzz {

// Resolves `decoded_path` (a percent-decoded URL path) in the site, with
// and without case folding, and stops the fuzzer when a file is outside
// the site or secret, not canonical, not the file its own virtual path
// resolves to, or when the two case settings or two spellings in different
// letter case disagree in the way they must not.
void CheckResolution(std::string_view decoded_path);

}  // namespace arbora::fuzz
