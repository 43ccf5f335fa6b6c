#pragma once

// Compiles a page and the files it includes into one JavaScript program
// (see program_writer.h for its shape and page_syntax.h for the page
// syntax), with the source map that leads each program line back to its
// file and line, and the list of files it was made from.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PageHost/script/page_constants.h"
#include "PageHost/script/script_error.h"
#include "PageHost/script/source_map.h"
#include "PageHost/site/site_root.h"

namespace arbora::host {

// What a file looked like when it was read; a program is out of date when
// any of its files no longer matches its stamp.
struct FileStamp {
  std::filesystem::file_time_type modified;
  std::uintmax_t size = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file at `path` now; nullopt when it cannot be read.
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

struct PageFile {
  SiteFile file;
  // Taken before the file was read, so a change made while it was being
  // read still shows as a change.
  FileStamp stamp;
};

struct PageProgram {
  std::string virtual_path;  // the page's
  std::string source;        // the JavaScript program
  SourceMap source_map;
  // The page first, then every file it includes, each once.
  std::vector<PageFile> files;
  // texts[i] is the UTF-8 text of files[i] as compiled (for showing the
  // line of an error).
  std::vector<std::string> texts;
  // The directive's attributes other than the language (names lower-case).
  std::vector<std::pair<std::string, std::string>> attributes;
  // The constants of the type libraries named by METADATA comments in any
  // of the files, each name once (the first library to define it wins).
  std::vector<PageConstant> constants;
};

struct PageParseOptions {
  // How deep includes may nest; the page itself is depth 0.
  int max_include_depth = 16;
  // The code page of files that declare none and carry no byte order mark
  // (65001 is UTF-8).
  uint32_t default_code_page = 65001;
};

// Reads and compiles `page`, a file of `site`.
//
// A file that opens with a UTF-8 byte order mark is UTF-8 (the mark is
// dropped); every other file, the page's includes too, is in the page's
// code page: the one its directive declares (<%@ CodePage=1252 %>), else
// options.default_code_page. The type libraries that METADATA comments
// name are looked up in the registry now, so a registry change shows in
// the next compilation. A <script runat="server" src="path"> block takes
// its script from the file at `path`: relative to the folder of the file
// it is in, or to the site root when it starts with "/"; such a file is
// plain script, with no page markup. Included files are found as the site
// finds a request's (letter case included), with ".." going up a folder of
// the site, never above its root; no name is denied to an include.
//
// Fails with kNotFound when the page does not exist, and with kPage
// (naming the file and line at fault) for a missing or unreadable include
// or script file, a path outside the site root, an include cycle or
// nesting past the limit, an unsupported code page, a file that is not in
// its code page, a type library that is not registered, or a syntax error
// in the page markup.
ScriptOr<PageProgram> ParsePage(const SiteRoot& site, const SiteFile& page,
                                const PageParseOptions& options = {});

}  // namespace arbora::host
